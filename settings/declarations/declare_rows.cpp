// Declare mode of the section tables: every row becomes its item (or its numbered run of
// items) through the one declaration block, and the (row, item) pairs are recorded so that
// the passes walk exactly what was declared.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>

#include "engine/common.h"
#include "params/p_bool.h"
#include "params/p_enum.h"
#include "params/p_eq_curve.h"
#include "params/p_float.h"
#include "params/p_float_variants.h"
#include "params/p_graph.h"
#include "params/p_int.h"
#include "params/p_meter.h"
#include "params/p_status.h"
#include "params/p_string.h"
#include "params/p_structural.h"
#include "params/param_records.h"
#include "params/spectrum_displays.h"
#include "settings/declarations/option_lists.h"
#include "settings/par_set.h"

namespace {

// The integer conversions of a 64-bit item's label formats take a long long: "%d" and "%X"
// become "%lld" and "%llX" (flags, width and precision kept; "%%" and conversions that already
// carry a length stay as they are).
std::string widen_int_conversions(const char* format) {
    std::string out;
    for (const char* p = format; *p; ++p) {
        out += *p;
        if (*p != '%') continue;
        if (p[1] == '%') {
            out += *++p;
            continue;
        }
        const char* q = p + 1;
        while (*q && std::strchr("-+ #0123456789.*{}", *q)) ++q;
        if (*q && std::strchr("diuxXo", *q)) {
            out.append(p + 1, q);
            out += "ll";
            out += *q;
            p = q;
        }
    }
    return out;
}

// A text of the row with the loop counter formatted in; null stays null.
const char* row_text(ParSet& set, const char* format, int32_t number, bool looped) {
    if (!format) return nullptr;
    return looped ? set.FormatText(format, &number) : format;
}

double engine_initial(const SectionRow& row, Common* engine, int k) {
    if (!row.engine || !engine) return row.initValue;
    void* field = row_engine_field(row, *engine, k);
    if (row.width != FieldWidth::Natural) return read_engine_field(row, field);
    switch (row.cls) {
        case RowClass::Bool: return *static_cast<uint8_t*>(field) ? 1.0 : 0.0;
        case RowClass::Float:
        case RowClass::FloatDb:
        case RowClass::FloatRev:
        case RowClass::FloatInvDisp:
        case RowClass::Tilt: return *static_cast<float*>(field);
        case RowClass::Int:
        case RowClass::Hex:
        case RowClass::Dec: return static_cast<double>(*static_cast<int64_t*>(field));
        case RowClass::Enum: return *static_cast<int32_t*>(field);
        default: return row.initValue;
    }
}

double item_current(Param* item) {
    if (!item) return 0.0;
    switch (item->typeCode) {
        case TYPE_BOOL: return static_cast<PBool*>(item)->GetValue(kValueCurrent) ? 1.0 : 0.0;
        case TYPE_FLOAT:
        case TYPE_FLOATDB:
        case TYPE_FLOATREV:
        case TYPE_FLOATINVDISP:
        case TYPE_TILT: return static_cast<PFloat*>(item)->GetValue(kValueCurrent);
        case TYPE_INT:
        case TYPE_HEX:
        case TYPE_DEC: return static_cast<double>(static_cast<PInt*>(item)->GetValue(kValueCurrent));
        case TYPE_ENUM: return static_cast<PEnum*>(item)->GetValue(kValueCurrent);
        default: return 0.0;
    }
}

Param* make_item(ParSet& set, const SectionRow& row, int32_t id, int32_t number, const ParamNames& group) {
    const bool looped = row.repeat > 1;
    const RowPayload& v = row.payload;
    Common* engine = set.GetEngine();
    const auto object = [engine](void* (*fn)(Common&)) { return engine && fn ? fn(*engine) : nullptr; };
    const bool wide = row.cls == RowClass::Int || row.cls == RowClass::Hex || row.cls == RowClass::Dec;
    // Steps 1 to 3: the key, names and labels records.
    ParamNames longNames;
    make_param_key(set.keyRecord, row_text(set, row.key, number, looped), row_text(set, row.altKey, number, looped));
    make_param_names(longNames, row_text(set, row.name, number, looped), row_text(set, row.altName, number, looped));
    std::string labels[4];
    for (int i = 0; i < 4 && row.labels[i]; ++i) {
        const char* text = row_text(set, row.labels[i], number, looped && !row.fixedLabels);
        labels[i] = wide ? widen_int_conversions(text) : text;
    }
    make_param_labels_cleared(set.labelsRecord, row.labels[0] ? labels[0].c_str() : nullptr,
                              row.labels[1] ? labels[1].c_str() : nullptr, row.labels[2] ? labels[2].c_str() : nullptr,
                              row.labels[3] ? labels[3].c_str() : nullptr);
    double init = row.initValue;
    if (row.init == InitSource::Engine) init = engine_initial(row, set.GetEngine(), number - 1);
    if (row.init == InitSource::Item) init = item_current(set.GetParam(row.initItem));

    ParamOwner* owner = set.GetModel();
    char* pool = set.TextPool();
    const auto f = [](double x) { return static_cast<float>(x); };
    switch (row.cls) {
        case RowClass::Page:
            return new PSubLevel(owner, pool, id, v.level, v.title ? v.title : "", group, set.labelsRecord);
        case RowClass::Heading:
            return new PHr(owner, pool, id, set.labelsRecord.labels[0], v.flag, v.style, v.level, v.third);
        case RowClass::Marker: return new PBegin(owner, pool, id, set.labelsRecord.labels[0]);
        case RowClass::Bool:
            return new PBool(owner, pool, id, init != 0.0, v.style, set.keyRecord, group, longNames, set.labelsRecord,
                             v.flag);
        case RowClass::Float:
            return new PFloat(owner, pool, id, TYPE_FLOAT, v.decimals, f(v.minimum), f(v.maximum), f(v.resolution),
                              f(init), f(v.curve), f(v.multiplier), set.keyRecord, group, longNames, set.labelsRecord,
                              false, false);
        case RowClass::FloatDb:
            return new PFloatDb(owner, pool, id, v.decimals, set.keyRecord, f(v.minimum), f(v.maximum),
                                f(v.resolution), f(init), f(v.curve), f(v.reference), f(v.multiplier), group,
                                longNames, set.labelsRecord);
        case RowClass::FloatRev:
            return new PFloatRev(owner, pool, id, v.decimals, set.keyRecord, f(v.minimum), f(v.maximum),
                                 f(v.resolution), f(init), f(v.curve), f(v.multiplier), group, longNames,
                                 set.labelsRecord);
        case RowClass::Int:
            return new PInt(owner, pool, id, TYPE_INT, static_cast<int64_t>(v.minimum), static_cast<int64_t>(v.maximum),
                            static_cast<uint64_t>(v.resolution), static_cast<int64_t>(init), set.keyRecord, group,
                            longNames, set.labelsRecord);
        case RowClass::Hex:
            return new PHex(owner, pool, id, v.digits, static_cast<int64_t>(init), set.keyRecord, group, longNames,
                            set.labelsRecord);
        case RowClass::Dec:
            return new PDec(owner, pool, id, v.digits, static_cast<int64_t>(init), set.keyRecord, group, longNames,
                            set.labelsRecord);
        case RowClass::Enum: {
            const EnumOption* options = v.options;
            int32_t count = v.optionCount;
            if (!options && v.optionList > 0) {
                const OptionList list = option_list(v.optionList);
                options = list.options;
                count = count > 0 ? std::min<int32_t>(count, list.count) : list.count;
            }
            return new PEnum(owner, pool, id, v.enumType, options, v.unknownAllowed, count,
                             static_cast<int32_t>(v.resolution), static_cast<int32_t>(init), set.keyRecord, group,
                             longNames, set.labelsRecord, v.flag);
        }
        case RowClass::String:
            return new PString(owner, pool, id, v.textLength, v.text ? v.text : "", set.keyRecord, group, longNames,
                               set.labelsRecord);
        case RowClass::TextDisplay:
            return new PDisplayText(owner, pool, id, v.textType, v.textLength, v.text ? v.text : "",
                                    set.labelsRecord);
        case RowClass::Button: return new PButton(owner, pool, id, v.action, set.labelsRecord);
        case RowClass::Peq:
            return new PPeq(owner, pool, id, v.curveMode, static_cast<peq_data*>(object(row.engine)),
                            static_cast<OldSamples*>(object(v.second)), set.keyRecord, group, longNames,
                            set.labelsRecord);
        case RowClass::PhaseRotator:
            return new PPhaseRotator(owner, pool, id, static_cast<PhaseRotation*>(object(row.engine)));
        case RowClass::BandpassMini: return new PBandpassMini(owner, pool, id, set.labelsRecord);
        case RowClass::FloatInvDisp:
            return new PFloatInvDisp(owner, pool, id, v.decimals, set.keyRecord, f(v.minimum), f(v.maximum),
                                     f(v.resolution), f(init), f(v.curve), f(v.reference), f(v.multiplier), group,
                                     longNames, set.labelsRecord);
        case RowClass::Tilt:
            return new PTilt(owner, pool, id, v.decimals, set.keyRecord, f(v.maximum), f(v.resolution), f(init), group,
                             longNames, set.labelsRecord, static_cast<Tilt*>(object(v.second)));
        case RowClass::DisplayOne:
            return new PDisplayOne(owner, pool, id, v.meter[0], v.meter[1], v.meter[2], v.meter[3], v.meter[4],
                                   static_cast<MeterHistory*>(object(row.engine)), static_cast<uint8_t>(v.meterMode),
                                   v.peakMode, v.color, nullptr, v.extra, v.labelShowsValue, set.labelsRecord);
        case RowClass::DisplayTwo:
            return new PDisplayTwo(owner, pool, id, v.meter[0], v.meter[1], v.meter[2], v.meter[3], v.meter[4],
                                   static_cast<MeterHistory*>(object(row.engine)),
                                   static_cast<MeterHistory*>(object(v.second)), static_cast<uint8_t>(v.meterMode),
                                   v.peakMode, v.color, v.shortText ? v.shortText : "", v.extra);
        case RowClass::DisplayDbs:
            return new PDisplayDbs(owner, pool, id, v.meter[1], v.meter[2], v.meter[3], v.meter[4], v.extra);
        case RowClass::Spectrum:
            return new PSpectrum(owner, pool, id, static_cast<SpectrumRecord*>(object(row.engine)), v.style);
        case RowClass::Gonio:
            return new PGonio(owner, pool, id, static_cast<OldSamples*>(object(row.engine)),
                              static_cast<OldSamples*>(object(v.second)), v.flag);
        case RowClass::MbBands:
            return new PMbBands(owner, pool, id, static_cast<MultibandDisplay*>(object(row.engine)),
                                static_cast<OldSamples*>(object(v.second)), static_cast<OldSamples*>(object(v.thirdObject)));
        case RowClass::Built: return v.make ? v.make(set, row, id, group, longNames) : nullptr;
    }
    return nullptr;
}

// Step 8: the stores after registration, in their order.
void apply_post(const SectionRow& row, Param& item) {
    if (row.webWidth >= 0) item.webWidth = row.webWidth;
    if (row.webHeight >= 0) item.webHeight = row.webHeight;
    if (row.post & kPostNotSaved) item.SetSaved(false);
    if (row.post & kPostNotIncluded) item.SetIncluded(false);
    if (row.post & kPostNotInPresets) item.SetInPresets(false);
    if (row.post & kPostHidden) item.SetVisible(false);
    if (row.post & kPostDisabled) item.SetEnabled(false);
    if (row.post & kPostTrackBypass) item.TrackBypass();
    if (row.post & kPostEnabledFollowsShown) item.activeFollowsRights.store(true);
}

}  // namespace

