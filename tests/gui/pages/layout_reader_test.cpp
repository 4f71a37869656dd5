// The layout reader against small documents, one per rule, on a real interface and model: the
// reader's trace of building steps (what it asked the interface, pages, sections, menus and
// groups for, with the placements and options it handed on) is compared with the expected one,
// and a few cases look at what was really built. Type errors raise the library's texts and
// leave the interface hidden; the half-built interface tears down cleanly (the address-checked
// build runs these too).
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "gui/pages/control_group.h"
#include "gui/pages/frame/menu_box.h"
#include "gui/pages/frame_rig.h"
#include "gui/pages/freeflow_section.h"
#include "gui/pages/layout_reader.h"
#include "gui/pages/list_group.h"
#include "gui/pages/meter_bar.h"
#include "gui/pages/navigation/page.h"
#include "gui/pages/title_bar.h"
#include "gui/widgets/icon_names.h"
#include "params/p_list_manager.h"
#include "params/p_structural.h"

namespace layoutreadertest {

using frametest::FrameRig;
using Lines = std::vector<std::string>;

// The ids are grouped by use: pages from 2001, sections from 2010, menus from 2020, then sliders,
// switches, the push button, the list and the toggle page. The documents below spell the same ids
// as digits inside their JSON texts, so a number changed here has to be changed there as well.
// 9999 stands in those texts for an id that is declared nowhere.
constexpr int32_t kProcessing = 2001, kDynamics = 2002, kMeters = 2003;
constexpr int32_t kInput = 2010, kOutput = 2011;
constexpr int32_t kLimiter = 2020, kClipper = 2021;
constexpr int32_t kDrive = 2030, kCeiling = 2031;
constexpr int32_t kEnable = 2040, kLamp = 2041;
constexpr int32_t kRestart = 2050;
constexpr int32_t kEntries = 2060;
constexpr int32_t kDetails = 2070;
constexpr int32_t kUnknown = 9999;

// The placement and options texts of a widget in an ordinary column, in a meter column and in
// title bars, as the trace writes them.
const std::string kPlain = "vertical 0 compact 0 size 0 with null icon 14/0/-1/-1 policy 0 mono 0 flat 0";

// Builds the expected trace line of one widget. widget(kDrive) gives "widget 2030 advanced 0 "
// followed by kPlain, and a case that differs in placement or options passes its own rest.
std::string widget(int32_t id, const std::string& rest = kPlain, bool advanced = false) {
    return "widget " + std::to_string(id) + " advanced " + (advanced ? "1" : "0") + " " + rest;
}

// Adds to the frame rig a model with one parameter of each kind the documents name, and a way to
// read a document into a new interface while recording the steps. The tests call Read and then
// look at the document's part of the trace, at the whole trace or at the interface itself.
struct ReaderRig : FrameRig {
    void SetUp() override {
        for (auto [id, caption] : {std::pair{kProcessing, "Processing"}, {kDynamics, "Dynamics"}, {kMeters, "Meters"},
                                   {kInput, "Input"}, {kOutput, "Output"}, {kLimiter, "Limiter"},
                                   {kClipper, "Clipper"}, {kDetails, "Details"}})
            numtest::declare<PSubLevel>(model, numtest::pool(model), id, 1, caption, numtest::names_of("Pages"),
                                        numtest::labels(caption));
        numtest::make_float(model, kDrive, {});
        numtest::make_float(model, kCeiling, {});
        DeclareBool(kEnable, true, "Enable|%s");
        // A switch of kind kStatus, unlike kEnable. The checkbox-group cases depend on the
        // difference: a slider after kEnable is built "with 2040", while the same slider after
        // this one is built "with null".
        numtest::declare<PBool>(model, numtest::pool(model), kLamp, false, PBool::kStatus, numtest::key_of("La"),
                                numtest::names_of("Frame"), numtest::names_of("Frame"), numtest::labels("Lamp|%s"),
                                true);
        // The one push button in SetUp, used to tell a valid load trigger from the slider that is
        // refused as one.
        numtest::declare<PButton>(model, numtest::pool(model), kRestart, &Model::SignalChange, numtest::labels("Restart|"));
        list = numtest::declare<PListManager>(model, numtest::pool(model), kEntries, 0, 0, 4, 1, 2, numtest::key_of(),
                                              numtest::names_of("S"), numtest::names_of("Entries"), nullptr, nullptr,
                                              nullptr, nullptr);
    }

    // Builds the interface from the document and keeps the whole trace.
    Interface* Read(const std::string& document, const FrameOptions& options = FrameOptions()) {
        // Takes down the interface of an earlier call first, so a test can run a whole table of
        // documents on one rig.
        Close();
        trace.clear();
        // The member is set before Build starts. When Build throws, the half-built interface is
        // therefore still reachable through ui, and the failure tests can examine it and close it.
        ui = std::make_unique<Interface>(&metrics, &theme, &model);
        LayoutReader reader;
        // The recorder keeps a pointer to the rig, which is fine because the reader is a local of
        // this call and goes before the rig does.
        reader.trace = [this](const std::string& line) { trace.push_back(line); };
        // The text is parsed while the arguments are prepared, so malformed JSON would throw
        // before the first building step and leave the trace empty. The documents here are
        // well-formed, and their errors come from Build.
        reader.Build(&model, ui.get(), nlohmann::json::parse(document), options);
        return ui.get();
    }
    // The document's part of the trace: after the frame and its widgets, before the popups.
    Lines DocumentTrace() const {
        // Beginnings of the lines that the frame writes before the document is read. A new kind of
        // frame step has to be added here, or it will show up at the head of every expected trace.
        static const char* const frame[] = {"hide", "assemble frame", "warning entry", "build frame", "frame widget",
                                            "section catalogue", "extra widget"};
        Lines out;
        // Skipping stops at the first line that is not the frame's. From then on everything is
        // kept, even a line that happens to begin like a frame step, so nothing from the document
        // can be lost to the filter.
        bool started = false;
        for (const std::string& line : trace) {
            // The popups come after the document, so the first of their lines ends the copy. The
            // space in "popup " keeps the prefix from matching a longer word.
            if (line.rfind("popup ", 0) == 0 || line == "create popups") break;
            if (!started) {
                bool inFrame = false;
                // rfind with position 0 can match at the very start only, which makes it a test
                // for a prefix without searching the rest of the line.
                for (const char* f : frame) inFrame = inFrame || line.rfind(f, 0) == 0;
                if (inFrame) continue;
                started = true;
            }
            out.push_back(line);
        }
        return out;
    }
    // A page at "/" holding the contents.
    static std::string page_with(const std::string& contents) {
        // The contents are pasted in as text, so they may be empty or hold several entries with
        // commas between them. The three helpers nest: a column's widgets go into a menu, the menu
        // into a section, the section into this page, and the matching heads below list the steps
        // that each wrapping adds.
        return R"({"pages": [{"page": 2001, "url": "/", "pageContents": [)" + contents + "]}]}";
    }
    // A page with an untitled section holding the section contents.
    static std::string section_with(const std::string& contents) {
        return page_with(R"({"section": -1, "sectionContents": [)" + contents + "]}");
    }
    // ... and in it one menu with one column holding the widget entries.
    static std::string column_with(const std::string& widgets) {
        return section_with(R"({"menu": 2020, "menuWidgets": [)" + widgets + "]}");
    }

