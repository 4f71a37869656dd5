#pragma once
// An equalizer curve parameter named "Equalizer" (key "EQ") over an engine record, owned by the
// caller, for the tests and benchmarks of its displays.
#include <cstdint>
#include <memory>

#include "params/p_eq_curve.h"
#include "settings/model.h"
#include "settings/par_set.h"

namespace testsupport {

inline std::unique_ptr<PPeq> make_peq_param(Model& model, int32_t id, peq_data* engine, bool unipolar) {
    ParamKey key;
    make_param_key(key, "EQ", "");
    ParamNames alt, names;
    make_param_names(alt, "EQ", "");
    make_param_names(names, "Equalizer", "");
    ParamLabels labels;
    make_param_labels_cleared(labels, "Equalizer");
    return std::unique_ptr<PPeq>(new PPeq(&model, model.GetParSet()->TextPool(), id, unipolar ? 1 : 0, engine, nullptr,
                                          key, alt, names, labels));
}

}  // namespace testsupport
