// The read-outs: the frequency under the pointer and the equaliser's value markers (edges,
// rounding of the point index, signs and decimals, the label overlap rule, the effective curve's
// interpolation), all in the "C" form under a comma locale; the RDS display (mode, the missing
// RadioText, the compact click, texts of remote clients with broken UTF-8); the latency and
// band-pass texts; the mini info column's skipped parameters and its pages.
#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "gui/displays/boxes/box_rig.h"
#include "gui/displays/boxes/frequency_readout.h"
#include "gui/displays/boxes/mini_info.h"
#include "gui/displays/boxes/readout_text.h"
#include "gui/displays/boxes/text_readouts.h"
#include "gui/pages/widget_factory.h"
#include "engine/analysis/analysis_block.h"
#include "params/p_eq_curve.h"
#include "params/p_meter.h"
#include "params/p_status.h"
#include "params/param_ids.h"
#include "settings/model.h"
#include "settings/par_set.h"
#include "support/comma_locale.h"
#include "support/test_labels.h"

namespace {

using namespace frequency_readout;

std::string utf8(const CodePoints& text) {
    std::string s;
    for (uint32_t c : text) {
        if (c < 0x80) s += char(c);
        else if (c < 0x800) s += char(0xC0 | (c >> 6)), s += char(0x80 | (c & 0x3F));
        else if (c < 0x10000) s += char(0xE0 | (c >> 12)), s += char(0x80 | ((c >> 6) & 0x3F)), s += char(0x80 | (c & 0x3F));
        else
            s += char(0xF0 | (c >> 18)), s += char(0x80 | ((c >> 12) & 0x3F)), s += char(0x80 | ((c >> 6) & 0x3F)),
                s += char(0x80 | (c & 0x3F));
    }
    return s;
}

std::string hz(float f) {
    char t[32];
    readout_text::compose(t, sizeof t, "", f, 0, false, " Hz");
    return t;
}

TEST(FrequencyReadout, PointerFrequencyAndPointIndex) {
    testsupport::CommaLocale comma;  // the texts keep their '.' whatever the locale
    float a = 0, f = 0;
    pointer_frequency(100, 100, 400, a, f);
    EXPECT_EQ(a, 0.0f);
    EXPECT_EQ(hz(f), "10 Hz");
    pointer_frequency(500, 100, 400, a, f);
    EXPECT_EQ(a, 1.0f);
    EXPECT_EQ(hz(f), "24000 Hz");
    pointer_frequency(300, 100, 400, a, f);
    EXPECT_NEAR(f, 489.898f, 0.05f);
    EXPECT_EQ(hz(f), "490 Hz");
    pointer_frequency(7, 3, 0, a, f);  // an empty display: the right edge
    EXPECT_EQ(a, 1.0f);
    EXPECT_EQ(hz(f), "24000 Hz");
    // Far outside the display: finite.
    pointer_frequency(-5000, 0, 10, a, f);
    EXPECT_TRUE(std::isfinite(f));

    EXPECT_EQ(set_point_index(0.999f, 256), 255);
    EXPECT_EQ(set_point_index(0.0f, 256), 0);
    EXPECT_EQ(set_point_index(1.0f, 256), 255);
    EXPECT_EQ(set_point_index(-3.0f, 256), 0);
    EXPECT_EQ(set_point_index(10.5f / 256.0f, 256), 11);  // halves away from zero
    EXPECT_EQ(set_point_index(10.49f / 256.0f, 256), 10);
}

TEST(FrequencyReadout, ValueTextsKeepSignAndDecimalsInAnyLocale) {
    testsupport::CommaLocale comma;
    char t[32];
    readout_text::compose(t, sizeof t, "Set value: ", 3.456, 2, true, " dB");
    EXPECT_STREQ(t, "Set value: +3.46 dB");
    readout_text::compose(t, sizeof t, "Set value: ", -0.04, 1, true, " ms");
    EXPECT_STREQ(t, "Set value: -0.0 ms");
    readout_text::compose(t, sizeof t, "Effective value: ", 0.0, 2, true, " dB");
    EXPECT_STREQ(t, "Effective value: +0.00 dB");
    // Cut to the buffer, always terminated.
    char small[8];
    readout_text::compose(small, sizeof small, "Effective value: ", 12.5, 2, true, " dB");
    EXPECT_STREQ(small, "Effecti");
    if (comma.active) {
        char c[32];
        std::snprintf(c, sizeof c, "%.1f", 1.5);
        EXPECT_STREQ(c, "1,5");  // the locale is really in force
    }
}

TEST(FrequencyReadout, OverlappingLabelsMoveApartByHalfTheOverlap) {
    struct Case {
        int64_t t1, h1, t2, h2, e1, e2;
    } cases[] = {
        {100, 18, 110, 18, 96, 114},  // effective below set: overlap 8
        {110, 18, 100, 18, 114, 96},  // effective above set
        {100, 18, 130, 18, 100, 130},  // apart: unchanged
        {100, 18, 118, 18, 100, 118},  // touching: unchanged
    };
    for (const Case& c : cases) {
        int64_t t1 = c.t1, t2 = c.t2;
        separate_labels(t1, c.h1, t2, c.h2);
        EXPECT_EQ(t1, c.e1) << c.t1 << " " << c.t2;
        EXPECT_EQ(t2, c.e2) << c.t1 << " " << c.t2;
    }
}

TEST(FrequencyReadout, EffectiveValueInterpolatesBetweenItsPoints) {
    std::vector<float> curve(2048);
    for (size_t i = 0; i < curve.size(); ++i) curve[i] = float(i) * 0.01f;
    float e = -1;
    EXPECT_FALSE(effective_value(0.5f, curve.data(), 1, 48000.0f, e));  // too few points
    EXPECT_EQ(e, 0.0f);
    EXPECT_TRUE(effective_value(0.0f, curve.data(), 2048, 48000.0f, e));
    EXPECT_EQ(e, curve[0]);
    EXPECT_TRUE(effective_value(1.0f, curve.data(), 2048, 48000.0f, e));
    EXPECT_EQ(e, curve[2047]);
    // At 44.1 kHz everything from 22050 Hz up gives the last point.
    const float a22050 = std::log(22050.0f / 10.0f) / std::log(2400.0f);
    for (float a : {a22050 + 1e-4f, 0.995f, 0.9999f}) {
        EXPECT_TRUE(effective_value(a, curve.data(), 2048, 44100.0f, e));
        EXPECT_EQ(e, curve[2047]) << a;
    }
    // In between: the straight line through the two neighbours (the curve is linear in k, so the
    // value is f / bin width x 0.01).
    EXPECT_TRUE(effective_value(0.5f, curve.data(), 2048, 48000.0f, e));
    const float f = 10.0f * std::pow(2400.0f, 0.5f);
    EXPECT_NEAR(e, f / (24000.0f / 2047.0f) * 0.01f, 2e-4f);
}

TEST(ReadoutText, BrokenUtf8BecomesReplacementCharacters) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"Radio 1", "Radio 1"},
        {"caf\xC3\xA9", "caf\xC3\xA9"},
        {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
        {"a\x80z", "a\xEF\xBF\xBDz"},             // stray continuation byte
        {"\xC3" "A", "\xEF\xBF\xBD" "A"},         // cut short by ASCII
        {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},  // overlong
        {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // surrogate
        {"\xF8\x88\x80\x80\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"end\xE2\x80", "end\xEF\xBF\xBD\xEF\xBF\xBD"},
    };
    for (const Case& c : cases) {
        char out[64];
        readout_text::sanitize_utf8(out, sizeof out, c.in);
        EXPECT_STREQ(out, c.out) << c.in;
        // Every code point the toolkit decodes from it is a valid scalar value.
        for (uint32_t cp : make_codepoints(out)) EXPECT_TRUE(cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF));
    }
    char tiny[5];
    readout_text::sanitize_utf8(tiny, sizeof tiny, "ab\xC3\xA9\xC3\xA9");
    EXPECT_STREQ(tiny, "ab\xC3\xA9");  // whole characters only
}

