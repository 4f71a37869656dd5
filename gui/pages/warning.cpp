/*
 * Builds a popup panel around a parameter, keeps it in or out of the host's column as the
 * parameter is shown or hidden, and hides the parameter on Escape or a close-icon press. Control
 * runs in a circle through the parameter: Dismiss only calls Show(false), and the panel leaves the
 * column when UpdateHiddenState next finds hiddenByModel set. The base class builds the header and
 * the message; Warning and Question then append their buttons to the shared body, and their
 * destructors take those out before the base unlinks the rest.
 */
#include "gui/pages/warning.h"

#include <cstdint>

#include "gui/controls/param_switch.h"
#include "gui/pages/frame/warning_host.h"
#include "gui/pages/visual_sources.h"
#include "gui/widgets/gui_message.h"
#include "gui/widgets/gui_metrics.h"
#include "gui/widgets/theme.h"
#include "gui/widgets/widget_window.h"
#include "params/p_popup.h"
#include "params/param_control.h"

namespace {

constexpr int kTitleFont = 4;
constexpr int kMessageFont = 2;
constexpr int kCloseIconFont = 17;
constexpr int32_t kCloseGlyph = 0xF00D;
constexpr int kSilenceSwitchFont = 11;

// The constructor's initialisers call these helpers before anything tests popup, so null has to
// yield empty text here and a room of -1 below.
template <class P>
std::string title_of(P* popup) {
    return popup ? popup->Title() : std::string();
}

template <class P>
std::string message_of(P* popup) {
    return popup ? popup->Message() : std::string();
}

// The title keeps room for what its storage holds; the message for half as much again, so that
// a longer message set later is laid out without new glyph storage.
template <class P>
int32_t title_room(P* popup) {
    return popup ? static_cast<int32_t>(popup->TitleCapacity()) : -1;
}

template <class P>
int32_t message_room(P* popup) {
    if (!popup) return -1;
    const auto capacity = static_cast<int32_t>(popup->MessageCapacity());
    // The half is rounded up: a capacity of 15 gives 15 + 8 = 23, one of 30 gives 30 + 15 = 45.
    return capacity + (capacity + 1) / 2;
}

}  // namespace

// Member order in the class matters here: closeIconCursorHandler and messageScroller receive the
// addresses of closeIcon and message, which are declared earlier and so already exist.
template <class P>
KZ_Popup<P>::KZ_Popup(VisualSources* s, P* popup, WarningHost* host_)
    : OrderedMultiBox(1),
      host(host_),
      title(s, kTitleFont, make_codepoints(title_of(popup).c_str()), TEXT_FIXED, true, 0, title_room(popup)),
      closeIcon(s->metrics, make_icon_spec(kCloseIconFont, kCloseGlyph), true),
      closeIconCursorHandler(&closeIcon, &Box::ApplyCursor),
      message(s, kMessageFont, make_codepoints(message_of(popup).c_str()), TEXT_WRAP, true, 0, message_room(popup)),
      messageScroller(s, &message, 0) {
    GuiMetrics* m = s->metrics;
    Theme* t = s->theme;

    closeIcon.SetMessageHandler(MSG_LEFT_DOWN, &closeIconHandler);
    closeIcon.SetMessageHandler(MSG_POINTER_MOVE, &closeIconCursorHandler);
    closeIcon.SetCursorShape(CURSOR_HAND);
    closeIcon.SetSizeStyle(&m->iconSquare);
    closeIcon.SetColourStyle(&t->popupIcon);

    headerRow.SetColourStyle(&t->titleBarBackground);
    headerRow.SetAlignment(DISTRIBUTE_FROM_FIRST);
    headerRow.AddChild(&title);
    headerRow.AddChild(&closeIcon);

    messageScroller.SetSizeStyle(&m->popupScroll);
    messageScroller.ApplyStyle(&m->pageScroll);
    body.AddChild(&messageScroller);

    controller = new ParamController<P>(popup, this);
    // Starts hidden, so that the popup stays out of the column until an evaluation clears the
    // flag.
    SetHiddenByModel(true);
    if (host) host->RegisterPopup();

    message.SetColourStyle(&t->blockText);
    title.SetColourStyle(&t->titleBarText);
    title.SetStretch(3, 3);
    body.SetSizeStyle(&m->blockPanel);
    body.SetColourStyle(&t->blockCard);
    // The same panel as a popup page.
    SetSizeStyle(&m->popupPanel);
    SetColourStyle(&t->blockBackground);

    Box::AddChild(&headerRow);
    Box::AddChild(&body);
    SetMessageHandler(MSG_ESCAPE, &dismissHandler);
    // Refresh comes last, when the children, styles and handlers are in place. It still runs
    // inside the base constructor, so a virtual call made from it stops at this class, and the
    // buttons of Warning or Question do not exist yet.
    controller->Refresh();
}

