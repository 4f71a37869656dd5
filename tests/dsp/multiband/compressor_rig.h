#pragma once
// A wideband compressor with its settings records and the block fields that its analysis step
// would set: window rows of 1.0, 48 kHz, a block of 4096 samples, three scratch rows.
#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "dsp/multiband/compressor.h"
#include "dsp/multiband/multiband_section.h"

struct CompressorRig {
    static constexpr int kRow = Compressor::kRow;
    BandRecord band;
    BandDynamicsSettings dyn;
    std::unique_ptr<Compressor> comp;
    std::vector<float> samples = std::vector<float>(2 * kRow, 0.0f);
    std::vector<float> level = std::vector<float>(2 * kRow, 0.0f);
    std::vector<float> aux = std::vector<float>(2 * kRow, 0.0f);
    std::vector<float> env = std::vector<float>(2 * kRow, 0.0f);
    std::vector<float> ones = std::vector<float>(kRow, 1.0f);
    int n = 4096;

    CompressorRig() {
        dyn.band = &band;
        dyn.kind = 2;
        dyn.ApplyPreset();
        // Plain start: no statistics variant, unit drive and output, no lookahead switches.
        band.ints[0] = 0;
        for (float& g : band.gains) g = 1.0f;
        band.amplification_out = 1.0f;
        band.feedback = 0.5f;
        band.threshold = 8192.0f;
        band.knee = 6.0f;
        band.gate = 0.0f;
        band.channel_separation = 1.0f;
        band.clip = 2050000.0f;
        dyn.lookahead = 0.0f;
        dyn.releaseSwitch = 0;
        dyn.alternative = 0;
        dyn.continuous_release = 0.5f;
        dyn.dynamic_rise = 1.0f;
        dyn.constant_to_1 = 0.0f;
        dyn.fast_attack_on = 0;
        comp.reset(new Compressor(&dyn, 0));
        Block(4096, 0, false);
        Curve(4.0f, 6.0f);
    }

    // A static curve of the given ratio with a soft knee of kneeDb (as the analysis step would
    // make it, in shape): above the knee (k/128)^(1 - 1/ratio); inside it a smooth blend from 1
    // to the curve at the knee's top.
    void Curve(float ratio, float kneeDb) {
        Compressor& c = *comp;
        const float power = 1.0f - 1.0f / ratio;
        for (int j = 0; j < 128; ++j) c.ratioPowTable[j] = std::pow(float(j) / 128.0f, power);
        c.ratioPowTable[128] = 1.0f;
        c.ratioPowTable[129] = std::pow(129.0f / 128.0f, power);
        const float t = std::pow(10.0f, -kneeDb / 20.0f);  // kneeLow / threshold = threshold / kneeHigh
        for (int k = 0; k <= 129; ++k) {
            const float level = float(k) / 128.0f / t;  // in units of the threshold
            const float x = std::clamp((level - t) / (1.0f / t - t), 0.0f, 1.0f);
            const float share = x * x * (3.0f - 2.0f * x);
            c.kneeTable[k] = level > 1.0f ? std::pow(1.0f / level, power * share) : 1.0f;
        }
    }

    // The fields of one block: frame size n (a power of two), overlap h, overlap arrangement.
    void Block(int size, int h, bool overlapMode, float rate = 48000.0f) {
        n = size;
        Compressor& c = *comp;
        int order = 0;
        while ((1 << order) < size) ++order;
        c.SetFftOrder(order);
        c.sample_rate = rate;
        c.blockLength = size;
        c.overlapLength = h;
        c.overlapMode = overlapMode ? 1 : 0;
        c.windowA = c.windowB = c.windowC = c.windowD = c.window5 = ones.data();
        c.samples = samples.data();
        c.levelRows = level.data();
        c.auxRows = aux.data();
        c.envelopeRows = env.data();
        c.channelCount = 2;
        c.makeupGain = 1.0f;
        c.detectorScale = 1.0f;
        Detection(false);
    }
    void Detection(bool rms) {
        comp->rmsDetection = rms ? 1 : 0;
        comp->peakDetection = rms ? 0 : 1;
    }
    void SampleAccurate(bool on) { dyn.shortValue = uint16_t((dyn.shortValue & 0xFF00u) | (on ? 1u : 0u)); }
    void DirectAgc(bool on) { dyn.shortValue = uint16_t((dyn.shortValue & 0x00FFu) | (on ? 0x100u : 0u)); }
    void DirectEnvelope(bool on) { dyn.byteValue = on ? 1 : 0; }
    void GainShapeMode(bool on) { dyn.alternative = on ? 1 : 0; }
    void KernelFlag(bool on) { dyn.releaseSwitch = on ? 1 : 0; }
    void Statistics(bool on) { band.ints[0] = on ? 65536 : 0; }
    void Drive(float amplification, float density) {
        band.gains[4] = amplification;
        band.gains[0] = density;
    }

    float* Row(std::vector<float>& v, int c) { return v.data() + c * kRow; }
    // A sine of amplitude a and frequency f (Hz, at 48 kHz) over the first count samples of the
    // channel, phase 0 at sample `start`.
    void Sine(int c, float a, double f, int start = 0, int count = -1, int from = 0) {
        if (count < 0) count = n;
        float* x = Row(samples, c);
        for (int i = from; i < count; ++i) x[i] = float(a * std::sin(2.0 * M_PI * f * (i - start) / 48000.0));
    }
};
