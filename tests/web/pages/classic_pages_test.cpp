// The classic interface's writers over a page tree made for the test: box widths, the order in
// which blocks open and close, which items are listed, the boxes each kind writes (labels that
// hold markup stay text), and the navigation tree's paths and expansions.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "params/p_bool.h"
#include "params/p_enum.h"
#include "params/p_int.h"
#include "params/p_string.h"
#include "params/p_structural.h"
#include "params/param_ids.h"
#include "settings/model.h"
#include "settings/par_set.h"
#include "support/test_engine.h"
#include "web/pages/classic_pages.h"

namespace {

constexpr int kScope = 5;
// The preset action enumeration: written like any other (it has no name in the table).
constexpr int32_t kPresetAction = 10374;

// A parameter list built item by item (no declared sections: the passes treat every item as a
// loose one), every item shown in every scope unless a test says otherwise.
struct PageTree {
    Model model;
    testsupport::TestEngine engine = testsupport::make_test_engine(&model);
    ParSet& set = *model.GetParSet();
    ClassicPageState state;
    ParamKey key;
    ParamNames names;
    ParamLabels labels;
    int32_t nextId = 14000;
    std::vector<EnumOption> options = {{0, "a", "Alpha"}, {1, "b", "B<i>eta</i>"}, {2, "c", ""}};

