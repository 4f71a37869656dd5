// The synchronisation passes: each walks the declared tree, section by section, over exactly
// the steps the declaration recorded, with the pass's operation and each row's hooks; then the
// items appended after the tree (declared outside the tables) get the pass's plain operation.
#include "settings/sync/section_walk.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <atomic>
#include <mutex>

#include "audio_io/io_settings.h"
#include "audio_io/routes/follower_params.h"
#include "audio_io/routes/engine_io.h"
#include "engine/instance/common.h"
#include "params/p_bool.h"
#include "params/p_enum.h"
#include "params/p_eq_curve.h"
#include "params/p_float.h"
#include "params/p_graph.h"
#include "params/p_int.h"
#include "params/p_popup.h"
#include "params/p_status.h"
#include "params/p_string.h"
#include "params/param.h"
#include "params/param_ids.h"
#include "platform/published_record.h"
#include "settings/lists/io_device_kind.h"
#include "settings/model.h"
#include "settings/par_set.h"

namespace {

// Ending the program here stops a misplaced cursor from being used: the store and load passes cast
// each item by its row's class without a check, so a wrong item would be read as another type.
[[noreturn]] void walk_out_of_step(uint32_t index, int32_t expected, int32_t found) {
    std::fprintf(stderr, "Settings walk out of step at item %u: expected identifier %d, found %d\n", index, expected,
                 found);
    std::abort();
}

// Only a changed value is stored: blocks read these fields in place while the pass runs.
template <class T>
void store_atomic(void* field, T value) {
    // T must be the field's real type, since the cast from the untyped pointer is not checked; a
    // wrong one would read and write neighbouring bytes.
    PublishedAccess::StoreChanged(*static_cast<T*>(field), value);
}

// The classes whose item is a PFloat. A float class left out here would go through the integer
// reader, which returns 0 for it.
bool is_float_row(const SectionRow& row) {
    return row.cls == RowClass::Float || row.cls == RowClass::FloatDb || row.cls == RowClass::FloatRev ||
           row.cls == RowClass::FloatInvDisp || row.cls == RowClass::Tilt;
}

// Each store is one atomic store of the field's width (release: inside a published record's
// bracket a reader that sees the value also sees the count move), made only when the value
// changes.
void store_field(ParSet& set, const SectionRow& row, Param& item, void* field) {
    if (row.cls == RowClass::String) {
        // A text field holds the row's text length plus its terminator.
        static_cast<PString&>(item).TakeTextIfChanged(static_cast<char*>(field),
                                                      static_cast<size_t>(row.payload.textLength) + 1);
        return;
    }
    if (row.width != FieldWidth::Natural) {
        // The value travels as a double, is clamped first and only then written at the row's
        // width, so the limits apply before the conversion. A bool arrives as 0 or 1 from the
        // integer reader.
        const double v = is_float_row(row) ? static_cast<double>(get_current_float_value(&item))
                                           : static_cast<double>(get_current_int_value(&item));
        write_engine_field(row, field, set.ClampForStore(row, item, v));
        return;
    }
    switch (row.cls) {
        case RowClass::Bool: store_atomic<uint8_t>(field, static_cast<PBool&>(item).GetValue(kValueCurrent) ? 1 : 0); break;
        case RowClass::Float:
        case RowClass::FloatDb:
        case RowClass::FloatRev:
        case RowClass::FloatInvDisp:
        case RowClass::Tilt:
            store_atomic<float>(field, static_cast<float>(set.ClampForStore(
                                           row, item, static_cast<PFloat&>(item).GetValue(kValueCurrent))));
            break;
        case RowClass::Int:
        case RowClass::Hex:
        case RowClass::Dec: {
            const int64_t v = static_cast<PInt&>(item).GetValue(kValueCurrent);
            // Without a clamp the integer goes straight to the field; a detour through double
            // would keep it exact only up to 2 to the power of 53.
            store_atomic<int64_t>(field, row.clamp ? static_cast<int64_t>(set.ClampForStore(row, item, static_cast<double>(v))) : v);
            break;
        }
        // A curve's engine field is the curve record the blocks read (its points behind the
        // record's lock, its change counter raised after them).
        case RowClass::Peq: static_cast<PPeq&>(item).CopyCurveIfChanged(static_cast<peq_data*>(field)); break;
        case RowClass::Enum: {
            const int32_t v = static_cast<PEnum&>(item).GetValue(kValueCurrent);
            store_atomic<int32_t>(field, row.clamp ? static_cast<int32_t>(set.ClampForStore(row, item, v)) : v);
            break;
        }
        default: break;
    }
}

// The records whose writes one section's pass 4 brackets; closed when the section ends, a
// throwing hook included, so that no reader waits on an odd count.
struct PublishBrackets {
    static constexpr int kMax = 24;
    PublishedSequence* open[kMax] = {};
    int count = 0;
    void Enter(PublishedSequence* s) {
        if (!s) return;
        // Several rows may name the same record. It is begun once and listed once, so that the
        // destructor's single End matches the single Begin.
        for (int i = 0; i < count; ++i)
            if (open[i] == s) return;
        // Checked after the search, so a record already open still passes with the list full; only
        // a 25th different record ends the program, before it could be written past the array.
        if (count == kMax) {
            std::fprintf(stderr, "Settings walk: more than %d published records in one section\n", kMax);
            std::abort();
        }
        s->Begin();
        open[count++] = s;
    }
    ~PublishBrackets() {
        for (int i = 0; i < count; ++i) open[i]->End();
    }
};

void load_int(const SectionRow& row, PInt& item, int64_t v) {
    // std::clamp requires an upper limit not below the lower one. Where the maximum lies below the
    // minimum, it is raised to it: with minimum 1 and maximum 0, each loaded value becomes 1.
    if (row.clampOnLoad) v = std::clamp(v, item.GetMinimum(), std::max(item.GetMinimum(), item.GetMaximum()));
    item.SetValue(v);
}

// The reverse of store_field: the row's class picks the type to read and the setter to call. Curve
// rows have no case, so the load pass leaves their item as it stands.
void load_field(const SectionRow& row, Param& item, const void* field) {
    if (row.width != FieldWidth::Natural) {
        const double v = read_engine_field(row, field);
        switch (row.cls) {
            case RowClass::Bool: static_cast<PBool&>(item).SetValue(v != 0.0); break;
            case RowClass::Float:
            case RowClass::FloatDb:
            case RowClass::FloatRev:
            case RowClass::FloatInvDisp:
            case RowClass::Tilt: static_cast<PFloat&>(item).SetValue(static_cast<float>(v)); break;
            case RowClass::Int:
            case RowClass::Hex:
            case RowClass::Dec: load_int(row, static_cast<PInt&>(item), static_cast<int64_t>(v)); break;
            case RowClass::Enum: static_cast<PEnum&>(item).SetValue(static_cast<int32_t>(v)); break;
            default: break;
        }
        return;
    }
    switch (row.cls) {
        case RowClass::Bool: static_cast<PBool&>(item).SetValue(*static_cast<const uint8_t*>(field) != 0); break;
        case RowClass::Float:
        case RowClass::FloatDb:
        case RowClass::FloatRev:
        case RowClass::FloatInvDisp:
        case RowClass::Tilt: static_cast<PFloat&>(item).SetValue(*static_cast<const float*>(field)); break;
        case RowClass::Int:
        case RowClass::Hex:
        case RowClass::Dec: load_int(row, static_cast<PInt&>(item), *static_cast<const int64_t*>(field)); break;
        case RowClass::Enum: static_cast<PEnum&>(item).SetValue(*static_cast<const int32_t*>(field)); break;
        case RowClass::String: static_cast<PString&>(item).SetText(static_cast<const char*>(field)); break;
        default: break;
    }
}

// Pass 4's work that has no rows yet: the sound-device choices, and the remembered answers of
// popups made outside the declared tree (the root's own popups mirror theirs in walk order in
// passes 4 and 5; mirroring again changes nothing).
void store_device_and_popup_state(ParSet& set) {
    if (set.engineIo) set.StoreToEngineIo(*set.engineIo);
    set.StoreRateFollowers();
    set.StoreRouteInputs();
    // The operator's device choices, switched or chosen while the program runs, reach the route.
    if (set.routeInputs) io_take_device_choices(*set.routeInputs);
    if (Model* model = set.GetModel()) model->MirrorPopupChoices();
}

}  // namespace

