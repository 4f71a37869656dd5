/*
 * Holds live parameter items against the rows they were declared from. The main check walks the
 * registry's record in declaration order, works out from each row and its step counters what the
 * item should hold, and reads the item to compare. The small functions before it supply the
 * expected type code and texts, and tell rows of a table from family rows. Order matters, because
 * a row without section names takes those of an earlier row.
 */
#pragma once
// Checks of declared items against the declaration rows that made them: every recorded step's
// item carries its row's class, identifier, key (cut to 8 characters), names, labels, section,
// post-settings, web box and class values.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <initializer_list>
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

// -1 stands for no item type. A Family row that reached the comparison with an item's type code
// would therefore fail it, unless the item itself held -1.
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
        case RowClass::Family: return -1;
    }
    return -1;
}

// Value rows get the checks of key, names and save flags. The answer also decides how a row
// without labels is judged, so a new class that holds a value has to be added here.
inline bool is_value_row(RowClass c) {
    return c == RowClass::Bool || c == RowClass::Float || c == RowClass::FloatDb || c == RowClass::FloatRev ||
           c == RowClass::FloatInvDisp || c == RowClass::Tilt || c == RowClass::Int || c == RowClass::Hex ||
           c == RowClass::Dec || c == RowClass::Enum || c == RowClass::String || c == RowClass::Peq;
}

// The text a row's format gives for an item's counters, as printf prints it ("%d", "%2d", "%02d";
// the first conversion takes first, a second one second). Keys and long names keep a "%%" as
// it stands (they are names, not formats); labels print it as '%'.
inline std::string row_format(const char* format, int first, int second, bool looped, bool keepPercent = false) {
    // A null format gives an empty string, so a row without an alternative key or name expects an
    // empty text in the item.
    if (!format) return "";
    // Outside a loop the text is no format at all: "%d" and "%%" come back unchanged, for labels
    // too.
    if (!looped) return format;
    // With keepPercent, each "%%" is swapped for two marker bytes that snprintf copies as they
    // are, and swapped back afterwards. With first = 3, "%d%%" gives "3%%"; without keepPercent it
    // gives "3%".
    std::string f = format;
    if (keepPercent)
        for (size_t at = f.find("%%"); at != std::string::npos; at = f.find("%%", at + 2)) f.replace(at, 2, "\x01\x02");
    // A name's last '%' starts no conversion ("Start from 100%"): it stays.
    const bool trailingPercent = keepPercent && !f.empty() && f.back() == '%';
    // A lone '%' at the end would be an incomplete conversion, which printf leaves undefined. The
    // pairs are masked before this test, so a name that ends in "%%" does not count as one.
    if (trailingPercent) f.back() = '\x03';
    char buf[512];
    // Both counters are always passed; printf ignores those the format does not use. The format
    // may hold at most two conversions, both for int. Text beyond 511 characters is cut.
    std::snprintf(buf, sizeof buf, f.c_str(), first, second);
    std::string out = buf;
    for (size_t at = out.find("\x01\x02"); at != std::string::npos; at = out.find("\x01\x02", at + 2))
        out.replace(at, 2, "%%");
    if (trailingPercent && !out.empty() && out.back() == '\x03') out.back() = '%';
    return out;
}

// Whether a recorded row is a member of a family (not one of its table's own rows).
inline bool is_family_member(const ParSet& set, const SectionRow* row) {
    // Rows are told apart by address, not by content, so the pointer must be to the declared row
    // itself and not to a copy. A row found in no section's table counts as a family member.
    for (const SectionSpan& span : set.Sections()) {
        const SectionTable& t = *span.table;
        if (t.rows && row >= t.rows && row < t.rows + t.count) return false;
    }
    return true;
}

// Whether a row is one of a table's own rows or a member of a family the table declares.
inline bool row_of_table(const SectionTable& t, const SectionRow* row) {
    // The search goes one level deep: a family named by a row inside another family is not
    // followed.
    for (int r = 0; r < t.count; ++r) {
        if (&t.rows[r] == row) return true;
        if (const RowFamily* f = t.rows[r].family)
            if (row >= f->rows && row < f->rows + f->rowCount) return true;
    }
    return false;
}

