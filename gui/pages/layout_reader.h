#pragma once
// LayoutReader: builds the main window's interface from a parsed layout document, once, before
// the window is shown. Build hides the interface, assembles and builds the frame by the frame
// options, adds the frame widgets to the top bar, reads the meter page and every page of the
// document (with their meter bars, title widgets, sections, menus, control groups, list groups
// and toggle pages), adds the warning and question popups that the options' filters let
// through, has the model make its popup pages, and shows the interface.
//
// Identifiers the model does not know, and -1, skip their entries without a message (a few keys
// give them a meaning of their own). An entry that lacks a required key is left out with one
// line on standard error naming the key. A value of the wrong JSON kind raises nlohmann-json's
// type_error out of Build; the interface then stays hidden and half built (it still tears down
// cleanly), and the caller decides what to do with it.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "gui/pages/frame_options.h"
#include "gui/pages/widget_options.h"

class Box;
class Interface;
class MenuBox;
class MenuColumn;
class Model;
class NavigablePage;
class Page;
class Param;
class TitleBar;
class WidgetHolder;

class LayoutReader {
public:
    LayoutReader(Model* model_ = nullptr, Interface* interface_ = nullptr) : model(model_), target(interface_) {}
    void Build(Model* model, Interface* interface, const nlohmann::json& document, const FrameOptions& options);

    // When set, every building step is handed to it as one line, in the order of the steps
    // (the reader's tests follow the document's rules with it).
    std::function<void(const std::string&)> trace;

private:
    // Where a menu is asked for: a section, a meter bar or a control group.
    struct MenuHost;

    Param* Find(int32_t id) const;

    void ReadFrameWidgets(const FrameOptions& options);
    void ReadPopups(const FrameOptions& options);
    void ReadDocument(const nlohmann::json& document);
    void ReadPage(const nlohmann::json& entry, NavigablePage* parent);
    void ReadMeterPage(const nlohmann::json& entry);
    void ReadMeterBar(const nlohmann::json& entry, MenuHost host);
    NavigationOptions ReadNavigationOptions(const nlohmann::json& entry);
    void ReadSection(const nlohmann::json& entry, Page* page);
    void ReadSectionEntry(const nlohmann::json& entry, MenuHost host);
    void ReadMenu(const nlohmann::json& entry, MenuHost host, bool groupColumn);
    void ReadColumn(const nlohmann::json& entry, MenuBox* menu, bool groupColumn);
    void ReadWidgetEntry(const nlohmann::json& entry, WidgetHolder* holder, const WidgetPlacement& placement);
    Param* ReadSingleWidget(const nlohmann::json& entry, WidgetHolder* holder, const WidgetPlacement& placement);
    void ReadGroup(const nlohmann::json& entry, WidgetHolder* holder, const WidgetPlacement& placement);
    void ReadTogglePage(const nlohmann::json& entry, WidgetHolder* holder, const WidgetPlacement& placement);
    void ReadControlGroup(const nlohmann::json& entry, MenuHost host);
    void ReadListGroup(const nlohmann::json& entry, MenuHost host);
    void ReadTitleContents(const nlohmann::json& value, TitleBar* bar, bool pageTitle, Box* floaterHost);
    WidgetOptions ReadWidgetOptions(const nlohmann::json& entry);

    Model* model;
    Interface* target;
};

// The icon of a "renderAsIcon" text ("fas fa-house"): the set word, then the icon's name with or
// without "fa-"; further words are ignored. Has-icon whenever the text is not empty; the glyph
// from the icon name table (-1 when unknown); font slot 20 for a page's navigation entry, else by
// the set (15 "fab", 12 "far", 14 any other); a text of fewer than two words gives slot 14 and no
// glyph.
IconSpec read_icon_description(std::string_view text, bool navigation);

// The built-in layout document of a name ("SA.json"); null when there is none.
const char* builtin_layout(const char* name);
