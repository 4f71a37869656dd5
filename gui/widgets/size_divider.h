#pragma once
// Size groups: widgets that stand in several menus side by side share one width scale. A
// SizeDivider knows, per participating menu (a SizeGroup), the member boxes with their weights,
// finds one length unit for all of them, and gives every member the fixed width weight x unit,
// so that equal weights give equal widths across the menus and the menus together fill the
// length given.
#include <cstdint>
#include <unordered_map>
#include <vector>

class Box;
class SizeDivider;

class SizeGroup {
public:
    virtual ~SizeGroup() = default;
    // Whether the group's members take part now.
    virtual bool IsGroupActive() = 0;
    // The length the group needs as a whole.
    virtual int64_t GetGroupLength() = 0;

    SizeDivider* divider = nullptr;  // not owned
};

class SizeDivider {
public:
    virtual ~SizeDivider() = default;

    // Sets the box's weight (replacing an earlier one), lists it under the group (a box added
    // twice is listed twice), then distributes totalLength; the widths are set again even when
    // the unit stays (the new member needs one, and the total weight changed).
    void AddMember(SizeGroup* group, Box* box, int64_t totalLength, float weight);
    // Takes the box out of every group (a box that leaves its menu, or goes); nothing is
    // distributed again until the next measure.
    void RemoveMember(Box* box);
    // Recomputes the length not shared by weight and the smallest unit; when they and the total
    // are unchanged nothing more happens (false), else the members are given their widths.
    bool Distribute(int64_t totalLength);
    // Finds the unit and sets every shown member's width in the active groups.
    void Recompute();

    std::unordered_map<Box*, float> weights;
    std::unordered_map<SizeGroup*, std::vector<Box*>> groups;
    float totalWeight = 0.0f;
    int64_t fixedLength = 0;
    int64_t minUnit = 0;
    int64_t maxUnit = 0;  // 0 or less: no limit
    int64_t totalLength = 0;
};
