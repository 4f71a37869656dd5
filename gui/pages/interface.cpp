/*
 * Assembles the main window's tree of boxes and offers the operations that fill it and act on it
 * afterwards. The constructor links the long-lived members and gives the widget factory its frame
 * builders; BuildFrame then arranges the page area, menu panel and keypad as the frame options
 * ask. Widgets made along the way are registered through AddOwned, while containers hold plain
 * pointers to them. The destructor relies on this split: factory widgets go first, then the owned
 * list in order, then the remaining members.
 */
#include "gui/pages/interface.h"

#include <algorithm>

#include "gui/controls/keypad.h"
#include "gui/controls/text_box.h"
#include "gui/displays/boxes/mini_info.h"
#include "gui/pages/frame/frame_builders.h"
#include "gui/pages/frame_options.h"
#include "gui/pages/navigation/modal_page_button.h"
#include "gui/pages/navigation/page.h"
#include "gui/pages/preset_selector.h"
#include "gui/pages/widget_factory.h"
#include "gui/pages/widget_options.h"
#include "gui/widgets/colour_style.h"
#include "gui/widgets/gui_message.h"
#include "gui/widgets/gui_metrics.h"
#include "gui/widgets/screen_splitter.h"
#include "gui/widgets/scrollable_box.h"
#include "gui/widgets/theme.h"
#include "gui/widgets/widget_window.h"
#include "params/param.h"
#include "params/param_ids.h"
#include "settings/model.h"

namespace {
// Alt+Return or F11.
constexpr int kFullscreenMessage = 48;
}  // namespace

// Plain concatenation without a separator: parent "a/" and text "b" give "a/b", while a null
// parent gives "b".
std::string join_page_url(const std::string* parentUrl, const std::string& text) {
    return parentUrl ? *parentUrl + text : text;
}

Interface::Interface(GuiMetrics* metrics, Theme* theme, Model* model_)
    : InterfaceBase(metrics, theme, model_),
      navigation(&sources),
      popupSelector(&sources),
      warningHost(&sources, &overlayLayer),
      secondWarningHost(&sources, &overlayLayer),
      tooltip(&sources),
      topBar(&sources),
      factory(sources) {
    navigation.model = model_;
    InstallFrameBuilders();
    build_last_loaded_label(lastLoaded, &sources);
    warningHost.SetSizeStyle(&metrics->blockExtent);
    secondWarningHost.SetSizeStyle(&metrics->blockExtent);
    floatingLayer.SetColourStyle(&theme->transparent);
    pageArea.SetColourStyle(&theme->transparent);
    // The navigable pages show in the page area, wherever the frame puts it.
    pageArea.AddChild(&navigation);
    SetMessageHandler(MSG_PASTE, &pasteHandler);
    SetMessageHandler(kFullscreenMessage, &fullscreenHandler);
}

Interface::~Interface() {
    // The factory's widgets first, while the pages, groups and frame parts that hold them (and
    // that the navigation reaches as pages empty) are all still there.
    factory.DeleteWidgets();
    // Then the owned widgets, in the order they were made; each leaves its container and
    // its children as it goes.
    for (Box*& b : owned) {
        // Creation order means contents often go before their container: the menu navigator, for
        // example, is deleted before the scroller around it. Each slot is nulled at once, so the
        // list holds no pointer to a deleted box while later ones go.
        delete b;
        b = nullptr;
    }
    owned.clear();
    owned.shrink_to_fit();
    // Then the members, the label before its styles go.
    if (lastLoaded.label && lastLoaded.label->parent) lastLoaded.label->parent->RemoveChild(lastLoaded.label.get());
    lastLoaded.label.reset();
    // Detaches the member boxes while they still exist, before the compiler-generated part of the
    // destruction reaches them.
    RemoveAllChildren();
    ClearColourStyle();
}

void Interface::AssembleFrame() {
    InterfaceBase::AssembleFrame();
    floatingLayer.SetHitChildrenOnly(true);
    AddChild(&floatingLayer);
    if (lastLoaded.label) floatingLayer.AddChild(lastLoaded.label.get());
    floatingLayer.AddChild(&tooltip);
}