    // One string for each building step, in the order the reader took them. Read empties it at the
    // start, so it never mixes two documents.
    Lines trace;
    PListManager* list = nullptr;
};

// The line that page_with gives. The four icon numbers are the font slot, whether there is an
// icon, and the two glyphs, so 14/0/-1/-1 means no icon. Placement 0 means that the document gave
// none.
const Lines kPageHead = {"main page 2001 under none url \"/\" icon 14/0/-1/-1 text 1 placement 0"};
const Lines kSectionHead = {kPageHead[0], "section null"};
const Lines kColumnHead = {kPageHead[0], "section null", "menu 2020 url \"\"", "column advanced 0 header 0"};

// Works on a copy of the head, so the shared constants stay as they are for the next case.
Lines join(const Lines& head, const Lines& tail) {
    Lines r = head;
    r.insert(r.end(), tail.begin(), tail.end());
    return r;
}

// The name appears in the failure message only. The expected lines are compared in full and in
// order, so a step too many fails just like a missing one.
struct Case {
    const char* name;
    std::string document;
    Lines expected;
};

// ---------------------------------------------------------------- pages and navigation

TEST_F(ReaderRig, PagesAndTheirNavigationEntries) {
    // Holds keys at the root, the page and the menu that must leave no mark. Its expected trace is
    // the same as that of a plain page, section and menu with an empty column.
    const std::string ignoredKeys = R"({"top": 3, "url": "/x", "notificationWidgets": [{"widget": 2030}],
        "pages": [{"page": 2001, "url": "/", "navigationOptions": [{"topBarLocation": "left"}], "pageContents": [
            {"section": -1, "sectionContents": [{"menu": 2020, "show_in_views": ["a"], "unfold_in_views": ["b"],
             "menuWidgets": []}]}]}]})";
    // The trace numbers the placements 0 for not given, 1 for none, 2 for left and 3 for right.
    // The comparison minds the case, so "Left" ends as 1. An item of navigationOptions applies one
    // key: with an icon and a text flag together the icon wins and the text stays 1, while as two
    // items both take effect, and of two placements the later one stays. 0xF015 is 61461, the
    // house glyph seen in the icon lines.
    const Case cases[] = {
        {"unknown and -1 pages skip their sub-pages, siblings stay",
         R"({"pages": [{"page": 9999, "url": "/x", "pageContents": [{"page": 2002, "url": "/y", "pageContents": []}]},
                       {"page": -1},
                       {"page": 2001, "url": "/p", "pageContents": [
                          {"page": 9999, "url": "/u", "pageContents": [{"page": 2003, "url": "/z", "pageContents": []}]},
                          {"page": 2002, "url": "/d", "pageContents": []}]}]})",
         {"main page 2001 under none url \"/p\" icon 14/0/-1/-1 text 1 placement 0",
          "main page 2002 under /p url \"/d\" icon 14/0/-1/-1 text 1 placement 0"}},
        {"icon and text in one item apply only the icon",
         R"({"pages": [{"page": 2001, "url": "/", "pageContents": [],
             "navigationOptions": [{"renderAsIcon": "fas fa-house", "renderAsText": false}]}]})",
         {"main page 2001 under none url \"/\" icon 20/1/61461/61461 text 1 placement 0"}},
        {"as two items both apply; later items overwrite",
         R"({"pages": [{"page": 2001, "url": "/", "pageContents": [], "navigationOptions": [
             {"renderAsIcon": "fas fa-house"}, {"renderAsText": false}, 5, {"standaloneTopBar": "right"},
             {"standaloneTopBar": "left"}]}]})",
         {"main page 2001 under none url \"/\" icon 20/1/61461/61461 text 0 placement 2"}},
        {"placement texts",
         R"({"pages": [{"page": 2001, "url": "/a", "pageContents": [], "navigationOptions": [{"standaloneTopBar": "right"}]},
                       {"page": 2002, "url": "/b", "pageContents": [], "navigationOptions": [{"standaloneTopBar": "none"}]},
                       {"page": 2003, "url": "/c", "pageContents": [], "navigationOptions": [{"standaloneTopBar": "Left"}]}]})",
         {"main page 2001 under none url \"/a\" icon 14/0/-1/-1 text 1 placement 3",
          "main page 2002 under none url \"/b\" icon 14/0/-1/-1 text 1 placement 1",
          "main page 2003 under none url \"/c\" icon 14/0/-1/-1 text 1 placement 1"}},
        {"\"pages\" as an object is read over its values in key order",
         R"({"pages": {"b": {"page": 2002, "url": "/b", "pageContents": []},
                       "a": {"page": 2001, "url": "/a", "pageContents": []}}})",
         {"main page 2001 under none url \"/a\" icon 14/0/-1/-1 text 1 placement 0",
          "main page 2002 under none url \"/b\" icon 14/0/-1/-1 text 1 placement 0"}},
        {"ignored keys change nothing", ignoredKeys,
         {kPageHead[0], "section null", "menu 2020 url \"\"", "column advanced 0 header 0"}},
        {"on-load trigger, meter bar and title of a page",
         R"({"pages": [{"page": 2001, "url": "/", "onLoadTrigger": 2050, "pageTitle": {"hearWidget": 2040, "onWidget": 9999},
             "meterBar": {"meterBarMenus": [{"menu": 2021, "url": "/m", "menuWidgets": [{"widget": 2030}]}]},
             "pageContents": [{"section": 2010, "sectionContents": []}, {"other": 1}, 7]}]})",
         {kPageHead[0], "load trigger 2050", "meter bar", "meter menu 2021 url \"/m\"", "column advanced 0 header 0",
          widget(kDrive, "vertical 1 compact 0 size 0 with null icon 14/0/-1/-1 policy 0 mono 0 flat 0"),
          "page title 2001",
          "title widget 2040 vertical 1 compact 1 size 4 with null icon 18/1/61477/61477 policy 0 mono 0 flat 0",
          "section 2010"}},
        {"the meter page and its bars",
         R"({"meterPage": {"page": 2003, "url": "/meters", "showPageTitle": true, "meterBars": [
                {"title": -1, "meterBarMenus": [{"menu": 2020, "menuWidgets": [{"widget": 2030}]}]},
                {"title": 9999, "meterBarMenus": [{"menu": 2020, "menuWidgets": []}]},
                {"title": 2010, "meterBarMenus": []},
                {"meterBarMenus": []}]}, "pages": []})",
         {"meter page 2003 url \"/meters\" icon 14/0/-1/-1 text 1 placement 0", "page title 2003",
          "meter bar section null", "meter menu 2020 url \"\"", "column advanced 0 header 0",
          "meter bar section 2010", "meter bar section null"}},
    };
    for (const Case& c : cases) {
        Read(c.document);
        EXPECT_EQ(DocumentTrace(), c.expected) << c.name;
        // A visible interface shows that the build ran to its end, since the reader hides it first
        // and a failure leaves it so.
        EXPECT_FALSE(ui->hidden) << c.name;
    }
}

