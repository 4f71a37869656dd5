#include "dsp/reverb/reverb.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "dsp/common/chain_context.h"
#include "dsp/common/scratch.h"
#include "dsp/common/scratch_record.h"
#include "dsp/equalizer/equalizer_blocks.h"
#include "dsp/reverb/reverb_log_kernel.h"

namespace {
constexpr int kRow = 4224;
constexpr float kMarker = 65536.0f;
constexpr float kSamplesPerMetre = 0.002915452f;  // 1 / 343 m/s
constexpr float kFarthest = 21073920.0f;          // (r - r0) x rate at which images stop
}  // namespace

Reverb::Reverb(void* s, void* eq, int ll)
    : settings(s), equalizerSettings(eq), lowLatency(ll ? 1 : 0) {
    Audio::Reset();
    impulse = std::make_unique<ImpulseFIR<16>>();
    if (!impulse) std::_Exit(1);  // the allocation message is out
    equalizer = std::make_unique<Equalizer>(nullptr, lowLatency, kEqualizerIndex);
    if (!equalizer) std::_Exit(1);
    equalizer->SetFftOrder(kOrder);
    equalizer->Reset();
    SetFftOrder(kOrder);
    for (float& c : cached) c = -1.0f;
    std::memset(response, 0, sizeof(response));
    Seed(1);
    Audio::Reset();
    stateWords[0] = stateWords[1] = 0;
}

Reverb::~Reverb() {
    impulse.reset();
    equalizer.reset();
}

void Reverb::Reset() {
    Audio::Reset();
    stateWords[0] = stateWords[1] = 0;
}

void Reverb::Seed(unsigned seed) {
    rng_ = random_data{};
    initstate_r(seed, rng_buffer_, sizeof rng_buffer_, &rng_);
}

float Reverb::Jitter() {
    int32_t v = 0;
    random_r(&rng_, &v);
    return float(v & 0xffff) / 65536.0f;
}

void Reverb::Restart(const ReverbSettings& s, int dims) {
    ++restarts;
    std::memset(response, 0, sizeof(response));
    const float Lx = s.room[0], Ly = s.room[1], Lz = s.room[2];
    const float e = s.micDistance;
    const bool three = dims == 3;
    const auto limit = [](float L, int add) {
        const double q = 343.0 / double(L);
        return q >= double(kMaxIndex) ? kMaxIndex : std::min(int(q) + add, kMaxIndex);
    };
    index_limit_x = limit(Lx, 1);
    index_limit_y = limit(Ly, 1);
    index_limit_z = three ? std::min(limit(Lz, 0), kMaxIndex - 1) + 1 : 0;
    const int top = index_limit_x + index_limit_y + index_limit_z;
    reflection_table[0] = 1.0f;
    for (int i = 1; i <= top; ++i) reflection_table[i] = reflection_table[i - 1] * s.wallReflectiveness;
    if (three) {
        reference_distance = 3.0f * e / (1.0f / Lx + 1.0f / Ly + 1.0f / Lz);
        reference_gain = reference_distance * reference_distance;
    } else {
        reference_distance = 2.0f * e / (1.0f / Lx + 1.0f / Ly);
        reference_gain = reference_distance;
    }
    position[0] = s.microphone[0] * Lx;
    position[1] = s.microphone[1] * Ly;
    position[2] = s.microphone[2] * Lz;
    position[3] = s.source[0] * Lx;
    position[4] = s.source[1] * Ly;
    position[5] = s.source[2] * Lz;
    // Cells: 48 x 48 (x 24 in z) image indices each, from the lowest index of each axis.
    const int nx = index_limit_x, ny = index_limit_y, nz = index_limit_z;
    const float L[3] = {Lx, Ly, Lz};
    cells_total = 0;
    for (int x0 = -nx; x0 <= nx; x0 += kCellSide)
        for (int y0 = -ny; y0 <= ny; y0 += kCellSide)
            for (int z0 = -nz; z0 <= nz; z0 += kCellDepth) {
                const int first[3] = {x0, y0, z0};
                const int last[3] = {std::min(x0 + kCellSide - 1, nx), std::min(y0 + kCellSide - 1, ny),
                                     std::min(z0 + kCellDepth - 1, nz)};
                float best = 3.4e38f;
                for (int corner = 0; corner < 8; ++corner) {
                    float sum = 0.0f;
                    for (int a = 0; a < 3; ++a) {
                        const int i = (corner >> a) & 1 ? last[a] : first[a];
                        sum += std::fabs(float(i) * L[a]);
                    }
                    best = std::min(best, sum);
                }
                cellDistance[cells_total] = best;
                cellStart[cells_total][0] = int16_t(x0);
                cellStart[cells_total][1] = int16_t(y0);
                cellStart[cells_total][2] = int16_t(z0);
                ++cells_total;
            }
    cells_done = 0;
    building_cell = -1;
}