TEST(InfoReadouts, LatencyAndBandpassTexts) {
    testsupport::CommaLocale comma;
    const AsioInfoTexts t = asio_info_texts(1.0f / 48000.0f, 256, 1024, 512.5f);
    EXPECT_STREQ(t.granularity, "256 samples");
    EXPECT_STREQ(t.latency, "32.0 ms (21.3 processing + 10.7 buffering)");

    BandpassTexts b = bandpass_texts(30, 15000, 4500, false, 1);
    EXPECT_STREQ(b.first, "30 Hz");
    EXPECT_STREQ(b.second, "15000 Hz");
    EXPECT_TRUE(b.noteShown);
    EXPECT_STREQ(b.note, "(AM: 4500 Hz)");
    b = bandpass_texts(30, 15000, 4500, true, 1);
    EXPECT_STREQ(b.second, "4500 Hz");
    EXPECT_FALSE(b.noteShown);
    EXPECT_STREQ(b.note, "");
    b = bandpass_texts(30, 15000, 9000, false, 3);
    EXPECT_STREQ(b.note, "(FM: 9000 Hz)");
    b = bandpass_texts(1000000, 15000, 0, false, 0);
    EXPECT_STREQ(b.first, "1000000 H");  // cut to 9 characters
    EXPECT_FALSE(b.noteShown);
}

