// Writes the built-in layout document "SA.json" from the declared parameter tree, and the source
// file that keeps it in the program as one string:
//     make_builtin_layout <document.json> <source.cpp>
// Both files are written only when their text changed, so that an unchanged tree compiles
// nothing again.
//
// The document follows the tree: every settings page becomes a page (a top-level page at the
// top, the pages below it as its sub-pages, in declaration order), with one untitled section
// that holds a menu per heading of the page and one for the items before its first heading; each
// menu is a column of the page's items in their order. A variable-length list becomes a list
// group, one row per entry. A meter followed by its dB scale is one scaled group. The home page
// "/" shows the levels, scopes, multiplex spectrum and goniometer, then the overview's items,
// declared before the first page (without the window's own record); the meter page shows the sound
// cards' and the loudness meters. The pages that other parts of the program open by address
// ("/ioconfig/soundcards", "/ioconfig/fm_transmitter", "/sysconfig/resources") have fixed
// address parts; the FM transmitter's page is placed under the I/O page for that. Every other
// address part is made from the page's title.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/instance/common.h"
#include "params/p_int.h"
#include "params/p_list_manager.h"
#include "params/p_structural.h"
#include "params/param.h"
#include "params/param_ids.h"
#include "platform/cpu.h"
#include "platform/fft_table.h"
#include "settings/declarations/parameter_tree.h"
#include "settings/model.h"
#include "settings/par_set.h"

namespace {

using Json = nlohmann::ordered_json;

bool is_meter(int32_t t) { return t == TYPE_DISPLAYONE || t == TYPE_DISPLAYTWO; }

// The URL parts that other parts of the program open by address; every other page's part is
// made from its title.
const std::map<int32_t, std::string>& fixed_url_parts() {
    static const std::map<int32_t, std::string> parts = {
        {ID_SUBLEVEL_GLOBAL, "/sysconfig"},
        {ID_SUBLEVEL_GLOBAL_CPU, "/resources"},
        {ID_SUBLEVEL_IO, "/ioconfig"},
        {ID_SUBLEVEL_SOUNDCARDS, "/soundcards"},
        {ID_SUBLEVEL_FM, "/fm_transmitter"},
    };
    return parts;
}

std::string slug(const std::string& title) {
    std::string out;
    for (char c : title) {
        const auto u = static_cast<unsigned char>(c);
        if ((u >= 'a' && u <= 'z') || (u >= '0' && u <= '9')) out += c;
        else if (u >= 'A' && u <= 'Z') out += static_cast<char>(u - 'A' + 'a');
        else if (!out.empty() && out.back() != '_') out += '_';
    }
    while (!out.empty() && out.back() == '_') out.pop_back();
    return out;
}

std::string page_title(PSubLevel* page) {
    const char* caption = page->GetCaption(0, 0);
    if (caption && *caption) return caption;
    return page->Title();
}

class LayoutWriter {
public:
    explicit LayoutWriter(ParSet& set_) : set(set_), list(set_.Params()) {
        for (size_t i = 0; i < list.size(); ++i)
            if (Registered(list[i])) position[list[i]->id] = static_cast<int>(i);
    }

    Json Document() {
        Json doc = Json::object();
        // The pages nest by level: a page holds the pages after it of a deeper level, up to the
        // next page of its own level or above.
        std::vector<std::unique_ptr<Node>> nodes;
        std::vector<Node*> top, open;
        for (size_t i = 0; i < list.size(); ++i) {
            PSubLevel* page = Page(list[i]);
            if (!page) continue;
            nodes.push_back(std::make_unique<Node>(Node{static_cast<int>(i), page, nullptr, {}}));
            Node* node = nodes.back().get();
            while (!open.empty() && open.back()->page->GetLevel() >= page->GetLevel()) open.pop_back();
            node->parent = open.empty() ? nullptr : open.back();
            (node->parent ? node->parent->children : top).push_back(node);
            open.push_back(node);
        }
        // The FM transmitter's settings are opened as a page of the I/O settings.
        Node* fm = Find(nodes, ID_SUBLEVEL_FM);
        Node* io = Find(nodes, ID_SUBLEVEL_IO);
        if (fm && io && fm->parent != io) {
            auto& from = fm->parent ? fm->parent->children : top;
            from.erase(std::find(from.begin(), from.end(), fm));
            fm->parent = io;
            io->children.push_back(fm);
        }
        Json meterPage = MeterPage(nodes);
        if (!meterPage.is_null()) doc["meterPage"] = std::move(meterPage);
        Json pages = Json::array();
        Json home = HomePage(nodes.empty() ? list.size() : static_cast<size_t>(nodes.front()->at));
        if (!home.is_null()) pages.push_back(std::move(home));
        for (Node* node : top) pages.push_back(PageEntry(node, "", 0));
        doc["pages"] = std::move(pages);
        return doc;
    }

private:
    struct Node {
        int at;  // position in the list
        PSubLevel* page;
        Node* parent;
        std::vector<Node*> children;
    };
    static Node* Find(const std::vector<std::unique_ptr<Node>>& nodes, int32_t id) {
        for (const auto& n : nodes)
            if (n->page->id == id) return n.get();
        return nullptr;
    }