bool set_float_if_changed(TrackedFloat& record, float x) {
    // A NaN on either side counts as no change, so value and count stay. Storing 2 over 1 raises
    // the count by one; storing 2 again returns false.
    if (std::isnan(x) || std::isnan(record.value) || x == record.value) return false;
    ++record.changes;
    record.value = x;
    return true;
}

bool get_current_bool_value(Param* item) {
    // The type code is tested before the static cast, so a missing item or one of another type
    // reads as false.
    return item && item->typeCode == TYPE_BOOL && static_cast<PBool*>(item)->GetValue(kValueCurrent);
}

void ParSet::MarkDeprecated(Param& item) {
    // Without an engine, show is false and the item is marked deprecated; a nonzero
    // forceShowDeprecated clears the mark.
    const bool show = engine && engine->engineSettings.forceShowDeprecated != 0;
    item.SetDeprecated(!show, false);
}

bool is_on(Param* item) { return item && item->enabled.load() && get_current_bool_value(item); }

// Only the float types are read: an integer item gives 0 here, not its converted value, as does a
// missing one. Callers must pick the reader that fits the item's type.
float get_current_float_value(Param* item) {
    if (!item) return 0.0f;
    switch (item->typeCode) {
        case TYPE_FLOAT:
        case TYPE_FLOATDB:
        case TYPE_FLOATINVDISP:
        case TYPE_FLOATREV:
        case TYPE_TILT: return static_cast<PFloat*>(item)->GetValue(kValueCurrent);
        default: return 0.0f;
    }
}