// ---- Widgets ----

class Readouts : public boxtest::BoxRig {
protected:
    ParamOwner* owner() { return &model; }
    char* pool() { return model.GetParSet()->TextPool(); }
    Model model;  // the owner of the parameters made here
};

TEST_F(Readouts, RdsTextsFollowModeTwoOnlyAndShowMissingRadioText) {
    for (const int mode : {1, 2}) {
        PRds rds(owner(), pool(), 13990, nullptr, mode);
        RdsBox box(sources, &rds, false);
        Place(&box);
        box.UpdateValue();
        EXPECT_EQ(utf8(box.radioText->codepoints), mode == 2 ? "[no text]" : " ") << mode;
        if (mode == 2) {
            EXPECT_TRUE(box.radioText->stateBits & 2);  // absent: greyed
        }
        rds.SetTexts("", "", "");
        box.UpdateValue();
        EXPECT_EQ(utf8(box.serviceText->codepoints), " ");
        EXPECT_EQ(utf8(box.liveText->codepoints), " ");
        if (mode == 2) {
            EXPECT_EQ(utf8(box.radioText->codepoints), "[no text]");
            EXPECT_FALSE(box.radioText->stateBits & 2);  // empty: normal colours
            EXPECT_FALSE(box.effectivelyHidden);        // all empty: still placed
            // Texts of a remote client with a broken sequence.
            rds.SetTexts("live", "Hello \xC3 world \xFF", "PS\x80");
            box.UpdateValue();
            EXPECT_EQ(utf8(box.radioText->codepoints), "Hello \xEF\xBF\xBD world \xEF\xBF\xBD");
            EXPECT_EQ(utf8(box.serviceText->codepoints), "PS\xEF\xBF\xBD");
            EXPECT_EQ(utf8(box.liveText->codepoints), "live");
        }
        column.RemoveChild(&box);
        placed.clear();
    }
}

TEST_F(Readouts, CompactRdsClickOpensTheTransmitterPage) {
    PRds rds(owner(), pool(), 13991, nullptr, 2);
    RdsBox compact(sources, &rds, true);
    Place(&compact);
    ASSERT_TRUE(Send(MSG_LEFT_DOWN, Point{compact.outerRect.left + 1, compact.outerRect.top + 1}));
    window.DispatchMessage(MSG_LEFT_UP);
    ASSERT_EQ(iface.urls.size(), 1u);
    EXPECT_EQ(iface.urls[0], "/ioconfig/fm_transmitter");
    EXPECT_EQ(compact.textColumn.parent, nullptr);  // the two texts are never placed
}