    Json PageEntry(Node* node, const std::string& parentUrl, int depth) {
        Json entry = Json::object();
        entry["page"] = node->page->id;
        const std::string part = UrlPart(node->page, parentUrl);
        const std::string url = parentUrl + part;
        entry["url"] = part;
        entry["pageContents"] = Json::array();
        Json section = Section(static_cast<size_t>(node->at) + 1, node->page->id);
        if (!section.is_null()) entry["pageContents"].push_back(std::move(section));
        // An outline of the pages for the build log.
        std::fprintf(stderr, "%*s%s %s \"%s\"\n", 2 * depth, "", url.c_str(), param_id_name(node->page->id),
                     page_title(node->page).c_str());
        for (Node* child : node->children) entry["pageContents"].push_back(PageEntry(child, url, depth + 1));
        return entry;
    }

    // The home page, "/": what the station plays at a glance (the input and output levels with
    // their scopes, the multiplex spectrum and the goniometer of the input), then the overview's
    // items, which stand before the first settings page, but for the window's own record (where
    // it stands and how large, its DPI and client size, the pages it opens with): the window
    // writes those itself, and a slider of them would move nothing.
    Json HomePage(size_t end) {
        if (!Registered(set.GetParam(ID_GLOBAL_OVERVIEW))) return Json();
        for (int32_t id : {PARAM_MainWindowPos_X, PARAM_MainWindowPos_Y, PARAM_MainWindow_DPI, PARAM_MainWindowPos_WIDTH,
                           PARAM_MainWindowPos_HEIGHT, PARAM_ClientWidth, PARAM_ClientHeight, PARAM_TryToFillHost,
                           PARAM_MainWindowPos_MAXIMIZED, PARAM_DISPLAY_DI_0, PARAM_DISPLAY_DI_1})
            consumed.insert(id);
        usedUrls.insert("/");
        std::fprintf(stderr, "/ %s\n", param_id_name(ID_GLOBAL_OVERVIEW));
        Json entry = {{"page", ID_GLOBAL_OVERVIEW}, {"url", "/"}, {"pageContents", Json::array()}};
        Json displays = Displays();
        if (!displays.is_null()) entry["pageContents"].push_back(std::move(displays));
        Json section = Section(0, ID_GLOBAL_OVERVIEW, end);
        if (!section.is_null()) entry["pageContents"].push_back(std::move(section));
        return entry;
    }

    // The home page's displays: one menu per heading, each with the items declared (a meter with
    // the level scale beside it); an item already placed here is left out of the page's own
    // section.
    Json Displays() {
        struct Shown {
            int32_t heading;
            std::vector<int32_t> items;
            bool sideBySide = false;
        };
        const Shown menus[] = {
            {ID_OPEN_IO_IN, {OUTPUT_LEVEL_INPUT, PARAM_INPUT_WAVE}},
            {ID_OPEN_IO_OUT, {OUTPUT_LEVEL_HARDLIMIT, OUTPUT_NORMAL_WAVE, OUTPUT_FM_WAVE}},
            // Side by side: the goniometer is as wide as the spectrum beside it is high.
            {ID_OPEN_IO_OUT_MPX, {OUTPUT_FM_MPX, OUTPUT_GONIO1}, true},
        };
        Param* scale = set.GetParam(PARAM_OutputLevel_Display_DBS);
        Json contents = Json::array();
        for (const Shown& m : menus) {
            if (!Registered(set.GetParam(m.heading))) continue;
            Json widgets = Json::array();
            for (int32_t id : m.items) {
                Param* p = set.GetParam(id);
                if (!Registered(p) || !makes_page_widget(p->typeCode)) continue;
                consumed.insert(id);
                if (is_meter(p->typeCode) && Registered(scale))
                    widgets.push_back(Json{{"group", "scaled"},
                                           {"widgets", Json::array({Json{{"widget", id}}, Json{{"widget", scale->id}}})}});
                else
                    widgets.push_back(Json{{"widget", id}});
            }
            if (m.sideBySide && widgets.size() > 1)
                widgets = Json::array({Json{{"group", "simple"}, {"widgets", std::move(widgets)}}});
            if (!widgets.empty()) contents.push_back(Json{{"menu", m.heading}, {"menuWidgets", std::move(widgets)}});
        }
        if (contents.empty()) return Json();
        return Json{{"section", -1}, {"sectionContents", std::move(contents)}};
    }

