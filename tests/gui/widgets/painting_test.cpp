// Damage and drawing: how damage is merged and carried to the ancestors, what the paint step
// does in which order, the repair of boxes lying above a redrawn area, and a differential check
// of the incremental repaint against a full repaint over a few hundred random changes of a tree
// of rows, overlays and opaque and translucent boxes.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "gui/png_golden.h"
#include "gui/widgets/box.h"
#include "gui/widgets/colour_style.h"
#include "gui/widgets/containers.h"
#include "gui/widgets/draw_buffer.h"
#include "gui/widgets/paint_step.h"
#include "gui/widgets/size_style.h"
#include "gui/widgets/widget_window.h"

namespace {

// The root of a test window: an overlay that counts as shown without a parent.
class TestRoot : public OverlayBox {
public:
    TestRoot() { UpdateEffectivelyHidden(); }
    bool ComputeEffectivelyHidden() override { return hidden || (parent && parent->effectivelyHidden); }
    void NotifyHitTestChanged() override {
        if (log)
            log->push_back("hit test " + std::to_string(damageLevel) + " " + std::to_string(damageRect.left) + " " +
                           std::to_string(damageRect.right) + " " + std::to_string(damageRect.top) + " " +
                           std::to_string(damageRect.bottom));
    }
    Point ApplySize(Point proposed, bool relayout) override {
        if (log)
            log->push_back(std::string(relayout ? "relayout " : "size ") + std::to_string(proposed.x) + "x" +
                           std::to_string(proposed.y) + " damage " + std::to_string(damageLevel));
        return OverlayBox::ApplySize(proposed, relayout);
    }
    std::vector<std::string>* log = nullptr;
};

// A leaf with content of a given size that counts its draws of content.
class Leaf : public Box {
public:
    explicit Leaf(Point pref = Point{10, 10}) : preferred(pref) {}
    Point GetPreferredContentSize() override { return preferred; }
    Point GetMinContentSize() override { return Point{std::min<int64_t>(preferred.x, 4), std::min<int64_t>(preferred.y, 4)}; }
    void DrawContent(IDrawBufferBase*) override { ++contentDraws; }
    void Resize(Point pref) {
        preferred = pref;
        UpdatePreferredSize();
    }
    Point preferred;
    int contentDraws = 0;
};

// A buffer that records what was filled (the clip of every fill) and the calls made on it.
class RecordingBuffer : public DrawBufferBase {
public:
    void Fill(uint32_t colour) override {
        fills.push_back(clip);
        pixelsWritten += Area(clip);
        DrawBufferBase::Fill(colour);
    }
    void FillBlended(uint32_t colour) override {
        fills.push_back(clip);
        pixelsWritten += Area(clip);
        DrawBufferBase::FillBlended(colour);
    }
    void Resize(Point size) override {
        if (log) log->push_back("buffer " + std::to_string(size.x) + "x" + std::to_string(size.y));
        DrawBufferBase::Resize(size);
    }
    static int64_t Area(const Rect& r) { return r.IsEmpty() ? 0 : (r.right - r.left) * (r.bottom - r.top); }
    std::vector<Rect> fills;
    int64_t pixelsWritten = 0;
    std::vector<std::string>* log = nullptr;
};

class RecordingWindow : public WidgetWindow {
public:
    void SendExpose(const Rect& rect) override { exposed.push_back(rect); }
    std::vector<Rect> exposed;
};

// A colour style painting the given background at the given opacity.
std::unique_ptr<ColourStyle> make_colour(uint32_t rgb, float alpha) {
    auto s = std::make_unique<ColourStyle>();
    s->SetBackgroundColour(0xFF000000u | rgb);
    s->SetBorderColour(0xFF000000u | (rgb ^ 0x00FFFFFFu));
    s->SetBackgroundAlpha(alpha);
    return s;
}

// A window with a root of 200 x 150 laid out and painted once.
struct PaintFixture : ::testing::Test {
    void SetUp() override {
        window.drawBuffer = &buffer;
        window.mapped = true;
        window.SetRoot(&root);
        window.windowSize = Point{200, 150};
        window.resizePending = true;
    }
    void Paint() {
        buffer.fills.clear();
        buffer.pixelsWritten = 0;
        window.exposed.clear();
        paint_window(window, buffer);
    }
    RecordingBuffer buffer;
    RecordingWindow window;
    TestRoot root;
};

TEST_F(PaintFixture, APendingResizeComesFirstAndAnUnchangedTreeIsNotTouched) {
    std::vector<std::string> log;
    root.log = &log;
    buffer.log = &log;
    Leaf leaf;
    root.AddChild(&leaf);
    Paint();
    // The size arranged the new tree at once: nothing is left for a relayout.
    EXPECT_EQ(log, (std::vector<std::string>{"size 200x150 damage 0", "buffer 200x150", "hit test 3 0 200 0 150"}));
    EXPECT_FALSE(window.resizePending);
    EXPECT_EQ(root.damageLevel, DAMAGE_NONE);
    // The whole buffer was asked for and painted.
    ASSERT_FALSE(window.exposed.empty());
    EXPECT_EQ(window.exposed[0], (Rect{0, 200, 0, 150}));
    EXPECT_EQ(buffer.pixelsWritten, 200 * 150 + 200 * 150);  // the root, then the leaf over all of it
    EXPECT_EQ(leaf.size, (Point{200, 150}));

    // Nothing changed: no layout, nothing drawn, nothing exposed.
    log.clear();
    leaf.contentDraws = 0;
    Paint();
    EXPECT_TRUE(log.empty());
    EXPECT_TRUE(buffer.fills.empty());
    EXPECT_TRUE(window.exposed.empty());
    EXPECT_EQ(leaf.contentDraws, 0);

    // A new size: applied, buffer resized, whole area damaged, then the relayout.
    log.clear();
    window.windowSize = Point{120, 90};
    window.resizePending = true;
    Paint();
    EXPECT_EQ(log, (std::vector<std::string>{"size 120x90 damage 0", "buffer 120x90", "hit test 3 0 120 0 90"}));
    EXPECT_EQ(buffer.width, 120);
    EXPECT_EQ(leaf.size, (Point{120, 90}));

    // A size change inside the tree: the relayout, with the root's allocated size.
    log.clear();
    leaf.SetStretch(0, 0);
    window.windowSize = Point{100, 80};
    window.resizePending = true;
    Paint();
    EXPECT_EQ(log, (std::vector<std::string>{"size 100x80 damage 0", "buffer 100x80", "hit test 3 0 100 0 80"}));
    log.clear();
    leaf.Resize(Point{30, 20});
    Paint();
    EXPECT_EQ(log, (std::vector<std::string>{"relayout 100x80 damage 0"}));
    EXPECT_EQ(leaf.size, (Point{30, 20}));
    // The area the leaf gave up and its new area were painted.
    EXPECT_EQ(window.exposed, (std::vector<Rect>{Rect{0, 30, 0, 20}}));
    root.log = nullptr;
    buffer.log = nullptr;
}

TEST_F(PaintFixture, DamageLevelsForTheAncestors) {
    auto clear = make_colour(0, 0.0f);
    auto half = make_colour(0x336699, 0.5f);
    OrderedMultiBox panel(0);
    Leaf opaque, translucent;
    OverlayBox bare;
    root.AddChild(&panel);
    panel.SetAlignment(DISTRIBUTE_EQUAL);
    panel.AddChild(&opaque);
    panel.AddChild(&translucent);
    translucent.SetColourStyle(half.get());
    Paint();
    ASSERT_EQ(opaque.outerRect, (Rect{0, 100, 0, 150}));

    // Inside an opaque child: the parent only walks into its children.
    opaque.InvalidateRect(Rect{10, 20, 10, 20}, DAMAGE_FULL);
    EXPECT_EQ(opaque.damageLevel, DAMAGE_FULL);
    EXPECT_EQ(panel.damageLevel, DAMAGE_DESCENDANTS);
    EXPECT_EQ(root.damageLevel, DAMAGE_DESCENDANTS);
    Paint();
    EXPECT_EQ(buffer.fills, (std::vector<Rect>{Rect{10, 20, 10, 20}}));

    // Past its edge, or in a translucent child: the parent repaints the area itself.
    opaque.InvalidateRect(Rect{90, 110, 10, 20}, DAMAGE_FULL);
    EXPECT_EQ(panel.damageLevel, DAMAGE_FULL);
    Paint();
    translucent.InvalidateRect(Rect{120, 130, 10, 20}, DAMAGE_FULL);
    EXPECT_EQ(panel.damageLevel, DAMAGE_FULL);
    EXPECT_EQ(root.damageLevel, DAMAGE_DESCENDANTS);  // the panel itself is opaque
    Paint();

    // An empty rectangle changes nothing anywhere.
    opaque.InvalidateRect(Rect{50, 50, 0, 10}, DAMAGE_FULL);
    EXPECT_EQ(opaque.damageLevel, DAMAGE_NONE);
    EXPECT_EQ(panel.damageLevel, DAMAGE_NONE);

    // A box painting nothing of its own never holds more than content damage.
    bare.SetColourStyle(clear.get());
    Leaf inner;
    bare.AddChild(&inner);
    root.AddChild(&bare);
    Paint();
    bare.InvalidateRect(bare.VisibleRect(), DAMAGE_FULL);
    EXPECT_EQ(bare.damageLevel, DAMAGE_CONTENT);
    Paint();
    root.RemoveChild(&bare);
    Paint();

    // A level-1 request whose rectangle stays empty keeps level 1; a level-3 request outside the
    // visible area leaves a box without damage at 0 ...
    opaque.MergeDamage(Rect{}, DAMAGE_DESCENDANTS);
    EXPECT_EQ(opaque.damageLevel, DAMAGE_DESCENDANTS);
    opaque.ClearDamage();
    opaque.MergeDamage(Rect{300, 400, 0, 10}, DAMAGE_FULL);
    EXPECT_EQ(opaque.damageLevel, DAMAGE_NONE);
    // ... and one that was at level 1 at 1, so that its children's damage is still painted.
    panel.ClearDamage();
    translucent.MergeDamage(Rect{120, 130, 30, 40}, DAMAGE_FULL);
    panel.MergeDamage(Rect{}, DAMAGE_DESCENDANTS);
    root.MergeDamage(Rect{}, DAMAGE_DESCENDANTS);
    panel.MergeDamage(Rect{300, 400, 0, 10}, DAMAGE_FULL);
    EXPECT_EQ(panel.damageLevel, DAMAGE_DESCENDANTS);
    Paint();
    EXPECT_EQ(translucent.damageLevel, DAMAGE_NONE);
    EXPECT_EQ(buffer.fills, (std::vector<Rect>{Rect{120, 130, 30, 40}}));
}

TEST_F(PaintFixture, CollectDamageSkipsUndamagedSubtrees) {
    Leaf panel, child;
    root.AddChild(&panel);
    panel.AddChild(&child);
    child.ApplySize(Point{30, 30}, false);
    Paint();
    // Damage pending in a child whose parent holds none is not collected.
    child.MergeDamage(child.outerRect, DAMAGE_FULL);
    ASSERT_EQ(panel.damageLevel, DAMAGE_NONE);
    ASSERT_EQ(root.damageLevel, DAMAGE_NONE);
    Paint();
    EXPECT_TRUE(window.exposed.empty());
    EXPECT_EQ(child.damageLevel, DAMAGE_FULL);
    // Through InvalidateRect the ancestors carry it, and the window is asked for it.
    child.InvalidateRect(child.outerRect, DAMAGE_FULL);
    Paint();
    EXPECT_EQ(window.exposed, (std::vector<Rect>{child.outerRect}));
    EXPECT_EQ(child.damageLevel, DAMAGE_NONE);
}

TEST_F(PaintFixture, ALaterSiblingIsRepairedOnlyWhereItOverlaps) {
    auto half = make_colour(0x884422, 0.5f);
    Leaf lower(Point{100, 100}), upper(Point{50, 50}), covering(Point{200, 200});
    lower.SetStretch(0, 0);
    upper.SetStretch(0, 0);
    covering.SetStretch(0, 0);
    root.AddChild(&lower);
    root.AddChild(&upper);
    upper.SetColourStyle(half.get());
    upper.SetPosition(Point{80, 80});
    Paint();
    ASSERT_EQ(upper.outerRect, (Rect{80, 130, 80, 130}));

    // lower redraws all of itself; upper is repainted over the 20 x 20 overlap only.
    upper.contentDraws = 0;
    lower.InvalidateRect(lower.outerRect, DAMAGE_FULL);
    Paint();
    EXPECT_EQ(buffer.fills, (std::vector<Rect>{Rect{0, 100, 0, 100}, Rect{80, 100, 80, 100}}));
    EXPECT_EQ(upper.contentDraws, 1);

    // With damage of its own covering the overlap, upper is left to its own redraw.
    lower.InvalidateRect(lower.outerRect, DAMAGE_FULL);
    upper.MergeDamage(Rect{70, 110, 70, 110}, DAMAGE_FULL);
    Paint();
    EXPECT_EQ(buffer.fills, (std::vector<Rect>{Rect{0, 100, 0, 100}, Rect{80, 110, 80, 110}}));

    // Damage of upper that covers part of the overlap: the rest is repaired in strips.
    lower.InvalidateRect(lower.outerRect, DAMAGE_FULL);
    upper.MergeDamage(Rect{90, 130, 90, 130}, DAMAGE_FULL);
    Paint();
    EXPECT_EQ(buffer.fills, (std::vector<Rect>{Rect{0, 100, 0, 100}, Rect{80, 100, 80, 90}, Rect{80, 90, 90, 100},
                                              Rect{90, 130, 90, 130}}));
}

// Small scenes whose incremental repaint once differed from a full repaint: each is built,
// painted, changed once and painted again, and must then look as a full repaint of it does.
TEST(RepaintScenes, ChangesThatOnceLeftWrongPixels) {
    struct Scene {
        const char* label;
        // Builds below the root (boxes and styles go into the lists) and returns the change.
        std::function<std::function<void()>(TestRoot&, std::vector<std::unique_ptr<Box>>&,
                                            std::vector<std::unique_ptr<ColourStyle>>&)>
            build;
    };
    // A leaf of the given size at a place in an overlay.
    auto leaf = [](std::vector<std::unique_ptr<Box>>& boxes, Box& parent, Rect r, ColourStyle* colour) {
        boxes.push_back(std::make_unique<Leaf>(Point{r.right - r.left, r.bottom - r.top}));
        Box* b = boxes.back().get();
        b->SetStretch(0, 0);
        if (colour) b->SetColourStyle(colour);
        parent.AddChild(b);
        b->SetPosition(Point{r.left, r.top});
        return b;
    };
    const Scene scenes[] = {
        {"restacking a box to the top repaints it there",
         [&](TestRoot& root, auto& boxes, auto& colours) -> std::function<void()> {
             colours.push_back(make_colour(0xAA2222, 1.0f));
             colours.push_back(make_colour(0x2222AA, 1.0f));
             Box* lower = leaf(boxes, root, Rect{10, 90, 10, 90}, colours[0].get());
             leaf(boxes, root, Rect{50, 150, 50, 150}, colours[1].get());
             return [&root, lower] {
                 root.RemoveChild(lower);
                 root.AddChild(lower);
             };
         }},
        {"a removed box leaves its area to its parent",
         [&](TestRoot& root, auto& boxes, auto& colours) -> std::function<void()> {
             colours.push_back(make_colour(0x22AA22, 1.0f));
             Box* b = leaf(boxes, root, Rect{20, 80, 20, 80}, colours[0].get());
             return [&root, b] { root.RemoveChild(b); };
         }},
        {"a box whose opacity goes to 0 shows what lies below",
         [&](TestRoot& root, auto& boxes, auto& colours) -> std::function<void()> {
             colours.push_back(make_colour(0x888822, 1.0f));
             colours.push_back(make_colour(0x228888, 0.5f));
             leaf(boxes, root, Rect{0, 100, 0, 100}, colours[0].get());
             leaf(boxes, root, Rect{30, 130, 30, 130}, colours[1].get());
             ColourStyle* fading = colours[1].get();
             return [fading] { fading->SetBackgroundAlpha(0.0f); };
         }},
        {"a box above a redrawn area and beyond a sibling's pending damage",
         [&](TestRoot& root, auto& boxes, auto& colours) -> std::function<void()> {
             colours.push_back(make_colour(0x993399, 1.0f));
             colours.push_back(make_colour(0x339933, 1.0f));
             colours.push_back(make_colour(0xDDDD00, 0.5f));
             Box* lower = leaf(boxes, root, Rect{0, 120, 0, 120}, colours[0].get());
             Box* small = leaf(boxes, root, Rect{20, 40, 20, 40}, colours[1].get());
             leaf(boxes, root, Rect{0, 150, 0, 150}, colours[2].get());
             ColourStyle* recoloured = colours[0].get();
             ColourStyle* other = colours[1].get();
             (void)lower;
             (void)small;
             return [recoloured, other] {
                 other->SetBackgroundColour(0xFF11CC11u);
                 recoloured->SetBackgroundColour(0xFFCC11CCu);
             };
         }},
        {"a translucent box with damage of its own beside its parent's",
         [&](TestRoot& root, auto& boxes, auto& colours) -> std::function<void()> {
             colours.push_back(make_colour(0x334455, 1.0f));
             colours.push_back(make_colour(0xEE8800, 0.5f));
             colours.push_back(make_colour(0x00EE88, 1.0f));
             auto* panel = new OverlayBox();
             boxes.emplace_back(panel);
             panel->SetColourStyle(colours[0].get());
             root.AddChild(panel);
             auto* glass = new OverlayBox();
             boxes.emplace_back(glass);
             glass->SetColourStyle(colours[1].get());
             panel->AddChild(glass);
             Box* solid = leaf(boxes, *glass, Rect{150, 190, 20, 60}, colours[2].get());
             return [panel, glass, solid] {
                 // The glass repaints inside its opaque child (its parent only walks into it) ...
                 glass->InvalidateRect(Rect{160, 180, 30, 50}, DAMAGE_FULL);
                 // ... and the panel repaints a strip far from it.
                 panel->InvalidateRect(Rect{0, 20, 100, 140}, DAMAGE_FULL);
                 (void)solid;
             };
         }},
    };
    for (const Scene& scene : scenes) {
        SCOPED_TRACE(scene.label);
        std::vector<std::unique_ptr<ColourStyle>> colours;
        RecordingWindow window;
        DrawBufferBase buffer;
        TestRoot root;
        std::vector<std::unique_ptr<Box>> boxes;
        window.drawBuffer = &buffer;
        window.SetRoot(&root);
        window.windowSize = Point{200, 150};
        window.resizePending = true;
        const std::function<void()> change = scene.build(root, boxes, colours);
        paint_window(window, buffer);
        change();
        paint_window(window, buffer);
        DrawBufferBase fresh;
        fresh.Resize(Point{buffer.width, buffer.height});
        root.Draw(&fresh, Rect{0, fresh.width, 0, fresh.height}, DAMAGE_FULL, true);
        std::string name = scene.label;
        std::replace(name.begin(), name.end(), ' ', '_');
        EXPECT_TRUE(golden::pictures_match(name, fresh.pixels.data(), buffer.pixels.data(),
                                           static_cast<int>(buffer.width), static_cast<int>(buffer.height)));
        for (size_t i = boxes.size(); i-- > 0;) boxes[i].reset();
    }
}

// ---- A large tree ----

// Visits counted over the whole tree: sizes applied and contents drawn.
struct Visits {
    int64_t sized = 0;
    int64_t drawn = 0;
};

class CountedLeaf : public Leaf {
public:
    CountedLeaf(Point pref, Visits* visits_) : Leaf(pref), visits(visits_) {}
    Point ApplySize(Point proposed, bool relayout) override {
        ++visits->sized;
        return Leaf::ApplySize(proposed, relayout);
    }
    void DrawContent(IDrawBufferBase* buffer) override {
        ++visits->drawn;
        Leaf::DrawContent(buffer);
    }
    Visits* visits;
};

class CountedRow : public OrderedMultiBox {
public:
    CountedRow(uint8_t axis, Visits* visits_) : OrderedMultiBox(axis), visits(visits_) {}
    Point ApplySize(Point proposed, bool relayout) override {
        ++visits->sized;
        return OrderedMultiBox::ApplySize(proposed, relayout);
    }
    void DrawContent(IDrawBufferBase*) override { ++visits->drawn; }
    Visits* visits;
};

TEST_F(PaintFixture, OneLeafOfTwoThousandBoxesCostsOnlyItsArea) {
    // A column of 40 rows of 49 leaves of 20 x 12: 2,001 boxes below the root.
    constexpr int kRows = 40;
    constexpr int kPerRow = 49;
    Visits visits;
    std::vector<std::unique_ptr<ColourStyle>> colours;
    for (uint32_t rgb : {0x203040u, 0x304050u, 0x405060u}) colours.push_back(make_colour(rgb, 1.0f));
    auto own = make_colour(0x808080, 1.0f);
    std::vector<std::unique_ptr<Box>> boxes;
    auto* column = new CountedRow(1, &visits);
    boxes.emplace_back(column);
    root.AddChildAndSelect(column, true);
    std::vector<CountedRow*> rows;
    std::vector<CountedLeaf*> leaves;
    for (int r = 0; r < kRows; ++r) {
        auto* row = new CountedRow(0, &visits);
        boxes.emplace_back(row);
        row->SetColourStyle(colours[0].get());
        column->AddChild(row);
        rows.push_back(row);
        for (int i = 0; i < kPerRow; ++i) {
            auto* leaf = new CountedLeaf(Point{20, 12}, &visits);
            boxes.emplace_back(leaf);
            leaf->SetStretch(0, 4);
            leaf->SetColourStyle(colours[static_cast<size_t>(1 + (r + i) % 2)].get());
            row->AddChild(leaf);
            leaves.push_back(leaf);
        }
    }
    ASSERT_EQ(boxes.size(), 2001u);
    window.windowSize = Point{1000, 480};
    Paint();
    CountedLeaf* changed = leaves[20 * kPerRow + 24];
    changed->SetColourStyle(own.get());
    Paint();
    ASSERT_EQ(changed->outerRect, (Rect{480, 500, 240, 252}));

    // A recoloured leaf: nothing laid out, the leaf alone drawn.
    visits = Visits{};
    own->SetBackgroundColour(0xFFC0C0C0u);
    Paint();
    EXPECT_EQ(visits.sized, 0);
    EXPECT_EQ(visits.drawn, 1);
    EXPECT_EQ(buffer.pixelsWritten, 20 * 12);
    EXPECT_EQ(buffer.View().pixels[245 * 1000 + 490], 0xFFC0C0C0u);

    // A leaf that grows: its row re-arranges, the other rows are only given their unchanged sizes.
    visits = Visits{};
    changed->Resize(Point{26, 12});
    Paint();
    EXPECT_EQ(changed->size.x, 26);
    EXPECT_LE(visits.sized, 2 + kRows + kPerRow);
    EXPECT_GE(buffer.pixelsWritten, 26 * 12);
    EXPECT_LE(buffer.pixelsWritten, 2 * 1000 * 12);  // at most twice the row's area
    EXPECT_LE(visits.drawn, 2 * kPerRow + 2);

    // No real change: nothing is laid out or drawn.
    visits = Visits{};
    changed->Resize(Point{26, 12});
    own->SetBackgroundColour(0xFFC0C0C0u);
    Paint();
    EXPECT_EQ(visits.sized, 0);
    EXPECT_EQ(visits.drawn, 0);
    EXPECT_EQ(buffer.pixelsWritten, 0);
    for (size_t i = boxes.size(); i-- > 0;) boxes[i].reset();
}

// ---- The differential check ----

// A tree of about 200 boxes: nested rows, columns and overlays, with leaves of several
// colour styles (opaque, translucent, transparent) and bordered boxes.
class RandomTree {
public:
    RandomTree(TestRoot& root_, uint32_t seed) : root(root_), random(seed) {
        for (float alpha : {1.0f, 1.0f, 1.0f, 0.5f, 0.25f, 0.8f, 0.0f}) colours.push_back(make_colour(RandomColour(), alpha));
        border.SetBorder(2, 1, 1, 3);
        border.SetPadding(1, 1, 1, 1);
        spacing.SetSpacing(3, 2);
        auto* top = new OrderedMultiBox(1);
        owned.emplace_back(top);
        root.AddChildAndSelect(top, true);
        containers.push_back(top);
        while (owned.size() < 200) Grow();
    }
    ~RandomTree() {
        // From the last made to the first: each box leaves its parent.
        for (size_t i = owned.size(); i-- > 0;) owned[i].reset();
    }

