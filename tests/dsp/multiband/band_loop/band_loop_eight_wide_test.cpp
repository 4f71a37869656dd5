// The band loop's eight-wide walk (five to eight chains in the lanes of one AVX register, where the
// processor has AVX2): in every form, mode path, release speed limit and shaping switch, with
// groups of five to eight chains of one or two compressors, each chain's gains, handed-back record
// words and level are bit for bit those of the chain walked alone (a NaN word as a NaN, see
// SameWord); and the bands of a block given together with the eight-wide walk on (as the program
// runs on such a processor) equal each band given alone, records committed inside the block
// included.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "band_loop_fixture.h"
#include "dsp/multiband/band_loop/band_loop_impl.h"
#include "platform/cpu.h"

using namespace band_loop_test;
using band_loop::Chain;
using band_loop::Path;

namespace {

bool Same(float a, float b) { return std::memcmp(&a, &b, sizeof(a)) == 0; }
// A record word: the same bits, or NaN in both. A NaN in the smoothed levels (words 5 and 8) can
// come from a sum of two NaNs of different signs, one from the level row and one from the
// arithmetic; which of the two the sum gives follows the order the compiler gives its operands,
// which differs between the float form and the lane forms (the SSE lanes as well as these). The
// band walk's next run starts from the word's reset value either way (CleanState).
bool SameWord(float a, float b) { return Same(a, b) || (std::isnan(a) && std::isnan(b)); }

constexpr int kEnd = 1024;

// The eight-wide walk on for the time of a test.
class EightWideOn {
public:
    EightWideOn() : saved_(avx2_enabled.load()) { avx2_enabled.store(true); }
    ~EightWideOn() { avx2_enabled.store(saved_); }

private:
    bool saved_;
};

struct Form {
    bool expRelease, limitedAttack;
    int mode;
    bool speedLimit, shaping;
    // Configure sets the table law on.
    Path path() const { return band_loop::ChoosePath(mode, 1); }
    std::string Name() const {
        return std::string(expRelease ? "exp" : "plain") + (limitedAttack ? " limited" : " unlimited") + " mode " +
               std::to_string(mode) + (speedLimit ? " speed limit" : "") + (shaping ? " shaping" : "");
    }
};

// Every form of the step: 4 forms x 5 mode paths x release speed limit x shaping.
std::vector<Form> EveryForm() {
    std::vector<Form> forms;
    for (int f = 0; f < 4; ++f)
        for (int mode : {0, 1, 5, 9, 10})
            for (bool limit : {false, true})
                for (bool shaping : {false, true}) forms.push_back({(f & 2) != 0, (f & 1) != 0, mode, limit, shaping});
    return forms;
}

// Settings of the form, and run-time terms drawn from the seed: the release gate and its drift,
// the output window stage (without shaping: it runs none of its terms), the level ceiling, the
// target-gain flags, the RMS hold, the fed-back gain. Compressor k of a group has a curve and
// levels of its own. Every level row holds NaN, infinities, 1e30, 0, a denormal and 1e4 (whose
// log-rate position lies past the row's end) at positions of its own; the records start from
// words away from their resets.
void Configure(const Form& form, uint32_t seed, int k, Fixture& f) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> u(0.0f, 1.0f);
    const bool gate = rng() % 2, drift = rng() % 2, window = !form.shaping && rng() % 2, ceiling = rng() % 3 == 0;
    const uint32_t flags = rng() % 4;
    const bool hold = rng() % 2;
    const float speed = 0.05f + 0.9f * u(rng), feedback = rng() % 2 ? 0.0f : u(rng);
    BandSetup bands[9];
    for (BandSetup& s : bands) s = RandomBandSetup(rng);
    f.setup = bands[0];
    f.FillCurve(bands[0].ratio + 2.0f * static_cast<float>(k));
    for (int b = 0; b < 9; ++b) {
        f.SetBand(b, bands[b]);
        f.c->curveOffset[b] = speed * bands[b].reference;
        f.c->gateSmoothing[b] = 0.8f;
        f.c->idleTarget[b] = 0.5f * bands[b].reference;
        for (int j = 0; j < 258; ++j)
            f.c->releaseShapeTable[b][j] = std::pow(bands[b].downDecay, static_cast<float>(j));
        // The entry after the last of the log-rate row, which no position weighs (a position past
        // the row is its last entry with fraction 0): unlike its neighbour, so that a weight given
        // to it shows.
        f.c->symmetricChangeTable[b][Compressor2::kChangeTable] = -1.0f;
    }
    f.settings.attackSpeedThreshold = form.limitedAttack ? 6.0f : 50.0f;
    f.settings.nonlinearRelease = form.expRelease ? 1.0f : 0.0f;
    f.settings.releaseSpeedThreshold = form.speedLimit ? 30.0f : 50.0f;
    f.c->loopMode = form.mode;
    f.c->symmetricDetection = 1;
    f.c->rmsSize = hold ? 3 : 0;
    f.c->feedbackMix = feedback;
    if (form.shaping) {
        f.c->peakMode = 1.0f + 3.0f * speed;
        f.c->peakShrink = 1.0f - 1.0f / f.c->peakMode;
        f.c->peakRestore = 0.3f * speed;
        f.c->peakAttackSpeedup = speed;
    }
    f.c->attackSpeedStep = 0.001f + 0.05f * speed;
    f.c->attackSpeedLetThrough = 0.5f;
    f.c->attackOilRiseSpeed = 0.02f;
    f.c->attackOilRiseSpeedSq = 0.0004f;
    f.c->curveSlope = 1.0f - speed;
    f.c->windowBlend = window ? 0.02f + 0.2f * speed : 0.0f;
    f.c->windowRiseLimit = 1.01f;
    f.c->windowFallLimit = 0.98f;
    f.c->limitBeforeCompress = ceiling;
    f.c->lookaheadCapable = ceiling;
    f.c->levelCap = 3.0f * bands[0].reference;
    f.c->loopFlags = flags;
    f.settings.gate_threshold_hard = gate ? 1.0f : 0.0f;
    f.c->gateThreshold = 0.5f * bands[0].reference;
    f.c->gateSlope = 1.0f / bands[0].reference;
    f.c->idleDrift = drift;
    f.c->idleStepLimit = 0.01f;
    f.c->idleRate = 0.1f;
    f.c->idleWeightRate = 0.05f;
    for (int b = 0; b < 9; ++b)
        for (int ch = 0; ch < 2; ++ch) {
            float* st = f.c->committedState[b][ch];
            const float ref = bands[b].reference;
            const float words[12] = {0.02f * ref * (u(rng) - 0.5f),
                                     0.01f * u(rng),
                                     1e-4f * u(rng),
                                     0.01f * u(rng),
                                     1e-4f * u(rng),
                                     ref * 2.0f * u(rng),
                                     0.5f + 0.5f * u(rng),
                                     0.5f + 0.5f * u(rng),
                                     0.0f,
                                     0.2f + 0.8f * u(rng),
                                     u(rng),
                                     u(rng)};
            std::memcpy(st, words, sizeof(words));
            f.c->committedEnvelope[b][ch] = ref * (0.5f + u(rng));
        }
    const float specials[] = {
        kNaN, std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(), 1e30f, 0.0f, 1e-40f,
        1e4f};
    f.levels.assign(11 * kRow, 0.0f);
    for (int row = 0; row < 11; ++row) {
        float target = bands[0].reference;
        for (int i = 0; i < kEnd; ++i) {
            if (i % 53 == 0) target = bands[0].reference * std::pow(10.0f, (u(rng) * 50.0f - 25.0f) / 20.0f);
            f.levels[row * kRow + i] = target * (1.0f + 0.3f * static_cast<float>(k));
        }
        for (int j = 0; j < 7; ++j) f.levels[row * kRow + (97 * j + 13 * row + seed) % kEnd] = specials[j];
    }
    for (int i = 0; i < kEnd; ++i) f.releaseRow[i] = 0.5f + 0.5f * u(rng);
}

