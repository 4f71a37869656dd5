/*
 * Turns a parsed JSON layout document into the widgets of the main window. Build drives the run:
 * it assembles the frame, adds the frame's own widgets, walks the document from pages down to
 * single widgets, and then makes the popups. The Read methods each take one kind of entry, look up
 * its parameter by identifier, have the interface or the enclosing container create the part, and
 * hand that part down as the target for the next level. A missing required key or unknown
 * parameter generally ends that entry while its siblings go on; JSON conversion errors are not
 * caught here.
 */
#include "gui/pages/layout_reader.h"

#include <cstdio>
#include <vector>

#include <nlohmann/json.hpp>

#include "gui/pages/control_group.h"
#include "gui/pages/frame/menu_box.h"
#include "gui/pages/freeflow_section.h"
#include "gui/pages/interface.h"
#include "gui/pages/list_group.h"
#include "gui/pages/meter_bar.h"
#include "gui/pages/model_popups.h"
#include "gui/pages/navigation/page.h"
#include "gui/pages/navigation/page_selector.h"
#include "gui/pages/title_bar.h"
#include "gui/pages/top_bar.h"
#include "gui/widgets/icon_names.h"
#include "params/p_bool.h"
#include "params/p_list_manager.h"
#include "params/p_popup.h"
#include "params/param.h"
#include "params/param_control.h"
#include "params/param_ids.h"
#include "settings/model.h"

namespace {

using json = nlohmann::json;

// The preset drop-down of the frame (not in the generated identifier table).
constexpr int32_t kPresetActionId = 10374;

constexpr int32_t kResetGlyph = 0xF0E2;       // arrow-rotate-left
constexpr int32_t kAboutGlyph = 0xF05A;       // circle-info
constexpr int32_t kBypassGlyph = 0xF057;      // circle-xmark
constexpr int32_t kBypassOffGlyph = 0xF28D;   // circle-stop
constexpr int32_t kFrameIconSlot = 20;

// The title widgets, in the order they are read, with their icons.
struct TitleKey {
    const char* key;
    int32_t glyph;
};
constexpr TitleKey kTitleKeys[] = {
    {"onWidget", 0xF011},    // power-off
    {"locWidget", 0xF3C5},   // location-dot
    {"diffWidget", 0xF53E},  // not-equal
    {"hearWidget", 0xF025},  // headphones
};

// The value of a key, or null when the entry lacks it. An entry that is not an object raises the
// library's "cannot use operator[] with a string argument with ..." (the read it would do).
const json* find_key(const json& entry, const char* key) {
    if (!entry.is_object()) (void)entry[key];
    auto it = entry.find(key);
    return it == entry.end() ? nullptr : &*it;
}

// A required key: a missing one leaves the entry out with one line naming the key.
const json* require_key(const json& entry, const char* key) {
    const json* v = find_key(entry, key);
    if (!v) std::fprintf(stderr, "Layout document: an entry without \"%s\" is left out\n", key);
    return v;
}

// An optional key of an element that may be of any kind: null unless the element is an object
// that has it.
const json* member(const json& entry, const char* key) {
    if (!entry.is_object()) return nullptr;
    auto it = entry.find(key);
    return it == entry.end() ? nullptr : &*it;
}

// A missing key counts as false. A key that is present must hold a JSON boolean, because the
// library throws a type error for a number or a string.
bool flag(const json& entry, const char* key) {
    const json* v = find_key(entry, key);
    return v ? v->get<bool>() : false;
}

// The library converts between numeric kinds, so 12.9 would give 12; a string, an array or null
// throws.
int32_t number(const json& v) { return v.get<int32_t>(); }

// The element count of an indexed list (null: none; any other single value counts as one, and
// reading it by position raises the library's numeric-argument error).
size_t indexed_size(const json& v) { return v.is_null() ? 0 : v.size(); }

std::string text_of(const Param* p) { return p ? std::to_string(p->id) : std::string("null"); }

// A spec with slot 14, an icon and glyph 0xF011 twice reads "icon 14/1/61457/61457"; the glyphs
// are printed in decimal.
std::string icon_text(const IconSpec& s) {
    return "icon " + std::to_string(s.fontSlot) + "/" + std::to_string(s.hasIcon ? 1 : 0) + "/" +
           std::to_string(s.firstGlyph) + "/" + std::to_string(s.secondGlyph);
}

std::string placement_text(const WidgetPlacement& p) {
    return "vertical " + std::to_string(p.vertical ? 1 : 0) + " compact " + std::to_string(p.noLabel ? 1 : 0) +
           " size " + std::to_string(p.placement) + " with " + text_of(p.watched);
}

std::string options_text(const WidgetOptions& o) {
    return icon_text(o.iconSpec) + " policy " + std::to_string(o.sizePolicy) + " mono " + std::to_string(o.mono ? 1 : 0) +
           " flat " + std::to_string(o.flat ? 1 : 0);
}

// Whether a popup passes a filter: mode 0 leaves the listed identifiers out, any other mode
// keeps only them.
bool passes(int32_t mode, const std::vector<int32_t>& ids, int32_t id) {
    // With the list {5, 7}, mode 0 rejects 5 and passes 9, while mode 1 passes 5 and rejects 9. An
    // empty list therefore passes everything in mode 0 and nothing in any other mode.
    bool listed = false;
    for (int32_t i : ids) listed = listed || i == id;
    return mode == 0 ? !listed : listed;
}

// ---- the model's operations the reader uses, in one place ----

// Fills the section lists of the reset, load and save actions.
void build_section_catalogue(Model* model) { BuildSectionCatalogue(model); }

// The model's popup pages in the interface's popup selector.
void create_popups(Model* model, Interface* ui) {
    CreatePopups(model, &ui->popupSelector);
}

// The box a page's widgets open their floating parts on: the page's selector.
Box* floater_host_of(Page* page) { return page ? page->GetSelector() : nullptr; }

}  // namespace