// Builds from the outside in, with container naming the box that receives the page content. With
// the default options (menu mode 1, no keypad) the main column gets the split, holding the menu
// panel and then the page area. With menu mode 2 and a keypad, it gets the keypad row, holding the
// split (page area, then menu panel) and after it the keypad.
void Interface::BuildFrame(const FrameOptions& options) {
    GuiMetrics* metrics = sources.metrics;
    Theme* theme = sources.theme;
    topBar.SetHosts(&navigation, &overlayLayer);
    topBar.Configure(options, model);
    Box* container = &mainColumn;
    if (options.keypad() != 0) {
        keypad = static_cast<Keypad*>(AddOwned(new Keypad(&sources)));
        // The factory gets the keypad before the base's BuildFrame runs at the end.
        factory.keypad = keypad;
        keypadRow = static_cast<OrderedMultiBox*>(AddOwned(new OrderedMultiBox(0)));
        keypadRow->SetAlignment(DISTRIBUTE_FROM_FIRST);
        mainColumn.AddChild(keypadRow);
        container = keypadRow;
    }
    const int32_t mode = options.menuMode();
    // Any other mode leaves the menu pointers unset, which is why later code tests menuPanel
    // before using them.
    if (mode == 1 || mode == 2) {
        menuNavigator = static_cast<MenuNavigator*>(AddOwned(new MenuNavigator(&navigation, true)));
        menuScroller = static_cast<ScrollableBox*>(AddOwned(new ScrollableBox(&sources, menuNavigator, 0)));
        miniInfo = static_cast<MiniInfo*>(AddOwned(new MiniInfo(sources, factory, model)));
        miniInfoScroller = static_cast<ScrollableBox*>(AddOwned(new ScrollableBox(&sources, miniInfo, 0)));
        menuPanel = static_cast<ScreenSplitter*>(AddOwned(new ScreenSplitter(&sources, 1)));
        pageSplit = static_cast<ScreenSplitter*>(AddOwned(new ScreenSplitter(&sources, 0)));
        menuScroller->SetColourStyle(&theme->menuBar);
        miniInfoScroller->SetColourStyle(&theme->menuBar);
        miniInfoScroller->SetStretch(4, 0);
        pageSplit->SetAlignment(DISTRIBUTE_FROM_FIRST);
        menuPanel->SetAlignment(DISTRIBUTE_FROM_LAST);
        menuPanel->AddChild(menuScroller);
        menuPanel->AddChild(miniInfoScroller);
        if (model)
            if (Param* hidden = model->GetParam(PARAM_NavMenu_Hidden)) hidden->SetEnabled(true);
        if (mode == 1) {
            pageSplit->AddChild(menuPanel);
            pageSplit->AddChild(&pageArea);
        } else {
            // Replaces the alignment set above, since the panel is now the last child instead of
            // the first.
            pageSplit->SetAlignment(DISTRIBUTE_FROM_LAST);
            pageSplit->AddChild(&pageArea);
            pageSplit->AddChild(menuPanel);
        }
        container->AddChild(pageSplit);
    } else {
        container->AddChild(&pageArea);
    }
    // Added only now, so that the keypad comes after the page content in the row.
    if (keypad) keypadRow->AddChild(keypad);
    floatingLayer.SetVisible(options.floatingLayer() == 1);
    if (keypadRow) keypadRow->SetSizeStyle(&metrics->blockExtent);
    if (menuPanel) {
        menuPanel->SetSizeStyle(&metrics->frameSplit);
        pageSplit->SetSizeStyle(&metrics->frameSplit);
        // The two column scroll containers: their offsets cap the minimum size, so the tree
        // scrolls instead of making the window taller than the screen.
        menuScroller->SetSizeStyle(&metrics->frameColumn);
        miniInfoScroller->SetSizeStyle(&metrics->frameColumn);
    }
    InterfaceBase::BuildFrame(options);
}

// Does nothing in a frame built without a menu panel.
void Interface::SetMenuVisible(bool visible) {
    if (menuPanel) menuPanel->SetVisible(visible);
}

void Interface::ResetPresetSelection() {
    // The last preset browser the factory made clears its filter list's selection.
    if (factory.presetBrowser) factory.presetBrowser->ResetBuiltInFilter();
    // An optional callback, run whether or not the factory has made a preset browser.
    if (presetSelectionReset) presetSelectionReset();
}

WarningHost* Interface::PopupHostFor(int32_t id) {
    // The close and cross warnings get a host of their own; every other id shares the first one.
    return id == PARAM_WARNING_CLOSE || id == PARAM_WARNING_CROSS ? &secondWarningHost : &warningHost;
}

void Interface::InstallFrameBuilders() {
    factory.popupSelector = &popupSelector;
    // The callback captures this interface, so it must not be called after the interface is gone.
    install_frame_builders(factory, &sources, &warningHost, [this](int32_t id) { return PopupHostFor(id); });
}

