#include "settings/lists/device_lists.h"

#include "audio_io/io_settings.h"
#include "settings/lists/io_device_kind.h"
#include "settings/par_set.h"

namespace {

constexpr int32_t kHeadingValueBase = -1000001;
// Below every host interface's heading.
constexpr int32_t kAes67HeadingValue = kHeadingValueBase - 100000;

}  // namespace

std::vector<EnumOption> build_device_list(const std::vector<SoundDeviceEntry>& devices, bool aes67) {
    // The devices that are listed: named, and the first of each name.
    std::vector<const SoundDeviceEntry*> kept;
    for (const SoundDeviceEntry& d : devices) {
        if (d.displayName.empty() || d.index < 0) continue;
        bool taken = false;
        for (const SoundDeviceEntry* k : kept) taken = taken || k->displayName == d.displayName;
        if (!taken) kept.push_back(&d);
    }
    // Host interfaces in the order their first device comes.
    std::vector<const SoundDeviceEntry*> groups;
    for (const SoundDeviceEntry* d : kept) {
        bool known = false;
        for (const SoundDeviceEntry* g : groups) known = known || g->hostApiCode == d->hostApiCode;
        if (!known) groups.push_back(d);
    }
    std::vector<EnumOption> list;
    list.emplace_back(kDeviceValueJack, kJackDeviceName, kJackDeviceName);
    for (const SoundDeviceEntry* g : groups) {
        const std::string heading = g->hostApiName.empty() ? "Sound cards" : g->hostApiName;
        // The heading's name starts with a tab, which no device name has, so no settings text
        // selects a heading.
        list.push_back(EnumOptionEx(kHeadingValueBase - g->hostApiCode, "\t" + heading, heading, 1, false, 0));
        for (const SoundDeviceEntry* d : kept) {
            if (d->hostApiCode != g->hostApiCode) continue;
            const std::string& caption = d->listName.empty() ? d->displayName : d->listName;
            list.push_back(EnumOptionEx(d->index, d->displayName, caption, 0, true, d->hostApiCode));
        }
    }
    if (aes67) {
        list.push_back(EnumOptionEx(kAes67HeadingValue, "\tAES67 (AoIP)", "AES67 (AoIP)", 1, false, 0));
        static constexpr struct {
            int32_t value;
            const char* name;
        } kAes67[] = {{-299999, "AES67 Generic"}, {-299998, "AES67 Pavolen"}, {-299997, "AES67 Dante"}};
        for (const auto& e : kAes67) list.push_back(EnumOptionEx(e.value, e.name, e.name, 0, true, 0));
    }
    return list;
}

std::vector<EnumOption> build_jack_port_list(const std::vector<std::string>& portNames) {
    std::vector<EnumOption> list;
    list.reserve(portNames.size());
    for (size_t i = 0; i < portNames.size(); ++i)
        list.emplace_back(static_cast<int32_t>(i), std::to_string(i), portNames[i]);
    return list;
}

std::vector<EnumOption> without_aes67_entries(const std::vector<EnumOption>& list) {
    std::vector<EnumOption> kept;
    for (const EnumOption& o : list)
        if (o.value != kAes67HeadingValue && io_device_kind(o.value) != 3) kept.push_back(o);
    return kept;
}

const std::vector<EnumOption>& ParSet::Input2DeviceList() {
    input2DeviceList = without_aes67_entries(inputDeviceList);
    return input2DeviceList;
}
