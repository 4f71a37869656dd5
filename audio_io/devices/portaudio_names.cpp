/*
 * Turns PortAudio device indexes into texts for a device list and into small numeric codes. The
 * name queries of both directions run through make_names, which fills the calling thread's
 * buffers, probes the sample rates and lets portaudio_rate_list put them into words. Index checks
 * rest on portaudio_device_count, so PortAudio must be initialised first; until then the count is
 * 0 and each index from 0 upwards is refused. The two byte-level helpers at the end work without
 * PortAudio.
 */
#include "audio_io/devices/portaudio_names.h"

#include <portaudio.h>

#include <cstring>

namespace {

constexpr int kNameSize = 256;
constexpr double kRates[8] = {32000, 44100, 48000, 88200, 96000, 128000, 176400, 192000};
constexpr const char* kRateTexts[8] = {"32", "44.1", "48", "88.2", "96", "128", "176.4", "192"};
constexpr unsigned kAllRates = 0xFF;

struct NameBuffers {
    char raw[kNameSize];
    char display[kNameSize];
    char list[kNameSize];
};
// One set per direction, so the input and the output names of a device can be held side by side on
// one thread.
thread_local NameBuffers t_names[2];

// Cuts the text silently once 255 characters are in the buffer. The buffer must already hold a
// terminated string and be kNameSize bytes long, since the end is found with strlen.
void append(char* buf, const char* text) {
    size_t n = std::strlen(buf);
    while (n < kNameSize - 1 && *text) buf[n++] = *text++;
    buf[n] = '\0';
}

void copy(char* buf, const char* text) {
    buf[0] = '\0';
    append(buf, text);
}

bool make_names(int direction, int index, const char** rawName, const char** displayName, const char** listName) {
    NameBuffers& b = t_names[direction];
    b.raw[0] = b.display[0] = b.list[0] = '\0';
    if (rawName) *rawName = nullptr;
    if (displayName) *displayName = nullptr;
    if (listName) *listName = nullptr;
    // Index -1 passes this check, but PortAudio has no device info for it, so it ends in the error
    // branch below.
    if (index < -1 || index >= portaudio_device_count(direction)) {
        copy(b.display, "Error: Invalid DeviceID");
        if (displayName) *displayName = b.display;
        return true;
    }
    const PaDeviceInfo* dev = Pa_GetDeviceInfo(index);
    const PaHostApiInfo* api = dev ? Pa_GetHostApiInfo(dev->hostApi) : nullptr;
    if (!dev || !api) {
        copy(b.raw, "Error - could not read sound card information!");
        copy(b.display, b.raw);
        if (rawName) *rawName = b.raw;
        if (displayName) *displayName = b.display;
        return false;
    }
    unsigned mask = 0;
    // ALSA devices are not probed: they count as accepting all eight rates, so their list name
    // carries no rate text.
    if (api->type == paALSA) {
        mask = kAllRates;
    } else if ((direction == 0 ? dev->maxInputChannels : dev->maxOutputChannels) > 0) {
        PaStreamParameters p{};
        p.device = index;
        // The probe asks for two channels of 32-bit float, so a bit in the mask means that the
        // rate works in just that format. A device without channels in this direction is not
        // probed and keeps mask 0.
        p.channelCount = 2;
        p.sampleFormat = paFloat32;
        p.suggestedLatency = direction == 0 ? dev->defaultLowInputLatency : dev->defaultLowOutputLatency;
        p.hostApiSpecificStreamInfo = nullptr;
        for (int k = 0; k < 8; ++k) {
            const PaError e = direction == 0 ? Pa_IsFormatSupported(&p, nullptr, kRates[k])
                                             : Pa_IsFormatSupported(nullptr, &p, kRates[k]);
            if (e == paFormatIsSupported) mask |= 1u << k;
        }
    }
    const char* name = dev->name ? dev->name : "";
    copy(b.raw, name);
    copy(b.display, name);
    clean_device_name_bytes(b.list, name, kNameSize - 1);
    const char* cut = direction == 0 ? " - Input" : " - Output";
    // Cuts the direction out of the middle and closes the gap; the + 1 moves the terminator along.
    // "Mic - Input 2" becomes "Mic 2".
    if (char* at = std::strstr(b.list, cut)) std::memmove(at, at + std::strlen(cut), std::strlen(at + std::strlen(cut)) + 1);
    const char* apiName = api->name ? api->name : "";
    append(b.display, " (");
    append(b.display, apiName);
    append(b.display, ")");
    // The bracket stays open here so that the rates can follow the host interface inside it, as in
    // "Mic (MME 44.1 - 96 kHz)".
    append(b.list, " (");
    append(b.list, apiName);
    if (rawName) *rawName = b.raw;
    if (displayName) *displayName = b.display;
    if (listName) *listName = b.list;
    if (mask == 0) {
        append(b.list, " (UNSUPPORTED)");
        return false;
    }
    if (mask != kAllRates) {
        char rates[kNameSize];
        portaudio_rate_list(mask, rates, kNameSize);
        append(b.list, rates);
    }
    append(b.list, ")");
    return true;
}

}  // namespace