int64_t get_current_int_value(Param* item) {
    if (!item) return 0;
    switch (item->typeCode) {
        case TYPE_INT:
        case TYPE_HEX:
        case TYPE_DEC: return static_cast<PInt*>(item)->GetValue(kValueCurrent);
        case TYPE_ENUM: return static_cast<PEnum*>(item)->GetValue(kValueCurrent);
        case TYPE_BOOL: return get_current_bool_value(item) ? 1 : 0;
        default: return 0;
    }
}

bool is_level_below_floor(Param* item) {
    if (!item) return true;
    float v = 0.0f;
    // A wave item is judged by its root's value. An item that is neither a wave nor a float value
    // counts as below the floor, as a missing one does.
    if (auto* wave = dynamic_cast<PWave*>(item)) v = wave->Root()->GetValue(kValueCurrent);
    else if (auto* number = dynamic_cast<ValueParam<float>*>(item)) v = number->GetValue(kValueCurrent);
    else return true;
    return std::isnan(v) || v <= 0.0025025f;
}

int frequency_to_hz(float v) {
    if (std::isnan(v) || v <= 0.0f) return 0;
    // Capped before the cast, since converting a float beyond the int range is undefined.
    if (v >= 2.0e9f) return 2000000000;
    // Adding a half rounds to nearest for the positive values that remain: 99.4 gives 99 and 99.5
    // gives 100.
    return static_cast<int>(v + 0.5f);
}

