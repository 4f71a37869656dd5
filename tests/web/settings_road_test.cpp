// One settings change from a web client through the registry, the parameter, the model's
// pending list and passes, the window's widgets, the other web clients and the autosave.
#include <gtest/gtest.h>

#include <atomic>
#include <bit>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "gui/widgets/box.h"
#include "params/param_control.h"
#include "params/value_param.h"
#include "params/web_client.h"
#include "settings/model.h"
#include "settings/par_set.h"
#include "web/update_request.h"
#include "support/test_labels.h"

namespace {

class WebFloat : public ValueParam<float> {
public:
    WebFloat(Model* model, int32_t id, const ParamLabels& labels, float initial)
        : ValueParam<float>(model, model->GetParSet()->TextPool(), id, TYPE_FLOAT, labels, ParamKey{},
                            ParamNames{}, ParamNames{}, initial) {}
    const char* FormatLabel(int scope, int index, float x) override {
        char* slot = TextSlot(scope);
        const ParamLabels shownLabels = GetShownLabels();
        if (!slot || index < 0 || index >= shownLabels.count) return nullptr;
        std::snprintf(slot, kLabelSlotSize, shownLabels.labels[index], static_cast<double>(x));
        return slot;
    }
    bool IsOwnType() override { return true; }
    float ParseValueText(int, const char* text) override { return std::strtof(text, nullptr); }
    float SliderPositionToValue(float position) override { return position; }
    bool IsValidValue(float x) override { return x >= 0.0f && x <= 1000.0f; }
    // Command 1 with the float's bits: set the value.
    bool HandleWebInput(WebClient&, const int32_t* request, int inputCount, WebUpdateState&) override {
        if (inputCount < 2 || request[1] != 1) return false;
        return SetAndNotify(std::bit_cast<float>(request[2]));
    }
    void WriteWebUpdate(WebClient&, WebUpdateState& state, uint16_t* out, int& pos) override {
        changed.Take(state.viewScope);
        const auto bits = std::bit_cast<uint32_t>(value.load());
        out[pos++] = static_cast<uint16_t>(bits & 0xFFFF);
        out[pos++] = static_cast<uint16_t>(bits >> 16);
    }
};

class CountingBox : public Box {
public:
    void UpdateValue() override { ++values; }
    int values = 0;
};

WebFloat* declare(Model& model, int32_t id, const char* label) {
    ParSet* set = model.GetParSet();
    ParamLabels l;
    make_param_labels_cleared(l, label);
    auto* p = new WebFloat(&model, id, l, 10.0f);
    set->AddParam(p, static_cast<int>(set->Params().size()));
    set->Own(p);
    return p;
}

float value_of(const uint16_t* words) {
    return std::bit_cast<float>(static_cast<uint32_t>(words[0]) | (static_cast<uint32_t>(words[1]) << 16));
}

TEST(SettingsRoadTest, WebChangeReachesEveryView) {
    Model model;
    ParSet& set = *model.GetParSet();
    WebFloat* gain = declare(model, 1200, "Gain|%.1f dB");
    CountingBox box;
    new ParamControlBase(gain, &box);
    gain->changed.Clear();

    WebSession session;
    session.scope = 3;
    WebClient writer{3, &session};
    uint16_t out[64];
    int pos = 0;
    const int32_t request[] = {1200, 1, std::bit_cast<int32_t>(12.5f)};
    EXPECT_TRUE(handle_update_segment(set, writer, request, 2, out, pos));
    // The writer's own answer carries the new value, then the separator.
    ASSERT_EQ(pos, 9);
    EXPECT_EQ(value_of(out + 6), 12.5f);
    EXPECT_EQ(out[8], kWebRecordSeparator);

    EXPECT_EQ(gain->value.load(), 12.5f);
    EXPECT_EQ(model.PendingParams(), std::vector<Param*>{gain});
    EXPECT_TRUE(model.IsSettingsChanged());
    int signalled = 0;
    EXPECT_TRUE(model.WaitForChangeSignal(std::chrono::milliseconds(0), &signalled));
    EXPECT_EQ(signalled, 1);

    // The model's periodic update runs the passes and refreshes the window's widget.
    model.PeriodicUpdate();
    EXPECT_FALSE(model.IsSettingsChanged());
    EXPECT_EQ(set.PassRuns(1), 1);
    EXPECT_EQ(set.PassRuns(4), 1);
    EXPECT_EQ(set.PassRuns(3), 1);
    EXPECT_EQ(box.values, 1);
    EXPECT_TRUE(model.PendingParams().empty());

    // Another client learns the value at its next request, once.
    WebClient reader{5, nullptr};
    pos = 0;
    const int32_t poll[] = {1200};
    EXPECT_FALSE(handle_update_segment(set, reader, poll, 0, out, pos));
    ASSERT_EQ(pos, 9);
    EXPECT_EQ(value_of(out + 6), 12.5f);
    pos = 0;
    handle_update_segment(set, reader, poll, 0, out, pos);
    EXPECT_EQ(pos, 0);  // nothing changed: no record, no separator

    // An unknown identifier writes nothing; a short input is refused.
    pos = 0;
    const int32_t unknown[] = {1201, 1, 0};
    EXPECT_FALSE(handle_update_segment(set, writer, unknown, 2, out, pos));
    EXPECT_EQ(pos, 0);
    const int32_t shortInput[] = {1200, 1, std::bit_cast<int32_t>(3.0f)};
    EXPECT_FALSE(handle_update_segment(set, writer, shortInput, 1, out, pos));
    EXPECT_EQ(gain->value.load(), 12.5f);
}

// Web workers, the window's periodic update, the passes and the autosave at once; run
// under ThreadSanitizer by the sanitizer build.
ORLAVEX_LABELS("threads");
TEST(SettingsRoadTest, ConcurrentClientsWindowAndAutosave) {
    Model model;
    ParSet& set = *model.GetParSet();
    WebFloat* a = declare(model, 1300, "A|%.1f");
    WebFloat* b = declare(model, 1301, "B|%.1f");
    CountingBox boxA, boxB;
    new ParamControlBase(a, &boxA);
    new ParamControlBase(b, &boxB, a);
    model.SetGuiActive(true);

    constexpr int kRounds = 400;
    std::atomic<bool> stop{false};
    std::atomic<int> signalsSeen{0};
    std::thread autosave([&] {
        while (!stop.load()) {
            if (model.WaitForChangeSignal(std::chrono::milliseconds(5))) signalsSeen.fetch_add(1);
        }
    });
    std::thread window([&] {
        while (!stop.load()) {
            model.PeriodicUpdate();
            set.ApplyUserRights(100);
            set.ApplyLanguage();
            std::this_thread::yield();
        }
    });
    std::vector<std::thread> workers;
    for (int w = 0; w < 3; ++w) {
        workers.emplace_back([&, w] {
            WebClient client{3 + 2 * w, nullptr};
            uint16_t out[64];
            for (int i = 0; i < kRounds; ++i) {
                int pos = 0;
                const int32_t set_a[] = {1300 | (1 << 17), 1, std::bit_cast<int32_t>(static_cast<float>(i % 50))};
                handle_update_segment(set, client, set_a, 2, out, pos);
                pos = 0;
                const int32_t poll_b[] = {1301 | (1 << 18)};
                handle_update_segment(set, client, poll_b, 0, out, pos);
                b->SetEnabled((i & 1) != 0);
                b->RefreshShown((i & 2) != 0);
            }
        });
    }
    for (auto& t : workers) t.join();
    stop.store(true);
    window.join();
    autosave.join();
    // On a loaded machine the autosave thread may not have run while the workers did; the
    // signal must then still be pending.
    if (model.WaitForChangeSignal(std::chrono::milliseconds(0))) signalsSeen.fetch_add(1);
    model.PeriodicUpdate();
    EXPECT_GT(signalsSeen.load(), 0);
    EXPECT_GT(boxA.values, 0);
    EXPECT_TRUE(model.PendingParams().empty());
    EXPECT_FALSE(a->queued.load());
}

}  // namespace
