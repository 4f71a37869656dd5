// Declare mode of the section tables: every row becomes its item (or its numbered run of
// items) through the one declaration block, and the (row, item) pairs are recorded so that
// the passes walk exactly what was declared.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>

#include "engine/analysis/analysis_block.h"
#include "engine/analysis/analysis_tracks.h"
#include "engine/instance/common.h"
#include "params/p_bool.h"
#include "params/p_enum.h"
#include "params/p_eq_curve.h"
#include "params/p_float.h"
#include "params/p_float_variants.h"
#include "params/p_graph.h"
#include "params/p_int.h"
#include "params/p_meter.h"
#include "params/p_status.h"
#include "params/p_string.h"
#include "params/p_structural.h"
#include "params/param_ids.h"
#include "params/param_records.h"
#include "params/spectrum_displays.h"
#include "platform/published_record.h"
#include "settings/declarations/option_lists.h"
#include "settings/declarations/row_checks.h"
#include "settings/par_set.h"

namespace {

// The integer conversions of a 64-bit item's label formats take a long long: "%d" and "%X"
// become "%lld" and "%llX" (flags, width and precision kept; "%%" and conversions that already
// carry a length stay as they are).
std::string widen_int_conversions(const char* format) {
    std::string out;
    for (const char* p = format; *p; ++p) {
        out += *p;
        if (*p != '%') continue;
        if (p[1] == '%') {
            out += *++p;
            continue;
        }
        const char* q = p + 1;
        while (*q && std::strchr("-+ #0123456789.*{}", *q)) ++q;
        if (*q && std::strchr("diuxXo", *q)) {
            out.append(p + 1, q);
            out += "ll";
            out += *q;
            p = q;
        }
    }
    return out;
}

// A text of an item with its counters formatted in, the same way the compiler's checks expand
// it (row_checks::expand); null stays null.
// A text without counters is the format itself.
class ItemText {
public:
    ItemText(const row_checks::Item& item, const char* format, bool label, bool name = false) : shown(format) {
        if (format && item.looped) {
            row_checks::expand_text(item, format, label, text, kRoom, name);
            shown = text;
        }
    }
    const char* get() const { return shown; }

private:
    static constexpr int kRoom = 511;
    const char* shown;
    char text[kRoom + 1];  // written (and terminated) by expand_text when used
};

double engine_initial(const SectionRow& row, Common* engine, int k, int j) {
    if (!row_has_engine(row) || !engine) return row.initValue;
    void* field = row_engine_field(row, *engine, k, j);
    if (!field) return row.initValue;
    if (row.width != FieldWidth::Natural) return read_engine_field(row, field);
    switch (row.cls) {
        case RowClass::Bool: return *static_cast<uint8_t*>(field) ? 1.0 : 0.0;
        case RowClass::Float:
        case RowClass::FloatDb:
        case RowClass::FloatRev:
        case RowClass::FloatInvDisp:
        case RowClass::Tilt: return *static_cast<float*>(field);
        case RowClass::Int:
        case RowClass::Hex:
        case RowClass::Dec: return static_cast<double>(*static_cast<int64_t*>(field));
        case RowClass::Enum: return *static_cast<int32_t*>(field);
        default: return row.initValue;
    }
}

double item_current(Param* item) {
    if (!item) return 0.0;
    switch (item->typeCode) {
        case TYPE_BOOL: return static_cast<PBool*>(item)->GetValue(kValueCurrent) ? 1.0 : 0.0;
        case TYPE_FLOAT:
        case TYPE_FLOATDB:
        case TYPE_FLOATREV:
        case TYPE_FLOATINVDISP:
        case TYPE_TILT: return static_cast<PFloat*>(item)->GetValue(kValueCurrent);
        case TYPE_INT:
        case TYPE_HEX:
        case TYPE_DEC: return static_cast<double>(static_cast<PInt*>(item)->GetValue(kValueCurrent));
        case TYPE_ENUM: return static_cast<PEnum*>(item)->GetValue(kValueCurrent);
        default: return 0.0;
    }
}

Param* make_item(ParSet& set, const row_checks::Item& at, int32_t id, const ParamNames& group) {
    const SectionRow& row = *at.row;
    const int k = at.k;
    const RowPayload& v = row.payload;
    Common* engine = set.GetEngine();
    // A row's further engine objects move with its items like its engine field.
    const auto object = [engine, &row, k, &at](void* (*fn)(Common&)) -> void* {
        if (!engine || !fn) return nullptr;
        void* p = fn(*engine);
        return p ? static_cast<char*>(p) + static_cast<ptrdiff_t>(k) * row.engineStep +
                       static_cast<ptrdiff_t>(at.j) * row.engineStep2
                 : nullptr;
    };
    const auto field = [engine, &row, k, &at]() -> void* {
        return engine ? row_engine_field(row, *engine, k, at.j) : nullptr;
    };
    const auto second = [&]() -> void* {
        if (v.secondAt) return engine ? v.secondAt(*engine, k) : nullptr;
        return object(v.second);
    };
    // A meter row that names no level history of its own reads the analysis records the
    // engine's binding table gives its identifier (the load and buffer meters).
    const auto bound_record = [engine, &row, k](bool secondOfPair) -> void* {
        int first = -1, pair = -1;
        if (!engine || !engine->analysis || !analysis_display_records(param_id_name(row.id), k, first, pair))
            return nullptr;
        const int n = secondOfPair ? pair : first;
        return n >= 0 ? static_cast<void*>(&engine->analysis->records[n]) : nullptr;
    };
    const bool unbound = !row_has_engine(row) && !v.second && !v.secondAt;
    const bool wide = row.cls == RowClass::Int || row.cls == RowClass::Hex || row.cls == RowClass::Dec;
    // Steps 1 to 3: the key, names and labels records.
    ParamNames longNames;
    make_param_key(set.keyRecord, ItemText(at, row.key, false).get(), ItemText(at, row.altKey, false).get());
    make_param_names(longNames, ItemText(at, row.name, false, true).get(),
                     ItemText(at, row.altName, false, true).get());
    std::string labels[4];
    for (int i = 0; i < 4 && row.labels[i]; ++i) {
        const ItemText text(at, row.labels[i], true);
        labels[i] = wide ? widen_int_conversions(text.get()) : text.get();
    }
    make_param_labels_cleared(set.labelsRecord, row.labels[0] ? labels[0].c_str() : nullptr,
                              row.labels[1] ? labels[1].c_str() : nullptr, row.labels[2] ? labels[2].c_str() : nullptr,
                              row.labels[3] ? labels[3].c_str() : nullptr);
    double init = row.initValue;
    if (row.init == InitSource::Engine) init = engine_initial(row, set.GetEngine(), k, at.j);
    if (row.init == InitSource::Item) init = item_current(set.GetParam(row.initItem));
    if (row.init == InitSource::Read && row.initRead && engine) init = row.initRead(*engine, k);

    ParamOwner* owner = set.GetModel();
    char* pool = set.TextPool();
    const auto f = [](double x) { return static_cast<float>(x); };
    switch (row.cls) {
        case RowClass::Page:
            return new PSubLevel(owner, pool, id, v.level, v.title ? v.title : "", group, set.labelsRecord);
        case RowClass::Heading:
            return new PHr(owner, pool, id, set.labelsRecord.labels[0], v.flag, v.style, v.level, v.third);
        case RowClass::Marker: return new PBegin(owner, pool, id, set.labelsRecord.labels[0]);
        case RowClass::Bool:
            return new PBool(owner, pool, id, init != 0.0, v.style, set.keyRecord, group, longNames, set.labelsRecord,
                             v.flag);
        case RowClass::Float:
            return new PFloat(owner, pool, id, TYPE_FLOAT, v.decimals, f(v.minimum), f(v.maximum), f(v.resolution),
                              f(init), f(v.curve), f(v.multiplier), set.keyRecord, group, longNames, set.labelsRecord,
                              false, v.ratioSlider);
        case RowClass::FloatDb:
            return new PFloatDb(owner, pool, id, v.decimals, set.keyRecord, f(v.minimum), f(v.maximum),
                                f(v.resolution), f(init), f(v.curve), f(v.reference), f(v.multiplier), group,
                                longNames, set.labelsRecord);
        case RowClass::FloatRev:
            return new PFloatRev(owner, pool, id, v.decimals, set.keyRecord, f(v.minimum), f(v.maximum),
                                 f(v.resolution), f(init), f(v.curve), f(v.multiplier), group, longNames,
                                 set.labelsRecord);
        case RowClass::Int:
            return new PInt(owner, pool, id, TYPE_INT, static_cast<int64_t>(v.minimum), static_cast<int64_t>(v.maximum),
                            static_cast<uint64_t>(v.resolution), static_cast<int64_t>(init), set.keyRecord, group,
                            longNames, set.labelsRecord);
        case RowClass::Hex:
            return new PHex(owner, pool, id, v.digits, static_cast<int64_t>(init), set.keyRecord, group, longNames,
                            set.labelsRecord);
        case RowClass::Dec:
            return new PDec(owner, pool, id, v.digits, static_cast<int64_t>(init), set.keyRecord, group, longNames,
                            set.labelsRecord);
        case RowClass::Enum: {
            const EnumOption* options = v.options;
            int32_t count = v.optionCount;
            if (!options && v.optionList > 0) {
                const OptionTable list = option_list(v.optionList);
                options = list.options;
                count = count > 0 ? std::min<int32_t>(count, list.count) : list.count;
            } else if (!options && v.optionList < 0) {
                const std::vector<EnumOption>& list = set.RuntimeOptionList(v.optionList);
                options = list.empty() ? nullptr : list.data();
                count = static_cast<int32_t>(list.size());
            }
            return new PEnum(owner, pool, id, v.enumType, options, v.unknownAllowed, count,
                             static_cast<int32_t>(v.resolution), static_cast<int32_t>(init), set.keyRecord, group,
                             longNames, set.labelsRecord, v.flag);
        }
        case RowClass::String: {
            const std::string text = row.init == InitSource::Read && row.initTextRead && engine
                                         ? row.initTextRead(*engine, k)
                                         : std::string(v.text ? v.text : "");
            return new PString(owner, pool, id, v.textLength, text.c_str(), set.keyRecord, group, longNames,
                               set.labelsRecord);
        }
        case RowClass::TextDisplay:
            return new PDisplayText(owner, pool, id, v.textType, v.textLength, v.text ? v.text : "",
                                    set.labelsRecord);
        case RowClass::Button: return new PButton(owner, pool, id, v.action, set.labelsRecord);
        case RowClass::Peq:
            return new PPeq(owner, pool, id, v.curveMode, static_cast<peq_data*>(field()),
                            static_cast<OldSamples*>(second()), set.keyRecord, group, longNames,
                            set.labelsRecord);
        case RowClass::PhaseRotator:
            return new PPhaseRotator(owner, pool, id, static_cast<PhaseRotation*>(field()));
        case RowClass::BandpassMini: return new PBandpassMini(owner, pool, id, set.labelsRecord);
        case RowClass::FloatInvDisp:
            return new PFloatInvDisp(owner, pool, id, v.decimals, set.keyRecord, f(v.minimum), f(v.maximum),
                                     f(v.resolution), f(init), f(v.curve), f(v.reference), f(v.multiplier), group,
                                     longNames, set.labelsRecord);
        case RowClass::Tilt:
            return new PTilt(owner, pool, id, v.decimals, set.keyRecord, f(v.maximum), f(v.resolution), f(init), group,
                             longNames, set.labelsRecord, static_cast<Tilt*>(second()));
        case RowClass::DisplayOne:
            return new PDisplayOne(owner, pool, id, v.meter[0], v.meter[1], v.meter[2], v.meter[3], v.meter[4],
                                   static_cast<MeterHistory*>(unbound ? bound_record(false) : field()),
                                   static_cast<uint8_t>(v.meterMode),
                                   v.peakMode, v.color, nullptr, v.extra, v.labelShowsValue, set.labelsRecord);
        case RowClass::DisplayTwo:
            return new PDisplayTwo(owner, pool, id, v.meter[0], v.meter[1], v.meter[2], v.meter[3], v.meter[4],
                                   static_cast<MeterHistory*>(unbound ? bound_record(false) : field()),
                                   static_cast<MeterHistory*>(unbound ? bound_record(true) : second()),
                                   static_cast<uint8_t>(v.meterMode), v.peakMode, v.color,
                                   v.shortText ? v.shortText : "", v.extra);
        case RowClass::DisplayDbs:
            return new PDisplayDbs(owner, pool, id, v.meter[1], v.meter[2], v.meter[3], v.meter[4], v.extra);
        case RowClass::Spectrum:
            return new PSpectrum(owner, pool, id, static_cast<SpectrumRecord*>(field()), v.style);
        case RowClass::Gonio:
            return new PGonio(owner, pool, id, static_cast<OldSamples*>(field()), static_cast<OldSamples*>(second()),
                              v.flag);
        case RowClass::MbBands:
            return new PMbBands(owner, pool, id, static_cast<Multiband3*>(field()),
                                static_cast<OldSamples*>(second()), static_cast<OldSamples*>(object(v.thirdObject)));
        case RowClass::Built: return v.make ? v.make(set, row, id, group, longNames) : nullptr;
        case RowClass::Family: return nullptr;
    }
    return nullptr;
}

// Step 8: the stores after registration, in their order.
void apply_post(const SectionRow& row, Param& item) {
    if (row.webWidth >= 0) item.webWidth = row.webWidth;
    if (row.webHeight >= 0) item.webHeight = row.webHeight;
    if (row.webThird >= 0) item.webColumnWidth = row.webThird;
    if (row.post & kPostUnsaved) item.SetSaved(false);
    if (row.post & kPostNotIncluded) item.SetIncluded(false);
    if (row.post & kPostNotInPresets) item.SetInPresets(false);
    if (row.post & kPostHidden) item.SetVisible(false);
    if (row.post & kPostDisabled) item.SetEnabled(false);
    if (row.post & kPostTrackBypass) item.TrackBypass();
    if (row.post & kPostTrackAccessLevel) item.TrackAccessLevel();
    if (row.post & kPostEnabledFollowsShown) item.activeFollowsRights.store(true);
}

}  // namespace