// The URLs come from the page tree, each child's text glued to the full URL of its parent.
// "/processing/dynamics" followed by "agc" therefore gives "/processing/dynamicsagc", and a
// separator has to be part of the child's own text.
TEST_F(ReaderRig, PageUrlsJoinTheParentsWithNothingBetween) {
    Read(R"({"pages": [{"page": 2001, "url": "/processing/dynamics", "pageContents": [
                 {"page": 2002, "url": "/agc", "pageContents": []}, {"page": 2003, "url": "agc", "pageContents": []}]}]})");
    for (const char* url : {"/processing/dynamics", "/processing/dynamics/agc", "/processing/dynamicsagc"})
        EXPECT_NE(ui->navigation.Find(url), nullptr) << url;
    // A sub-page is not registered under its own text, so it can be reached by the joined URL
    // alone.
    EXPECT_EQ(ui->navigation.Find("/agc"), nullptr);
}

// A page that says nothing takes its parent's placement, so the right side set on "/" carries on
// to "/d". The page "/dm" sits deeper but names a placement of its own, which ends the inheritance
// there.
TEST_F(ReaderRig, SubPagesWithoutOptionsTakeTheirParentsPlace) {
    Read(R"({"pages": [{"page": 2001, "url": "/", "navigationOptions": [{"standaloneTopBar": "right"}], "pageContents": [
                 {"page": 2002, "url": "d", "pageContents": [{"page": 2003, "url": "m",
                  "navigationOptions": [{"standaloneTopBar": "none"}], "pageContents": []}]}]}]})");
    // The page counts the placements one lower than the trace does: right is 3 in the trace and 2
    // here, none is 1 there and 0 here. The trace needs the extra 0 for a page that gave no
    // placement and so takes its parent's.
    EXPECT_EQ(ui->navigation.Find("/")->placement, 2);
    EXPECT_EQ(ui->navigation.Find("/d")->placement, 2);
    EXPECT_EQ(ui->navigation.Find("/dm")->placement, 0);
}

// Both ids exist in the model, so the second page's empty list comes from the parameter's kind and
// not from a failed lookup.
TEST_F(ReaderRig, OnlyAPushButtonBecomesALoadTrigger) {
    Read(R"({"pages": [{"page": 2001, "url": "/a", "onLoadTrigger": 2050, "pageContents": []},
                       {"page": 2002, "url": "/b", "onLoadTrigger": 2030, "pageContents": []}]})");
    // Find gives back a more general page type, and the load triggers belong to main pages, hence
    // the casts. Both entries are top-level pages.
    auto* a = static_cast<MainPage*>(ui->navigation.Find("/a"));
    auto* b = static_cast<MainPage*>(ui->navigation.Find("/b"));
    EXPECT_EQ(a->loadTriggers, (std::vector<Param*>{model.GetParam(kRestart)}));
    EXPECT_TRUE(b->loadTriggers.empty());
}

// ---------------------------------------------------------------- sections, menus, widgets

