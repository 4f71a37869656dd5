/*
 * Fills and queries the parameter registry, formats values as text and turns scope codes into
 * stretches of the list. AddParam puts each parameter into the ordered list and, where it may,
 * into two tables indexed by identifier, which GetParam and GetIndex then read. GetScopeRange
 * builds on those tables, so the parameters must be added before a range is asked for. The
 * formatting methods share one ring of scratch buffers and its position, without taking a lock
 * themselves.
 */
#include <chrono>
#include "settings/par_set.h"

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <limits>
#include <locale.h>

#include "params/p_structural.h"
#include "params/param_ids.h"
#include "settings/sublevel_selection.h"

namespace {

// The "C" locale, made once: numbered texts and keys never follow the global locale.
locale_t c_locale() {
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return locale;
}

// Formats into buf under the "C" locale of this thread only, bounded to the buffer.
template <typename T>
void format_c(char* buf, int size, const char* format, T value) {
    // uselocale changes the calling thread alone, so 0.5 keeps its point even where the global
    // locale writes a comma. The previous locale must be put back, or the thread's later
    // formatting would change too.
    const locale_t previous = uselocale(c_locale());
    std::snprintf(buf, static_cast<size_t>(size), format, value);
    uselocale(previous);
}

}  // namespace

// The tables have kLastParamId + 1 slots so that the last identifier is itself a valid index. Free
// slots hold null and -1, which the lookups return as they are.
ParSet::ParSet(Model* model_)
    : model(model_), textPool(new char[static_cast<size_t>(kScopeCount) * kTextSlotSize]()),
      byId(static_cast<size_t>(kLastParamId) + 1, nullptr), indexById(static_cast<size_t>(kLastParamId) + 1, -1),
      scratch(new char[static_cast<size_t>(kScratchCount) * kScratchSize]()) {
    for (int s = 0; s < kScopeCount; ++s) {
        rights[s] = -1;
        inclusion[s] = -1;
    }
    // The steady clock does not jump when the system time is set, so differences from this start
    // stay true.
    createdAt = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now().time_since_epoch())
                    .count();
}

ParSet::~ParSet() = default;

void ParSet::AddParam(Param* param, int index) {
    if (!param) return;
    ordered.push_back(param);
    // The parameter is already listed at this point; these returns only keep it out of the lookup
    // by identifier.
    if (param->id == -1 || param->typeCode == TYPE_COPY) return;
    if (param->id < 0 || param->id > kLastParamId) return;
    const auto slot = static_cast<size_t>(param->id);
    if (byId[slot]) {
        // The second declaration keeps its place in the list, but lookup and index stay with the
        // first.
        ++duplicates;
        std::fprintf(stderr, "Parameter identifier %d (%s) declared twice: the first declaration keeps it\n",
                     param->id, param_id_name(param->id));
        return;
    }
    byId[slot] = param;
    indexById[slot] = index;
}

Param* ParSet::GetParam(int32_t id) const {
    if (id < 0 || id > kLastParamId) return nullptr;
    return byId[static_cast<size_t>(id)];
}

Param* ParSet::FindDeclared(int32_t id) {
    Param* p = GetParam(id);
    if (p) return p;
    if (std::find(missingReported.begin(), missingReported.end(), id) == missingReported.end()) {
        missingReported.push_back(id);
        std::fprintf(stderr, "Setting %d is looked up before it is declared; it counts as off\n", id);
    }
    return nullptr;
}

int ParSet::GetIndex(int32_t id) const {
    if (id < 0 || id > kLastParamId) return -1;
    return indexById[static_cast<size_t>(id)];
}

// Ownership is separate from listing: this does not add the parameter to the ordered list, and
// AddParam does not make the registry delete it.
void ParSet::Own(Param* param) { owned.emplace_back(param); }

void ParSet::NotifyChannelRights(int scope) { layoutChanged.Mark(scope, 1); }

// The ring position goes from 7 back to 0, so the ninth call overwrites the first text. A null
// value is formatted as 0, and the format must take an int.
const char* ParSet::FormatText(const char* format, const int32_t* value) {
    char* buf = scratch.get() + static_cast<size_t>(scratchNext) * kScratchSize;
    scratchNext = (scratchNext + 1) % kScratchCount;
    format_c(buf, kScratchSize, format, value ? *value : 0);
    return buf;
}