double read_engine_field(const SectionRow& row, const void* field) {
    switch (row.width) {
        case FieldWidth::Byte: return *static_cast<const uint8_t*>(field);
        case FieldWidth::Int32: return *static_cast<const int32_t*>(field);
        case FieldWidth::AtomicByte:
            return static_cast<const std::atomic<uint8_t>*>(field)->load(std::memory_order_relaxed);
        case FieldWidth::AtomicFloat:
            return static_cast<const std::atomic<float>*>(field)->load(std::memory_order_relaxed);
        case FieldWidth::AtomicInt32:
            return static_cast<const std::atomic<int32_t>*>(field)->load(std::memory_order_relaxed);
        default: return 0.0;
    }
}

void write_engine_field(const SectionRow& row, void* field, double value) {
    switch (row.width) {
        // The processing threads may read the field while the pass writes it: one atomic store,
        // made only when the value changes.
        case FieldWidth::Byte:
            PublishedAccess::StoreChanged(*static_cast<uint8_t*>(field), static_cast<uint8_t>(value != 0.0 ? 1 : 0));
            break;
        case FieldWidth::Int32:
            PublishedAccess::StoreChanged(*static_cast<int32_t*>(field), static_cast<int32_t>(std::lround(value)));
            break;
        case FieldWidth::AtomicByte:
            static_cast<std::atomic<uint8_t>*>(field)->store(value != 0.0 ? 1 : 0, std::memory_order_relaxed);
            break;
        case FieldWidth::AtomicFloat:
            static_cast<std::atomic<float>*>(field)->store(static_cast<float>(value), std::memory_order_relaxed);
            break;
        case FieldWidth::AtomicInt32:
            static_cast<std::atomic<int32_t>*>(field)->store(static_cast<int32_t>(std::lround(value)),
                                                            std::memory_order_relaxed);
            break;
        default: break;
    }
}

