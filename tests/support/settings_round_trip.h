#pragma once
// The round trip of the whole settings file, for every section the tree declares: each saved
// item gets a valid value other than its default through its own interface, the update cycle
// runs until nothing changes, the file is written; configparser must read exactly the written
// sections and keys; a fresh model and engine read the file, store to the engine and load from
// it, and then every saved item has the same settings text, every engine field bound to a row
// holds the same bits and the rewritten file is the same byte for byte.
//
// Later section drafts add their items to the tree and this check covers them unchanged; what
// may differ goes into the allow-lists of RoundTripAllowances, each with its reason.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "codec/control/quillex_bridge.h"
#include "engine/block_settings/audio_subchain_settings.h"
#include "engine/instance/common.h"
#include "params/p_bool.h"
#include "params/p_enum.h"
#include "params/p_eq_curve.h"
#include "params/p_string.h"
#include "params/param.h"
#include "params/param_ids.h"
#include "params/param_slider.h"
#include "settings/declarations/parameter_tree.h"
#include "settings/files/settings_file.h"
#include "settings/files/settings_map.h"
#include "settings/lists/device_lists.h"
#include "settings/model.h"
#include "settings/par_set.h"
#include "support/test_support.h"
#include "support/test_engine.h"

namespace roundtrip {

// One registry with its own engine, declared under the given start-up conditions.
struct Instance {
    explicit Instance(const StartupFlags& flags, const TreeBuilders& builders = {}) {
        engine = testsupport::make_test_engine();
        // A codec link, so that the codec's pages (stream, 100 destinations, GPS) are declared.
        codec = std::make_unique<QuillexBridge>(&engine->settings->codec);
        engine->codecLink = codec.get();
        set.AttachEngine(engine.get());
        set.startup = flags;
        // Two sound cards and JACK in the device lists, so that device choices go by name.
        std::vector<SoundDeviceEntry> devices(2);
        for (int i = 0; i < 2; ++i) {
            devices[i].index = i;
            devices[i].displayName = devices[i].listName = i == 0 ? "Studio card (ALSA)" : "USB Codec (ALSA)";
            devices[i].hostApiCode = 8;
            devices[i].hostApiName = "ALSA";
        }
        set.inputDeviceList = set.outputDeviceList = build_device_list(devices);
        build_parameter_tree(set, builders);
    }
    std::vector<Param*> SavedItems() {
        std::vector<Param*> items;
        for (Param* p : set.Params())
            if (p->IsSaved() && p->SettingValueCount() > 0) items.push_back(p);
        return items;
    }
    std::map<Param*, std::vector<std::string>> Texts() {
        std::map<Param*, std::vector<std::string>> texts;
        for (Param* p : SavedItems())
            for (int i = 0; i < p->SettingValueCount(); ++i) texts[p].push_back(p->GetSettingValueText(i));
        return texts;
    }
    ~Instance() {
        if (engine) engine->codecLink = nullptr;
    }
    std::unique_ptr<QuillexBridge> codec;
    testsupport::TestEngine engine;
    Model model;
    ParSet& set = *model.GetParSet();
};

// What the round trip lets differ, each entry with the reason it may.
struct RoundTripAllowances {
    // (section, key) pairs that more than one item writes (they are read back by position): the
    // tree's own are the streaming stereo reductions of phase differences and of separation, and
    // the two microphone balances (stored files name both "Balance").
    std::set<std::pair<std::string, std::string>> sharedKeys{{"Common", "Stream - Reduce stereo to"},
                                                             {"Microphone", "Balance"}};
    // Items whose value cannot be moved off its default through its own interface: the
    // waveform interval (its zoom follows the displays), the close-to-tray answer (no popup gives
    // it options) and the language (only the built-in language where no translation is present).
    std::set<int32_t> fixedItems{PARAM_INPUT_WAVE, PARAM_close_or_tray, PARAM_Language};
    // Items whose option text may be empty: the default skin's.
    std::set<int32_t> emptyValues{PARAM_Skin};
    // Saved items that every load from the engine sets back to a fixed value, whatever the file
    // held: the "External PNR data available" flags of the input's and of the microphone's
    // dehummers (false after every load).
    std::set<int32_t> resetByLoad{PARAM_pnr_new_valid_data_available, PARAM_pnr_new_valid_data_available_MIC};
    // Settings kept for old files that reading a file brings back to their factory value: the
    // changed value is the one old files meant to be updated, and the visibility pass hides the
    // item (the phase rotator's placement choice is shown only above 1024-sample blocks with the
    // rotator on). They come back at their factory value, and their lines are left out of the
    // comparison of the rewritten file.
    std::set<int32_t> autoUpdated{PARAM_PhaseRotator_EARLY};
};

// The lines of a settings file without those of the named settings.
inline std::string without_lines(const std::string& text, const std::set<std::string>& names) {
    std::string out, line;
    std::istringstream in(text);
    while (std::getline(in, line))
        if (!names.count(line.substr(0, line.find('=')))) out += line + "\n";
    return out;
}

// The text the round trip gives a text item: every character a settings file must carry.
inline std::string round_trip_text(bool lineBreaks) {
    return lineBreaks ? std::string("  a=b %d [x] ; #\nsecond = line  ") : std::string("  a=b %d [x] ; # c  ");
}

// Gives the item a valid value other than the one it holds, through the interface an operator
// uses: a slider at 0.37 (0.63 when 0.37 gives the same value), the switch turned over, the
// next option of a list, a text typed in. False when nothing changed.
inline bool change_through_own_interface(Param* p) {
    const std::string before = p->SettingValueCount() > 0 ? p->GetSettingValueText(0) : std::string();
    if (auto* curve = dynamic_cast<PPeq*>(p)) {
        // Every point of a curve, each through its own slider.
        for (int i = 0; i < curve->SettingValueCount(); ++i) curve->SetPointSliderPosition(i, 0.37f);
    } else if (auto* b = dynamic_cast<PBool*>(p)) {
        b->SetAndNotify(!b->GetValue(kValueCurrent));
    } else if (auto* e = dynamic_cast<PEnum*>(p)) {
        const int n = e->OptionCount();
        const EnumOption* options = e->Options();
        for (int i = 0; i < n && options; ++i)
            if (options[i].value != e->GetValue(kValueCurrent) && e->SetAndNotify(options[i].value)) break;
    } else if (auto* s = dynamic_cast<PString*>(p)) {
        s->SetFieldText(round_trip_text(s->supportsNewline.load()).c_str(), true);
    } else if (auto* slider = dynamic_cast<ParamSlider*>(p)) {
        slider->SetSliderPos(0.37f);
        if (p->GetSettingValueText(0) == before) slider->SetSliderPos(0.63f);
    }
    return p->SettingValueCount() > 0 && p->GetSettingValueText(0) != before;
}

// Update cycles until no saved item's text changes; the number of cycles run (6: never quiet).
inline int update_until_quiet(Instance& in) {
    for (int cycle = 1; cycle <= 5; ++cycle) {
        const auto before = in.Texts();
        in.model.UpdateParSet();
        if (in.Texts() == before) return cycle;
    }
    return 6;
}

// "section<TAB>key<TAB>value" per option as configparser (RawConfigParser, '=' only, no
// interpolation, no comment prefixes, keys as written) reads the file; values trimmed, line
// feeds as "\n" and backslashes doubled. One line "ERROR ..." when it cannot read the file.
inline std::vector<std::string> configparser_lines(const std::string& path) {
    const std::string script =
        "import configparser,sys\n"
        "c=configparser.RawConfigParser(delimiters=('=',),comment_prefixes=(),inline_comment_prefixes=None,"
        "interpolation=None,strict=False)\n"
        "c.optionxform=str\n"
        "try:\n"
        "  c.read(sys.argv[1],encoding='utf-8')\n"
        "except Exception as x:\n"
        "  print('ERROR',type(x).__name__); sys.exit(0)\n"
        "for s in c.sections():\n"
        "  for k,v in c.items(s):\n"
        "    print('%s\\t%s\\t%s'%(s,k,v.strip().replace('\\\\','\\\\\\\\').replace('\\n','\\\\n')))\n";
    const std::string out = testsupport::python_output(script, path);
    std::vector<std::string> lines;
    for (size_t at = 0; at < out.size();) {
        size_t end = out.find('\n', at);
        if (end == std::string::npos) end = out.size();
        lines.push_back(out.substr(at, end - at));
        at = end + 1;
    }
    return lines;
}

// The same lines from the written map: the last value of a repeated key, as configparser keeps.
inline std::vector<std::string> expected_configparser_lines(const SettingsMap& map) {
    auto trim = [](const std::string& v) {
        const size_t a = v.find_first_not_of(" \t");
        if (a == std::string::npos) return std::string();
        return v.substr(a, v.find_last_not_of(" \t") - a + 1);
    };
    auto escape = [](const std::string& v) {
        std::string out;
        for (char c : v) {
            if (c == '\\')
                out += "\\\\";
            else if (c == '\n')
                out += "\\n";
            else
                out += c;
        }
        return out;
    };
    std::vector<std::string> lines;
    for (const SettingsSection& s : map.Sections()) {
        if (s.name.empty()) continue;
        std::vector<std::string> keys;
        std::map<std::string, std::string> last;
        for (const SettingsLine& l : s.lines) {
            if (!last.count(l.key)) keys.push_back(l.key);
            // Inner lines lose their leading blanks in configparser, as do the values.
            std::string value;
            for (size_t at = 0; at <= l.value.size();) {
                size_t end = l.value.find('\n', at);
                if (end == std::string::npos) end = l.value.size();
                if (!value.empty() || at > 0) value += '\n';
                value += trim(l.value.substr(at, end - at));
                at = end + 1;
            }
            last[l.key] = trim(value);
        }
        for (const std::string& k : keys) lines.push_back(s.name + "\t" + k + "\t" + escape(last[k]));
    }
    return lines;
}

// Texts may be empty, and so may the stored choice of a list that the program fills at run time
// (devices, ports, network interfaces) while the list is still empty.
inline bool may_write_empty(Param* p) {
    auto* list = dynamic_cast<PEnum*>(p);
    return dynamic_cast<PString*>(p) || (list && list->OptionCount() == 0 && list->unknownAllowed);
}

// Every saved item writes a value (texts may be empty), and every name once per section.
inline void expect_values_and_own_names(Instance& in, const RoundTripAllowances& allow, const char* when) {
    std::map<std::pair<std::string, std::string>, int> names;
    for (Param* p : in.SavedItems()) {
        const char* title = p->GetAltName() && p->GetAltName()[0] ? p->GetAltName() : "Settings";
        for (int i = 0; i < p->SettingValueCount(); ++i) {
            if (!may_write_empty(p) && !allow.emptyValues.count(p->id)) {
                EXPECT_FALSE(p->GetSettingValueText(i).empty())
                    << when << ": item " << p->id << " (" << p->GetSettingName(i) << ") writes no value";
            }
            const std::pair<std::string, std::string> name{title, p->GetSettingName(i)};
            if (++names[name] == 2 && !allow.sharedKeys.count(name))
                ADD_FAILURE() << when << ": [" << title << "] " << name.second << " names two values";
        }
    }
}

// The round trip under one set of start-up conditions; failures name the item.
inline void check_round_trip(const StartupFlags& flags, const std::string& folder,
                             const RoundTripAllowances& allow = {}, const TreeBuilders& builders = {}) {
    Instance first(flags, builders);
    std::vector<Param*> items = first.SavedItems();
    ASSERT_FALSE(items.empty());
    expect_values_and_own_names(first, allow, "factory values");
    std::map<int32_t, std::string> factoryTexts;
    for (int32_t id : allow.autoUpdated)
        if (Param* p = first.set.GetParam(id)) factoryTexts[id] = p->GetSettingValueText(0);
    for (Param* p : items)
        if (!allow.fixedItems.count(p->id) && !allow.resetByLoad.count(p->id) &&
            !(may_write_empty(p) && !dynamic_cast<PString*>(p))) {
            EXPECT_TRUE(change_through_own_interface(p))
                << "item " << p->id << " (" << p->GetSettingName(0) << ") kept its value";
        }
    EXPECT_LE(update_until_quiet(first), 5) << "the update cycle does not settle";

    const std::string path = folder + "/round_trip.kzs";
    std::remove(path.c_str());
    ASSERT_EQ(save_settings_file(&first.set, path.c_str(), ID_SAVE_TOTALINI, 0, 1, -1), kSaveDone);
    const std::string text = testsupport::read_file(path);
    const SettingsMap written = SettingsMap::Parse(text);

    expect_values_and_own_names(first, allow, "changed values");
    // Repeated keys only where allowed.
    const std::set<std::pair<std::string, std::string>>& shared = allow.sharedKeys;
    for (const SettingsSection& s : written.Sections()) {
        std::set<std::string> seen;
        for (const SettingsLine& l : s.lines)
            if (!seen.insert(l.key).second) {
                EXPECT_TRUE(shared.count({s.name, l.key})) << "[" << s.name << "] " << l.key << " twice";
            }
    }
    if (::access("/usr/bin/python3", X_OK) == 0) {
        EXPECT_EQ(configparser_lines(path), expected_configparser_lines(written)) << text;
    }

    Instance second(flags, builders);
    ASSERT_EQ(LoadKzs(&second.set, 0, path.c_str(), ID_SAVE_TOTALINI, TwoByteFlags{}, -1), kLoadDone);
    second.set.StoreToEngine();
    second.set.LoadFromEngine();
    const auto expected = first.Texts();
    const auto got = second.Texts();
    // An old-files-only setting that the read leaves hidden comes back at its factory value; one
    // that the other changed values show is compared like every other.
    std::set<std::string> updatedNames;
    std::set<int32_t> updated;
    for (int32_t id : allow.autoUpdated)
        if (Param* p = first.set.GetParam(id)) {
            Param* other = second.set.GetParam(id);
            ASSERT_NE(other, nullptr) << id;
            if (other->visible.load()) continue;
            updated.insert(id);
            updatedNames.insert(p->GetSettingName(0));
            EXPECT_EQ(other->GetSettingValueText(0), factoryTexts[id])
                << "item " << id << " was not updated to its factory value";
        }
    for (const auto& [item, texts] : expected) {
        if (updated.count(item->id)) continue;
        Param* other = second.set.GetParam(item->id);
        ASSERT_NE(other, nullptr) << item->id;
        auto it = got.find(other);
        ASSERT_NE(it, got.end()) << item->id;
        EXPECT_EQ(it->second, texts) << "item " << item->id << " (" << item->GetSettingName(0) << ")";
    }
    // Every engine field bound to a row holds the same bits in both engines.
    for (const WalkStep& step : first.set.WalkRecord()) {
        const SectionRow& row = *step.row;
        if (!row_has_engine(row) || !step.item->IsSaved() || updated.count(step.id)) continue;
        const void* a = row_engine_field(row, *first.engine, step.number - 1, step.inner);
        const void* b = row_engine_field(row, *second.engine, step.number - 1, step.inner);
        if (!a || !b) continue;
        size_t size = 0;
        switch (row.width) {
            case FieldWidth::Byte:
            case FieldWidth::AtomicByte: size = 1; break;
            case FieldWidth::Int32:
            case FieldWidth::AtomicFloat:
            case FieldWidth::AtomicInt32: size = 4; break;
            case FieldWidth::Natural:
                switch (row.cls) {
                    case RowClass::Bool: size = 1; break;
                    case RowClass::Int:
                    case RowClass::Hex:
                    case RowClass::Dec: size = 8; break;
                    case RowClass::String: size = std::strlen(static_cast<const char*>(a)) + 1; break;
                    default: size = 4; break;
                }
                break;
        }
        EXPECT_EQ(std::memcmp(a, b, size), 0) << "engine field of item " << step.id;
    }
    const std::string again = folder + "/round_trip_again.kzs";
    std::remove(again.c_str());
    ASSERT_EQ(save_settings_file(&second.set, again.c_str(), ID_SAVE_TOTALINI, 0, 1, -1), kSaveDone);
    EXPECT_EQ(without_lines(testsupport::read_file(again), updatedNames), without_lines(text, updatedNames))
        << "the rewritten file differs";
}

}  // namespace roundtrip
