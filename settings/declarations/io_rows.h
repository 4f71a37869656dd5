#pragma once
// The I/O builder's section tables and the builder that declares them.
#include <cstdint>
#include <string>

#include "settings/declarations/section_rows.h"

// The web interface page (the first instance of the process only).
extern const SectionTable kIoWebTable;
// The I/O root, sound cards, sample rate, the two inputs, the HD output (not in PLM mode) and
// the FM output (not in VLK mode).
extern const SectionTable kIoTable;
// The FM output calibration page (not in VLK mode): 6 items, 19 bands of 5, 3 stereo tests.
extern const SectionTable kIoCalibrationTable;
// The low-latency output (when the low-latency path exists) and the I/O self test.
extern const SectionTable kIoOutputTailTable;
// The codec's stream, GPS and statistics pages (only with the engine's codec link).
extern const SectionTable kIoCodecTable;

// The calibration band's frequency in whole Hz (bands 1 to 19), 0 outside.
float io_band_frequency(int band);
// The measured bit rate as the statistics page shows it ("Waiting for sufficient data" while
// it is negative).
std::string codec_bitrate_text(double bitsPerSecond);