bool ParSet::FmAmCondition(int mode) {
    if (mode == kWalkDeclare) return false;
    const bool fm = is_on(GetParam(PARAM_FM_Enabled));
    const bool am = is_on(GetParam(PARAM_AM_Enabled));
    // With neither FM nor AM on, the condition holds at once. With either on, it needs the host
    // output at 6 and the separate output flag set.
    if (!fm && !am) return true;
    Param* host = GetParam(PARAM_DSO_HostOutput);
    const bool streaming = host && get_current_int_value(host) == 6;
    return streaming && separateOutput && separateOutput->load(std::memory_order_relaxed) != 0;
}

void ParSet::FilterFrequencyCheck(int mode) {
    if (mode == kWalkDeclare) return;
    Param* line = GetParam(ID_BANDPASSMINI_HPF);
    if (!line || line->typeCode != TYPE_BANDPASSMINI) return;
    const int high = frequency_to_hz(get_current_float_value(GetParam(PARAM_HighpassFilterFrequency)));
    const int low = frequency_to_hz(get_current_float_value(GetParam(PARAM_LowpassFilterFrequency)));
    // The AM override is asked first and wins when both are on. With a low-pass of 15000 and only
    // the FM override on, at 17000, effective becomes 17000 and source 2; with neither, effective
    // stays 15000 and source 0.
    int effective = low;
    int source = 0;
    if (is_on(GetParam(PARAM_AM_LowpassFilterFrequency_Enabled))) {
        effective = frequency_to_hz(get_current_float_value(GetParam(PARAM_AM_LowpassFilterFrequency)));
        source = 1;
    } else if (is_on(GetParam(PARAM_FM_LowpassFilterFrequency_Enabled))) {
        effective = frequency_to_hz(get_current_float_value(GetParam(PARAM_FM_LowpassFilterFrequency)));
        source = 2;
    }
    auto* mini = static_cast<PBandpassMini*>(line);
    // The line's setters keep (high, low, effective) and (warning, source).
    mini->SetState(high, low, effective);
    mini->SetFrequencies(source != 0 && !FmAmCondition(mode) ? 1 : 0, source);
}

// Cursor and index must move together. If only one moved, the walk's check would find the next
// item out of step.
void ParSet::SkipTwo(uint32_t& index, Param* const*& cursor, ParamNames&, int32_t&, const int32_t*, const int32_t*) {
    cursor += 2;
    index += 2;
}

void ParSet::RefreshTwo(uint32_t& index, Param* const*& cursor, ParamNames&, int32_t&, const int32_t*,
                        const int32_t*) {
    for (int i = 0; i < 2; ++i) {
        (*cursor)->RefreshShown(true);
        ++cursor;
        ++index;
    }
}

void ParSet::TouchLoudnessOn(uint32_t&, Param* const*&, ParamNames&, int32_t&, const int32_t*, const int32_t*) {}

