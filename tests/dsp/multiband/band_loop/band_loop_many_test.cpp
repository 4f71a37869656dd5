// Band loop runs given together (RunForSettings with several runs, as the band walk gives them;
// neighbouring runs of the same step are walked side by side) against the same runs given one at a
// time: gains, record words and levels bit for bit, over seeded configurations of every form and
// mode path, with continuations of one record right behind its first run, and with a run whose
// gain row lies ahead in the level row of the run after it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "band_loop_fixture.h"

using namespace band_loop_test;

namespace {

bool Same(float a, float b) { return std::memcmp(&a, &b, sizeof(a)) == 0; }

constexpr int kEnd = 1024;

// Every run of a list given at once, and the same list one run per call.
void RunTogetherAndAlone(Fixture& together, Fixture& alone, std::vector<band_loop::RunArgs> runs) {
    band_loop::RunForSettings(*together.c, runs.data(), static_cast<int>(runs.size()));
    for (band_loop::RunArgs& r : runs) {
        r.levelRows = r.levelRows - together.levels.data() + alone.levels.data();
        if (r.releaseRow) r.releaseRow = alone.releaseRow.data();
        band_loop::RunForSettings(*alone.c, &r, 1);
    }
}

void ExpectSameRecords(const Fixture& a, const Fixture& b, const std::string& what) {
    for (int band = 0; band < 9; ++band)
        for (int ch = 0; ch < 2; ++ch) {
            const std::string at = what + " band " + std::to_string(band) + " channel " + std::to_string(ch);
            for (int i = 0; i < kEnd; ++i)
                ASSERT_TRUE(Same(a.Gain(band, ch, i), b.Gain(band, ch, i))) << at << " position " << i;
            for (int w = 0; w < 12; ++w) {
                ASSERT_TRUE(Same(a.c->committedState[band][ch][w], b.c->committedState[band][ch][w])) << at << " word " << w;
                ASSERT_TRUE(Same(a.c->runningState[band][ch][w], b.c->runningState[band][ch][w])) << at << " word " << w;
            }
            ASSERT_TRUE(Same(a.c->committedEnvelope[band][ch], b.c->committedEnvelope[band][ch])) << at;
            ASSERT_TRUE(Same(a.c->runningEnvelope[band][ch], b.c->runningEnvelope[band][ch])) << at;
            ASSERT_TRUE(Same(a.c->committedWeight[band][ch], b.c->committedWeight[band][ch])) << at;
        }
}

// One seeded configuration of a form and a mode path with its switches, the same in both
// fixtures; levels change every 53 positions by up to 25 dB either way around the reference.
struct Configuration {
    int mode, form, cut;
    std::string Name(int n) const {
        return "configuration " + std::to_string(n) + " mode " + std::to_string(mode) + " form " + std::to_string(form);
    }
};

Configuration Configure(std::mt19937& rng, int n, Fixture& a, Fixture& b) {
    std::uniform_real_distribution<float> u(0.0f, 1.0f);
    const int modes[] = {0, 1, 4, 5, 6, 7, 9, 9, 10};
    const int mode = modes[rng() % 9];
    const int form = static_cast<int>(rng() % 4);
    // Mostly without the release speed limit.
    const bool limit = rng() % 4 == 0, shaping = rng() % 2, hold = rng() % 2, tableLaw = mode == 9 ? rng() % 2 : 1;
    const bool window = rng() % 2, gate = rng() % 2, drift = rng() % 2;
    const float speed = u(rng), feedback = u(rng) < 0.5f ? 0.0f : u(rng);
    const int split = 1 + static_cast<int>(rng() % 1000);
    const int cut = static_cast<int>(rng() % kEnd);
    BandSetup bands[9];
    for (BandSetup& s : bands) s = RandomBandSetup(rng);
    for (Fixture* f : {&a, &b}) {
        f->setup = bands[0];
        f->FillCurve(bands[0].ratio);
        for (int k = 0; k < 9; ++k) {
            f->SetBand(k, bands[k]);
            f->c->attackLimitScale[k] = 1.0f;
            f->c->curveOffset[k] = speed * bands[k].reference;
            f->c->gateSmoothing[k] = 0.8f;
            f->c->idleTarget[k] = 0.5f * bands[k].reference;
            for (int j = 0; j < 258; ++j)
                f->c->releaseShapeTable[k][j] = std::pow(bands[k].downDecay, static_cast<float>(j));
        }
        f->settings.attackSpeedThreshold = form & 1 ? 6.0f : 50.0f;
        f->settings.nonlinearRelease = form & 2 ? 1.0f : 0.0f;
        f->settings.releaseSpeedThreshold = limit ? 30.0f : 50.0f;
        f->c->loopMode = mode;
        f->c->symmetricDetection = tableLaw;
        f->c->rmsSize = hold ? 3 : 0;
        f->c->feedbackMix = feedback;
        if (shaping) {
            f->c->peakMode = 1.0f + 3.0f * speed;
            f->c->peakShrink = 1.0f - 1.0f / f->c->peakMode;
            f->c->peakRestore = 0.3f * speed;
            f->c->peakAttackSpeedup = speed;
        }
        f->c->attackSpeedStep = 0.001f + 0.05f * speed;
        f->c->attackSpeedLetThrough = 0.5f;
        f->c->attackOilRiseSpeed = 0.02f;
        f->c->attackOilRiseSpeedSq = 0.0004f;
        f->c->curveSlope = 1.0f - speed;
        f->c->splitIndex = split;
        f->c->windowBlend = window ? 0.02f + 0.2f * speed : 0.0f;
        f->c->windowRiseLimit = 1.01f;
        f->c->windowFallLimit = 0.98f;
        f->settings.gate_threshold_hard = gate ? 1.0f : 0.0f;
        f->c->gateThreshold = 0.5f * bands[0].reference;
        f->c->gateSlope = 1.0f / bands[0].reference;
        f->c->idleDrift = drift;
        f->c->idleStepLimit = 0.01f;
        f->c->idleRate = 0.1f;
        f->c->idleWeightRate = 0.05f;
    }
    std::mt19937 lv(n);
    const int rows = static_cast<int>(a.levels.size() / kRow);
    for (int row = 0; row < rows; ++row) {
        float target = bands[0].reference;
        for (int i = 0; i < kEnd; ++i) {
            if (i % 53 == 0) target = bands[0].reference * std::pow(10.0f, (u(lv) * 50.0f - 25.0f) / 20.0f);
            a.levels[row * kRow + i] = b.levels[row * kRow + i] = target;
        }
    }
    for (int i = 0; i < kEnd; ++i) a.releaseRow[i] = b.releaseRow[i] = 0.5f + 0.5f * u(lv);
    return {mode, form, cut};
}

TEST(BandLoopMany, RunsGivenTogetherEqualRunsGivenAlone) {
    std::mt19937 rng(9127);
    for (int n = 0; n < 300; ++n) {
        Fixture a, b;
        const Configuration conf = Configure(rng, n, a, b);
        const int cut = conf.cut;

        // Six records, each run to the cut and on from it; record 1 goes on right after its first
        // run, the others after other records' runs, and record 3 goes on over the same positions
        // twice in a row. Some runs take another band's parameters.
        std::vector<std::pair<int, int>> records;
        while (records.size() < 6) {
            const std::pair<int, int> r{static_cast<int>(rng() % 9), static_cast<int>(rng() % 2)};
            bool fresh = true;
            for (const auto& q : records) fresh = fresh && q != r;
            if (fresh) records.push_back(r);
        }
        const bool ownRow = rng() % 2;
        auto run = [&](int r, bool first) {
            const auto [band, ch] = records[r];
            const int parameterBand = r == 5 ? (band + 1) % 9 : band;
            return band_loop::RunArgs{a.levels.data(),     ch,   ownRow ? a.releaseRow.data() : nullptr,
                                      first ? 0 : cut,     first ? cut : kEnd,
                                      r == 4 ? 0.7f : 1.0f, band, parameterBand,
                                      ownRow};
        };
        const std::vector<band_loop::RunArgs> runs = {run(0, true),  run(1, true),  run(1, false), run(2, true),
                                                      run(3, true),  run(0, false), run(2, false), run(3, false),
                                                      run(3, false), run(4, true),  run(5, true),  run(4, false),
                                                      run(5, false)};
        RunTogetherAndAlone(a, b, runs);
        ExpectSameRecords(a, b, conf.Name(n));
    }
}

// The nine bands of each channel given together as the band walk gives them (up to eight walked
// side by side), each band with its own level row holding NaN, infinities, 1e30, 0 and a
// denormal at positions of its own, some bands with the gate only in the middle band, their own
// release onset or a quiet override, and one band with another release factor: every run equals
// the same run given alone.
TEST(BandLoopMany, NineBandsOfAChannelTogetherEqualEachBandAlone) {
    std::mt19937 rng(5531);
    const float specials[] = {kNaN, std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                              1e30f, 0.0f, 1e-40f};
    for (int n = 0; n < 200; ++n) {
        Fixture a, b;
        a.levels.assign(11 * kRow, 0.0f);
        b.levels.assign(11 * kRow, 0.0f);
        const Configuration conf = Configure(rng, n, a, b);
        const bool middleGate = rng() % 2, ownRow = rng() % 3 == 0;
        const int otherFactorBand = static_cast<int>(rng() % 12);  // 9 and above: none
        float onset[9];
        bool quiet[9][2];
        for (int k = 0; k < 9; ++k) {
            onset[k] = rng() % 3 == 0 ? 0.6f : 1.0f;
            quiet[k][0] = rng() % 5 == 0;
            quiet[k][1] = rng() % 5 == 0;
        }
        for (Fixture* f : {&a, &b}) {
            f->c->gateMiddleBandOnly = middleGate;
            f->c->mainBandCount = 9;
            for (int k = 0; k < 9; ++k) {
                f->c->releaseBlendFloor[k] = onset[k];
                f->c->channelQuietOverride[k][0] = quiet[k][0];
                f->c->channelQuietOverride[k][1] = quiet[k][1];
            }
            for (int row = 0; row < 10; ++row)
                for (int j = 0; j < 6; ++j) f->levels[row * kRow + (97 * j + 13 * row + n) % kEnd] = specials[j];
        }
        std::vector<band_loop::RunArgs> runs;
        for (int ch = 0; ch < 2; ++ch)
            for (const bool first : {true, false})
                for (int band = 0; band < 9; ++band)
                    runs.push_back({a.levels.data() + band * kRow, ch, ownRow ? a.releaseRow.data() : nullptr,
                                    first ? 0 : conf.cut, first ? conf.cut : kEnd,
                                    band == otherFactorBand ? 0.7f : 1.0f, band, band, ownRow});
        RunTogetherAndAlone(a, b, runs);
        ExpectSameRecords(a, b, conf.Name(n));
    }
}

// Runs of five compressors given together (band_loop::RunAcross, as the multiband block gives its
// bands' walks) against each run given alone to its own compressor: the compressors share the
// step but not their curve tables or levels; one commits at another position and one takes the
// limited-attack form, so that they are walked apart.
TEST(BandLoopMany, RunsOfSeveralCompressorsTogetherEqualEachRunAlone) {
    constexpr int kCompressors = 5;
    std::mt19937 rng(2719);
    for (int n = 0; n < 120; ++n) {
        std::vector<Fixture> a(kCompressors), b(kCompressors);
        const std::mt19937 start = rng;
        Configuration conf{};
        for (int k = 0; k < kCompressors; ++k) {
            std::mt19937 same = start;
            conf = Configure(same, n, a[size_t(k)], b[size_t(k)]);
            rng = same;
        }
        for (int k = 1; k < kCompressors; ++k)
            for (std::vector<Fixture>* f : {&a, &b}) {
                Fixture& x = (*f)[size_t(k)];
                x.FillCurve(1.5f + static_cast<float>(k));
                for (float& v : x.levels) v *= 1.0f + 0.3f * static_cast<float>(k);
                if (k == 3) x.c->splitIndex = conf.cut + 1;
                if (k == 4 && n % 2) x.settings.attackSpeedThreshold = 6.0f + 50.0f - x.settings.attackSpeedThreshold;
            }
        std::vector<band_loop::RunArgs> runs, alone;
        std::vector<Compressor2*> owners;
        std::vector<int> which;
        for (int ch = 0; ch < 2; ++ch)
            for (const bool first : {true, false})
                for (int k = 0; k < kCompressors; ++k)
                    for (int band : {k % 9, (k + 4) % 9}) {
                        runs.push_back({a[size_t(k)].levels.data(), ch, nullptr, first ? 0 : conf.cut,
                                        first ? conf.cut : kEnd, 1.0f, band, band, false});
                        owners.push_back(a[size_t(k)].c.get());
                        which.push_back(k);
                        alone.push_back(runs.back());
                        alone.back().levelRows = b[size_t(k)].levels.data();
                    }
        band_loop::RunAcross(owners.data(), runs.data(), static_cast<int>(runs.size()));
        for (size_t i = 0; i < alone.size(); ++i) band_loop::RunForSettings(*b[size_t(which[i])].c, &alone[i], 1);
        for (int k = 0; k < kCompressors; ++k)
            ExpectSameRecords(a[size_t(k)], b[size_t(k)], conf.Name(n) + " compressor " + std::to_string(k));
    }
}

// A run whose gains land a few positions ahead in the level row of the run after it: given
// together, the second run still reads the gains the first one wrote, as when given alone.
TEST(BandLoopMany, RunWritingAheadInTheNextRunsLevelsIsNotWalkedBesideIt) {
    Fixture a, b;
    for (Fixture* f : {&a, &b}) {
        f->levels.assign(3 * kRow, 0.0f);
        for (int i = 0; i < 3 * kRow; ++i) f->levels[i] = 0.01f * std::pow(10.0f, ((i / 40) % 5 - 2) * 0.3f);
        f->c->gainRows[1] = f->levels.data() + 3;  // band 1 writes levels[3 + i] at position i
    }
    // Band 1 reads its levels from levels + 2 kRow; band 0 reads levels[8 + i], which band 1
    // writes five positions later.
    const std::vector<band_loop::RunArgs> runs = {
        {a.levels.data() + 2 * kRow, 0, nullptr, 0, kEnd, 1.0f, 1, 1, false},
        {a.levels.data() + 8, 0, nullptr, 0, kEnd, 1.0f, 0, 0, false}};
    RunTogetherAndAlone(a, b, runs);
    for (int i = 0; i < kEnd; ++i) {
        ASSERT_TRUE(Same(a.Gain(0, 0, i), b.Gain(0, 0, i))) << "position " << i;
        ASSERT_TRUE(Same(a.levels[3 + i], b.levels[3 + i])) << "position " << i;
    }
}

}  // namespace