    bool Registered(Param* p) const { return p && p->id >= 0 && set.GetParam(p->id) == p; }
    PSubLevel* Page(Param* p) const {
        return Registered(p) && p->typeCode == TYPE_SUBLEVEL ? static_cast<PSubLevel*>(p) : nullptr;
    }

    std::string UrlPart(PSubLevel* page, const std::string& parentUrl) {
        auto fixed = fixed_url_parts().find(page->id);
        std::string part;
        if (fixed != fixed_url_parts().end()) {
            part = fixed->second;
        } else {
            part = "/" + slug(page_title(page));
            if (part == "/") part += std::to_string(page->id);
        }
        // Below a page whose URL ends in a slash (the home page, "/") the part goes on without one.
        if (!parentUrl.empty() && parentUrl.back() == '/' && part.size() > 1 && part.front() == '/')
            part.erase(0, 1);
        // Two pages of one parent never share an address.
        std::string full = parentUrl + part;
        if (!usedUrls.insert(full).second) {
            part += "_" + std::to_string(page->id);
            usedUrls.insert(parentUrl + part);
        }
        return part;
    }

    // The widget entry of one item, or a scaled group when a meter's dB scale follows it.
    Json WidgetEntry(size_t& i, size_t end) {
        Param* p = list[i];
        if (is_meter(p->typeCode) && i + 1 < end && Registered(list[i + 1]) &&
            list[i + 1]->typeCode == TYPE_DISPLAYDBS) {
            Json group = {{"group", "scaled"},
                          {"widgets", Json::array({Json{{"widget", p->id}}, Json{{"widget", list[i + 1]->id}}})}};
            ++i;
            return group;
        }
        return Json{{"widget", p->id}};
    }

    // The page's own items (up to the next page): a menu per heading, a list group per list.
    Json Section(size_t first, int32_t menuParam, size_t end = 0) {
        if (end == 0) {
            end = first;
            while (end < list.size() && !Page(list[end])) ++end;
        }
        Json contents = Json::array();
        Json menu;  // null while no item was put in it
        auto close_menu = [&]() {
            if (menu.is_null()) return;
            contents.push_back(std::move(menu));
            menu = Json();
        };
        auto open_menu = [&]() {
            if (!menu.is_null()) return;
            menu = Json{{"menu", menuParam}, {"menuWidgets", Json::array()}};
        };
        for (size_t i = first; i < end; ++i) {
            Param* p = list[i];
            if (!Registered(p) || consumed.count(p->id)) continue;
            if (p->typeCode == TYPE_HR) {
                close_menu();
                menuParam = p->id;
                continue;
            }
            if (p->typeCode == TYPE_LISTMANAGER) {
                close_menu();
                contents.push_back(ListGroup(static_cast<PListManager*>(p), i));
                continue;
            }
            if (!makes_page_widget(p->typeCode)) continue;
            open_menu();
            menu["menuWidgets"].push_back(WidgetEntry(i, end));
        }
        close_menu();
        if (contents.empty()) return Json();
        return Json{{"section", -1}, {"sectionContents", std::move(contents)}};
    }

    // The entry table of a list: the one whose first item comes first after the list's manager.
    const ListEntryLayout* EntriesOf(size_t managerAt) {
        const ListEntryLayout* best = nullptr;
        int bestAt = 1 << 30;
        for (const ListEntryLayout* l : {&set.eonEntries, &set.codecDestinationEntries, &set.scheduleEntries}) {
            if (l->baseIds.empty()) continue;
            auto found = position.find(l->baseIds.front());
            if (found == position.end() || found->second <= static_cast<int>(managerAt)) continue;
            if (found->second < bestAt) {
                bestAt = found->second;
                best = l;
            }
        }
        return best;
    }