// One building step for the trace; the text is made only when someone follows.
#define LAYOUT_NOTE(...)               \
    do {                               \
        if (trace) trace(__VA_ARGS__); \
    } while (0)

// Uses the first two space-separated words as icon set and icon name: "fas fa-gear" looks up
// "gear" in "fas" and takes slot 14, or slot 20 for navigation. Further words are ignored. A text
// of one word sets hasIcon but leaves the glyphs and the slot at their defaults.
IconSpec read_icon_description(std::string_view text, bool navigation) {
    IconSpec icon;
    icon.hasIcon = !text.empty();
    std::vector<std::string_view> words;
    size_t start = 0;
    // The bound is inclusive so that a text ending in a space still yields its last, empty word:
    // "fas " gives two words. An empty text gives one empty word and leaves by the size test
    // below.
    while (start <= text.size()) {
        const size_t space = text.find(' ', start);
        const size_t end = space == std::string_view::npos ? text.size() : space;
        words.push_back(text.substr(start, end - start));
        if (space == std::string_view::npos) break;
        start = space + 1;
    }
    if (words.size() < 2) return icon;
    const std::string_view set = words[0];
    std::string_view name = words[1];
    if (name.substr(0, 3) == "fa-") name.remove_prefix(3);
    icon.firstGlyph = icon.secondGlyph = lookup_icon(set, name);
    // Outside navigation the set decides the slot: "fab" 15, "far" 12, and any other set name 14.
    if (navigation) icon.fontSlot = 20;
    else icon.fontSlot = set == "fab" ? 15 : set == "far" ? 12 : 14;
    return icon;
}

// ---- reader ----

struct LayoutReader::MenuHost {
    // Says where a menu goes. Each caller fills exactly one of the three pointers; ReadMenu tests
    // group, then bar, and otherwise uses section, so a host must not be passed on empty.
    FreeflowSection* section = nullptr;
    MeterBar* bar = nullptr;
    ControlGroup* group = nullptr;
};

// The identifier -1 means "no parameter" in the document, so it is answered with null without
// asking the model. Callers that treat -1 differently from an unknown identifier must compare the
// number themselves.
Param* LayoutReader::Find(int32_t id) const { return id == -1 || !model ? nullptr : model->GetParam(id); }


// The steps depend on their order: the layers must hang in the tree before the bars are added, and
// the document is read only after the frame exists. The interface is hidden first and shown last,
// so an exception on the way leaves it hidden. Without an interface only the two pointers are
// stored.
void LayoutReader::Build(Model* m, Interface* ui, const json& document, const FrameOptions& options) {
    model = m;
    target = ui;
    if (!ui) return;
    LAYOUT_NOTE("hide");
    ui->Hide();
    LAYOUT_NOTE("assemble frame");
    ui->AssembleFrame();
    // The warnings without a message: a bar each in the warning area under the top bar.
    if (model) {
        WidgetPlacement frame;
        frame.popupHost = ui->GetOverlayLayer();
        for (PPopup* entry : model->WarningEntries()) {
            LAYOUT_NOTE("warning entry " + text_of(entry));
            // The factory takes the placement by non-const reference, so each widget gets its own
            // copy and the shared one stays as it was set up.
            WidgetPlacement p = frame;
            if (Box* w = ui->CreateParamWidget(entry, p)) ui->GetMainColumn()->AddChild(w);
        }
    }
    LAYOUT_NOTE("build frame");
    // Has to precede ReadDocument: it makes the menu navigator, and PlaceInNavigation enters no
    // page in the menu tree while that pointer is null.
    ui->BuildFrame(options);
    ReadFrameWidgets(options);
    ReadDocument(document);
    ReadPopups(options);
    LAYOUT_NOTE("create popups");
    create_popups(model, ui);
    LAYOUT_NOTE("show");
    ui->Show();
}

