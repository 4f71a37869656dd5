// The preset cards in a small window, over a fake browser and a library of real entries.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "../../controls/control_rig.h"
#include "gui/pages/presets/preset_card.h"
#include "params/param_ids.h"
#include "support/test_support.h"

namespace {

using controltest::cps;

// A browser that applies the rules with its own choice and records what the cards asked.
class FakeBrowser : public PresetCardHost {
public:
    // Leaves a mark that a card has asked for the library. The threaded test watches it to learn
    // that a refresh has got this far.
    PresetLibrary& CardLibrary() override {
        libraryAsked = true;
        return library;
    }
    bool CardsIconOnly() const override { return iconOnly; }
    // Applies the real rule to the fake's own choice, so a test hides or shows cards by changing
    // choice.
    bool IsCardHidden(const PresetCardFacts& facts) override { return preset_card_hidden(facts, choice); }
    bool IsActiveInTab(int tab, const PresetCard& card) override {
        const std::string* paths[kPresetTabCount];
        // An empty string stands for a tab with no active preset and is passed on as null. The
        // other pointers refer to the member strings and stay valid during the call.
        for (int i = 0; i < kPresetTabCount; ++i) paths[i] = active[i].empty() ? nullptr : &active[i];
        return preset_active_in_tab(tab, choice, card.Facts().path, paths);
    }
    void ShowCardDetails(PresetInfo* entry) override { opened.push_back(entry); }
    // Counts completed refreshes, which tells a waiting test whether a card has finished.
    void OnCardRefreshed(PresetCard&) override { ++refreshed; }

    PresetLibrary library;
    PresetBrowserChoice choice;
    std::string active[kPresetTabCount];
    bool iconOnly = false;
    std::vector<PresetInfo*> opened;
    // Set and counted from whichever thread the cards run on.
    std::atomic<bool> libraryAsked{false};
    std::atomic<int> refreshed{0};
};

// Add puts an entry in the fake browser's library and Card builds a real card for it under the
// root. The tests change an entry or the browser's choice, call one of the card's update methods,
// and then read its texts, flags and highlights.
struct PresetCards : controltest::ControlRig {
    PresetInfo& Add(const std::string& name, bool builtin) {
        PresetInfo p;
        p.SetName(name);
        p.SetAuthor("Ann");
        p.SetDescription("A description");
        p.path = name + ".kzs";
        p.builtin = builtin;
        p.datetime = builtin ? 0 : 1700000000;
        // Set for built-in entries as well, so an empty date on a built-in card comes from the
        // card and not from missing data.
        p.dateText = "2023-11-14 22:13:20";
        // The entry lacks Repair and holds Processing, which the visibility test relies on.
        p.sections = {{ID_SUBLEVEL_TOP1, 0}, {ID_SUBLEVEL_TOP2, 1}};
        browser.library.presets.push_back(p);
        // Returns the stored entry rather than the local copy, because the card links itself to
        // the entry it is given.
        return browser.library.presets.back();
    }
    PresetCard& Card(PresetInfo& entry) {
        cards.push_back(std::make_unique<PresetCard>(&sources, &browser, &entry));
        root.AddChild(cards.back().get());
        return *cards.back();
    }
    static std::string Text(const TextBox& t) { return controltest::utf8_of(t.codepoints); }
    void TearDown() override {
        // The cards are destroyed before the rig is torn down, while the root and the browser
        // still exist.
        cards.clear();
        ControlRig::TearDown();
    }

