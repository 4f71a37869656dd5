// The built-in layout document "SA.json", made at build time from the declared parameter tree:
// it parses, every entry carries the keys the reader requires with values of the kinds it reads,
// every identifier in it is one the declared model has (of the kind its place asks for), every
// item the window shows appears in it, every settings page is a page, and the addresses that other
// parts of the program open exist.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "gui/pages/frame_options.h"
#include "gui/pages/interface.h"
#include "gui/pages/layout_reader.h"
#include "gui/widgets/gui_metrics.h"
#include "gui/widgets/theme.h"
#include "params/param.h"
#include "params/param_ids.h"
#include "platform/cpu.h"
#include "platform/fft_table.h"
#include "settings/model.h"
#include "settings/par_set.h"
#include "support/declared_tree.h"

namespace {

using nlohmann::json;

// What a walk of the document found: the identifiers by the place they stand in, the pages'
// full addresses, and every entry that lacked a key the reader requires.
struct DocumentWalk {
    // Repeats are kept, so the length of a list against the size of its set tells whether an
    // identifier stands in more than one place.
    std::map<std::string, std::vector<int32_t>> ids;  // "page", "menu", "widget", ... -> identifiers
    std::vector<std::string> urls;
    std::vector<std::string> faults;
    int sections = 0, listGroups = 0, scaledSeconds = 0;
    // State of the walk, not of an entry: Page and Document set it before going down and put it
    // back afterwards, and WidgetEntry files an identifier under whatever it holds then, however
    // deep the nesting.
    const char* widgetRole = "widget";  // "meterWidget" inside the meter page

    // Returns nothing, so the void methods can write "return Fault(...)" to record a shortfall and
    // leave in one statement.
    void Fault(const std::string& where, const std::string& what) { faults.push_back(where + ": " + what); }

    // The number under key, which must be there (required) or may be absent.
    bool Number(const json& entry, const char* key, const std::string& where, const char* role, bool required = true) {
        if (!entry.contains(key)) {
            if (required) Fault(where, std::string("missing \"") + key + "\"");
            return false;
        }
        if (!entry.at(key).is_number_integer()) {
            Fault(where, std::string("\"") + key + "\" is not a whole number");
            return false;
        }
        ids[role].push_back(entry.at(key).get<int32_t>());
        return true;
    }
    bool Array(const json& entry, const char* key, const std::string& where) {
        if (!entry.contains(key)) {
            Fault(where, std::string("missing \"") + key + "\"");
            return false;
        }
        if (!entry.at(key).is_array()) {
            Fault(where, std::string("\"") + key + "\" is not an array");
            return false;
        }
        return true;
    }
    void OptionalBool(const json& entry, const char* key, const std::string& where) {
        if (entry.contains(key) && !entry.at(key).is_boolean()) Fault(where, std::string("\"") + key + "\" is not a bool");
    }

