#include "settings/declarations/io_device_items.h"

#include <vector>

#include "params/p_enum.h"
#include "params/param_ids.h"
#include "settings/par_set.h"

void give_io_device_lists(ParSet& set) {
    struct Item {
        int32_t id;
        bool input;
    };
    static constexpr Item kItems[] = {{NOSAVEPARAM_INPUT1_Device, true},
                                      {NOSAVEPARAM_INPUT2_Device, true},
                                      {NOSAVEPARAM_NORMALOUTPUT_Device, false},
                                      {NOSAVEPARAM_DSO_Device, false},
                                      {NOSAVEPARAM_LQLLOUTPUT_Device, false}};
    for (const Item& i : kItems) {
        auto* item = dynamic_cast<PEnum*>(set.GetParam(i.id));
        if (!item) continue;
        const std::vector<EnumOption>& list = i.input ? set.inputDeviceList : set.outputDeviceList;
        item->SetOptionList(list.data(), static_cast<int>(list.size()));
    }
}
