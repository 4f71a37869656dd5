// Every number and switch kind written to a settings file and read into a fresh registry
// comes back with identical values.
#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <fstream>
#include <limits>
#include <map>
#include <sstream>

#include "numbers_test_support.h"
#include "support/test_support.h"

using namespace numtest;

namespace {

// One parameter of every kind, with distinct names.
struct Declared {
    PBool* on;
    // Declared as a parameter that is not saved, so after a reload it must still hold its starting
    // value of false.
    PBool* lamp;
    PFloat* gain;
    PFloat* off;
    PFloat* ratio;
    PFloatDb* db;
    PFloatRev* rev;
    PFloatInvDisp* inv;
    PTilt* tilt;
    PInt* wide;
    PDec* dec;
    PHex* hex;
    PHex* hexShort;
    PListManager* list;
};

Declared declare_all(Model& m) {
    Declared d{};
    auto names = [](const char* n) { return names_of(n); };
    d.on = declare<PBool>(m, pool(m), 10, false, 0, key_of(), names("S"), names("On"), labels("On|%s"), false);
    d.lamp = declare<PBool>(m, pool(m), 11, false, 2, key_of(), names("S"), names("Lamp"), labels("Lamp|%s"), false);
    d.gain = declare<PFloat>(m, pool(m), 12, TYPE_FLOAT, 2, -FLT_MAX, FLT_MAX, 0.01f, 1.0f, 1.0f, 1.0f, key_of(),
                             names("S"), names("Gain"), labels("Gain|%.2f"), false, false);
    d.off = declare<PFloat>(m, pool(m), 13, TYPE_FLOAT, 0, 20.0f, 20000.0f, 1.0f, 100.0f, 3.0f, 1.0f, key_of(),
                            names("S"), names("Highpass"), labels("Highpass|%.0f Hz"), false, false);
    // Zero lies below the minimum of 20, so it is valid here only as the special value. A reload
    // has to keep it as zero and not lift it to 20.
    d.off->SetLowSpecialValue("off", 0.0f);
    d.ratio = declare<PFloat>(m, pool(m), 14, TYPE_FLOAT, 1, 0.25f, 4.0f, 0.1f, 1.0f, 1.0f, 1.0f, key_of(),
                              names("S"), names("Ratio"), labels("Ratio|%c %.1f"), false, true);
    d.db = declare<PFloatDb>(m, pool(m), 15, 1, key_of(), 0.0f, 1.0f, 0.01f, 1.0f, 1.0f, 1.0f, 1.0f, names("S"),
                             names("Level"), labels("Level|%.1f dB"));
    d.rev = declare<PFloatRev>(m, pool(m), 16, 0, key_of(), 1.0f, 1000.0f, 1.0f, 10.0f, 5.0f, 1.0f, names("S"),
                               names("Reciprocal"), labels("R|%.0f"));
    d.inv = declare<PFloatInvDisp>(m, pool(m), 17, 1, key_of(), 0.0001f, 0.1f, 0.0001f, 0.001f, 1.0f, 1.0f, 1000.0f,
                                   names("S"), names("Time"), labels("Time|%.1f ms (%.0f Hz)"));
    d.tilt = declare<PTilt>(m, pool(m), 18, 6, key_of(), 5.0f, 50.0f, 5.0f, names("S"), names("Tilt"),
                            labels("Tilt|%s"), nullptr);
    // The range covers the whole of int64_t, so the minimum set later leaves no room for a sign
    // error or for a detour through a float.
    d.wide = make_int(m, 19, std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::max(), 0);
    d.dec = declare<PDec>(m, pool(m), 20, 18, 0, key_of(), names("S"), names("Dec"), labels("Dec|%lld"));
    d.hex = declare<PHex>(m, pool(m), 21, 16, 0, key_of(), names("S"), names("Hex"), labels("Hex|%llX"));
    d.hexShort = declare<PHex>(m, pool(m), 22, 6, 0, key_of(), names("S"), names("Hex6"), labels("Hex|%llX"));
    d.list = declare<PListManager>(m, pool(m), 23, 1, 0, 16, 1, 1, key_of(), names("S"), names("Entries"),
                                   "Entries|%d", nullptr, nullptr, nullptr);
    return d;
}

// Writes one name=value line for each setting value. Binary mode keeps the line ends as a bare
// newline on every platform, and truncation removes what an earlier run left in the file.
void write_settings(ParSet& set, const std::string& path) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    for (Param* p : set.Params()) {
        if (!p->IsSavedInScope(-1)) continue;
        for (int i = 0; i < p->SettingValueCount(); ++i)
            out << p->GetSettingName(i) << '=' << p->GetSettingValueText(i) << '\n';
    }
}

