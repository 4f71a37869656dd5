#pragma once
// The row makers every section table is written with. A row starts from the maker of its class,
// which takes the identifier, the key and long name (items that have them) and up to four
// labels; each further column is named by a call of the same name, and a column not named keeps
// SectionRow's default:
//
//   float_row(PARAM_X_knee, "XKnee", "Knee", "Knee|%.1f dB").decimals(1).range(0, 32, 100)
//       .field(core_field<&BandRecord::knee>).shownWhen(x_on),
//   heading_row(ID_OPEN_X_ATTACK, "Attack").style(1),
//
// The engine binding and the initial value: `field` (and `fieldAt` for items in records of their
// own) binds the row and takes the initial value from the engine; `source` binds a display (or an
// item whose initial value comes from elsewhere) without that; `read`, `readText` and
// `initItem` take it from the engine's reader or an earlier item; `value` sets a constant; `init`
// names the source where it differs from what the calls before it chose.
#include <cstdint>

#include "settings/declarations/section_rows.h"

// A row being built, column by column; it converts to the SectionRow it holds.
struct Row {
    SectionRow r;
    constexpr operator SectionRow() const { return r; }

    // ---- texts and numbering ----
    constexpr Row altKey(const char* v) const { Row x = *this; x.r.altKey = v; return x; }
    constexpr Row altName(const char* v) const { Row x = *this; x.r.altName = v; return x; }
    constexpr Row fixedLabels(bool on = true) const { Row x = *this; x.r.fixedLabels = on; return x; }
    constexpr Row sharedName(bool on = true) const { Row x = *this; x.r.sharedName = on; return x; }
    constexpr Row repeat(int32_t v) const { Row x = *this; x.r.repeat = v; return x; }
    constexpr Row idStep(int32_t v) const { Row x = *this; x.r.idStep = v; return x; }
    constexpr Row ids(const int32_t* v) const { Row x = *this; x.r.ids = v; return x; }
    constexpr Row inner(int32_t v) const { Row x = *this; x.r.inner = v; return x; }
    constexpr Row idStep2(int32_t v) const { Row x = *this; x.r.idStep2 = v; return x; }
    constexpr Row firstK(int32_t v) const { Row x = *this; x.r.firstK = v; return x; }
    constexpr Row lastK(int32_t v) const { Row x = *this; x.r.lastK = v; return x; }
    constexpr Row textBase(int32_t v) const { Row x = *this; x.r.textBase = v; return x; }
    constexpr Row labelBase(int32_t v) const { Row x = *this; x.r.labelBase = v; return x; }
    constexpr Row innerBase(int32_t v) const { Row x = *this; x.r.innerBase = v; return x; }
    constexpr Row nameShift(int32_t v) const { Row x = *this; x.r.nameShift = v; return x; }

