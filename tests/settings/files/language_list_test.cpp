// The language list and language files of a whole declared tree.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "params/param.h"
#include "platform/cpu.h"
#include "platform/fft_table.h"
#include "settings/model.h"
#include "settings/par_set.h"
#include "support/settings_round_trip.h"
#include "support/test_support.h"

namespace {

TEST(LanguageList, StandardFirstThenTheFolderFilesByName) {
    testsupport::TempDir dir;
    for (const char* f : {"nl.kzl", "de.kzl", "notes.txt", "kzl", "Export.kzl"})
        testsupport::write_file(dir.file(f), "Limiter=Begrenzer\n");
    ::mkdir(dir.file("folder.kzl").c_str(), 0700);
    Model model;
    ParSet& set = *model.GetParSet();
    set.BuildLanguageList(dir.path());
    std::vector<std::pair<int32_t, std::string>> got;
    for (const EnumOption& o : set.LanguageList()) got.emplace_back(o.value, o.name);
    EXPECT_EQ(got, (std::vector<std::pair<int32_t, std::string>>{
                       {0, "Standard (English)"}, {1, "Export"}, {2, "de"}, {3, "nl"}}));
    // Only names of the list load, and only plain names.
    testsupport::write_file(dir.file("fr.kzl"), "Limiter=Limiteur\n");
    struct Case {
        const char* name;
        bool loads;
    };
    for (const Case& c : {Case{"nl", true}, Case{"fr", false}, Case{"../nl", false}, Case{"folder", false},
                          Case{"Standard (English)", false}, Case{"", false}}) {
        set.translations.clear();
        EXPECT_EQ(set.LoadLanguageNamed(dir.path(), c.name), c.loads) << c.name;
        EXPECT_EQ(set.translations.count("Limiter"), c.loads ? 1u : 0u) << c.name;
    }
}

TEST(LanguageFiles, ExportThenLoadKeepsEveryLabelOfTheTree) {
    detect_cpu();
    init_fft_specs();
    {
        testsupport::TempDir dir;
        roundtrip::Instance tree(StartupFlags{});
        // The labels each item declares. (Translations are keyed by the first caption: an item with
        // shorter alternatives also lends them to a same-captioned item that declares none, a
        // heading "Flat frequency response" beside the setting of that name.)
        const auto shown = [&] {
            std::vector<std::string> labels;
            for (Param* p : tree.set.Params())
                for (int j = 0; j < p->GetDeclaredLabels().count; ++j)
                    labels.push_back(p->GetLabelText(0, j) ? p->GetLabelText(0, j) : "");
            return labels;
        };
        // Each label's key, and the keys that items of one caption export with different texts
        // (the AGC's and a multiband band's "Max dynamic attack/release adjustment" alternatives):
        // the file holds one text per key, so such items come back with one of those texts.
        std::vector<std::string> keys;
        std::map<std::string, std::set<std::string>> exported;
        std::string key, text;
        for (Param* p : tree.set.Params())
            for (int j = 0; j < p->GetDeclaredLabels().count; ++j) {
                const bool written = p->GetSearchTexts(j, key, text);
                keys.push_back(written ? key : std::string());
                if (written) exported[key].insert(text);
            }
        const std::vector<std::string> before = shown();
        ASSERT_EQ(keys.size(), before.size());
        ASSERT_TRUE(tree.set.ExportLanguage(dir.file("Export.kzl")));
        ASSERT_FALSE(testsupport::read_file(dir.file("Export.kzl")).empty());
        ASSERT_TRUE(tree.set.LoadLanguageNamed(dir.path(), "Export"));
        tree.set.ApplyLanguage();
        const std::vector<std::string> after = shown();
        ASSERT_EQ(after.size(), before.size());
        for (size_t i = 0; i < after.size(); ++i) {
            if (keys[i].empty() || exported[keys[i]].size() < 2) {
                EXPECT_EQ(after[i], before[i]) << "label " << i;
                continue;
            }
            const auto caption = [](const std::string& label) { return label.substr(0, label.find('|')); };
            bool declaredUnderKey = false;
            for (size_t n = 0; n < before.size(); ++n)
                declaredUnderKey |= keys[n] == keys[i] && caption(before[n]) == caption(after[i]);
            EXPECT_TRUE(declaredUnderKey) << "label " << i << ": " << after[i];
        }
        EXPECT_FALSE(tree.set.ExportLanguage(dir.file("absent/Export.kzl"))) << "a failed write is a failure";
    }
    release_fft_specs();
}

}  // namespace