// Run of band b (its own level row) of fixture f over the whole row.
band_loop::RunArgs RunOf(Fixture& f, int band, int channel, float factor, bool ownRow) {
    return {f.levels.data() + band * kRow,
            channel,
            ownRow ? f.releaseRow.data() : nullptr,
            0,
            kEnd,
            factor,
            band,
            band,
            ownRow};
}

template <bool kExp>
void PrepareChain(Fixture& f, const band_loop::RunArgs& run, Chain& chain) {
    band_loop::Prepare<kExp>(*f.c, run, chain);
}

TEST(BandLoopEightWide, EveryChainOfAGroupInEveryFormIsTheChainWalkedAlone) {
    if (!cpu_has_avx2()) GTEST_SKIP() << "no AVX2 on this processor: the eight-wide walk never runs here";
    uint32_t seed = 811;
    for (const Form& form : EveryForm()) {
        for (int n = 5; n <= 8; ++n) {
            ++seed;
            // One compressor, or two taking the lanes in turn (their curve tables differ by lane).
            const int owners = 1 + static_cast<int>(seed % 2);
            const bool ownRow = seed % 3 == 0;
            const std::string what = form.Name() + ", " + std::to_string(n) + " chains of " + std::to_string(owners) +
                                     " compressors, seed " + std::to_string(seed);
            SCOPED_TRACE(what);
            Fixture walked[2], alone[2];
            for (int k = 0; k < owners; ++k) {
                Configure(form, seed, k, walked[k]);
                Configure(form, seed, k, alone[k]);
            }
            // Chain l: band l of compressor l % owners, channel by the seed, one of another release
            // factor (not on the symmetrical RMS path, where the factor decides the window stage).
            Chain chains[8];
            Chain* group[8];
            for (int l = 0; l < n; ++l) {
                const int k = l % owners, channel = static_cast<int>((seed + l) % 2);
                const float factor = l == 2 && form.mode != 9 ? 0.7f : 1.0f;
                const band_loop::RunArgs run = RunOf(walked[k], l, channel, factor, ownRow);
                if (form.expRelease)
                    PrepareChain<true>(walked[k], run, chains[l]);
                else
                    PrepareChain<false>(walked[k], run, chains[l]);
                band_loop::RunArgs single = RunOf(alone[k], l, channel, factor, ownRow);
                band_loop::RunForSettings(*alone[k].c, &single, 1);
            }
            ASSERT_EQ(chains[0].path, form.path());
            ASSERT_EQ(chains[0].speedLimit, form.speedLimit);
            ASSERT_EQ(chains[0].shaping, form.shaping);
            for (int l = 0; l < n; ++l)
                for (int m = l + 1; m < n; ++m) ASSERT_TRUE(band_loop::Pairable(chains[l], chains[m])) << l << " " << m;
            // The lanes without a chain of their own repeat the last one, as the walk's groups do.
            for (int l = 0; l < 8; ++l) group[l] = &chains[l < n ? l : n - 1];
            band_loop::WalkSegmentEightWide(form.expRelease, form.limitedAttack, form.path(), form.speedLimit,
                                            form.shaping, group, 0, kEnd);
            for (int l = 0; l < n; ++l) {
                const int k = l % owners;
                const Chain& c = chains[l];
                for (int i = 0; i < kEnd; ++i)
                    ASSERT_TRUE(Same(walked[k].Gain(c.band, c.channel, i), alone[k].Gain(c.band, c.channel, i)))
                        << "chain " << l << " position " << i;
                for (int w = 0; w < 12; ++w)
                    ASSERT_TRUE(SameWord(c.st[w], alone[k].c->runningState[c.band][c.channel][w]))
                        << "chain " << l << " word " << w;
                ASSERT_TRUE(Same(c.S, alone[k].c->runningEnvelope[c.band][c.channel])) << "chain " << l;
            }
        }
    }
}