    // ---- class values (the payload) ----
    constexpr Row payload(const RowPayload& v) const { Row x = *this; x.r.payload = v; return x; }
    constexpr Row decimals(int32_t v) const { Row x = *this; x.r.payload.decimals = v; return x; }
    // The smallest and largest value and the slider's resolution (steps over the range).
    constexpr Row range(double minimum, double maximum, double resolution = 1.0) const {
        Row x = *this;
        x.r.payload.minimum = minimum;
        x.r.payload.maximum = maximum;
        x.r.payload.resolution = resolution;
        return x;
    }
    constexpr Row curve(double v) const { Row x = *this; x.r.payload.curve = v; return x; }
    // FloatDb: the value shown as 0 dB.
    constexpr Row ref(double v) const { Row x = *this; x.r.payload.reference = v; return x; }
    // The display multiplier (100 shows a factor as a percentage).
    constexpr Row times(double v) const { Row x = *this; x.r.payload.multiplier = v; return x; }
    constexpr Row ratioSlider(bool on = true) const { Row x = *this; x.r.payload.ratioSlider = on; return x; }
    constexpr Row style(int32_t v) const { Row x = *this; x.r.payload.style = v; return x; }
    // Page: its depth; Heading: its level.
    constexpr Row depth(int32_t v) const { Row x = *this; x.r.payload.level = v; return x; }
    constexpr Row third(int32_t v) const { Row x = *this; x.r.payload.third = v; return x; }
    constexpr Row flag(bool on) const { Row x = *this; x.r.payload.flag = on; return x; }
    constexpr Row digits(int32_t v) const { Row x = *this; x.r.payload.digits = v; return x; }
    constexpr Row options(const EnumOption* v) const { Row x = *this; x.r.payload.options = v; return x; }
    constexpr Row options(const EnumOption* v, int32_t count) const {
        Row x = *this;
        x.r.payload.options = v;
        x.r.payload.optionCount = count;
        return x;
    }
    constexpr Row optionCount(int32_t v) const { Row x = *this; x.r.payload.optionCount = v; return x; }
    constexpr Row optionList(int32_t v) const { Row x = *this; x.r.payload.optionList = v; return x; }
    constexpr Row enumType(int32_t v) const { Row x = *this; x.r.payload.enumType = v; return x; }
    constexpr Row unknownAllowed(bool on = true) const { Row x = *this; x.r.payload.unknownAllowed = on; return x; }
    constexpr Row title(const char* v) const { Row x = *this; x.r.payload.title = v; return x; }
    constexpr Row textLength(int32_t v) const { Row x = *this; x.r.payload.textLength = v; return x; }
    constexpr Row text(const char* v) const { Row x = *this; x.r.payload.text = v; return x; }
    constexpr Row textType(int32_t v) const { Row x = *this; x.r.payload.textType = v; return x; }
    constexpr Row action(ModelAction v) const { Row x = *this; x.r.payload.action = v; return x; }
    constexpr Row curveMode(int32_t v) const { Row x = *this; x.r.payload.curveMode = v; return x; }
    constexpr Row second(void* (*v)(Common&)) const { Row x = *this; x.r.payload.second = v; return x; }
    constexpr Row thirdObject(void* (*v)(Common&)) const { Row x = *this; x.r.payload.thirdObject = v; return x; }
    constexpr Row secondAt(void* (*v)(Common&, int)) const { Row x = *this; x.r.payload.secondAt = v; return x; }
    // Meters and the dB scale: scale type, range, start, primary and secondary step.
    constexpr Row meter(int32_t a, int32_t b = 0, int32_t c = 0, int32_t d = 0, int32_t e = 0) const {
        Row x = *this;
        x.r.payload.meter[0] = a;
        x.r.payload.meter[1] = b;
        x.r.payload.meter[2] = c;
        x.r.payload.meter[3] = d;
        x.r.payload.meter[4] = e;
        return x;
    }
    constexpr Row meterMode(int32_t v) const { Row x = *this; x.r.payload.meterMode = v; return x; }
    constexpr Row peakMode(bool on = true) const { Row x = *this; x.r.payload.peakMode = on; return x; }
    constexpr Row color(int32_t v) const { Row x = *this; x.r.payload.color = v; return x; }
    constexpr Row shortText(const char* v) const { Row x = *this; x.r.payload.shortText = v; return x; }
    constexpr Row extra(int32_t v) const { Row x = *this; x.r.payload.extra = v; return x; }
    constexpr Row labelShowsValue(bool on = true) const { Row x = *this; x.r.payload.labelShowsValue = on; return x; }
    constexpr Row make(decltype(RowPayload::make) v) const { Row x = *this; x.r.payload.make = v; return x; }