template <class P>
KZ_Popup<P>::~KZ_Popup() {
    // The link goes first, so that no refresh reaches the parts being destroyed.
    delete paramControl;
    // Popup() tests this pointer, so from here on UpdateValue and Dismiss find no parameter.
    controller = nullptr;
    // Out of the host before the parts leave, so that no re-evaluation places the popup again.
    WarningHost* h = host;
    // UpdateHiddenState returns early on a null host; the local copy is still needed to lower the
    // count.
    host = nullptr;
    if (parent) parent->RemoveChild(this);
    if (h) --h->registeredPopups;
    // The parts are members, destroyed after this body has run. Unlinking them first leaves no
    // parent holding a pointer to a destroyed child.
    RemoveChild(&body);
    RemoveChild(&headerRow);
    body.RemoveChild(&messageScroller);
    headerRow.RemoveChild(&closeIcon);
    headerRow.RemoveChild(&title);
}

template <class P>
P* KZ_Popup<P>::Popup() {
    return controller ? controller->GetTyped() : nullptr;
}

template <class P>
bool KZ_Popup<P>::UpdateHiddenState(bool relayoutParent) {
    const bool changed = OrderedMultiBox::UpdateHiddenState(relayoutParent);
    if (!host || !host->column) return changed;
    // parent doubles as the mark for being in the column: the popup joins only without one and
    // leaves only with one, so repeated evaluations in the same state move nothing. The move
    // itself is not reported; the result is the base's alone.
    if (!hiddenByModel && !parent) {
        // Below the popups shown before; whatever floats in the overlay layer closes.
        host->column->AddChild(this);
        if (host->overlayLayer) host->overlayLayer->DispatchMessage(MSG_ESCAPE, nullptr);
    } else if (hiddenByModel && parent) {
        parent->RemoveChild(this);
    }
    return changed;
}

template <class P>
void KZ_Popup<P>::UpdateValue() {
    if (P* p = Popup()) {
        title.SetText(p->Title(), false);
        message.SetText(p->Message(), false);
    }
}

template <class P>
bool KZ_Popup<P>::UpdatePreferredSize() {
    // A minWidth of 120 gives a fixed width of 360, with the height left as it was. The base
    // computation runs only without a style or when SetFixedSize returns false.
    if (sizeStyle && SetFixedSize(Point{3 * sizeStyle->minWidth, fixedSize.y})) return true;
    return OrderedMultiBox::UpdatePreferredSize();
}

template <class P>
bool KZ_Popup<P>::Dismiss(WidgetWindow*) {
    if (P* p = Popup()) p->Show(false);
    return true;
}

template <class P>
bool KZ_Popup<P>::OnCloseIconPress(WidgetWindow* window) {
    if (!closeIcon.AcquirePointerGrab(window)) return false;
    return Dismiss(window);
}

// The header declares these two instantiations extern because the template bodies live here; a
// popup of another parameter type needs a line in both places.
template class KZ_Popup<PWarning>;
template class KZ_Popup<PQuestion>;

// ---- Warning ----

Warning::Warning(VisualSources* s, PWarning* popup, WarningHost* host)
    : KZ_Popup<PWarning>(s, popup, host), closeButton(s, popup ? &popup->closeAnswer : nullptr, nullptr, 0) {
    closeButton.SetColourStyle(&s->theme->fieldFrame);
    // hasChoice is read once, so a later change neither adds nor removes the switch. The switch
    // goes in before the close button, which stays the last child of the body.
    if (popup && popup->hasChoice) {
        silenceSwitch =
            new ParamSwitch<PWarning>(s, popup, SwitchIconOptions{kSilenceSwitchFont, false, 0xF14A, 0xF0C8});
        silenceSwitch->SetColourStyle(&s->theme->transparent);
        silenceSwitch->SetStretch(4, 3);
        body.AddChild(silenceSwitch);
    }
    body.AddChild(&closeButton);
}

// Runs before the base destructor, while body still exists. The close button is a member and is
// only unlinked; the switch is owned and also deleted.
Warning::~Warning() {
    body.RemoveChild(&closeButton);
    if (silenceSwitch) body.RemoveChild(silenceSwitch);
    delete silenceSwitch;
    silenceSwitch = nullptr;
}

// ---- Question ----

Question::Question(VisualSources* s, PQuestion* popup, WarningHost* host) : KZ_Popup<PQuestion>(s, popup, host) {
    if (!popup) return;
    // The buttons mirror the answers as they are now; answers added to the popup later get none.
    answerButtons.reserve(popup->answers.size());
    for (const auto& answer : popup->answers) {
        auto* button = new FlatButton(s, answer.get(), nullptr, 0);
        button->SetColourStyle(&s->theme->fieldFrame);
        answerButtons.push_back(button);
        body.AddChild(button);
    }
}

Question::~Question() {
    for (Button*& b : answerButtons) {
        // body outlives this destructor, so each button is unlinked before it is deleted;
        // otherwise body would keep a dangling child.
        body.RemoveChild(b);
        delete b;
        b = nullptr;
    }
    answerButtons.clear();
}
