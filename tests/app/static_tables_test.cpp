/*
 * Checks the constants, texts and tables the program has before any instance runs, the UTF-8
 * decoder, and what the static set-up leaves behind. The first cases only read shared objects and
 * expect them in their initial state. The last one changes the working folder and process-wide
 * flags, so it resets the flags before each row and once more at the end.
 */
#include "app/file_constants.h"
#include "app/process_entry.h"
#include "app/process_modes.h"
#include "settings/declarations/option_lists.h"
#include "settings/declarations/parameter_tree.h"
#include "support/test_support.h"

#include <clocale>

#include <gtest/gtest.h>

namespace {

TEST(FileConstants, UnsetPointsAndPointerState) {
    EXPECT_EQ(kUnsetPoint, (UnsetPoint{-1000, -1000}));
    for (const UnsetPoint* p : {&option_list_unset_point, &option_list_scroll_unset_point, &tree_unset_point,
                                &caret_unset_point, &drawing_unset_point})
        EXPECT_EQ(*p, kUnsetPoint);
    EXPECT_EQ(pointer_tracking.anchor, kUnsetPoint);
    EXPECT_EQ(pointer_tracking.last_press_time_ns, 0);
    EXPECT_EQ(pointer_tracking.last_move_time_ns, 0);
    for (Box* b : pointer_tracking.widgets) EXPECT_EQ(b, nullptr);
    EXPECT_EQ(pointer_tracking.last_x, 0.0f);
}

TEST(FileConstants, CodePointTexts) {
    EXPECT_EQ(previous_page_tip(), U"Previous page (Alt + Left)");
    EXPECT_EQ(next_page_tip(), U"Next page (Alt + Right)");
    EXPECT_EQ(ellipsis_text(), (std::u32string{46, 46, 46}));
    EXPECT_EQ(dropdown_empty_entry_text(), U"-- nothing entered --");
    EXPECT_EQ(option_list_empty_entry_text(), U"-- nothing entered --");
    // The texts are equal but must be two objects, so each function has to return a reference to
    // its own.
    EXPECT_NE(&dropdown_empty_entry_text(), &option_list_empty_entry_text());
}

TEST(FileConstants, Utf8Decoding) {
    struct Case {
        std::string in;
        std::u32string out;
    };
    // A valid sequence gives one code point: E2 82 AC is 0x2000 + 0x80 + 0x2C = U+20AC. In a
    // broken one each rejected byte gives its own U+FFFD and decoding resumes at the next byte, so
    // the text after it survives. The literal after \xFF is split because the escape would
    // otherwise take the "a" as a further hex digit.
    const Case cases[] = {
        {"", U""},
        {"abc", U"abc"},
        {"\xC3\x84", U"\u00C4"},
        {"\xE2\x82\xAC 5", U"\u20AC 5"},
        {"\xF0\x9F\x8E\xB5", U"\U0001F3B5"},
        {"\xEF\x80\x8D", U"\uF00D"},
        {"\xFF" "a", U"\uFFFDa"},           // not a lead byte
        {"\xC3", U"\uFFFD"},                // cut sequence at the end
        {"\xE2\x82" "x", U"\uFFFD\uFFFDx"},  // cut sequence inside the text
        {"\xC0\xAF", U"\uFFFD\uFFFD"},      // overlong form
        {"\xED\xA0\x80", U"\uFFFD\uFFFD\uFFFD"},  // surrogate
        {"\xF4\x90\x80\x80", U"\uFFFD\uFFFD\uFFFD\uFFFD"},  // beyond U+10FFFF
    };
    for (const Case& c : cases) EXPECT_EQ(utf8_to_code_points(c.in), c.out) << c.in;
}

}  // namespace

namespace {

// The static set-up probes the marker files before it builds the declaration tables, and
// hands the flags on so that a parameter set built afterwards sees them.
TEST(StaticSetup, MarkerFilesAreSettledBeforeTheDeclarationTables) {
    struct Case {
        const char* marker;  // null: none
        bool vlk;
    };
    // The row without a marker stands between two with one, so a flag left over from the first row
    // would show in the second.
    for (const Case& c : {Case{".kz.vlk4", true}, Case{nullptr, false}, Case{".kz.vlk2", true}}) {
        testsupport::TempDir dir;
        if (c.marker) testsupport::write_file(dir.file(c.marker), "");
        // Declared after dir, so it is destroyed first and the process leaves the folder before
        // the folder's own clean-up.
        testsupport::ScopedChdir cd(dir.path());
        reset_process_modes();
        set_startup_flags({});
        run_static_setup();
        EXPECT_EQ(vlk_mode, c.vlk) << (c.marker ? c.marker : "none");
        EXPECT_EQ(startup_flags().vlk, c.vlk) << (c.marker ? c.marker : "none");
        EXPECT_EQ(startup_flags().low_latency_available, !c.vlk);
        // The function gives the shorter count; the table is not cut, as the check of list 44
        // below shows.
        EXPECT_EQ(display_sync_option_count(startup_flags().vlk), c.vlk ? 2 : 4);
        // A null locale only asks for the current setting and changes nothing.
        EXPECT_STREQ(std::setlocale(LC_ALL, nullptr), "C");
        EXPECT_EQ(option_list(44).count, 4) << "the list itself keeps its length";
    }
    reset_process_modes();
    set_startup_flags({});
}

}  // namespace