    // ---- the engine binding and the initial value ----
    constexpr Row field(EngineFieldFn f, FieldWidth w = FieldWidth::Natural) const {
        Row x = *this;
        x.r.engine = f;
        x.r.width = w;
        x.r.init = InitSource::Engine;
        return x;
    }
    // The engine object a display shows (a level source, a record), with no initial value taken from it.
    constexpr Row source(EngineFieldFn f, FieldWidth w = FieldWidth::Natural) const {
        Row x = *this;
        x.r.engine = f;
        x.r.width = w;
        return x;
    }
    constexpr Row fieldAt(EngineItemFn f) const {
        Row x = *this;
        x.r.engineAt = f;
        x.r.init = InitSource::Engine;
        return x;
    }
    constexpr Row width(FieldWidth v) const { Row x = *this; x.r.width = v; return x; }
    constexpr Row engineStep(int32_t v) const { Row x = *this; x.r.engineStep = v; return x; }
    constexpr Row engineStep2(int32_t v) const { Row x = *this; x.r.engineStep2 = v; return x; }
    constexpr Row read(double (*f)(Common&, int)) const {
        Row x = *this;
        x.r.initRead = f;
        x.r.init = InitSource::Read;
        return x;
    }
    constexpr Row readText(std::string (*f)(const Common&, int)) const {
        Row x = *this;
        x.r.initTextRead = f;
        x.r.init = InitSource::Read;
        return x;
    }
    constexpr Row initItem(int32_t id) const {
        Row x = *this;
        x.r.initItem = id;
        x.r.init = InitSource::Item;
        return x;
    }
    constexpr Row value(double v) const { Row x = *this; x.r.initValue = v; return x; }
    constexpr Row init(InitSource v) const { Row x = *this; x.r.init = v; return x; }
    constexpr Row published(PublishedSequence* (*v)(Common&)) const { Row x = *this; x.r.published = v; return x; }
    constexpr Row publishedAt(PublishedSequence* (*v)(Common&, int)) const {
        Row x = *this;
        x.r.publishedAt = v;
        return x;
    }
    constexpr Row clamp(bool on = true) const { Row x = *this; x.r.clamp = on; return x; }
    constexpr Row clampOnLoad(bool on = true) const { Row x = *this; x.r.clampOnLoad = on; return x; }

    // ---- stores, web box, existence and rights ----
    constexpr Row post(uint32_t v) const { Row x = *this; x.r.post |= v; return x; }
    constexpr Row web(int32_t w, int32_t h = -1) const {
        Row x = *this;
        x.r.webWidth = w;
        x.r.webHeight = h;
        return x;
    }
    constexpr Row webThird(int32_t v) const { Row x = *this; x.r.webThird = v; return x; }
    constexpr Row exists(ExistsFn v) const { Row x = *this; x.r.exists = v; return x; }
    // Pass 2: the required level and the rights category.
    constexpr Row level(int32_t v) const { Row x = *this; x.r.requiredLevel = v; return x; }
    constexpr Row category(int32_t v) const { Row x = *this; x.r.category = v; return x; }

    // ---- conditions of the passes and of the declaration ----
    constexpr Row shownWhen(ConditionFn v) const { Row x = *this; x.r.shownWhen = v; return x; }
    constexpr Row availableWhen(ConditionFn v) const { Row x = *this; x.r.availableWhen = v; return x; }
    constexpr Row enabledWhen(ConditionFn v) const { Row x = *this; x.r.enabledWhen = v; return x; }
    constexpr Row visibleWhen(ConditionFn v) const { Row x = *this; x.r.visibleWhen = v; return x; }
    constexpr Row storedWhen(ConditionFn v) const { Row x = *this; x.r.storedWhen = v; return x; }
    constexpr Row deprecated(bool on = true) const { Row x = *this; x.r.deprecated = on; return x; }
    constexpr Row declareEnabled(DeclarePredicate v) const { Row x = *this; x.r.declareEnabled = v; return x; }
    constexpr Row declareVisible(DeclarePredicate v) const { Row x = *this; x.r.declareVisible = v; return x; }
    constexpr Row declareAvailable(DeclarePredicate v) const { Row x = *this; x.r.declareAvailable = v; return x; }
    constexpr Row enabledByContext(DeclarePredicate v) const { Row x = *this; x.r.enabledByContext = v; return x; }