void LayoutReader::ReadFrameWidgets(const FrameOptions& options) {
    Interface* ui = target;
    auto* bar = &ui->topBar;
    // Mode 1 takes the preset drop-down, modes 2 and 3 take the other preset action, and any other
    // mode shows neither. Mode 3 also forces the compact form and leaves out the reset widget. The
    // extra value is independent of the mode: 1 adds the two widgets on the right.
    const int32_t captions = options.values[9], mode = options.values[10], extra = options.values[11];
    WidgetPlacement placement;
    placement.popupHost = ui->GetOverlayLayer();
    placement.noLabel = captions == 0;
    placement.placement = 2;
    // Drops a null widget, so the calls below can pass the factory's result straight on.
    auto place = [&](Box* w, bool right) {
        if (w && bar) (right ? bar->rightWidgets : bar->frameWidgets).AddChild(w);
    };
    if (mode >= 1 && mode <= 3) {
        WidgetPlacement p = placement;
        if (mode == 3) p.noLabel = true;
        Param* param = Find(mode == 1 ? kPresetActionId : ID_ENUMACTION_PRESETBRASTEL);
        LAYOUT_NOTE("frame widget " + text_of(param) + " " + placement_text(p));
        if (param) place(ui->CreateParamWidget(param, p), false);
    }
    LAYOUT_NOTE("section catalogue");
    // Comes before the reset widget is made, so the reset action already has its section list by
    // then. It also runs in mode 3, which makes no reset widget, because the load and save actions
    // get their lists here too.
    build_section_catalogue(model);
    if (mode != 3) {
        WidgetPlacement p = placement;
        WidgetOptions o;
        o.iconSpec = IconSpec{kFrameIconSlot, true, kResetGlyph, kResetGlyph};
        Param* reset = Find(ID_ENUMACTION_RESET);
        LAYOUT_NOTE("frame widget " + text_of(reset) + " " + placement_text(p) + " " + options_text(o));
        if (reset) place(ui->CreateParamWidgetWithIcons(reset, p, o), false);
    }
    if (extra != 1) return;
    const struct {
        int32_t id, first, second;
    } extras[] = {{ID_ENUMACTION_ABOUT, kAboutGlyph, -1}, {PARAM_Bypass, kBypassGlyph, kBypassOffGlyph}};
    for (const auto& e : extras) {
        Param* param = Find(e.id);
        if (!param) continue;
        WidgetPlacement p = placement;
        // Overrides the captions value: these two widgets are built with noLabel false even when
        // captions is 0.
        p.noLabel = false;
        WidgetOptions o;
        o.iconSpec = IconSpec{kFrameIconSlot, false, e.first, e.second};
        o.flat = true;
        LAYOUT_NOTE("extra widget " + text_of(param) + " " + placement_text(p) + " " + options_text(o));
        place(ui->CreateParamWidgetWithIcons(param, p, o), true);
    }
}

void LayoutReader::ReadPopups(const FrameOptions& options) {
    if (!model) return;
    WidgetPlacement frame;
    frame.popupHost = target->GetOverlayLayer();
    for (PPopup* popup : model->Popups()) {
        const int32_t code = param_type_code(popup);
        // Stays false for a popup that is neither a warning nor a question, so other types get no
        // widget here. Warnings are tested against the first filter and questions against the
        // second.
        bool wanted = false;
        if (code == TYPE_WARNING) wanted = passes(options.firstFilterMode, options.firstFilterIds, popup->id);
        else if (code == TYPE_QUESTION) wanted = passes(options.secondFilterMode, options.secondFilterIds, popup->id);
        if (!wanted) continue;
        LAYOUT_NOTE("popup " + text_of(popup));
        WidgetPlacement p = frame;
        target->CreateParamWidget(popup, p);  // places itself in its host
    }
}

// The meter page is optional and is registered before the other pages. A document without "pages"
// still leaves the frame usable, with the meter page if there was one.
void LayoutReader::ReadDocument(const json& document) {
    if (const json* meter = find_key(document, "meterPage")) ReadMeterPage(*meter);
    const json* pages = require_key(document, "pages");
    if (!pages) return;
    for (const json& entry : *pages) ReadPage(entry, nullptr);
}