TEST_F(ReaderRig, SectionsMenusAndWidgets) {
    // Title widgets come in the reader's order, not the document's: hearWidget is written first,
    // yet 2040 of onWidget leads. The header flag of a column tells that the key is present, so an
    // unknown header gives "header 1" without a "column header" line. A menu with both lists uses
    // menuWidgets. Size policies mind the case, "fixed" being 1 and "Fixed" 2. An unknown toggle
    // title falls back to the page's own parameter, and of the toggle page's contents only the
    // section is built.
    const Case cases[] = {
        {"untitled section ignores its title contents; unknown one is skipped",
         page_with(R"({"section": -1, "sectionTitle": {"onWidget": 2040}, "sectionContents": []},
                      {"section": 9999, "sectionContents": [{"menu": 2020, "menuWidgets": []}]},
                      {"section": 2010, "sectionTitle": {"hearWidget": 2041, "onWidget": 2040, "locWidget": 9999,
                                                         "diffWidget": -1}, "sectionContents": []})"),
         join(kPageHead, {"section null", "section 2010",
                          "title widget 2040 vertical 1 compact 1 size 3 with null icon 17/1/61457/61457 policy 0 mono 0 flat 0",
                          "title widget 2041 vertical 1 compact 1 size 3 with null icon 17/1/61477/61477 policy 0 mono 0 flat 0"})},
        {"section entries by their first key; others ignored",
         section_with(R"(3, {"nothing": 1}, {"menu": -1}, {"menu": 9999, "menuWidgets": []},
                         {"menu": 2021, "url": "/x", "fullHeight": true, "controlGroup": 2020})"),
         join(kSectionHead, {"menu 2021 url \"/x\"", "full height"})},
        {"menuWidgets over menuColumns",
         section_with(R"({"menu": 2020, "advanced": true, "menuWidgets": [{"widget": 2030}],
                          "menuColumns": [{"menuWidgets": [{"widget": 2031}]}]})"),
         join(kSectionHead, {"menu 2020 url \"\"", "column advanced 1 header 0", widget(kDrive)})},
        {"columns, their headers and advanced flags",
         section_with(R"({"menu": 2020, "menuColumns": [{"columnHeader": 2010, "menuWidgets": [{"widget": 2030}]},
                          {"advanced": true, "columnHeader": 9999, "menuWidgets": []}, {"menuWidgets": []}]})"),
         join(kSectionHead, {"menu 2020 url \"\"", "column advanced 0 header 1", "column header 2010",
                             widget(kDrive), "column advanced 1 header 1", "column advanced 0 header 0"})},
        {"single widgets: -1 fills, unknown is nothing, entries by key",
         column_with(R"({"widget": -1, "advanced": true}, {"widget": 9999}, {"widget": 2030, "advanced": true}, 4,
                        {"junk": 1})"),
         join(kColumnHead, {"filler advanced 1", widget(kDrive, kPlain, true)})},
        {"widget options: first key of an item, later items overwrite",
         column_with(R"({"widget": 2030, "widgetOptions": [{"sizePolicy": "fixed", "mono": true}]},
                        {"widget": 2030, "widgetOptions": [{"sizePolicy": "Fixed"}, {"mono": true}, "x"]},
                        {"widget": 2030, "widgetOptions": [{"renderAsIcon": "far fa-eraser", "sizePolicy": "fixed"}]},
                        {"widget": 2030, "widgetOptions": [{"renderAsIcon": "fab fa-square-facebook"}]},
                        {"widget": 2030, "widgetOptions": [{"renderAsIcon": "fas fa-nothing"}]})"),
         join(kColumnHead,
              {widget(kDrive, "vertical 0 compact 0 size 0 with null icon 14/0/-1/-1 policy 1 mono 0 flat 0"),
               widget(kDrive, "vertical 0 compact 0 size 0 with null icon 14/0/-1/-1 policy 2 mono 1 flat 0"),
               widget(kDrive, "vertical 0 compact 0 size 0 with null icon 12/1/" + std::to_string(lookup_icon("far", "eraser")) +
                                  "/" + std::to_string(lookup_icon("far", "eraser")) + " policy 0 mono 0 flat 0"),
               widget(kDrive, "vertical 0 compact 0 size 0 with null icon 15/1/" +
                                  std::to_string(lookup_icon("fab", "square-facebook")) + "/" +
                                  std::to_string(lookup_icon("fab", "square-facebook")) + " policy 0 mono 0 flat 0"),
               widget(kDrive, "vertical 0 compact 0 size 0 with null icon 14/1/-1/-1 policy 0 mono 0 flat 0")})},
        {"simple group",
         column_with(R"({"group": "simple", "advanced": true, "widgets": [{"widget": 2030}, {"widget": -1}]})"),
         join(kColumnHead, {"group \"simple\" advanced 1", widget(kDrive), "filler advanced 0"})},
        {"scaled group: two widgets build the first with the second's parameter",
         column_with(R"({"group": "scaled", "widgets": [{"widget": 2030}, {"widget": 2031}]},
                        {"group": "scaled", "widgets": [{"widget": 2030}, {"widget": -1}]},
                        {"group": "scaled", "widgets": [{"widget": 2030}, {"widget": 9999}]},
                        {"group": "scaled", "widgets": [{"widget": 2030}, {"widget": 2031}, {"widget": 2031}]},
                        {"group": "scaled", "widgets": [{"widget": 2030}]})"),
         join(kColumnHead, {widget(kDrive, "vertical 0 compact 0 size 0 with 2031 icon 14/0/-1/-1 policy 0 mono 0 flat 0"),
                            widget(kDrive)})},
        {"checkbox group: a compact switch, then the entry it belongs to",
         column_with(R"({"group": "checkbox", "widgets": [{"widget": 2040}, {"widget": 2030}]},
                        {"group": "checkbox", "widgets": [{"widget": 2041}, {"widget": 2030}]},
                        {"group": "checkbox", "widgets": [{"togglePage": 2070}, {"widget": 2030}]})"),
         join(kColumnHead,
              {"group \"checkbox\" advanced 0",
               widget(kEnable, "vertical 0 compact 1 size 0 with null icon 14/0/-1/-1 policy 0 mono 0 flat 0"),
               widget(kDrive, "vertical 0 compact 0 size 0 with 2040 icon 14/0/-1/-1 policy 0 mono 0 flat 0"),
               "group \"checkbox\" advanced 0",
               widget(kLamp, "vertical 0 compact 1 size 0 with null icon 14/0/-1/-1 policy 0 mono 0 flat 0"),
               widget(kDrive), "group \"checkbox\" advanced 0", widget(kDrive)})},
        {"checkbox group of fewer than two widgets builds what is there",
         column_with(R"({"group": "checkbox", "widgets": [{"widget": 2040}]}, {"group": "checkbox", "widgets": []},
                        {"group": "checkbox", "widgets": null})"),
         join(kColumnHead,
              {"group \"checkbox\" advanced 0",
               widget(kEnable, "vertical 0 compact 1 size 0 with null icon 14/0/-1/-1 policy 0 mono 0 flat 0"),
               "group \"checkbox\" advanced 0", "group \"checkbox\" advanced 0"})},
        {"headphone group: exactly two, else an empty box; other kinds an empty box",
         column_with(R"({"group": "headphone", "widgets": [{"widget": 2030},
                            {"widget": 2040, "widgetOptions": [{"renderAsIcon": "fas fa-headphones"}]}]},
                        {"group": "headphone", "widgets": [{"widget": 2030}]},
                        {"group": "odd", "advanced": true, "widgets": [{"widget": 2030}]})"),
         join(kColumnHead, {"group \"headphone\" advanced 0", widget(kDrive),
                            widget(kEnable, "vertical 0 compact 0 size 0 with null icon 14/1/61477/61477 policy 0 mono 0 flat 0"),
                            "group \"headphone\" advanced 0", "group \"odd\" advanced 1"})},
        {"toggle pages: their titles and contents",
         column_with(R"({"togglePage": 9999, "togglePageContents": []}, {"togglePage": -1, "togglePageContents": []},
                        {"togglePage": 2070, "togglePageTitle": {"title": 9999}, "togglePageContents": [
                            {"section": -1, "sectionContents": []}, {"menu": 2020, "menuWidgets": []}, 5]},
                        {"togglePage": 2070, "advanced": true, "togglePageTitle": {"title": 2010,
                            "titleContents": {"diffWidget": 2040}}, "togglePageContents": []})"),
         join(kColumnHead,
              {"toggle page 2070 title 2070 advanced 0", "section null", "toggle page 2070 title 2010 advanced 1",
               "title widget 2040 vertical 1 compact 1 size 4 with null icon 18/1/62782/62782 policy 0 mono 0 flat 0"})},
    };
    for (const Case& c : cases) {
        // Every case gets an interface of its own, while the model with its parameters stays the
        // same. Reading a document therefore must not leave changes in the model that a later case
        // would notice.
        Read(c.document);
        EXPECT_EQ(DocumentTrace(), c.expected) << c.name;
    }
}

