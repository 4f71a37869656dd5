#pragma once
// Declarations as data. Every section of the parameter tree is a table of rows; one row
// describes one item (or a numbered run of like items): its class, identifier, texts, class
// values, initial value, engine field, flags, rights and shown condition, and the small hooks
// that compute what a table cannot say. The same table is walked in six modes: declaring the
// items, and the five synchronisation passes.
//
// The parts of the schema, in the order a section uses them:
//  - `SectionRow`: one row; `as_row` makes a row from another, overriding only given columns.
//  - `RowFamily`: rows declared band by band (a row of class Family stands for it in a table).
//  - `BuildContext`: the values a builder keeps while it declares (band counts, type flags,
//    factors, flags for a final pass), held by the registry and set by declare-mode hooks.
//  - `DeclarePredicate`: a named condition on the context and the item's counters, in the
//    declare-time enabled, visible and available columns (`band_in_use`, `band_before_last`).
//  - Hooks: a row's function, run after the mode's own work in the modes of its mask
//    (`hookModes`: `walk_mode_bit(kWalkDeclare)`, a pass's bit, or `kAllPasses`). A range of
//    items that every mode walks alike (for example a matrix whose passes move whole rows) is a
//    SectionTable of its own whose entries are a RowFamily, so that each pass's hook meets the
//    items in the same order as the declaration.
//  - `kPostHear`: a Hear switch (a solo of one block) is never written to or read from files;
//    the compiler checks that every row named "Hear" carries it (row_checks.h).
#include <cstdint>
#include <iterator>
#include <string>

class Common;
class Model;
struct PublishedSequence;
class Param;
class ParSet;
struct EnumOption;
struct SectionRow;
struct RowFamily;
struct ParamNames;
using ModelAction = void (Model::*)(int);

// Which walk of the parameter list runs. The numbers are the ones the shared conditions
// (ParSet::FmAmCondition, ParSet::FilterFrequencyCheck) are called with.
enum WalkMode : int {
    kWalkDeclare = 0,
    kWalkVisibility = 1,  // pass 3
    kWalkStore = 3,       // pass 4
    kWalkLoad = 4,        // pass 5
    kWalkChanges = 5,     // pass 1
    kWalkRights = 7,      // pass 2
};
constexpr uint32_t walk_mode_bit(int mode) { return 1u << mode; }
// Every pass (the common statements of a section run in all of them).
constexpr uint32_t kAllPasses = walk_mode_bit(kWalkVisibility) | walk_mode_bit(kWalkStore) |
                                walk_mode_bit(kWalkLoad) | walk_mode_bit(kWalkChanges) |
                                walk_mode_bit(kWalkRights);
// The walk-mode sets a row's hook names (hookModes), one vocabulary for every section: the
// declaration alone; the declaration and every pass; passes 3 and 4 (visibility and store), with
// the declaration; the declaration and pass 4.
constexpr uint32_t kDeclareOnly = walk_mode_bit(kWalkDeclare);
constexpr uint32_t kDeclareAndAllPasses = kDeclareOnly | kAllPasses;
constexpr uint32_t kPasses34 = walk_mode_bit(kWalkVisibility) | walk_mode_bit(kWalkStore);
constexpr uint32_t kDeclareAnd34 = kDeclareOnly | kPasses34;
constexpr uint32_t kDeclareAndStore = kDeclareOnly | walk_mode_bit(kWalkStore);

// Start-up conditions, settled before the tree is built: whether some items exist at all.
struct StartupFlags {
    bool plm = false;                    // started with "--plm"
    bool vlk = false;                    // a VLK marker file was found
    bool low_latency_available = true;   // the low-latency path exists
    bool scheduler_available = true;     // neither PLM nor VLK mode
};

enum class RowClass : uint8_t {
    Page, Heading, Marker, Bool, Float, FloatDb, FloatRev, Int, Hex, Dec, Enum, String, TextDisplay, Button,
    // Displays and curves bound to engine objects: the equalizer curve (its engine field is the
    // curve record, payload.second the optional sample ring), the phase rotator display (its
    // engine field is the rotator block, null while the engine has none) and the band-pass line.
    Peq, PhaseRotator, BandpassMini,
    // Numbers shown through a numerator (FloatInvDisp) or bound to the tilt block (Tilt, whose
    // block is payload.second); meters (their engine field is the first level source,
    // payload.second the second); the dB scale; displays of engine records: the spectrum (its
    // record), the goniometer (two rings), the band graph (its display record and two rings);
    // and classes built by the row's own function (payload.make).
    FloatInvDisp, Tilt, DisplayOne, DisplayTwo, DisplayDbs, Spectrum, Gonio, MbBands, Built,
    // Not an item: the row stands for its family (the `family` column), declared at its place.
    Family
};