// Each list item contributes one setting. Within an item "renderAsIcon" is tested first, then
// "renderAsText", then "standaloneTopBar", so settings wanted together need separate items. When a
// setting is repeated, the later item wins.
NavigationOptions LayoutReader::ReadNavigationOptions(const json& entry) {
    NavigationOptions o;
    const json* items = member(entry, "navigationOptions");
    if (!items) return o;
    for (const json& item : *items) {
        if (!item.is_object()) continue;
        if (const json* v = member(item, "renderAsIcon")) {
            o.icon = read_icon_description(v->get<std::string>(), true);
        } else if (const json* t = member(item, "renderAsText")) {
            o.renderAsText = t->get<bool>();
        } else if (const json* s = member(item, "standaloneTopBar")) {
            const std::string where = s->get<std::string>();
            // "left" gives 2, which PlaceInNavigation turns into place 1 and the left navigator;
            // "right" gives 3, then place 2 and the right one. Any other text gives 1, which puts
            // the page in the menu tree even when its parent sits in a top bar.
            o.topBarPlacement = where == "left" ? 2 : where == "right" ? 3 : 1;
        }
    }
    return o;
}

// Calls itself for nested pages with the new page as parent, so addresses add up: "/a" with a
// child "/b" registers "/a/b". The identifier, the parameter and the address are all checked
// before the page is made, so a rejected entry leaves nothing in the navigation, and its nested
// pages are not read either.
void LayoutReader::ReadPage(const json& entry, NavigablePage* parent) {
    const json* id = require_key(entry, "page");
    if (!id) return;
    Param* param = Find(number(*id));
    if (!param) return;
    const json* url = require_key(entry, "url");
    if (!url) return;
    const std::string part = url->get<std::string>();
    const NavigationOptions options = ReadNavigationOptions(entry);
    LAYOUT_NOTE("main page " + text_of(param) + " under " + (parent ? parent->url : std::string("none")) + " url \"" + part +
         "\" " + icon_text(options.icon) + " text " + std::to_string(options.renderAsText ? 1 : 0) + " placement " +
         std::to_string(options.topBarPlacement));
    MainPage* page = target->AddMainPage(param, parent, part, options);
    if (const json* trigger = find_key(entry, "onLoadTrigger")) {
        if (Param* t = Find(number(*trigger))) {
            LAYOUT_NOTE("load trigger " + text_of(t));
            page->AddLoadTrigger(t);
        }
    }
    if (const json* meterBar = find_key(entry, "meterBar")) {
        LAYOUT_NOTE("meter bar");
        MenuHost host;
        host.bar = page->AddMeterBar();
        ReadMeterBar(*meterBar, host);
    }
    if (const json* title = find_key(entry, "pageTitle")) {
        LAYOUT_NOTE("page title " + text_of(param));
        page->SetTitle(param);
        // The title bar pointer is read only after SetTitle; if it is null, the title contents are
        // skipped.
        ReadTitleContents(*title, static_cast<TitleBar*>(page->titleBar), true, floater_host_of(page));
    }
    const json* contents = require_key(entry, "pageContents");
    if (!contents) return;
    for (const json& element : *contents) {
        // An element that has both keys is read as a section, and one that has neither is passed
        // over without a message.
        if (member(element, "section")) ReadSection(element, page);
        else if (member(element, "page")) ReadPage(element, page);
    }
}

void LayoutReader::ReadMeterPage(const json& entry) {
    const json* id = require_key(entry, "page");
    if (!id) return;
    Param* param = Find(number(*id));
    if (!param) return;
    const json* url = require_key(entry, "url");
    if (!url) return;
    const std::string part = url->get<std::string>();
    const NavigationOptions options = ReadNavigationOptions(entry);
    LAYOUT_NOTE("meter page " + text_of(param) + " url \"" + part + "\" " + icon_text(options.icon) + " text " +
         std::to_string(options.renderAsText ? 1 : 0) + " placement " + std::to_string(options.topBarPlacement));
    // The parent is null, so the address is the entry's own text and, unless the options name a
    // top bar, the page goes to the menu tree.
    MeterPage* page = target->AddMeterPage(param, nullptr, part, options);
    if (flag(entry, "showPageTitle")) {
        LAYOUT_NOTE("page title " + text_of(param));
        page->SetTitle(param);
    }
    const json* bars = require_key(entry, "meterBars");
    if (!bars) return;
    for (const json& element : *bars) {
        Param* title = nullptr;
        if (const json* t = member(element, "title")) {
            const int32_t titleId = number(*t);
            // An explicit -1 leaves out the whole bar section. A missing title or an identifier
            // the model does not know still makes the section, with a null title.
            if (titleId == -1) continue;
            title = Find(titleId);
        }
        LAYOUT_NOTE("meter bar section " + text_of(title));
        MenuHost host;
        host.bar = page->AddMeterBarSection(title);
        ReadMeterBar(element, host);
    }
}