    uint32_t RandomColour() { return static_cast<uint32_t>(random()) & 0x00FFFFFFu; }
    int Pick(int n) { return static_cast<int>(random() % static_cast<uint32_t>(n)); }
    template <class T>
    T* PickFrom(const std::vector<T*>& list) {
        return list.empty() ? nullptr : list[static_cast<size_t>(Pick(static_cast<int>(list.size())))];
    }

    void Grow() {
        Box* parent = PickFrom(containers);
        const int kind = Pick(10);
        Box* box;
        if (kind < 2 && containers.size() < 40) {
            auto* row = new OrderedMultiBox(static_cast<uint8_t>(Pick(2)));
            row->SetAlignment(Pick(4));
            if (Pick(2)) row->SetSizeStyle(&spacing);
            box = row;
            containers.push_back(row);
        } else if (kind < 3 && containers.size() < 40) {
            auto* overlay = new OverlayBox();
            box = overlay;
            containers.push_back(overlay);
            overlays.push_back(overlay);
        } else {
            auto* leaf = new Leaf(Point{4 + Pick(40), 4 + Pick(30)});
            leaf->SetStretch(Pick(5), Pick(5));
            box = leaf;
            leaves.push_back(leaf);
        }
        owned.emplace_back(box);
        if (Pick(4) == 0) box->SetSizeStyle(&border);
        if (Pick(3) != 0) box->SetColourStyle(colours[static_cast<size_t>(Pick(static_cast<int>(colours.size())))].get());
        const bool floating = dynamic_cast<OverlayBox*>(parent) != nullptr;
        if (floating && Pick(3) == 0) box->clampToParent = true;
        parent->AddChild(box);
        if (floating) box->SetPosition(Point{Pick(60) - 10, Pick(60) - 10});
    }