    PageTree() {
        set.AttachEngine(engine.get());
        make_param_names(names, "Tree", nullptr);
    }
    template <class T>
    T* Add(T* p) {
        set.Own(p);
        set.AddParam(p, static_cast<int>(set.Params().size()));
        for (int s = 0; s < kScopeCount; ++s) {
            p->member[s].store(true);
            p->shown[s].store(true);
        }
        return p;
    }
    const ParamLabels& Labels(const char* text) { return make_param_labels_cleared(labels, text); }
    const ParamKey& Key() { return make_param_key(key, ("K" + std::to_string(nextId)).c_str(), nullptr); }
    PSubLevel* Page(int32_t id, int level, const char* caption) {
        return Add(new PSubLevel(&model, set.TextPool(), id, level, caption, names, Labels(caption)));
    }
    PHr* Heading(const char* caption, int columns, bool collapsible, int extra = 54) {
        return Add(new PHr(&model, set.TextPool(), nextId++, caption, collapsible, columns, 0, extra));
    }
    PBr* Break(bool newColumn, int columns = 1, bool compact = false) {
        return Add(new PBr(&model, set.TextPool(), nextId++, Labels("|"), compact, newColumn, columns));
    }
    PBool* Switch(const char* label, bool value = false, int32_t id = 0) {
        const int32_t at = id ? id : nextId++;
        return Add(new PBool(&model, set.TextPool(), at, value, 1, Key(), names, names, Labels(label), false));
    }
    PInt* Number(const char* label, int64_t value) {
        const int32_t at = nextId++;
        return Add(new PInt(&model, set.TextPool(), at, TYPE_INT, 0, 100, 100, value, Key(), names, names, Labels(label)));
    }
    PEnum* Choice(const char* label, int32_t value, bool unknownAllowed, int32_t id = 0, int32_t type = TYPE_ENUM) {
        const int32_t at = id ? id : nextId++;
        return Add(new PEnum(&model, set.TextPool(), at, type, options.data(), unknownAllowed,
                             static_cast<int>(options.size()), 3, value, Key(), names, names, Labels(label), false));
    }
    PString* Text(const char* label, const char* text) {
        const int32_t at = nextId++;
        return Add(new PString(&model, set.TextPool(), at, 64, text, Key(), names, names, Labels(label)));
    }
    std::string Page(int32_t id, int width, bool full = true) {
        ClassicPageContext c{set, state};
        c.session = 77;
        c.scope = kScope;
        std::string out;
        write_settings_page(out, c, width, full, id);
        return out;
    }
    std::string Navigation(int scope = kScope, bool fullFeatures = true) {
        ClassicPageContext c{set, state};
        c.session = 77;
        c.scope = scope;
        c.fullFeatures = fullFeatures;
        std::string out;
        write_navigation_page(out, c);
        return out;
    }
};

// The text after the page head (the page's own blocks and boxes).
std::string generated_part(const std::string& page) {
    size_t at = page.find("Generated code");
    if (at == std::string::npos) return std::string();
    for (int line = 0; line < 3; ++line) at = page.find("-->\n", at) + 4;  // the frame's last three line ends
    return page.substr(at);
}

// The positions of several marks, in the order they are found in the text; -1 for one missing.
std::vector<std::string> marks_in_order(const std::string& text, const std::vector<std::string>& marks) {
    std::vector<std::pair<size_t, std::string>> found;
    for (const std::string& m : marks) {
        for (size_t at = text.find(m); at != std::string::npos; at = text.find(m, at + 1)) found.push_back({at, m});
    }
    std::sort(found.begin(), found.end());
    std::vector<std::string> order;
    for (auto& f : found) order.push_back(f.second);
    return order;
}

TEST(ClassicBoxWidth, FromTheFrameWidthColumnsAndExtraPixels) {
    struct Case {
        int width, columns, extra, expected;
    };
    const Case cases[] = {
        {1000, 4, 54, 227},  // (1000 - 54 - 36) / 4
        {5000, 1, 0, 400},   // held at 400
        {0, 4, 54, 224},     {-5, 0, 0, 224},
        {300, 0, 0, 300},    {900, 0, 0, 400},
        {100, 2, 54, 14},    // (100 - 54 - 18) / 2: no lower bound
        {50, 1, 54, -13},    // truncated toward zero
    };
    for (const Case& c : cases)
        EXPECT_EQ(classic_box_width(c.width, c.columns, c.extra), c.expected) << c.width << " " << c.columns;
}

TEST(ClassicPage, MeasuresRowsAndOpensAndClosesBlocksInOrder) {
    PageTree t;
    t.Page(ID_SUBLEVEL_GLOBAL, 0, "Global");
    t.Heading("Main", 4, true);
    t.Switch("On air|%s");
    t.Heading("Side", 2, false, 20);
    t.Break(true, 2);
    t.Number("Gain|%d dB", 50);
    t.Break(false, 0, true);
    t.Break(false);
    t.Page(14500, 1, "Child");  // the child page's items are not this page's
    t.Heading("Deep", 6, false);
    t.Page(ID_SUBLEVEL_IO, 0, "I/O");

    // Row one: widest heading 4 columns, extra max(R, 54) = 54 ("Side" holds no box and does not
    // count); the second row holds no heading.
    const std::string page = t.Page(ID_SUBLEVEL_GLOBAL, 1000);
    EXPECT_EQ(t.state.boxWidth, 227);
    EXPECT_NE(page.find("    var width_procent = 4;\n    var width_pixels = 54;\n"), std::string::npos);
    EXPECT_EQ(page.rfind("<div class=\"filter-container\"><div class=\"filter-content\"><HTML>\n", 0), 0u);
    EXPECT_NE(page.find("    div.box { position: relative; left: 5px; top: 0px; width: 225px; height:  80px;"),
              std::string::npos);
    EXPECT_NE(page.find("      w = 225 * width_prc / 100;      h = 80 * height_prc / 100;\n"), std::string::npos);
    EXPECT_NE(page.find("<script src=\"../old_objects.js?77\"></script>\n"), std::string::npos);
    const std::string body = generated_part(page);
    // The first column is as wide as its widest heading; a heading without a box is not drawn.
    const std::vector<std::string> expected = {
        "<div class=\"column-4-cols\">",
        "<div id=\"hr-closed-",
        "<div id=\"hr-open-14000\" class=\"hr-container-open-4-cols\">",
        "clck_openclose(14000);\">&nbsp;<B>Main</B>",
        "<div class=\"filter-subcontainer\"></div>\n",
        "WidgetBool(",
        "<div class=\"hr-empty-space-below\"></div></div>\n",
        "</div>\n<div class=\"column-horizontal-separator\">&nbsp;</div>\n",
        "<div class=\"column-2-cols\">",
        "WidgetSlider(",
        "<div class=\"br-jumptonewline\"></div>",
        "<div class=\"br-jumptonewline-emptyspace\"></div>",
        "</div>\n<div class=\"column-horizontal-separator\">&nbsp;</div>\n",
        "</div></div>\n</BODY>\n</HTML>\n",
    };
    std::vector<std::string> wanted = expected;
    std::sort(wanted.begin(), wanted.end());
    wanted.erase(std::unique(wanted.begin(), wanted.end()), wanted.end());
    EXPECT_EQ(marks_in_order(body, wanted), expected) << body;
    EXPECT_EQ(body.find("Deep"), std::string::npos);
    EXPECT_EQ(body.find("hr-open-14002"), std::string::npos) << "an empty heading";
    EXPECT_EQ(body.find("Side"), std::string::npos);
    EXPECT_EQ(t.state.columnOpen || t.state.headingOpen || t.state.filterOpen, false);

    // The top frame's row: column breaks open "column-0-cols", separators carry no text.
    const std::string top = generated_part(t.Page(ID_SUBLEVEL_GLOBAL, 0, false));
    EXPECT_EQ(t.state.boxWidth, 224);
    EXPECT_NE(top.find("<div class=\"column-0-cols\">"), std::string::npos);
    EXPECT_EQ(top.find("hr-separatorheading"), std::string::npos);
    EXPECT_EQ(top.find("hr-container-open"), std::string::npos);

    // A wide frame holds the boxes at 400; an unknown page has a head and no item.
    t.Page(ID_SUBLEVEL_GLOBAL, 5000);
    EXPECT_EQ(t.state.boxWidth, 400);
    const std::string unknown = t.Page(14999, 300);
    EXPECT_EQ(t.state.boxWidth, 300);
    EXPECT_EQ(generated_part(unknown), "</div></div>\n</BODY>\n</HTML>\n");
}

// A page without column breaks (every page of the declared tree): its headings flow side by side
// in as many columns as the frame holds at the default box width, each heading taking the
// columns its style gives, a style beyond the classes the whole row; empty headings and bars
// without a caption are left out.
TEST(ClassicPage, HeadingsFlowInTheColumnsTheFrameHolds) {
    PageTree t;
    t.Page(ID_SUBLEVEL_TOP1, 0, "Top");
    t.Heading("Empty", 1, true);
    for (const char* name : {"One", "Two", "Three", "Four", "Five"}) {
        t.Heading(name, 1, true);
        t.Switch("On|%s");
    }
    PHr* pair = t.Heading("Pair", 2, true);
    t.Number("Gain|%d dB", 5);
    PHr* grid = t.Heading("Grid", 14, true);
    t.Switch("Cell|%s");
    PHr* untitled = t.Heading("", 1, true);
    t.Switch("Loose|%s");
    t.Heading("Rule", 1, false);
    t.Switch("Under a rule|%s");

    // Seven headings of 1, 2 and a whole row: 4 boxes of the default width fit into 1200 pixels.
    EXPECT_EQ(classic_flow_columns(1200, 2, 8, 54), 4);
    const std::string page = t.Page(ID_SUBLEVEL_TOP1, 1200);
    EXPECT_EQ(t.state.boxWidth, (1200 - 54 - 9 * 4) / 4);
    EXPECT_NE(page.find("    var width_procent = 4;\n"), std::string::npos);
    const std::string body = generated_part(page);
    const int W = t.state.boxWidth;
    EXPECT_EQ(body.rfind("<div class=\"column-4-cols\" style=\"width: " + std::to_string(4 * (W + 4) + 4) + "px;\">", 0),
              0u)
        << body.substr(0, 200);
    EXPECT_EQ(body.find("Empty"), std::string::npos);
    for (const char* name : {"One", "Two", "Three", "Four", "Five"})
        EXPECT_NE(body.find("<B>" + std::string(name) + "</B>"), std::string::npos) << name;
    EXPECT_NE(body.find("class=\"hr-container-open-2-cols\"><div class=\"hr-top\"><div class=\"hr-heading\" "
                        "onclick=\"clck_openclose(" +
                        std::to_string(pair->id) + ");\">&nbsp;<B>Pair</B>"),
              std::string::npos);
    EXPECT_NE(body.find("<div id=\"hr-open-" + std::to_string(grid->id) + "\" class=\"hr-container-open-4-cols\">"),
              std::string::npos)
        << "a grid's style spans the row";
    // The untitled heading groups its box without a bar or a closed form.
    EXPECT_NE(body.find("<div id=\"hr-open-" + std::to_string(untitled->id) +
                        "\" class=\"hr-container-open-1-cols\"><div class=\"filter-subcontainer\">"),
              std::string::npos);
    EXPECT_EQ(body.find("hr-closed-" + std::to_string(untitled->id)), std::string::npos);
    EXPECT_NE(body.find("<div class=\"hr-separatorheading\">&nbsp;Rule</div>"), std::string::npos);
    // Each block keeps its space below inside it, so the next one can stand beside it.
    EXPECT_EQ(body.find("</div>\n<div class=\"hr-empty-space-below\">"), std::string::npos);

    // A narrow frame: the widest heading still gets its columns; an unknown width the default.
    EXPECT_EQ(classic_flow_columns(300, 2, 8, 54), 2);
    EXPECT_EQ(classic_flow_columns(0, 2, 8, 54), 2);
    EXPECT_EQ(classic_flow_columns(5000, 1, 3, 54), 3) << "no more columns than the headings span";
    EXPECT_EQ(classic_flow_columns(5000, 1, 20, 54), 8);
}

// The button row's links as the declarations give them (relative targets): written as paths from
// the server's root that carry the page's session, so they lead to the same routes from every
// frame; an upload link opens the scope's preset chooser in the main frame.
TEST(ClassicPage, ButtonRowLinksCarryTheSessionFromTheServersRoot) {
    PageTree t;
    t.Page(ID_SUBLEVEL_BUTTONS_WEBINTERFACE, 0, "Buttons");
    t.Add(new PLink(&t.model, t.set.TextPool(), ID_LINK_LOAD_AUDIO, "upload/preset/10384/", 1, t.Labels("LOAD AUDIO|%s")));
    t.Add(new PLink(&t.model, t.set.TextPool(), ID_LINK_SAVE_AUDIO, "download/preset/10384/preset.kzs", 0,
                    t.Labels("SAVE <AUDIO>|%s")));
    const std::string top = generated_part(t.Page(ID_SUBLEVEL_BUTTONS_WEBINTERFACE, 0, false));
    EXPECT_NE(top.find("<a href=\"/presets/10384?77\" target=\"right\""), std::string::npos) << top;
    EXPECT_NE(top.find(">LOAD AUDIO</a>"), std::string::npos) << top;
    EXPECT_NE(top.find("<a href=\"/download/preset77/10384/preset.kzs\" download"), std::string::npos) << top;
    EXPECT_NE(top.find("SAVE &lt;AUDIO&gt;</font></a></div>"), std::string::npos) << top;
    EXPECT_EQ(top.find("</div>\""), std::string::npos) << "no stray quote beside a link";
    EXPECT_EQ(top.find("<form"), std::string::npos);
}

TEST(ClassicPage, ListsItemsByScopeAndDeprecationAndSkipsTheActionEnumerations) {
    PageTree t;
    t.Page(ID_SUBLEVEL_TOP1, 0, "Top");
    PBool* old = t.Switch("Old switch|%s");
    old->SetDeprecated(true, false);
    PBool* other = t.Switch("Other scope|%s");
    other->member[kScope].store(false);
    PBool* hidden = t.Switch("Hidden|%s");
    hidden->visible.store(false);
    for (int32_t id : {int32_t{ID_ENUMACTION_RESET}, int32_t{ID_ENUMACTION_LOAD}, int32_t{ID_ENUMACTION_SAVE},
                       int32_t{ID_ENUMACTION_ABOUT}, int32_t{ID_ENUMACTION_HELP}, kPresetAction})
        t.Choice("Action|%s", 0, false, id, TYPE_ENUMACTION);

    std::string body = generated_part(t.Page(ID_SUBLEVEL_TOP1, 900));
    EXPECT_EQ(body.find("Old switch"), std::string::npos) << "deprecated at its default";
    EXPECT_EQ(body.find("Other scope"), std::string::npos);
    EXPECT_EQ(body.find("Hidden"), std::string::npos);
    for (int32_t id : {ID_ENUMACTION_RESET, ID_ENUMACTION_LOAD, ID_ENUMACTION_SAVE, ID_ENUMACTION_ABOUT,
                       ID_ENUMACTION_HELP})
        EXPECT_EQ(body.find("(" + std::to_string(id) + ","), std::string::npos) << id;
    EXPECT_NE(body.find("BoxIn(" + std::to_string(kPresetAction) + ", 'panel2'"), std::string::npos);

    old->SetValueAndGet(nullptr, 1);
    body = generated_part(t.Page(ID_SUBLEVEL_TOP1, 900));
    const size_t first = body.find("Old switch");
    EXPECT_NE(first, std::string::npos) << "changed away from its default";
    EXPECT_EQ(body.find("BoxIn(" + std::to_string(old->id) + ","), body.rfind("BoxIn(" + std::to_string(old->id) + ","));
}

TEST(ClassicPage, BoxesCarryTheirKindsValuesAndTextsAsText) {
    PageTree t;
    t.Page(ID_SUBLEVEL_TOP2, 0, "Top two");
    PBool* on = t.Switch("Power|%s", true);
    PBool* inverted = t.Switch("Inverted|%s", true);
    inverted->inverted.store(true);
    PBool* locked = t.Switch("Locked|%s", false);
    locked->enabled.store(false);
    PEnum* known = t.Choice("Mode|%s", 1, true);
    PEnum* unknown = t.Choice("Lost|%s", 7, true);
    PString* text = t.Text("Title|%s", "</script><b>x</b> \\'");
    PBool* markup = t.Switch("</script><b>bold</b>|%s");
    const std::string body = generated_part(t.Page(ID_SUBLEVEL_TOP2, 900));
    const auto box = [&](Param* p) {
        const std::string open = "<script type=\"text/javascript\">document.write(BoxIn(" + std::to_string(p->id) + ",";
        const size_t at = body.find(open);
        return at == std::string::npos ? std::string() : body.substr(at, body.find("</script>\n", at) - at);
    };
    EXPECT_NE(box(on).find("BoxIn(" + std::to_string(on->id) + ", 'on', \"Power\", 2, 'enabled', false, 100, 50) + "
                           "WidgetBool(" + std::to_string(on->id) + ", 0, 'on', \"Power\", 0) + BoxOut());"),
              std::string::npos)
        << box(on);
    EXPECT_NE(box(inverted).find("WidgetBool(" + std::to_string(inverted->id) + ", 0, 'off', \"Inverted\", 1)"),
              std::string::npos);
    EXPECT_NE(box(locked).find("'off-disabled', \"Locked\", 2, 'disabled'"), std::string::npos) << box(locked);
    EXPECT_NE(box(known).find("<option value=\"1\" selected>B&lt;i&gt;eta&lt;/i&gt;</option>"), std::string::npos)
        << box(known);
    EXPECT_EQ(box(known).find("-9999\" selected"), std::string::npos);
    const std::string lost = box(unknown);
    EXPECT_NE(lost.find("<option value=\"-9999\" selected>"), std::string::npos) << lost;
    EXPECT_EQ(lost.find("<option value=\"1\" selected>"), std::string::npos);
    // No label or value text can end the script or open markup: every '<', quote and backslash
    // of theirs is a character reference.
    for (Param* p : {static_cast<Param*>(text), static_cast<Param*>(markup)}) {
        const std::string b = box(p);
        ASSERT_FALSE(b.empty());
        EXPECT_EQ(b.find("</script>"), std::string::npos) << b;
        EXPECT_EQ(b.find("<b>"), std::string::npos) << b;
        EXPECT_EQ(b.find("\\'"), std::string::npos) << b;
    }
    EXPECT_NE(box(text).find("WidgetString(" + std::to_string(text->id) +
                             ", '&lt;/script&gt;&lt;b&gt;x&lt;/b&gt; &#92;&#39;')"),
              std::string::npos)
        << box(text);
    EXPECT_NE(box(markup).find("\"&lt;/script&gt;&lt;b&gt;bold&lt;/b&gt;\""), std::string::npos);
    // A password's digest is not written into the page.
    text->password.store(true);
    EXPECT_NE(generated_part(t.Page(ID_SUBLEVEL_TOP2, 900)).find("WidgetString(" + std::to_string(text->id) + ", '')"),
              std::string::npos);
}

// Pages: G (level 0) with children A (leaf) and B, B with B1 and B2; 40 leaves under I/O.
struct NavigationTree : PageTree {
    NavigationTree(int ioLeaves = 3) {
        Page(ID_SUBLEVEL_GLOBAL, 0, "Global");
        Page(14501, 1, "Alpha");
        Page(14502, 1, "Bravo");
        Page(14503, 2, "Bravo one");
        Page(14504, 2, "Bravo two");
        Page(ID_SUBLEVEL_IO, 0, "In and out");
        for (int i = 0; i < ioLeaves; ++i) Page(14510 + i, 1, ("Leaf " + std::to_string(i)).c_str());
        Page(ID_SUBLEVEL_ZIVO, 0, "Microphone");
        Page(ID_SUBLEVEL_TOP1, 0, "Top one");
        Page(ID_SUBLEVEL_TOP2, 0, "Top <two> & \"more\"");
    }
};

// The entries of a navigation page: (identifier, selected, indent levels).
struct Entry {
    int id;
    bool selected;
    int indent;
    bool operator==(const Entry&) const = default;
};
std::vector<Entry> entries_of(const std::string& nav) {
    std::vector<Entry> out;
    static const std::regex entry(
        "<div style=\"background-image: url\\(/image/web__subselection_header(selected|notselected)\\.png\\);[^>]*><a "
        "href=\"\\.\\./left/([0-9]+)\\?77\" onClick=\"parent\\.right\\.location='\\.\\./right/\\2,'\\+parent\\.right\\."
        "innerWidth\\+'\\?77'\"><font color=#(000000|FFFFFF)>((&nbsp;&nbsp;&nbsp;)*)");
    for (std::sregex_iterator it(nav.begin(), nav.end(), entry), end; it != end; ++it) {
        const bool selected = (*it)[1] == "selected";
        EXPECT_EQ(selected, (*it)[3] == "000000");
        out.push_back({std::stoi((*it)[2]), selected, static_cast<int>((*it)[4].length() / 18)});
    }
    return out;
}

TEST(ClassicNavigation, PathsExpandTheirPagesWithinTheRowLimit) {
    struct Case {
        const char* what;
        int32_t current;
        int ioLeaves;
        std::vector<Entry> entries;
    };
    const int G = ID_SUBLEVEL_GLOBAL, IO = ID_SUBLEVEL_IO, Z = ID_SUBLEVEL_ZIVO, T1 = ID_SUBLEVEL_TOP1,
              T2 = ID_SUBLEVEL_TOP2;
    const std::vector<Case> cases = {
        {"no page selected: the roots", 0, 3, {{G, 0, 0}, {IO, 0, 0}, {Z, 0, 0}, {T1, 0, 0}, {T2, 0, 0}}},
        {"a leaf expands its parent, highlighted among its siblings", 14501, 3,
         {{G, 0, 0}, {14501, 1, 1}, {14502, 0, 1}, {IO, 0, 0}, {Z, 0, 0}, {T1, 0, 0}, {T2, 0, 0}}},
        {"a page with children expands itself", 14502, 3,
         {{G, 0, 0}, {14501, 0, 1}, {14502, 1, 1}, {14503, 0, 2}, {14504, 0, 2}, {IO, 0, 0}, {Z, 0, 0}, {T1, 0, 0},
          {T2, 0, 0}}},
        {"a deep leaf: its parent expanded and the path continues among the root's children", 14504, 3,
         {{G, 0, 0}, {14501, 0, 1}, {14502, 0, 1}, {14503, 0, 2}, {14504, 1, 2}, {IO, 0, 0}, {Z, 0, 0}, {T1, 0, 0},
          {T2, 0, 0}}},
        {"a root page selected", T2, 3, {{G, 0, 0}, {IO, 0, 0}, {Z, 0, 0}, {T1, 0, 0}, {T2, 1, 0}}},
    };
    for (const Case& c : cases) {
        NavigationTree t(c.ioLeaves);
        t.state.currentPage = c.current;
        EXPECT_EQ(entries_of(t.Navigation()), c.entries) << c.what;
    }
}

TEST(ClassicNavigation, RowsOverTheLimitKeepUpperElementsWithoutSiblings) {
    // G holds 40 children; the third of them holds one child page with two leaves. With the
    // leaf selected, its parent is expanded (3 rows); G's 40 children would pass 32 rows, so G
    // shows only itself and the path.
    PageTree tree;
    tree.Page(ID_SUBLEVEL_GLOBAL, 0, "Global");
    for (int i = 0; i < 40; ++i) {
        tree.Page(14520 + i, 1, "Child");
        if (i == 2) {
            tree.Page(14600, 2, "Inner");
            tree.Page(14601, 3, "Leaf one");
            tree.Page(14602, 3, "Leaf two");
        }
    }
    tree.Page(ID_SUBLEVEL_IO, 0, "In and out");
    tree.state.currentPage = 14601;
    int32_t path[ParSet::kMaxPathLength];
    bool expanded[ParSet::kMaxPathLength];
    int first = -1;
    ASSERT_EQ(tree.set.SubLevelPath(14601, 32, path, expanded, first), 4);
    EXPECT_EQ(std::vector<int32_t>(path, path + 4), (std::vector<int32_t>{14601, 14600, 14522, ID_SUBLEVEL_GLOBAL}));
    EXPECT_EQ(first, 1);
    EXPECT_TRUE(expanded[1]);
    EXPECT_TRUE(expanded[2]);   // rows 1 + 2 + 3 = 6, then + (1 - 1)
    EXPECT_FALSE(expanded[3]);  // + 39 passes 32
    const std::vector<Entry> entries = entries_of(tree.Navigation());
    const std::vector<Entry> expected = {{ID_SUBLEVEL_GLOBAL, 0, 0}, {14522, 0, 1}, {14600, 0, 2}, {14601, 1, 3},
                                         {14602, 0, 3},              {ID_SUBLEVEL_IO, 0, 0}};
    EXPECT_EQ(entries, expected);
    // With room for every row (no limit reached), G's children are all listed.
    ASSERT_EQ(tree.set.SubLevelPath(14601, 100, path, expanded, first), 4);
    EXPECT_TRUE(expanded[3]);
}

TEST(ClassicNavigation, MicrophoneRootSeparatorsEscapingAndUnknownSessions) {
    NavigationTree t;
    const std::string full = t.Navigation();
    EXPECT_NE(full.find(">Top &lt;two&gt; &amp; &#34;more&#34;&nbsp;"), std::string::npos);
    const std::string sep1 = "<font size=1><br/></font>\n", sep0 = "<font size=0><br/></font>\n";
    EXPECT_LT(full.find("left/" + std::to_string(ID_SUBLEVEL_ZIVO)), full.find(sep1));
    EXPECT_LT(full.find(sep1), full.find("left/" + std::to_string(ID_SUBLEVEL_TOP1)));
    EXPECT_LT(full.find(sep0), full.find("left/" + std::to_string(ID_SUBLEVEL_TOP2)));

    const std::string reduced = t.Navigation(kScope, false);
    EXPECT_EQ(reduced.find("left/" + std::to_string(ID_SUBLEVEL_ZIVO)), std::string::npos);
    EXPECT_LT(reduced.find("left/" + std::to_string(ID_SUBLEVEL_IO)), reduced.find(sep1));
    EXPECT_LT(reduced.find(sep1), reduced.find("left/" + std::to_string(ID_SUBLEVEL_TOP1)));

    // An unknown session: the head and the separators, no entry.
    const std::string none = t.Navigation(-1);
    EXPECT_TRUE(entries_of(none).empty());
    EXPECT_NE(none.find(sep1), std::string::npos);
    EXPECT_NE(none.find(sep0), std::string::npos);
    EXPECT_NE(none.rfind("</body>\n</html>\n"), std::string::npos);
}

TEST(ClassicFrameset, FramesCarryTheSession) {
    std::string out;
    write_frameset_page(out, 4242);
    for (const char* frame : {"<FRAME src=\"left/?4242\"", "<FRAME src=\"top/?4242\"", "<FRAME src=\"empty/?4242\"",
                              "<FRAME src=\"/html/Varnok/white.html\""})
        EXPECT_NE(out.find(frame), std::string::npos) << frame;
    EXPECT_NE(out.find("var top_gui_index = -1;var right_gui_index = -1;"), std::string::npos);
}

}  // namespace
