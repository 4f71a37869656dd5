#include "settings/declarations/io_device_items.h"

#include <vector>

#include "audio_io/io_settings.h"
#include "audio_io/routes/engine_io.h"
#include "params/p_enum.h"
#include "params/param_ids.h"
#include "settings/par_set.h"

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
        const std::vector<EnumOption>& list = i.input ? set.inputDeviceList : set.outputDeviceList;
        item->SetOptionList(list.data(), static_cast<int>(list.size()));
        if (start) item->SetValue(io_device_value(*start, i.route));
    }
    // The JACK port items: capture ports for the inputs, playback ports for the outputs. An item
    // keeps its port (the engine's choice or the file's) whether or not the server has it now.
    static constexpr struct {
        int32_t id;
        bool capture;
    } kPorts[] = {{PARAM_INPUT1_JackL, true},         {PARAM_INPUT1_JackR, true},
                  {PARAM_INPUT2_JackL, true},         {PARAM_INPUT2_JackR, true},
                  {PARAM_OUTPUT_NORMAL_JackL, false}, {PARAM_OUTPUT_NORMAL_JackR, false},
                  {PARAM_OUTPUT_DSO_JackL, false},    {PARAM_OUTPUT_DSO_JackR, false},
                  {PARAM_OUTPUT_LQLL_JackL, false},   {PARAM_OUTPUT_LQLL_JackR, false}};
    for (const auto& p : kPorts) {
        auto* item = dynamic_cast<PEnum*>(set.GetParam(p.id));
        if (!item) continue;
        const std::vector<EnumOption>& list = p.capture ? set.jackCapturePorts : set.jackPlaybackPorts;
        item->SetOptionList(list.data(), static_cast<int>(list.size()));
    }
}
