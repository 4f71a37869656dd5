/*
 * Builds a column of key rows and turns a click on a key into an edit call on one text field. A
 * click runs the key's action, which is one of four functions stored in the keypad, and that
 * function forwards to whichever field is in target at that moment. SetTarget chooses the field
 * and shows or hides the keypad with it. Fields register through Remember and leave through
 * Forget, so neither side keeps a pointer to the other after it is destroyed.
 */
#include "gui/controls/keypad.h"

#include <algorithm>

#include "gui/controls/text_entry_field.h"
#include "gui/pages/visual_sources.h"
#include "gui/widgets/gui_message.h"
#include "gui/widgets/gui_metrics.h"
#include "gui/widgets/text.h"
#include "gui/widgets/theme.h"
#include "gui/widgets/widget_window.h"

namespace {

constexpr int kDigitFont = 6;
constexpr int kCommandFont = 19;

}  // namespace

Key::Key(VisualSources* s, int64_t iconCode, const KeyAction* action, bool useDigitColour)
    : ThickButton(s, iconCode, CodePoints{}, nullptr, false, 1), keyAction(action) {
    callback = &clickHandler;
    SetSizeStyle(&s->metrics->keypadKey);
    if (useDigitColour && icon) icon->SetColourStyle(&s->theme->blockText);
}

bool Key::OnClick() {
    // The action belongs to the keypad and is only pointed to. The second test covers an empty
    // function, since calling an empty std::function throws.
    if (keyAction && *keyAction) (*keyAction)(this);
    return true;
}

uint32_t Key::Glyph() const { return icon ? static_cast<uint32_t>(icon->content->codePoint) : 0; }

Keypad::Keypad(VisualSources* s) : OrderedMultiBox(1) {
    // The actions capture this and the keys hold the addresses of these members, so a keypad must
    // stay at one place in memory. With no target they do nothing.
    typeAction = [this](Key* key) {
        if (!target) return;
        WidgetWindow* w = WidgetWindow::Current();
        if (!w) return;
        // OnCharacter receives only the window, so the character has to be stored there before the
        // call.
        w->typedCharacter = key->Glyph();
        target->OnCharacter(w);
    };
    backspaceAction = [this](Key*) {
        if (target) target->OnBackspace(WidgetWindow::Current());
    };
    acceptAction = [this](Key*) {
        if (target) target->OnReturn(nullptr);
    };
    cancelAction = [this](Key*) {
        if (target) target->OnEscape(WidgetWindow::Current());
    };
    SetSizeStyle(&s->metrics->popupPanel);
    SetColourStyle(&s->theme->pageBackground);
    SetStretch(4, 3);
    SetMessageHandler(MSG_LEFT_DOWN, &pressGuard);
    const char* digitRows[4] = {"789", "456", "123", "-0."};
    for (const char* keysOfRow : digitRows) {
        auto* row = new OrderedMultiBox(0);
        row->SetSizeStyle(&s->metrics->blockSpacing);
        row->SetAlignment(DISTRIBUTE_EQUAL);
        for (const char* c = keysOfRow; *c; ++c) {
            // '-' and '.' are not digits, so their icons keep their default colour, though they
            // type through the same action.
            const bool digit = *c >= '0' && *c <= '9';
            Key* key = new Key(s, make_icon_spec(kDigitFont, *c), &typeAction, digit);
            keys.push_back(key);
            row->AddChild(key);
        }
        rows.push_back(row);
        AddChild(row);
    }
    auto* commands = new OrderedMultiBox(0);
    commands->SetSizeStyle(&s->metrics->blockSpacing);
    cancelKey = new Key(s, make_icon_spec(kCommandFont, 0xf00d), &cancelAction, false);
    Key* back = new Key(s, make_icon_spec(kCommandFont, 0xf55a), &backspaceAction, false);
    acceptKey = new Key(s, make_icon_spec(kCommandFont, 0xf00c), &acceptAction, false);
    if (cancelKey->icon) cancelKey->icon->SetColourStyle(&s->theme->redContent);
    if (acceptKey->icon) acceptKey->icon->SetColourStyle(&s->theme->greenContent);
    for (Key* key : {cancelKey, back, acceptKey}) {
        keys.push_back(key);
        commands->AddChild(key);
    }
    rows.push_back(commands);
    AddChild(commands);
    // Starts hidden to match the null target; SetTarget makes it visible.
    Hide();
}

Keypad::~Keypad() {
    // Cut the links first, so that a field destroyed later does not call Forget on a keypad that
    // is gone.
    for (TextEntryField* f : users) f->keypad = nullptr;
    users.clear();
    for (Key* k : keys) delete k;
    for (OrderedMultiBox* r : rows) delete r;
}

bool Keypad::SetTarget(TextEntryField* field) {
    if (field == target) return false;
    target = field;
    SetVisible(field != nullptr);
    return true;
}

void Keypad::Remember(TextEntryField* field) {
    if (std::find(users.begin(), users.end(), field) == users.end()) users.push_back(field);
}

void Keypad::Forget(TextEntryField* field) {
    users.erase(std::remove(users.begin(), users.end(), field), users.end());
    // Dropping the target also hides the keypad, and a later key press finds null instead of a
    // departed field.
    if (target == field) SetTarget(nullptr);
}
