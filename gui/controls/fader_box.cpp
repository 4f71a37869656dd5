#include "gui/controls/fader_box.h"

#include "gui/widgets/draw_buffer.h"

FaderBox::FaderBox(ColourStyle* colour) {
    SetSizeStyle(&ownStyle);
    SetColourStyle(colour);
    SetHitChildrenOnly(true);
}

FaderBox::~FaderBox() {
    if (fadeStyle) fadeStyle->RemoveListener(this);
    fadeStyle = nullptr;
    // The own style goes with the fader: the box part must not reach it afterwards.
    ownStyle.RemoveListener(this);
    if (sizeStyle == &ownStyle) sizeStyle = nullptr;
}

void FaderBox::SetFadeStyle(SizeStyle* style) {
    if (style == fadeStyle) return;
    if (fadeStyle) fadeStyle->RemoveListener(this);
    fadeStyle = style;
    if (fadeStyle) fadeStyle->listeners.push_back(this);
}

bool FaderBox::InvalidateLayout(bool recheckVisibility) {
    InvalidateRect(outerRect, DAMAGE_FULL);
    return Box::InvalidateLayout(recheckVisibility);
}

bool FaderBox::OnSpacingChanged() {
    if (fadeStyle) ownStyle.SetSpacing(fadeStyle->spacingX, fadeStyle->spacingY);
    return false;
}

bool FaderBox::IsOpaque() { return colourStyle == nullptr; }

void FaderBox::DrawBorder(IDrawBufferBase* buffer) {
    const Rect frame{position.x, position.x + size.x, position.y, position.y + size.y};
    const Insets widths{ownStyle.borderLeft, ownStyle.borderRight, ownStyle.borderTop, ownStyle.borderBottom};
    buffer->DrawFrameBlended(frame, widths, borderColour);
}

void FaderBox::AddDamage(const Rect& r) {
    const int64_t x = position.x, y = position.y, w = size.x, h = size.y;
    const Rect strips[4] = {
        Rect{x, x + ownStyle.borderLeft, y, y + h},
        Rect{x + w - ownStyle.borderRight, x + w, y, y + h},
        Rect{x, x + w, y, y + ownStyle.borderTop},
        Rect{x, x + w, y + h - ownStyle.borderBottom, y + h},
    };
    for (Rect s : strips) {
        if (s.IsEmpty()) continue;
        s.Intersect(r);
        if (!s.IsEmpty()) damageRect.Unite(s);
    }
}
