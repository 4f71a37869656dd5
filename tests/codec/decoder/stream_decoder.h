#pragma once
// The tests' decoder of a whole codec stream, written from the payload layout: each data packet's
// header, reset block (41 or 33 bytes, the second rate, ancillary data), pilot phase, RDS section
// and channel sections, entropy-decoded and reconstructed by the tests' receivers of the four
// stream formats. Codec rate 38400 Hz from a 192 kHz input: m = sample count / 5.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <algorithm>
#include <memory>
#include <vector>

#include "codec/control/quillex_core.h"
#include "codec/decoder/entropy_decoder.h"
#include "codec/decoder/legacy_reconstruction.h"
#include "codec/decoder/packet_reader.h"
#include "codec/decoder/reconstruction_decoder.h"
#include "codec/encoder/audio_source.h"

namespace codectest {

struct DecodedPacket {
    DataHeader header;
    bool ok = false;
    const char* error = "";
    uint32_t resetLength = 0;
    bool plus = false, second = false, ancillaryFlag = false, mono = false, caller = false;
    uint8_t pilotLevel = 0, rdsLevel = 0;
    uint32_t bitRate = 0;
    uint8_t compressedFactor = 0;
    uint32_t secondRate = 0;
    std::vector<uint8_t> ancillary;
    uint16_t pilotPhase = 0;
    std::vector<uint8_t> rds;  // the section
    uint32_t m = 0;
    std::vector<int32_t> codes;  // channel k at k * 8192
    float energy = 0.0f;         // of the reconstruction's channels 1 and 2
    std::vector<float> output;   // the receiver's signal, channel k at k * 8192 (after the smoothers)
};

class StreamDecoder {
public:
    static constexpr uint32_t kStride = 8192;

    StreamDecoder() : core_(std::make_unique<QuillexCore>(192000, 2040)) {}

    // Decodes one data packet; the receivers must have seen a reset block of the format first.
    DecodedPacket Decode(const std::vector<uint8_t>& packet) {
        DecodedPacket d;
        if (!parse_data_header(packet.data(), packet.size(), d.header)) return Fail(d, "header");
        const uint8_t* p = packet.data() + d.header.headerBytes;
        const size_t length = packet.size() - d.header.headerBytes;
        const int format = d.header.format;
        size_t at = 0;
        if (d.header.reset) {
            if (length < 33) return Fail(d, "reset block");
            d.pilotLevel = p[0];
            d.rdsLevel = p[1];
            d.bitRate = (uint32_t(p[2]) << 8) | p[3];
            d.caller = p[4] & 0x80;
            d.plus = p[4] & 0x40;
            d.second = p[4] & 0x20;
            d.ancillaryFlag = p[4] & 0x10;
            d.mono = p[4] & 0x08;
            uint8_t state[36] = {};
            if (d.plus) {
                // The predictor blocks' zero tails stay out of the short form.
                std::memcpy(state, p + 5, 12);
                std::memcpy(state + 16, p + 17, 14);
                std::memcpy(state + 34, p + 31, 2);
                at = 33;
            } else {
                if (length < 41) return Fail(d, "reset block");
                std::memcpy(state, p + 5, 36);
                at = 41;
            }
            uint32_t q = 1, s = 0;
            if (d.second) {
                d.compressedFactor = p[at];
                d.secondRate = (uint32_t(p[at + 1]) << 8) | p[at + 2];
                q = codec_smallest_with_compressed(d.compressedFactor);
                s = d.secondRate;
                at += 3;
            }
            if (d.ancillaryFlag) {
                const uint32_t n = p[at] | (uint32_t(p[at + 1]) << 8);
                d.ancillary.assign(p + at + 2, p + at + 2 + n);
                at += 2 + n;
            }
            d.resetLength = uint32_t(at);
            rate_ = d.bitRate;
            mono_ = d.mono;
            configuredFormat_ = format;
            if (format == 0) {
                legacy_->Reset(state);
                escapeBits_ = legacy_->Configure(rate_);
            } else if (format <= 2) {
                double_->Reset(state);
                double_->SetStreamFormat(format);
                escapeBits_ = double_->Configure(rate_, false, false, 1, 0, false);
            } else {
                float_->Reset(state);
                float_->SetStreamFormat(format);
                escapeBits_ = float_->Configure(rate_, d.plus, d.second, int32_t(d.second ? q : 1),
                                                d.second ? s : rate_, d.mono);
            }
            ready_ = true;
        }
        if (!ready_ || configuredFormat_ != format) return Fail(d, "no reset block for this format");
        if (at + 5 > length) return Fail(d, "pilot and RDS");
        d.pilotPhase = uint16_t((p[at] << 8) | p[at + 1]);
        at += 2;
        const uint32_t bits = p[at] & 63;
        const uint32_t L = 3 + (bits + 7) / 8;
        if (at + L > length) return Fail(d, "RDS section");
        d.rds.assign(p + at, p + at + L);
        at += L;

        const uint32_t m = d.header.sampleCount / 5;
        d.m = m;
        d.codes.assign(3 * kStride, 0);
        const int32_t b = int32_t(rate_) * (mono_ ? 2 : 1);
        auto block = [&](uint32_t count, bool runs, int32_t* out) -> bool {
            if (at > length) return false;
            const DecodedBlock v =
                format == 0 ? decode_legacy_block(*core_, p + at, length - at, count, int32_t(rate_), escapeBits_, runs)
                            : decode_huffman_block(*core_, p + at, length - at, count, b, format, uint32_t(escapeBits_));
            if (!v.complete) return false;
            std::copy(v.values.begin(), v.values.end(), out);
            at += (v.bitsUsed + 7) / 8;
            return true;
        };
        std::vector<int32_t> first(2 * kStride);
        const bool monoCoded = mono_ && format != 0;
        if (d.header.difference) {
            if (!block(m, false, first.data()) || !block(m, false, first.data() + m)) return Fail(d, "difference");
            for (uint32_t i = 0; i < m; ++i) first[m + i] = int32_t(uint32_t(first[m + i]) + uint32_t(first[i]));
        } else if (monoCoded) {
            if (!block(m, false, first.data())) return Fail(d, "mono section");
            std::copy(first.begin(), first.begin() + m, first.begin() + m);
        } else if (!block(2 * m, false, first.data())) {
            return Fail(d, "joint section");
        }
        std::copy(first.begin(), first.begin() + m, d.codes.begin());
        std::copy(first.begin() + m, first.begin() + 2 * m, d.codes.begin() + kStride);
        if (!d.header.encoder && !block(m, format == 0, d.codes.data() + 2 * kStride)) return Fail(d, "third section");
        if (at != length) return Fail(d, "payload length");

        // Reconstruction, then the bit accounting of the packet (its length less the reset block).
        d.output.assign(3 * kStride, 0.0f);
        const uint64_t durationUs = uint64_t(m) * 1000000 / 38400;
        const int32_t used = int32_t(packet.size()) - int32_t(d.resetLength);
        if (format == 0) {
            d.energy = legacy_->DecodeBlock(d.codes.data(), m);
            for (uint32_t k = 0; k < 3; ++k)
                for (uint32_t i = 0; i < m; ++i) d.output[k * kStride + i] = float(legacy_->Output()[k * kStride + i]);
            legacy_->ReportPacket(durationUs, used, 2 * m, d.energy);
        } else if (format <= 2) {
            d.energy = double_->DecodeBlock(d.codes.data(), m, d.output.data());
            double_->ReportPacket(durationUs, used, int32_t(2 * m), 2 * m, d.energy);
        } else {
            d.energy = float_->DecodeBlock(d.codes.data(), m, d.output.data());
            float_->ReportPacket(durationUs, used, int32_t(2 * m), 2 * m, d.energy);
        }
        d.ok = true;
        return d;
    }

