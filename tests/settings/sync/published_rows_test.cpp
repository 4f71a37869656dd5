// Records that the processing reads whole reach it only complete: pass 4 brackets the writes of
// rows bound to a published record, and a reader's copy never mixes two passes.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>

#include "engine/instance/common.h"
#include "params/p_float.h"
#include "params/p_int.h"
#include "params/param_ids.h"
#include "platform/published_record.h"
#include "settings/declarations/parameter_tree.h"
#include "settings/model.h"
#include "settings/par_set.h"
#include "support/plain_sections.h"
#include "support/test_engine.h"
#include "support/test_labels.h"

namespace {

// A band record as a block reads it: the band count and nine band values.
struct BandValues {
    int32_t bands = 0;
    float values[9] = {};
};
struct PublishedBands {
    BandValues live;
    PublishedSequence sequence;
};
PublishedBands record;
void* bands_field(Common&) { return &record.live.bands; }
void* values_field(Common&) { return &record.live.values[0]; }
PublishedSequence* bands_sequence(Common&) { return &record.sequence; }

const SectionRow kBandRows[] = {
    {.cls = RowClass::Int, .id = PARAM_PostAmp, .key = "Bands", .name = "Bands", .labels = {"Bands|%d"},
     .payload = {.minimum = 1, .maximum = 9, .resolution = 1}, .initValue = 9, .engine = bands_field,
     .width = FieldWidth::Int32, .clamp = true, .published = bands_sequence},
    {.cls = RowClass::Float, .id = PARAM_NoiseLevel, .key = "Value%d", .name = "Value %d", .labels = {"Value %d|%%.1f"},
     .repeat = 9, .payload = {.minimum = 0, .maximum = 100000, .resolution = 1}, .engine = values_field,
     .engineStep = sizeof(float), .published = bands_sequence},
    {.cls = RowClass::Marker, .id = -1, .labels = {"---BANDS---"}},
};
const SectionTable kBandTable{"published bands", kBandRows, static_cast<int>(std::size(kBandRows))};

struct BandTree {
    BandTree() {
        engine = testsupport::make_test_engine();
        set.AttachEngine(engine.get());
        build_parameter_tree(set, testsupport::only_io_section(build_section_table<kBandTable>));
    }
    // Pass 4 after every band value was set to v and the count to a value that v names.
    void Write(int v) {
        dynamic_cast<PInt*>(set.GetParam(PARAM_PostAmp))->SetValue(1 + v % 9);
        for (int b = 0; b < 9; ++b) dynamic_cast<PFloat*>(set.GetParam(PARAM_NoiseLevel + b))->SetValue(static_cast<float>(v));
        set.StoreToEngine();
    }
    testsupport::TestEngine engine;
    Model model;
    ParSet& set = *model.GetParSet();
};

ORLAVEX_LABELS("threads");
TEST(PublishedRows, ABlockStartsCopyNeverMixesTwoPasses) {
    BandTree t;
    t.Write(0);
    constexpr int kWrites = 300;
    std::atomic<bool> done{false};
    std::atomic<int> copies{0};
    int mixed = 0;
    std::thread reader([&] {
        PublishedCopy<BandValues> copy;
        while (!done.load(std::memory_order_acquire)) {
            if (!copy.Refresh(record.live, record.sequence)) continue;
            copies.fetch_add(1, std::memory_order_relaxed);
            const BandValues& c = copy.copy;
            bool same = c.bands == 1 + static_cast<int>(c.values[0]) % 9;
            for (float v : c.values) same = same && v == c.values[0];
            if (!same) ++mixed;
        }
    });
    // At least kWrites passes, and on until the reader has copied during them (a loaded machine may
    // start it late).
    int last = 0;
    while (last < kWrites || copies.load(std::memory_order_relaxed) == 0) t.Write(++last);
    done.store(true, std::memory_order_release);
    reader.join();
    EXPECT_EQ(mixed, 0);
    EXPECT_GE(copies.load(), 1);
    // After the last pass the count is even and a copy is the last write.
    PublishedCopy<BandValues> latest;
    ASSERT_TRUE(latest.Refresh(record.live, record.sequence));
    EXPECT_EQ(latest.copy.values[8], static_cast<float>(last));
    EXPECT_EQ(record.sequence.Count() % 2, 0u);
    // Nothing changed since: the copy is kept.
    EXPECT_FALSE(latest.Refresh(record.live, record.sequence));
}

TEST(PublishedRows, ACountBeyondTheArrayIsStoredAtItsEndAndReportedOnce) {
    BandTree t;
    auto* count = dynamic_cast<PInt*>(t.set.GetParam(PARAM_PostAmp));
    struct Case {
        int64_t value;
        int32_t stored;
    };
    ::testing::internal::CaptureStderr();
    for (const Case& c : {Case{12, 9}, Case{12, 9}, Case{0, 1}, Case{5, 5}}) {
        count->value.store(c.value);  // a value a damaged file left behind
        t.set.StoreToEngine();
        EXPECT_EQ(record.live.bands, c.stored) << c.value;
    }
    const std::string said = ::testing::internal::GetCapturedStderr();
    const std::string message = "12 is outside 1 to 9, 9 stored";
    EXPECT_NE(said.find(message), std::string::npos) << said;
    EXPECT_EQ(said.find("is outside 1 to 9"), said.rfind("is outside 1 to 9")) << said;
}

}  // namespace