void LayoutReader::ReadMeterBar(const json& entry, MenuHost host) {
    const json* menus = require_key(entry, "meterBarMenus");
    if (!menus) return;
    for (const json& menu : *menus) ReadMenu(menu, host, false);
}

void LayoutReader::ReadSection(const json& entry, Page* page) {
    const json* id = require_key(entry, "section");
    if (!id) return;
    const int32_t titleId = number(*id);
    Param* title = Find(titleId);
    // Here -1 is valid and makes a section without a title parameter, unlike in the meter page's
    // bars. An identifier the model does not know drops the section with all its contents.
    if (titleId != -1 && !title) return;
    LAYOUT_NOTE("section " + text_of(title));
    MenuHost host;
    host.section = page->AddSection(title);
    if (const json* titleContents = find_key(entry, "sectionTitle"))
        if (host.section->titleBar) ReadTitleContents(*titleContents, host.section->titleBar, false, floater_host_of(page));
    const json* contents = require_key(entry, "sectionContents");
    if (!contents) return;
    for (const json& element : *contents) ReadSectionEntry(element, host);
}

// The first key found decides the kind: "menu", then "controlGroup", then "listGroup". An entry
// with none of them is ignored silently.
void LayoutReader::ReadSectionEntry(const json& entry, MenuHost host) {
    if (!entry.is_object()) return;
    if (member(entry, "menu")) ReadMenu(entry, host, false);
    else if (member(entry, "controlGroup")) ReadControlGroup(entry, host);
    else if (member(entry, "listGroup")) ReadListGroup(entry, host);
}

// Shared by sections, meter bars and control groups; the host decides which container's AddMenu is
// called. groupColumn is true only for the menus in a control group's contents. A menu needs a
// known parameter, but its address is optional and defaults to an empty text.
void LayoutReader::ReadMenu(const json& entry, MenuHost host, bool groupColumn) {
    const json* id = require_key(entry, "menu");
    if (!id) return;
    Param* param = Find(number(*id));
    if (!param) return;
    const json* urlValue = find_key(entry, "url");
    const std::string url = urlValue ? urlValue->get<std::string>() : std::string();
    const bool advanced = flag(entry, "advanced");
    MenuBox* menu = nullptr;
    if (host.group) {
        LAYOUT_NOTE("group menu " + text_of(param) + " advanced " + std::to_string(advanced ? 1 : 0) + " url \"" + url + "\"");
        menu = host.group->AddMenu(param, advanced, url);
    } else if (host.bar) {
        LAYOUT_NOTE("meter menu " + text_of(param) + " url \"" + url + "\"");
        menu = host.bar->AddMenu(param, advanced, url);
    } else {
        LAYOUT_NOTE("menu " + text_of(param) + " url \"" + url + "\"");
        menu = host.section->AddMenu(param, advanced, url);
    }
    if (!menu) return;
    // A menu that lists its widgets directly is its own single column, so the menu entry itself is
    // read as the column, header and all. When "menuWidgets" is present, "menuColumns" is not
    // looked at.
    if (member(entry, "menuWidgets")) {
        ReadColumn(entry, menu, groupColumn);
    } else if (const json* columns = member(entry, "menuColumns")) {
        for (const json& column : *columns) ReadColumn(column, menu, false);
    }
    if (flag(entry, "fullHeight")) {
        LAYOUT_NOTE("full height");
        menu->SetFullHeight();
    }
}