    Json ListGroup(PListManager* manager, size_t at) {
        Json rows = Json::array();
        if (const ListEntryLayout* entries = EntriesOf(at)) {
            const int64_t count = manager->GetMaximum();
            for (int64_t k = 0; k < count; ++k) {
                Json cells = Json::array();
                for (int32_t base : entries->baseIds) {
                    const int32_t id = base + static_cast<int32_t>(k);
                    Param* item = set.GetParam(id);
                    if (!item || !makes_page_widget(item->typeCode)) {
                        // A column without an item in this entry keeps its place.
                        cells.push_back(Json{{"widget", -1}});
                        continue;
                    }
                    consumed.insert(id);
                    cells.push_back(Json{{"widget", id}});
                }
                rows.push_back(Json{{"widgets", std::move(cells)}});
            }
        }
        return Json{{"listGroup", manager->id}, {"listGroupWidgets", std::move(rows)}};
    }

    // The meter page: one meter bar of the sound cards' level meters, a menu for each card's
    // page, and one of the loudness meters of the processing page.
    Json MeterPage(const std::vector<std::unique_ptr<Node>>& nodes) {
        if (!Registered(set.GetParam(ID_SUBLEVEL_KZX))) return Json();
        Json menus = Json::array();
        for (int32_t id : {ID_SUBLEVEL_SOUNDCARDS_INPUT, ID_SUBLEVEL_SOUNDCARDS_SCAINPUT, ID_SUBLEVEL_SOUNDCARDS_NORMAL,
                           ID_SUBLEVEL_SOUNDCARDS_FM, ID_SUBLEVEL_SOUNDCARDS_LQLL, ID_SUBLEVEL_TOP2}) {
            Node* node = Find(nodes, id);
            if (!node) continue;
            size_t end = static_cast<size_t>(node->at) + 1;
            while (end < list.size() && !Page(list[end])) ++end;
            Json widgets = Json::array();
            for (size_t i = static_cast<size_t>(node->at) + 1; i < end; ++i)
                if (Registered(list[i]) && is_meter(list[i]->typeCode)) widgets.push_back(WidgetEntry(i, end));
            if (!widgets.empty()) menus.push_back(Json{{"menu", id}, {"menuWidgets", std::move(widgets)}});
        }
        if (menus.empty()) return Json();
        usedUrls.insert("/meters");
        return Json{{"page", ID_SUBLEVEL_KZX},
                    {"url", "/meters"},
                    {"meterBars", Json::array({Json{{"meterBarMenus", std::move(menus)}}})}};
    }

    ParSet& set;
    const std::vector<Param*>& list;
    std::map<int32_t, int> position;
    std::set<int32_t> consumed;
    std::set<std::string> usedUrls;
};

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return {};
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Writes the text unless the file already holds it; false when it cannot be written.
bool write_if_changed(const std::string& path, const std::string& text) {
    if (read_file(path) == text) return true;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    out.close();
    return static_cast<bool>(out);
}

std::string source_text(const std::string& document) {
    std::string out;
    out += "// Made by scripts/make_builtin_layout.cpp from the declared parameter tree.\n";
    out += "extern const char kBuiltinLayoutSA[];\n";
    out += "const char kBuiltinLayoutSA[] = R\"orlavex_layout(";
    out += document;
    out += ")orlavex_layout\";\n";
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <document.json> <source.cpp>\n", argv[0]);
        return 2;
    }
    detect_cpu();
    init_fft_specs();
    std::string document;
    {
        Model model;
        ParSet& set = *model.GetParSet();
        std::unique_ptr<Common> engine(new ModelCommon(&model, nullptr));
        set.AttachEngine(engine.get());
        build_parameter_tree(set);
        document = LayoutWriter(set).Document().dump(1) + "\n";
        set.AttachEngine(nullptr);
    }
    if (document.find(")orlavex_layout\"") != std::string::npos) {
        std::fprintf(stderr, "The layout document holds the string's end marker\n");
        return 1;
    }
    if (!write_if_changed(argv[1], document) || !write_if_changed(argv[2], source_text(document))) {
        std::fprintf(stderr, "Could not write the layout files\n");
        return 1;
    }
    return 0;
}
