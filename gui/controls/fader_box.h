#pragma once
// FaderBox: the fading edge of a scroll container. It lies over the container's viewport, takes
// no pointer input and paints only a frame along the viewport's edges whose colour fades from
// the edge inwards, so that content scrolled under an edge fades out there. The container writes
// the width of each side (how far more content lies beyond it, up to the fade length of its fade
// style) into the fader's own size style as border widths; a side with nothing hidden beyond it
// has width 0 and shows no fade. The fader has no content and no children.
#include "gui/widgets/box.h"
#include "gui/widgets/size_style.h"

class ColourStyle;

class FaderBox : public Box {
public:
    // The frame colour comes from colour's border colour; the fader is never hit.
    explicit FaderBox(ColourStyle* colour);
    // Leaves the fade style's and the own style's listener lists.
    ~FaderBox() override;

    // The style whose spacing gives the fade lengths; an earlier fade style's listener list is
    // left first, so that no style keeps a fader it was given before.
    void SetFadeStyle(SizeStyle* style);

    // A change of the widths repaints the whole fader area.
    bool InvalidateLayout(bool recheckVisibility) override;
    // Takes the fade style's spacing into the own style. Returns false.
    bool OnSpacingChanged() override;
    bool IsOpaque() override;
    // The fader takes no children.
    void AddChild(Box*) override {}
    // The fading frame over what the content drew.
    void DrawBorder(IDrawBufferBase* buffer) override;
    // Only the four fade strips ever need repainting: the interior belongs to the content.
    void AddDamage(const Rect& rect) override;

    SizeStyle* fadeStyle = nullptr;  // not owned
    SizeStyle ownStyle;              // its border widths are the fade widths
};
