#include "engine/analysis/analysis_block.h"

#include <cstring>

#include "engine/analysis/history.h"

void MeterHistory::Clear() {
    std::memset(history, 0, sizeof history);
    writeIndex.Move(0);
    for (auto& p : readPositions) p.Move(0);
    entryInterval.store(0.0f, std::memory_order_relaxed);
    displayValue.store(-1.0f, std::memory_order_relaxed);
    flag.store(0, std::memory_order_release);
}

void MeterHistory::Append(float v0, float v1, float v2, float v3, float interval) {
    int32_t w = writeIndex.Peek();
    if (w < 0 || w >= kEntries) w = 0;
    const float v[4] = {v0, v1, v2, v3};
    for (int h = 0; h < 4; ++h) std::atomic_ref<float>(history[h][w]).store(v[h], std::memory_order_relaxed);
    entryInterval.store(interval, std::memory_order_relaxed);
    writeIndex.Publish(w + 1 >= kEntries ? 0 : w + 1);
}

float MeterHistory::At(int h, int entry) const {
    return std::atomic_ref<float>(const_cast<float&>(history[h][entry])).load(std::memory_order_relaxed);
}

int MeterHistory::Collect(int slot, bool maximum, float out[4]) {
    if (slot < 0 || slot >= kViewSlots) return 0;
    const int32_t w = writeIndex.Observe();
    if (entryInterval.load(std::memory_order_relaxed) < 0.0f) {
        const int newest = w == 0 ? kEntries - 1 : w - 1;
        for (int h = 0; h < 4; ++h) out[h] = At(h, newest);
        return 1;
    }
    int32_t r = readPositions[slot].Peek();
    if (r < 0 || r >= kEntries) r = w;
    // At most 1500 entries: a slot that has not read for longer covers only the last 1500.
    int count = w - r;
    if (count < 0) count += kEntries;
    if (count == 0) return 0;
    for (int i = 0; i < count; ++i) {
        const int e = (r + i) % kEntries;
        for (int h = 0; h < 4; ++h) {
            const float v = At(h, e);
            if (i == 0) out[h] = v;
            else if (maximum ? v > out[h] : v < out[h]) out[h] = v;
        }
    }
    readPositions[slot].Move(w);
    return count;
}

void AnalysisBlock::Init() {
    for (auto& r : records) r.Clear();
}

void AnalysisBlock::ResetHeaderAndTail() {
    header = Header{};
    tail.lowInput = tail.agc = tail.noiseGate = tail.bs412Action = tail.highCpu = tail.noInput = 0;
    tail.normalBufferTrouble = tail.fmBufferTrouble = 0;
    tail.pendingFrames = 0;
    tail.running[0][0] = tail.running[0][1] = 2.0f;
    tail.running[1][0] = tail.running[1][1] = 1.0f;
    tail.running[2][0] = tail.running[2][1] = 1.0f;
    tail.updated = 0;
    tail.loadHold = 0;
    tail.controlCount = 0;
    tail.loadTimer = 0.0f;
    tail.silenceTimer = 0.0f;
    tail.stereoBoostIn = tail.stereoBoostOut = -1.0f;
    tail.hissPeak = 0.0f;
    tail.inputPeak = 0.0f;
    tail.agcLevels[0] = tail.agcLevels[1] = 0.0f;
    for (float& v : tail.gateLevels) v = 0.0f;
    for (float& v : tail.peakHolds) v = 0.0f;
    tail.agcHolds[0] = tail.agcHolds[1] = 0.0f;
    tail.normalBufferTimer = tail.fmBufferTimer = 0.0f;
    tail.updates = 0;
}

void AnalysisBlock::PublishSources(const IoSettings* io, const Common* engine, const History* history) {
    header.io = io;
    header.engine = engine;
    // The entries push channel c's raw input into input ring c, the corrected input into rings
    // 2 + c and 4 + c.
    for (int c = 0; c < 2; ++c) {
        header.rings[kRingRaw0 + c] = history ? history->inputRings[c] : nullptr;
        header.rings[kRingCorrected0 + c] = history ? history->inputRings[2 + c] : nullptr;
        header.rings[kRingSecond0 + c] = history ? history->inputRings[4 + c] : nullptr;
        // The collect loop's rings: the played output of channel c (the transmitter's channel
        // while the FM output runs) in output ring 1 + c, the transmitter audio at the ring rate
        // in 3 + c, which the further-ring and FM level figures take.
        header.rings[kRingOutput0 + c] = history ? history->outputRings[1 + c] : nullptr;
        header.rings[kRingFurther0 + c] = history ? history->outputRings[3 + c] : nullptr;
        header.rings[kRingFmLeft + c] = history ? history->outputRings[3 + c] : nullptr;
    }
    // The output ceiling follows the peak of the played output's scope.
    header.rings[kRingCeiling] = history ? history->normalOutput : nullptr;
}