int Reverb::CellImages(int cell) const {
    const int nx = std::min(cellStart[cell][0] + kCellSide - 1, index_limit_x) - cellStart[cell][0] + 1;
    const int ny = std::min(cellStart[cell][1] + kCellSide - 1, index_limit_y) - cellStart[cell][1] + 1;
    const int nz = std::min(cellStart[cell][2] + kCellDepth - 1, index_limit_z) - cellStart[cell][2] + 1;
    return nx * ny * nz;
}

void Reverb::BuildStep(ReverbSettings& s, int dims) {
    const bool three = dims == 3;
    const float Lx = s.room[0], Ly = s.room[1], Lz = s.room[2];
    const float r0 = reference_distance;
    const float jitter = s.wallRoughness;
    int added = 0;
    bool any = false;
    float lastDistance = 0.0f;
    const bool slices = lowLatency != 0;
    const int share = slices ? kLowLatencyImagesPerCall : kImagesPerCall;
    while (true) {
        if (building_cell < 0) {
            if (cells_done >= cells_total) break;
            int cell = cells_done;
            if (s.collectImmediately == 0) {
                cell = -1;
                float best = kTaken;
                for (int c = 0; c < cells_total; ++c)
                    if (cellDistance[c] < best) {
                        best = cellDistance[c];
                        cell = c;
                    }
                if (cell < 0) break;
            }
            // Whole cells only, and never more than the call's share of images.
            if (!slices && added > 0 && added + CellImages(cell) > share) break;
            cellDistance[cell] = kTaken;
            building_cell = cell;
            building_x = cellStart[cell][0];
        }
        const int cell = building_cell;
        const int x1 = std::min(cellStart[cell][0] + kCellSide - 1, index_limit_x);
        const int y1 = std::min(cellStart[cell][1] + kCellSide - 1, index_limit_y);
        const int z1 = std::min(cellStart[cell][2] + kCellDepth - 1, index_limit_z);
        // The x indices of the cell this call walks: all of them, or in slices as many whole
        // slices as the share leaves room for (one at least when the call has added none).
        int x_end = x1;
        if (slices) {
            const int per_slice = (y1 - cellStart[cell][1] + 1) * (z1 - cellStart[cell][2] + 1);
            const int room = (share - added) / per_slice;
            if (room < 1 && added > 0) break;
            x_end = std::min(x1, building_x + std::max(room, 1) - 1);
            added += per_slice * (x_end - building_x + 1);
        } else {
            added += CellImages(cell);
        }
        any = true;
        for (int ix = building_x; ix <= x_end; ++ix) {
            const float X = float(ix) * Lx - position[0] + ((ix & 1) ? Lx - position[3] : position[3]);
            for (int iy = cellStart[cell][1]; iy <= y1; ++iy) {
                const float Y = float(iy) * Ly - position[1] + ((iy & 1) ? Ly - position[4] : position[4]);
                for (int iz = cellStart[cell][2]; iz <= z1; ++iz) {
                    // A plate has no third axis: its images lie in the plane of the first two.
                    const float Z =
                        three ? float(iz) * Lz - position[2] + ((iz & 1) ? Lz - position[5] : position[5]) : 0.0f;
                    float r = std::sqrt(X * X + Y * Y + Z * Z);
                    lastDistance = r;
                    if (jitter != 0.0f) r *= 1.0f + Jitter() * jitter;
                    if (ix == 0 && iy == 0 && iz == 0) continue;
                    const float o = (r - r0) * rate;
                    if (!(o < kFarthest)) continue;
                    const int sample = int(o * kSamplesPerMetre + 0.5f);
                    // Images that round to one past the response are left out.
                    if (sample < 0 || sample >= kResponse) continue;
                    const int n = std::abs(ix) + std::abs(iy) + std::abs(iz);
                    response[sample] += reflection_table[n] * reference_gain * (three ? 1.0f / (r * r) : 1.0f / r);
                }
            }
        }
        if (x_end == x1) {
            building_cell = -1;
            ++cells_done;
        } else {
            building_x = x_end + 1;
        }
    }
    last_images = added;
    if (!any || !impulse) return;
    // The settings passes read it for a display scale: one relaxed store per build step.
    std::atomic_ref<float>(s.computedDistance).store(lastDistance, std::memory_order_relaxed);
    ++builds;
    // The low-latency convolution switches to new taps only once it has transformed all of them
    // (a share a frame) and starts over when they change meanwhile: the parts of a build in
    // progress would never be heard, so its block hands over the complete response only. The
    // header goes with the first call: the convolution's split follows the tap count, and is
    // chosen (and every spectrum built) once, at the first frame, instead of when the first
    // build completes.
    impulse->pre_taps = 0;
    impulse->post_taps = kResponse - 1;
    if (lowLatency && cells_done < cells_total) return;
    // Reversed into the convolution state, sample 0 (the images at r0) included: tap m weights
    // the input 61,439 - m samples old.
    for (int m = 0; m < kResponse; ++m) impulse->taps[m] = response[kResponse - 1 - m];
    impulse->taps_changed = 1;
}