void portaudio_rate_list(unsigned mask, char* out, int size) {
    if (size <= 0) return;
    char buf[kNameSize] = {};
    int runStart = -1;
    bool first = true;
    // Runs one step past the last bit, where set is false, so that a run reaching 192 kHz is
    // closed as well. Bits 1 to 4 give " 44.1 - 96 kHz"; bits 1, 2 and 4 give " 44.1, 48, 96 kHz".
    for (int k = 0; k <= 8; ++k) {
        const bool set = k < 8 && (mask & (1u << k));
        if (set && runStart < 0) {
            runStart = k;
            append(buf, first ? " " : ", ");
            append(buf, kRateTexts[k]);
            first = false;
        } else if (!set && runStart >= 0) {
            const int length = k - runStart;
            if (length == 2) {
                append(buf, ", ");
                append(buf, kRateTexts[k - 1]);
            } else if (length >= 3) {
                append(buf, " - ");
                append(buf, kRateTexts[k - 1]);
            }
            runStart = -1;
        }
    }
    append(buf, " kHz");
    std::strncpy(out, buf, static_cast<size_t>(size - 1));
    // strncpy leaves a text that fills the space unterminated, so the end is set by hand.
    out[size - 1] = '\0';
}

bool portaudio_input_names(int index, const char** rawName, const char** displayName, const char** listName) {
    return make_names(0, index, rawName, displayName, listName);
}

bool portaudio_output_names(int index, const char** rawName, const char** displayName, const char** listName) {
    return make_names(1, index, rawName, displayName, listName);
}

bool portaudio_device_display_name(int direction, int index, const char** displayName, const char** listName) {
    if (direction == 0) return portaudio_input_names(index, nullptr, displayName, listName);
    if (direction == 1) return portaudio_output_names(index, nullptr, displayName, listName);
    if (displayName) *displayName = nullptr;
    if (listName) *listName = nullptr;
    return false;
}

// The count covers the devices of both directions, because PortAudio numbers them in one list; the
// direction is only checked. A negative result is a PortAudio error and counts as no devices.
int portaudio_device_count(int direction) {
    if (static_cast<unsigned>(direction) > 1u) return 0;
    const PaDeviceIndex n = Pa_GetDeviceCount();
    return n < 0 ? 0 : n;
}

int portaudio_host_api_code(int direction, int index) {
    // 15 answers for a bad direction, a bad index and an unlisted host interface alike.
    if (static_cast<unsigned>(direction) > 1u) return 15;
    if (index < -1 || index >= portaudio_device_count(direction)) return 15;
    const PaDeviceInfo* dev = Pa_GetDeviceInfo(index);
    const PaHostApiInfo* api = dev ? Pa_GetHostApiInfo(dev->hostApi) : nullptr;
    if (!api) return 15;
    switch (api->type) {
        case paDirectSound: return 0;
        case paASIO: return 1;
        case paSoundManager: return 2;
        case paCoreAudio: return 3;
        case paOSS: return 4;
        case paALSA: return 5;
        case paAL: return 6;
        case paBeOS: return 7;
        case paWDMKS: return 8;
        case paJACK: return 9;
        case paWASAPI: return 10;
        case paAudioScienceHPI: return 11;
        case paMME: return 14;
        default: return 15;
    }
}

// "Mic (USB)" gives the bytes of "USB)", 0x55534229. A name without a bracket is read from its
// start, and a text shorter than four bytes gives a smaller number, not a padded one.
int32_t device_name_code(const char* name) {
    if (!name) return 0;
    const char* open = std::strchr(name, '(');
    const char* text = open ? open + 1 : name;
    uint32_t code = 0;
    for (int i = 0; i < 4 && text[i]; ++i) code = code * 256u + static_cast<unsigned char>(text[i]);
    return static_cast<int32_t>(code);
}

// The output never grows longer than the source part read, so out needs room for limit + 1 bytes.
void clean_device_name_bytes(char* out, const char* source, int limit) {
    int o = 0;
    for (int i = 0; i < limit && source[i]; ++i) {
        const unsigned char c = static_cast<unsigned char>(source[i]);
        if (c == 0xC5) {
            // A lead byte whose partner is missing or lies beyond the limit is dropped, so no half
            // sequence is left at the end.
            if (i + 1 >= limit || !source[i + 1]) break;
            const unsigned char n = static_cast<unsigned char>(source[++i]);
            out[o++] = n == 0x2C ? 'l' : n == 0x3E ? 's' : static_cast<char>(n);
            continue;
        }
        out[o++] = static_cast<char>(c);
    }
    out[o] = '\0';
}