// Applies the lines of a file to the parameters of the set and returns how many were applied.
// Lines without an equals sign or with an unknown name are skipped and not counted.
int read_settings(ParSet& set, const std::string& path) {
    std::map<std::string, Param*> byName;
    // Only the first setting name is indexed, and a repeated name would replace the earlier entry,
    // so the declared names must differ.
    for (Param* p : set.Params()) byName[p->GetSettingName(0)] = p;
    std::ifstream in(path, std::ios::binary);
    std::string line;
    int applied = 0;
    while (std::getline(in, line)) {
        // Without an equals sign this is npos, and the lookup then uses the whole line. The npos
        // test below has to come before eq + 1 is used, because that sum would wrap to 0.
        const size_t eq = line.find('=');
        auto it = byName.find(line.substr(0, eq));
        if (eq == std::string::npos || it == byName.end()) continue;
        // The value starts after the first equals sign, so further ones stay part of its text.
        it->second->SetFromSettingText(0, line.c_str() + eq + 1);
        ++applied;
    }
    return applied;
}

// Comparing the bit patterns also tells 0.0 from -0.0, which an ordinary float comparison treats
// as equal.
uint32_t bits(float f) { return std::bit_cast<uint32_t>(f); }

TEST(SaveReloadTest, EveryKindReadsBackIdentically) {
    testsupport::TempDir dir;
    const std::string path = dir.file("settings.ini");

    Model first;
    Declared a = declare_all(first);
    a.on->SetValue(true);
    a.lamp->SetValue(true);  // a status lamp is not written
    a.gain->SetValue(0.1f);
    a.off->SetValue(0.0f);
    a.ratio->SetValue(1.0f / 3.0f);
    // Taking the value from a slider fraction gives a float that is unlikely to be a short
    // decimal, which makes the text conversion work harder than a round number would.
    a.db->SetValue(a.db->FractionToValue(0.377f));
    a.rev->SetValue(a.rev->FractionToValue(0.61f));
    // The label shows this as 12.3 ms, which would read back as 0.0123, so the settings text must
    // carry more digits than the label.
    a.inv->SetValue(0.0123457f);
    a.tilt->SetSliderPos(0.1234f);
    a.wide->SetValue(std::numeric_limits<int64_t>::min());
    a.dec->SetValue(999999999999999999);
    // The top bit is set, so the stored integer is negative while its hexadecimal text uses all
    // sixteen digits.
    a.hex->SetValue(static_cast<int64_t>(0xFEDCBA9876543210ull));
    a.hexShort->SetValue(0xFFFFFF);
    a.list->ApplyCount(11);
    write_settings(*first.GetParSet(), path);

    Model second;
    Declared b = declare_all(second);
    // Fourteen parameters are declared and the lamp is not written, which leaves thirteen lines
    // with one value each.
    EXPECT_EQ(read_settings(*second.GetParSet(), path), 13);
    EXPECT_TRUE(b.on->value.load());
    EXPECT_FALSE(b.lamp->value.load());
    for (auto [x, y] : {std::pair{a.gain, b.gain}, {a.off, b.off}, {a.ratio, b.ratio}, {a.db, b.db},
                        {a.rev, b.rev}, {a.inv, b.inv}, {a.tilt, b.tilt}})
        EXPECT_EQ(bits(y->value.load()), bits(x->value.load())) << x->GetSettingName(0) << " " << x->value.load();
    EXPECT_STREQ(b.off->GetLabelText(0, 0), "Highpass|off");
    for (auto [x, y] : {std::pair<PInt*, PInt*>{a.wide, b.wide}, {a.dec, b.dec}, {a.hex, b.hex},
                        {a.hexShort, b.hexShort}, {a.list, b.list}})
        EXPECT_EQ(y->value.load(), x->value.load()) << x->GetSettingName(0);
    // The loaded values are also the reference values.
    EXPECT_EQ(b.hex->referenceValue.load(), a.hex->value.load());

    // Writing the reloaded registry gives the same file.
    const std::string again = dir.file("again.ini");
    // Equal files show that the text is stable too: formatting a value that was itself read from
    // text gives the same characters again.
    write_settings(*second.GetParSet(), again);
    EXPECT_EQ(testsupport::read_file(again), testsupport::read_file(path));
}

}  // namespace