// Each step runs in a fixed order: the pass's own operation, then the state conditions, then the
// hook. The caller's index and cursor move one place per step, so on return they stand just past
// this section's last item.
void ParSet::WalkSection(const SectionSpan& span, int mode, uint32_t& index, Param* const*& cursor,
                         ParamNames& group, const int32_t* viewRights, const int32_t* changeRights) {
    const uint32_t bit = walk_mode_bit(mode);
    const SectionRow* lastRow = nullptr;
    // Declared outside the loop, so a record begun by one row stays open through the later rows
    // and hooks, until the function returns.
    PublishBrackets brackets;
    for (uint32_t i = span.first; i < span.first + span.count; ++i) {
        const WalkStep& step = walkRecord[i];
        const SectionRow& row = *step.row;
        Param& item = **cursor;
        if (walkChecks) {
            // Three things must agree: the recorded item, the identifier worked out from the row
            // and the step's numbers, and the cursor's distance from the list's start. The step
            // number is 1-based, while row_item_id takes it 0-based.
            const int32_t expected = row_item_id(row, step.number - 1, step.inner);
            if (&item != step.item || item.id != expected || cursor - ordered.data() != static_cast<ptrdiff_t>(index))
                walk_out_of_step(index, expected, item.id);
        }
        // The group changes with the first step of a row that names a section; the row's further
        // steps, and rows that name none, keep it.
        if (&row != lastRow && row.section) group = *row.section;
        lastRow = &row;
        // Conditions and hooks may ask which item of a family they are called for.
        currentStep = &step;
        switch (mode) {
            case kWalkRights: {
                // Category 2 gives way to the section's own category unless that is 0 or the row
                // is a page. With a section category of 5, a row of 2 is judged as 5 and a row of
                // 1 stays 1.
                const bool sectionRight = span.category != 0 && row.category == 2 && row.cls != RowClass::Page;
                item.UpdateViewMembership(row.requiredLevel, level, sectionRight ? span.category : row.category,
                                          viewRights, changeRights);
                break;
            }
            case kWalkVisibility:
                if (row.cls != RowClass::Page) item.RefreshShown(row.shownWhen ? row.shownWhen(*this, item) : true);
                break;
            case kWalkStore:
                if (row_has_engine(row) && engine && (!row.storedWhen || row.storedWhen(*this, item))) {
                    // The record is begun before the field is looked up and written; a write ahead
                    // of the bracket could be taken by a reader for part of a finished record.
                    if (row.published) brackets.Enter(row.published(*engine));
                    if (row.publishedAt) brackets.Enter(row.publishedAt(*engine, step.number - 1));
                    if (void* field = row_engine_field(row, *engine, step.number - 1, step.inner))
                        store_field(*this, row, item, field);
                }
                break;
            case kWalkLoad:
                // storedWhen is not asked here: the item takes the engine's value even where pass
                // 4 would leave the field alone.
                if (row_has_engine(row) && engine) {
                    if (void* field = row_engine_field(row, *engine, step.number - 1, step.inner))
                        load_field(row, item, field);
                }
                break;
            default: break;
        }
        // These states are set after the pass's own operation, so in pass 4 the item's value is
        // already stored, or declined by storedWhen, when its own states change.
        if (mode == kWalkVisibility || mode == kWalkStore) {
            if (row.visibleWhen) item.SetVisible(row.visibleWhen(*this, item));
            if (row.availableWhen) item.SetAvailable(row.availableWhen(*this, item));
            if (row.enabledWhen) item.SetEnabled(row.enabledWhen(*this, item));
            if (row.deprecated) MarkDeprecated(item);
            // Comes last, so its answer replaces the one enabledWhen gave.
            if (row.enabledByContext) item.SetEnabled(row.enabledByContext(build, step.number - 1, step.inner));
        }
        // The hook finds the pass's operation done and the item's states set. currentStep still
        // points at this step, so a hook can ask for its band.
        if (row.hook && (row.hookModes & bit)) row.hook(*this, item, mode, step.number);
        // Cleared so that a condition called outside a walk finds no step rather than the last
        // one.
        currentStep = nullptr;
        ++cursor;
        ++index;
    }
}

void ParSet::WalkTree(int mode) {
    // The hooks of every pass may store into the engine's records (not pass 4 alone).
    const SettingsStores stores(engine ? &engine->settingsHandOver : nullptr);
    uint32_t index = 0;
    Param* const* cursor = ordered.data();
    ParamNames group;
    make_param_names(group, "FAKE DUMMY", nullptr);
    int32_t walkLevel = level;
    int32_t viewRights[kScopeCount];
    int32_t changeRights[kScopeCount];
    std::memcpy(viewRights, rights, sizeof viewRights);
    std::memcpy(changeRights, inclusion, sizeof changeRights);
    bool loudnessTouched = false;
    for (const SectionSpan& span : sections) {
        // A marker pair takes two places in the list but runs no row operation: the visibility
        // pass refreshes both items as shown, the other passes step over them.
        if (span.markerPair) {
            if (!loudnessTouched) {
                TouchLoudnessOn(index, cursor, group, walkLevel, viewRights, changeRights);
                loudnessTouched = true;
            }
            if (mode == kWalkVisibility)
                RefreshTwo(index, cursor, group, walkLevel, viewRights, changeRights);
            else
                SkipTwo(index, cursor, group, walkLevel, viewRights, changeRights);
        } else {
            WalkSection(span, mode, index, cursor, group, viewRights, changeRights);
        }
        if (sectionDone) sectionDone(sectionDoneContext, span, index, cursor - ordered.data());
    }
    // Runs after the sections, so that it reads the switches' enabled states as this pass left
    // them.
    FilterFrequencyCheck(mode);
    if (mode == kWalkStore) store_device_and_popup_state(*this);
}

