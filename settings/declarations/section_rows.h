#pragma once
// Declarations as data. Every section of the parameter tree is a table of rows; one row
// describes one item (or a numbered run of like items): its class, identifier, texts, class
// values, initial value, engine field, flags, rights and shown condition, and the small hooks
// that compute what a table cannot say. The same table is walked in six modes: declaring the
// items, and the five synchronisation passes.
#include <cstdint>

class Common;
class Model;
class Param;
class ParSet;
struct EnumOption;
struct SectionRow;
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
    FloatInvDisp, Tilt, DisplayOne, DisplayTwo, DisplayDbs, Spectrum, Gonio, MbBands, Built
};

// Where the initial value comes from.
enum class InitSource : uint8_t {
    Constant,  // initValue
    Engine,    // the row's engine field, read while the builder runs
    Item,      // the current value of item initItem, declared earlier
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
};

// The class values of a row; each class reads the fields it names.
struct RowPayload {
    int32_t decimals = 0;         // Float, FloatDb, FloatRev: decimals code
    double minimum = 0.0;         // Float*, Int
    double maximum = 1.0;
    double resolution = 1.0;
    double curve = 1.0;
    double reference = 1.0;       // FloatDb: 0 dB reference
    double multiplier = 1.0;      // Float*: display multiplier
    int32_t style = 0;            // Bool: widget style; Heading: column count
    int32_t level = -1;           // Page: depth; Heading: level
    int32_t third = -1;           // Heading: third value
    bool flag = true;             // Heading: opens and closes; Bool: trailing flag
    int32_t digits = 0;           // Hex, Dec
    const EnumOption* options = nullptr;  // Enum
    int32_t optionCount = 0;
    // Enum without options: the fixed option list with this number; a positive optionCount
    // then takes only the list's first entries.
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
};

// Engine field of an item: one accessor for storing (pass 4) and loading (pass 5), and for
// an engine initial value. Floats are float, Int/Hex/Dec int64_t, Enum int32_t, Bool uint8_t,
// String a char array of the row's text length plus the terminator.
using EngineFieldFn = void* (*)(Common&);
// An engine field held in another width than its class's: a byte or a 32-bit integer (an
// integer field behind a float item is rounded when stored), or an atomic byte or float that
// the audio threads read while the passes write it.
enum class FieldWidth : uint8_t { Natural, Byte, Int32, AtomicByte, AtomicFloat };
using ExistsFn = bool (*)(const StartupFlags&);
// Pass-3 condition of an item.
using ConditionFn = bool (*)(ParSet&, Param&);
// A computed part of a row, run in the modes of its mask after the mode's own work;
// `number` is the 1-based loop counter.
using RowHookFn = void (*)(ParSet&, Param&, int mode, int number);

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
    // A numbered run: item k (0-based) has identifier id + k * idStep and its formats get k + 1.
    int32_t repeat = 1;
    int32_t idStep = 1;
    RowPayload payload = {};
    InitSource init = InitSource::Constant;
    double initValue = 0.0;
    int32_t initItem = -1;
    EngineFieldFn engine = nullptr;
    FieldWidth width = FieldWidth::Natural;
    // A numbered run: item k's engine field lies k * engineStep bytes after the first.
    int32_t engineStep = 0;
    uint32_t post = 0;
    // Web box numbers; negative keeps the class's own (100 by 50 unless the class sets others).
    int32_t webWidth = -1;
    int32_t webHeight = -1;
    // Null: the item always exists.
    ExistsFn exists = nullptr;
    // Pass 2: required level and rights category.
    int32_t requiredLevel = 0;
    int32_t category = 2;
    // Pass 3: null means shown (1); pages get no pass-3 refresh.
    ConditionFn shownWhen = nullptr;
    RowHookFn hook = nullptr;
    uint32_t hookModes = 0;
    // When set, the section record is switched to this one before the row.
    const ParamNames* section = nullptr;
};

// One section: its rows in declaration order.
struct SectionTable {
    const char* name;
    const SectionRow* rows;
    int count;
};

// One recorded step of the declaration: the row, its loop counter and the item it made.
// The passes walk exactly this record.
struct WalkStep {
    const SectionRow* row;
    Param* item;
    int32_t id;
    int32_t number;
};

// The value of an engine field of a row of another width; 0 for a natural-width row.
double read_engine_field(const SectionRow& row, const void* field);
void write_engine_field(const SectionRow& row, void* field, double value);
// The number of items a table declares under the start-up conditions (runs counted whole).
int table_item_count(const SectionTable& table, const StartupFlags& flags);
// The engine field of item k (0-based) of a row; null for a row without one.
void* row_engine_field(const SectionRow& row, Common& engine, int k);

// The identifier of item k of a row.
constexpr int32_t row_item_id(const SectionRow& row, int k) { return row.id < 0 ? row.id : row.id + k * row.idStep; }
