#pragma once
// Emphasis blocks: a frequency-dependent gain per FFT bin (FM pre- and de-emphasis of 50 or 75 us,
// a first-order curve of any time constant, the NRSC modified 75 us AM curve, two fixed weighting
// tables, optionally an equalizer curve on top), and on request a complex response that carries
// the phase of the analogue first-order filter. The block does not transform audio by itself
// except in ProcessBlock; owners multiply their spectra by the responses.
//
// Names of the responses as the chain's apply (engine/chain_blocks/emphasis_apply.h) knows them: `gains` is the
// real gain per bin (bins 0 .. N/2), `response` the complex response ((re, im) per bin, bins
// 0 .. N/2), `complex_response` set while the complex response was built at the last design,
// `mode` the time mode of the settings (0 = 50 us, 1 = 75 us, anything else flat), `bin_count`
// N/2 + 1 after a design. EmphasisResponse::Process leaves the tables as they were set (the
// chain's frame apply); Design (the whole-block apply) and Process(curve) design them.
//
// Limits: the gains serve N up to 16,384; with the equalizer curve applied N stays at or below
// 4,096; the complex response needs N/2 + 1 bins within the class's capacity. A design outside
// these limits gives a flat response (gains 1, no complex response).
#include <cstdint>

#include "platform/aligned.h"
#include "dsp/common/audio.h"

struct peq_data;
struct ScratchRecord;
struct ChainContext;
struct EmphasisSettings;  // the chain's emphasis record, passed through by ProcessBlock's callers

class EmphasisResponse : public Audio {
public:
    static constexpr int kMaxBins = 2049;          // bins the chain's apply handles (order 12)
    static constexpr int kResponseFloats = 8240;   // real gains: N up to 16,384
    static constexpr int kCurveFloats = 2144;      // the equalizer curve: N up to 4,096
    // Keeps the tables as set (the chain's frame apply calls it before multiplying).
    void Process() {}
    // Designs the tables for the block's current rate, order and settings when any of them
    // changed (the chain's whole-block apply calls it before multiplying); the base keeps them.
    virtual void Design() {}
    int32_t mode = 0;  // the time mode of the block's settings
    int32_t bin_count = 0;
    uint8_t complex_response = 0;
    alignas(64) float gains[kResponseFloats] = {};
    float* response = nullptr;  // the class's complex response storage

protected:
    explicit EmphasisResponse(float* complexStorage) : response(complexStorage) {}
};

template <bool A, bool B>
class Emphasis : public AlignedNew<Emphasis<A, B>>, public EmphasisResponse {
public:
    // Floats of the complex response and the design constant K of its bilinear transform.
    static constexpr int kComplexFloats = B ? (A ? 131136 : 32832) : 4160;
    static constexpr double kDesignK = B ? 3.14159265358979323846 / 8.0 : 3.14159265358979323846;

    // flag: the direction, true = pre-emphasis; record: the equalizer curve (not owned) that the
    // design multiplies in while apply_curve is set.
    Emphasis(bool flag, peq_data* record);
    // Base reset; the configuration bytes and values back to their defaults (tables_mode keeps its
    // value); the responses and the design key stay.
    void Reset() override;

    // Designs the responses when an input of the design changed since the last one (the caller has
    // set sample_rate and the FFT order). curve: the equalizer record to apply (null: `record`).
    void Process(const peq_data* curve);
    using EmphasisResponse::Process;
    // The whole-block apply's design: on the block's own equalizer record.
    void Design() override { Process(static_cast<const peq_data*>(nullptr)); }
    // Designs, multiplies the four floats of every stereo bin 0 .. N/2 - 1 by the gains, then
    // applies the mid-band peak compensation while level_compensation > 0.
    void Run(float* spectrum, const peq_data* curve = nullptr);
    // Attaches the work record, takes the chain's sample rate and FFT order, transforms the
    // interleaved input (2^order frames) into the stereo spectrum scratch (2^(order+1) + 4 floats),
    // runs Run and transforms back into the output (which may be the input).
    void ProcessBlock(const ScratchRecord* work, const ChainContext* context, float* spectrum, const float* input,
                      float* output, const EmphasisSettings* settings);

    // The smart de-esser's step: the frame through this block's response into output, as
    // ProcessBlock does (the frame is kept; output may be the frame; a frame that cannot be
    // transformed leaves output as it was).
    void RunForDeesser(const ScratchRecord* work, const ChainContext* context, float* spectrum, const float* frame,
                       float* output);

    // The impulse order of the class's complex response (fixed by the first design that needs it;
    // -1 before).
    static int ImpulseOrder();

    bool flag = false;           // direction: true = pre-emphasis
    peq_data* record = nullptr;  // not owned
    uint8_t apply_curve = 0;     // multiply the gains by the record's curve

    // Configuration set by owners.
    uint8_t tables_mode = 0;
    uint8_t hf_table = 0;
    uint8_t lf_table = 0;
    uint8_t limit_to_unity = 0;
    uint8_t table_times_deemphasis = 0;
    float level_compensation = 0.0f;
    uint8_t nrsc_am = 0;
    uint8_t custom_time = 0;
    float time_us = 25.0f;
    float flat_above_hz = -1.0f;
    uint8_t analog_phase = 0;

    alignas(64) float curve_db[kCurveFloats] = {};
    // Design key.
    float key_e = -1.0f, key_c = -1.0f, key_rate = -1.0f;
    uint8_t key_apply_curve = 0;
    int32_t key_counter = 0, key_word = 0;
    int32_t key_n = -1;
    float key_flat_above = -1.0f;
    uint8_t key_tables[4] = {};
    uint8_t key_complex = 0;  // the complex decision of the last design
    int32_t designs = 0;  // designs made (each a change of an input)

private:
    void Design(float e, float c, float d, bool f, const peq_data* curve);
    void DesignComplex(float d);
    void Compensate(float* spectrum);
    // Left unset at construction (up to 512 KB that most blocks never use): every design that turns
    // the complex response on writes it first, and it is read only while that response is on.
    alignas(64) float complex_storage_[kComplexFloats];
    alignas(64) float magnitudes_[2][kResponseFloats / 2];  // scratch of a design or a compensation
};
