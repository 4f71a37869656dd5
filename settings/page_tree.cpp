// The settings pages as a tree: child pages in list order and the path from a page to its root,
// as the classic web interface's navigation shows them.
#include "params/p_structural.h"
#include "settings/par_set.h"

namespace {

// Checks the type code before the cast, so a null or an item of another type gives null and
// GetParam's result can be passed in directly.
PSubLevel* as_page(Param* p) { return p && p->typeCode == TYPE_SUBLEVEL ? static_cast<PSubLevel*>(p) : nullptr; }

bool included_anywhere(Param* p) {
    for (int s = 0; s < kScopeCount; ++s)
        if (p->IsIncluded(s)) return true;
    return false;
}

}  // namespace

int ParSet::RegistrationIndex(int32_t id) const {
    Param* p = GetParam(id);
    if (!p) return -1;
    const int at = GetIndex(id);
    // The index was handed to AddParam by its caller, so it counts only if the list really holds
    // this parameter there; otherwise the list is searched.
    if (at >= 0 && static_cast<size_t>(at) < ordered.size() && ordered[static_cast<size_t>(at)] == p) return at;
    for (size_t i = 0; i < ordered.size(); ++i)
        if (ordered[i] == p) return static_cast<int>(i);
    return -1;
}

bool ParSet::IsListedIn(Param* p, int scope) {
    if (!p || scope < 0 || scope >= kScopeCount) return false;
    return p->member[scope].load() && p->IsListedNow();
}

PSubLevel* ParSet::NextChildSubLevel(int32_t parent, int32_t after, int& cursor) const {
    PSubLevel* top = as_page(GetParam(parent));
    if (!top) return nullptr;
    // A cursor of 0 or more overrides `after`. An identifier without a position gives -1 + 1 = 0,
    // which the next line turns into null.
    int from = cursor >= 0 ? cursor + 1 : RegistrationIndex(after == -1 ? parent : after) + 1;
    if (from <= 0) return nullptr;
    for (size_t i = static_cast<size_t>(from); i < ordered.size(); ++i) {
        PSubLevel* page = as_page(ordered[i]);
        if (!page) continue;
        // Pages follow their parent in the list. Below a level 1 parent, a level 3 page is
        // skipped, a level 2 page is a candidate and the next level 1 page ends the search.
        if (page->GetLevel() <= top->GetLevel()) return nullptr;
        if (page->GetLevel() != top->GetLevel() + 1) continue;
        if (!page->visible.load() || !page->IsListedNow() || !included_anywhere(page)) continue;
        cursor = static_cast<int>(i);
        return page;
    }
    return nullptr;
}

int ParSet::ChildPageCount(int32_t page) const {
    int n = 0;
    int cursor = -1;
    while (NextChildSubLevel(page, -1, cursor)) ++n;
    return n;
}

int ParSet::SubLevelPath(int32_t page, int rowLimit, int32_t* path, bool* expanded, int& firstExpanded) const {
    PSubLevel* current = as_page(GetParam(page));
    firstExpanded = 0;
    if (!current) return 0;
    int length = 0;
    path[length++] = page;
    int at = RegistrationIndex(page);
    int32_t level = current->GetLevel();
    // Walks backwards and lowers the wanted level with each hit, so the caller's arrays need room
    // for kMaxPathLength elements.
    for (int i = at - 1; i >= 0 && level > 0 && length < kMaxPathLength; --i) {
        PSubLevel* p = as_page(ordered[static_cast<size_t>(i)]);
        if (!p || p->GetLevel() != level - 1) continue;
        path[length++] = p->id;
        level = p->GetLevel();
    }
    for (int i = 0; i < length; ++i) expanded[i] = false;
    firstExpanded = ChildPageCount(page) == 0 ? 1 : 0;
    if (firstExpanded >= length) {
        // A root without child pages: nothing to expand.
        firstExpanded = length;
        return length;
    }
    expanded[firstExpanded] = true;
    // Example: a leaf page, a parent with 4 child pages and a root with 5 give 1 + 4 + 3 - 1 = 7
    // rows. The root then adds 5 - 1 = 4, as its child on the path is already counted, and is
    // expanded if 11 fits rowLimit.
    int rows = 1 + ChildPageCount(path[firstExpanded]) + length - firstExpanded;
    for (int i = firstExpanded + 1; i < length; ++i) {
        rows += ChildPageCount(path[i]) - 1;
        expanded[i] = rows <= rowLimit;
    }
    return length;
}