void ParSet::LooseItemsPass(int mode, int looseLevel) {
    // The loose items begin where the walk record ends: with 500 steps and 503 items, indexes 500
    // to 502 are handled here. Passes other than 2 and 3 change nothing.
    for (size_t i = walkRecord.size(); i < ordered.size(); ++i) {
        Param* p = ordered[i];
        if (mode == kWalkRights) p->UpdateViewMembership(0, looseLevel, -1, rights, inclusion);
        if (mode == kWalkVisibility) p->RefreshShown(p->enabled.load());
    }
}

std::unique_lock<std::recursive_mutex> ParSet::LockWalks() {
    // Without a model there is no mutex, and the returned lock holds nothing. The mutex is
    // recursive, so a thread that already holds it can start a pass without blocking itself.
    if (!model) return {};
    return std::unique_lock<std::recursive_mutex>(model->ActionMutex());
}

// The lock is a local, so it covers the count, the tree and the loose items alike and is released
// as the pass returns.
#define ORLAVEX_PASS(name, number, mode) \
    void ParSet::name() {                \
        const auto lock = LockWalks();   \
        ++passRuns[number];              \
        WalkTree(mode);                  \
        LooseItemsPass(mode);            \
    }
ORLAVEX_PASS(ProcessChanges, 1, kWalkChanges)
ORLAVEX_PASS(UpdateVisibility, 3, kWalkVisibility)
ORLAVEX_PASS(LoadFromEngine, 5, kWalkLoad)
#undef ORLAVEX_PASS

void ParSet::ApplyUserRights(int looseLevel) {
    const auto lock = LockWalks();
    ++passRuns[2];
    // looseLevel reaches only the items after the tree; the tree is judged by the set's own level.
    WalkTree(kWalkRights);
    LooseItemsPass(kWalkRights, looseLevel);
}

void ParSet::StoreToEngineIo(IoStatusBlock& io) {
    struct Route {
        int32_t item;
        int route;
        bool absent;
        bool exists;  // whether the route's group is declared under the start-up flags
        bool input;
    };
    const Route routes[] = {
        {NOSAVEPARAM_INPUT1_Device, 2, no_input_device_list, true, true},
        {NOSAVEPARAM_INPUT2_Device, 3, no_input_device_list, !startup.plm, true},
        {NOSAVEPARAM_NORMALOUTPUT_Device, 4, no_output_device_list, true, false},
        // The FM output has no route in VLK mode.
        {NOSAVEPARAM_DSO_Device, 0, no_output_device_list, !startup.vlk, false},
        {NOSAVEPARAM_LQLLOUTPUT_Device, 1, no_output_device_list, startup.low_latency_available, false}};
    for (const Route& r : routes) {
        if (!r.exists) continue;
        auto* item = r.absent ? nullptr : dynamic_cast<PEnum*>(GetParam(r.item));
        // Without a device list or item the kind is worked out from kDeviceValueJack, while the
        // stored device choice stays as it was.
        const int32_t c = item ? item->value.load() : kDeviceValueJack;
        if (item) io.device[r.route] = c;
        io.deviceKind[r.route] = io_device_kind(c);
        if (r.input && !startup.vlk) io.aes67Kind[r.route] = io_aes67_kind(c);
    }
}