// Where the initial value comes from.
enum class InitSource : uint8_t {
    Constant,  // initValue
    Engine,    // the row's engine field, read while the builder runs
    Item,      // the current value of item initItem, declared earlier
    Read,      // initRead on the engine, called while the builder runs (initValue without an engine)
};

// Stores after registration, in this order: not saved, not included, not in presets,
// hidden, disabled; the enabled flag following the shown state is kept for pass 3.
enum RowPost : uint32_t {
    kPostNotSaved = 1u << 0,
    kPostNotIncluded = 1u << 1,
    kPostNotInPresets = 1u << 2,
    kPostHidden = 1u << 3,
    kPostDisabled = 1u << 4,
    kPostEnabledFollowsShown = 1u << 5,
    kPostTrackBypass = 1u << 6,
    // A Hear switch: it puts one block's signal alone on the output, a state of the session that
    // must not come back after a restart. Never saved, so neither written nor read by settings
    // files or presets (an older file's Hear line is ignored).
    kPostHear = 1u << 7,
    // A display whose shown state depends on the model's access level (Param::TrackAccessLevel).
    kPostTrackAccessLevel = 1u << 8,
};
// The posts that keep an item out of settings files.
constexpr uint32_t kPostUnsaved = kPostNotSaved | kPostHear;

// Option lists the registry builds at run time, before the tree (ParSet::RuntimeOptionList).
constexpr int32_t kRuntimeLanguages = -1, kRuntimeCpuPresets = -2, kRuntimeCpuThroughput = -3,
                  kRuntimeCpuLatency = -4, kRuntimeCpuCores = -5;

// The class values of a row; each class reads the fields it names.
struct RowPayload {
    int32_t decimals = 0;         // Float, FloatDb, FloatRev: decimals code
    double minimum = 0.0;         // Float*, Int
    double maximum = 1.0;
    double resolution = 1.0;
    double curve = 1.0;
    double reference = 1.0;       // FloatDb: 0 dB reference
    double multiplier = 1.0;      // Float*: display multiplier
    bool ratioSlider = false;     // Float: the slider is a ratio slider (1 in its middle)
    int32_t style = 0;            // Bool: widget style; Heading: column count
    int32_t level = -1;           // Page: depth; Heading: level
    int32_t third = -1;           // Heading: third value
    bool flag = true;             // Heading: opens and closes; Bool: trailing flag
    int32_t digits = 0;           // Hex, Dec
    const EnumOption* options = nullptr;  // Enum
    int32_t optionCount = 0;
    // Enum without options: the fixed option list with this number; a positive optionCount
    // then takes only the list's first entries. A negative number names a list the registry
    // builds at run time (kRuntime*).
    int32_t optionList = 0;
    int32_t enumType = 12;
    bool unknownAllowed = false;
    const char* title = nullptr;  // Page: full title
    int32_t textLength = 0;       // String, TextDisplay: largest text length
    const char* text = nullptr;   // String, TextDisplay: initial text
    int32_t textType = 46;        // TextDisplay: type code
    ModelAction action = nullptr; // Button: what a press runs
    int32_t curveMode = 0;        // Peq: 0 equalizer, 1 phase equalizer
    // A second and third engine object: Peq the curve's sample ring (or null), Tilt the tilt
    // block, DisplayOne/DisplayTwo the second level source, Gonio and MbBands their rings (MbBands: the second
    // ring in thirdObject).
    void* (*second)(Common&) = nullptr;
    void* (*thirdObject)(Common&) = nullptr;
    // The second object of item k, for rows whose items each have their own (the two level
    // sources of a band meter); used in place of `second` when set.
    void* (*secondAt)(Common&, int k) = nullptr;
    // Meters and the dB scale: scale type, range, start, primary and secondary step (the dB
    // scale takes the last four); the meter's mode or display byte, peak mode, colour, short
    // text (DisplayTwo), the last int (DisplayTwo, DisplayDbs; DisplayOne: the I/O entry);
    // DisplayOne's label shows the value.
    int32_t meter[5] = {};
    int32_t meterMode = 0;
    bool peakMode = false;
    int32_t color = 0;
    const char* shortText = nullptr;
    int32_t extra = 0;
    bool labelShowsValue = false;
    // Built: makes the item (the key, names and labels records are filled).
    Param* (*make)(ParSet& set, const SectionRow& row, int32_t id, const ParamNames& group,
                   const ParamNames& longNames) = nullptr;

