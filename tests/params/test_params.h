#pragma once
// Small parameter classes and a recording widget for the parameter model's tests.
#include <bit>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "gui/widgets/box.h"
#include "params/param.h"
#include "params/param_control.h"
#include "params/value_param.h"
#include "params/web_client.h"
#include "settings/model.h"
#include "settings/par_set.h"

namespace paramtest {

// A float setting in a range; formats its whole label through printf, as the number classes do.
class RangeFloat : public ValueParam<float> {
public:
    RangeFloat(Model* model, int32_t id, float initial, const ParamLabels& labels, float lo = -100.0f,
               float hi = 100.0f)
        : ValueParam<float>(model, model->GetParSet()->TextPool(), id, TYPE_FLOAT, labels, make_key(),
                            make_names("Test section"), make_names("Test value"), initial),
          lo(lo), hi(hi) {}

    const char* FormatLabel(int scope, int index, float x) override {
        char* slot = TextSlot(scope);
        const ParamLabels shownLabels = GetShownLabels();
        if (!slot || index < 0 || index >= shownLabels.count) return nullptr;
        std::snprintf(slot, kLabelSlotSize, shownLabels.labels[index], static_cast<double>(x));
        return slot;
    }
    bool IsOwnType() override { return typeCode >= TYPE_FLOAT && typeCode <= TYPE_TILT; }
    float ParseValueText(int, const char* text) override { return std::strtof(text, nullptr); }
    float SliderPositionToValue(float position) override { return position; }
    bool IsValidValue(float x) override { return x >= lo && x <= hi; }

    // Web input: command 1 sets the value from the float bits of the next word.
    bool HandleWebInput(WebClient&, const int32_t* request, int inputCount, WebUpdateState&) override {
        if (inputCount < 2 || request[1] != 1) return false;
        return SetAndNotify(std::bit_cast<float>(request[2]));
    }
    // Update payload: the value's bits, low word first.
    void WriteWebUpdate(WebClient&, WebUpdateState& state, uint16_t* out, int& pos) override {
        changed.Take(state.viewScope);
        const auto bits = std::bit_cast<uint32_t>(value.load());
        out[pos++] = static_cast<uint16_t>(bits & 0xFFFF);
        out[pos++] = static_cast<uint16_t>(bits >> 16);
    }

    static ParamKey make_key() {
        ParamKey k;
        return make_param_key(k, "TestKey", nullptr);
    }
    static ParamNames make_names(const char* name) {
        ParamNames n;
        return make_param_names(n, name, nullptr);
    }

    float lo, hi;
};

// A plain item (heading, display) of a given type code.
class PlainParam : public Param {
public:
    PlainParam(Model* model, int32_t id, int32_t typeCode, const char* label = nullptr)
        : Param(model, model->GetParSet()->TextPool(), id, typeCode, labels_of(label)) {}
    PlainParam(Model* model, int32_t id, int32_t typeCode, const ParamLabels& labels)
        : Param(model, model->GetParSet()->TextPool(), id, typeCode, labels) {}
    static ParamLabels labels_of(const char* label) {
        ParamLabels r;
        if (label) make_param_labels_cleared(r, label);
        else make_param_labels_cleared(r, "|");
        return r;
    }
};

// A widget that records the model's calls into it.
class RecordingBox : public Box {
public:
    void SetEnabled(bool e) override {
        calls.push_back(e ? "enable" : "disable");
    }
    void UpdateValue() override { calls.push_back("value"); }
    void UpdateOptions() override { calls.push_back("options"); }
    void UpdateActiveState() override { calls.push_back("active"); }
    std::vector<std::string> calls;
};

inline ParamLabels labels(const char* l0, const char* l1 = nullptr, const char* l2 = nullptr,
                          const char* l3 = nullptr) {
    ParamLabels r;
    return make_param_labels_cleared(r, l0, l1, l2, l3);
}

// Builds and registers a parameter the registry owns.
template <class P, class... Args>
P* declare(Model& model, Args&&... args) {
    ParSet* set = model.GetParSet();
    P* p = new P(&model, std::forward<Args>(args)...);
    p->UpdateTextWidth();
    set->AddParam(p, static_cast<int>(set->Params().size()));
    set->Own(p);
    return p;
}

// A widget linked to a parameter, so that the parameter is queued at the model.
struct LinkedWidget {
    explicit LinkedWidget(Param* p, Param* watched = nullptr) : box(std::make_unique<RecordingBox>()) {
        new ParamControlBase(p, box.get(), watched);  // owned by the widget
    }
    std::unique_ptr<RecordingBox> box;
};

// Bytes of a flag set as a string of 31 '0'/'1'.
inline std::string bytes_of(const ScopeFlags& f) {
    std::string s;
    for (int i = 0; i < kScopeCount; ++i) s.push_back(f.bytes[i].load() ? '1' : '0');
    return s;
}

// The expected flag string: the listed bytes set.
inline std::string bytes_with(std::initializer_list<int> set) {
    std::string s(kScopeCount, '0');
    for (int i : set) s[static_cast<size_t>(i)] = '1';
    return s;
}

}  // namespace paramtest
