// Fuzz target (libFuzzer through build_web_fuzzers.sh; a bounded run of generated inputs in the
// test programs): any bytes as a "/json" request text, decoded and parsed. The reply must open
// with "{ ", hold " }\n" and be answered object by object.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "web/scripts/json_request.h"
#include "web_fuzz_entries.h"

namespace {

struct FuzzHandler : JsonRequestHandler {
    std::string out;
    void Append(const char* text) override { out += text; }
    void AnswerObject(const char* separator, const std::string& idText, const std::string* newValue) override {
        if (idText.empty()) __builtin_trap();
        out += separator;
        out += "\"";
        out += idText;
        out += newValue ? *newValue : std::string();
        out += "\"";
    }
};

}  // namespace

int fuzz_json_request(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    text = text.c_str();  // the route's text ends at the first zero byte
    const size_t before = text.size();
    url_decode_in_place(text.data());
    if (std::strlen(text.c_str()) > before) __builtin_trap();
    FuzzHandler h;
    parse_json_request(text.c_str(), h);
    if (h.out.rfind("{ ", 0) != 0 || h.out.find(" }\n") == std::string::npos) __builtin_trap();
    return 0;
}

#ifdef WEB_FUZZ_ENTRY
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { return fuzz_json_request(data, size); }
#endif