TEST_F(ReaderRig, ControlGroupsAndListGroups) {
    // A menu's advanced flag stays on the menu, so its column is still written with advanced 0,
    // while the complement has no menu line of its own to carry the flag and hands it to its
    // column. A list group needs a list parameter: 2030 exists but is a slider, so it gives no
    // line, just like the unknown 9999. Rows place their cells by position from 0, and a row
    // longer than the headers opens further columns, here column 2. In an advanced list group the
    // cell's column becomes advanced without a flag of its own.
    const Case cases[] = {
        {"control group: header, labels, one column per menu, complement",
         section_with(R"({"controlGroup": 9999, "controlGroupContents": []},
                         {"controlGroup": 2020, "controlGroupLabels": {"header": 2010, "labels": [
                              {"widget": 2030}, {"widget": -1}, {"widget": 9999}]},
                          "controlGroupContents": [{"menu": 2021, "advanced": true, "menuWidgets": [{"widget": 2031}]},
                                                   {"menu": 2020, "menuColumns": [{"advanced": true, "menuWidgets": []}]}],
                          "controlGroupComplement": {"advanced": true, "menuWidgets": [{"widget": 2040}]}})"),
         join(kSectionHead, {"control group 2020", "group header 2010", "group label 2030", "group label null",
                             "group menu 2021 advanced 1 url \"\"", "column advanced 0 header 0", widget(kCeiling),
                             "group menu 2020 advanced 0 url \"\"", "column advanced 1 header 0", "group complement",
                             "column advanced 1 header 1", widget(kEnable)})},
        {"list group: headers, then rows shorter and longer than the headers",
         section_with(R"({"listGroup": 2030, "listGroupWidgets": []}, {"listGroup": 9999, "listGroupWidgets": []},
                         {"listGroup": 2060, "listGroupHeaders": [{"widget": 2010}, {"widget": -1, "advanced": true}],
                          "listGroupWidgets": [{"widgets": [{"widget": 2030}]},
                                               {"widgets": [{"widget": 2030}, {"widget": 2031},
                                                            {"widget": 2040, "advanced": true}]}]})"),
         join(kSectionHead,
              {"list group 2060 headers 1 advanced 0", "list column 0 advanced 0", "column header 2010",
               "list column 1 advanced 1", "list row", "list column 0 advanced 0", widget(kDrive), "list row",
               "list column 0 advanced 0", widget(kDrive), "list column 1 advanced 0", widget(kCeiling),
               "list column 2 advanced 1", widget(kEnable, kPlain, true)})},
        {"an advanced list group without headers",
         section_with(R"({"listGroup": 2060, "advanced": true, "listGroupWidgets": [{"widgets": [{"widget": 2030}]}]})"),
         join(kSectionHead, {"list group 2060 headers 0 advanced 1", "list row", "list column 0 advanced 1",
                             widget(kDrive)})},
    };
    for (const Case& c : cases) {
        Read(c.document);
        EXPECT_EQ(DocumentTrace(), c.expected) << c.name;
    }
}

