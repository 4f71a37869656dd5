// A scrolled container as drawn: content wider and taller than the viewport, scrolled on both
// axes, with both bars, the corner between them and fades on the sides behind which more
// content lies, painted into the memory draw buffer and compared with a reference painted here
// from the container's geometry: the rows shifted by the bar values (rounded halves away from
// zero), the fade frame over the viewport with each side's width the smaller of the fade length
// and the content hidden beyond it, the bars along the bottom and right edges shortened by the
// bar thickness, each thumb its page fraction of its bar's content length placed at the floor of
// the track length times the value, and the corner square in the track's colours.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "gui/controls/control_rig.h"
#include "gui/picture_reference.h"
#include "gui/widgets/scrollable_box.h"
#include "gui/widgets/sized_box.h"

using namespace controltest;

namespace {

constexpr uint32_t kWindow = 0xFF3A5F7D;

TEST_F(ControlRig, AScrolledContainerWithBarsAndFades) {
    background.SetBackgroundColour(kWindow);
    constexpr int kRows = 15;
    constexpr int64_t kRowW = 300, kRowH = 20;
    const Point view{200, 120};
    OrderedMultiBox column(1);
    std::vector<std::unique_ptr<ColourStyle>> colours;  // outlive the rows that use them
    std::vector<std::unique_ptr<SizedBox>> rows;
    auto row_colour = [](int i) {
        return 0xFF000000u | static_cast<uint32_t>((40 + 13 * i) << 16 | (200 - 9 * i) << 8 | (90 + 7 * i));
    };
    for (int i = 0; i < kRows; ++i) {
        colours.push_back(std::make_unique<ColourStyle>());
        colours.back()->SetBackgroundColour(row_colour(i));
        rows.push_back(std::make_unique<SizedBox>(Point{kRowW, kRowH}, Point{kRowW, kRowH}));
        rows.back()->SetColourStyle(colours.back().get());
        column.AddChild(rows.back().get());
    }
    ScrollableBox scroll(&sources, &column, 0);
    scroll.SetSizeStyle(&metrics.scrollArea);
    scroll.ApplyStyle(&metrics.scrollFade);
    root.AddChild(&scroll);
    Open(view);
    const float vx = 0.1f, vy = 0.95f;
    scroll.SetScrollFractions(vx, vy);
    Paint();
    ASSERT_EQ(scroll.contentSize, view);
    ASSERT_EQ(scroll.GetInsets(), Insets{});

    const Point full{kRowW, kRowH * kRows};
    const int64_t t = metrics.scrollArea.extent;
    const int64_t fadeLength = metrics.scrollFade.spacingX;
    ASSERT_GT(t, 0);
    ASSERT_GT(fadeLength, 0);
    const int64_t ox = std::lround(static_cast<double>(vx) * static_cast<double>(view.x - full.x));
    const int64_t oy = std::lround(static_cast<double>(vy) * static_cast<double>(view.y - full.y));
    const int64_t sx = scroll.position.x, sy = scroll.position.y;
    const Rect viewport{sx, sx + view.x, sy, sy + view.y};

    picref::Reference ref(buffer.width, buffer.height, kWindow);
    // The rows, shifted, inside the viewport.
    for (int i = 0; i < kRows; ++i) {
        const Rect r{sx + ox, sx + ox + kRowW, sy + oy + kRowH * i, sy + oy + kRowH * (i + 1)};
        ref.Fill(picref::Reference::cut(r, viewport), row_colour(i));
    }
    // The fades: each side the smaller of the fade length and what lies hidden beyond it.
    const Insets fades{std::min(fadeLength, -ox), std::min(fadeLength, ox + full.x - view.x),
                       std::min(fadeLength, -oy), std::min(fadeLength, oy + full.y - view.y)};
    // The values are chosen so that two sides are cut short.
    ASSERT_LT(fades.left, fadeLength);
    ASSERT_LT(fades.bottom, fadeLength);
    EXPECT_EQ(scroll.fader.ownStyle.borderLeft, fades.left);
    EXPECT_EQ(scroll.fader.ownStyle.borderBottom, fades.bottom);
    const ColourStyle& fc = theme.backgroundBorder;
    const uint32_t fadeColour =
        (resolve_state_colour(fc.border, 0) & 0x00FFFFFFu) | (static_cast<uint32_t>(fc.borderAlpha) << 24);
    {
        const Rect old = ref.buffer.SetClip(viewport);
        ref.buffer.DrawFrameBlended(viewport, fades, fadeColour);
        ref.buffer.SetClip(old);
    }
    // The bars and their thumbs.
    const SizeStyle& bs = metrics.scrollbar;
    const Rect bars[2] = {Rect{sx, sx + view.x - t, sy + view.y - t, sy + view.y},
                          Rect{sx + view.x - t, sx + view.x, sy, sy + view.y - t}};
    const float values[2] = {vx, vy};
    for (int a = 0; a < 2; ++a) {
        SCOPED_TRACE(a);
        const Rect& b = bars[a];
        const uint32_t track = ref.Surface(b, viewport, &bs, &theme.scrollTrack, 0, kWindow);
        const int64_t start = a == 0 ? b.left + bs.borderLeft + bs.paddingLeft : b.top + bs.borderTop + bs.paddingTop;
        const int64_t end =
            a == 0 ? b.right - bs.borderRight - bs.paddingRight : b.bottom - bs.borderBottom - bs.paddingBottom;
        const int64_t page = (a == 0 ? view.x : view.y);
        const int64_t whole = (a == 0 ? full.x : full.y);
        const int64_t length = std::lround(static_cast<double>(page) / static_cast<double>(whole) *
                                           static_cast<double>(end - start));
        const auto at = start + static_cast<int64_t>(std::floor(static_cast<double>(end - start - length) *
                                                                static_cast<double>(values[a])));
        Rect thumb;
        if (a == 0) thumb = Rect{at, at + length, b.top + bs.borderTop + bs.paddingTop, b.bottom - bs.borderBottom - bs.paddingBottom};
        else thumb = Rect{b.left + bs.borderLeft + bs.paddingLeft, b.right - bs.borderRight - bs.paddingRight, at, at + length};
        const Scrollbar& bar = a == 0 ? scroll.horizontal : scroll.vertical;
        EXPECT_EQ(bar.thumb.outerRect, thumb);
        ref.Surface(thumb, viewport, nullptr, &theme.scrollThumb, 0, track);
    }
    // The corner square between them.
    ref.Surface(Rect{sx + view.x - t, sx + view.x, sy + view.y - t, sy + view.y}, viewport, &bs,
                &theme.scrollTrack, 0, kWindow);
    EXPECT_TRUE(ref.Compare("scrolled_container", buffer));
    root.RemoveChild(&scroll);
}

}  // namespace
