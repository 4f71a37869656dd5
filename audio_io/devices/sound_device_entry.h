#pragma once
// One sound device of one direction as the device layer describes it: the plain record the
// settings build their device lists from.
#include <cstdint>
#include <string>

struct SoundDeviceEntry {
    int32_t index = 0;        // the device's index, the option's value
    std::string displayName;  // name with host interface, stored in settings files
    std::string listName;     // name with host interface and accepted rates, shown in lists
    int32_t hostApiCode = 15;
    std::string hostApiName;  // heading of the group
};