    // ---- hooks, section and family ----
    constexpr Row hook(RowHookFn f, uint32_t modes) const {
        Row x = *this;
        x.r.hook = f;
        x.r.hookModes = modes;
        return x;
    }
    constexpr Row hookModes(uint32_t v) const { Row x = *this; x.r.hookModes = v; return x; }
    // The section record the row (and the rows after it) belong to.
    constexpr Row in(const ParamNames& section) const { Row x = *this; x.r.section = &section; return x; }
    constexpr Row family(const RowFamily* v) const { Row x = *this; x.r.family = v; return x; }
};

// ---- the makers ----

// A row of any class, with its labels.
constexpr Row row_of(RowClass cls, int32_t id, const char* l1 = nullptr, const char* l2 = nullptr,
                     const char* l3 = nullptr, const char* l4 = nullptr) {
    Row x{};
    x.r.cls = cls;
    x.r.id = id;
    x.r.labels[0] = l1;
    x.r.labels[1] = l2;
    x.r.labels[2] = l3;
    x.r.labels[3] = l4;
    return x;
}
// An item with a key and a long name (the settings file's key and line name).
constexpr Row item_row(RowClass cls, int32_t id, const char* key, const char* name, const char* l1 = nullptr,
                       const char* l2 = nullptr, const char* l3 = nullptr, const char* l4 = nullptr) {
    Row x = row_of(cls, id, l1, l2, l3, l4);
    x.r.key = key;
    x.r.name = name;
    return x;
}

// The makers of one class: the identifier and labels (PlainMaker), or the identifier, key, long
// name and labels (KeyedMaker).
template <RowClass Cls>
struct PlainMaker {
    constexpr Row operator()(int32_t id, const char* l1 = nullptr, const char* l2 = nullptr, const char* l3 = nullptr,
                             const char* l4 = nullptr) const {
        return row_of(Cls, id, l1, l2, l3, l4);
    }
};
template <RowClass Cls>
struct KeyedMaker {
    constexpr Row operator()(int32_t id, const char* key, const char* name, const char* l1 = nullptr,
                             const char* l2 = nullptr, const char* l3 = nullptr, const char* l4 = nullptr) const {
        return item_row(Cls, id, key, name, l1, l2, l3, l4);
    }
};

inline constexpr PlainMaker<RowClass::Page> page_row{};
inline constexpr PlainMaker<RowClass::Marker> marker_row{};
// A heading of one column (`.style(n)`: n columns).
constexpr Row heading_row(int32_t id, const char* l1 = nullptr, const char* l2 = nullptr, const char* l3 = nullptr,
                          const char* l4 = nullptr) {
    return row_of(RowClass::Heading, id, l1, l2, l3, l4).style(1);
}
// A switch or check box (`.style(n)`: its widget), without the trailing flag (`.flag(true)`).
constexpr Row switch_row(int32_t id, const char* key, const char* name, const char* l1 = nullptr,
                         const char* l2 = nullptr, const char* l3 = nullptr, const char* l4 = nullptr) {
    return item_row(RowClass::Bool, id, key, name, l1, l2, l3, l4).flag(false);
}
inline constexpr KeyedMaker<RowClass::Float> float_row{};     // a number
inline constexpr KeyedMaker<RowClass::FloatDb> db_row{};      // a level shown in dB
inline constexpr KeyedMaker<RowClass::FloatRev> rev_row{};    // a number whose slider runs the other way
inline constexpr KeyedMaker<RowClass::Int> int_row{};         // a whole number
inline constexpr KeyedMaker<RowClass::Enum> enum_row{};       // a choice from an option list
inline constexpr KeyedMaker<RowClass::String> text_row{};     // a text
