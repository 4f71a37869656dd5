#pragma once
// Every settings field of a band record (all of it before the equalizer curve), by name, with a
// check that a copy from one record into another changed exactly the named fields: the source
// holds one byte pattern, the destination its complement, so every byte tells where it came from.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "dsp/multiband/multiband_section.h"

namespace testsupport {

struct BandRecordField {
    const char* name;
    size_t offset, size;
};

inline const std::vector<BandRecordField>& band_record_fields() {
    static const std::vector<BandRecordField> fields = [] {
        static const BandRecord probe;
        const auto base = reinterpret_cast<const char*>(&probe);
        std::vector<BandRecordField> v;
#define ORLAVEX_BAND_FIELD(f) v.push_back({#f, size_t(reinterpret_cast<const char*>(&probe.f) - base), sizeof probe.f})
        ORLAVEX_BAND_FIELD(ints);
        ORLAVEX_BAND_FIELD(gains);
        ORLAVEX_BAND_FIELD(scale);
        ORLAVEX_BAND_FIELD(curveRatio);
        ORLAVEX_BAND_FIELD(attack);
        ORLAVEX_BAND_FIELD(release);
        ORLAVEX_BAND_FIELD(zeros);
        ORLAVEX_BAND_FIELD(frequency);
        ORLAVEX_BAND_FIELD(level);
        ORLAVEX_BAND_FIELD(offset);
        ORLAVEX_BAND_FIELD(maxRate);
        ORLAVEX_BAND_FIELD(window);
        ORLAVEX_BAND_FIELD(limit_before_compress);
        ORLAVEX_BAND_FIELD(amplification_out);
        ORLAVEX_BAND_FIELD(threshold);
        ORLAVEX_BAND_FIELD(knee);
        ORLAVEX_BAND_FIELD(downspeed);
        ORLAVEX_BAND_FIELD(upspeed);
        ORLAVEX_BAND_FIELD(DetectionType);
        ORLAVEX_BAND_FIELD(feedback);
        ORLAVEX_BAND_FIELD(ratio);
        ORLAVEX_BAND_FIELD(channel_separation);
        ORLAVEX_BAND_FIELD(itu1770_bass);
        ORLAVEX_BAND_FIELD(itu1770_head);
        ORLAVEX_BAND_FIELD(peq_on);
        ORLAVEX_BAND_FIELD(clip);
        ORLAVEX_BAND_FIELD(gate);
        ORLAVEX_BAND_FIELD(rest);
#undef ORLAVEX_BAND_FIELD
        return v;
    }();
    return fields;
}

// The bytes of a record before its curve.
inline uint8_t* band_record_bytes(BandRecord& r) { return reinterpret_cast<uint8_t*>(&r); }
inline size_t band_record_settings_size() {
    static const BandRecord probe;
    return size_t(reinterpret_cast<const char*>(&probe.peq) - reinterpret_cast<const char*>(&probe));
}

// Source: byte i holds 1 + 7 i (mod 256); destination: the complement of that.
inline void fill_band_record_pair(BandRecord& from, BandRecord& to) {
    for (size_t i = 0; i < band_record_settings_size(); ++i) {
        band_record_bytes(from)[i] = uint8_t(1 + 7 * i);
        band_record_bytes(to)[i] = uint8_t(~(1 + 7 * i));
    }
}

// After a copy between a pair filled as above: every field named in `copied` holds the source's
// bytes, every other field (and every byte between fields) the destination's.
inline void expect_band_record_copy(BandRecord& to, const std::set<std::string>& copied, const std::string& what) {
    std::vector<bool> field(band_record_settings_size(), false);
    for (const BandRecordField& f : band_record_fields()) {
        const bool take = copied.count(f.name) != 0;
        bool fromSource = true, fromDestination = true;
        for (size_t i = f.offset; i < f.offset + f.size; ++i) {
            field[i] = true;
            fromSource = fromSource && band_record_bytes(to)[i] == uint8_t(1 + 7 * i);
            fromDestination = fromDestination && band_record_bytes(to)[i] == uint8_t(~(1 + 7 * i));
        }
        EXPECT_TRUE(take ? fromSource : fromDestination) << what << ": " << f.name << (take ? " not copied" : " changed");
    }
    for (const std::string& name : copied) {
        bool known = false;
        for (const BandRecordField& f : band_record_fields()) known = known || name == f.name;
        EXPECT_TRUE(known) << what << ": no band record field " << name;
    }
    for (size_t i = 0; i < field.size(); ++i) {
        if (!field[i]) {
            EXPECT_EQ(band_record_bytes(to)[i], uint8_t(~(1 + 7 * i))) << what << ": byte " << i;
        }
    }
}

}  // namespace testsupport