void LayoutReader::ReadColumn(const json& entry, MenuBox* menu, bool groupColumn) {
    // In a control group the entry is the menu itself, whose advanced flag has already gone to
    // AddMenu; groupColumn keeps it from marking the column as well.
    const bool advanced = !groupColumn && flag(entry, "advanced");
    MenuColumn* column = nullptr;
    if (const json* header = find_key(entry, "columnHeader")) {
        LAYOUT_NOTE("column advanced " + std::to_string(advanced ? 1 : 0) + " header 1");
        // The header space depends on the key alone: with an unknown identifier the column still
        // gets its header, and the label stays unbound.
        column = menu->AddColumn(advanced, 1);
        if (Param* h = Find(number(*header))) {
            LAYOUT_NOTE("column header " + text_of(h));
            column->headerLabel.BindParam(h);
        }
    } else {
        // Without a header of its own, a column gets an empty header place only in a menu of kind
        // 2.
        const bool withHeader = menu->kind == 2;
        LAYOUT_NOTE("column advanced " + std::to_string(advanced ? 1 : 0) + " header " + std::to_string(withHeader ? 1 : 0));
        column = menu->AddColumn(advanced, withHeader ? 1 : 0);
    }
    WidgetPlacement placement;
    placement.popupHost = floater_host_of(menu->page);
    placement.vertical = menu->kind == 1;
    // The column has been added by now, so an entry without "menuWidgets" leaves an empty column
    // in the menu.
    const json* widgets = require_key(entry, "menuWidgets");
    if (!widgets) return;
    for (const json& element : *widgets) ReadWidgetEntry(element, column, placement);
}

// Used for columns, groups and list cells alike. A group is itself a holder and ReadGroup comes
// back here for its elements, so groups can be nested. The first matching key decides, and an
// entry with no known key is ignored.
void LayoutReader::ReadWidgetEntry(const json& entry, WidgetHolder* holder, const WidgetPlacement& placement) {
    if (!entry.is_object()) return;
    if (member(entry, "widget")) ReadSingleWidget(entry, holder, placement);
    else if (member(entry, "group")) ReadGroup(entry, holder, placement);
    else if (member(entry, "togglePage")) ReadTogglePage(entry, holder, placement);
}

// Works like the navigation options: one setting per item, tested in the order icon, size policy,
// mono, with later items overwriting earlier ones. Settings that no item names keep their
// defaults.
WidgetOptions LayoutReader::ReadWidgetOptions(const json& entry) {
    WidgetOptions o;
    const json* items = find_key(entry, "widgetOptions");
    if (!items) return o;
    for (const json& item : *items) {
        if (!item.is_object()) continue;
        if (const json* v = member(item, "renderAsIcon")) {
            o.iconSpec = read_icon_description(v->get<std::string>(), false);
        } else if (const json* s = member(item, "sizePolicy")) {
            // "fixed" gives 1 and any other text gives 2; the default stays only when the key is
            // absent.
            o.sizePolicy = s->get<std::string>() == "fixed" ? 1 : 2;
        } else if (const json* mono = member(item, "mono")) {
            o.mono = mono->get<bool>();
        }
    }
    return o;
}

// Returns the parameter so that a checkbox group can link its second entry to it. The result is
// null for a filler, a missing key or an unknown identifier.
Param* LayoutReader::ReadSingleWidget(const json& entry, WidgetHolder* holder, const WidgetPlacement& placement) {
    const json* id = require_key(entry, "widget");
    if (!id) return nullptr;
    const int32_t widgetId = number(*id);
    const bool advanced = flag(entry, "advanced");
    // Handled before the lookup, because Find answers null for -1 and the filler would be lost as
    // an unknown parameter.
    if (widgetId == -1) {
        LAYOUT_NOTE("filler advanced " + std::to_string(advanced ? 1 : 0));
        target->AddHolderFiller(holder, advanced);
        return nullptr;
    }
    Param* param = Find(widgetId);
    if (!param) return nullptr;
    WidgetOptions options = ReadWidgetOptions(entry);
    // The caller may reuse its placement for the next entry, while the factory may change the one
    // it is given.
    WidgetPlacement p = placement;
    LAYOUT_NOTE("widget " + text_of(param) + " advanced " + std::to_string(advanced ? 1 : 0) + " " + placement_text(p) + " " +
         options_text(options));
    target->CreateHolderWidgetWithIcons(param, holder, advanced, p, options);
    return param;
}

