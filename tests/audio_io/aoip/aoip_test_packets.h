#pragma once
// RTP datagrams of marked stereo frames for the audio-over-IP tests, and a record of what a
// receiver hands on. Frame k of a packet with timestamp t carries the marker t + k on the left
// channel and its negative on the right (24-bit values), so every delivered frame names its
// place in the stream.
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace aoiptest {

inline void put24(std::vector<uint8_t>& out, int32_t v) {
    const uint32_t u = static_cast<uint32_t>(v) & 0xFFFFFFu;
    out.push_back(static_cast<uint8_t>(u >> 16));
    out.push_back(static_cast<uint8_t>(u >> 8));
    out.push_back(static_cast<uint8_t>(u));
}

// A version-2 RTP header (payload type 97) and a payload of `frames` marked stereo frames.
inline std::vector<uint8_t> rtp_datagram(uint16_t seq, uint32_t ts, int frames, uint32_t ssrc) {
    std::vector<uint8_t> d = {0x80,
                              97,
                              static_cast<uint8_t>(seq >> 8),
                              static_cast<uint8_t>(seq),
                              static_cast<uint8_t>(ts >> 24),
                              static_cast<uint8_t>(ts >> 16),
                              static_cast<uint8_t>(ts >> 8),
                              static_cast<uint8_t>(ts),
                              static_cast<uint8_t>(ssrc >> 24),
                              static_cast<uint8_t>(ssrc >> 16),
                              static_cast<uint8_t>(ssrc >> 8),
                              static_cast<uint8_t>(ssrc)};
    for (int k = 0; k < frames; ++k) {
        const int32_t marker = static_cast<int32_t>((ts + static_cast<uint32_t>(k)) & 0x3FFFFFu);
        put24(d, marker);
        put24(d, -marker);
    }
    return d;
}

// An RTCP BYE of one source.
inline std::vector<uint8_t> rtcp_bye(uint32_t ssrc) {
    return {0x81,
            203,
            0,
            1,
            static_cast<uint8_t>(ssrc >> 24),
            static_cast<uint8_t>(ssrc >> 16),
            static_cast<uint8_t>(ssrc >> 8),
            static_cast<uint8_t>(ssrc)};
}

// The 24-bit value a decoded sample came from.
inline long marker_of(float sample) { return std::lround(static_cast<double>(sample) * 8388607.0); }

// One delivery as a word: "p" (with a packet) or "t" (timed thread), then "z<n>" for n frames of
// silence or "<first marker>+<n>" for n frames marked one after the other (right = -left);
// anything else "?<n>".
inline std::string delivery_word(const float* s, int frames, int channels, bool fromPacketPath) {
    std::string w = fromPacketPath ? "p" : "t";
    bool zero = true;
    for (int i = 0; i < frames * channels; ++i) zero = zero && s[i] == 0.0f;
    if (zero) return w + "z" + std::to_string(frames);
    const long first = marker_of(s[0]);
    for (int i = 0; i < frames; ++i) {
        if (marker_of(s[i * channels]) != first + i || s[i * channels + 1] != -s[i * channels])
            return w + "?" + std::to_string(frames);
    }
    return w + std::to_string(first) + "+" + std::to_string(frames);
}

}  // namespace aoiptest
