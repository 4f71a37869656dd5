#include "params/param_records.h"

#include <cstring>

void copy_bounded(char* target, const char* source, int capacity) {
    if (!source) {
        target[0] = '\0';
        return;
    }
    size_t n = strnlen(source, static_cast<size_t>(capacity));
    std::memcpy(target, source, n);
    target[n] = '\0';
}

ParamKey& make_param_key(ParamKey& record, const char* key, const char* legacyKey) {
    copy_bounded(record.key, key, kKeyLength);
    copy_bounded(record.legacyKey, legacyKey, kKeyLength);
    return record;
}

ParamNames& make_param_names(ParamNames& record, const char* name0, const char* name1) {
    record = ParamNames{};
    if (name0) {
        copy_bounded(record.names[0], name0, kNameLength);
        record.count = 1;
    }
    if (name1) {
        copy_bounded(record.names[1], name1, kNameLength);
        record.count = 2;
    }
    return record;
}

ParamLabels& make_param_labels(ParamLabels& record, const char* label0, const char* label1, const char* label2,
                               const char* label3) {
    const char* given[kMaxLabels] = {label0, label1, label2, label3};
    for (int i = 0; i < kMaxLabels; ++i) {
        if (given[i]) {
            copy_bounded(record.labels[i], given[i], kLabelLength);
            record.count = i + 1;
        } else {
            record.labels[i][0] = '\0';
        }
    }
    return record;
}

ParamLabels& make_param_labels_cleared(ParamLabels& record, const char* label0, const char* label1,
                                       const char* label2, const char* label3) {
    record = ParamLabels{};
    return make_param_labels(record, label0, label1, label2, label3);
}