void LayoutReader::ReadGroup(const json& entry, WidgetHolder* holder, const WidgetPlacement& placement) {
    const bool advanced = flag(entry, "advanced");
    const json* kindValue = require_key(entry, "group");
    if (!kindValue) return;
    const std::string kind = kindValue->get<std::string>();
    const json* widgets = require_key(entry, "widgets");
    if (!widgets) return;
    // Makes no group. With the widgets 100 and 200, only 100 gets a widget, placed directly in the
    // holder, and parameter 200 is handed to it as the watched one. Any count other than two, or a
    // second identifier of -1, makes nothing; an unknown second identifier still makes the first
    // widget, with nothing to watch.
    if (kind == "scaled") {
        if (indexed_size(*widgets) != 2) return;
        const json* scaleId = require_key((*widgets)[1], "widget");
        if (!scaleId) return;
        const int32_t id = number(*scaleId);
        if (id == -1) return;
        WidgetPlacement p = placement;
        p.watched = Find(id);
        ReadSingleWidget((*widgets)[0], holder, p);
        return;
    }
    LAYOUT_NOTE("group \"" + kind + "\" advanced " + std::to_string(advanced ? 1 : 0));
    WidgetGroup* group = target->AddWidgetGroup(holder, advanced);
    if (!group) return;
    if (kind == "simple") {
        group->SetAlignment(DISTRIBUTE_EQUAL);
        for (const json& element : *widgets) ReadWidgetEntry(element, group, placement);
    } else if (kind == "checkbox") {
        // The switch, built compact, then the entry it belongs to; a missing element is left out.
        const size_t count = indexed_size(*widgets);
        Param* kept = nullptr;
        // The count is tested first because the library's read-only access by position does not
        // check an array's bounds.
        if (count >= 1) {
            const json& first = (*widgets)[0];
            if (member(first, "widget")) {
                WidgetPlacement p = placement;
                p.noLabel = true;
                kept = ReadSingleWidget(first, group, p);
                // A switch of style 2 is still shown, but it is not handed on, so the second entry
                // is built without a watched parameter.
                if (auto* b = dynamic_cast<PBool*>(kept); b && b->style == 2) kept = nullptr;
            }
        }
        if (count >= 2) {
            // Label and watched parameter are set afresh, so a compact or watching placement
            // inherited from outside does not reach the second entry. If the first element gave no
            // parameter, the second is still built, with watched null.
            WidgetPlacement p = placement;
            p.noLabel = false;
            p.watched = kept;
            ReadWidgetEntry((*widgets)[1], group, p);
        }
    } else if (kind == "headphone") {
        if (indexed_size(*widgets) != 2) return;
        group->SetAlignment(DISTRIBUTE_FROM_FIRST);
        ReadWidgetEntry((*widgets)[0], group, placement);
        ReadWidgetEntry((*widgets)[1], group, placement);
    }
}

void LayoutReader::ReadTogglePage(const json& entry, WidgetHolder* holder, const WidgetPlacement& placement) {
    const json* id = require_key(entry, "togglePage");
    if (!id) return;
    Param* param = Find(number(*id));
    if (!param) return;
    // The button's own parameter serves as the page title unless "togglePageTitle" names another
    // one the model knows.
    Param* title = param;
    const json* titleEntry = find_key(entry, "togglePageTitle");
    if (titleEntry) {
        if (const json* t = require_key(*titleEntry, "title"))
            if (Param* named = Find(number(*t))) title = named;
    }
    const bool advanced = flag(entry, "advanced");
    LAYOUT_NOTE("toggle page " + text_of(param) + " title " + text_of(title) + " advanced " + std::to_string(advanced ? 1 : 0));
    Page* page = target->AddTogglePageButton(param, title, holder, advanced, placement);
    if (!page) return;
    page->SetTitle(title);
    if (titleEntry)
        if (const json* contents = find_key(*titleEntry, "titleContents"))
            ReadTitleContents(*contents, static_cast<TitleBar*>(page->titleBar), true, floater_host_of(page));
    const json* contents = require_key(entry, "togglePageContents");
    if (!contents) return;
    // Only sections are read here; unlike in ReadPage, a nested page is passed over.
    for (const json& element : *contents)
        if (member(element, "section")) ReadSection(element, page);
}

void LayoutReader::ReadControlGroup(const json& entry, MenuHost host) {
    const json* id = require_key(entry, "controlGroup");
    if (!id) return;
    Param* param = Find(number(*id));
    if (!param) return;
    LAYOUT_NOTE("control group " + text_of(param));
    // A new host that carries only the group, so that ReadMenu adds the menus to the group and not
    // to the section around it.
    MenuHost groupHost;
    groupHost.group = host.section->AddControlGroup(param);
    ControlGroup* group = groupHost.group;
    if (const json* labels = find_key(entry, "controlGroupLabels")) {
        if (const json* header = require_key(*labels, "header")) {
            if (Param* h = Find(number(*header))) {
                LAYOUT_NOTE("group header " + text_of(h));
                group->SetHeaderParam(h);
            }
        }
        if (const json* rows = require_key(*labels, "labels")) {
            for (const json& row : *rows) {
                const json* widget = require_key(row, "widget");
                if (!widget) continue;
                const int32_t labelId = number(*widget);
                Param* label = Find(labelId);
                // A label of -1 is still added, with a null parameter, whereas an unknown
                // identifier adds no label at all.
                if (labelId != -1 && !label) continue;
                LAYOUT_NOTE("group label " + text_of(label));
                group->AddLabel(label);
            }
        }
    }
    if (const json* menus = require_key(entry, "controlGroupContents"))
        for (const json& menu : *menus) ReadMenu(menu, groupHost, true);
    if (const json* complement = find_key(entry, "controlGroupComplement")) {
        LAYOUT_NOTE("group complement");
        // The complement is a column entry, not a menu entry, so it goes straight to ReadColumn,
        // and its own advanced flag counts.
        if (MenuBox* menu = group->AddComplement()) ReadColumn(*complement, menu, false);
    }
}

