#include "settings/declarations/io_device_items.h"

#include <vector>

#include "params/p_enum.h"
#include "params/param_records.h"
#include "params/param_ids.h"
#include "settings/par_set.h"

namespace {

constexpr int32_t kDeviceSliderDivisor = 1024;
constexpr int kResetIndividually = 1;

PEnum* declare_device_item(ParSet& set, int32_t id, const char* key, const char* section, const char* label,
                           const std::vector<EnumOption>& list, int32_t value) {
    if (auto* existing = dynamic_cast<PEnum*>(set.GetParam(id))) {
        existing->SetOptionList(list.data(), static_cast<int>(list.size()));
        return nullptr;
    }
    ParamNames sectionName, longName;
    make_param_key(set.keyRecord, key, nullptr);
    make_param_names(sectionName, section, nullptr);
    make_param_names(longName, "Device ID", nullptr);
    make_param_labels(set.labelsRecord, label);
    auto* item = new PEnum(set.GetModel(), set.TextPool(), id, TYPE_ENUM, list.data(), true,
                           static_cast<int>(list.size()), kDeviceSliderDivisor, value, set.keyRecord, sectionName,
                           longName, set.labelsRecord, true);
    item->SetResetMode(kResetIndividually);
    item->UpdateTextWidth();
    set.AddParam(item, static_cast<int>(set.Params().size()));
    set.Own(item);
    return item;
}

}  // namespace

void declare_io_device_items(ParSet& set, int32_t input1Value, int32_t normalOutputValue, int32_t fmOutputValue) {
    if (!set.no_input_device_list)
        declare_device_item(set, NOSAVEPARAM_INPUT1_Device, "ScInDevi", "Soundcard - Input", "Main input|%s",
                            set.inputDeviceList, input1Value);
    if (!set.no_output_device_list)
        declare_device_item(set, NOSAVEPARAM_NORMALOUTPUT_Device, "ScNoDevi", "Soundcard - Normal output",
                            "HD output|%s", set.outputDeviceList, normalOutputValue);
    if (!set.no_output_device_list && !set.startup.vlk)
        if (PEnum* fm = declare_device_item(set, NOSAVEPARAM_DSO_Device, "ScFmDevi", "Direct soundcard access",
                                            "FM output|%s", set.outputDeviceList, fmOutputValue))
            fm->SetSkippedInPartialSave(false);
}