TEST_F(Readouts, LatencyAndBandpassWidgetsShowTheirParameters) {
    PAsioBufferInfo info(owner(), pool(), 13992);
    info.SetInfo(1.0f / 48000.0f, 256, 1024, 512.5f);
    AsioInfo asio(sources, &info);
    asio.UpdateValue();
    EXPECT_EQ(utf8(asio.latencyGroup.value->codepoints), "32.0 ms (21.3 processing + 10.7 buffering)");
    EXPECT_EQ(utf8(asio.granularityGroup.caption->codepoints), "ASIO Granularity");
    info.active.store(false);
    asio.UpdateActiveState();
    EXPECT_TRUE(asio.latencyGroup.caption->stateBits & 2);

    ParamLabels labels;
    make_param_labels_cleared(labels, "Audio band|%d Hz");
    PBandpassMini band(owner(), pool(), 13993, labels);
    band.SetState(30, 15000, 4500);
    band.SetFrequencies(0, 1);
    BandpassInfo b(sources, &band, 0);
    b.UpdateValue();
    EXPECT_EQ(utf8(b.note->codepoints), "(AM: 4500 Hz)");
    EXPECT_FALSE(b.note->hiddenByCode);
    band.SetFrequencies(1, 1);
    b.UpdateValue();
    EXPECT_EQ(utf8(b.second->codepoints), "4500 Hz");
    EXPECT_TRUE(b.note->hiddenByCode);
}

TEST_F(Readouts, MiniInfoSkipsMissingParametersAndOpensTheirPages) {
    // A registry that has the processor load and one sound-card connection only.
    ParamLabels cpu, card;
    make_param_labels_cleared(cpu, "CPU load|%.0f %%");
    make_param_labels_cleared(card, "Input card|");
    MeterHistory track;
    auto* load = new PDisplayOne(&model, model.GetParSet()->TextPool(), ID_CPU_ACTUAL, SCALE_PERCENT, 100, 0, 25, 5,
                                 &track, 0, true, 5, nullptr, 0, true, cpu);
    auto* input = new PDisplayOne(&model, model.GetParSet()->TextPool(), ID_Sc_Normal, SCALE_PERCENT, 100, 0, 25, 5,
                                  &track, 0, true, 5, nullptr, 0, false, card);
    model.GetParSet()->Own(load);
    model.GetParSet()->AddParam(load, 0);
    model.GetParSet()->Own(input);
    model.GetParSet()->AddParam(input, 1);
    WidgetFactory factory(sources);
    MiniInfo info(sources, factory, &model);
    ASSERT_EQ(info.meters.size(), 2u);
    EXPECT_EQ(info.meters[0]->controller->GetParam(), load);
    EXPECT_EQ(info.meters[1]->controller->GetParam(), input);
    EXPECT_EQ(info.meters[0]->pageUrl, "/sysconfig/resources");
    EXPECT_EQ(info.meters[1]->pageUrl, "/ioconfig/soundcards");
    EXPECT_STREQ(mini_meter_page(ID_CPU_GUI), "/sysconfig/resources");
    // The caption reserves room for its length plus two.
    EXPECT_EQ(info.meters[1]->caption->reservedChars, input->CaptionLength(0) + 2);
    // Only a single meter with a value text shows its value.
    info.meters[0]->UpdateValue();
    info.meters[1]->UpdateValue();
    EXPECT_FALSE(info.meters[0]->value->hiddenByCode);
    EXPECT_TRUE(info.meters[1]->value->hiddenByCode);
    // A figure takes the width of "100.0 %": figure spaces stand before a shorter one, so that
    // the column keeps its width as the load changes.
    for (float level : {0.014f, 1.0f}) {
        track.Append(level, level, -1.0f, 0.0f, -1.0f);
        load->RefreshFromEngine(0, 0.0f);
        info.meters[0]->UpdateValue();
        const std::string figure = utf8(info.meters[0]->value->codepoints);
        EXPECT_EQ(info.meters[0]->value->codepoints.size(), 7u) << figure;
        EXPECT_EQ(figure.rfind("\u2007", 0), 0u) << figure;
        EXPECT_NE(figure.find(level < 0.5f ? "1 %" : "100 %"), std::string::npos) << figure;
    }

    Place(&info);
    for (size_t i = 0; i < 2; ++i) {
        const Rect r = info.meters[i]->outerRect;
        ASSERT_FALSE(r.IsEmpty());
        Send(MSG_LEFT_DOWN, Point{r.left + 1, r.top + 1});
        window.DispatchMessage(MSG_LEFT_UP);
    }
    ASSERT_EQ(iface.urls.size(), 2u);
    EXPECT_EQ(iface.urls[0], "/sysconfig/resources");
    EXPECT_EQ(iface.urls[1], "/ioconfig/soundcards");
    column.RemoveChild(&info);
    placed.clear();
}

}  // namespace

