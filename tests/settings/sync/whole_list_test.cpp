// The whole declared list in each of the four start-up modes (none, VLK marker, "--plm",
// ".kz.no_low_latency"): passes 3 and 4 end exactly at the list's end with every step checked
// against the declaration; two updates without a change alter no item, no engine byte and queue
// nothing at the model. Then the root tail's rules on the whole list.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "engine/block_settings/audio_subchain_settings.h"
#include "engine/instance/common.h"
#include "engine/analysis/history.h"
#include "params/p_bool.h"
#include "params/p_enum.h"
#include "params/p_int.h"
#include "params/p_meter.h"
#include "params/p_popup.h"
#include "params/p_string.h"
#include "params/param_ids.h"
#include "platform/cpu.h"
#include "platform/fft_table.h"
#include "platform/published_record.h"
#include "settings/declarations/parameter_tree.h"
#include "settings/model.h"
#include "settings/par_set.h"
#include "settings/sync/section_walk.h"
#include "support/test_engine.h"

namespace {

StartupFlags flags(bool plm, bool vlk, bool lowLatency) { return {plm, vlk, lowLatency, !plm && !vlk}; }

std::string mode_name(const ::testing::TestParamInfo<StartupFlags>& info) {
    if (info.param.plm) return "Plm";
    if (info.param.vlk) return "Vlk";
    return info.param.low_latency_available ? "Normal" : "NoLowLatency";
}

class Suite : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        detect_cpu();
        init_fft_specs();
    }
    static void TearDownTestSuite() { release_fft_specs(); }
};

struct WholeList {
    explicit WholeList(const StartupFlags& f) {
        engine = testsupport::make_test_engine(&model);
        set.AttachEngine(engine.get());
        set.startup = f;
        set.walkChecks = true;  // a step whose item or identifier is not the declared one aborts
        build_parameter_tree(set);
    }
    ~WholeList() { set.AttachEngine(nullptr); }
    Param& At(int32_t id) {
        Param* p = set.GetParam(id);
        EXPECT_NE(p, nullptr) << param_id_name(id);
        return p ? *p : *set.Params().front();
    }
    void Put(int32_t id, int64_t v) {
        Param& p = At(id);
        switch (p.typeCode) {
            case TYPE_BOOL: static_cast<PBool&>(p).SetValue(v != 0); break;
            case TYPE_ENUM: static_cast<PEnum&>(p).SetValue(static_cast<int32_t>(v)); break;
            default: static_cast<PInt&>(p).SetValue(v); break;
        }
    }
    // The update cycle of an operator's change after pass 1: pass 4 with its follow-ups, pass 3.
    void Update() {
        set.ApplyToEngine();
        set.UpdateVisibility();
    }
    Model model;
    ParSet& set = *model.GetParSet();
    testsupport::TestEngine engine;
};

class WholeListModes : public Suite, public ::testing::WithParamInterface<StartupFlags> {};

TEST_P(WholeListModes, BothPassesEndAtTheListsEnd) {
    WholeList w(GetParam());
    const size_t walked = w.set.WalkRecord().size();
    ASSERT_GT(walked, 1000u);
    EXPECT_EQ(w.set.Sections().back().first + w.set.Sections().back().count, walked);
    struct End {
        uint32_t index = 0;
        ptrdiff_t cursor = 0;
    } end;
    w.set.sectionDone = [](void* context, const SectionSpan&, uint32_t index, ptrdiff_t cursor) {
        auto* e = static_cast<End*>(context);
        e->index = index;
        e->cursor = cursor;
    };
    w.set.sectionDoneContext = &end;
    for (int pass : {3, 4, 3, 4}) {
        end = End{};
        if (pass == 3) w.set.UpdateVisibility();
        else w.set.StoreToEngine();
        EXPECT_EQ(end.index, walked) << "pass " << pass;
        EXPECT_EQ(end.cursor, static_cast<ptrdiff_t>(walked)) << "pass " << pass;
    }
    // The modes' own items: the scheduler only with the full feature set, the low-latency
    // headings only where the low-latency path exists.
    const StartupFlags& f = GetParam();
    EXPECT_EQ(w.set.GetParam(PARAM_LISTMANAGER_TIMESCHEDULE) != nullptr, f.scheduler_available);
    EXPECT_EQ(w.set.GetParam(ID_OPEN_KZX_IO_LATENCY_LQLL) != nullptr, f.low_latency_available);
}