// Looks at the objects instead of the trace, for one section with a menu, a list group and a
// control group. The parts are fetched by index, so the order of the document is checked along
// with their types.
TEST_F(ReaderRig, WhatIsBuiltFollowsTheDocument) {
    Read(page_with(R"({"section": 2010, "sectionContents": [
        {"menu": 2020, "menuColumns": [{"columnHeader": 2011, "menuWidgets": [{"widget": 2030}, {"widget": -1}]},
                                       {"advanced": true, "menuWidgets": [{"widget": 2031}]}]},
        {"listGroup": 2060, "listGroupHeaders": [{"widget": 2011}],
         "listGroupWidgets": [{"widgets": [{"widget": 2030}]}, {"widgets": [{"widget": 2030}, {"widget": 2031}]}]},
        {"controlGroup": 2021, "controlGroupContents": [{"menu": 2020, "menuWidgets": [{"widget": 2031}]}]}]})"));
    MainPage* page = static_cast<MainPage*>(ui->navigation.Find("/"));
    ASSERT_NE(page, nullptr);
    ASSERT_EQ(page->menuHolders.size(), 1u);
    auto* section = dynamic_cast<FreeflowSection*>(page->menuHolders[0]);
    ASSERT_NE(section, nullptr);
    ASSERT_NE(section->titleBar, nullptr);
    // One part for each of the three entries in sectionContents. The size is asserted first
    // because the lines below index into the list.
    ASSERT_EQ(section->GetParts().size(), 3u);
    auto* menu = dynamic_cast<MenuBox*>(section->GetParts()[0]);
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(menu->columns.size(), 2u);
    EXPECT_GE(menu->columns[0]->children.size(), 2u);  // the slider and the filler (and its header)
    EXPECT_FALSE(menu->columns[0]->advanced);
    EXPECT_TRUE(menu->columns[1]->advanced);
    // The longer of the two rows sets the column count, not the single header: two cells and the
    // column of delete buttons make 3.
    auto* listGroup = dynamic_cast<ListGroup*>(section->GetParts()[1]);
    ASSERT_NE(listGroup, nullptr);
    // The delete-button column, then one column per cell position.
    EXPECT_EQ(listGroup->columns.size(), 3u);
    EXPECT_NE(dynamic_cast<ControlGroup*>(section->GetParts()[2]), nullptr);
}

// A meter widget that leaves its column leaves the meter bar's divider too, so that the bar's
// measuring (which the next widget's leaving asks for) never reads a widget already deleted.
TEST_F(ReaderRig, AMeterWidgetThatLeavesIsNoMemberOfTheBarsDivider) {
    Read(R"({"pages": [{"page": 2001, "url": "/", "pageContents": [], "meterBar": {"meterBarMenus": [
        {"menu": 2020, "menuWidgets": [{"widget": 2030}, {"widget": 2031}]}]}}]})");
    auto* page = static_cast<MainPage*>(ui->navigation.Find("/"));
    ASSERT_NE(page->meterBar, nullptr);
    MeterBar* bar = page->meterBar;
    ASSERT_EQ(bar->groups.size(), 1u);
    // A reference into the bar's own map, not a copy, so that the comparison after the removal
    // sees the list as the bar then holds it.
    const std::vector<Box*>& members = bar->groups.begin()->second;
    ASSERT_EQ(members.size(), 2u);
    // Both pointers are copied out before anything is removed. Afterwards members[0] would be the
    // second widget, since the list closes up.
    Box* first = members[0];
    Box* second = members[1];
    ASSERT_NE(first->parent, nullptr);
    // Removes the widget through its parent, the way any box leaves the tree. The bar itself is
    // told nothing by the test, so its bookkeeping has to follow from this removal alone.
    first->parent->RemoveChild(first);
    // The bar keeps a weight for each widget beside the groups, and both entries must go. A
    // remaining one would still be keyed by a box that may be deleted soon.
    EXPECT_EQ(bar->weights.count(first), 0u);
    EXPECT_EQ(members, (std::vector<Box*>{second}));
    // Opens the frame with one member left in the divider, so the bar has to cope with the
    // shortened list before everything is taken down.
    Open();
    Close();  // the other widget and the menu go without touching the first
}

// ---------------------------------------------------------------- icons

TEST(LayoutIcons, IconDescriptions) {
    // The first word picks the font slot: fas 14, far 12, fab 15. The second is the icon's name,
    // with or without "fa-", and further words are ignored. In a navigation entry the slot becomes
    // 20 whatever the style. An unknown style or name still counts as having an icon, but with
    // both glyphs at -1. "fas" alone stays at slot 14 even for navigation, because no name
    // follows, and only the empty text gives no icon at all.
    const struct {
        const char* text;
        bool navigation;
        IconSpec expected;
    } cases[] = {
        {"fas fa-house", false, {14, true, 0xF015, 0xF015}},
        {"fas house", false, {14, true, 0xF015, 0xF015}},
        {"fas fa-house more words", false, {14, true, 0xF015, 0xF015}},
        {"fas fa-house", true, {20, true, 0xF015, 0xF015}},
        {"fas fa-nothing-like-it", false, {14, true, -1, -1}},
        {"xyz fa-house", false, {14, true, -1, -1}},
        {"fab fa-square-facebook", false, {15, true, lookup_icon("fab", "square-facebook"), lookup_icon("fab", "square-facebook")}},
        {"fab fa-square-facebook", true, {20, true, lookup_icon("fab", "square-facebook"), lookup_icon("fab", "square-facebook")}},
        {"far fa-square", false, {12, true, lookup_icon("far", "square"), lookup_icon("far", "square")}},
        {"fas", false, {14, true, -1, -1}},
        {"fas", true, {14, true, -1, -1}},
        {"", false, {14, false, -1, -1}},
    };
    for (const auto& c : cases) {
        // The four fields are compared one by one, so a failure names the field that differs and
        // not just the description.
        const IconSpec s = read_icon_description(c.text, c.navigation);
        EXPECT_EQ(s.fontSlot, c.expected.fontSlot) << c.text;
        EXPECT_EQ(s.hasIcon, c.expected.hasIcon) << c.text;
        EXPECT_EQ(s.firstGlyph, c.expected.firstGlyph) << c.text;
        EXPECT_EQ(s.secondGlyph, c.expected.secondGlyph) << c.text;
    }
    // The expected glyphs above come from the same lookup. If that name were not found, both sides
    // would be -1 and the cases would agree without proving anything, so the lookup itself is
    // checked here.
    EXPECT_NE(lookup_icon("fab", "square-facebook"), -1);
}

// ---------------------------------------------------------------- frame widgets and popups

