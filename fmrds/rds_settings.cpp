// The RDS settings object: reset values and the rate operations of the modulator.
#include "fmrds/rds_settings.h"

#include <cmath>
#include <cstdlib>
#include <numeric>
#include <thread>

#include "fmrds/rds.h"

namespace {

template <class T>
T* table_alloc() {
    return static_cast<T*>(aligned_alloc_or_report(kRdsTableSize * static_cast<int>(sizeof(T)), 64));
}

void free_set(RdsRateTables& t) {
    std::free(t.marks);
    std::free(t.pilot);
    std::free(t.stereoSin);
    std::free(t.stereoCos);
    std::free(t.carrier);
    t.marks = nullptr;
    t.pilot = t.stereoSin = t.stereoCos = t.carrier = nullptr;
}

}  // namespace

RdsSettings::~RdsSettings() {
    for (auto& t : mod.sets) free_set(t);
}

bool RdsSettings::Init(RDS* encoder) {
    rds = encoder;
    bool ok = true;
    for (auto& t : mod.sets) {
        t.marks = table_alloc<int>();
        t.pilot = table_alloc<float>();
        t.stereoSin = table_alloc<float>();
        t.stereoCos = table_alloc<float>();
        t.carrier = table_alloc<float>();
        if (!t.marks || !t.pilot || !t.stereoSin || !t.stereoCos || !t.carrier) ok = false;
    }
    return ok;
}

void RdsSettings::Reset() {
    mod.mode.store(0, std::memory_order_relaxed);
    mod.phaseAccumulator = 0.0;
    mod.periodCounter = 0;
    mod.previousSymbol = 0;
    mod.bitSample = 0;
    mod.tablePos = 0;
    mod.shapePos = 0;
    mod.symbol = 0.0f;
    SetQuadrature(0, 0);
    SelectBaseFrequency(0);
    mod.rate = 192000.0f;
    mod.rateReciprocal = 1.0f / 192000.0f;
    SetSampleRate(192000.0);

    ResetStored();
    if (!rds) return;
    rds->SetPi(pi);
    rds->SetDiStereo(diStereo);
    rds->SetDiArtificialHead(diArtificialHead);
    rds->SetDiCompressed(diCompressed);
    rds->SetDiDynamicPty(diDynamicPty);
    rds->SetTa(ta, this);
    rds->SetTp(tp);
    rds->SetMs(ms);
    rds->SetPty(pty);
    for (int i = 0; i < 25; ++i) rds->SetAf(i, af[i]);
    for (int list = 0; list < kRdsAfBLists; ++list)
        for (int half = 0; half < 2; ++half)
            for (int code = 0; code < kRdsAfBCodes; ++code) rds->SetAfBFlag(list, half, code, 0);
    rds->SetTaTimeout(taTimeout);
}

void RdsSettings::SetQuadrature(int q, int second) {
    quadrature = q ? 1 : 0;
    quadratureChoice = second ? 1 : 0;
}

void RdsSettings::SelectBaseFrequency(int flag) {
    base31250 = flag ? 1 : 0;
    int reference = flag ? 31250 : 19000;
    referenceInt = reference;
    referenceFloat = static_cast<float>(reference);
    referenceDouble = static_cast<double>(reference);
}

void RdsSettings::ClearGroupCountersOf() {
    if (rds) rds->ClearGroupCounters();
}

uint64_t RdsSettings::GetGroupCount(int type, int version) const { return rds ? rds->GetGroupCount(type, version) : 0; }

const RdsRateTables* RdsSettings::AcquireTables() {
    for (;;) {
        RdsRateTables* t = mod.active.load(std::memory_order_seq_cst);
        mod.inUse.store(t, std::memory_order_seq_cst);
        if (mod.active.load(std::memory_order_seq_cst) == t) return t;
    }
}

void RdsSettings::ReleaseTables() { mod.inUse.store(nullptr, std::memory_order_seq_cst); }

void RdsSettings::BuildTables(RdsRateTables& t, int rate, int reference, float phase, double exactRate) {
    t.rate = rate;
    t.exactRate = exactRate;
    t.reference = reference;
    t.phase = phase;
    t.phaseStep = static_cast<float>(reference * (1.0 / exactRate));
    t.period = 0;
    if (rate > 0 && exactRate == std::floor(exactRate)) {
        int g = std::gcd(rate, reference);
        int period = rate / g;
        t.period = period > kRdsTableSize ? 0 : period;
    }
    const double twoPi = 2.0 * M_PI;
    const bool base31250 = reference == 31250;
    int64_t previousWhole = 0;
    for (int i = 0; i < t.period; ++i) {
        int64_t cycles = static_cast<int64_t>(i) * reference;
        int64_t whole = cycles / rate;
        double frac = static_cast<double>(cycles % rate) / rate;
        t.marks[i] = i == 0 ? 1 : static_cast<int>(whole - previousWhole);
        previousWhole = whole;
        t.pilot[i] = static_cast<float>(std::sin(twoPi * frac));
        double stereo = (base31250 ? 1.0 : 2.0) * twoPi * frac;
        t.stereoSin[i] = static_cast<float>(std::sin(stereo));
        t.stereoCos[i] = static_cast<float>(std::cos(stereo));
        t.carrier[i] = static_cast<float>(std::sin(3.0 * twoPi * frac + phase));
    }
    t.bitSamples = static_cast<int>(16.0 * exactRate / reference + 0.5);
    t.shape[0] = 0.0f;
    for (int k = 1; k < kRdsShapeSize; ++k)
        t.shape[k] = t.bitSamples > 0 ? static_cast<float>(std::sin(twoPi * k / t.bitSamples)) : 0.0f;
}