    // The receivers' reconstruction before the smoothers (channel k, last block).
    double Reconstruction(int k, uint32_t i) const {
        if (configuredFormat_ == 0) return legacy_->Output()[k * kStride + i];
        if (configuredFormat_ <= 2) return double_->Reconstruction(k)[i];
        return double(float_->Reconstruction(k)[i]);
    }
    double StepIn(int k, uint32_t i) const {
        if (configuredFormat_ == 0) return k < 2 ? legacy_->Steps(k)[i] : legacy_->SideSteps()[i];
        if (configuredFormat_ <= 2) return double_->StepsIn(k)[i];
        return double(float_->StepsIn(k)[i]);
    }

    // Formats 1 to 3: how far the reconstruction of sample i of channel k (code) may lie from the
    // encoder's smoothed input: the step it was quantized with times half a step of rounding plus
    // half the wider level interval beside its level, with a few rounding units of T. False for a
    // code on the top level (an overload, whose error is unbounded).
    bool ErrorBound(int k, uint32_t i, int32_t code, double& bound) {
        if (configuredFormat_ <= 2) return BoundOf(*double_, k, i, code, bound);
        return BoundOf(*float_, k, i, code, bound);
    }

private:
    template <class T, int W>
    static bool BoundOf(ReconstructionDecoder<T, W>& d, int k, uint32_t i, int32_t code, double& bound) {
        const int64_t table = d.State().template Params<T>(k).tableIndex;
        const auto& t = k < 2 ? d.ChannelQuantizerOf(k).Table(table) : d.SideQuantizerOf().Table(0);
        const int32_t m = std::abs(code);
        if (m == t.levelCount - 1) return false;
        double error = 0.5;
        if (m > t.geometricStart) {
            const double below = double(t.levels[m]) - double(t.levels[m - 1]);
            const double above = m + 1 < t.levelCount ? double(t.levels[m + 1]) - double(t.levels[m]) : below;
            error = 0.5 + 0.5 * std::max(below, above);
        }
        const double eps = double(std::numeric_limits<T>::epsilon());
        bound = double(d.StepsIn(k)[i]) * error * (1 + 8 * eps) + 16 * eps;
        return true;
    }

    static DecodedPacket& Fail(DecodedPacket& d, const char* what) {
        d.ok = false;
        d.error = what;
        return d;
    }

    std::unique_ptr<QuillexCore> core_;
    std::unique_ptr<LegacyReconstruction> legacy_ = std::make_unique<LegacyReconstruction>();
    std::unique_ptr<ReconstructionDecoder<double, 0>> double_ = std::make_unique<ReconstructionDecoder<double, 0>>(core_.get());
    std::unique_ptr<ReconstructionDecoder<float, 4>> float_ = std::make_unique<ReconstructionDecoder<float, 4>>(core_.get());
    uint32_t rate_ = 0;
    bool mono_ = false;
    int32_t escapeBits_ = 0;
    int configuredFormat_ = -1;
    bool ready_ = false;
};

}  // namespace codectest