// Every recorded step of the registry, checked against its row; with `only`, the steps of
// those tables (the rest of the tree holds classes this oracle does not know).
inline void expect_recorded_items_equal_rows(const ParSet& set,
                                             std::initializer_list<const SectionTable*> only = {}) {
    const ParamNames* section = nullptr;
    const SectionRow* last = nullptr;
    for (const WalkStep& step : set.WalkRecord()) {
        const SectionRow& row = *step.row;
        // This runs before the filter below, so skipped steps still move the section on. Otherwise
        // the first checked row of a table could be compared with the names of a wrong section.
        if (&row != last && row.section) section = row.section;
        last = &row;
        // An empty list means no filter, and all steps are checked.
        if (only.size() != 0 &&
            std::none_of(only.begin(), only.end(), [&](const SectionTable* t) { return row_of_table(*t, &row); }))
            continue;
        Param& p = *step.item;
        SCOPED_TRACE(param_id_name(p.id));
        // Decides whether the row's texts are formats to be filled in or plain strings.
        const bool looped = row.repeat > 1 || is_family_member(set, &row);
        // The recorded number counts from 1 and k from 0. For step 3 with a textBase of 1, k is 2
        // and "%d" in the key prints 3.
        const int k = step.number - 1, j = step.inner;
        const int text = k + row.textBase, label = k + row.labelBase, second = j + row.innerBase;
        EXPECT_EQ(p.typeCode, type_code_of(row.cls));
        // The identifier is built from the bare counters; the text, label and inner bases shift
        // printed numbers and play no part in it.
        EXPECT_EQ(p.id, row_item_id(row, k, j));
        if (is_value_row(row.cls)) {
            // The cut comes after the counter is filled in, so it can remove digits: "gain_lo%02d"
            // with 3 becomes "gain_lo03" and is expected as "gain_lo0".
            EXPECT_EQ(std::string(p.GetKey()), row_format(row.key, text, second, looped, true).substr(0, 8));
            EXPECT_EQ(std::string(p.GetAltKey()), row_format(row.altKey, text, second, looped, true).substr(0, 8));
            // The shift moves the number in the long names alone; keys keep the unshifted one.
            const int name = text + row.nameShift;
            EXPECT_EQ(std::string(p.GetLongNames()->names[0]), row_format(row.name, name, second, looped, true));
            EXPECT_EQ(std::string(p.GetLongNames()->names[1]), row_format(row.altName, name, second, looped, true));
            // A value row needs a section before it. A failure here leaves the whole function, so
            // later steps go unchecked.
            ASSERT_NE(section, nullptr);
            EXPECT_STREQ(p.GetAltNames()->names[0], section->names[0]);
            EXPECT_STREQ(p.GetAltNames()->names[1], section->names[1]);
            // A Bool of style 2 is expected to be neither saved nor included, whatever its post
            // flags say. Its place in presets still follows the flag.
            const bool lamp = row.cls == RowClass::Bool && row.payload.style == 2;
            EXPECT_EQ(p.IsSaved(), !lamp && !(row.post & kPostUnsaved));
            EXPECT_EQ(p.IsIncluded(0), !lamp && !(row.post & kPostNotIncluded));
            EXPECT_EQ(p.IsInPresets(true), !(row.post & kPostNotInPresets));
        }
        // Counting stops at the first null, so a label after a gap is not counted.
        int labels = 0;
        while (labels < 4 && row.labels[labels]) ++labels;
        const std::string first = row_format(row.labels[0], label, second, looped && !row.fixedLabels);
        const std::string shown = p.GetDeclaredLabels().labels[0];
        if (labels == 0 && !is_value_row(row.cls)) {
            // A display built without labels keeps the unlabelled record.
            EXPECT_LE(p.GetDeclaredLabels().count, 1);
            EXPECT_TRUE(p.GetDeclaredLabels().count == 0 || shown == "|") << shown;
        } else {
            if (row.cls != RowClass::Heading && row.cls != RowClass::Marker) {
                EXPECT_EQ(p.GetDeclaredLabels().count, labels);
            }
            // For integer classes the row's text is not compared: the shown label just has to
            // contain "ll", the printf length modifier for long long.
            if (row.cls == RowClass::Int || row.cls == RowClass::Hex || row.cls == RowClass::Dec)
                EXPECT_NE(shown.find("ll"), std::string::npos);
            else if (row.cls != RowClass::Heading) {
                EXPECT_EQ(shown, first);
            }
        }
        // States a declare-time predicate or hook decides are the section's tests' to check.
        const bool decided = row.declareEnabled || row.declareVisible || row.declareAvailable ||
                             (row.hook && (row.hookModes & walk_mode_bit(kWalkDeclare)));
        if (!decided) {
            EXPECT_EQ(p.visible.load(), !(row.post & kPostHidden));
            EXPECT_EQ(p.active.load(), !(row.post & kPostDisabled));
        }
        if (row.webThird >= 0) {
            EXPECT_EQ(p.webColumnWidth, row.webThird);
        }
        // A row without web box numbers keeps the class's own.
        if (row.webWidth >= 0) {
            EXPECT_EQ(p.webWidth, row.webWidth);
        }
        if (row.webHeight >= 0) {
            EXPECT_EQ(p.webHeight, row.webHeight);
        }
        const RowPayload& v = row.payload;
        // The factory value of a row that starts from a constant (engine values: the sections' tests).
        const bool constant = row.init == InitSource::Constant;
        // The payload's fields are read according to the row's class, and the static_casts rest on
        // the item being of that class. A new case must name the type its row really creates.
        switch (row.cls) {
            case RowClass::Tilt: {
                auto& f = static_cast<PFloat&>(p);
                // A tilt's range is symmetric and comes from the maximum alone: 6 gives -6 to 6.
                EXPECT_FLOAT_EQ(f.minimum.load(), -static_cast<float>(v.maximum));
                EXPECT_FLOAT_EQ(f.maximum.load(), static_cast<float>(v.maximum));
                if (constant) {
                    EXPECT_FLOAT_EQ(f.GetValue(kValueFactory), static_cast<float>(row.initValue));
                }
                break;
            }
            case RowClass::DisplayOne:
            case RowClass::DisplayTwo:
            case RowClass::DisplayDbs: {
                auto* scaled = dynamic_cast<ParamScaled*>(&p);
                ASSERT_NE(scaled, nullptr);
                const int32_t* m = v.meter;
                // The scale type is left out for DisplayDbs, while the other four meter numbers
                // are still compared.
                if (row.cls != RowClass::DisplayDbs) {
                    EXPECT_EQ(scaled->scaleType, m[0]);
                }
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
                // The remaining checks are those of a plain float, so the range, factory value and
                // decimals are compared below.
                [[fallthrough]];
            case RowClass::Float:
            case RowClass::FloatRev: {
                auto& f = static_cast<PFloat&>(p);
                EXPECT_FLOAT_EQ(f.minimum.load(), static_cast<float>(v.minimum));
                EXPECT_FLOAT_EQ(f.maximum.load(), static_cast<float>(v.maximum));
                if (constant) {
                    EXPECT_FLOAT_EQ(f.GetValue(kValueFactory), static_cast<float>(row.initValue));
                }
                const int code = v.decimals;
                // The code is a rounding mode's base plus a number of decimals, which may be as
                // low as -100. So 0x11000002 means stepped with 2, 0x10FFFFFF stepped with -1, and
                // a plain 2 has base 0. The highest base is tested first, since a large code
                // passes the lower tests as well.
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
                // A reference of zero or less counts as 1.0, which keeps the division and the
                // logarithm defined.
                const double unity = v.reference > 0 ? v.reference : 1.0;
                for (const auto& [held, given] : {std::pair{f.minimum.load(), v.minimum}, {f.maximum.load(), v.maximum}}) {
                    // Zero and negative limits have no level in decibels, so they are skipped.
                    if (given <= 0) continue;
                    const double db = 20.0 * std::log10(held / unity);
                    // A given limit of 0.5 against 1.0 is -6.02 dB, so the item should hold about
                    // 0.501, which is -6 dB. The next check allows 0.5 dB, the furthest that
                    // rounding to a whole decibel can move a value.
                    EXPECT_NEAR(db, std::round(db), 1e-3);
                    EXPECT_NEAR(db, 20.0 * std::log10(given / unity), 0.5);
                }
                EXPECT_FLOAT_EQ(f.referenceLevel, static_cast<float>(v.reference));
                break;
            }
            case RowClass::Bool:
                if (constant) {
                    EXPECT_EQ(static_cast<PBool&>(p).GetValue(kValueFactory), row.initValue != 0.0);
                }
                break;
            case RowClass::Int:
            case RowClass::Hex:
            case RowClass::Dec:
                if (constant) {
                    // The cast drops any fraction of the row's start value, so 2.7 would be
                    // expected as 2.
                    EXPECT_EQ(static_cast<PInt&>(p).GetValue(kValueFactory), static_cast<int64_t>(row.initValue));
                }
                break;
            case RowClass::Enum:
                if (constant) {
                    EXPECT_EQ(static_cast<PEnum&>(p).GetValue(kValueFactory), static_cast<int32_t>(row.initValue));
                }
                break;
            case RowClass::Peq: EXPECT_EQ(static_cast<PPeq&>(p).CurveMode(), v.curveMode); break;
            default: break;
        }
    }
}

}  // namespace testsupport