namespace {

// The equaliser read-out as a widget in the floating layer: the line at the pointer over the
// display's height, the frequency centred above the display, the two marker texts, Escape hiding
// it until the next update.
ORLAVEX_LABELS("threads");
TEST_F(Readouts, EqualiserReadoutPlacesItsPartsAndHidesOnEscape) {
    auto* peq = static_cast<PPeq*>(boxtest::first_of_type(TYPE_PEQ));
    ASSERT_NE(peq, nullptr);
    FrequencyDisplayPEQ readout(sources, peq);
    ASSERT_EQ(readout.parent, &layer);
    ASSERT_EQ(readout.cursorLine.parent, &layer);
    ASSERT_EQ(readout.setMarker.label->parent, &layer);
    Box page;  // the page under the layer
    page.SetColourStyle(&background);
    page.SetFixedSize(Point{800, 600});
    Place(&page, Point{800, 600});
    // a = 0.5 on a display 400 wide at (100, 300), 200 high.
    readout.Update(true, 400, 200, 100, 300, 300);
    Paint();
    EXPECT_EQ(utf8(readout.codepoints), "490 Hz");
    EXPECT_FALSE(readout.hidden);
    EXPECT_EQ(readout.cursorLine.outerRect.left, 300);
    EXPECT_EQ(readout.cursorLine.outerRect.top, 300);
    EXPECT_EQ(readout.cursorLine.outerRect.bottom - readout.cursorLine.outerRect.top, 200);
    EXPECT_EQ(readout.outerRect.bottom, 300);  // just above the display
    const int64_t mid = (readout.outerRect.left + readout.outerRect.right) / 2;
    EXPECT_LE(std::llabs(mid - 300), 1);
    const std::string set = utf8(readout.setMarker.label->codepoints);
    EXPECT_EQ(set.rfind("Set value: ", 0), 0u) << set;
    EXPECT_EQ(set.substr(set.size() - 3), " dB");
    const std::string effective = utf8(readout.effectiveMarker.label->codepoints);
    if (peq->CurveNyquist() == 0) EXPECT_EQ(effective, "No value found");
    else EXPECT_EQ(effective.rfind("Effective value: ", 0), 0u) << effective;
    // Escape hides the read-out; the next update shows it again.
    readout.HandleMessage(MSG_ESCAPE, &window);
    EXPECT_TRUE(readout.hiddenByCode);
    EXPECT_TRUE(readout.cursorLine.hiddenByCode);
    readout.Update(true, 400, 200, 100, 300, 100);
    EXPECT_FALSE(readout.hiddenByCode);
    EXPECT_EQ(utf8(readout.codepoints), "10 Hz");
    readout.Update(false, 400, 200, 100, 300, 100);
    EXPECT_TRUE(readout.setMarker.dot->hiddenByCode);
}

}  // namespace