double read_engine_field(const SectionRow& row, const void* field) {
    switch (row.width) {
        case FieldWidth::Byte: return *static_cast<const uint8_t*>(field);
        case FieldWidth::Int32: return *static_cast<const int32_t*>(field);
        case FieldWidth::AtomicByte:
            return static_cast<const std::atomic<uint8_t>*>(field)->load(std::memory_order_relaxed);
        case FieldWidth::AtomicFloat:
            return static_cast<const std::atomic<float>*>(field)->load(std::memory_order_relaxed);
        default: return 0.0;
    }
}

void write_engine_field(const SectionRow& row, void* field, double value) {
    switch (row.width) {
        case FieldWidth::Byte: *static_cast<uint8_t*>(field) = value != 0.0 ? 1 : 0; break;
        case FieldWidth::Int32: *static_cast<int32_t*>(field) = static_cast<int32_t>(std::lround(value)); break;
        case FieldWidth::AtomicByte:
            static_cast<std::atomic<uint8_t>*>(field)->store(value != 0.0 ? 1 : 0, std::memory_order_relaxed);
            break;
        case FieldWidth::AtomicFloat:
            static_cast<std::atomic<float>*>(field)->store(static_cast<float>(value), std::memory_order_relaxed);
            break;
        default: break;
    }
}

