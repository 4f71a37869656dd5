#pragma once
// Long FIR filter over the chain's overlapping frames. The owner loads an impulse response into
// the taps; Process filters each frame in place so that consecutive frames join into one
// continuous convolution of the stream. Two forms compute the same filter: a direct form over a
// ring of past input (J + 1 products per sample; a test path), and an FFT block convolution with
// overlap-add (two transforms per frame and channel, whatever the number of taps).
//
// Tap convention: with J = pre_taps + post_taps, taps[J - k] weights the input k samples old, so
// taps[J] weights the current sample and taps[0] the oldest; the filter has J + 1 taps.
//
// ImpulseFIR<N>: N is the largest transform order of the block convolution (16: the reverb's room
// impulse, 14: the phase equalizer). Tap capacity C = 2^N - 4,096 (61,440 and 12,288), so that a
// frame of up to 4,096 samples plus C - 1 taps always fits one transform.
//
// Short frames against a long kernel (the low-latency chain's 128-sample frames against the room
// impulse) take a partitioned form of the same convolution: the kernel's first B taps convolve
// each frame at once in a small transform; the later taps, whose output lies at least B samples
// ahead, are cut into pieces of P = G x hop taps, and the stream into batches of G consecutive
// frames (P samples apart). Each batch is transformed once and its spectrum kept; the output of
// the batch just completed is the sum over the pieces j of piece j times the spectrum of the batch
// j batches earlier, one inverse transform. The products of the earlier batches (j >= 1) are
// summed a few per frame while the batch fills, so every frame does the same work: the head's
// transform pair, a share of the products, and the last frame of a batch one small transform
// pair more. All of it adds into a ring of pending output sums, from which each frame reads its
// samples. The form is chosen per framing by the transforms' estimated cost.
//
// New taps (or a new key) in the partitioned form are transformed into a second set of spectra a
// few per frame (kSpectraPerFrame), while the frames go on with the set in use; when the new set
// is complete it replaces the old one at once, a clean switch at a frame's start: from that frame
// on every product still to be summed takes the new spectra, the past batches' included, and what
// is already in the pending sums stays. Taps that change again before the set is complete start
// it over, so the set switched to always holds one version of the taps. A new split (another
// framing or tap count) or a reset builds every spectrum in that frame and starts the batches'
// history from silence.
#include <cstdint>

#include "dsp/common/audio.h"
#include "platform/aligned.h"

struct ChainContext;
struct ScratchRecord;

template <int N>
class ImpulseFIR : public AlignedNew<ImpulseFIR<N>>, public Audio {
    static_assert(N == 14 || N == 16, "ImpulseFIR is built for the orders 14 and 16");

public:
    static constexpr int kMaxTransform = 1 << N;
    static constexpr int kCapacity = kMaxTransform - 4096;  // taps held (C)
    static constexpr int kTransformFloats = kMaxTransform + 32;
    static constexpr int kMaxFrame = 4096;  // longest frame: the length of an input store
    static constexpr int kChannels = 2;
    static constexpr int kRow = 4224;  // floats between the channel rows of a frame

    ImpulseFIR();
    ~ImpulseFIR() override;
    // Clears the input stores and the block-convolution state (the spectrum is rebuilt at the next
    // frame); pre_taps = 20, post_taps = 112. The direct form's ring stays.
    void Reset() override;

    // Loads an impulse given in tap order: source[i] becomes taps[i], weighting the input count - i
    // samples old (source[count - 1] is the one-sample delay); pre_taps = 0, post_taps = count.
    // The zero-delay tap taps[count] is cleared, so nothing of a longer kernel loaded before is
    // left. More than C - 1 taps: the first ones (the latest arrivals) are dropped and the last
    // C - 1 kept. A count of 0 or less (or no source) loads silence. Sets taps_changed.
    void LoadTaps(const float* source, int count);

    // Filters the frame's F samples of channelCount channels (rows kRow floats apart) in place, in
    // the direct form when `direct` is set, else by block convolution. `toggle` is the caller's
    // direction byte: every channel loop reads it, stores it flipped and runs from the last channel
    // down when it was set. `key` is the owner's spectrum key: a change rebuilds the tap spectrum
    // like taps_changed does. A frame outside the filter's limits (F above 4,096, leading and
    // trailing overlap unequal, J at or above C, F + J above the largest transform, more than two
    // channels, no window set, a missing transform) passes through unchanged and is reported once.
    void Process(const ScratchRecord* scratch, const ChainContext* context, float* samples, int channelCount,
                 uint8_t* toggle, uint8_t direct, float key);
    // What the first block-convolution frame of this framing (channelCount channels, the spectrum
    // key `key`) would set up, set up ahead of it: the transform, the split, every spectrum of the
    // taps loaded and the stores cleared for the framing. The frame that follows builds nothing
    // more for it and gives the same samples (taps or a key changed meanwhile are built in that
    // frame, as without the preparation). A framing the filter refuses is left to that frame.
    void Prepare(const ChainContext* context, int channelCount, float key);

