// Label texts and their translation through a language map.
#include <gtest/gtest.h>

#include "support/test_support.h"
#include "test_params.h"

using namespace paramtest;

namespace {

// The tests declare parameters with label texts in a fresh model and follow each text on its way
// to the screen. A label is a caption with an optional '|' and a printf format. The caption, its
// numbered braces emptied, is the key into a translation map. A translation found there has to
// keep the label's conversions before it becomes the shown label, which is then formatted with the
// value. The later tests take the same path through language files, where loading fills the map of
// the parameter set and ApplyLanguage hands it to the parameters.
class LabelsTest : public testing::Test {
protected:
    Model model;
    // Members are initialised in the order of their declaration, so this reference has to stay
    // below model.
    ParSet& set = *model.GetParSet();
};

TEST_F(LabelsTest, ExportKeysOfABraceCaption) {
    // The key is cut from the part before '|', and the 3 is taken out of its braces.
    auto* one = declare<RangeFloat>(model, 1, 0.0f, labels("Phase {3} Hz|%.2f deg"));
    auto* two = declare<RangeFloat>(model, 2, 0.0f, labels("Phase {3} Hz|%.2f deg", "Ph {3}|%.1f"));
    std::string key, text;
    ASSERT_TRUE(one->GetSearchTexts(0, key, text));
    EXPECT_EQ(key, "Phase {} Hz");
    EXPECT_EQ(text, "Phase {} Hz");
    // A single label answers to index 0 only, which lets a caller count up until the result is
    // false.
    EXPECT_FALSE(one->GetSearchTexts(1, key, text));
    ASSERT_TRUE(two->GetSearchTexts(0, key, text));
    // With more than one label the key gets the label's index as a suffix, while the text stays
    // without it.
    EXPECT_EQ(key, "Phase {} Hz.0");
    ASSERT_TRUE(two->GetSearchTexts(1, key, text));
    EXPECT_EQ(key, "Phase {} Hz.1");
    EXPECT_EQ(text, "Ph {}");
    // Shown labels never hold braces.
    one->ApplyTranslation({});
    // Applying an empty map builds the shown label from the declared one: the braces go and their
    // number stays.
    EXPECT_STREQ(one->GetShownLabels().labels[0], "Phase 3 Hz|%.2f deg");
}

TEST_F(LabelsTest, KeysThatAreNotExported) {
    // Three separate reasons against export: the text opens with a conversion, it opens with
    // dashes, or the parameter is marked as not translatable.
    auto* percent = declare<PlainParam>(model, 1, TYPE_HR, "%d items");
    auto* dash = declare<PlainParam>(model, 2, TYPE_HR, "---PROCESSING END---");
    auto* fixed = declare<PlainParam>(model, 3, TYPE_HR, "Orlavex");
    fixed->translatable = false;
    std::string key, text;
    EXPECT_FALSE(percent->GetSearchTexts(0, key, text));
    EXPECT_FALSE(dash->GetSearchTexts(0, key, text));
    EXPECT_FALSE(fixed->GetSearchTexts(0, key, text));
    TranslationMap map{{"Orlavex", "Anders"}};
    // The flag holds for applying as well as for exporting: the map has a matching key, yet the
    // text stays.
    fixed->ApplyTranslation(map);
    EXPECT_STREQ(fixed->GetLabelText(0, 0), "Orlavex");
}

TEST_F(LabelsTest, TranslationWithANumberedPlaceholder) {
    auto* p = declare<RangeFloat>(model, 1, 1.5f, labels("Phase {3} Hz|%.2f deg"));
    TranslationMap map{{"Phase {} Hz", "Fase {} Hz"}};
    p->ApplyTranslation(map);
    // The translation has only empty braces, so the 3 is taken from the declared label and the
    // format part is appended unchanged.
    EXPECT_STREQ(p->GetShownLabels().labels[0], "Fase 3 Hz|%.2f deg");
    // GetLabelText keeps the '|' and formats the value behind it: 1.5 through %.2f gives 1.50.
    EXPECT_STREQ(p->GetLabelText(0, 0), "Fase 3 Hz|1.50 deg");
    // Without translations the declared label comes back.
    p->ApplyTranslation({});
    EXPECT_STREQ(p->GetShownLabels().labels[0], "Phase 3 Hz|%.2f deg");
}

TEST_F(LabelsTest, TranslationOfSeveralLabelsAndTheLabelZeroForms) {
    auto* p = declare<RangeFloat>(model, 1, 2.0f, labels("Input gain|%.1f dB", "Gain|%.1f"));
    // Two labels mean suffixed keys, so each label finds its own entry, and the entries carry no
    // format.
    TranslationMap map{{"Input gain.0", "Eingangsverstaerkung"}, {"Input gain.1", "Verst."}};
    p->ApplyTranslation(map);
    ParamLabels shown = p->GetShownLabels();
    EXPECT_EQ(shown.count, 2);
    EXPECT_STREQ(shown.labels[0], "Eingangsverstaerkung|%.1f dB");
    EXPECT_STREQ(shown.labels[1], "Verst.|%.1f");
    // An entry for a key of another parameter does not count.
    auto* q = declare<PlainParam>(model, 2, TYPE_HR, "Version 1.2");
    // The text ends in ".2", the same shape as a numbered key like "Input gain.1", and the entry
    // is not applied even though it equals the whole text.
    q->ApplyTranslation(TranslationMap{{"Version 1.2", "Versie 1.2"}});
    EXPECT_STREQ(q->GetLabelText(0, 0), "Version 1.2");
    // A caption without '|' is translated without a format part.
    auto* h = declare<PlainParam>(model, 3, TYPE_HR, "Limiter");
    h->ApplyTranslation(TranslationMap{{"Limiter", "Begrenzer"}});
    EXPECT_STREQ(h->GetLabelText(0, 0), "Begrenzer");
}

TEST_F(LabelsTest, LongTranslationGivesWayToTheFormat) {
    auto* p = declare<RangeFloat>(model, 1, 2.0f, labels("Gain|%.1f dB"));
    p->ApplyTranslation(TranslationMap{{"Gain", std::string(150, 'g')}});
    const std::string shown = p->GetShownLabels().labels[0];
    // The 98 characters are 92 of the caption plus the six of "|%.1f ". The conversion survives
    // whole and only "dB" is lost, so the value can still be printed.
    EXPECT_EQ(shown.size(), 98u);
    EXPECT_EQ(shown.substr(shown.find('|')), "|%.1f ");  // the format's tail gives way to the caption
}

TEST_F(LabelsTest, HostileTranslationsAreRefused) {
    // The declared caption has no conversion of its own, so one added by a translation would
    // consume or misread the single float argument, which is undefined behaviour in printf.
    const char* hostile[] = {
        "Fase %n",          // writes through an argument
        "Fase %s",          // a text conversion for a float
        "Fase|%s",          // a second bar moving the format
        "Fase %*d",         // takes an extra argument
        "Fase %",           // incomplete conversion
        "Fase %.2f %.2f",   // one conversion too many
        "Fase %ld",         // another argument size
    };
    for (const char* t : hostile) {
        SCOPED_TRACE(t);
        // The id -1 is used again on each pass, which works here because nothing looks these
        // parameters up by id.
        auto* p = declare<RangeFloat>(model, -1, 1.5f, labels("Phase {3} Hz|%.2f deg"));
        p->ApplyTranslation(TranslationMap{{"Phase {} Hz", t}});
        // A refused text brings back the complete declared label, not an empty or half translated
        // one.
        EXPECT_STREQ(p->GetShownLabels().labels[0], "Phase 3 Hz|%.2f deg");
        EXPECT_STREQ(p->GetLabelText(0, 0), "Phase 3 Hz|1.50 deg");
    }
    // A label without '|' keeps its conversion too.
    auto* whole = declare<RangeFloat>(model, -1, 1.5f, labels("Gain %.1f dB"));
    // Without a '|' the whole text is the key, conversion included. Since %s and %.1f take
    // different arguments, the declared text is printed.
    whole->ApplyTranslation(TranslationMap{{"Gain %.1f dB", "Verst %s"}});
    EXPECT_STREQ(whole->GetLabelText(0, 0), "Gain 1.5 dB");
    // Precision may differ because the argument stays the same type, so 1.5 now prints as 1.50.
    whole->ApplyTranslation(TranslationMap{{"Gain %.1f dB", "Verst %.2f dB"}});
    EXPECT_STREQ(whole->GetLabelText(0, 0), "Verst 1.50 dB");
    // Literal percent signs are text and stay allowed.
    auto* p = declare<RangeFloat>(model, -1, 1.5f, labels("Phase {3} Hz|%.2f deg"));
    // The doubled sign takes no argument and is printed as a single one.
    p->ApplyTranslation(TranslationMap{{"Phase {} Hz", "Fase {} Hz 100%%"}});
    EXPECT_STREQ(p->GetLabelText(0, 0), "Fase 3 Hz 100%|1.50 deg");
}

TEST_F(LabelsTest, FormatConversionComparison) {
    EXPECT_TRUE(format_conversions_match("A %.1f dB", "B %.3f"));
    // An escaped percent sign consumes no argument, so it counts as no conversion at all.
    EXPECT_TRUE(format_conversions_match("%%", ""));
    EXPECT_FALSE(format_conversions_match("%d", "%f"));
    // The length modifier is part of the comparison: %lld reads a long long and %d an int.
    EXPECT_FALSE(format_conversions_match("%lld", "%d"));
    EXPECT_FALSE(format_conversions_match("%f", "%f %s"));
    EXPECT_FALSE(format_conversions_match("%q", "%f"));
}

TEST_F(LabelsTest, LanguageFileRoundTrip) {
    testsupport::TempDir dir;
    declare<RangeFloat>(model, 1, 1.5f, labels("Phase {3} Hz|%.2f deg"));
    declare<PlainParam>(model, 2, TYPE_HR, "Limiter");
    ASSERT_TRUE(set.ExportLanguage(dir.file("export.kzl")));
    // Each line is key=text with the format part left out, in the order of declaration here.
    EXPECT_EQ(testsupport::read_file(dir.file("export.kzl")), "Phase {} Hz=Phase {} Hz\nLimiter=Limiter\n");
    // The carriage return must not end up in the translation, and a line without an equals sign is
    // skipped without failing the load.
    testsupport::write_file(dir.file("nl.kzl"), "Phase {} Hz=Fase {} Hz\r\nLimiter=Begrenzer\nno equals sign\n");
    ASSERT_TRUE(set.LoadLanguage(dir.file("nl.kzl")));
    set.ApplyLanguage();
    EXPECT_STREQ(set.GetParam(1)->GetLabelText(0, 0), "Fase 3 Hz|1.50 deg");
    EXPECT_STREQ(set.GetParam(2)->GetLabelText(0, 0), "Begrenzer");
    EXPECT_FALSE(set.LoadLanguage(dir.file("missing.kzl")));
}

TEST_F(LabelsTest, LanguageKeysWithEqualsSignsAndUnsafeNames) {
    testsupport::TempDir dir;
    declare<PlainParam>(model, 1, TYPE_HR, "RC2 != RC");
    declare<PlainParam>(model, 2, TYPE_HR, "Limiter");
    ASSERT_TRUE(set.ExportLanguage(dir.file("export.kzl")));
    // An equals sign inside the key is written as \= so that the first bare one separates key from
    // text. The text side needs no escape.
    EXPECT_EQ(testsupport::read_file(dir.file("export.kzl")), "RC2 !\\= RC=RC2 != RC\nLimiter=Limiter\n");
    // The export read back gives every text its own key.
    ASSERT_TRUE(set.LoadLanguageNamed(dir.path(), "export"));
    EXPECT_EQ(set.translations.at("RC2 != RC"), "RC2 != RC");
    EXPECT_EQ(set.translations.at("Limiter"), "Limiter");
    // Everything after the separator belongs to the text, including its own equals sign.
    testsupport::write_file(dir.file("nl.kzl"), "RC2 !\\= RC=RC2 ongelijk = RC\n");
    ASSERT_TRUE(set.LoadLanguageNamed(dir.path(), "nl"));
    set.ApplyLanguage();
    EXPECT_STREQ(set.GetParam(1)->GetLabelText(0, 0), "RC2 ongelijk = RC");
    // Names that are paths load nothing and keep the map.
    testsupport::write_file(dir.path() + "/../x.kzl", "Limiter=Wrong\n");
    // The file behind "../x" exists, so a false result means the name was refused. The count of 0
    // also relies on loading "nl" having replaced the exported map, which did hold "Limiter".
    for (const char* name : {"../x", "..", ".", "", "sub/nl", "/etc/passwd"}) {
        EXPECT_FALSE(set.LoadLanguageNamed(dir.path(), name)) << name;
        EXPECT_EQ(set.translations.count("Limiter"), 0u) << name;
    }
    // This one lies outside the temporary directory, so it is removed by hand.
    std::remove((dir.path() + "/../x.kzl").c_str());
}

TEST_F(LabelsTest, Utf8TextsInTheSlot) {
    // The literal is split because a hex escape takes in all hex digits that follow, and "be"
    // would become part of \xBC.
    auto* p = declare<PlainParam>(model, 1, TYPE_HR, "Pegel \xC3\xBC" "ber|%s");
    std::u32string caption;
    set_text_to_param_caption(caption, p);
    EXPECT_EQ(caption, U"Pegel \u00FCber");
    // The three code points need two, three and four bytes in UTF-8.
    EXPECT_STREQ(p->StoreUtf8Text(2, U"\u00E9\u20AC\U0001F600"), "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80");
    // A text longer than the slot stops before the code point that does not fit.
    const std::u32string huge(kTextSlotSize, U'\u20AC');
    const char* stored = p->StoreUtf8Text(2, huge);
    // Each euro sign takes three bytes and one byte is kept for the terminator, so the length is
    // rounded down to a multiple of three. A slot of 9 bytes would hold 8 / 3 * 3 = 6.
    EXPECT_EQ(std::strlen(stored), static_cast<size_t>((kTextSlotSize - 1) / 3 * 3));
    EXPECT_FALSE(label_has_empty_format(p));
    auto* bare = declare<PlainParam>(model, 2, TYPE_HR, "Caption|");
    // A bar with nothing behind it counts as an empty format, unlike the %s of the first
    // parameter.
    EXPECT_TRUE(label_has_empty_format(bare));
}

}  // namespace