    // The kind of an entry follows from the first of the keys "widget", "group" and "togglePage"
    // it has. Groups come back here for their widgets and toggle pages go on into Section, so the
    // walk recurses to whatever depth the document has.
    void WidgetEntry(const json& e, const std::string& where) {
        if (!e.is_object()) return Fault(where, "widget entry is not an object");
        OptionalBool(e, "advanced", where);
        if (e.contains("widget")) {
            Number(e, "widget", where, widgetRole);
        } else if (e.contains("group")) {
            // Checked before get<std::string>(), which would throw on another type and end the
            // set-up of the whole suite instead of adding one fault.
            if (!e.at("group").is_string()) return Fault(where, "\"group\" is not a string");
            const std::string kind = e.at("group").get<std::string>();
            if (kind != "simple" && kind != "scaled" && kind != "checkbox" && kind != "headphone")
                Fault(where, "unknown group kind " + kind);
            if (!Array(e, "widgets", where)) return;
            if (kind == "scaled" && e.at("widgets").size() != 2) Fault(where, "a scaled group of other than two");
            // Both identifiers of a scaled group land in ids, but the reader's trace has one
            // widget line for the pair; the last test subtracts this count to even that out.
            if (kind == "scaled") ++scaledSeconds;  // its second widget only scales the first
            for (const json& w : e.at("widgets")) WidgetEntry(w, where + "/group");
        } else if (e.contains("togglePage")) {
            Number(e, "togglePage", where, "togglePage");
            if (Array(e, "togglePageContents", where))
                for (const json& s : e.at("togglePageContents")) Section(s, where + "/toggle");
        } else {
            Fault(where, "widget entry of no kind");
        }
    }
    // Also used for a menu that holds its widgets directly: Menu passes itself, so "columnHeader"
    // and "menuWidgets" are looked up on the menu object there.
    void Column(const json& c, const std::string& where) {
        if (!c.is_object()) return Fault(where, "column is not an object");
        OptionalBool(c, "advanced", where);
        if (c.contains("columnHeader")) Number(c, "columnHeader", where, "columnHeader");
        if (Array(c, "menuWidgets", where))
            for (const json& w : c.at("menuWidgets")) WidgetEntry(w, where);
    }
    void Menu(const json& m, const std::string& where) {
        if (!m.is_object()) return Fault(where, "menu is not an object");
        if (!Number(m, "menu", where, "menu")) return;
        const std::string at = where + "/menu " + std::to_string(m.at("menu").get<int32_t>());
        if (m.contains("url") && !m.at("url").is_string()) Fault(at, "\"url\" is not a string");
        OptionalBool(m, "advanced", at);
        OptionalBool(m, "fullHeight", at);
        if (m.contains("menuWidgets")) {
            Column(m, at);
        } else if (m.contains("menuColumns")) {
            if (Array(m, "menuColumns", at))
                for (const json& c : m.at("menuColumns")) Column(c, at);
        } else {
            Fault(at, "menu without widgets or columns");
        }
    }
    void ListGroup(const json& g, const std::string& where) {
        if (!Number(g, "listGroup", where, "listGroup")) return;
        ++listGroups;
        const std::string at = where + "/list " + std::to_string(g.at("listGroup").get<int32_t>());
        if (!Array(g, "listGroupWidgets", at)) return;
        // Array lets an empty list through, so the need for at least one row is stated here.
        if (g.at("listGroupWidgets").empty()) Fault(at, "a list group without rows");
        for (const json& row : g.at("listGroupWidgets")) {
            if (!row.is_object()) {
                Fault(at, "row is not an object");
                continue;
            }
            if (Array(row, "widgets", at))
                for (const json& cell : row.at("widgets")) WidgetEntry(cell, at);
        }
    }
    void Section(const json& s, const std::string& where) {
        if (!s.is_object() || !s.contains("section")) return Fault(where, "section entry without \"section\"");
        Number(s, "section", where, "section");
        ++sections;
        if (!Array(s, "sectionContents", where)) return;
        for (const json& e : s.at("sectionContents")) {
            if (!e.is_object()) {
                Fault(where, "section content is not an object");
            } else if (e.contains("menu")) {
                Menu(e, where);
            } else if (e.contains("controlGroup")) {
                Number(e, "controlGroup", where, "controlGroup");
                if (Array(e, "controlGroupContents", where))
                    for (const json& m : e.at("controlGroupContents")) Menu(m, where);
            } else if (e.contains("listGroup")) {
                ListGroup(e, where);
            } else {
                Fault(where, "section content of no kind");
            }
        }
    }
    // Goes down the tree of pages, handing each child the full address of its parent. The
    // identifier is stored before the address is checked, so ids["page"] can be longer than urls
    // when an address is missing.
    void Page(const json& p, const std::string& parentUrl) {
        if (!p.is_object()) return Fault(parentUrl, "page entry is not an object");
        if (!Number(p, "page", parentUrl, "page")) return;
        if (!p.contains("url") || !p.at("url").is_string()) return Fault(parentUrl, "page without a text \"url\"");
        // Addresses are joined as plain text with no separator added: "/ioconfig" as parent and
        // "/fm_transmitter" as own part give "/ioconfig/fm_transmitter". A top page has the empty
        // parent.
        const std::string url = parentUrl + p.at("url").get<std::string>();
        urls.push_back(url);
        if (!Array(p, "pageContents", url)) return;
        bool first = true;
        for (const json& e : p.at("pageContents")) {
            // The home page's first section holds its displays: items of other pages shown again.
            const bool displays = first && url == "/";
            first = false;
            // Only the first entry of the page addressed "/" gets this role. Without it, items
            // shown there again would count as "widget" twice and break the check that each item
            // has one place.
            if (displays) widgetRole = "overviewWidget";
            if (e.is_object() && e.contains("section")) Section(e, url);
            else if (e.is_object() && e.contains("page")) Page(e, url);
            else Fault(url, "page content of no kind");
            if (displays) widgetRole = "widget";
        }
    }
    void Document(const json& doc) {
        if (!doc.is_object()) return Fault("root", "not an object");
        if (doc.contains("meterPage")) {
            const json& m = doc.at("meterPage");
            if (!m.is_object()) {
                Fault("meterPage", "not an object");
            } else {
                Number(m, "page", "meterPage", "meterPage");
                if (!m.contains("url") || !m.at("url").is_string()) Fault("meterPage", "no text \"url\"");
                widgetRole = "meterWidget";
                if (Array(m, "meterBars", "meterPage"))
                    for (const json& bar : m.at("meterBars")) {
                        // contains() is false on a value that is not an object, so a bar of the
                        // wrong type shows up as one without "meterBarMenus" and does not throw.
                        if (bar.contains("title")) Number(bar, "title", "meterPage", "meterBarTitle");
                        if (Array(bar, "meterBarMenus", "meterPage"))
                            for (const json& menu : bar.at("meterBarMenus")) Menu(menu, "meterPage");
                    }
                widgetRole = "widget";
            }
        }
        if (Array(doc, "pages", "root"))
            for (const json& p : doc.at("pages")) Page(p, "");
    }
};

// The tree, the parsed document and the walk are made once and shared by the tests, which saves
// building them anew each time; a test that changed them would change what later tests see.
struct BuiltinLayout : testing::Test {
    static void SetUpTestSuite() {
        detect_cpu();
        init_fft_specs();
        tree = new testsupport::DeclaredTree();
        const char* text = builtin_layout("SA.json");
        ASSERT_NE(text, nullptr);
        // The parse throws on malformed text, so that the document is valid JSON at all is tested
        // here, before any test runs.
        document = new json(json::parse(text));
        walk = new DocumentWalk();
        walk->Document(*document);
    }
    // Takes down in the reverse order of the set-up: the FFT tables, made before the tree, are
    // released after it.
    static void TearDownTestSuite() {
        delete walk;
        delete document;
        delete tree;
        release_fft_specs();
    }
    // Repeats collapse in the set; a test that has to see them reads walk->ids itself. find() is
    // used because operator[] would add an empty list for a role that did not occur.
    static std::set<int32_t> All(const char* role) {
        const auto found = walk->ids.find(role);
        return found == walk->ids.end() ? std::set<int32_t>{}
                                        : std::set<int32_t>(found->second.begin(), found->second.end());
    }
    static testsupport::DeclaredTree* tree;
    static json* document;
    static DocumentWalk* walk;
};
testsupport::DeclaredTree* BuiltinLayout::tree = nullptr;
json* BuiltinLayout::document = nullptr;
DocumentWalk* BuiltinLayout::walk = nullptr;

TEST_F(BuiltinLayout, EveryEntryCarriesTheKeysTheReaderRequires) {
    std::string listed;
    for (size_t i = 0; i < walk->faults.size() && i < 20; ++i) listed += walk->faults[i] + "\n";
    EXPECT_TRUE(walk->faults.empty()) << walk->faults.size() << " faults, the first:\n" << listed;
    // An almost empty document could pass the fault check, and a missing meter page is no fault to
    // the walk, so these two lines make sure there was something to check.
    EXPECT_TRUE(document->contains("meterPage"));
    EXPECT_FALSE(All("widget").empty());
}

TEST_F(BuiltinLayout, EveryIdentifierIsKnownToTheModelAndOfItsPlacesKind) {
    Model& model = tree->model;
    struct Role {
        const char* role;
        int32_t typeCode;  // -1: any kind
        bool noneAllowed;  // whether -1 may stand there
    } roles[] = {
        {"page", TYPE_SUBLEVEL, false},   {"meterPage", -1, false}, {"menu", -1, false},
        {"widget", -1, true},             {"meterWidget", -1, false}, {"listGroup", TYPE_LISTMANAGER, false},
        {"section", -1, true},            {"togglePage", -1, false}, {"controlGroup", -1, false},
        {"columnHeader", -1, true},       {"meterBarTitle", -1, true},
    };
    for (const Role& r : roles) {
        for (int32_t id : All(r.role)) {
            if (id == -1) {
                EXPECT_TRUE(r.noneAllowed) << r.role << " -1";
                continue;
            }
            Param* p = model.GetParam(id);
            ASSERT_NE(p, nullptr) << r.role << " " << id << " is unknown to the model";
            // The home page stands on the overview's heading: its items come before every page.
            if (r.typeCode >= 0 && id != ID_GLOBAL_OVERVIEW) {
                EXPECT_EQ(p->typeCode, r.typeCode) << r.role << " " << id;
            }
        }
    }
    for (const char* role : {"widget", "meterWidget", "overviewWidget"})
        for (int32_t id : All(role)) {
            if (id == -1) continue;
            Param* p = model.GetParam(id);
            ASSERT_NE(p, nullptr);
            // The same predicate picks the items in the next test: here whatever the document
            // places must be of a widget's kind, there whatever has a widget's kind must be
            // placed, the window's own record left out.
            EXPECT_TRUE(makes_page_widget(p->typeCode)) << id << " of " << type_code_name(p->typeCode);
        }
    // The meter page shows meters.
    EXPECT_FALSE(All("meterWidget").empty());
    for (int32_t id : All("meterWidget")) {
        const int32_t t = model.GetParam(id)->typeCode;
        EXPECT_TRUE(t == TYPE_DISPLAYONE || t == TYPE_DISPLAYTWO || t == TYPE_DISPLAYDBS) << id;
    }
}

// The window's own record, which the window writes itself: left out of the home page.
const std::set<int32_t> kWindowRecord = {PARAM_MainWindowPos_X,      PARAM_MainWindowPos_Y,  PARAM_MainWindow_DPI,
                                         PARAM_MainWindowPos_WIDTH,  PARAM_MainWindowPos_HEIGHT, PARAM_ClientWidth,
                                         PARAM_ClientHeight,         PARAM_TryToFillHost,    PARAM_MainWindowPos_MAXIMIZED,
                                         PARAM_DISPLAY_DI_0,         PARAM_DISPLAY_DI_1};

TEST_F(BuiltinLayout, EveryShownItemAndEverySettingsPageAppears) {
    ParSet& set = tree->set;
    const std::set<int32_t> placed = All("widget");
    // The displays on the home page count as a place, the meter page does not: an item that stands
    // only on the meter page is reported missing.
    std::set<int32_t> widgets = placed;
    for (int32_t id : All("overviewWidget")) widgets.insert(id);
    const std::set<int32_t> pages = All("page");
    const std::set<int32_t> lists = All("listGroup");
    int shown = 0, missing = 0;
    std::string first;
    for (Param* p : set.Params()) {
        // Left out are negative identifiers, parameters that a lookup by their own identifier does
        // not return (such as one whose identifier another parameter holds), and the window's
        // record.
        if (p->id < 0 || set.GetParam(p->id) != p || kWindowRecord.count(p->id)) continue;
        const std::set<int32_t>* where = nullptr;
        if (makes_page_widget(p->typeCode)) where = &widgets;
        else if (p->typeCode == TYPE_SUBLEVEL) where = &pages;
        else if (p->typeCode == TYPE_LISTMANAGER) where = &lists;
        if (!where) continue;
        ++shown;
        if (!where->count(p->id)) {
            // The increment stands inside the condition, so every missing item is counted while
            // only the first ten are named.
            if (++missing <= 10) first += std::string(param_id_name(p->id)) + " (" + type_code_name(p->typeCode) + ")\n";
        }
    }
    // Keeps the check below from passing on an empty or half-declared tree, where nothing would be
    // missing because nothing was asked for.
    EXPECT_GT(shown, 1000);
    EXPECT_EQ(missing, 0) << "not in the document, the first:\n" << first;
    // The overview shows the active presets, not the window's own place and size.
    for (int32_t id : kWindowRecord) EXPECT_EQ(widgets.count(id), 0u) << param_id_name(id);
    // count() on a set is 0 or 1, so 1 says the item is there, not that it is there once.
    for (int32_t id : {ID_PRESETBRASTEL_ACTIVE_REPAIR, ID_PRESETBRASTEL_ACTIVE_PROCESSING, PARAM_NavMenu_Hidden})
        EXPECT_EQ(widgets.count(id), 1u) << param_id_name(id);
    // Each page once, each item in one place (the meter page and the home page's displays show
    // some again).
    EXPECT_EQ(walk->ids["page"].size(), pages.size());
    // -1 may stand in several places, so it is taken out of both sides. With the list {5, 7, -1,
    // -1} the left is 4 - 2 = 2 and the right, from the set {-1, 5, 7}, is 3 - 1 = 2; a second 7
    // would make the left 3.
    EXPECT_EQ(walk->ids["widget"].size() - std::count(walk->ids["widget"].begin(), walk->ids["widget"].end(), -1),
              placed.size() - placed.count(-1));
}

// The home page opens with what the station plays: the input and output levels with their scale,
// the input and output scopes, the multiplex spectrum and the goniometer.
TEST_F(BuiltinLayout, TheHomePageShowsTheLevelsScopesSpectrumAndGoniometer) {
    const std::set<int32_t> shown = All("overviewWidget");
    for (int32_t id : {OUTPUT_LEVEL_INPUT, OUTPUT_LEVEL_HARDLIMIT, PARAM_OutputLevel_Display_DBS, PARAM_INPUT_WAVE,
                       OUTPUT_NORMAL_WAVE, OUTPUT_FM_WAVE, OUTPUT_FM_MPX, OUTPUT_GONIO1})
        EXPECT_TRUE(shown.count(id)) << param_id_name(id);
}

TEST_F(BuiltinLayout, TheAddressesOtherPartsOpenExistOnce) {
    std::map<std::string, int> seen;
    for (const std::string& url : walk->urls) ++seen[url];
    // seen[url] enters 0 for an address no page has, so a missing one fails here and, being in the
    // map now, in the loop below too.
    for (const char* url : {"/", "/ioconfig/fm_transmitter", "/sysconfig/resources", "/ioconfig/soundcards"})
        EXPECT_EQ(seen[url], 1) << url;
    for (const auto& [url, count] : seen) EXPECT_EQ(count, 1) << url;
}

// The real reader builds the whole interface from the document over the declared model: every
// page is registered under its address, every section, list group and widget entry is built,
// and the build ends (the interface is shown).
TEST_F(BuiltinLayout, TheReaderBuildsEveryPageSectionAndWidgetOfIt) {
    GuiMetrics metrics{true};
    Theme theme;
    auto ui = std::make_unique<Interface>(&metrics, &theme, &tree->model);
    std::vector<std::string> trace;
    LayoutReader reader;
    reader.trace = [&](const std::string& line) { trace.push_back(line); };
    // Only the build runs under the capture. Other output to stderr is let pass; a text with
    // "Layout document" in it is taken as the reader's complaint.
    testing::internal::CaptureStderr();
    reader.Build(&tree->model, ui.get(), *document, FrameOptions());
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err.find("Layout document"), std::string::npos) << err;
    EXPECT_FALSE(ui->hidden);
    for (const std::string& url : walk->urls) EXPECT_NE(ui->navigation.Find(url), nullptr) << url;
    // The pages other parts of the program open by address open (the FM transmitter's only while
    // the engine uses the transmitter settings, which a new engine does not).
    for (const char* url : {"/ioconfig/soundcards", "/sysconfig/resources", "/"})
        EXPECT_TRUE(ui->NavigateToUrl(url)) << url;
    // rfind(start, 0) can match at position 0 only, which makes it a prefix test. A space at the
    // end of a prefix belongs to the match.
    auto count = [&](const std::string& start) {
        int n = 0;
        for (const std::string& line : trace) n += line.rfind(start, 0) == 0 ? 1 : 0;
        return n;
    };
    EXPECT_EQ(count("main page "), static_cast<int>(walk->ids["page"].size()));
    EXPECT_EQ(count("meter page "), 1);
    // Lines that begin "section catalogue" also begin "section ", so they are taken off again
    // before the comparison.
    EXPECT_EQ(count("section ") - count("section catalogue"), walk->sections);
    EXPECT_EQ(count("list group "), walk->listGroups);
    int entries = 0;
    for (const char* role : {"widget", "meterWidget", "overviewWidget"})
        for (int32_t id : walk->ids[role]) entries += id == -1 ? 0 : 1;
    // Say the document had a scaled group of 10 and 11, a plain widget 12 and a filler -1: four
    // identifiers, three entries after dropping -1, and less the one scaled second, two "widget "
    // lines are expected.
    EXPECT_EQ(count("widget "), entries - walk->scaledSeconds);
    // The interface goes first, while the reader, theme and metrics it was built with are still
    // alive; left to the end of the scope it would outlive the reader.
    ui.reset();
}

}  // namespace