TEST(BandLoopEightWide, BandsOfABlockGivenTogetherEqualEachBandAlone) {
    if (!cpu_has_avx2()) GTEST_SKIP() << "no AVX2 on this processor: the eight-wide walk never runs here";
    const EightWideOn on;
    uint32_t seed = 4409;
    for (const Form& form : EveryForm()) {
        ++seed;
        SCOPED_TRACE(form.Name() + ", seed " + std::to_string(seed));
        Fixture together, alone;
        Configure(form, seed, 0, together);
        Configure(form, seed, 0, alone);
        // Commit position inside the block: two segments per run.
        const int split = 300 + static_cast<int>(seed % 500);
        together.c->splitIndex = alone.c->splitIndex = split;
        std::vector<band_loop::RunArgs> runs;
        for (int ch = 0; ch < 2; ++ch)
            for (int band = 0; band < 9; ++band) runs.push_back(RunOf(together, band, ch, 1.0f, seed % 3 == 0));
        band_loop::RunForSettings(*together.c, runs.data(), static_cast<int>(runs.size()));
        for (band_loop::RunArgs& r : runs) {
            r.levelRows = r.levelRows - together.levels.data() + alone.levels.data();
            if (r.releaseRow) r.releaseRow = alone.releaseRow.data();
            band_loop::RunForSettings(*alone.c, &r, 1);
        }
        for (int band = 0; band < 9; ++band)
            for (int ch = 0; ch < 2; ++ch) {
                const std::string at = "band " + std::to_string(band) + " channel " + std::to_string(ch);
                for (int i = 0; i < kEnd; ++i)
                    ASSERT_TRUE(Same(together.Gain(band, ch, i), alone.Gain(band, ch, i))) << at << " position " << i;
                for (int w = 0; w < 12; ++w) {
                    ASSERT_TRUE(SameWord(together.c->committedState[band][ch][w], alone.c->committedState[band][ch][w]))
                        << at << " word " << w;
                    ASSERT_TRUE(SameWord(together.c->runningState[band][ch][w], alone.c->runningState[band][ch][w]))
                        << at << " word " << w;
                }
                ASSERT_TRUE(Same(together.c->committedEnvelope[band][ch], alone.c->committedEnvelope[band][ch])) << at;
                ASSERT_TRUE(Same(together.c->runningEnvelope[band][ch], alone.c->runningEnvelope[band][ch])) << at;
                ASSERT_TRUE(Same(together.c->committedWeight[band][ch], alone.c->committedWeight[band][ch])) << at;
            }
    }
}

}  // namespace