    // One random change; returns what it did.
    std::string Step() {
        Box* any = owned[static_cast<size_t>(1 + Pick(static_cast<int>(owned.size()) - 1))].get();
        switch (Pick(6)) {
            case 0:
                any->Show();
                return "show";
            case 1:
                any->Hide();
                return "hide";
            case 2: {
                OverlayBox* o = PickFrom(overlays);
                if (!o || o->children.empty()) return "move (none)";
                PickFrom(o->children)->SetPosition(Point{Pick(80) - 20, Pick(80) - 20});
                return "move";
            }
            case 3:
                PickFrom(leaves)->Resize(Point{4 + Pick(60), 4 + Pick(40)});
                return "resize";
            case 4: {
                ColourStyle* s = colours[static_cast<size_t>(Pick(static_cast<int>(colours.size())))].get();
                if (Pick(4) == 0) s->SetBackgroundAlpha(static_cast<float>(Pick(3)) * 0.5f);
                else s->SetBackgroundColour(0xFF000000u | RandomColour());
                return "recolour";
            }
            default: {
                OverlayBox* o = PickFrom(overlays);
                if (!o || o->children.size() < 2) return "restack (none)";
                Box* c = PickFrom(o->children);
                const Point at = c->offset;
                o->RemoveChild(c);
                o->AddChild(c);
                c->SetPosition(Point{at.x + 1, at.y});
                return "restack";
            }
        }
    }

