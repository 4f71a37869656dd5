// The main window's frame on a real X server: the interface at 1280 x 800 for the menu before
// and after the page area, with a mini warning shown, painted by the X window; the picture read
// back from the server (XGetImage, written as PNG into the working folder) equals the draw
// buffer of the same interface painted without a server, and the warning bar, the menu panel
// and the page area lie where the frame's order puts them.
#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "gui/pages/frame/warning_host.h"
#include "gui/pages/frame_options.h"
#include "gui/pages/interface.h"
#include "gui/pages/layout_reader.h"
#include "gui/pages/navigation/page.h"
#include "gui/pages/widget_factory.h"
#include "gui/png_golden.h"
#include "gui/widgets/colour_style.h"
#include "gui/widgets/draw_buffer.h"
#include "gui/widgets/gui_metrics.h"
#include "gui/widgets/paint_step.h"
#include "gui/widgets/screen_splitter.h"
#include "gui/widgets/theme.h"
#include "gui/widgets/widget_window.h"
#include "params/numbers_test_support.h"
#include "params/p_popup.h"
#include "params/p_structural.h"
#include "params/param_ids.h"
#include "settings/model.h"
#include "window/x11/kz_window.h"
#include "window/x_capture.h"
#include "window/x_support.h"

namespace {

using xtest::run;
using xtest::wait_until;

constexpr int kWidth = 1280;
constexpr int kHeight = 800;

// The frame of one menu mode on a model with a mini warning shown; the page area holds a page
// of one colour and the menu the entry of a page, so that both take room.
struct Frame {
    Frame(Model& model, int32_t menuMode, Param* pageParam)
        : ui(std::make_unique<Interface>(&metrics, &theme, &model)) {
        FrameOptions options;
        options.values[FrameOptions::kMenuMode] = menuMode;
        LayoutReader reader(&model, ui.get());
        reader.Build(&model, ui.get(), nlohmann::json::parse(R"({"pages": []})"), options);
        // A box of one colour over the page area.
        pageColour.SetBackgroundColour(0xFF000000u | 3170352u);
        pageBox.SetColourStyle(&pageColour);
        ui->pageArea.AddChild(&pageBox);
        page = ui->navigation.CreateMainPage(pageParam, "/entry");
        // A page with something to show, so that its entry shows.
        panel.SetFixedSize(Point{160, 40});
        page->AddPanel(&panel);
        ui->menuNavigator->AddEntry(page, nullptr);
        ui->UpdatePreferredSize();
    }
    // The panel leaves its page before it goes (the window may have taken the interface).
    ~Frame() {
        if (panel.parent) panel.parent->RemoveChild(&panel);
        if (pageBox.parent) pageBox.parent->RemoveChild(&pageBox);
        pageBox.ClearColourStyle();
    }
    GuiMetrics metrics{true};
    Theme theme;
    Box panel;
    ColourStyle pageColour;
    Box pageBox;
    std::unique_ptr<Interface> ui;
    MainPage* page = nullptr;  // owned by the navigation
};

// A window that opens at the picture's size, as a stored size would open it.
struct PictureWindow : KZ_Window {
    void StoredGeometry(Point& position, Point& size) override {
        position = Point{0, 0};
        size = Point{kWidth, kHeight};
    }
};

bool inside(const Rect& outer, const Rect& inner) {
    return inner.left >= outer.left && inner.right <= outer.right && inner.top >= outer.top && inner.bottom <= outer.bottom;
}

TEST(FramePicture, TheFrameOnTheServerEqualsTheHeadlessDrawing) {
    PLAIN_BUILD_ONLY();
    for (int32_t menuMode : {1, 2}) {
        SCOPED_TRACE("menuMode " + std::to_string(menuMode));
        Model model;
        numtest::declare<PWarning>(model, numtest::pool(model), 970, nullptr, nullptr, "The input clips", 0, 0, false)
            ->Show(true);
        Param* pageParam = numtest::declare<PSubLevel>(model, numtest::pool(model), 971, 1, "Entry",
                                                       numtest::names_of("Pages"), numtest::labels("Entry"));

        // Without a server: the fake window paints the frame into a plain draw buffer.
        Frame headless(model, menuMode, pageParam);
        model.PeriodicUpdate();
        WidgetWindow fake;
        DrawBufferBase buffer;
        fake.drawBuffer = &buffer;
        fake.metrics = &headless.metrics;
        fake.theme = &headless.theme;
        fake.SetRoot(headless.ui.get());
        fake.windowSize = Point{kWidth, kHeight};
        fake.resizePending = true;
        paint_window(fake, buffer);
        paint_window(fake, buffer);
        ASSERT_EQ(buffer.width, kWidth);
        ASSERT_EQ(buffer.height, kHeight);
        std::vector<uint32_t> expected(static_cast<size_t>(kWidth) * kHeight);
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                expected[static_cast<size_t>(y) * kWidth + x] = 0xFF000000u | (buffer.Row(y)[x] & 0xFFFFFFu);

        // Where the frame's order puts the parts: the top bar, then the warning bar across the
        // window, below them the page split with the menu panel before (1) or after (2) the page
        // area.
        Interface& ui = *headless.ui;
        WarningBar* bar = nullptr;
        for (Box* b : ui.Factory().Owned())
            if (auto* w = dynamic_cast<WarningBar*>(b)) bar = w;
        ASSERT_NE(bar, nullptr);
        ASSERT_FALSE(bar->effectivelyHidden);
        ASSERT_FALSE(ui.menuPanel->effectivelyHidden);
        ASSERT_FALSE(ui.topBar.effectivelyHidden);
        EXPECT_EQ(ui.topBar.outerRect.top, 0);
        EXPECT_EQ(bar->outerRect.top, ui.topBar.outerRect.bottom);
        EXPECT_EQ(bar->outerRect.left, 0);
        EXPECT_EQ(bar->outerRect.right, kWidth);
        const Rect split = ui.pageSplit->outerRect;
        EXPECT_GE(split.top, bar->outerRect.bottom);
        EXPECT_EQ(split.bottom, kHeight);
        const Rect menu = ui.menuPanel->outerRect;
        const Rect pages = ui.pageArea.outerRect;
        EXPECT_TRUE(inside(split, menu));
        EXPECT_TRUE(inside(split, pages));
        if (menuMode == 1) {
            EXPECT_EQ(menu.left, 0);
            EXPECT_GE(pages.left, menu.right);
        } else {
            EXPECT_EQ(pages.left, 0);
            EXPECT_GE(menu.left, pages.right);
            EXPECT_EQ(menu.right, kWidth);
        }
        // The page and the menu's entry show their colours where they lie.
        const Rect box = ui.pageArea.children.front()->outerRect;
        EXPECT_EQ(box, pages);
        EXPECT_TRUE(inside(pages, box));
        EXPECT_EQ(buffer.Row((box.top + box.bottom) / 2)[(box.left + box.right) / 2] & 0xFFFFFFu, 3170352u);
        TreeNode* row = ui.menuNavigator->NodeOf(headless.page);
        ASSERT_NE(row, nullptr);
        ASSERT_FALSE(row->effectivelyHidden);
        EXPECT_TRUE(inside(menu, row->outerRect));
        fake.SetRoot(nullptr);

        // On the server: the same frame in a real window.
        auto shown = std::make_unique<Frame>(model, menuMode, pageParam);
        model.PeriodicUpdate();
        PictureWindow window;
        window.metrics = &shown->metrics;
        window.theme = &shown->theme;
        window.TakeRoot(std::move(shown->ui));
        window.SetTitle("Orlavex frame");
        window.RestorePlacement();
        ASSERT_TRUE(wait_until([&] { return window.Started(); }));
        const std::string id = std::to_string(window.XWindowId());
        std::vector<uint32_t> actual;
        const bool same = wait_until(
            [&] {
                window.SendExpose(window.RootBox());
                actual.clear();
                if (!capture_x_window(window.XWindowId(), kWidth, kHeight, actual)) return false;
                for (uint32_t& p : actual) p |= 0xFF000000u;
                return actual == expected;
            },
            10000);
        const std::string name = "frame_menu" + std::to_string(menuMode);
        if (!actual.empty()) {
            EXPECT_TRUE(golden::write_png(name + ".png", actual.data(), kWidth, kHeight));
        }
        ASSERT_EQ(actual.size(), expected.size()) << run("xwininfo -id " + id);
        EXPECT_TRUE(same);
        EXPECT_TRUE(golden::pictures_match(name, expected.data(), actual.data(), kWidth, kHeight));
        window.Close();
        window.DeleteInterface();
        // The styles belong to the frame, not to the window.
        window.metrics = nullptr;
        window.theme = nullptr;
    }
}

}  // namespace
