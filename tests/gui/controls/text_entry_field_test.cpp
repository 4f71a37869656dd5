// The entry field through the window's messages: the edit cycle, the keys in one table of
// cases, repeated presses, the clipboard through the fake window, the keypad, a press elsewhere,
// and the window-wide links that must not outlive the field.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "gui/controls/control_rig.h"

using namespace controltest;

namespace {

// Drives a text field through messages sent to the fake window and checks its text, caret,
// selection and edit state. FieldRig::Make sets up a field and opens the window; a press on the
// field then starts the edit with the whole text selected, and the messages that follow change it.
// Most key behaviour is held as rows of key_cases, each a list of Steps replayed by one test,
// while the other tests cover commit and revert, repeated presses, clipboard and keypad. The
// pointer has to be placed before a press, because Press takes no position of its own. The fake
// window's clipboard, the keypad and the static WidgetWindow::editingField are shared state that
// the tests read back.
struct Step {
    int message;
    bool shift = false;
    bool control = false;
    uint32_t character = 0;
};

// For ASCII only: where char is signed, a byte above 0x7F would be sign-extended into a huge code
// point.
Step ch(char c) { return Step{MSG_CHARACTER, false, false, static_cast<uint32_t>(c)}; }
Step key(int m) { return Step{m}; }
Step shifted(int m) { return Step{m, true}; }
Step ctrl(int m) { return Step{m, false, true}; }

struct KeyCase {
    const char* name;
    const char* text;       // the committed text before the edit
    int32_t maxChars;
    bool fixedLength;
    bool multiLine;
    std::vector<Step> steps;  // after the first press (all selected, caret at the end)
    const char* shown;
    // Caret and selection count code points from the start of the whole text, with a newline
    // counting as one.
    int32_t caret;
    CharRange selection;  // (-1, -1): none
};

const CharRange kNone{-1, -1};

const std::vector<KeyCase>& key_cases() {
    // In the column case the text has 12 code points and its lines start at 0, 5 and 8. Home and
    // two ups lead 12, 8, 5, 0, and three rights reach column 3. Down stops at 7, the end of the
    // two-character line, yet the next down lands on 8 + 3 = 11, so the column wanted is
    // remembered rather than retaken from the shortened position. In the shrinking case the caret
    // goes 4, 3, 2, 3 while the anchor stays at 4, which leaves the range 3 to 4.
    static const std::vector<KeyCase> cases = {
        {"typing replaces the selected text", "abc", 10, false, false, {ch('x'), ch('y')}, "xy", 2, kNone},
        {"left collapses the selection to its start", "abc", 10, false, false, {key(MSG_KEY_LEFT)}, "abc", 0, kNone},
        {"right collapses it to its end", "abc", 10, false, false, {key(MSG_HOME), shifted(MSG_KEY_RIGHT), key(MSG_KEY_RIGHT)}, "abc", 1, kNone},
        {"shift extends and shrinks", "abcd", 10, false, false,
         {key(MSG_END), shifted(MSG_KEY_LEFT), shifted(MSG_KEY_LEFT), shifted(MSG_KEY_RIGHT)}, "abcd", 3, CharRange{3, 4}},
        {"shift back to the anchor leaves no selection", "abcd", 10, false, false,
         {key(MSG_END), shifted(MSG_KEY_LEFT), shifted(MSG_KEY_RIGHT)}, "abcd", 4, kNone},
        {"control moves by words", "one two three", 20, false, false, {key(MSG_END), ctrl(MSG_KEY_LEFT), ctrl(MSG_KEY_LEFT)}, "one two three", 4, kNone},
        {"control right goes to the word end", "one two", 20, false, false, {key(MSG_HOME), ctrl(MSG_KEY_RIGHT)}, "one two", 3, kNone},
        {"home then shift end selects the line", "ab cd", 10, false, false, {key(MSG_HOME), shifted(MSG_END)}, "ab cd", 5, CharRange{0, 5}},
        {"shift home from the end", "ab cd", 10, false, false, {key(MSG_END), shifted(MSG_HOME)}, "ab cd", 0, CharRange{0, 5}},
        {"backspace and delete", "abcd", 10, false, false,
         {key(MSG_END), key(MSG_BACKSPACE), key(MSG_HOME), key(MSG_DELETE)}, "bc", 0, kNone},
        {"control backspace removes a word", "one two", 20, false, false, {key(MSG_END), ctrl(MSG_BACKSPACE)}, "one ", 4, kNone},
        {"backspace on the selection removes it", "abc", 10, false, false, {key(MSG_BACKSPACE)}, "", 0, kNone},
        {"select all", "abc", 10, false, false, {key(MSG_HOME), key(MSG_SELECT_ALL)}, "abc", 3, CharRange{0, 3}},
        {"nothing can be typed with maxChars 0", "", 0, false, false, {ch('a')}, "", 0, kNone},
        {"a full field refuses a key", "abc", 3, false, false, {key(MSG_HOME), ch('x')}, "abc", 0, kNone},
        {"a full fixed-length field pushes the last character out", "abc", 3, true, false, {key(MSG_HOME), ch('x')}, "xab", 1, kNone},
        {"at the end a full fixed-length field refuses", "abc", 3, true, false, {key(MSG_END), ch('x')}, "abc", 3, kNone},
        {"a fixed-length field of maxChars 0 loses nothing", "abc", 0, true, false, {key(MSG_HOME), ch('x')}, "abc", 0, kNone},
        {"up and down keep the column", "abcd\nef\nghij", 20, false, true,
         {key(MSG_HOME), key(MSG_KEY_UP), key(MSG_KEY_UP), key(MSG_KEY_RIGHT), key(MSG_KEY_RIGHT), key(MSG_KEY_RIGHT),
          key(MSG_KEY_DOWN), key(MSG_KEY_DOWN)},
         "abcd\nef\nghij", 11, kNone},
        {"down on the last line stays", "ab\ncd", 20, false, true, {key(MSG_END), key(MSG_KEY_DOWN)}, "ab\ncd", 5, kNone},
        {"up on the first line stays", "ab\ncd", 20, false, true, {key(MSG_KEY_LEFT), key(MSG_KEY_UP)}, "ab\ncd", 0, kNone},
        {"control left stops at a line start", "ab\ncd", 20, false, true,
         {key(MSG_END), key(MSG_HOME), ctrl(MSG_KEY_LEFT)}, "ab\ncd", 3, kNone},
        {"plain left crosses the newline", "ab\ncd", 20, false, true, {key(MSG_END), key(MSG_HOME), key(MSG_KEY_LEFT)}, "ab\ncd", 2, kNone},
        {"shift return inserts a newline in a multi-line field", "ab", 20, false, true,
         {key(MSG_END), shifted(MSG_RETURN), ch('c')}, "ab\nc", 4, kNone},
        {"the newline respects maxChars", "ab", 2, false, true, {key(MSG_END), shifted(MSG_RETURN)}, "ab", 2, kNone},
    };
    return cases;
}

struct FieldRig : ControlRig {
    // The caller owns the returned field; root is handed only a raw pointer. A test that makes
    // several fields in turn removes each from root before making the next.
    std::unique_ptr<TextEntryField> Make(const char* text, int32_t maxChars, bool fixedLength, bool multiLine) {
        auto f = std::make_unique<TextEntryField>(&sources, fixedLength, multiLine);
        // The limit restricts edits, not the text set by code: one table case sets "abc" with a
        // limit of 0 and expects all three characters to stay.
        f->SetMaxChars(maxChars, maxChars);
        f->SetText(text, false);
        root.AddChild(f.get());
        Open();
        return f;
    }
    CharRange Sel(const TextEntryField& f) { return f.Selection(); }
};

TEST_F(FieldRig, KeysEditAsTheTableSays) {
    for (const KeyCase& c : key_cases()) {
        SCOPED_TRACE(c.name);
        auto f = Make(c.text, c.maxChars, c.fixedLength, c.multiLine);
        PointAt(*f, 0);
        ASSERT_TRUE(Press());
        ASSERT_TRUE(f->editing);
        const auto n = static_cast<int32_t>(f->codepoints.size());
        EXPECT_EQ(f->caretIndex, n);
        // An empty text has nothing to select, so the first press reports no selection rather than
        // the range 0 to 0. The extra parentheses keep the comma inside the braces from splitting
        // the macro's arguments.
        EXPECT_EQ(Sel(*f), (n > 0 ? CharRange{0, n} : kNone));
        // Send must return true even for keys that change nothing, such as a character refused by
        // a full field: during an edit the field consumes them, so they do not reach other
        // widgets.
        for (const Step& s : c.steps) EXPECT_TRUE(Send(s.message, s.shift, s.control, s.character));
        EXPECT_EQ(utf8_of(f->codepoints), c.shown);
        EXPECT_EQ(f->caretIndex, c.caret);
        EXPECT_EQ(Sel(*f), c.selection);
        // A text that starts out longer than the limit may keep its length but not grow. Counting
        // bytes with strlen works here because the table's texts are ASCII.
        EXPECT_LE(static_cast<int32_t>(f->codepoints.size()), std::max<int32_t>(c.maxChars, static_cast<int32_t>(strlen(c.text))));
        root.RemoveChild(f.get());
    }
}

TEST_F(FieldRig, EscapeRevertsReturnCommits) {
    auto f = Make("abc", 10, false, false);
    PointAt(*f, 1);
    Press();
    Type("xy");
    EXPECT_TRUE(Send(MSG_ESCAPE));
    EXPECT_FALSE(f->editing);
    // This is the caret value of an idle field, well outside the range of real positions.
    EXPECT_EQ(f->caretIndex, -1000);
    EXPECT_EQ(utf8_of(f->codepoints), "abc");
    EXPECT_FALSE(Send(MSG_CHARACTER, false, false, 'q'));  // idle: keys go on to other widgets
    // The pointer has not moved since the first press, so this opens the edit again with "abc"
    // selected, and the typed "xy" replaces it.
    Press();
    Type("xy");
    EXPECT_TRUE(Send(MSG_RETURN));
    EXPECT_FALSE(f->editing);
    EXPECT_EQ(utf8_of(f->committedText), "xy");
    EXPECT_EQ(utf8_of(f->codepoints), "xy");
}

TEST_F(FieldRig, FivePressesCycleCaretWordLineAllCaret) {
    auto f = Make("one two\nthree", 30, false, true);
    PointAt(*f, 5);
    Press();  // opens the edit: all selected
    ASSERT_TRUE(f->editing);
    // Index 5 lies in the second word, which spans 4 to 7; the first line spans 0 to 7 without its
    // newline, and the whole text has 13 code points. The opening press is not part of the cycle,
    // so the list starts with the plain caret, and the fifth press returns to it.
    const std::vector<std::pair<int32_t, CharRange>> expected = {
        {5, kNone}, {7, CharRange{4, 7}}, {7, CharRange{0, 7}}, {13, CharRange{0, 13}}, {5, kNone}};
    for (size_t k = 0; k < expected.size(); ++k) {
        SCOPED_TRACE(k);
        Press();
        EXPECT_EQ(f->caretIndex, expected[k].first);
        EXPECT_EQ(Sel(*f), expected[k].second);
    }
}

TEST_F(FieldRig, PressElsewhereCommitsAChangeAndRevertsACaretMove) {
    auto f = Make("abc", 10, false, false);
    PointAt(*f, 0);
    Press();
    Send(MSG_HOME);
    Send(MSG_DELETE);
    PointOutside();
    // The press is not consumed, so it stays available to whatever lies under the pointer, but it
    // still ends the edit. Deleting the first character changed the text, so "bc" is committed.
    EXPECT_FALSE(Press());
    EXPECT_FALSE(f->editing);
    EXPECT_EQ(utf8_of(f->committedText), "bc");

    PointAt(*f, 0);
    Press();
    // Only the caret moves in this edit, so both the shown and the committed text must still be
    // "bc" afterwards.
    Send(MSG_HOME);
    Send(MSG_KEY_RIGHT);
    PointOutside();
    Press();
    EXPECT_FALSE(f->editing);
    EXPECT_EQ(utf8_of(f->codepoints), "bc");
    EXPECT_EQ(utf8_of(f->committedText), "bc");
}

TEST_F(FieldRig, PasteKeepsWithinMaxCharsCountingCodePoints) {
    struct PasteCase {
        const char* name;
        const char* text;
        int32_t maxChars;
        bool fixedLength;
        int homeFirst;  // caret to the start before pasting
        const char* expected;
    };
    // The clipboard holds five code points in eight bytes, so a limit counted in bytes would give
    // other results. With "abc" and a limit of 6 there is room for three, hence "caf"; with "ab"
    // and 4 there is room for two, inserted at the start. A full fixed-length field does not push
    // characters out for a paste as it does for a typed key.
    const PasteCase cases[] = {
        {"three free places take three code points", "abc", 6, false, 0, "abccaf"},
        {"a full fixed-length field takes nothing", "abc", 3, true, 1, "abc"},
        {"a fixed-length field with room takes what fits", "ab", 4, true, 1, "caab"},
        {"an empty field", "", 10, false, 0, "caf\xc3\xa9\xe2\x82\xac"},
    };
    for (const PasteCase& c : cases) {
        SCOPED_TRACE(c.name);
        window.clipboard = cps("caf\xc3\xa9\xe2\x82\xac");
        window.clipboardOwned = true;
        auto f = Make(c.text, c.maxChars, c.fixedLength, false);
        PointAt(*f, 0);
        Press();
        // Either key drops the selection made by the first press, so the room for the paste is the
        // limit minus the whole existing text.
        Send(c.homeFirst ? MSG_HOME : MSG_END);
        EXPECT_TRUE(Send(MSG_PASTE_READY));
        EXPECT_EQ(f->codepoints, cps(c.expected));
        EXPECT_LE(static_cast<int32_t>(f->codepoints.size()), std::max<int32_t>(c.maxChars, static_cast<int32_t>(strlen(c.text))));
        root.RemoveChild(f.get());
    }
}

TEST_F(FieldRig, CopyCutAndTheMaskedField) {
    auto f = Make("secret", 10, false, false);
    EXPECT_FALSE(Send(MSG_COPY));  // idle
    PointAt(*f, 0);
    Press();
    EXPECT_TRUE(Send(MSG_COPY));
    EXPECT_EQ(window.clipboard, cps("secret"));
    Send(MSG_END);
    EXPECT_FALSE(Send(MSG_COPY));  // no selection: on to other widgets
    Send(MSG_SELECT_ALL);
    // Emptied so that the check below can tell a refused copy or cut from the text left by the
    // earlier copy.
    window.clipboard.clear();
    // Masking is switched on during the edit with everything selected, so the refusals come from
    // the mask and not from a missing selection.
    f->SetMasked(true);
    EXPECT_FALSE(Send(MSG_COPY));
    EXPECT_FALSE(Send(MSG_CUT));
    EXPECT_TRUE(window.clipboard.empty());
    EXPECT_EQ(utf8_of(f->codepoints), "secret");
    f->SetMasked(false);
    EXPECT_TRUE(Send(MSG_CUT));
    EXPECT_EQ(window.clipboard, cps("secret"));
    EXPECT_TRUE(f->codepoints.empty());
}

TEST_F(FieldRig, KeypadKeysActAsTheirKeyboardKeys) {
    // Each sequence runs once from the keyboard and once from the keypad; the field's state after
    // every step must agree.
    struct State {
        CodePoints shown;
        int32_t caret;
        bool editing;
        CodePoints committed;
        // Compares all four members, so a difference in text, caret, edit state or committed text
        // fails the step.
        bool operator==(const State&) const = default;
    };
    auto keyOf = [&](uint32_t glyph) -> Key* {
        for (Key* k : keypad->keys)
            if (k->Glyph() == glyph) return k;
        return nullptr;
    };
    // (message, typed character) and the glyph of the keypad key with the same effect.
    struct Stroke {
        int message;
        uint32_t character;
        uint32_t glyph;
    };
    // Each sequence ends with return or escape, since the checks after the loop expect the edit to
    // be over and the keypad released. In the first, "7" replaces the selected "12", then come
    // "78", "7" again after backspace, and the commit of "7".
    const std::vector<std::vector<Stroke>> sequences = {
        {{MSG_CHARACTER, '7', '7'}, {MSG_CHARACTER, '8', '8'}, {MSG_BACKSPACE, 0, 0xf55a}, {MSG_RETURN, 0, 0xf00c}},
        {{MSG_CHARACTER, '7', '7'}, {MSG_ESCAPE, 0, 0xf00d}},
        {{MSG_CHARACTER, '-', '-'}, {MSG_CHARACTER, '.', '.'}, {MSG_CHARACTER, '0', '0'}, {MSG_RETURN, 0, 0xf00c}},
    };
    for (size_t n = 0; n < sequences.size(); ++n) {
        SCOPED_TRACE(n);
        std::vector<State> fromKeys;
        {
            auto f = Make("12", 10, false, false);
            PointAt(*f, 0);
            Press();
            for (const Stroke& s : sequences[n]) {
                Send(s.message, false, false, s.character);
                // Recorded after each stroke rather than once at the end, so a mismatch is
                // reported at the step where the two ways part.
                fromKeys.push_back(State{f->codepoints, f->caretIndex, f->editing, f->committedText});
            }
            root.RemoveChild(f.get());
        }
        auto f = Make("12", 10, false, false);
        // The keypad has to be linked before the press, because starting the edit is what makes
        // this field its target and shows it.
        f->SetKeypad(keypad.get());
        PointAt(*f, 0);
        Press();
        EXPECT_EQ(keypad->target, f.get());
        EXPECT_FALSE(keypad->hiddenByCode);
        for (size_t k = 0; k < sequences[n].size(); ++k) {
            Key* key = keyOf(sequences[n][k].glyph);
            ASSERT_NE(key, nullptr);
            EXPECT_TRUE(key->Click(&window));
            EXPECT_EQ((State{f->codepoints, f->caretIndex, f->editing, f->committedText}), fromKeys[k]) << k;
        }
        EXPECT_EQ(keypad->target, nullptr);  // the edit ended: the keypad hides
        EXPECT_TRUE(keypad->hiddenByCode);
        root.RemoveChild(f.get());
    }
    // With the target already cleared, setting none again reports no change.
    EXPECT_FALSE(keypad->SetTarget(nullptr));
    // With no target a key changes nothing.
    keyOf('7')->Click(&window);
}

TEST_F(FieldRig, WindowWideLinksDoNotOutliveTheField) {
    auto f = Make("abc", 10, false, false);
    f->SetKeypad(keypad.get());
    PointAt(*f, 0);
    Press();
    ASSERT_EQ(keypad->target, f.get());
    ASSERT_EQ(WidgetWindow::editingField, f.get());
    ASSERT_TRUE(menu->IsRegistered(CA_PASTE, f.get()));
    // Kept because f.get() is null after the reset. The pointer serves only as a lookup value for
    // the menu and must not be dereferenced once the field is gone.
    Box* const address = f.get();
    f.reset();
    EXPECT_EQ(keypad->target, nullptr);
    EXPECT_TRUE(keypad->hiddenByCode);
    EXPECT_EQ(WidgetWindow::editingField, nullptr);
    EXPECT_FALSE(menu->IsRegistered(CA_PASTE, address));
    EXPECT_FALSE(menu->IsRegistered(CA_COPY, address));

    // The keypad going first leaves no link in the field.
    auto g = Make("abc", 10, false, false);
    g->SetKeypad(keypad.get());
    // Here the order of destruction is reversed: the field outlives its keypad, must have its
    // pointer cleared, and must still open an edit on a press without one.
    keypad.reset();
    EXPECT_EQ(g->keypad, nullptr);
    PointAt(*g, 0);
    EXPECT_TRUE(Press());
}

}  // namespace