    int32_t pre_taps = 20;
    int32_t post_taps = 112;
    alignas(64) float taps[kCapacity];
    // Per channel: raw input of the frame's repeated end (light overlap) or the running overlap sums
    // (heavy overlap), kept for the next frame.
    alignas(64) float input_store[kChannels][kMaxFrame];
    // Direct form: input history indexed modulo C, its write position, and the copy that undoes the
    // frame's repeated end (saved_ring holds the span that the repeated end overwrote).
    alignas(64) float ring[kChannels][kCapacity];
    alignas(64) float saved_ring[kChannels][kCapacity];
    int32_t ring_pos[kChannels] = {};
    int32_t saved_pos[kChannels] = {};
    // Block convolution: the tap spectrum of the current transform, the frame being convolved, per
    // channel what the previous frame already fed for the positions the next frame repeats, and the
    // convolution output beyond the hop that the next frame adds.
    alignas(64) float tap_spectrum[kTransformFloats];
    alignas(64) float work[kTransformFloats];
    alignas(64) float previous_input[kChannels][kTransformFloats];
    alignas(64) float tail[kChannels][kTransformFloats];
    int32_t transform_order = -1;
    int32_t transform_size = -1;
    uint8_t taps_changed = 0;    // set by the owner after new taps; cleared by the spectrum rebuild
    int32_t spectrum_size = -1;  // transform size of tap_spectrum
    float spectrum_key = -1.0f;  // owner's key at the last rebuild
    int32_t tail_length = -1;    // overlap-add carry length of the current framing

    // Once-only report of a refused frame (see Process).
    uint8_t limits_reported = 0;
    // Prepare ran and no frame has followed yet; the direction byte flips the frame still owes
    // for the store clearing Prepare did.
    uint8_t prepared = 0;
    uint8_t flips_owed = 0;

    // Partitioned form (see the top): the split, its transforms and the batch length. block 0:
    // the single-transform form is in use.
    struct Partition {
        int32_t block = 0;     // B: taps of the head
        int32_t head = 0;      // transform size of the head (at least F + B - 1)
        int32_t tail = 0;      // transform size of a piece (at least a batch's span + P - 1)
        int32_t group = 0;     // G: frames per batch
        int32_t frame = 0;     // F and hop of the framing it was chosen for
        int32_t hop = 0;
        int32_t taps = -1;     // J + 1 it was chosen for
        int32_t piece = 0;     // P = G x hop: taps per piece, and samples between two batches
        int32_t pieces = 0;    // n: pieces of the J + 1 - B later taps
        bool operator==(const Partition&) const = default;
    };
    static constexpr int kMaxHead = 16384;
    static constexpr int kMaxBlock = 8192;
    static constexpr int kRing = 2 * kMaxTransform;  // pending output sums per channel
    static constexpr int kPieceFloats = 4 * kMaxTransform;  // n spectra of a piece's transform
    Partition partition;
    // Spectra transformed in one frame while a new set is built (see the top): each is one
    // transform of the head's or a piece's size (1,024 points for the room impulse at a 32-sample
    // hop), so the frame does at most two transform pairs more than the head's own pair.
    static constexpr int kSpectraPerFrame = 4;
    // Two sets of the head's and the pieces' spectra: the one in use (`live`) and the one being
    // built while new taps are staged. Per channel the batch of frames fed since the last batch
    // transform (frames one hop apart, summed), its ring position and frame count, the ring of
    // pending output sums and the ring position of the current frame's first sample.
    alignas(64) float head_store[2][kMaxHead + 32];
    alignas(64) float batch[kChannels][kMaxBlock + 32];
    alignas(64) float pending[kChannels][kRing];
    int32_t batch_pos[kChannels] = {};
    int32_t batch_frames[kChannels] = {};
    int32_t pending_pos[kChannels] = {};
    // The pieces' spectra (piece j at j x SpectrumStride()), per channel the spectra of the last n
    // batches (a ring, history_slot the slot of the batch being filled) and the products summed
    // so far for the output of the batch being filled.
    alignas(64) float piece_store[2][kPieceFloats];
    alignas(64) float history[kChannels][kPieceFloats];
    alignas(64) float sums[kChannels][kTransformFloats];
    int32_t history_slot[kChannels] = {};
    // Floats between two spectra of the pieces' transform.
    int SpectrumStride() const { return partition.tail + 32; }
    // The set of spectra in use, the next spectrum of the set being built (0 the head, 1 + j piece
    // j; -1: none is being built), and the spectra transformed by the last frame.
    int32_t live = 0;
    int32_t staged = -1;
    int32_t spectra_built = 0;
    const float* HeadSpectrum() const { return head_store[live]; }
    const float* PieceSpectra() const { return piece_store[live]; }
    // A new set of spectra is being built: the frames still use the previous taps.
    bool Staging() const { return staged >= 0; }
private:
    // Why a frame of this context cannot be filtered, or null.
    const char* Refusal(const ChainContext* context, int channelCount, uint8_t direct) const;
    Partition ChoosePartition(int F, int hop, int J) const;
    void FlushBatch(int c);
    void SumPieces(int c, int from, int to);
    void ClearBatches(int c);
    void BuildSpectrum(int set, int item, int J);
    void BuildSpectra(int J);
    void StageSpectra(int J);
    void Partitioned(int c, float* W, float* S, const float* output);
    void Direct(const ChainContext* context, float* samples, int channelCount, uint8_t* toggle);
    void Block(const ChainContext* context, float* samples, int channelCount, uint8_t* toggle, float key);
};

extern template class ImpulseFIR<14>;
extern template class ImpulseFIR<16>;
