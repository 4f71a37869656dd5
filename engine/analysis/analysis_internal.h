#pragma once
// Shared by the analysis collector's source files: the state of one update and the helpers that
// write points. Not for use outside engine/analysis/analysis_*.cpp.
#include <cmath>

#include "engine/analysis/analysis_block.h"

class OldSamples;

// Result of one ring scan: the largest |x| seen, the ring's step and the level (full scale 1.0).
struct RingScan {
    float largest = 0.0f;
    int step = 1;
    float level = 0.0f;
};

// Scans the part of ring that the last n base frames (at base rate r) cover.
RingScan analysis_scan_ring(OldSamples* ring, int n, float r);

// A held value: the larger of the new value and the decayed hold. A value that is not a number
// leaves the decayed hold, so one bad figure cannot stick in a hold for good.
inline float analysis_hold(float held, float value, float p) {
    const float decayed = held * p;
    if (std::isnan(value)) return std::isnan(decayed) ? 0.0f : decayed;
    return std::isnan(decayed) || value > decayed ? value : decayed;
}

// One smoothing step towards target; a target that is not a number leaves the level.
inline float analysis_smooth(float level, float target, float c) {
    if (std::isnan(target)) return level;
    return level * (1.0f - c) + target * c;
}

// The voice detection block's published figures; zero while the block does not publish them.
template <class V>
void analysis_voice_figures(const V& v, float d[6]) {
    if constexpr (requires { v.mean_track_f; v.mean_track_w; v.mean_peak; v.mean_indicator; v.stereo_free; v.detection; }) {
        d[0] = v.mean_track_f;
        d[1] = v.mean_track_w;
        d[2] = v.mean_peak;
        d[3] = v.mean_indicator;
        d[4] = v.stereo_free;
        d[5] = v.detection;
    } else {
        for (int i = 0; i < 6; ++i) d[i] = 0.0f;
    }
}

struct AnalysisStep {
    AnalysisBlock& block;
    ProcessingChain* chain;
    int channels;
    int n;      // base frames this update covers
    float r;    // base rate (at least 1)
    float t;    // seconds this update covers
    float p;    // peak decay
    float c;    // smoothing coefficient
    float q;    // slow decay
    // Inputs of the call.
    const float* loadFirstB;
    const float* loadSecondB;
    float averageB[2];
    float averageA[2];
    float outputGain;
    const float* loadFirstA;
    const float* loadSecondA;
    int instance;
    // Input levels of this update.
    float peak = 0.0f;

    // Writes one point into a track (and into its companion copy when it has one).
    void Put(int track, float a, float b = -1.0f, float c = -1.0f, float d = -1.0f);
    void Layout(int track, bool gainInD);
};

// The groups of the track map, in the order the update writes them (engine/analysis/analysis_tracks.cpp).
void analysis_write_block_tracks(AnalysisStep& s);
// AGC, noise-gate, buffer, load and BS.412 detectors (engine/analysis/analysis_tracks.cpp).
void analysis_run_detectors(AnalysisStep& s);
// Loudness tracks 299 to 304.
void analysis_write_loudness(AnalysisStep& s, float integrated, float l400ms, float l3s, float l10s, float l30s);
