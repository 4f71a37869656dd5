/*
 * Holds the fixed list of section names and turns it into ParamNames records, which callers fetch
 * by position. The first access builds all records once, and later accesses reuse them. The search
 * works on the raw texts instead, so it needs no build, and the position it returns is the index
 * the record access takes. Moving an entry therefore changes the index of its neighbours.
 */
#include "settings/declarations/section_names.h"

#include <array>
#include <cstring>
#include <mutex>

namespace {

// The table below must have exactly kSectionNameCount entries: a shorter one would end in pairs
// whose first is null, and the search hands first to strcmp.
struct NamePair {
    const char* first;
    const char* second;  // null: no second name
};

// In file order. The bass harmonics block's section is "Bassharlundzer" wherever its
// builder calls it "Basstolvenzer": one text for one file section.
constexpr NamePair kNames[kSectionNameCount] = {
    {"User rights", nullptr},
    {"Quick adjust", nullptr},
    {"Presets", nullptr},
    {"Multiple instances", nullptr},
    {"Web interface", nullptr},
    {"Soundcard - Input", nullptr},
    {"Soundcard - Input 2", nullptr},
    {"Soundcard - Normal output", nullptr},
    {"Low latency output", nullptr},
    {"Input sound card", nullptr},
    {"Demodulated output sound card", nullptr},
    {"FM output sound card", nullptr},
    {"ASIO", nullptr},
    {"Varnok Quillex", nullptr},
    {"Varnok Quillex Decoder", nullptr},
    {"AM Reprocessor", nullptr},
    {"Quillex RDS override", nullptr},
    {"I/O self test", nullptr},
    {"Output stream", nullptr},
    {"Streaming/DAB/HD", "Lossy compression output optimization"},
    {"BrastelZQV Configuration", "Orlavex Configuration"},
    {"Skin and sizes", nullptr},
    {"Global processing settings", "Common"},
    {"Watermarking", nullptr},
    {"Polling", "Orlavex Dynamic Settings"},
    {"Direct soundcard access", "FM Transmitter"},
    {"Direct soundcard access", nullptr},
    {"FM SCA", "Side Channels"},
    {"FM Transmitter", nullptr},
    {"FM Transmitter", "Common"},
    {"AM Transmitter", nullptr},
    {"HD", nullptr},
    {"BS412", nullptr},
    {"FM Transmitter", "BS412"},
    {"BS412", "Singleband Compressor"},
    {"Composite Clipper", "BS412"},
    {"FM Analyzer", nullptr},
    {"Speech Detection", nullptr},
    {"Vizuror Idiravev 2", nullptr},
    {"AGC", "Pre Compressor"},
    {"AGC Bass (DEPRECATED)", "Pre Compressor Bass"},
    {"Post Agc Compressor", nullptr},
    {"Phase Rotator", nullptr},
    {"Phase Equalizer", nullptr},
    {"Spectrum Correction", nullptr},
    {"Spectrum Bass Correction", nullptr},
    {"Low Level Boost", nullptr},
    {"Stereo", nullptr},
    {"Stereo Delay", nullptr},
    {"Stereo L-R Reverb", nullptr},
    {"Channel Delay", nullptr},
    {"Equalizer", nullptr},
    {"Multiband Compressor", nullptr},
    {"Multiband Compressor 1", "Multiband Compressor 3"},
    {"Multiband Compressor 2", "Multiband Compressor 5"},
    {"Dezedere Rediv", nullptr},
    {"Highs Exciter", nullptr},
    {"Singleband Compressor 2", nullptr},
    {"Singleband Compressor", nullptr},
    {"Voza Ziri", nullptr},
    {"Bass Boost", nullptr},
    {"Bass Clipper", nullptr},
    {"Bass Exciter", nullptr},
    {"Vudadororeza", nullptr},
    {"Bassharlundzer", nullptr},
    {"Bandpass Filter", "Output Filter"},
    {"Final Limiter", nullptr},
    {"Clipper", "Common"},
    {"Clipper", "Lossy compression output optimization"},
    {"Dadiruzadud", nullptr},
    {"Callivar", nullptr},
    {"DeReverb", nullptr},
    {"Noise Gate", nullptr},
    {"FM Hiss", nullptr},
    {"PNR", nullptr},
    {"Zivirazid", nullptr},
    {"Dequantizer", nullptr},
    {"Microphone", nullptr},
    {"Microphone - Devovodi", nullptr},
    {"Microphone - DeReverb", nullptr},
    {"Microphone - Noise gate", nullptr},
    {"Microphone - AGC", nullptr},
    {"Microphone - Multiband compressor", nullptr},
    {"Microphone - Singleband Compressor", nullptr},
    {"Divuz", nullptr},
    {"Preset info", nullptr},
    {"Recent presets", nullptr},
};

// A function-local static is constructed on first call, so the records can be used while other
// files' globals are still being initialised.
std::array<ParamNames, kSectionNameCount>& records() {
    static std::array<ParamNames, kSectionNameCount> built;
    return built;
}

std::once_flag built_once;

void fill() {
    // Record i comes from pair i, which keeps search results and record indexes in step.
    for (int i = 0; i < kSectionNameCount; ++i) make_param_names(records()[i], kNames[i].first, kNames[i].second);
}

}  // namespace

// With call_once, threads that arrive during the build wait until it is finished. If fill throws,
// the flag stays unset and the next call tries again.
void build_section_names() { std::call_once(built_once, fill); }

// The reference stays valid because the array is static and never resized; Row::in relies on such
// lasting records, since it keeps the address.
const ParamNames& section_names(int index) {
    build_section_names();
    // A negative index becomes a huge size_t, so at() throws std::out_of_range for it just as for
    // one past the end.
    return records().at(static_cast<size_t>(index));
}

const char* section_title(int index) { return section_names(index).Chosen(); }

// Both names must match exactly, including case, because first names repeat. For "Direct soundcard
// access" with a null second, entry 25 is passed over since it has a second name, and 26 is
// returned. The argument first must not be null.
int find_section_names(const char* first, const char* second) {
    for (int i = 0; i < kSectionNameCount; ++i) {
        const NamePair& n = kNames[i];
        if (std::strcmp(n.first, first) != 0) continue;
        // Drops pairs where just one side has a second name, so the strcmp below gets two real
        // strings.
        if ((n.second == nullptr) != (second == nullptr)) continue;
        if (second && std::strcmp(n.second, second) != 0) continue;
        return i;
    }
    // Test for this before calling section_names, which throws on -1.
    return -1;
}
