// The page shown last, through the real model and its settings file: once a start page was asked
// for by parameter, every shown page's parameter goes into the start-page setting; after a save a
// fresh model reads the file and the stored value opens the same page. The about page of the
// model's popups: shown in the popup selector, its credits scroll on their own, and its link
// buttons hand exactly the configured address to the desktop's URL opener.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "gui/pages/model_popups.h"
#include "gui/pages/navigation/about_page.h"
#include "gui/pages/navigation/page_rig.h"
#include "params/p_int.h"
#include "platform/cpu.h"
#include "platform/fft_table.h"
#include "settings/configuration_actions.h"
#include "params/param_ids.h"
#include "settings/files/settings_file.h"
#include "support/settings_round_trip.h"
#include "support/test_support.h"

using namespace pagetest;

namespace {

// Pages of the declared tree in a small root's navigation.
struct StoredPageRig : PageRig {
    static void SetUpTestSuite() {
        detect_cpu();
        init_fft_specs();
    }
    static void TearDownTestSuite() { release_fft_specs(); }

    // A navigation over the instance's model with its first two pages that the window lists,
    // "/first" and "/second".
    void Build(roundtrip::Instance& in) {
        navigation = std::make_unique<Navigation>(&sources);
        navigation->model = &in.model;
        stack.AddChildAndSelect(navigation.get(), true);
        ids.clear();
        for (Param* p : in.set.Params()) {
            if (p->typeCode != TYPE_SUBLEVEL || !p->IsListedNow() || !p->IsShownDespiteDeprecation(0)) continue;
            ids.push_back(p->id);
            MainPage* page = navigation->CreateMainPage(p, ids.size() == 1 ? "/first" : "/second");
            Fill(page);
            ASSERT_FALSE(page->wantsHidden) << p->id;
            if (ids.size() == 2) break;
        }
        ASSERT_EQ(ids.size(), 2u);
    }
    std::vector<int32_t> ids;
    void Drop() {
        stack.RemoveChild(navigation.get());
        navigation.reset();
    }
    static int64_t StoredStart(roundtrip::Instance& in) {
        auto* start = dynamic_cast<PInt*>(in.model.GetParam(PARAM_DISPLAY_DI_0));
        return start ? start->GetValue(kValueCurrent) : -1;
    }
};

TEST_F(StoredPageRig, ShownPageIsStoredAndReopensAfterARestart) {
    testsupport::TempDir dir;
    const std::string path = dir.file("settings.kzs");
    int32_t storedId = -1;
    {
        roundtrip::Instance first(StartupFlags{});
        stack.RemoveChild(navigation.get());
        Build(first);
        const int64_t factory = StoredStart(first);
        const int32_t firstId = ids[0], secondId = ids[1];
        // Before the window asked for its start page nothing is stored.
        navigation->NavigateToUrl("/first");
        EXPECT_EQ(StoredStart(first), factory);
        EXPECT_TRUE(navigation->NavigateToParam(secondId));
        EXPECT_EQ(StoredStart(first), secondId);
        navigation->NavigateToUrl("/first");
        EXPECT_EQ(StoredStart(first), firstId);
        EXPECT_EQ(first.model.GetDisplayedParam(), first.model.GetParam(firstId));
        // The section lists of the three preset actions follow the shown page, once per change.
        const int builds = first.model.SectionCatalogueBuilds();
        navigation->NavigateToUrl("/second");
        EXPECT_EQ(first.model.SectionCatalogueBuilds(), builds + 3);
        navigation->NavigateToUrl("/first");
        first.model.UpdateParSet();
        EXPECT_EQ(StoredStart(first), firstId);
        storedId = firstId;
        ASSERT_EQ(save_settings_file(&first.set, path.c_str(), ID_SAVE_TOTALINI, 0, 1, -1), kSaveDone);
        Drop();
    }
    roundtrip::Instance second(StartupFlags{});
    ASSERT_EQ(LoadKzs(&second.set, 0, path.c_str(), ID_SAVE_TOTALINI, TwoByteFlags{}, -1), kLoadDone);
    second.set.StoreToEngine();
    second.set.LoadFromEngine();
    const int64_t stored = StoredStart(second);
    ASSERT_EQ(stored, storedId);
    Build(second);
    EXPECT_TRUE(navigation->NavigateToParam(static_cast<int32_t>(stored)));
    EXPECT_EQ(Current()->GetParamId(), storedId);
    Drop();
}

// A recording URL opener first on PATH: it writes its argument count and arguments into a
// FIFO, which the test reads (the read waits for the opener without sleeping).
struct RecordingOpener {
    explicit RecordingOpener(const testsupport::TempDir& dir) : fifo(dir.file("args")), bin(dir.file("bin")) {
        ::mkdir(bin.c_str(), 0755);
        EXPECT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
        testsupport::write_file(bin + "/xdg-open", "#!/bin/sh\n{ echo \"$#\"; for a in \"$@\"; do echo \"$a\"; done; } > '" +
                                                     fifo + "'\n");
        ::chmod((bin + "/xdg-open").c_str(), 0755);
        const char* old = std::getenv("PATH");
        savedPath = old ? old : "";
        ::setenv("PATH", (bin + ":" + savedPath).c_str(), 1);
    }
    ~RecordingOpener() { ::setenv("PATH", savedPath.c_str(), 1); }
    std::string Read() {
        const int fd = ::open(fifo.c_str(), O_RDONLY);
        std::string text;
        char buf[256];
        ssize_t n;
        while ((n = ::read(fd, buf, sizeof buf)) > 0) text.append(buf, static_cast<size_t>(n));
        ::close(fd);
        return text;
    }
    std::string fifo, bin, savedPath;
};

TEST_F(StoredPageRig, AboutPageOpensScrollsItsCreditsAndOpensTheConfiguredAddresses) {
    roundtrip::Instance in(StartupFlags{});
    ShowPopupLayer();
    CreatePopups(&in.model, popups.get());
    ASSERT_EQ(popups->pages.size(), 1u);
    auto* about = dynamic_cast<Popup_About*>(popups->pages[0]);
    ASSERT_NE(about, nullptr);
    EXPECT_EQ(about->GetSelector(), popups.get());
    // The running time and the website button of the model, in the info column.
    ASSERT_NE(about->uptimeField, nullptr);
    ASSERT_NE(about->websiteButton, nullptr);
    EXPECT_EQ(about->uptimeField->parent, &about->infoColumn);
    EXPECT_EQ(about->websiteButton->parent, &about->infoColumn);
    EXPECT_TRUE(about->Open());
    EXPECT_EQ(popups->CurrentPage(), about);
    EXPECT_EQ(popups->closeIcon.parent, about->titleBar);
    Open(Point{900, 300});
    // The credits scroll in their own area; the info column is outside it.
    EXPECT_EQ(about->creditsColumn.parent, &about->creditsArea);
    for (Box* b = &about->infoColumn; b; b = b->parent) EXPECT_NE(b, &about->creditsArea);
    EXPECT_TRUE(about->creditsArea.scrollNeeded[1]);
    EXPECT_EQ(about->paragraphs.size(), about_credits().size());
    // The link buttons: nothing starts for an empty address, exactly the address otherwise.
    testsupport::TempDir dir;
    RecordingOpener opener(dir);
    EXPECT_FALSE(gui_open_social_page(&in.model, 0));
    about->firstLinkButton.Click(&window);  // an opener started here would be read first below
    const std::string address = "https://example.org/a b;$(touch x)&c=\"d\"";
    in.model.SetSocialPageAddress(1, address);
    about->secondLinkButton.Click(&window);
    EXPECT_EQ(opener.Read(), "1\n" + address + "\n");
    in.model.SetSocialPageAddress(0, "https://example.org/first");
    about->firstLinkButton.Click(&window);
    EXPECT_EQ(opener.Read(), "1\nhttps://example.org/first\n");
    // The page goes before the model whose parameters it shows.
    stack.RemoveChild(popups.get());
    popups.reset();
}

}  // namespace