void ParSet::StoreRateFollowers() {
    // Both must be attached: the records are written only inside the sequence's bracket.
    if (!routeFollowers || !routeFollowerSequence) return;
    struct Field {
        int32_t item;
        int record;  // 0 Input, 1 Input 2, 2 HD output
        enum { Mode, Step, Count, Turbo, MaxChange, MaxConst, ExtraDelay } field;
    };
    static constexpr Field kFields[] = {
        {PARAM_sample_rate_follow_enabled, 0, Field::Mode},
        {PARAM_sample_rate_follow_speed, 0, Field::Step},
        {PARAM_sample_rate_follow_resample_quality, 0, Field::Count},
        {PARAM_sample_rate_follow_maxchange, 0, Field::MaxChange},
        {PARAM_sample_rate_follow_maxchange_CONST, 0, Field::MaxConst},
        {PARAM_sample_rate_follow_turbo, 0, Field::Turbo},
        {PARAM_sample_rate_follow_extraoffset, 0, Field::ExtraDelay},
        {PARAM_input2_sample_rate_follow_enabled, 1, Field::Mode},
        {PARAM_input2_sample_rate_follow_speed, 1, Field::Step},
        // Input 2's turbo is its relative adjustment; its extra delay is Input's.
        {PARAM_input2_sample_rate_follow_speed, 1, Field::Turbo},
        {PARAM_sample_rate_follow_extraoffset, 1, Field::ExtraDelay},
        {PARAM_input2_sample_rate_follow_resample_quality, 1, Field::Count},
        {PARAM_sample_rate_follow_enabled2_NORMAL, 2, Field::Mode},
        {PARAM_sample_rate_follow_speed_NORMAL, 2, Field::Step},
        {PARAM_sample_rate_follow_maxchange_NORMAL, 2, Field::MaxChange},
        {PARAM_sample_rate_follow_maxchange_NORMAL_CONST, 2, Field::MaxConst},
        {PARAM_sample_rate_follow_turbo_NORMAL, 2, Field::Turbo},
        {PARAM_sample_rate_follow_resample_quality_NORMAL, 2, Field::Count},
        {PARAM_sample_rate_follow_extraoffset_NORMAL, 2, Field::ExtraDelay},
    };
    // Input 2 has no route in PLM mode, and the HD output's synchronisation none in VLK mode:
    // their items are then not declared and the records keep their values.
    routeFollowerSequence->Begin();
    // Missing items are passed over with continue, not a return, so End below is reached. An early
    // return would leave the bracket open for its readers.
    for (const Field& f : kFields) {
        Param* item = GetParam(f.item);
        if (!item) continue;
        RateFollowerParams& r = routeFollowers[f.record];
        switch (f.field) {
            case Field::Mode: PublishedAccess::Store(r.mode, static_cast<int32_t>(get_current_int_value(item))); break;
            case Field::Count: PublishedAccess::Store(r.count, static_cast<int32_t>(get_current_int_value(item))); break;
            case Field::Step: PublishedAccess::Store(r.step, get_current_float_value(item)); break;
            case Field::Turbo: PublishedAccess::Store(r.p1, get_current_float_value(item)); break;
            case Field::MaxChange: PublishedAccess::Store(r.p2, get_current_float_value(item)); break;
            case Field::MaxConst: PublishedAccess::Store(r.p3, get_current_float_value(item)); break;
            case Field::ExtraDelay: PublishedAccess::Store(r.p4, get_current_float_value(item)); break;
        }
    }
    routeFollowerSequence->End();
}