    friend constexpr bool operator==(const RowPayload&, const RowPayload&) = default;
};

// Engine field of an item: one accessor for storing (pass 4) and loading (pass 5), and for
// an engine initial value. Floats are float, Int/Hex/Dec int64_t, Enum int32_t, Bool uint8_t,
// String a char array of the row's text length plus the terminator (ROW_TEXT_FIELD).
using EngineFieldFn = void* (*)(Common&);

// Whether a text buffer of `bytes` holds a text of `textLength` characters and its terminator.
constexpr bool text_buffer_fits(unsigned long bytes, int32_t textLength) {
    return textLength >= 0 && bytes >= static_cast<unsigned long>(textLength) + 1;
}
// The engine field of a String row: `array` names a char array (of the engine `c`); the compiler
// checks that it holds the row's longest text, `textLength`, and its terminator, so that pass 4's
// copy always fits. Use it where the array's type is complete.
#define ROW_TEXT_FIELD(array, textLength)                                                       \
    []([[maybe_unused]] Common& c) -> void* {                                                   \
        static_assert(text_buffer_fits(sizeof(array), textLength),                              \
                      "an engine text buffer holds its row's longest text and its terminator"); \
        return (array);                                                                         \
    }
// The engine field of item k of a row whose items live in records of their own (a band's
// record behind the section's pointer array); null when the record is missing.
using EngineItemFn = void* (*)(Common&, int k);
// An engine field held in another width than its class's: a byte or a 32-bit integer (an
// integer field behind a float item is rounded when stored), or an atomic byte or float that
// the audio threads read while the passes write it.
enum class FieldWidth : uint8_t { Natural, Byte, Int32, AtomicByte, AtomicFloat, AtomicInt32 };
using ExistsFn = bool (*)(const StartupFlags&);
// A pass condition of an item (ParSet::CurrentStep gives its counters while it runs).
using ConditionFn = bool (*)(ParSet&, Param&);
// A computed part of a row, run in the modes of its mask after the mode's own work;
// `number` is the 1-based loop counter (k + 1; for a row with a second counter the step being
// walked, ParSet::CurrentStep, holds both).
using RowHookFn = void (*)(ParSet&, Param&, int mode, int number);

// ---- the builder's context and declare-time predicates ----

// Values a builder keeps while it declares: a section's band count (read from its count item
// by that item's declare hook), its type and option flags, factors that later rows scale by,
// and flags that a final enabling pass reads. The registry holds one (ParSet::build); a builder
// resets it when it starts, and a section sets each value before its rows read it. The
// passes do not use it. The band count only enables: the loops are bounded by their tables,
// so a count out of range (a damaged file) makes every band, or none, count as in use.
struct BuildContext {
    static constexpr int kMaxBands = 9;
    int32_t bands = kMaxBands;
    // Bits named by the sections (a mode's value, a switch's state, a final-pass flag).
    uint32_t flags = 0;
    // Numbers named by the sections (display factors, speed factors).
    double factors[4] = {};
    // Further counts named by the sections (a second section's band count).
    int32_t counts[4] = {};

    // Stores a count read from an item, held within the int range.
    constexpr void SetBands(int64_t n) { bands = n < -1 ? -1 : n > 1000 ? 1000 : static_cast<int32_t>(n); }
    constexpr bool Flag(uint32_t bit) const { return (flags & bit) != 0; }
    constexpr void SetFlag(uint32_t bit, bool on) { flags = on ? (flags | bit) : (flags & ~bit); }
};

// A named condition of the declaration on the context and the item's counters: k the band
// (0-based), j the second counter (0 for rows without one). Used in the declare-time enabled,
// visible and available columns of a row.
using DeclarePredicate = bool (*)(const BuildContext& context, int k, int j);
// A flag of the context is set (a section names its flags and what they mean).
template <uint32_t Bit>
constexpr bool flag_set(const BuildContext& c, int, int) { return c.Flag(Bit); }
// Band k is in use: k below the band count.
constexpr bool band_in_use(const BuildContext& c, int k, int) { return k < c.bands; }
// Band k is in use and has a used band above it (a right slope, a crossover to k + 1).
constexpr bool band_before_last(const BuildContext& c, int k, int) { return k < c.bands && k < c.bands - 1; }
// More than one band is in use (a band graph has something to show).
constexpr bool bands_above_one(const BuildContext& c, int, int) { return c.bands > 1; }
// Matrix cell (k, j): row k and column j are both bands in use.
constexpr bool cell_in_use(const BuildContext& c, int k, int j) { return k < c.bands && j < c.bands; }