// A byte image of the engine's records that the passes write (the engine object, its
// processing settings and its history), with the publication counts left out: every transfer
// brackets its published records, which moves their counts and nothing else.
struct EngineImage {
    std::vector<uint8_t> common, settings, history;
    template <class Count>
    static void Mask(std::vector<uint8_t>& bytes, const void* base, const Count* s) {
        const auto* b = static_cast<const uint8_t*>(base);
        const auto* p = reinterpret_cast<const uint8_t*>(s);
        if (p < b || p + sizeof *s > b + bytes.size()) return;
        std::memset(bytes.data() + (p - b), 0, sizeof *s);
    }
    static EngineImage Of(ParSet& set, Common& c) {
        EngineImage im;
        auto copy = [](std::vector<uint8_t>& out, const void* p, size_t n) {
            out.assign(static_cast<const uint8_t*>(p), static_cast<const uint8_t*>(p) + n);
        };
        copy(im.common, &c, sizeof c);
        if (c.settings) copy(im.settings, c.settings, sizeof *c.settings);
        if (c.history) copy(im.history, c.history, sizeof *c.history);
        // The settings hand-over counts every pass, as a published record's sequence does.
        Mask(im.common, &c, &c.settingsHandOver);
        for (const WalkStep& step : set.WalkRecord()) {
            const SectionRow& row = *step.row;
            const PublishedSequence* seq[2] = {row.published ? row.published(c) : nullptr,
                                               row.publishedAt ? row.publishedAt(c, step.number - 1) : nullptr};
            for (const PublishedSequence* s : seq) {
                if (!s) continue;
                Mask(im.common, &c, s);
                if (c.settings) Mask(im.settings, c.settings, s);
            }
        }
        return im;
    }
};

// The first difference of two images, as a text for the failure message.
std::string first_difference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    for (size_t i = 0; i < a.size() && i < b.size(); ++i)
        if (a[i] != b[i]) return "byte " + std::to_string(i) + " of " + std::to_string(a.size());
    return a.size() == b.size() ? std::string() : "sizes differ";
}

struct ItemState {
    int32_t id;
    bool enabled, visible, active, deprecated;
    std::string value;
    bool operator==(const ItemState&) const = default;
};
// The uptime display is a clock: it may move between two updates, whatever changed.
bool is_clock(const Param* p) { return p->id == NOSAVEPARAM_SWUPTIME; }
std::vector<ItemState> item_states(ParSet& set) {
    std::vector<ItemState> out;
    out.reserve(set.Params().size());
    for (Param* p : set.Params())
        if (!is_clock(p))
            out.push_back({p->id, p->enabled.load(), p->visible.load(), p->active.load(), p->deprecated.load(),
                           p->GetSettingValueText(0)});
    return out;
}
size_t queued_at(Model& m) {
    size_t n = 0;
    for (const Param* p : m.PendingParams()) n += is_clock(p) ? 0 : 1;
    return n;
}

TEST_P(WholeListModes, TwoUpdatesWithoutAChangeAlterNothing) {
    WholeList w(GetParam());
    // Settle what the declaration left to the passes (conditions reading later items, election).
    for (int i = 0; i < 4; ++i) w.Update();
    // Every item as if a view showed it (only items with controls queue at the model), the queue
    // emptied as the model's periodic update empties it.
    for (Param* p : w.set.Params()) p->hasControls.store(true);
    w.model.PeriodicUpdate();
    ASSERT_EQ(w.model.PendingParams().size(), 0u);
    const std::vector<ItemState> items = item_states(w.set);
    const EngineImage before = EngineImage::Of(w.set, *w.engine);
    const size_t queued = queued_at(w.model);
    w.Update();
    w.Update();
    const std::vector<ItemState> after = item_states(w.set);
    ASSERT_EQ(after.size(), items.size());
    for (size_t i = 0; i < items.size(); ++i)
        EXPECT_EQ(after[i], items[i]) << "item " << i << " " << param_id_name(items[i].id) << " '" << items[i].value
                                      << "' -> '" << after[i].value << "'";
    const EngineImage now = EngineImage::Of(w.set, *w.engine);
    EXPECT_EQ(first_difference(before.common, now.common), "") << "the engine object";
    EXPECT_EQ(first_difference(before.settings, now.settings), "") << "the processing settings";
    EXPECT_EQ(first_difference(before.history, now.history), "") << "the history";
    EXPECT_EQ(queued_at(w.model), queued) << "the model's queue";
    for (const Param* p : w.model.PendingParams())
        if (!is_clock(p)) ADD_FAILURE() << param_id_name(p->id) << " was queued";
    EXPECT_FALSE(w.set.schedulerChanged);
}

INSTANTIATE_TEST_SUITE_P(StartupModes, WholeListModes,
                         ::testing::Values(flags(false, false, true), flags(false, true, false),
                                           flags(true, false, false), flags(false, false, false)),
                         mode_name);