void Reverb::TakeContext(const ChainContext* context) {
    rate = context->sampleRate;
    if (context->fftOrder != fft_order && context->fftOrder >= 1 && context->fftOrder <= 16)
        SetFftOrder(context->fftOrder);
}

bool Reverb::TakeRoom(ReverbSettings& s, int dims) {
    const float now[16] = {s.micDistance,   s.room[0],       s.room[1],       s.room[2],
                           s.microphone[0], s.microphone[1], s.microphone[2], s.source[0],
                           s.source[1],     s.source[2],     s.wallReflectiveness, s.wallRoughness,
                           0.0f,            0.0f,            0.0f,            0.0f};
    const bool sane = s.room[0] > 0.0f && s.room[1] > 0.0f && (dims == 2 || s.room[2] > 0.0f) && rate > 0.0f &&
                      std::isfinite(s.room[0] + s.room[1] + s.room[2]);
    if (!sane) return false;
    if (cached[0] != rate || cached[1] != kMarker || cached[2] != float(dims) || std::memcmp(now, key, sizeof(key)) != 0) {
        cached[0] = rate;
        cached[1] = kMarker;
        cached[2] = float(dims);
        std::memcpy(key, now, sizeof(key));
        Restart(s, dims);
    }
    return true;
}

void Reverb::Prepare(const ChainContext* context) {
    if (!settings || !context) return;
    ReverbSettings& s = *static_cast<ReverbSettings*>(settings);
    TakeContext(context);
    if (!TakeRoom(s, s.shape == 1 ? 2 : 3) || !impulse) return;
    // The first build step hands the convolution the response's header (BuildStep) when it has
    // images to add; the convolution of the difference signal (one channel) then chooses its
    // split and builds its spectra for the frame geometry.
    if (cells_done < cells_total) {
        impulse->pre_taps = 0;
        impulse->post_taps = kResponse - 1;
    }
    impulse->Prepare(context, 1, 0.0f);
}

void Reverb::Process(const ScratchRecord* work, const ChainContext* context, float* channels, int count,
                     uint8_t* toggle) {
    AttachScratch(work);
    if (!settings || !context || !channels || count < 1) return;
    ReverbSettings& s = *static_cast<ReverbSettings*>(settings);
    TakeContext(context);
    const int dims = s.shape == 1 ? 2 : 3;

    // Build step, guarded by the counters against a build still running in another call.
    int32_t& b = stateWords[0];
    int32_t& skipped = stateWords[1];
    bool build = false;
    if (b < 0) {
        b = 1;
        build = true;
    } else if (++b == 1) {
        build = true;
    } else if (++skipped > 10) {
        b = 1;
        build = true;
    }
    if (build) {
        skipped = 0;
        if (TakeRoom(s, dims)) BuildStep(s, dims);
        --b;
    }

    // Audio.
    const uint8_t mode = s.collectImmediately;
    if (count == 1) {
        reverb_log_kernel(impulse.get(), work, context, channels, 1, toggle, mode);
        return;
    }
    const int n = context->frameSize;
    if (n <= 0 || n > kRow) return;
    ScratchClaim claim(static_cast<ScratchPool*>(context->scratchPool));
    float* d = nullptr;
    if (!claim.Take(d)) return;
    float* L = channels;
    float* R = channels + kRow;
    for (int i = 0; i < n; ++i) d[i] = L[i] - R[i];
    reverb_log_kernel(impulse.get(), work, context, d, 1, toggle, mode);
    const auto* eqOn = static_cast<const uint8_t*>(equalizerSettings);
    if (eqOn && *eqOn && equalizer) equalizer->Process(work, context, d, 1, toggle);
    const float w = s.wet;
    for (int i = 0; i < n; ++i) {
        L[i] += w * d[i];
        R[i] -= w * d[i];
    }
}