struct SectionRow {
    RowClass cls = RowClass::Marker;
    int32_t id = -1;
    // Formats of the texts; each may take the loop counter (one int) through ParSet::FormatText.
    const char* key = nullptr;
    const char* altKey = nullptr;
    const char* name = nullptr;
    const char* altName = nullptr;
    const char* labels[4] = {};
    // In a numbered run the labels take the counter too ("Band %d|%%s"), unless they are plain
    // value formats ("Gain|%.1f dB") given as they stand.
    bool fixedLabels = false;
    // A saved item whose section and long name repeat those of an item before it: a settings
    // file holds both lines and gives the n-th item the n-th line (the key tells them apart).
    bool sharedName = false;
    // A numbered run: item k (0-based) has identifier id + k * idStep and its formats get k + 1.
    int32_t repeat = 1;
    int32_t idStep = 1;
    // ---- numbering of family members (and of numbered runs) ----
    // Item (k, j), k the band and j the second counter (matrix columns; `inner` items per k):
    // identifier ids[k * inner + j] when the list is given (an entry for every k of the family),
    // else id + k * idStep + j * idStep2.
    const int32_t* ids = nullptr;
    int32_t inner = 1;
    int32_t idStep2 = 1;
    // The bands a family member declares: firstK to lastK (-1: the family's last band).
    int32_t firstK = 0;
    int32_t lastK = -1;
    // The numbers the formats get ("%d", "%2d" padded with a blank, "%02d" with a zero; the
    // first conversion takes the band's number, a second one the second counter's): keys and
    // long names k + textBase, labels k + labelBase (unless fixedLabels), and j + innerBase.
    // Long names are never formatted otherwise: a "%%" in a name stays as it is.
    int32_t textBase = 1;
    int32_t labelBase = 1;
    int32_t innerBase = 1;
    // Long names take k + textBase + nameShift (a key numbered from 0 beside a name from 1).
    int32_t nameShift = 0;
    RowPayload payload = {};
    InitSource init = InitSource::Constant;
    double initValue = 0.0;
    int32_t initItem = -1;
    // InitSource::Read: the initial value of item k, read from the engine (a String row's text
    // through initTextRead).
    double (*initRead)(Common& engine, int k) = nullptr;
    std::string (*initTextRead)(const Common& engine, int k) = nullptr;
    EngineFieldFn engine = nullptr;
    FieldWidth width = FieldWidth::Natural;
    // A numbered run: item k's engine field lies k * engineStep bytes after the first (and item
    // (k, j)'s j * engineStep2 bytes further). In a run or a family, payload.second moves with it.
    int32_t engineStep = 0;
    int32_t engineStep2 = 0;
    // Item k's field in a record of its own; used in place of `engine` when set.
    EngineItemFn engineAt = nullptr;
    uint32_t post = 0;
    // Web box numbers; negative keeps the class's own (100 by 50 unless the class sets others).
    int32_t webWidth = -1;
    int32_t webHeight = -1;
    // The third web box number (the column code the web page writer reads for headings).
    int32_t webThird = -1;
    // Null: the item always exists.
    ExistsFn exists = nullptr;
    // Pass 2: required level and rights category.
    int32_t requiredLevel = 0;
    int32_t category = 2;
    // Pass 3: null means shown (1); pages get no pass-3 refresh.
    ConditionFn shownWhen = nullptr;
    // Passes 3 and 4, right after the pass's own work on the item: Param::SetAvailable (visible
    // and enabled together) with the condition's value (null: left as it is).
    ConditionFn availableWhen = nullptr;
    // Passes 3 and 4, after availableWhen: Param::SetEnabled with the condition's value (null:
    // left as it is). The condition may ask ParSet::CurrentStep for the item's counters.
    ConditionFn enabledWhen = nullptr;
    // An item kept only for older settings: the declaration and passes 3 and 4 mark it
    // deprecated (ParSet::MarkDeprecated), so it stays hidden unless deprecated settings are
    // forced visible or its value is not its default.
    bool deprecated = false;
    // Declare mode, after the posts and before the hook: Param::SetEnabled, Param::SetVisible
    // and Param::SetAvailable with the predicate's value (null: left as it is).
    DeclarePredicate declareEnabled = nullptr;
    DeclarePredicate declareVisible = nullptr;
    DeclarePredicate declareAvailable = nullptr;
    RowHookFn hook = nullptr;
    uint32_t hookModes = 0;
    // When set, the section record is switched to this one before the row. A Family row switches
    // none (its members neither): the switch goes on the row before it.
    const ParamNames* section = nullptr;
    // RowClass::Family: the family the row stands for.
    const RowFamily* family = nullptr;
    // Pass 4 stores the value brought within payload.minimum .. payload.maximum (a damaged file's
    // count never reaches an engine array past its end) and reports the first such value of the
    // row once.
    bool clamp = false;
    // Pass 5 brings an integer field's value within the item's own minimum and maximum before it
    // sets the item (an engine value out of range loads as the nearest limit).
    bool clampOnLoad = false;
    // The record the row's field belongs to when the processing reads it whole (a band array, a
    // curve, a matrix): pass 4 brackets the section's writes behind the record's sequence count,
    // from the first row bound to it to the section's end (platform/published_record.h).
    PublishedSequence* (*published)(Common&) = nullptr;
    // The same for rows whose items each belong to a record of their own (item k's band
    // record); used beside `published`.
    PublishedSequence* (*publishedAt)(Common&, int k) = nullptr;
    // Passes 3 and 4, after the pass's own work on item (k, j) and before its hook:
    // Param::SetEnabled with the predicate's value on the context that the section's own hooks
    // keep up to date in those passes (null: left as it is).
    DeclarePredicate enabledByContext = nullptr;
    // Pass 4 stores the item's value only while the condition holds (null: always), for fields
    // that the processing writes itself at times (the rows of a matrix it computes).
    ConditionFn storedWhen = nullptr;
    // Passes 3 and 4, before availableWhen: Param::SetVisible alone with the condition's value
    // (null: left as it is).
    ConditionFn visibleWhen = nullptr;

