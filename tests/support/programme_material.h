#pragma once
// The test programme's material, shared by the end-to-end runs and the codec's reconstruction
// runs: speech from espeak-ng and a synthetic music bed, at any sample rate.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace programme {

constexpr double kPi = 3.14159265358979323846;

// Mono 16-bit PCM WAV as floats; its rate in rate. Empty when the file is not one.
inline std::vector<float> read_pcm16_wav(const std::string& path, int& rate) {
    const std::string d = testsupport::read_file(path);
    std::vector<float> out;
    if (d.size() < 12 || d.compare(0, 4, "RIFF") != 0 || d.compare(8, 4, "WAVE") != 0) return out;
    auto u32 = [&](size_t at) {
        uint32_t v;
        std::memcpy(&v, d.data() + at, 4);
        return v;
    };
    auto u16 = [&](size_t at) {
        uint16_t v;
        std::memcpy(&v, d.data() + at, 2);
        return v;
    };
    int channels = 0, bits = 0;
    for (size_t at = 12; at + 8 <= d.size();) {
        const uint32_t size = u32(at + 4);
        const size_t body = at + 8;
        if (d.compare(at, 4, "fmt ") == 0 && body + 16 <= d.size()) {
            channels = u16(body + 2);
            rate = static_cast<int>(u32(body + 4));
            bits = u16(body + 14);
        } else if (d.compare(at, 4, "data") == 0 && channels == 1 && bits == 16) {
            // espeak-ng writes a data size of its own estimate when writing to a pipe: trust the file.
            const size_t n = std::min<size_t>(size, d.size() - body) / 2;
            out.resize(n);
            for (size_t i = 0; i < n; ++i) out[i] = static_cast<int16_t>(u16(body + 2 * i)) / 32768.0f;
            return out;
        }
        at = body + size + (size & 1);
    }
    return out;
}

// Speech of about the given length at the rate from espeak-ng (linear interpolation from its
// rate); empty when espeak-ng is not there.
inline std::vector<float> speech(const std::string& folder, double seconds, int voicePitch, int rate) {
    const std::string wav = folder + "/speech_" + std::to_string(voicePitch) + ".wav";
    const std::string text =
        "This is Orlavex on the air. Good morning, here is the news at seven. The weather today stays dry, "
        "with sunshine in the south and a light breeze from the west. Traffic is slow on the ring road. "
        "Now the music continues, and we will be back with more after the break. Stay with us.";
    const std::string cmd = "espeak-ng -s 165 -p " + std::to_string(voicePitch) + " -w '" + wav + "' '" + text +
                            "' >/dev/null 2>&1";
    if (std::system(cmd.c_str()) != 0) return {};
    int wavRate = 0;
    const std::vector<float> raw = read_pcm16_wav(wav, wavRate);
    if (raw.empty() || wavRate <= 0) return {};
    const size_t frames = static_cast<size_t>(seconds * rate);
    std::vector<float> out(frames, 0.0f);
    const double step = static_cast<double>(wavRate) / rate;
    // Loops the speech when it is shorter than asked, with half a second between.
    const size_t period = static_cast<size_t>(raw.size() / step) + rate / 2;
    for (size_t i = 0; i < frames; ++i) {
        const double pos = static_cast<double>(i % period) * step;
        const size_t k = static_cast<size_t>(pos);
        if (k + 1 >= raw.size()) continue;
        const double f = pos - static_cast<double>(k);
        out[i] = static_cast<float>(raw[k] * (1.0 - f) + raw[k + 1] * f);
    }
    return out;
}

