/*
 * Connects the sound-device items with the registry's lists and with an I/O record, in two
 * directions. give_io_device_lists hands each declared device and JACK port item its option list
 * and, given a start record, the value that record holds for the item's route.
 * store_route_device_choices writes the JACK port, block-size and sample-rate items back into a
 * record. Both walk constant tables that pair a parameter id with a route index, so an item and
 * its slot in the record meet in one place. An undeclared item is skipped, and its slot keeps what
 * it held.
 */
#include "settings/declarations/io_device_items.h"

#include <vector>

#include "audio_io/io_settings.h"
#include "audio_io/routes/engine_io.h"
#include "params/p_enum.h"
#include "params/param_ids.h"
#include "settings/par_set.h"
#include "settings/sync/section_walk.h"

namespace {

// The JACK port items: route (I/O index) and channel (0 left, 1 right).
struct JackPortItem {
    int32_t id;
    int route, channel;
};
constexpr JackPortItem kJackPortItems[] = {
    {PARAM_INPUT1_JackL, 2, 0},        {PARAM_INPUT1_JackR, 2, 1},        {PARAM_INPUT2_JackL, 3, 0},
    {PARAM_INPUT2_JackR, 3, 1},        {PARAM_OUTPUT_NORMAL_JackL, 4, 0}, {PARAM_OUTPUT_NORMAL_JackR, 4, 1},
    {PARAM_OUTPUT_DSO_JackL, 0, 0},    {PARAM_OUTPUT_DSO_JackR, 0, 1},    {PARAM_OUTPUT_LQLL_JackL, 1, 0},
    {PARAM_OUTPUT_LQLL_JackR, 1, 1}};
// The block-size items: overrule mode and size per route.
struct BlockSizeItems {
    int32_t overrule, size;
    int route;
};
constexpr BlockSizeItems kBlockSizeItems[] = {
    {PARAM_INPUT1_Overrule_default_blocksize, PARAM_INPUT1_Blocksize_samples, 2},
    {PARAM_NORMALOUTPUT_Overrule_default_blocksize, PARAM_NORMALOUTPUT_Blocksize_samples, 4},
    {PARAM_DSO_Overrule_default_blocksize, PARAM_DSO_Blocksize_samples, 0}};

}  // namespace

void give_io_device_lists(ParSet& set, const IoSettings* start) {
    struct Item {
        int32_t id;
        bool input;
        int route;
    };
    static constexpr Item kItems[] = {{NOSAVEPARAM_INPUT1_Device, true, 2},
                                      {NOSAVEPARAM_INPUT2_Device, true, 3},
                                      {NOSAVEPARAM_NORMALOUTPUT_Device, false, 4},
                                      {NOSAVEPARAM_DSO_Device, false, 0},
                                      {NOSAVEPARAM_LQLLOUTPUT_Device, false, 1}};
    for (const Item& i : kItems) {
        auto* item = dynamic_cast<PEnum*>(set.GetParam(i.id));
        if (!item) continue;
        // Input 2 is the one input with a list of its own. Route 3 is tested just for inputs, so
        // input 1 falls to the shared input list and the three outputs to the output list.
        const std::vector<EnumOption>& list =
            !i.input ? set.outputDeviceList : i.route == 3 ? set.Input2DeviceList() : set.inputDeviceList;
        item->SetOptionList(list.data(), static_cast<int>(list.size()));
        if (start) item->SetValue(io_device_value(*start, i.route));
    }
    // The JACK port items: capture ports for the inputs, playback ports for the outputs. An item
    // keeps its port (the engine's choice or the file's) whether or not the server has it now.
    for (const JackPortItem& p : kJackPortItems) {
        auto* item = dynamic_cast<PEnum*>(set.GetParam(p.id));
        if (!item) continue;
        const std::vector<EnumOption>& list = p.route >= 2 && p.route <= 3 ? set.jackCapturePorts : set.jackPlaybackPorts;
        item->SetOptionList(list.data(), static_cast<int>(list.size()));
        // jackSet & 1 picks one of two port sets; store_route_device_choices uses the same mask,
        // so a port is read from and written to the same set.
        if (start) item->SetValue(start->jackPorts[start->jackSet & 1][p.route][p.channel].load());
    }
}

void store_route_device_choices(ParSet& set, IoSettings& io) {
    for (const JackPortItem& p : kJackPortItems)
        if (Param* item = set.GetParam(p.id))
            io.jackPorts[io.jackSet & 1][p.route][p.channel].store(static_cast<int32_t>(get_current_int_value(item)));
    // Mode and size are looked up separately, so one can be declared without the other.
    for (const BlockSizeItems& b : kBlockSizeItems) {
        if (Param* item = set.GetParam(b.overrule))
            io.status.overruleBlocksize[b.route].store(static_cast<int32_t>(get_current_int_value(item)));
        if (Param* item = set.GetParam(b.size))
            io.status.blocksizeSamples[b.route].store(static_cast<int32_t>(get_current_int_value(item)));
    }
    if (Param* rate = set.GetParam(PARAM_INPUT_SampleRate))
        io.requestedInputRate.store(static_cast<int32_t>(get_current_int_value(rate)));
}