// ---- the root tail on the whole list ----

class RootTailOnTheList : public Suite {};

bool visible(WholeList& w, int32_t id) { return w.At(id).visible.load(); }
bool enabled(WholeList& w, int32_t id) { return w.At(id).active.load(); }

// Moving the immersive bass from place 2 to place 4 moves its visible meter heading at the next
// transfer; at place 0 only the enabled state follows the block.
TEST_F(RootTailOnTheList, TheBassBlocksHeadingFollowsItsPlaceAtTheNextTransfer) {
    WholeList w(flags(false, false, true));
    w.Put(PARAM_BassTolvenk_Enabled, 1);
    w.Put(PARAM_BassTolvenk_place, 2);
    for (int i = 0; i < 2; ++i) w.Update();
    ASSERT_TRUE(is_on(&w.At(PARAM_BassTolvenk_Enabled))) << "the block's switch is shown and on";
    EXPECT_TRUE(visible(w, ID_OPEN_BASSHARLUND_OUT3_2));
    EXPECT_TRUE(enabled(w, ID_OPEN_BASSHARLUND_OUT3_2));
    EXPECT_FALSE(visible(w, ID_OPEN_BASSHARLUND_OUT3_4));
    w.Put(PARAM_BassTolvenk_place, 4);
    w.set.StoreToEngine();
    EXPECT_FALSE(visible(w, ID_OPEN_BASSHARLUND_OUT3_2));
    EXPECT_FALSE(enabled(w, ID_OPEN_BASSHARLUND_OUT3_2));
    EXPECT_TRUE(visible(w, ID_OPEN_BASSHARLUND_OUT3_4));
    EXPECT_TRUE(enabled(w, ID_OPEN_BASSHARLUND_OUT3_4));
    // Place 0: the heading's visibility is left as it was, its enabled state follows the switch.
    const bool shownBefore = visible(w, ID_OPEN_BASSHARLUND_OUT3_0);
    w.Put(PARAM_BassTolvenk_place, 0);
    w.set.StoreToEngine();
    EXPECT_EQ(visible(w, ID_OPEN_BASSHARLUND_OUT3_0), shownBefore);
    EXPECT_TRUE(enabled(w, ID_OPEN_BASSHARLUND_OUT3_0));
    EXPECT_FALSE(visible(w, ID_OPEN_BASSHARLUND_OUT3_4));
    w.Put(PARAM_BassTolvenk_Enabled, 0);
    w.set.StoreToEngine();
    EXPECT_FALSE(enabled(w, ID_OPEN_BASSHARLUND_OUT3_0));
    EXPECT_EQ(visible(w, ID_OPEN_BASSHARLUND_OUT3_0), shownBefore);
}

// The FM path chooses between the normal and the FM output wave, the FM level display and the
// left/right bar.
TEST_F(RootTailOnTheList, TheFmPathChoosesTheOutputMeters) {
    WholeList w(flags(false, false, true));
    for (bool fm : {false, true, false}) {
        SCOPED_TRACE(fm ? "FM path" : "no FM path");
        w.engine->fmProcessingActive.store(fm ? 1 : 0);
        w.set.StoreToEngine();
        EXPECT_EQ(enabled(w, OUTPUT_NORMAL_WAVE), !fm);
        EXPECT_EQ(enabled(w, OUTPUT_FM_WAVE), fm);
        EXPECT_EQ(enabled(w, ID_FM_LRBar), fm);
        EXPECT_EQ(visible(w, PARAM_FM_Display_DBS) && enabled(w, PARAM_FM_Display_DBS), fm);
    }
}

// The old multiband compressor's meters: on, both enabled and the front panel's heading not; off,
// the reverse; the first multiband compressor's heading follows its own switch alone.
TEST_F(RootTailOnTheList, TheOldMultibandCompressorsMetersFollowItsSwitch) {
    WholeList w(flags(false, false, true));
    struct Case {
        bool on;
        int64_t bands;
        bool meters, panel;
    };
    // (A band count of 0, which the rule also names, is not among the count's options.)
    for (const Case& c : {Case{true, 3, true, false}, Case{false, 3, false, true}, Case{true, 5, true, false}}) {
        SCOPED_TRACE(std::to_string(c.on) + " " + std::to_string(c.bands));
        w.Put(PARAM_MultibandEnabled, c.on);
        w.Put(PARAM_Multiband3_Bands, c.bands);
        for (int i = 0; i < 2; ++i) w.Update();
        ASSERT_EQ(is_on(&w.At(PARAM_MultibandEnabled)), c.on);
        EXPECT_EQ(enabled(w, ID_OPEN_MULTIBAND_OUT3), c.meters);
        EXPECT_EQ(enabled(w, ID_OPEN_MULTIBAND_OUT3_KZXFP), c.meters);
        EXPECT_EQ(enabled(w, ID_OPEN_MULTIBAND3_OUT3_KZXFP), c.panel);
        EXPECT_EQ(enabled(w, ID_OPEN_MULTIBAND3_OUT3), is_on(&w.At(PARAM_multiband3_on)));
    }
}