TEST_F(ReaderRig, FrameWidgetModes) {
    // Declares the buttons that the expected lines refer to. The casts bring the named ids to
    // int32_t, because the elements of a braced list in a for loop must all have one type.
    for (int32_t id : {10374, int32_t(ID_ENUMACTION_PRESETBRASTEL), int32_t(ID_ENUMACTION_RESET),
                       int32_t(ID_ENUMACTION_ABOUT), int32_t(PARAM_Bypass)})
        numtest::declare<PButton>(model, numtest::pool(model), id, &Model::SignalChange, numtest::labels("Action|"));
    // Shared by the modes that show this button with captions on. Mode 3 leaves it out, and with
    // captions off the same line has compact 1, so that case spells it out.
    const std::string reset = "frame widget 10371 vertical 0 compact 0 size 2 with null icon 20/1/61666/61666 policy 0 mono 0 flat 0";
    // The extra widgets carry glyphs although the icon flag is 0, and they are the flat ones. The
    // second of them has two different glyphs, the first has -1 in second place.
    const std::string about = "extra widget 10375 vertical 0 compact 0 size 2 with null icon 20/0/61530/-1 policy 0 mono 0 flat 1";
    const std::string bypass = "extra widget 237 vertical 0 compact 0 size 2 with null icon 20/0/61527/62093 policy 0 mono 0 flat 1";
    // The mode picks the widget ahead of the section catalogue: none in mode 0, 10374 in mode 1
    // and 11060 in modes 2 and 3. Captions at 0 make these widgets compact, and mode 3 is compact
    // even with captions at 1. The extra flag adds two more widgets after the rest, and leaves
    // their compact value at 0 in either caption setting.
    const struct {
        int32_t mode, captions, extra;
        Lines expected;
    } cases[] = {
        {0, 1, 0, {"section catalogue", reset}},
        {1, 1, 0, {"frame widget 10374 vertical 0 compact 0 size 2 with null", "section catalogue", reset}},
        {2, 1, 1, {"frame widget 11060 vertical 0 compact 0 size 2 with null", "section catalogue", reset, about, bypass}},
        {3, 1, 0, {"frame widget 11060 vertical 0 compact 1 size 2 with null", "section catalogue"}},
        {1, 0, 1,
         {"frame widget 10374 vertical 0 compact 1 size 2 with null", "section catalogue",
          "frame widget 10371 vertical 0 compact 1 size 2 with null icon 20/1/61666/61666 policy 0 mono 0 flat 0", about,
          bypass}},
    };
    for (const auto& c : cases) {
        FrameOptions o;
        // The options are set by their index in values: 9 for the captions, 10 for the mode and 11
        // for the extra widgets. The others keep their defaults.
        o.values[9] = c.captions;
        o.values[10] = c.mode;
        o.values[11] = c.extra;
        Read(R"({"pages": []})", o);
        Lines frame;
        // Keeps the catalogue line among the widgets, so the comparison also fixes which of them
        // come before it and which after.
        for (const std::string& line : trace)
            if (line.rfind("frame widget", 0) == 0 || line.rfind("extra widget", 0) == 0 || line == "section catalogue")
                frame.push_back(line);
        EXPECT_EQ(frame, c.expected) << "mode " << c.mode;
    }
}

// Warnings and questions each have a filter of their own, and a mode turns the meaning of its list
// around. Both kinds are declared together, so each case shows that one filter leaves the other
// kind alone.
TEST_F(ReaderRig, FiltersChooseThePopupsAndOtherKindsGetNone) {
    DeclareWarning(2101, "Clips", "The input clips");
    DeclareWarning(2102, "Hot", "The output is hot");
    // This warning is declared without a first text, unlike the two above. It gets an entry in the
    // frame but no popup, even once it is registered among the popups.
    PWarning* mini = DeclareWarning(2103, nullptr, "A mini warning");
    numtest::declare<PQuestion>(model, numtest::pool(model), 2104, nullptr, "Quit?", "Really quit?", 0, 0);
    // A mini warning in the list of popups with a message: not a warning or a question.
    model.RegisterPopup(mini);
    // Mode 0 shows everything but the listed ids, and mode 1 shows just the listed ones, so an
    // empty list means all or none. With mode 0 and 2102 listed, 2101 is the warning that remains.
    // In the last case 2104 stands in the warnings' list, but it is a question and appears because
    // the questions' own filter is at mode 0 with no ids.
    const struct {
        int32_t warningMode;
        std::vector<int32_t> warnings;
        int32_t questionMode;
        Lines expected;
    } cases[] = {
        {0, {}, 0, {"popup 2101", "popup 2102", "popup 2104"}},
        {1, {}, 1, {}},
        {0, {2102}, 1, {"popup 2101"}},
        {1, {2102, 2104}, 0, {"popup 2102", "popup 2104"}},
    };
    for (const auto& c : cases) {
        FrameOptions o;
        // The first filter is the one for warnings, the second the one for questions. The second
        // list of ids stays empty in all cases, so the question depends on its mode alone.
        o.firstFilterMode = c.warningMode;
        o.firstFilterIds = c.warnings;
        o.secondFilterMode = c.questionMode;
        Read(R"({"pages": []})", o);
        Lines popups;
        for (const std::string& line : trace)
            if (line.rfind("popup ", 0) == 0) popups.push_back(line);
        EXPECT_EQ(popups, c.expected);
        // The entry for the mini warning does not depend on the filters, so it is expected in
        // every case.
        EXPECT_NE(std::find(trace.begin(), trace.end(), "warning entry 2103"), trace.end());
        // Showing the interface is the last step of a successful build, after the popups, so that
        // nothing appears before it is complete.
        EXPECT_EQ(trace.back(), "show");
    }
}

// ---------------------------------------------------------------- failures