void LayoutReader::ReadListGroup(const json& entry, MenuHost host) {
    const json* id = require_key(entry, "listGroup");
    if (!id) return;
    // The cast gives null both for an unknown identifier and for a parameter of another type, so
    // either one ends the entry.
    auto* list = dynamic_cast<PListManager*>(Find(number(*id)));
    if (!list) return;
    const bool advanced = flag(entry, "advanced");
    const json* headers = find_key(entry, "listGroupHeaders");
    LAYOUT_NOTE("list group " + text_of(list) + " headers " + std::to_string(headers ? 1 : 0) + " advanced " +
         std::to_string(advanced ? 1 : 0));
    ListGroup* group = host.section->AddListGroup(list, headers != nullptr, advanced);
    if (headers) {
        for (size_t i = 0; i < indexed_size(*headers); ++i) {
            const json& header = (*headers)[i];
            // An advanced group makes all its columns advanced: a header with "advanced" false
            // inside such a group still gives true.
            const bool columnAdvanced = flag(header, "advanced") || advanced;
            LAYOUT_NOTE("list column " + std::to_string(i) + " advanced " + std::to_string(columnAdvanced ? 1 : 0));
            MenuColumn* column = group->GetOrAddColumn(static_cast<int>(i), columnAdvanced);
            const json* widget = require_key(header, "widget");
            // The column has already been requested above, so a header without a widget costs only
            // its label and the later columns keep their numbers.
            if (!widget) continue;
            if (Param* h = Find(number(*widget))) {
                LAYOUT_NOTE("column header " + text_of(h));
                if (column) column->headerLabel.BindParam(h);
            }
        }
    }
    const json* rows = require_key(entry, "listGroupWidgets");
    if (!rows) return;
    WidgetPlacement placement;
    placement.popupHost = floater_host_of(group->page);
    placement.vertical = group->kind == 1;
    for (const json& row : *rows) {
        LAYOUT_NOTE("list row");
        // The row is added before its cells are checked, so a row entry without "widgets" still
        // counts as a row.
        group->AddRow();
        const json* cells = require_key(row, "widgets");
        if (!cells) continue;
        // A cell's position is its column number, in the same numbering as the headers: the third
        // cell goes with the third header, both at index 2.
        for (size_t i = 0; i < indexed_size(*cells); ++i) {
            const json& cell = (*cells)[i];
            // flag would raise an error for a cell that is not an object. With the test, such a
            // cell still takes up its column number, and ReadWidgetEntry then ignores it.
            const bool columnAdvanced = (cell.is_object() && flag(cell, "advanced")) || advanced;
            LAYOUT_NOTE("list column " + std::to_string(i) + " advanced " + std::to_string(columnAdvanced ? 1 : 0));
            MenuColumn* column = group->GetOrAddColumn(static_cast<int>(i), columnAdvanced);
            if (column) ReadWidgetEntry(cell, column, placement);
        }
    }
}

// The loop follows the key table and not the document, so "locWidget" written first still comes
// after "onWidget". Page titles use placement 4 and font slot 18, section titles 3 and 17. A null
// bar, a value that is not an object, and single keys that are missing or name an unknown
// parameter are skipped.
void LayoutReader::ReadTitleContents(const json& value, TitleBar* bar, bool pageTitle, Box* host) {
    if (!bar || !value.is_object()) return;
    WidgetPlacement placement;
    placement.popupHost = host;
    placement.vertical = true;
    placement.noLabel = true;
    placement.placement = pageTitle ? 4 : 3;
    for (const TitleKey& k : kTitleKeys) {
        const json* id = member(value, k.key);
        if (!id) continue;
        Param* param = Find(number(*id));
        if (!param) continue;
        WidgetOptions options;
        options.iconSpec = IconSpec{pageTitle ? 18 : 17, true, k.glyph, k.glyph};
        WidgetPlacement p = placement;
        LAYOUT_NOTE("title widget " + text_of(param) + " " + placement_text(p) + " " + options_text(options));
        if (Box* w = target->CreateParamWidgetWithIcons(param, p, options)) bar->AddTitleWidget(w);
    }
}