    friend constexpr bool operator==(const SectionRow&, const SectionRow&) = default;
};

// Rows declared band by band: for k = 0 to count - 1, every row whose band range holds k gives
// its item k (its `inner` items (k, 0) .. (k, inner - 1)), in row order; then band k + 1. The
// band count is the table's, never a setting's: a setting's count only enables items
// (`band_in_use`). A row of class Family stands for the family in its table.
struct RowFamily {
    const SectionRow* rows;
    int32_t rowCount;
    int32_t count;
};

// The family of an array of rows, with count bands.
template <int N>
constexpr RowFamily row_family(const SectionRow (&rows)[N], int32_t count) {
    return {rows, N, count};
}
// The same for rows a constexpr function made (a std::array of N rows).
template <class Rows>
constexpr RowFamily row_family(const Rows& rows, int32_t count) {
    return {rows.data(), static_cast<int32_t>(rows.size()), count};
}

// A row made from another: `change` overrides the columns it names and keeps the rest
// (as_row(base, [](SectionRow& r) { r.id = X; r.key = "Key%d"; })).
template <class Change>
constexpr SectionRow as_row(SectionRow row, Change change) {
    change(row);
    return row;
}

// The last band a family member declares.
constexpr int32_t row_last_k(const SectionRow& member, const RowFamily& family) {
    return member.lastK < 0 ? family.count - 1 : member.lastK;
}

// One section: its rows in declaration order.
struct SectionTable {
    const char* name;
    const SectionRow* rows;
    int count;
};

// The table of a section: its name and its rows (an array or a std::array of them).
template <class Rows>
constexpr SectionTable section_table(const char* name, const Rows& rows) {
    return {name, std::data(rows), static_cast<int>(std::size(rows))};
}

// One recorded step of the declaration: the row, its loop counter and the item it made.
// The passes walk exactly this record.
struct WalkStep {
    const SectionRow* row;
    Param* item;
    int32_t id;
    int32_t number;     // k + 1
    int32_t inner = 0;  // j
};

// The value of an engine field of a row of another width; 0 for a natural-width row.
double read_engine_field(const SectionRow& row, const void* field);
void write_engine_field(const SectionRow& row, void* field, double value);
// The number of items a table declares under the start-up conditions (runs and families counted
// whole).
int table_item_count(const SectionTable& table, const StartupFlags& flags);
// The engine field of item (k, j) of a row; null for a row without one.
void* row_engine_field(const SectionRow& row, Common& engine, int k, int j = 0);
// Whether a row's items have engine fields.
constexpr bool row_has_engine(const SectionRow& row) { return row.engine || row.engineAt; }

// The identifier of item (k, j) of a row.
constexpr int32_t row_item_id(const SectionRow& row, int k, int j = 0) {
    if (row.ids) return row.ids[k * row.inner + j];
    return row.id < 0 ? row.id : row.id + k * row.idStep + j * row.idStep2;
}
