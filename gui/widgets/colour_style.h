#pragma once
// ColourStyle: the background, border and content colours a box takes from a shared style, each
// a base colour with overrides per combination of the box's state bits, plus the opacities of
// background and border. Styles belong to the window's theme, which rewrites them in place; each
// change tells the listening boxes to recompute their colours.
#include <cstdint>
#include <vector>

class Box;

// State bits of a box that select state colours.
constexpr uint64_t STATE_HOVER = 1;
constexpr uint64_t STATE_INACTIVE = 2;
constexpr uint64_t STATE_CARET = 4;
constexpr uint64_t STATE_PRESSED = 8;
constexpr uint64_t STATE_DISABLED = 16;

struct ColourOverride {
    uint64_t mask = 0;  // a set of state bits, never 0
    uint32_t overrideColour = 0;
    bool blend = false;  // composite over the colour resolved so far instead of replacing it
    ColourOverride* next = nullptr;
};

// Frees a chain of overrides.
void free_colour_list(ColourOverride* first);

// One aspect's colour: the base colour and its overrides, sorted by mask in descending unsigned
// order, at most one per mask (owned).
class ColourList {
public:
    ColourList() = default;
    ColourList(const ColourList&) = delete;
    ColourList& operator=(const ColourList&) = delete;
    ~ColourList() { free_colour_list(overrides); }

    // Takes other's base colour when it is not 0 and differs, then each of its overrides in
    // order; whether anything changed.
    bool Merge(const ColourList& other);

    uint32_t baseColour = 0;
    ColourOverride* overrides = nullptr;
};

// Stores value when it differs; whether it did.
bool set_colour_if_changed(uint32_t& colour, uint32_t value);
// Replaces the override of the mask (changed when its colour or blend flag differ) or inserts one
// before the first with a smaller mask. A mask of 0 is refused (false, nothing stored): an
// override that no state bit would consume would make resolve_state_colour loop for ever.
bool add_state_colour(ColourList& list, uint64_t mask, uint32_t colour, bool blend);
// The base colour, then, while state bits remain, the first override whose mask lies wholly in
// them (replacing, or composited with blend_over), its bits taken away, from the first override
// again.
uint32_t resolve_state_colour(const ColourList& list, uint64_t state);

class ColourStyle {
public:
    ColourStyle() = default;
    ColourStyle(const ColourStyle&) = delete;
    ColourStyle& operator=(const ColourStyle&) = delete;
    // Frees the override lists; the boxes are not touched.
    ~ColourStyle() = default;

    // Mask 0 sets the base colour, any other mask an override; then every listener recolours
    // (with damage, whether or not anything changed).
    void SetBackgroundColour(uint32_t colour, uint64_t mask = 0, bool blend = false);
    void SetBorderColour(uint32_t colour, uint64_t mask = 0, bool blend = false);
    void SetContentColour(uint32_t colour, uint64_t mask = 0, bool blend = false);
    // alpha := trunc (clamp (fraction, 0, 1) x 255); on a change the listeners recolour, rechecking
    // their visibility when the alpha was or becomes 0.
    void SetBackgroundAlpha(float fraction);
    void SetBorderAlpha(float fraction);
    // Takes other's alphas that are not 255 and merges its three lists, telling the listeners
    // about each part that changed; returns this style.
    ColourStyle& Apply(const ColourStyle& other);
    // Removes the first occurrence of the box.
    void RemoveListener(Box* box);

    uint8_t backgroundAlpha = 255;  // 0: no background
    uint8_t borderAlpha = 255;
    ColourList background;
    ColourList border;
    ColourList content;
    std::vector<Box*> listeners;  // not owned

private:
    void StoreBackgroundAlpha(uint8_t alpha);
    void StoreBorderAlpha(uint8_t alpha);
    template <class F>
    void Notify(F f);
};