    TestRoot& root;
    std::mt19937 random;
    std::vector<std::unique_ptr<ColourStyle>> colours;
    SizeStyle border;
    SizeStyle spacing;
    std::vector<std::unique_ptr<Box>> owned;
    std::vector<Box*> containers;
    std::vector<OverlayBox*> overlays;
    std::vector<Leaf*> leaves;
};

TEST(RepaintOracle, IncrementalPaintEqualsAFullRepaint) {
    // Fixed seeds; each of the later ones once led to a wrong picture of its own.
    for (uint32_t seed : {20260529u, 7u, 13u, 16u, 18u, 80u}) {
        SCOPED_TRACE(::testing::Message() << "seed " << seed);
        RecordingWindow window;
        DrawBufferBase buffer;
        TestRoot root;
        window.drawBuffer = &buffer;
        window.SetRoot(&root);
        window.windowSize = Point{320, 240};
        window.resizePending = true;
        // The styles of the tree outlive its boxes.
        auto tree = std::make_unique<RandomTree>(root, seed);
        paint_window(window, buffer);
        DrawBufferBase fresh;
        for (int step = 0; step < 400; ++step) {
            const std::string what = tree->Step();
            if (step % 97 == 13) {  // now and then a new window size
                window.windowSize = Point{260 + 20 * (step % 4), 200 + 10 * (step % 3)};
                window.resizePending = true;
            }
            paint_window(window, buffer);
            fresh.Resize(Point{buffer.width, buffer.height});
            std::fill(fresh.pixels.begin(), fresh.pixels.end(), 0x12345678u);
            root.Draw(&fresh, Rect{0, fresh.width, 0, fresh.height}, DAMAGE_FULL, true);
            const auto result = golden::pictures_match(
                "repaint_" + std::to_string(seed) + "_" + std::to_string(step), fresh.pixels.data(),
                buffer.pixels.data(), static_cast<int>(buffer.width), static_cast<int>(buffer.height));
            ASSERT_TRUE(result) << "after step " << step << " (" << what << ")";
        }
        tree.reset();
    }
}

}  // namespace