// Chords with attacks (a new chord every 2 s), a kick-like low burst every 500 ms and a
// hi-hat-like noise burst between the kicks. variant 1 plays other chords and an offset rhythm.
inline std::vector<float> music_bed(double seconds, int variant, int rate) {
    const size_t frames = static_cast<size_t>(seconds * rate);
    std::vector<float> out(frames, 0.0f);
    const double chords[2][4][3] = {{{220.0, 277.18, 329.63}, {196.0, 246.94, 293.66}, {174.61, 220.0, 261.63},
                                     {196.0, 246.94, 311.13}},
                                    {{261.63, 329.63, 392.0}, {293.66, 349.23, 440.0}, {246.94, 311.13, 369.99},
                                     {220.0, 261.63, 329.63}}};
    std::mt19937 rng(77 + variant);
    std::uniform_real_distribution<float> noise(-1.0f, 1.0f);
    float hatPrev = 0.0f;
    const size_t offset = variant ? rate / 8 : 0;
    for (size_t i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / rate;
        const int chord = static_cast<int>(t / 2.0) % 4;
        const double inChord = std::fmod(t, 2.0);
        const double env = std::min(1.0, inChord / 0.01) * (0.35 + 0.65 * std::exp(-inChord * 2.5));
        double v = 0.0;
        for (int n = 0; n < 3; ++n) {
            const double f = chords[variant][chord][n];
            v += std::sin(2 * kPi * f * t) + 0.3 * std::sin(4 * kPi * f * t);
        }
        v *= 0.08 * env;
        const size_t k = (i + offset) % (rate / 2);
        const double tk = static_cast<double>(k) / rate;
        v += 0.5 * std::exp(-tk * 18.0) * std::sin(2 * kPi * (50.0 + 60.0 * std::exp(-tk * 30.0)) * tk);
        const size_t h = (i + offset + rate / 4) % (rate / 2);
        const float white = noise(rng);
        const float hat = white - hatPrev;  // first difference: the highs of the noise
        hatPrev = white;
        if (h < static_cast<size_t>(rate / 25)) v += 0.12 * hat * std::exp(-static_cast<double>(h) / rate * 80.0);
        out[i] = static_cast<float>(v);
    }
    return out;
}

// Three channels for the codec's encoders: segments of `segment` seconds in turn (speech over the
// music bed, the two beds in stereo, a logarithmic sweep 20 Hz - 19 kHz, silence, full-scale
// noise drawn from `seed`); channel 2 is half the difference. The speech is made in `folder`.
struct CodecMaterial {
    std::vector<float> ch[3];
};
inline CodecMaterial codec_material(const std::string& folder, double seconds, double segment, unsigned seed, int rate) {
    CodecMaterial out;
    const std::vector<float> bedA = music_bed(seconds, 0, rate);
    const std::vector<float> bedB = music_bed(seconds, 1, rate);
    const size_t n = bedA.size();
    std::vector<float> voice = speech(folder, seconds, 50, rate);
    if (voice.size() < n) voice.assign(n, 0.0f);  // no speech synthesiser: the bed alone
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> noise(-1.0f, 1.0f);
    for (auto& c : out.ch) c.resize(n);
    for (size_t i = 0; i < n; ++i) {
        const double t = double(i) / rate;
        const int part = int(t / segment) % 5;
        const double inPart = std::fmod(t, segment);
        float l = 0.0f, r = 0.0f;
        if (part == 0) l = r = 0.36f * (1.6f * voice[i] + bedA[i]);
        if (part == 1) l = 0.5f * bedA[i], r = 0.5f * bedB[i];
        if (part == 2) {
            const double phase = 2 * kPi * 20.0 * segment / std::log(950.0) * (std::pow(950.0, inPart / segment) - 1.0);
            l = float(0.7 * std::sin(phase));
            r = float(0.7 * std::sin(phase + 0.5));
        }
        if (part == 4) l = noise(rng), r = noise(rng);
        out.ch[0][i] = l;
        out.ch[1][i] = r;
        out.ch[2][i] = 0.5f * (l - r);
    }
    return out;
}

// Pink noise: Paul Kellet's filter over the white noise that d draws from gen, n samples into x
// (a second call with the same generator and distribution continues the stream).
inline void pink_noise(std::mt19937& gen, std::normal_distribution<double>& d, float* x, size_t n) {
    double b0 = 0, b1 = 0, b2 = 0, b3 = 0, b4 = 0, b5 = 0, b6 = 0;
    for (size_t i = 0; i < n; ++i) {
        const double w = d(gen);
        b0 = 0.99886 * b0 + w * 0.0555179;
        b1 = 0.99332 * b1 + w * 0.0750759;
        b2 = 0.96900 * b2 + w * 0.1538520;
        b3 = 0.86650 * b3 + w * 0.3104856;
        b4 = 0.55000 * b4 + w * 0.5329522;
        b5 = -0.7616 * b5 - w * 0.0168980;
        x[i] = float(b0 + b1 + b2 + b3 + b4 + b5 + b6 + w * 0.5362);
        b6 = w * 0.115926;
    }
}

}  // namespace programme
