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
}
