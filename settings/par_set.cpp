#include "settings/par_set.h"

#include <cstdio>

#include "params/param_ids.h"

ParSet::ParSet(Model* model_)
    : model(model_), textPool(new char[static_cast<size_t>(kScopeCount) * kTextSlotSize]()),
      byId(static_cast<size_t>(kLastParamId) + 1, nullptr), indexById(static_cast<size_t>(kLastParamId) + 1, -1) {
    for (int s = 0; s < kScopeCount; ++s) {
        rights[s] = -1;
        inclusion[s] = -1;
    }
}

ParSet::~ParSet() = default;

void ParSet::AddParam(Param* param, int index) {
    if (!param) return;
    ordered.push_back(param);
    if (param->id == -1 || param->typeCode == TYPE_COPY) return;
    if (param->id < 0 || param->id > kLastParamId) return;
    const auto slot = static_cast<size_t>(param->id);
    if (byId[slot]) {
        ++duplicates;
        std::fprintf(stderr, "Parameter identifier %d (%s) declared twice: the first declaration keeps it\n",
                     param->id, param_id_name(param->id));
        return;
    }
    byId[slot] = param;
    indexById[slot] = index;
}

Param* ParSet::GetParam(int32_t id) const {
    if (id < 0 || id > kLastParamId) return nullptr;
    return byId[static_cast<size_t>(id)];
}

int ParSet::GetIndex(int32_t id) const {
    if (id < 0 || id > kLastParamId) return -1;
    return indexById[static_cast<size_t>(id)];
}

void ParSet::Own(Param* param) { owned.emplace_back(param); }

void ParSet::NotifyChannelRights(int scope) { layoutChanged.Mark(scope, 1); }