// The float is widened to double, which is what printf's floating-point conversions expect.
const char* ParSet::FormatFloat(const char* format, const float* value) {
    char* buf = scratch.get() + static_cast<size_t>(scratchNext) * kScratchSize;
    scratchNext = (scratchNext + 1) % kScratchCount;
    format_c(buf, kScratchSize, format, value ? static_cast<double>(*value) : 0.0);
    return buf;
}

// Takes the address of a pointer and formats the pointer stored there, so the format needs a
// pointer conversion.
const char* ParSet::FormatPointer(const char* format, const void* const* value) {
    char* buf = scratch.get() + static_cast<size_t>(scratchNext) * kScratchSize;
    scratchNext = (scratchNext + 1) % kScratchCount;
    format_c(buf, kScratchSize, format, value ? *value : nullptr);
    return buf;
}

// Tries the total scope first, then the fixed table, and takes what is left as a page identifier.
ScopeRange ParSet::GetScopeRange(int32_t scope) const {
    struct Fixed {
        int32_t scope, first, end;
    };
    static constexpr Fixed kFixed[] = {
        {ID_SAVE_AUDIO, ID_BEGIN_AUDIO_START, ID_BEGIN_AUDIO_END},
        {ID_SAVE_AUDIOFM, ID_BEGIN_AUDIOFM_START, ID_BEGIN_AUDIOFM_END},
        {ID_SAVE_ALLSETTINGS, ID_BEGIN_ALLSETTINGS_START, ID_BEGIN_ALLSETTINGS_END},
        {ID_SAVE_SELECTED_SUBLEVELS, ID_BEGIN_ALLSETTINGS_START, ID_BEGIN_ALLSETTINGS_END},
        {ID_SAVE_REPAIR, ID_BEGIN_REPAIR_START, ID_BEGIN_REPAIR_END},
        {ID_SAVE_PROCESSING, ID_BEGIN_PROCESSING_START, ID_BEGIN_PROCESSING_END},
        {ID_SAVE_REPAIR_NOPNR, ID_SUBLEVEL_ZIVIRAZID, ID_BEGIN_REPAIR_END},
    };
    auto report = [](int32_t id) {
        std::fprintf(stderr, "Couldn't find sublevel %s\n", param_id_name(id));
    };
    // Before the tree is built autosaveEnd is -1, which gives an empty range.
    if (scope == ID_SAVE_TOTALINI) return autosaveEnd > 0 ? ScopeRange{0, autosaveEnd} : ScopeRange{};
    for (const Fixed& f : kFixed) {
        if (f.scope != scope) continue;
        const int first = GetIndex(f.first);
        const int end = GetIndex(f.end);
        if (first < 0 || end < 0) {
            report(first < 0 ? f.first : f.end);
            return {};
        }
        // A page as the start: the items after it.
        return {f.first == ID_SUBLEVEL_ZIVIRAZID ? first + 1 : first, end};
    }
    // A page's own settings alone: up to its first sub-page.
    const bool own = scope > kOwnSettingsOffset;
    // The offset marks the own-settings form: kOwnSettingsOffset + 200 means page 200 without its
    // sub-pages, plain 200 the page with them.
    const int32_t pageId = own ? scope - kOwnSettingsOffset : scope;
    Param* page = GetParam(pageId);
    if (!page || page->typeCode != TYPE_SUBLEVEL) {
        report(pageId);
        return {};
    }
    // The recorded index serves as a list position here, so the range is right only if AddParam
    // was given the parameter's true position.
    const int at = GetIndex(pageId);
    // With the largest int as level, the next page of whatever level ends the range. For pages of
    // levels 1, 2, 1 in a row, the first one's own range stops at the level 2 page, its full range
    // at the second level 1 page.
    const int pageLevel = own ? std::numeric_limits<int>::max() : static_cast<PSubLevel*>(page)->GetLevel();
    // Stays the list's size when no later page closes the range.
    int end = static_cast<int>(ordered.size());
    for (int i = at + 1; i < end; ++i) {
        Param* p = ordered[static_cast<size_t>(i)];
        if (p->typeCode == TYPE_SUBLEVEL && static_cast<PSubLevel*>(p)->GetLevel() <= pageLevel) {
            end = i;
            break;
        }
    }
    return {at + 1, end};
}

void ParSet::SetEnumDisplayMode(int scope) {
    for (Param* p : ordered)
        if (auto* e = dynamic_cast<PEnum*>(p)) e->MarkContentChanged(scope);
}
