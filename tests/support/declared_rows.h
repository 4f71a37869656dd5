#pragma once
// Checks of declared items against the declaration rows that made them: every recorded step's
// item carries its row's class, identifier, key (cut to 8 characters), names, labels, section,
// post-settings, web box and class values.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <utility>

#include "params/p_bool.h"
#include "params/p_enum.h"
#include "params/p_eq_curve.h"
#include "params/p_float.h"
#include "params/p_float_variants.h"
#include "params/p_int.h"
#include "params/p_meter.h"
#include "params/param.h"
#include "params/param_ids.h"
#include "params/param_records.h"
#include "settings/declarations/section_rows.h"
#include "settings/par_set.h"

namespace testsupport {

inline int32_t type_code_of(RowClass c) {
    switch (c) {
        case RowClass::Page: return TYPE_SUBLEVEL;
        case RowClass::Heading: return TYPE_HR;
        case RowClass::Marker: return TYPE_BEGIN;
        case RowClass::Bool: return TYPE_BOOL;
        case RowClass::Float: return TYPE_FLOAT;
        case RowClass::FloatDb: return TYPE_FLOATDB;
        case RowClass::FloatRev: return TYPE_FLOATREV;
        case RowClass::Int: return TYPE_INT;
        case RowClass::Hex: return TYPE_HEX;
        case RowClass::Dec: return TYPE_DEC;
        case RowClass::Enum: return TYPE_ENUM;
        case RowClass::String: return TYPE_STRING;
        case RowClass::TextDisplay: return TYPE_DISPLAYTEXT;
        case RowClass::Button: return TYPE_BUTTON;
        case RowClass::Peq: return TYPE_PEQ;
        case RowClass::PhaseRotator: return TYPE_PHASEROTATOR;
        case RowClass::BandpassMini: return TYPE_BANDPASSMINI;
        case RowClass::FloatInvDisp: return TYPE_FLOATINVDISP;
        case RowClass::Tilt: return TYPE_TILT;
        case RowClass::DisplayOne: return TYPE_DISPLAYONE;
        case RowClass::DisplayTwo: return TYPE_DISPLAYTWO;
        case RowClass::DisplayDbs: return TYPE_DISPLAYDBS;
        case RowClass::Spectrum: return TYPE_SPECTRUM;
        case RowClass::Gonio: return TYPE_GONIO;
        case RowClass::MbBands: return TYPE_MBBANDS;
        case RowClass::Built: return TYPE_DCWAVE;  // the one built class of the test table
    }
    return -1;
}

inline bool is_value_row(RowClass c) {
    return c == RowClass::Bool || c == RowClass::Float || c == RowClass::FloatDb || c == RowClass::FloatRev ||
           c == RowClass::FloatInvDisp || c == RowClass::Tilt || c == RowClass::Int || c == RowClass::Hex ||
           c == RowClass::Dec || c == RowClass::Enum || c == RowClass::String || c == RowClass::Peq;
}

// The text a row's format gives for its loop counter, as the declaration prints it.
inline std::string row_format(const char* format, int number, bool looped) {
    if (!format) return "";
    if (!looped) return format;
    char buf[256];
    std::snprintf(buf, sizeof buf, format, number);
    return buf;
}

// Every recorded step of the registry, checked against its row.
inline void expect_recorded_items_equal_rows(const ParSet& set) {
    const ParamNames* section = nullptr;
    const SectionRow* last = nullptr;
    for (const WalkStep& step : set.WalkRecord()) {
        const SectionRow& row = *step.row;
        if (&row != last && row.section) section = row.section;
        last = &row;
        Param& p = *step.item;
        SCOPED_TRACE(param_id_name(p.id));
        const bool looped = row.repeat > 1;
        EXPECT_EQ(p.typeCode, type_code_of(row.cls));
        EXPECT_EQ(p.id, row_item_id(row, step.number - 1));
        if (is_value_row(row.cls)) {
            EXPECT_EQ(std::string(p.GetKey()), row_format(row.key, step.number, looped).substr(0, 8));
            EXPECT_EQ(std::string(p.GetAltKey()), row_format(row.altKey, step.number, looped).substr(0, 8));
            EXPECT_EQ(std::string(p.GetLongNames()->names[0]), row_format(row.name, step.number, looped));
            EXPECT_EQ(std::string(p.GetLongNames()->names[1]), row_format(row.altName, step.number, looped));
            ASSERT_NE(section, nullptr);
            EXPECT_STREQ(p.GetAltNames()->names[0], section->names[0]);
            EXPECT_STREQ(p.GetAltNames()->names[1], section->names[1]);
            const bool lamp = row.cls == RowClass::Bool && row.payload.style == 2;
            EXPECT_EQ(p.IsSaved(), !lamp && !(row.post & kPostNotSaved));
            EXPECT_EQ(p.IsIncluded(0), !lamp && !(row.post & kPostNotIncluded));
            EXPECT_EQ(p.IsInPresets(true), !(row.post & kPostNotInPresets));
        }
        int labels = 0;
        while (labels < 4 && row.labels[labels]) ++labels;
        const std::string first = row_format(row.labels[0], step.number, looped && !row.fixedLabels);
        const std::string shown = p.GetDeclaredLabels().labels[0];
        if (labels == 0 && !is_value_row(row.cls)) {
            // A display built without labels keeps the unlabelled record.
            EXPECT_LE(p.GetDeclaredLabels().count, 1);
            EXPECT_TRUE(p.GetDeclaredLabels().count == 0 || shown == "|") << shown;
        } else {
            if (row.cls != RowClass::Heading && row.cls != RowClass::Marker)
                EXPECT_EQ(p.GetDeclaredLabels().count, labels);
            if (row.cls == RowClass::Int || row.cls == RowClass::Hex || row.cls == RowClass::Dec)
                EXPECT_NE(shown.find("ll"), std::string::npos);
            else if (row.cls != RowClass::Heading)
                EXPECT_EQ(shown, first);
        }
        EXPECT_EQ(p.visible.load(), !(row.post & kPostHidden));
        EXPECT_EQ(p.active.load(), !(row.post & kPostDisabled));
        // A row without web box numbers keeps the class's own.
        if (row.webWidth >= 0) EXPECT_EQ(p.webWidth, row.webWidth);
        if (row.webHeight >= 0) EXPECT_EQ(p.webHeight, row.webHeight);
        const RowPayload& v = row.payload;
        switch (row.cls) {
            case RowClass::Tilt: {
                auto& f = static_cast<PFloat&>(p);
                EXPECT_FLOAT_EQ(f.minimum.load(), -static_cast<float>(v.maximum));
                EXPECT_FLOAT_EQ(f.maximum.load(), static_cast<float>(v.maximum));
                EXPECT_FLOAT_EQ(f.GetValue(kValueFactory), static_cast<float>(row.initValue));
                break;
            }
            case RowClass::DisplayOne:
            case RowClass::DisplayTwo:
            case RowClass::DisplayDbs: {
                auto* scaled = dynamic_cast<ParamScaled*>(&p);
                ASSERT_NE(scaled, nullptr);
                const int32_t* m = v.meter;
                if (row.cls != RowClass::DisplayDbs) EXPECT_EQ(scaled->scaleType, m[0]);
                EXPECT_EQ(scaled->range, m[1]);
                EXPECT_EQ(scaled->start, m[2]);
                EXPECT_EQ(scaled->primary_step, m[3]);
                EXPECT_EQ(scaled->secondary_step, m[4]);
                if (row.cls == RowClass::DisplayOne) {
                    EXPECT_EQ(static_cast<PDisplayOne&>(p).GetStyle(), v.color);
                    EXPECT_EQ(static_cast<PDisplayOne&>(p).GetDisplayOption(), v.meterMode);
                }
                if (row.cls == RowClass::DisplayTwo) {
                    EXPECT_EQ(static_cast<PDisplayTwo&>(p).GetStyle(), v.color);
                    EXPECT_EQ(static_cast<PDisplayTwo&>(p).GetMode(), v.meterMode);
                }
                break;
            }
            case RowClass::FloatInvDisp:
                EXPECT_FLOAT_EQ(static_cast<PFloatInvDisp&>(p).numerator, static_cast<float>(v.reference));
                [[fallthrough]];
            case RowClass::Float:
            case RowClass::FloatRev: {
                auto& f = static_cast<PFloat&>(p);
                EXPECT_FLOAT_EQ(f.minimum.load(), static_cast<float>(v.minimum));
                EXPECT_FLOAT_EQ(f.maximum.load(), static_cast<float>(v.maximum));
                EXPECT_FLOAT_EQ(f.GetValue(kValueFactory), static_cast<float>(row.initValue));
                const int code = v.decimals;
                const int base = code >= 0x12000000 - 100 ? 0x12000000
                                 : code >= 0x11000000 - 100 ? 0x11000000
                                 : code >= 0x10000000 - 100 ? 0x10000000
                                                            : 0;
                EXPECT_EQ(f.decimals, code - base);
                EXPECT_EQ(f.roundThreeDigits, base == 0x12000000);
                EXPECT_EQ(f.roundStepped, base == 0x11000000);
                EXPECT_EQ(f.roundHalves, base == 0x10000000);
                break;
            }
            case RowClass::FloatDb: {
                // The range is held in whole decibels against the reference.
                auto& f = static_cast<PFloatDb&>(p);
                const double unity = v.reference > 0 ? v.reference : 1.0;
                for (const auto& [held, given] : {std::pair{f.minimum.load(), v.minimum}, {f.maximum.load(), v.maximum}}) {
                    if (given <= 0) continue;
                    const double db = 20.0 * std::log10(held / unity);
                    EXPECT_NEAR(db, std::round(db), 1e-3);
                    EXPECT_NEAR(db, 20.0 * std::log10(given / unity), 0.5);
                }
                EXPECT_FLOAT_EQ(f.referenceLevel, static_cast<float>(v.reference));
                break;
            }
            case RowClass::Bool:
                EXPECT_EQ(static_cast<PBool&>(p).GetValue(kValueFactory), row.initValue != 0.0);
                break;
            case RowClass::Int:
            case RowClass::Hex:
            case RowClass::Dec:
                EXPECT_EQ(static_cast<PInt&>(p).GetValue(kValueFactory), static_cast<int64_t>(row.initValue));
                break;
            case RowClass::Enum:
                EXPECT_EQ(static_cast<PEnum&>(p).GetValue(kValueFactory), static_cast<int32_t>(row.initValue));
                break;
            case RowClass::Peq: EXPECT_EQ(static_cast<PPeq&>(p).CurveMode(), v.curveMode); break;
            default: break;
        }
    }
}

}  // namespace testsupport
