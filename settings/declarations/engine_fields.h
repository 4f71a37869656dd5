#pragma once
// The engine fields of the section tables, named by member pointers: a room (where a section's
// records live, null while the engine has none) and a path of steps from it, each a member
// pointer or an array index. Every section file names its rooms with these templates, so that a
// field reads the same in all of them:
//
//   template <auto... P>
//   constexpr EngineFieldFn agc_core = engine_field<settings_part<&AudioSubchainSettings::agcCore>, P...>;
//   ... .engine = agc_core<&BandRecord::downspeed> ...
//
// A path that ends on an array names the array: its address is that of its first element, which
// is what an item (or the first item of a numbered run) binds to.
#include <type_traits>

#include "dsp/multiband/multiband_section.h"
#include "engine/block_settings/audio_subchain_settings.h"
#include "engine/instance/common.h"
#include "settings/declarations/section_rows.h"

namespace row_fields {

template <class T>
constexpr T& walk(T& x) {
    return x;
}
// Follows the steps from x: a member pointer takes the member, a number the array element.
template <auto Step, auto... Rest, class T>
constexpr auto& walk(T& x) {
    if constexpr (std::is_member_object_pointer_v<decltype(Step)>)
        return walk<Rest...>(x.*Step);
    else
        return walk<Rest...>(x[Step]);
}

}  // namespace row_fields

// The audio settings object of an engine that has one (the rows' hooks call it once they know).
inline AudioSubchainSettings& sub(Common& c) { return *c.settings; }

// ---- rooms: functions of the engine giving a record's address, null where there is none ----

inline Common* engine_room(Common& c) { return &c; }
inline AudioSubchainSettings* settings_room(Common& c) { return c.settings; }

// The record at a path from another room.
template <auto Room, auto... Path>
auto* part_of(Common& c) {
    auto* r = Room(c);
    return r ? &row_fields::walk<Path...>(*r) : nullptr;
}
// A record of the subchain settings.
template <auto... Path>
auto* settings_part(Common& c) {
    return part_of<settings_room, Path...>(c);
}
// The record a pointer at a path from another room points to (null when the pointer is).
template <auto Room, auto... Path>
auto* pointee_of(Common& c) {
    auto* r = Room(c);
    return r ? row_fields::walk<Path...>(*r) : nullptr;
}

// ---- fields ----

// The field at a path from a room.
template <auto Room, auto... Path>
void* engine_field(Common& c) {
    auto* r = Room(c);
    return r ? static_cast<void*>(&row_fields::walk<Path...>(*r)) : nullptr;
}
// Item k's field in a record of its own: the room holds an array of record pointers (Records),
// and the field lies at the path from record k; null when the room or the record is missing.
template <auto Room, auto Records, auto... Path>
void* record_field(Common& c, int k) {
    auto* r = Room(c);
    auto* record = r ? ((*r).*Records)[k] : nullptr;
    return record ? static_cast<void*>(&row_fields::walk<Path...>(*record)) : nullptr;
}
// The same for one fixed record, for rows bound to it alone.
template <auto Room, auto Records, int Index, auto... Path>
void* record_field_of(Common& c) {
    return record_field<Room, Records, Path...>(c, Index);
}

// The common rooms' fields.
template <auto... P>
constexpr EngineFieldFn common_field = engine_field<engine_room, P...>;
template <auto... P>
constexpr EngineFieldFn settings_field = engine_field<settings_room, P...>;

// The fields of one record, named by its room: `field` a field of the record itself and, for a
// banded section (MultibandSection), item k's field in its band, detector or compressor record,
// or in one fixed compressor record. A section file names each of its records once:
//
//   using mb = settings_record<&AudioSubchainSettings::multiband1>;
//   ... .field(mb::field<&MultibandSection::bandCount>) ... .fieldAt(mb::band<&BandRecord::threshold>) ...
template <auto Room>
struct record_fields {
    template <auto... P>
    static constexpr EngineFieldFn field = engine_field<Room, P...>;
    template <auto... P>
    static constexpr EngineItemFn band = record_field<Room, &MultibandSection::bands, P...>;
    template <auto... P>
    static constexpr EngineItemFn detector = record_field<Room, &MultibandSection::dynamics, P...>;
    template <auto... P>
    static constexpr EngineItemFn compressor = record_field<Room, &MultibandSection::compressors, P...>;
    template <int Index, auto... P>
    static constexpr EngineFieldFn compressor_of = record_field_of<Room, &MultibandSection::compressors, Index, P...>;
};
// A record of the subchain settings.
template <auto Member>
using settings_record = record_fields<settings_part<Member>>;
