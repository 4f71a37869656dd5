#pragma once
// Settings record of the eight-band Multiband2 block <8, false, true, true, false, true>: the
// input noise gate, the microphone noise gate and the stage of the per-output jobs each have one
// (in the audio settings object). Band arrays have 8 entries; entry b (1 .. 7) belongs to band b,
// entry 0 is not read by the band processing.
//
// The settings synchronisation names some fields differently: NoiseLevel is noise_level,
// NoiseGate_Band is noise_band, NoiseGate_band_threshold is max_volume and
// NoiseGate_band_frequency is band_label_hz.
#include <atomic>
#include <cstddef>
#include <cstdint>

struct Multiband2Settings {
    static constexpr int kEntries = 8;

    uint8_t enabled = 0;     // the block's switch, read by the chain run
    uint8_t difference = 0;  // output the removed part instead; the run passes its inverse as subtract
    float max_volume[kEntries] = {};     // per-band limit T in sample units (full scale 32768)
    float upspeed[kEntries] = {};        // release rate of the band gain
    float downspeed[kEntries] = {};      // attack depth of the band gain per sample
    float clip_position[kEntries] = {};  // hard-clip level as a multiple of T; 20 or more: off
    uint8_t equalize = 0;                // band window gains from band_gain
    uint8_t equalize_after = 0;          // with equalize, the limits scaled by the band gain too
    float limit_offset = 1.0f;           // fraction of T added to the band level in the gain computer
    uint8_t clip_enabled = 1;            // per-band hard clipping allowed
    uint8_t always_reband = 0;           // every band band-limited again after limiting
    uint8_t lowpass_enabled = 0;         // spectrum cut above lowpass_hz before the split
    float lowpass_hz = 24000.0f;
    uint8_t flat_response = 1;           // window shape: fourth root of the raised cosine (1) or the cosine (0)
    float band_label_hz[kEntries] = {};  // display frequency of each band; a change forces a new layout
    float band_gain[kEntries] = {};      // band window gain when equalize is set
    // The noise gate's user values, from which max_volume is derived.
    float noise_level = 0.0f;
    float noise_band[kEntries] = {};

    // Publication to the processing: anyone who writes the record while the block runs brackets
    // the writes with BeginWrite and EndWrite and makes each write with Store; the processing
    // takes one copy per call with ReadConsistent, so no layout or limit is taken from a record
    // half written. Writers before processing starts may assign the fields plainly.
    struct Sequence {
        std::atomic<uint32_t> value{0};
        Sequence() = default;
        Sequence(const Sequence&) {}
        Sequence& operator=(const Sequence&) { return *this; }
    };
    Sequence sequence;
    void BeginWrite() { sequence.value.fetch_add(1, std::memory_order_acq_rel); }
    void EndWrite() { sequence.value.fetch_add(1, std::memory_order_release); }
    template <class T>
    static void Store(T& field, T value) {
        std::atomic_ref<T>(field).store(value, std::memory_order_release);
    }
    // One field read outside the per-call copy (the chain run's switches), against a Store.
    template <class T>
    static T Load(const T& field) {
        return std::atomic_ref<T>(const_cast<T&>(field)).load(std::memory_order_relaxed);
    }
    // Copies the fields before the sequence count into out when no write overlapped the copy;
    // false (out partly written) otherwise.
    bool ReadConsistent(Multiband2Settings* out) const;
    static size_t PublishedBytes();

    Multiband2Settings() { SetDefaults(); }

    // The noise gate's defaults; max_volume derived from noise_level and noise_band.
    void SetDefaults();
    // max_volume[b] = max(0.1, 327.68 x noise_level x noise_band[b] x 0.125) for b = 1 .. 7, in
    // single precision in that order (the gate's absolute removal level per band).
    void DeriveLimits();
};
