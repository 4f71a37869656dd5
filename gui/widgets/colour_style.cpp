/*
 * Keeps sorted lists of state colours, resolves a set of state bits to one colour, and passes
 * style changes on to the boxes that use them. A setter or Apply first writes the new value into a
 * list or an alpha, then Notify calls every listener, so a box that recomputes its colour reads
 * the finished state. Lookup relies on the descending mask order that add_state_colour keeps on
 * insertion.
 */
#include "gui/widgets/colour_style.h"

#include <algorithm>
#include <iterator>

#include "gui/widgets/box.h"
#include "gui/widgets/pixels.h"

void free_colour_list(ColourOverride* first) {
    while (first) {
        ColourOverride* next = first->next;
        delete first;
        first = next;
    }
}

bool set_colour_if_changed(uint32_t& colour, uint32_t value) {
    if (colour == value) return false;
    colour = value;
    return true;
}

bool add_state_colour(ColourList& list, uint64_t mask, uint32_t colour, bool blend) {
    if (mask == 0) return false;
    // Holding the address of the link, not the node, makes insertion at the head, in the middle
    // and at the end the same two steps.
    ColourOverride** link = &list.overrides;
    while (*link && (*link)->mask > mask) link = &(*link)->next;
    if (*link && (*link)->mask == mask) {
        ColourOverride* o = *link;
        const bool changed = o->overrideColour != colour || o->blend != blend;
        o->overrideColour = colour;
        o->blend = blend;
        return changed;
    }
    auto* o = new ColourOverride{mask, colour, blend, *link};
    *link = o;
    return true;
}

uint32_t resolve_state_colour(const ColourList& list, uint64_t state) {
    uint32_t result = list.baseColour;
    uint64_t remaining = state;
    // With overrides for masks 2 and 1 and state 3, mask 2 applies first and leaves 1, then mask 1
    // applies on top. An override for mask 3 would come first and use up both bits, so neither
    // single-bit colour would show.
    while (remaining != 0) {
        const ColourOverride* o = list.overrides;
        // A zero mask consumes no bit: never taken, so the loop always ends.
        while (o && (o->mask == 0 || (o->mask & ~remaining) != 0)) o = o->next;
        if (!o) break;
        result = o->blend ? blend_over(result, o->overrideColour) : o->overrideColour;
        remaining &= ~o->mask;
    }
    return result;
}

bool ColourList::Merge(const ColourList& other) {
    bool changed = false;
    if (other.baseColour != 0) changed = set_colour_if_changed(baseColour, other.baseColour);
    // The |= runs add_state_colour for every override; a short-circuiting || would stop copying
    // after the first change.
    for (const ColourOverride* o = other.overrides; o; o = o->next)
        changed |= add_state_colour(*this, o->mask, o->overrideColour, o->blend);
    return changed;
}

template <class F>
void ColourStyle::Notify(F f) {
    for (size_t i = 0; i < listeners.size(); ++i) f(listeners[i]);
}

namespace {

uint8_t alpha_of(float fraction) {
    const float f = fraction > 1.0f ? 1.0f : (fraction > 0.0f ? fraction : 0.0f);  // NaN gives 0
    // Truncates, so 0.5 gives 127.
    return static_cast<uint8_t>(f * 255.0f);
}

void set_in(ColourList& list, uint32_t colour, uint64_t mask, bool blend) {
    if (mask == 0) set_colour_if_changed(list.baseColour, colour);
    else add_state_colour(list, mask, colour, blend);
}

}  // namespace

void ColourStyle::SetBackgroundColour(uint32_t colour, uint64_t mask, bool blend) {
    set_in(background, colour, mask, blend);
    Notify([](Box* b) { b->UpdateBackgroundColour(true, false); });
}

void ColourStyle::SetBorderColour(uint32_t colour, uint64_t mask, bool blend) {
    set_in(border, colour, mask, blend);
    Notify([](Box* b) { b->UpdateBorderColour(true, false); });
}

void ColourStyle::SetContentColour(uint32_t colour, uint64_t mask, bool blend) {
    set_in(content, colour, mask, blend);
    Notify([](Box* b) { b->UpdateContentColour(true); });
}

void ColourStyle::StoreBackgroundAlpha(uint8_t alpha) {
    if (alpha == backgroundAlpha) return;
    // Going from 0 to 128 rechecks, going from 128 to 200 does not. This must be worked out before
    // the old alpha is overwritten.
    const bool recheck = backgroundAlpha == 0 || alpha == 0;
    backgroundAlpha = alpha;
    Notify([recheck](Box* b) { b->UpdateBackgroundColour(true, recheck); });
}

void ColourStyle::StoreBorderAlpha(uint8_t alpha) {
    if (alpha == borderAlpha) return;
    const bool recheck = borderAlpha == 0 || alpha == 0;
    borderAlpha = alpha;
    Notify([recheck](Box* b) { b->UpdateBorderColour(true, recheck); });
}

void ColourStyle::SetBackgroundAlpha(float fraction) { StoreBackgroundAlpha(alpha_of(fraction)); }

void ColourStyle::SetBorderAlpha(float fraction) { StoreBorderAlpha(alpha_of(fraction)); }

ColourStyle& ColourStyle::Apply(const ColourStyle& other) {
    // 255 in other counts as not set, so Apply leaves a lowered alpha as it is.
    if (other.backgroundAlpha != 255) StoreBackgroundAlpha(other.backgroundAlpha);
    if (other.borderAlpha != 255) StoreBorderAlpha(other.borderAlpha);
    if (background.Merge(other.background)) Notify([](Box* b) { b->UpdateBackgroundColour(true, false); });
    if (border.Merge(other.border)) Notify([](Box* b) { b->UpdateBorderColour(true, false); });
    if (content.Merge(other.content)) Notify([](Box* b) { b->UpdateContentColour(true); });
    return *this;
}

void ColourStyle::RemoveListener(Box* box) {
    // From the end: boxes mostly go in the reverse order of their making.
    auto it = std::find(listeners.rbegin(), listeners.rend(), box);
    // The search runs backwards, so of two entries for one box the later goes. base() points one
    // past the element of a reverse iterator, hence the step by one before converting.
    if (it != listeners.rend()) listeners.erase(std::next(it).base());
}