namespace {
bool row_exists(const SectionRow& row, const StartupFlags& flags) { return !row.exists || row.exists(flags); }
}  // namespace

int table_item_count(const SectionTable& table, const StartupFlags& flags) {
    int n = 0;
    for (int r = 0; r < table.count; ++r) {
        const SectionRow& row = table.rows[r];
        if (!row_exists(row, flags)) continue;
        if (row.cls != RowClass::Family) {
            n += row.repeat;
            continue;
        }
        const RowFamily& family = *row.family;
        for (int m = 0; m < family.rowCount; ++m) {
            const SectionRow& member = family.rows[m];
            if (row_exists(member, flags))
                n += (row_last_k(member, family) - member.firstK + 1) * member.inner;
        }
    }
    return n;
}

void* row_engine_field(const SectionRow& row, Common& engine, int k, int j) {
    void* field = nullptr;
    if (row.engineAt) {
        field = row.engineAt(engine, k);
    } else if (row.engine) {
        field = row.engine(engine);
        if (field) field = static_cast<char*>(field) + static_cast<ptrdiff_t>(k) * row.engineStep;
    }
    return field ? static_cast<char*>(field) + static_cast<ptrdiff_t>(j) * row.engineStep2 : nullptr;
}

void ParSet::DeclareItem(const row_checks::Item& at, uint32_t& index, const ParamNames& group) {
    const SectionRow& row = *at.row;
    const int32_t id = row_item_id(row, at.k, at.j);
    Param* item = make_item(*this, at, id, group);
    if (!item) return;
    Own(item);
    item->UpdateTextWidth();
    AddParam(item, static_cast<int>(index));
    ++index;
    walkRecord.push_back({&row, item, id, at.k + 1, at.j});
    apply_post(row, *item);
    if (row.declareEnabled) item->SetEnabled(row.declareEnabled(build, at.k, at.j));
    if (row.declareVisible) item->SetVisible(row.declareVisible(build, at.k, at.j));
    if (row.declareAvailable) item->SetAvailable(row.declareAvailable(build, at.k, at.j));
    if (row.deprecated) MarkDeprecated(*item);
    if (row.hook && (row.hookModes & walk_mode_bit(kWalkDeclare))) {
        const WalkStep step = walkRecord.back();
        currentStep = &step;
        row.hook(*this, *item, kWalkDeclare, at.k + 1);
        currentStep = nullptr;
    }
}

void ParSet::DeclareSection(const SectionTable& table, uint32_t& index, ParamNames& group, bool markerPair,
                            int32_t category) {
    const uint32_t first = static_cast<uint32_t>(walkRecord.size());
    for (int r = 0; r < table.count; ++r) {
        const SectionRow& row = table.rows[r];
        if (row.section) group = *row.section;
        if (!row_exists(row, startup)) continue;
        if (row.cls != RowClass::Family) {
            for (int k = 0; k < row.repeat; ++k) DeclareItem({&row, k, 0, &group, row.repeat > 1}, index, group);
            continue;
        }
        // Band by band; the family's own count bounds the loop, whatever a setting says.
        const RowFamily& family = *row.family;
        for (int k = 0; k < family.count; ++k)
            for (int m = 0; m < family.rowCount; ++m) {
                const SectionRow& member = family.rows[m];
                if (k < member.firstK || k > row_last_k(member, family) || !row_exists(member, startup)) continue;
                for (int j = 0; j < member.inner; ++j) DeclareItem({&member, k, j, &group, true}, index, group);
            }
    }
    sections.push_back({&table, first, static_cast<uint32_t>(walkRecord.size()) - first, markerPair, category});
}
