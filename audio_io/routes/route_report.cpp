/*
 * Puts the state of the route slots into words and prints a line once a state has changed and
 * settled. Update asks Describe for a slot's line, takes its Key as the identity of the state and
 * holds that as pending until it has lasted kSettleNs. A printed key becomes the slot's shown key,
 * which keeps an unchanged state from being printed again. The Slot entries carry this from call
 * to call, so nowNs has to come from one clock that moves forward.
 */
#include "audio_io/routes/route_report.h"

#include <cctype>
#include <cstdio>

#include "audio_io/aoip/pavolen_input_device.h"
#include "audio_io/routes/instance_audio_route.h"
#include "audio_io/routes/sc_audio_interface.h"
#include "platform/program_paths.h"

namespace {

// The routes reported, by route slot.
const char* route_name(int slot) {
    switch (slot) {
        case 0: return "Input";
        case 1: return "Input 2";
        case 2: return "Normal output";
        case 3: return "Low latency output";
        case 4: return "FM output";
        default: return nullptr;
    }
}

std::string text_of(const char* field) {
    char out[kScTextSize];
    sc_copy_text(out, field, kScTextSize);
    return out;
}

}  // namespace

std::string RouteReport::Describe(InstanceAudioRoute& route, int slot) {
    const char* name = route_name(slot);
    if (!name) return {};
    const std::string prefix = std::string(name) + ": ";
    // The Input has no off state here: slot 0 goes on to its device whatever its enabled setting
    // says.
    if (slot != 0 && !route.slots[slot].enabled.old_) return prefix + "off";
    SubtargetBase* t = route.Subtarget(slot, 0);
    if (!t) return {};
    SCDeviceBase* d = t->device;
    const char* deviceName = d ? d->GetName() : nullptr;
    std::string device = deviceName && *deviceName ? std::string(deviceName) : std::string("the chosen device");
    // An audio-over-IP input is named by its stream, and says when the stream is lost.
    const SCPavolenInputDevice* stream = d ? d->AsPavolenInputDevice() : nullptr;
    if (stream) device = stream->StreamName();
    // The route's own status comes before the device's, and both before the started state, so a
    // reason for failure is not hidden behind a device name.
    if (sc_has_text(t->statusText)) return prefix + text_of(t->statusText) + " - retrying";
    if (!d) return {};
    if (sc_has_text(d->statusText)) return prefix + device + " - " + text_of(d->statusText) + " - retrying";
    if (stream && d->started.old_ && !stream->Receiving())
        return prefix + device + " - no packets: the stream is lost, waiting for it";
    if (d->started.old_) return prefix + device;
    // A card that the sound library does not list (no name, or no channels in this direction)
    // never opens: the route keeps binding it again.
    SCInputDevice* in = d->AsInputDevice();
    SCOutputDevice* out = d->AsOutputDevice();
    const int channels = slot < 2 ? (in ? in->hardwareChannels.load() : 0) : (out ? out->hardwareChannels.load() : 0);
    if (!deviceName || channels <= 0) return prefix + "Sound card not detected - retrying";
    return {};
}

std::string RouteReport::Key(const std::string& line) {
    std::string key;
    for (char c : line)
        if (!std::isdigit(static_cast<unsigned char>(c))) key += c;
    return key;
}

std::string RouteReport::NextStep(int32_t instance) {
    ProgramPaths paths{};
    resolve_program_paths(paths, instance);
    return std::string(
               "Next step: no sound device serves the input. To try the program without one, follow \"Try it "
               "without a sound card\" in README.md; devices are chosen in ") +
           paths.settings_path + "; Ctrl-C quits and saves the settings.";
}

void RouteReport::Update(InstanceAudioRoute& route, int64_t nowNs) {
    bool printed = false;
    for (int slot = 0; slot < kScRouteSlots; ++slot) {
        const std::string line = Describe(route, slot);
        Slot& s = slots_[slot];
        const std::string key = Key(line);
        // A new key restarts the wait, the empty key of a device still opening included: a state
        // seen at 0.0 s and replaced at 0.6 s is not printed, and its successor is due at 1.6 s at
        // the earliest.
        if (key != s.pending) {
            s.pending = key;
            s.since = nowNs;
        }
        if (line.empty() || key == s.shown || nowNs - s.since < kSettleNs) continue;
        // A route that was never reported on is not reported off.
        if (s.shown.empty() && line.size() > 5 && line.compare(line.size() - 5, 5, ": off") == 0) continue;
        s.shown = key;
        std::printf("%s\n", line.c_str());
        printed = true;
        // The first Input line uses up the one chance for the hint, which follows only if that
        // line ends in the 11 characters of " - retrying".
        if (slot == 0 && !inputReported_) {
            inputReported_ = true;
            if (line.size() > 11 && line.compare(line.size() - 11, 11, " - retrying") == 0)
                std::printf("%s\n", NextStep(route.instance).c_str());
        }
    }
    // Output to a pipe or a file is buffered in blocks, so without the flush the lines would show
    // up late.
    if (printed) std::fflush(stdout);
}
