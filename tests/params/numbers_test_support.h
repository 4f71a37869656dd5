/*
 * The make_ functions hand declare the model's text pool, a fixed key and section, and the names
 * and labels, so that a test states just the identifier, range and value it is about. make_float
 * takes its longer argument list from a FloatSetup whose fields all have defaults, while the
 * integer builders take theirs directly. The request and float_bits helpers produce the 32-bit
 * words that a test passes to a parameter as web input.
 */
#pragma once
// Builders of the number parameters for the tests, registered in a model's registry.
#include "params/p_bool.h"
#include "params/p_float.h"
#include "params/p_float_variants.h"
#include "params/p_int.h"
#include "params/p_list_manager.h"
#include "test_params.h"

namespace numtest {

using paramtest::declare;
using paramtest::labels;

// The local record is filled in place and returned by value, so the result does not depend on r
// after the call.
inline ParamKey key_of(const char* k = "Key") {
    ParamKey r;
    return make_param_key(r, k, nullptr);
}

inline ParamNames names_of(const char* n) {
    ParamNames r;
    return make_param_names(r, n, nullptr);
}

inline char* pool(Model& model) { return model.GetParSet()->TextPool(); }

// The defaults agree with each other: one decimal, a step of 0.1 and a label with %.1f. A test
// that changes one of them usually has to change the others too.
struct FloatSetup {
    int32_t decimals = 1;
    float minimum = 0.0f;
    float maximum = 100.0f;
    float step = 0.1f;
    float value = 0.0f;
    float curve = 1.0f;
    float multiplier = 1.0f;
    const char* label = "Value|%.1f";
    bool reversed = false;
    bool ratio = false;
};

inline PFloat* make_float(Model& model, int32_t id, const FloatSetup& s) {
    return declare<PFloat>(model, pool(model), id, TYPE_FLOAT, s.decimals, s.minimum, s.maximum, s.step, s.value,
                           s.curve, s.multiplier, key_of(), names_of("Section"), names_of("Float value"),
                           labels(s.label), s.reversed, s.ratio);
}

inline PInt* make_int(Model& model, int32_t id, int64_t lo, int64_t hi, int64_t value,
                      const char* label = "Count|%d") {
    return declare<PInt>(model, pool(model), id, TYPE_INT, lo, hi, uint64_t{1}, value, key_of(), names_of("Section"),
                         names_of("Int value"), labels(label));
}

inline PHex* make_hex(Model& model, int32_t id, int digits, int64_t value) {
    return declare<PHex>(model, pool(model), id, digits, value, key_of(), names_of("Section"), names_of("Hex value"),
                         labels("Code|%llX"));
}

inline PDec* make_dec(Model& model, int32_t id, int digits, int64_t value) {
    return declare<PDec>(model, pool(model), id, digits, value, key_of(), names_of("Section"), names_of("Dec value"),
                         labels("Number|%lld"));
}

// A web request: word 0 the identifier, then the input values; sized exactly, so that a read
// past the values the client sent is caught by the address sanitizer.
inline std::vector<int32_t> request(int32_t id, std::initializer_list<int32_t> inputs) {
    // The braces make a vector of one element holding id; with parentheses, id would be taken as
    // the length.
    std::vector<int32_t> r{id};
    r.insert(r.end(), inputs);
    return r;
}

// Keeps the bit pattern instead of converting the number: 1.0f gives 0x3F800000, not 1.
inline int32_t float_bits(float f) { return std::bit_cast<int32_t>(f); }

}  // namespace numtest
