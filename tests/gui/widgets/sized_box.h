#pragma once
// A box with content of a given minimum and preferred size, as a text or an icon would report
// it, for the layout tests; it counts the sizes applied to it.
#include <string>
#include <utility>

#include "gui/widgets/box.h"

class SizedBox : public Box {
public:
    SizedBox(Point min, Point pref, std::string name_ = "") : minimum(min), preferred(pref), name(std::move(name_)) {}
    Point GetMinContentSize() override { return minimum; }
    Point GetPreferredContentSize() override { return preferred; }
    Point ApplySize(Point proposed, bool relayout) override {
        ++applied;
        return Box::ApplySize(proposed, relayout);
    }
    // New content sizes, re-measured up the tree.
    void Resize(Point min, Point pref) {
        minimum = min;
        preferred = pref;
        UpdatePreferredSize();
    }
    Point minimum;
    Point preferred;
    std::string name;
    int applied = 0;
};