bool Interface::IsKeypadUnderPointer() { return keypad && keypad->IsUnderPointer(); }

TextBox* Interface::GetTooltip() { return &tooltip; }

bool Interface::NavigateToUrl(const char* url) {
    // Availability is checked first, so an unknown or null address leaves the current page alone
    // and the caller learns of it from the false result.
    if (!url || !navigation.IsUrlAvailable(url)) return false;
    navigation.NavigateToUrl(url);
    return true;
}

WidgetHolder::Filler* Interface::AddHolderFiller(WidgetHolder* holder, bool advanced) {
    if (!holder) return nullptr;
    GuiMetrics* m = sources.metrics;
    // The minimum size must lie along the holder's axis: a column (axis 1) takes the minimum
    // height, a row (axis 0) the minimum width.
    auto* filler = new WidgetHolder::Filler(holder->axis ? &m->rowMinHeight : &m->rowMinWidth);
    AddOwned(filler);
    holder->AddWidget(filler, advanced, nullptr, 1.0f);
    return filler;
}

WidgetGroup* Interface::AddWidgetGroup(WidgetHolder* holder, bool advanced) {
    if (!holder) return nullptr;
    // The group runs across its holder: inside a column (axis 1) it becomes a row (axis 0), and
    // the other way round.
    auto* group = new WidgetGroup(&sources, holder->menu, holder->axis ? 0 : 1, advanced);
    AddOwned(group);
    holder->AddWidget(group, advanced, nullptr, 1.0f);
    return group;
}

Page* Interface::AddTogglePageButton(Param* toggle, Param* pageTitle, WidgetHolder* holder, bool advanced,
                                     const WidgetPlacement& placement) {
    // The popup selector is reached through the holder's menu and page, so a gap in that chain
    // gives null and no button is made.
    if (!holder || !holder->menu || !holder->menu->page) return nullptr;
    PopupPageSelector* selector = holder->menu->page->GetPopupSelector();
    auto* button = new ModalPageButton(toggle, pageTitle, selector, placement.watched, placement.placement, true);
    holder->AddWidget(button, advanced, toggle, 1.0f);
    AddOwned(button);
    // The caller receives the page held by the button, not the button, which stays with the owned
    // widgets.
    return button->page;
}

void Interface::ShowDocumentWarning(const std::string& text) {
    GuiMetrics* m = sources.metrics;
    Theme* t = sources.theme;
    auto* message = static_cast<TextBox*>(AddOwned(new TextBox(&sources, 3, make_codepoints(text), TEXT_ELIDE, true, -1, -1)));
    auto* bar = static_cast<OrderedMultiBox*>(AddOwned(new OrderedMultiBox(0)));
    message->SetColourStyle(&t->warningText);
    bar->SetSizeStyle(&m->blockExtent);
    bar->SetColourStyle(&t->warningBar);
    bar->SetStretch(3, 0);
    bar->AddChild(message);
    // Under the top bar, over the mini warnings and the pages.
    std::vector<Box*> below;
    // The children are copied first because removing them changes the list being walked. Taking
    // them out and putting them back turns top bar, A, B into top bar, warning, A, B. A second
    // warning would land above the first, and documentWarning would then name the newer one.
    for (Box* c : mainColumn.children)
        if (c != &topBar) below.push_back(c);
    for (Box* c : below) mainColumn.RemoveChild(c);
    mainColumn.AddChild(bar);
    for (Box* c : below) mainColumn.AddChild(c);
    documentWarning = bar;
}

// The order of calls is also the order of deletion. Returning the same pointer lets callers
// create, register and cast in one expression; null is passed through without being registered.
Box* Interface::AddOwned(Box* box) {
    if (box) owned.push_back(box);
    return box;
}

ColourStyle* Interface::AddColourStyle(uint32_t rgb) {
    auto s = std::make_unique<ColourStyle>();
    // Forces the top byte to full, so 0x102030 becomes 0xFF102030 and whatever the caller had in
    // that byte is overwritten.
    s->SetBackgroundColour(0xFF000000u | rgb);
    s->SetBorderColour(0xFF000000u | rgb);
    styles.push_back(std::move(s));
    // The style is a separate heap object, so the returned pointer stays valid when the list
    // grows; the interface keeps ownership.
    return styles.back().get();
}

// Reports the message as unhandled when there is no window or the window declines the request.
bool Interface::OnPaste(WidgetWindow* window) { return window && window->RequestPaste(); }

bool Interface::OnFullscreen(WidgetWindow* window) {
    if (!window) return false;
    window->ToggleFullscreen();
    return true;
}