    FakeBrowser browser;
    std::vector<std::unique_ptr<PresetCard>> cards;
};

TEST_F(PresetCards, ShowTheEntryAndLinkBackToIt) {
    PresetInfo& user = Add("Rock", false);
    PresetInfo& builtin = Add("Factory", true);
    PresetCard& a = Card(user);
    PresetCard& b = Card(builtin);
    EXPECT_EQ(user.card, &a);
    EXPECT_TRUE(user.HasCard());
    EXPECT_EQ(Text(a.nameText), "Rock");
    EXPECT_EQ(Text(a.authorText), "Ann");
    EXPECT_EQ(Text(a.dateText), "2023-11-14 22:13:20");
    EXPECT_EQ(Text(b.dateText), "") << "built-in presets show no date";
    EXPECT_EQ(a.parent == &root, true);
    EXPECT_EQ(a.nameText.parent, &a);
    EXPECT_EQ(a.descriptionText.parent, &a);
    // Constructing a card already refreshes it, so two cards give at least two.
    EXPECT_GE(browser.refreshed.load(), 2);

    // A renamed entry shows its new name after a refresh; a card gone unlinks its entry.
    {
        // The name is changed under the lock, which is released again before Refresh, as the card
        // takes it to read the entry.
        browser.library.Lock();
        user.SetName("Rock 2");
        browser.library.Unlock();
    }
    a.Refresh();
    EXPECT_EQ(Text(a.nameText), "Rock 2");
    root.RemoveChild(&b);
    // The card b is the last in the vector, so this destroys exactly that one, after it has left
    // the root.
    cards.pop_back();
    EXPECT_FALSE(builtin.HasCard());
}

// A refresh on another thread while the library is held (a rescan under way): the card reads its
// entry only once it has the lock, so it shows the name written under the lock.
ORLAVEX_LABELS("threads");
TEST_F(PresetCards, ARefreshWaitsForTheLibraryBeforeItReadsItsEntry) {
    PresetInfo& e = Add("Rock", false);
    PresetCard& a = Card(e);
    // The card was refreshed when it was built, so the test compares with this count and not with
    // zero.
    const int before = browser.refreshed.load();
    // Building the card has used the library already; the flag is cleared so that it reports the
    // coming refresh alone.
    browser.libraryAsked = false;
    browser.library.Lock();
    std::thread refresher([&] { a.Refresh(); });
    // The refresh has reached the library; a card that does not wait for it finishes at once.
    const bool reached = testsupport::wait_until([&] { return browser.libraryAsked.load(); });
    // This wait is expected to run out: a card that respects the lock cannot finish while it is
    // held here.
    const bool finishedWhileHeld = testsupport::wait_until([&] { return browser.refreshed.load() > before; }, 100);
    // The entry is renamed only while the refresh is still blocked, so the new name can appear on
    // the card only if it read the entry after the unlock.
    if (!finishedWhileHeld) e.SetName("Rock 2");
    browser.library.Unlock();
    refresher.join();
    // The checks come after the join. Leaving the test earlier would destroy a thread that is
    // still joinable, which ends the program.
    EXPECT_TRUE(reached);
    EXPECT_FALSE(finishedWhileHeld) << "the card read its entry while the library was held";
    EXPECT_EQ(Text(a.nameText), "Rock 2");
    EXPECT_EQ(browser.refreshed.load(), before + 1);
}

TEST_F(PresetCards, IconOnlyCardsHoldTheNameAlone) {
    browser.iconOnly = true;
    PresetCard& a = Card(Add("Rock", false));
    EXPECT_EQ(a.nameText.parent, &a);
    // The texts still exist as members of the card but are not attached to it.
    EXPECT_EQ(a.authorText.parent, nullptr);
    EXPECT_EQ(a.descriptionText.parent, nullptr);
}

TEST_F(PresetCards, SearchHighlightsEveryOccurrence) {
    PresetInfo& e = Add("aaa", false);
    PresetCard& a = Card(e);
    a.UpdateSearch(lower_case_codepoints("AA"));
    EXPECT_TRUE(a.Facts().matchesSearch);
    EXPECT_EQ(a.Facts().nameRanges, (std::vector<CodeRange>{{0, 2}, {1, 3}}));
    // The overlapping ranges 0 to 2 and 1 to 3 merge into 0 to 3, while the facts keep both.
    EXPECT_EQ(a.nameText.highlightRanges, (std::vector<CharRange>{{0, 3}})) << "the text box draws their union";
    EXPECT_TRUE(a.authorText.highlightRanges.empty());
    {
        browser.library.Lock();
        e.SetName("Rock and rock");
        browser.library.Unlock();
    }
    // The refresh brings in the new name first, so the search below runs over it and not over
    // "aaa".
    a.Refresh();
    a.UpdateSearch(lower_case_codepoints("ROCK"));
    EXPECT_EQ(a.nameText.highlightRanges, (std::vector<CharRange>{{0, 4}, {9, 13}}));
    a.UpdateSearch(lower_case_codepoints("zz"));
    EXPECT_FALSE(a.Facts().matchesSearch);
    EXPECT_TRUE(a.nameText.highlightRanges.empty());
    // UpdateSearch changes the match state and the highlights; whether the card is hidden is
    // settled here, in a separate step.
    a.UpdateVisibility();
    EXPECT_TRUE(a.hiddenByModel) << "a card that does not match hides";
    a.UpdateSearch({});
    a.UpdateVisibility();
    EXPECT_FALSE(a.hiddenByModel);
}

TEST_F(PresetCards, HideByTheFilterRule) {
    PresetInfo& e = Add("Rock", false);
    PresetCard& a = Card(e);
    EXPECT_FALSE(a.hiddenByModel);
    {
        browser.library.Lock();
        e.present = false;
        browser.library.Unlock();
    }
    a.Refresh();
    // Refresh works out the visibility as well, so no separate UpdateVisibility call is needed.
    EXPECT_TRUE(a.hiddenByModel) << "a missing file hides its card";
    // Set before the next card is built, which shows that a new card applies the current choice
    // from the start.
    browser.choice.currentTab = 2;
    PresetCard& b = Card(Add("Other", false));
    EXPECT_TRUE(b.hiddenByModel) << "the preset lacks the Repair section";
}

TEST_F(PresetCards, LookActiveOnTheirCategoryAndOnAll) {
    PresetCard& a = Card(Add("Rock", false));
    // Index 3 is the Processing tab, and the text must equal the path that Add gives the entry.
    browser.active[3] = "Rock.kzs";
    for (auto [tab, active] : {std::pair{3, true}, {0, true}, {2, false}}) {
        browser.choice.currentTab = static_cast<int16_t>(tab);
        a.UpdateValue();
        EXPECT_EQ(a.IsActive(), active) << "tab " << tab;
        // Bit 16 of the state is the reverse of active: set while the card does not look active,
        // clear while it does.
        EXPECT_EQ((a.stateBits & 16) != 0, !active);
    }
}

TEST_F(PresetCards, APressOpensTheDetailsOfItsEntry) {
    PresetInfo& e = Add("Rock", false);
    PresetCard& a = Card(e);
    // The request has no effect, so the click below still opens the details.
    a.SetEnabled(false);
    EXPECT_TRUE(a.enabled) << "a card is never disabled";
    EXPECT_TRUE(a.Click(nullptr));
    ASSERT_EQ(browser.opened.size(), 1u);
    // Compares addresses: the browser must receive the library's own entry and not a copy.
    EXPECT_EQ(browser.opened[0], &e);
}

}  // namespace
