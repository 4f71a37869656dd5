// The "/json" remote-control route on a real server: the parser's error entries, reads and
// sets by type, separators, and every reply read back by Python's strict JSON reader.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "script_host.h"
#include <cmath>
#include <memory>

#include "engine/analysis/old_samples.h"
#include "params/p_float.h"
#include "params/p_graph.h"
#include "params/param.h"
#include "support/test_support.h"
#include "web/scripts/json_request.h"

namespace {

using namespace webtest;
using testsupport::TempDir;

using testsupport::url_encoded;

Param* first_of_type(Model& m, int32_t type) {
    for (Param* p : m.GetParSet()->Params())
        if (p->typeCode == type && p->id > 0) return p;
    return nullptr;
}

// Whether Python's json.loads reads every text (one per line of the file).
bool python_reads_all(const std::vector<std::string>& texts, std::string& report) {
    TempDir dir;
    const std::string data = dir.file("replies.txt");
    {
        std::ofstream f(data, std::ios::binary);
        for (const std::string& t : texts) f << t << '\0';
    }
    const std::string command = "python3 -c \"import json,sys\nfor t in open(sys.argv[1],'rb').read().split(b'\\\\0')[:-1]:\n"
                                "  json.loads(t.decode('utf-8'))\nprint('ok')\" " + data;
    return run_command(command, report) && report == "ok\n";
}

class JsonRequests : public ScriptServerTest {
protected:
    static std::string Ask(const std::string& request) {
        const std::string answer = get(host->port, "/json-1/" + url_encoded(request));
        const std::string head = "HTTP/1.0 200 OK\r\nContent-Type: application/json\r\nAccess-Control-Allow-Origin: *\r\n\r\n";
        EXPECT_EQ(answer.rfind(head, 0), 0u) << answer;
        return answer.substr(head.size() < answer.size() ? head.size() : answer.size());
    }
};

TEST_F(JsonRequests, ParserErrorsAndSeparators) {
    struct Case {
        const char* request;
        const char* reply;
    };
    const Case cases[] = {
        {"", "{  }\n"},
        {"{{{{{{{{", "{ \"ERROR_TOO_MANY_OPENING_BRACKETS\" }\n, \"ERROR_NOT_ALL_BRACKETS_MATCHED\""},
        {"{\"99999\":{}", "{ \"99999\": \"ERROR_UNKNOWN_ID\" }\n, \"ERROR_NOT_ALL_BRACKETS_MATCHED\""},
        {"}", "{ \"ERROR_TOO_MANY_CLOSING_BRACKETS\" }\n"},
        {"{{}}", "{ \"ERROR_NO_ID_SENT\" }\n, \"ERROR_NOT_ALL_BRACKETS_MATCHED\""},
        {"{\"1\":{\"a\",}}", "{ \"ERROR_COMMA_FOUND_BEFORE_VALUE_FOR_KEY\" }\n, \"ERROR_NOT_ALL_BRACKETS_MATCHED\""},
        {"{::}", "{ \"ERROR_SEMICOLON_FOUND_WITHOUT_KEY\" }\n, \"ERROR_NOT_ALL_BRACKETS_MATCHED\""},
        {"{\"12", "{ \"ERROR_REACHED_END_WITHOUT_CLOSING_QUITE\" }\n, \"ERROR_NOT_ALL_BRACKETS_MATCHED\""},
        {"{\"99998\":{},\"99999\":{}}", "{ \"99998\": \"ERROR_UNKNOWN_ID\", \"99999\": \"ERROR_UNKNOWN_ID\" }\n"},
        // An unknown key: its object is answered, later ones are not.
        {"{\"99998\":{\"bogus\":\"1\"},\"99999\":{}}",
         "{ \"UNKNOWN_KEY_RECEIVED\": \"bogus\", \"99998\": \"ERROR_UNKNOWN_ID\" }\n, "
         "\"ERROR_NOT_ALL_BRACKETS_MATCHED\""},
    };
    for (const Case& c : cases) EXPECT_EQ(Ask(c.request), c.reply) << c.request;
}

TEST_F(JsonRequests, ReadsAndSetsByTypeAsValidJson) {
    Model& m = host->model;
    auto* f = dynamic_cast<PFloat*>(first_of_type(m, TYPE_FLOAT));
    ASSERT_NE(f, nullptr);
    const std::string fid = std::to_string(f->id);
    f->SetIncluded(true);
    std::string r = Ask("{\"" + fid + "\":{\"new_value\":\"0.5\"}}");
    char expected[64];
    std::snprintf(expected, sizeof expected, "\"value\": \"%f\"", static_cast<double>(f->GetValue(kValueCurrent)));
    EXPECT_NE(r.find(expected), std::string::npos) << r;
    const bool settable = f->IsValidValue(0.5f);
    if (settable) {
        EXPECT_NE(r.find("\"value\": \"0.500000\""), std::string::npos) << r;
    }
    // Not included in the scope: the old value stays.
    f->SetIncluded(false);
    const float before = f->GetValue(kValueCurrent);
    r = Ask("{\"" + fid + "\":{\"new_value\":\"0.25\"}}");
    EXPECT_EQ(f->GetValue(kValueCurrent), before);
    f->SetIncluded(true);

    std::vector<std::string> replies;
    // Labels holding quotes and backslashes come back as JSON strings.
    r = Ask("{\"" + std::to_string(kNastyId) + "\":{},\"" + std::to_string(kTrailingId) + "\":{}}");
    EXPECT_NE(r.find("\"text\": \"Say \\\"hi\\\" \\\\ </script> now|a\\\\b"), std::string::npos) << r;
    EXPECT_NE(r.find("\"text\": \"ends in \\\\\" }"), std::string::npos) << r;
    replies.push_back(r);

    // One object per listed parameter, in one request; every kind's entry, and labels with
    // quotes and backslashes, must come out as JSON.
    std::string all = "{";
    bool firstId = true;
    for (Param* p : m.GetParSet()->Params()) {
        if (p->id < 0 || p->id > 0xFFFF) continue;
        all += (firstId ? "\"" : ",\"") + std::to_string(p->id) + "\":{}";
        firstId = false;
    }
    all += "}";
    replies.push_back(Ask(all));
    std::string report;
    EXPECT_TRUE(python_reads_all(replies, report)) << report << replies.back().substr(0, 3000);
    EXPECT_NE(replies.back().find("\"" + fid + "\": { \"enabled\": \"1\", \"active\": \""), std::string::npos);
}

// A number outside the item's range is taken as a settings file's would be, at the nearest
// bound, and the reply says so; a text that is no number changes nothing and is named.
TEST_F(JsonRequests, OutOfRangeValuesAreClampedAndSaidSo) {
    Model& m = host->model;
    PFloat* f = nullptr;
    for (Param* p : m.GetParSet()->Params())
        if (auto* q = dynamic_cast<PFloat*>(p); q && p->typeCode == TYPE_FLOAT && q->minimum.load() < q->maximum.load() &&
                                                !q->zeroAllowed && !q->lowSpecialName.load() &&
                                                !q->highSpecialName.load()) {
            f = q;
            break;
        }
    ASSERT_NE(f, nullptr);
    f->SetIncluded(true);
    const float lo = f->minimum.load(), hi = f->maximum.load();
    const std::string fid = std::to_string(f->id);
    struct Case {
        std::string sent;
        float value;  // what the item holds afterwards
        const char* error;
    };
    const float inside = lo + (hi - lo) / 2;
    char insideText[32];
    std::snprintf(insideText, sizeof insideText, "%.9g", static_cast<double>(inside));
    const Case cases[] = {
        {insideText, inside, nullptr},
        {std::to_string(static_cast<double>(hi) + 1000.0), hi, "VALUE_OUT_OF_RANGE_CLAMPED"},
        {std::to_string(static_cast<double>(lo) - 1000.0), lo, "VALUE_OUT_OF_RANGE_CLAMPED"},
        {"loud", lo, "VALUE_NOT_A_NUMBER"},
        {"1e999", lo, "VALUE_NOT_A_NUMBER"},
    };
    for (const Case& c : cases) {
        const std::string r = Ask("{\"" + fid + "\":{\"new_value\":\"" + c.sent + "\"}}");
        EXPECT_FLOAT_EQ(f->GetValue(kValueCurrent), c.value) << c.sent;
        const size_t error = r.find("\"error\": ");
        if (c.error)
            EXPECT_NE(r.find(std::string("\"error\": \"") + c.error + "\" }"), std::string::npos) << c.sent << r;
        else
            EXPECT_EQ(error, std::string::npos) << c.sent << r;
        std::string report;
        EXPECT_TRUE(python_reads_all({r}, report)) << report << r;
    }
}

// The waveform entry reads the peak of the 1024 samples before the ring's write position (less
// 256): a sine of a given amplitude gives that share of full scale and its level in dB; an empty
// ring (filled with 1e-11) reads near 0 and its dB value stops at the -120 dB floor.
TEST_F(JsonRequests, WaveformEntryReadsThePeakOfItsRing) {
    constexpr int32_t kWaveId = 0x2D;
    ParSet& set = *host->model.GetParSet();
    static std::unique_ptr<OldSamples> ring;
    if (!set.GetParam(kWaveId)) {
        ring = std::make_unique<OldSamples>(nullptr, nullptr);
        ParamNames none{};
        auto* wave = new PWave(set.GetModel(), set.TextPool(), kWaveId, TYPE_WAVE, ring.get(), 0.025f, nullptr,
                               nullptr, false, false, false, none, none, set.labelsRecord, ParamKey{});
        set.AddParam(wave, static_cast<int>(set.Params().size()));
        set.Own(wave);
    }
    ASSERT_NE(dynamic_cast<PWave*>(set.GetParam(kWaveId)), nullptr);
    struct Case {
        double amplitude;
        const char* value;
        const char* db;
    };
    // 48 samples a period: the 1024 samples read hold the crests exactly.
    const Case cases[] = {
        {16384.0, "0.500000", "-6.020600"},
        {32768.0, "1.000000", "0.000000"},
        {0.0, "0.000000", "-119.999995"},
    };
    for (const Case& c : cases) {
        for (int i = 0; i < ring->Length(); ++i)
            ring->Push(static_cast<float>(c.amplitude * std::sin(2.0 * M_PI * i / 48.0)));
        const std::string r = Ask("{\"" + std::to_string(kWaveId) + "\":{}}");
        const std::string head = "{ \"" + std::to_string(kWaveId) + "\": { \"enabled\": \"";
        const std::string tail = "\", \"value\": \"" + std::string(c.value) + "\", \"value_db\": \"" + c.db + "\" } }\n";
        EXPECT_EQ(r.rfind(head, 0), 0u) << r;
        ASSERT_GE(r.size(), tail.size());
        EXPECT_EQ(r.substr(r.size() - tail.size()), tail) << c.amplitude;
        std::string report;
        EXPECT_TRUE(python_reads_all({r}, report)) << report;
    }
}

// A handler that writes the objects it is asked for, so that the parser can be tested alone.
struct Recorder : JsonRequestHandler {
    std::string out;
    void Append(const char* text) override { out += text; }
    void AnswerObject(const char* sep, const std::string& id, const std::string* v) override {
        out += std::string(sep) + "<" + id + (v ? "=" + *v : "") + ">";
    }
};

TEST(JsonRequestParser, DecodingAndNewValues) {
    std::string text = "%7b%22%31%22:%7B%22new_value%22:%22a+b%zz%22%7d%7D%";
    url_decode_in_place(text.data());
    EXPECT_STREQ(text.c_str(), std::string("{\"1\":{\"new_value\":\"a b\0\"}}%", 26).c_str());
    Recorder r;
    parse_json_request("{\"1\":{\"forced\":\"1\",\"new_value\":\"x\"},\"2\":{}}", r);
    EXPECT_EQ(r.out, "{ <1=x>, <2> }\n");
}

}  // namespace
