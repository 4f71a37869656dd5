#pragma once
// The binding check of a section's passes: every value item bound to the engine gets a valid value
// other than its own, pass 4 runs, and each value must stand in the item's field.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <cstdint>
#include <functional>
#include <vector>

#include "engine/block_settings/audio_subchain_settings.h"
#include "engine/instance/common.h"
#include "params/p_bool.h"
#include "params/p_enum.h"
#include "params/p_float.h"
#include "params/p_int.h"
#include "params/param.h"
#include "params/param_ids.h"
#include "settings/declarations/section_rows.h"
#include "settings/par_set.h"
#include "settings/sync/section_walk.h"

namespace bound_items {

struct Wanted {
    const WalkStep* step;
    double value;
};

// The indices of the walk's steps of the items firstId and lastId (a section's first and last
// bound items); first is the steps' count and last 0 when an item is missing.
struct StepSpan {
    size_t first, last;
};
inline StepSpan find_steps(const std::vector<WalkStep>& steps, int32_t firstId, int32_t lastId) {
    StepSpan span{steps.size(), 0};
    for (size_t i = 0; i < steps.size(); ++i) {
        if (steps[i].id == firstId) span.first = i;
        if (steps[i].id == lastId) span.last = i;
    }
    return span;
}

// Steps first to last of the walk: each bound value item that skip leaves gets another value (a
// switch turned over, a number at fraction(i, k) of its range, an integer at its range's middle,
// the first or the last option of a list).
inline std::vector<Wanted> give_other_values(const std::vector<WalkStep>& steps, size_t first, size_t last,
                                             const std::function<bool(const WalkStep&)>& skip,
                                             const std::function<double(size_t i, int k)>& fraction) {
    std::vector<Wanted> wanted;
    for (size_t i = first; i <= last; ++i) {
        const WalkStep& step = steps[i];
        const SectionRow& row = *step.row;
        if (!row_has_engine(row) || (row.post & kPostHear) || skip(step)) continue;
        Param& item = *step.item;
        double v = 0.0;
        switch (item.typeCode) {
            case TYPE_BOOL:
                v = get_current_bool_value(&item) ? 0 : 1;
                static_cast<PBool&>(item).SetValue(v != 0);
                break;
            case TYPE_FLOAT:
            case TYPE_FLOATDB:
            case TYPE_FLOATREV: {
                auto& f = static_cast<PFloat&>(item);
                f.SetValue(static_cast<float>(row.payload.minimum + (row.payload.maximum - row.payload.minimum) *
                                                                        fraction(i - first, step.number - 1)));
                v = f.GetValue(kValueCurrent);
                break;
            }
            case TYPE_INT:
                v = std::round((row.payload.minimum + row.payload.maximum) / 2);
                static_cast<PInt&>(item).SetValue(static_cast<int64_t>(v));
                break;
            case TYPE_ENUM: {
                auto& e = static_cast<PEnum&>(item);
                const EnumOption* o = e.Options();
                v = o[0].value == e.GetValue(kValueCurrent) ? o[e.OptionCount() - 1].value : o[0].value;
                e.SetValue(static_cast<int32_t>(v));
                break;
            }
            default: continue;
        }
        wanted.push_back({&step, v});
    }
    return wanted;
}

// Each wanted value stands in its item's engine field (corrected levels come back raised on the
// next transfer, never on the one that stored them).
inline void expect_stored(Common& engine, const std::vector<Wanted>& wanted) {
    for (const Wanted& w : wanted) {
        const SectionRow& row = *w.step->row;
        void* field = row_engine_field(row, engine, w.step->number - 1, w.step->inner);
        ASSERT_NE(field, nullptr) << param_id_name(w.step->id);
        double stored = 0.0;
        if (row.width != FieldWidth::Natural) stored = read_engine_field(row, field);
        else if (w.step->item->typeCode == TYPE_BOOL) stored = *static_cast<uint8_t*>(field);
        else if (w.step->item->typeCode == TYPE_INT) stored = double(*static_cast<int64_t*>(field));
        else if (w.step->item->typeCode == TYPE_ENUM) stored = *static_cast<int32_t*>(field);
        else stored = *static_cast<float*>(field);
        EXPECT_FLOAT_EQ(float(stored), float(w.value)) << param_id_name(w.step->id) << " + " << w.step->number - 1;
    }
}

// A change that must move no byte of the audio settings: every byte two unchanged transfers leave
// alike (change counts move on every transfer) stays as it was after the change and a transfer.
inline void expect_no_byte_moves(ParSet& set, Common& engine, const std::function<void()>& change) {
    const size_t size = sizeof(AudioSubchainSettings);
    std::vector<unsigned char> a(size), b(size), c(size);
    set.StoreToEngine();
    std::memcpy(a.data(), engine.settings, size);
    set.StoreToEngine();
    std::memcpy(b.data(), engine.settings, size);
    change();
    set.StoreToEngine();
    std::memcpy(c.data(), engine.settings, size);
    for (size_t i = 0; i < size; ++i)
        if (a[i] == b[i]) {
            EXPECT_EQ(b[i], c[i]) << "byte " << i;
        }
}

}  // namespace bound_items
