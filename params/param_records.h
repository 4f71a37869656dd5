#pragma once
// The three fixed-size records through which the declaration builders hand texts to the
// parameter constructors: the preset key, the names and the interface labels. Every copy
// into them is bounded and terminated.

constexpr int kKeyLength = 8;
constexpr int kNameLength = 100;
constexpr int kLabelLength = 100;
constexpr int kMaxLabels = 4;

struct ParamKey {
    char key[kKeyLength + 1] = {};
    char legacyKey[kKeyLength + 1] = {};
};

struct ParamNames {
    int count = 0;
    char names[2][kNameLength + 1] = {};
    // Name 1 when its first character is not NUL, else name 0.
    const char* Chosen() const { return names[1][0] ? names[1] : names[0]; }
};

struct ParamLabels {
    int count = 0;
    char labels[kMaxLabels][kLabelLength + 1] = {};
};

ParamKey& make_param_key(ParamKey& record, const char* key, const char* legacyKey);
ParamNames& make_param_names(ParamNames& record, const char* name0, const char* name1);
ParamLabels& make_param_labels(ParamLabels& record, const char* label0, const char* label1 = nullptr,
                               const char* label2 = nullptr, const char* label3 = nullptr);
// The same, but the whole record is cleared first, so no label given leaves count 0.
ParamLabels& make_param_labels_cleared(ParamLabels& record, const char* label0, const char* label1 = nullptr,
                                       const char* label2 = nullptr, const char* label3 = nullptr);

// Copies at most capacity characters of source into target and terminates it at
// character capacity (target holds capacity + 1 characters). A null source gives "".
void copy_bounded(char* target, const char* source, int capacity);
