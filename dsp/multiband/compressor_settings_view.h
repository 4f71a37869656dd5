#pragma once
// The wideband compressor's names for the fields of its settings records.
//
// `CompressorSettings` is `BandDynamicsSettings` and `CompressorParams` is `BandRecord`; both keep
// their built field names, mapped here once:
// - BandRecord: the first word's low byte is on, its second byte the Difference switch and its
//   third byte statisticsVariant; gains[0 .. 4] and gains[6] are
//   densityDrive, totalMultiplier, attackTrim, releaseTrim, amplification and outputScale;
//   amplification_out, threshold, knee, downspeed, upspeed, DetectionType, feedback, ratio,
//   channel_separation, itu1770_head / itu1770_bass / peq_on, clip (limitLevel), gate and peq.
// - BandDynamicsSettings: shortValue's low and high bytes are sampleAccurate and directAgc,
//   byteValue is directEnvelope; brake is releaseHold, constant_to_1 dynamicToUnity,
//   fast_enable_minimum_drop fastMinimumDrop, up_travel_factor releaseInertia, clip_release
//   limiterRelease, releasePair holdTime and releaseHoldScale, releaseSwitch kernelFlag,
//   alternative gainShapeMode; the gain-shape words are DynamicsDetection (spread offset),
//   Multiplier (first rise-scale factor), PunchOn, PunchMultiply, PunchSubtract (onset switch,
//   scale and floor), PunchRiseTime (lookahead, s), PunchSpreadTime (hold factor), SmoothLeft and
//   SmoothRight (backward and forward release), NewMul, NewSub (level weight and offset), NewMax
//   (largest gain step), FollowSpeed (adaptation), BigSpikeRemoval (onset cap) and lastValue
//   (second rise-scale factor).
#include <atomic>
#include <cstdint>

#include "dsp/multiband/multiband_section.h"

namespace compressor_fields {

inline bool on(const BandRecord& s) { return (uint32_t(s.ints[0]) & 0xFFu) != 0; }
inline bool difference(const BandRecord& s) { return ((uint32_t(s.ints[0]) >> 8) & 0xFFu) != 0; }
inline bool statisticsVariant(const BandRecord& s) { return ((uint32_t(s.ints[0]) >> 16) & 0xFFu) != 0; }
inline float densityDrive(const BandRecord& s) { return s.gains[0]; }
inline float totalMultiplier(const BandRecord& s) { return s.gains[1]; }
inline float attackTrim(const BandRecord& s) { return s.gains[2]; }
inline float releaseTrim(const BandRecord& s) { return s.gains[3]; }
inline float amplification(const BandRecord& s) { return s.gains[4]; }
inline float outputScale(const BandRecord& s) { return s.gains[6]; }
inline bool weighted(const BandRecord& s) { return s.itu1770_bass || s.itu1770_head || s.peq_on; }

inline bool sampleAccurate(const BandDynamicsSettings& r) { return (r.shortValue & 0xFFu) != 0; }
inline bool directAgc(const BandDynamicsSettings& r) { return (r.shortValue >> 8) != 0; }
inline bool directEnvelope(const BandDynamicsSettings& r) { return r.byteValue != 0; }
inline float holdTime(const BandDynamicsSettings& r) { return r.releasePair[0]; }
inline float releaseHoldScale(const BandDynamicsSettings& r) { return r.releasePair[1]; }
inline bool kernelFlag(const BandDynamicsSettings& r) { return r.releaseSwitch != 0; }
// The gain-shape mode and the threshold factor are written by the settings thread while the
// blocks run: relaxed loads.
inline bool gainShapeMode(const BandDynamicsSettings& r) {
    return std::atomic_ref<uint8_t>(const_cast<uint8_t&>(r.alternative)).load(std::memory_order_relaxed) != 0;
}
inline float thresholdScale(const BandDynamicsSettings& r) {
    return std::atomic_ref<float>(const_cast<float&>(r.thresholdScale)).load(std::memory_order_relaxed);
}

}  // namespace compressor_fields