int table_item_count(const SectionTable& table, const StartupFlags& flags) {
    int n = 0;
    for (int r = 0; r < table.count; ++r)
        if (!table.rows[r].exists || table.rows[r].exists(flags)) n += table.rows[r].repeat;
    return n;
}

void* row_engine_field(const SectionRow& row, Common& engine, int k) {
    if (!row.engine) return nullptr;
    void* field = row.engine(engine);
    return field ? static_cast<char*>(field) + static_cast<ptrdiff_t>(k) * row.engineStep : nullptr;
}

void ParSet::DeclareSection(const SectionTable& table, uint32_t& index, ParamNames& group, bool markerPair) {
    const uint32_t first = static_cast<uint32_t>(walkRecord.size());
    for (int r = 0; r < table.count; ++r) {
        const SectionRow& row = table.rows[r];
        if (row.section) group = *row.section;
        if (row.exists && !row.exists(startup)) continue;
        for (int k = 0; k < row.repeat; ++k) {
            const int32_t id = row_item_id(row, k);
            Param* item = make_item(*this, row, id, k + 1, group);
            if (!item) continue;
            Own(item);
            item->UpdateTextWidth();
            AddParam(item, static_cast<int>(index));
            ++index;
            walkRecord.push_back({&row, item, id, k + 1});
            apply_post(row, *item);
            if (row.hook && (row.hookModes & walk_mode_bit(kWalkDeclare))) row.hook(*this, *item, kWalkDeclare, k + 1);
        }
    }
    sections.push_back({&table, first, static_cast<uint32_t>(walkRecord.size()) - first, markerPair});
}