void ParSet::StoreRouteInputs() {
    EngineAudioIo* io = routeInputs;
    if (!io) return;
    constexpr auto relaxed = std::memory_order_relaxed;
    if (Param* channels = GetParam(PARAM_TRIPLEAUDIO_select_different_channels))
        io->selectDifferentChannels.store(static_cast<int32_t>(get_current_int_value(channels)), relaxed);
    // Each input's audio-over-IP items, which the device choice takes for an AES67 input.
    static constexpr struct {
        int32_t port, subrange, nic, jitter, dante;
    } kAoip[2] = {{PARAM_Input1_Pavolen_Port, PARAM_Input1_Pavolen_SubIP, PARAM_Input1_Pavolen_NIC,
                   PARAM_Input1_Pavolen_MaxDelay, PARAM_Input1_Dante_Port},
                  {PARAM_Input2_Pavolen_Port, PARAM_Input2_Pavolen_SubIP, PARAM_Input2_Pavolen_NIC,
                   PARAM_Input2_Pavolen_MaxDelay, PARAM_Input2_Dante_Port}};
    for (int k = 0; k < 2; ++k) {
        IoSettings::Aoip& a = io->io.aoip[k];
        if (Param* port = GetParam(kAoip[k].port)) a.port = static_cast<int32_t>(get_current_int_value(port));
        if (Param* sub = GetParam(kAoip[k].subrange)) a.multicastSubrange = static_cast<int32_t>(get_current_int_value(sub));
        // The item holds the address with its first byte highest; the receiver takes network order.
        if (Param* nic = GetParam(kAoip[k].nic))
            a.interfaceAddress = __builtin_bswap32(static_cast<uint32_t>(get_current_int_value(nic)));
        // The item's value is multiplied by 1000: 0.05 is stored as 50.
        if (Param* jitter = GetParam(kAoip[k].jitter))
            a.maxJitterMs.store(get_current_float_value(jitter) * 1000.0f, relaxed);
        if (auto* dante = dynamic_cast<PString*>(GetParam(kAoip[k].dante))) {
            // The "%s" format keeps a percent sign in the text literal; a text too long for the
            // field is cut, with the terminator kept.
            std::snprintf(a.danteText, sizeof a.danteText, "%s", dante->Current().c_str());
        }
    }
    // Input 2 has no route in PLM mode: its items are not declared and the values stand.
    Param* enabled = GetParam(PARAM_INPUT2_Enabled);
    // Returning here also leaves the backup level, the backup time and the gain of input 2 as they
    // were.
    if (!enabled) return;
    const bool on = get_current_bool_value(enabled);
    io->io.input2Enabled.store(on ? 1 : 0, relaxed);
    // Each switch counts only with the one before it: with input 2 off, both add and backup are
    // stored as false, whatever their own items say.
    const bool add = on && get_current_bool_value(GetParam(PARAM_INPUT2_AddToInput1));
    io->input2AddToInput1.store(add, relaxed);
    io->input2AsBackup.store(add && get_current_bool_value(GetParam(PARAM_INPUT2_AddToInput1_AsBackup)), relaxed);
    if (Param* level = GetParam(PARAM_INPUT2_AddToInput1_AsBackup_Level))
        io->backupLevel.store(get_current_float_value(level), relaxed);
    if (Param* time = GetParam(PARAM_INPUT2_AddToInput1_AsBackup_Time))
        io->backupTime.store(get_current_float_value(time), relaxed);
    if (Param* gain = GetParam(PARAM_INPUT2_Gain)) io->input2Gain.store(get_current_float_value(gain), relaxed);
}

double ParSet::ClampForStore(const SectionRow& row, Param& item, double v) {
    if (!row.clamp) return v;
    const double lo = row.payload.minimum, hi = row.payload.maximum;
    // NaN compares false with both limits, so a plain clamp would not catch it; it becomes the
    // minimum.
    const double kept = std::isnan(v) ? lo : std::clamp(v, lo, hi);
    // The test is also true for NaN. Each row is reported once: with a range of 0 to 10, a 12 is
    // stored as 10 and reported, a later 15 is stored as 10 in silence. The items of a family
    // share their row, and so the one report.
    if (kept != v && std::find(clampReported.begin(), clampReported.end(), &row) == clampReported.end()) {
        clampReported.push_back(&row);
        std::fprintf(stderr, "Setting %s: %g is outside %g to %g, %g stored\n", param_id_name(item.id), v, lo, hi, kept);
    }
    return kept;
}
