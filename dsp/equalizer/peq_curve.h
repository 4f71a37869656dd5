#pragma once
// The one operation on an equalizer record: brings the shared 256-point curve up to date with the
// band settings, then writes the calling consumer's per-bin response (dB) for an FFT of size n at
// a sample rate: n / 2 + 1 values, bin 0 (0 Hz) to bin n / 2 (Nyquist).
struct peq_data;

constexpr int kPeqSlots = 236;
// Slot of the equalizer editor (the window's curve display).
constexpr int kPeqEditorSlot = 172;

// postProcessing 0 limits the step between neighbouring bins (smoothing for filters); any other
// value applies the record's floor. slot (0 to 235) is the consumer's cache entry: unless force
// is set, a call whose size, rate and record state equal the slot's last output returns false
// and leaves out untouched. True when out was written. A slot outside 0..235 is always written
// and caches nothing. A call made while another thread updates the same record returns false.
bool peq_update_curve(peq_data* record, int n, float* out, int postProcessing, int slot, bool force,
                      float sampleRate);

// The frequency in Hz of curve point k (10 Hz at point 0).
double peq_point_frequency(int k);

// Writers of a record that processing threads read (the editor's copy of its curve into the
// engine's record, the floor setter). Each waits for the record's lock (never on a processing
// thread), writes, raises the change counter so every slot recomputes its output, and releases.
// points holds peq_data::kValues values. peq_set_floor changes nothing when the floor is already x.
void peq_write_curve(peq_data* record, const float* points);
void peq_set_floor(peq_data* record, float x);
