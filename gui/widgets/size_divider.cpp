/*
 * Gives the weighted boxes of several groups one common length unit and fixes each width at weight
 * times that unit. Distribute works out, from the group lengths and the boxes' minimum widths, the
 * smallest unit allowed and the length outside the shares; Recompute turns these stored results
 * into widths. Both look weights up by box, so a weight must be stored before either runs.
 */
#include "gui/widgets/size_divider.h"

#include <algorithm>
#include <cmath>

#include "gui/widgets/box.h"

void SizeDivider::AddMember(SizeGroup* group, Box* box, int64_t total, float weight) {
    weights[box] = weight;
    groups[group].push_back(box);
    if (!Distribute(total)) Recompute();
}

void SizeDivider::RemoveMember(Box* box) {
    weights.erase(box);
    for (auto& [group, members] : groups) members.erase(std::remove(members.begin(), members.end(), box), members.end());
}

bool SizeDivider::Distribute(int64_t total) {
    int64_t fixed = 0;
    int64_t unit = 0;
    for (auto& [group, members] : groups) {
        const int64_t c = group->GetGroupLength();
        if (!group->IsGroupActive()) {
            fixed += c;
            continue;
        }
        int64_t weightedMin = 0, unweightedMin = 0;
        float weightSum = 0.0f;
        for (Box* b : members) {
            if (b->hidden) continue;
            const float w = weights[b];
            const int64_t m = b->minSize.x;
            if (w != 0.0f) {
                weightedMin += m;
                weightSum += w;
                // The unit must carry this box's minimum by itself: minimum 50 at weight 2 needs
                // 25, and 51 needs 26.
                unit = std::max(unit, static_cast<int64_t>(std::ceil(static_cast<float>(m) / w)));
            } else {
                unweightedMin += m;
            }
        }
        // The group as a whole must fit too: length 100, of which 20 is unweighted, over weights 1
        // and 3 needs a unit of 20.
        if (weightSum > 0.0f)
            unit = std::max(unit, static_cast<int64_t>(std::ceil(static_cast<float>(c - unweightedMin) / weightSum)));
        fixed += c - weightedMin - unweightedMin;
    }
    if (unit == minUnit && fixed == fixedLength && total == totalLength) return false;
    minUnit = unit;
    fixedLength = fixed;
    totalLength = total;
    Recompute();
    return true;
}

void SizeDivider::Recompute() {
    if (totalLength < 1) return;
    float sum = 0.0f;
    for (auto& [group, members] : groups) {
        if (!group->IsGroupActive()) continue;
        for (Box* b : members)
            if (!b->hidden) sum += weights[b];
    }
    totalWeight = sum;
    float unit;
    if (groups.empty()) {
        unit = static_cast<float>(std::max<int64_t>(0, minUnit));
    } else {
        const float inverse = totalWeight > 0.0f ? 1.0f / totalWeight : 0.0f;
        unit = static_cast<float>(totalLength - fixedLength) * inverse;
        // Total 400 less fixed 40 over a weight sum of 6 gives 60; a minimum unit of 70 would win,
        // even though the widths then go past the total.
        unit = std::max(unit, static_cast<float>(minUnit));
    }
    // Applied last, so the upper limit beats the minimum.
    if (maxUnit > 0) unit = std::min(unit, static_cast<float>(maxUnit));
    for (auto& [group, members] : groups) {
        if (!group->IsGroupActive()) continue;
        for (Box* b : members) {
            if (b->hidden) continue;
            const float w = weights[b];
            if (!(w > 0.0f)) continue;
            // Rounding down keeps the widths within the shared length: weight 1.5 at unit 33 gives
            // 49.
            b->SetFixedSize(Point{static_cast<int64_t>(std::floor(w * unit)), b->fixedSize.y});
        }
    }
}