void RdsSettings::SetSampleRate(double rate) {
    if (!(rate > 0.0)) return;
    std::lock_guard<std::mutex> lock(planLock);
    const float phase = quadrature ? static_cast<float>(M_PI / 2) : 0.0f;
    subcarrierPhase = phase;
    const int reference = referenceInt;
    const int whole = rate < 2147483647.0 ? static_cast<int>(rate) : 0;
    RdsRateTables* current = mod.active.load(std::memory_order_seq_cst);
    if (current && current->exactRate == rate && current->reference == reference && current->phase == phase) return;
    RdsRateTables* target = current == &mod.sets[0] ? &mod.sets[1] : &mod.sets[0];
    if (!target->marks) return;
    // Wait until the reader has left the set that is about to be rewritten (it moves to the
    // active set at its next block).
    for (int spins = 0; mod.inUse.load(std::memory_order_seq_cst) == target; ++spins) std::this_thread::yield();
    BuildTables(*target, whole, reference, phase, rate);
    mod.active.store(target, std::memory_order_seq_cst);
    mod.rate = static_cast<float>(rate);
    mod.rateReciprocal = static_cast<float>(1.0 / rate);
}

void rds_modulator_run(RdsSettings* s, const RdsRateTables* t, RdsModulatorSample* out, int n, uint8_t* bitLog,
                       int bitLogCapacity, int* bitCount, RdsSyncRings* sync, bool rdsEnabled) {
    ModulatorTables& m = s->mod;
    RDS* rds = s->rds;
    const int period = t ? t->period : 0;
    const float* shape = t ? t->shape : nullptr;
    const double step = !t ? 0.0 : (t->exactRate > 0.0 ? t->reference / t->exactRate : double(t->phaseStep));
    const float phase = t ? t->phase : 0.0f;
    // Samples of one bit in the accumulator's wave (0: no wave, and no bit without a pilot).
    const int K = t ? t->bitSamples : 0;
    const float shapeStep = K > 0 ? static_cast<float>(2.0 * M_PI / K) : 0.0f;
    const bool base31250 = t && t->reference == 31250;
    int pos = m.tablePos;
    if (period > 0 && pos >= period) pos = 0;
    const bool ringsReady = sync && sync->writeIndex && sync->size > 0 && (sync->size & (sync->size - 1)) == 0;
    for (int i = 0; i < n; ++i) {
        RdsModulatorSample& o = out[i];
        if (ringsReady && sync->readIndex != sync->writeIndex->Observe()) {
            const int r = sync->readIndex;
            o.pilot = sync->rings[0][r];
            o.stereoSin = sync->rings[1][r];
            o.stereoCos = sync->rings[2][r];
            o.carrier = sync->rings[3][r];
            o.wave = sync->rings[4][r];
            m.phaseAccumulator = sync->rings[5][r];
            sync->readIndex = (r + 1) & (sync->size - 1);
            m.mode.store(2, std::memory_order_relaxed);
            continue;
        }
        bool newBit = false;
        if (period > 0) {
            pos = pos + 1 >= period ? 0 : pos + 1;
            m.periodCounter += t->marks[pos];
            newBit = m.periodCounter > 15;
            o.pilot = t->pilot[pos];
            o.stereoSin = t->stereoSin[pos];
            o.stereoCos = t->stereoCos[pos];
            o.carrier = t->carrier[pos];
            m.mode.store(1, std::memory_order_relaxed);
        } else {
            m.phaseAccumulator += step;
            if (m.phaseAccumulator >= 1.0) {
                m.phaseAccumulator -= 1.0;
                ++m.periodCounter;
            }
            newBit = m.periodCounter > 15;
            const float theta = static_cast<float>(2.0 * M_PI * m.phaseAccumulator);
            o.pilot = std::sin(theta);
            const float stereo = (base31250 ? 1.0f : 2.0f) * theta;
            o.stereoSin = std::sin(stereo);
            o.stereoCos = std::cos(stereo);
            o.carrier = std::sin(3.0f * theta + phase);
            m.mode.store(0, std::memory_order_relaxed);
        }
        if (newBit) {
            m.periodCounter = 0;
            int bit = 0;
            if (rds) rds->NextBit(&bit);
            if (bitLog && bitCount && *bitCount < bitLogCapacity) bitLog[(*bitCount)++] = static_cast<uint8_t>(bit & 1);
            m.previousSymbol = static_cast<uint8_t>((bit & 1) ^ m.previousSymbol);
            m.symbol = m.previousSymbol ? 1.0f : -1.0f;
            m.bitSample = 0;
            m.shapePos = 0;
        }
        if (period > 0)
            o.wave = shape ? shape[m.shapePos] * m.symbol : 0.0f;
        else
            o.wave = std::sin(shapeStep * static_cast<float>(m.shapePos)) * m.symbol;
        if (period > 0)
            m.shapePos = (m.shapePos + 1) & (kRdsShapeSize - 1);
        else if (m.shapePos < (1 << 30))  // held while no bit restarts it (no pilot)
            ++m.shapePos;
        ++m.bitSample;
        if (!rdsEnabled) o.carrier = o.wave = 0.0f;
    }
    m.tablePos = pos;
}