// "Don't warn me again" reaches the warning's enumeration in the same transfer; a change of the
// enumeration reaches the warning in the next one.
TEST_F(RootTailOnTheList, AWarningsAnswerReachesItsEnumerationInTheSameTransfer) {
    WholeList w(flags(false, false, true));
    // The option value of "Don't warn me again" in a warning's enumeration ("Warn me" is 0).
    constexpr int32_t kDontWarn = 4;
    int checked = 0;
    for (Param* p : w.set.Params()) {
        auto* warning = dynamic_cast<PWarning*>(p);
        if (!warning || !warning->hasChoice || !warning->linkedEnum) continue;
        SCOPED_TRACE(param_id_name(warning->id));
        ++checked;
        PEnum& remember = *warning->linkedEnum;
        ASSERT_EQ(remember.GetValue(kValueCurrent), 0);
        // The answer as the button gives it.
        ASSERT_TRUE(warning->SelectAnswer(kDontWarn, true));
        w.set.StoreToEngine();
        EXPECT_EQ(remember.GetValue(kValueCurrent), kDontWarn);
        EXPECT_FALSE(warning->answerChanged.load());
        // Back to "Warn me" in the configuration: the warning follows at the next transfer.
        remember.SetValue(0);
        w.set.StoreToEngine();
        EXPECT_EQ(warning->chosenAnswer.load(), nullptr);
        EXPECT_EQ(remember.GetValue(kValueCurrent), 0);
    }
    EXPECT_GT(checked, 0);
}

// The three long messages of the potential-issues page, as the program gives them.
TEST_F(RootTailOnTheList, TheLongMessagesHaveTheirTexts) {
    WholeList w(flags(false, false, true));
    w.set.StoreToEngine();
    struct Case {
        int32_t id;
        const char* text;
    };
    const Case cases[] = {
        {PARAM_MESSAGE_NOISEGA_LONG,
         "The noise gate is removing more audio than what's usually needed. This may result in a very dull and weird "
         "sound. Please reduce the noise gate level or adjust the input sound card gain (under Sound cards -> Input) "
         "to compensate.\n\nIf you are playing content with a lot of noise that you're trying to remove, or content "
         "that's often extremely quiet such as classical music or talk radio, this might be ok and you can ignore "
         "this message."},
        {PARAM_MESSAGE_LOWINPU_LONG,
         "If the preset wasn't built for this, this may result in less consistent output audio.\n\nMost of the "
         "built-in presets were built for an input level with peaks between 0 and -6 dB. If you are playing content "
         "that's often extremely quiet such as classical music, and want to keep those dynamics, this might be ok "
         "and you can ignore this message.\n\nYou can adjust the input sound card gain (under Sound cards -> Input) "
         "to compensate. Increasing the input sound card gain under Sound Cards -> Input will NEVER cause clipping "
         "distortion."},
        {ID_MESSAGE_PNR_CONTIN_LONG,
         "Continuous Learning constantly adjusts what it removes based on recent input. This is useful for example "
         "to remove the sound of a driving car from speech, and to some extent to remove reverb, but it sounds "
         "really bad on music. It can also use a lot of CPU processing power."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(std::string(static_cast<PDisplayText&>(w.At(c.id)).GetText(0)), c.text) << param_id_name(c.id);
}

// The output meter's fall factor follows the engine's flag of an unreduced internal rate.
TEST_F(RootTailOnTheList, TheOutputMetersFallFollowsTheInternalRate) {
    WholeList w(flags(false, false, true));
    auto& meter = static_cast<PDisplayTwo&>(w.At(OUTPUT_LEVEL_HARDLIMIT2));
    w.engine->internalRateUnreduced.store(1);
    w.set.StoreToEngine();
    const float slow = meter.OverloadThreshold();
    w.engine->internalRateUnreduced.store(0);
    w.set.StoreToEngine();
    const float fast = meter.OverloadThreshold();
    EXPECT_NE(slow, fast);
    w.engine->internalRateUnreduced.store(1);
    w.set.StoreToEngine();
    EXPECT_EQ(meter.OverloadThreshold(), slow);
}

}  // namespace