TEST_F(ReaderRig, TypeErrorsRaiseTheLibrarysTextsAndLeaveTheInterfaceHidden) {
    // Each text is a part of the library's message, which begins with an error number in brackets,
    // so it is searched for and not compared. The cases cover three sorts: a key looked up in
    // something that is not an object, an index used on something that is not an array, and a
    // value read as the wrong type. The reader lets all of them pass through to its caller.
    const struct {
        const char* name;
        std::string document;
        const char* text;
    } cases[] = {
        {"a page that is not an object", R"({"pages": [5]})", "cannot use operator[] with a string argument with number"},
        {"a meter bar that is not an object", R"({"meterPage": {"page": 2003, "url": "/m", "meterBars": ["x"]}, "pages": []})",
         "cannot use operator[] with a string argument with string"},
        {"a list row that is not an object",
         section_with(R"({"listGroup": 2060, "listGroupWidgets": [[1]]})"),
         "cannot use operator[] with a string argument with array"},
        {"an indexed list that is not an array",
         column_with(R"({"group": "checkbox", "widgets": {"a": {"widget": 2040}}})"),
         "cannot use operator[] with a numeric argument with object"},
        {"a list header list that is a single value",
         section_with(R"({"listGroup": 2060, "listGroupHeaders": true, "listGroupWidgets": []})"),
         "cannot use operator[] with a numeric argument with boolean"},
        {"a text key", R"({"pages": [{"page": 2001, "url": 5, "pageContents": []}]})", "type must be string, but is number"},
        {"a group kind", column_with(R"({"group": null, "widgets": []})"), "type must be string, but is null"},
        {"a bool key", column_with(R"({"widget": 2030, "advanced": 1})"), "type must be boolean, but is number"},
        {"a number key", R"({"pages": [{"page": "2001", "url": "/", "pageContents": []}]})",
         "type must be number, but is string"},
        {"a menu number", section_with(R"({"menu": [2020], "menuWidgets": []})"), "type must be number, but is array"},
    };
    for (const auto& c : cases) {
        // Stays empty when nothing is thrown. The search below then finds nothing, so a document
        // that is wrongly accepted fails the case under its name.
        std::string what;
        try {
            Read(c.document);
        } catch (const nlohmann::json::type_error& e) {
            what = e.what();
        }
        EXPECT_NE(what.find(c.text), std::string::npos) << c.name << ": " << what;
        // Read stores the interface before the build begins, so it must be there even though Read
        // itself never returned.
        ASSERT_NE(ui, nullptr);
        EXPECT_TRUE(ui->hidden) << c.name;
        // Checks the trace as well as the flag: the step that shows the interface was never
        // reached.
        EXPECT_EQ(std::find(trace.begin(), trace.end(), "show"), trace.end()) << c.name;
        // The half-built interface goes here (and in the address-checked build without a fault).
        Close();
    }
}

// These roots are valid JSON, so parsing succeeds and the error comes from the first key looked up
// in the root. By then the frame and its widgets have been made, since they need nothing from the
// document.
TEST_F(ReaderRig, ARootThatIsNotAnObjectRaisesAfterTheFrameWidgets) {
    // The null root belongs in the list because the library treats it in two ways: a lookup on a
    // constant value raises, while one on a changeable value would quietly turn null into an empty
    // object.
    for (const char* root : {"[1, 2]", "null", "7"}) {
        std::string what;
        try {
            Read(root);
        } catch (const nlohmann::json::type_error& e) {
            what = e.what();
        }
        EXPECT_NE(what.find("cannot use operator[] with a string argument with "), std::string::npos) << root;
        // Guards the call of back() below, which has no defined result on an empty vector.
        ASSERT_FALSE(trace.empty());
        // The last step recorded is still one of the frame's, so no page, popup or show step
        // followed. All three kinds are accepted, because the frame options decide which of them
        // comes last.
        EXPECT_TRUE(trace.back().rfind("frame widget", 0) == 0 || trace.back().rfind("extra widget", 0) == 0 ||
                    trace.back() == "section catalogue")
            << trace.back();
        EXPECT_TRUE(ui->hidden);
    }
}

// A missing key is treated more gently than a wrong type: the entry is dropped, one line goes to
// the error output, and the build carries on until the interface is shown.
TEST_F(ReaderRig, AMissingRequiredKeyLeavesTheEntryOutWithOneLine) {
    // What is dropped depends on where the key is missing. Without "url" the page goes, but its
    // sibling "/b" is built. Without "menuWidgets" the column remains and is empty. Without
    // "title" the toggle page is still made and takes its own parameter 2070 as title, and without
    // "pages" the meter page is kept.
    const struct {
        const char* name;
        std::string document;
        const char* key;
        Lines expected;
    } cases[] = {
        {"no pages", R"({"meterPage": {"page": 2003, "url": "/m", "meterBars": []}})", "pages",
         {"meter page 2003 url \"/m\" icon 14/0/-1/-1 text 1 placement 0"}},
        {"a page without url",
         R"({"pages": [{"page": 2001, "pageContents": []}, {"page": 2002, "url": "/b", "pageContents": []}]})", "url",
         {"main page 2002 under none url \"/b\" icon 14/0/-1/-1 text 1 placement 0"}},
        {"a widget entry without menuWidgets in its column", section_with(R"({"menu": 2020, "menuColumns": [{}]})"),
         "menuWidgets", join(kSectionHead, {"menu 2020 url \"\"", "column advanced 0 header 0"})},
        {"a toggle title without title", column_with(R"({"togglePage": 2070, "togglePageTitle": {}, "togglePageContents": []})"),
         "title", join(kColumnHead, {"toggle page 2070 title 2070 advanced 0"})},
    };
    for (const auto& c : cases) {
        // The capture has to start before Read and be collected right after it. gtest allows one
        // stderr capture at a time, so each pass must end its own before the next begins.
        testing::internal::CaptureStderr();
        Read(c.document);
        const std::string err = testing::internal::GetCapturedStderr();
        // One line for the entry (other lines, from the frame's parts, may come too).
        const std::string line = std::string("Layout document: an entry without \"") + c.key + "\" is left out\n";
        EXPECT_NE(err.find(line), std::string::npos) << c.name << ": " << err;
        // Equal first and last positions mean that the prefix occurs once. Both would also be
        // equal if it did not occur at all, but the check above has already ruled that out.
        EXPECT_EQ(err.find("Layout document:"), err.rfind("Layout document:")) << c.name << ": " << err;
        EXPECT_EQ(DocumentTrace(), c.expected) << c.name;
        // Unlike after a type error, the interface is shown here, which confirms that the build
        // went on past the dropped entry.
        EXPECT_FALSE(ui->hidden) << c.name;
    }
}

}  // namespace layoutreadertest
