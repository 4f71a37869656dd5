/*
 * Puts the interface parameters into a caller's Model, so that code reading them there finds real
 * parameter objects. Each declare function builds an Identity, constructs the parameter from it
 * and passes it through add, which appends it to the model's ParSet and hands over ownership. The
 * StyleSettings constructor does this for the whole group and keeps the typed pointers, through
 * which a test sets values directly.
 */
#pragma once
// The GUI-size and colour settings as the settings declare them (identifiers, ranges, defaults),
// registered in a test's own model, so the metrics and the theme read real parameters.
#include <cstdint>

#include "params/p_float.h"
#include "params/p_int.h"
#include "params/param.h"
#include "params/param_ids.h"
#include "params/param_records.h"
#include "settings/model.h"
#include "settings/par_set.h"

namespace styletest {

inline void add_param(Model& model, Param* p) {
    // The number passed is the list's size before the call: 0 for the first parameter of an empty
    // set, 1 for the next.
    ParSet* set = model.GetParSet();
    set->AddParam(p, static_cast<int>(set->Params().size()));
    set->Own(p);
}

// The key, names and labels of one interface setting.
struct Identity {
    Identity(const char* key, const char* format) {
        make_param_key(k, key, nullptr);
        make_param_names(names, "Interface", nullptr);
        // The key doubles as the long name, while the short name is the same for all.
        make_param_names(longNames, key, nullptr);
        make_param_labels_cleared(labels, format, nullptr, nullptr, nullptr);
    }
    ParamKey k;
    ParamNames names, longNames;
    ParamLabels labels;
};

// Returns the concrete type, so callers reach its members without a cast although add_param takes
// the base class.
template <class P>
P* add(Model& model, P* p) {
    add_param(model, p);
    return p;
}

inline PFloat* declare_float(Model& model, int32_t id, const char* key, float lo, float hi, float value) {
    const Identity i(key, "%.2f");
    return add(model, new PFloat(&model, model.GetParSet()->TextPool(), id, TYPE_FLOAT, 2, lo, hi, 0.01f, value, 1.0f,
                                 1.0f, i.k, i.names, i.longNames, i.labels, false, false));
}

inline PHex* declare_hex(Model& model, int32_t id, const char* key, int64_t value) {
    const Identity i(key, "%s");
    return add(model, new PHex(&model, model.GetParSet()->TextPool(), id, 6, value, i.k, i.names, i.longNames, i.labels));
}

inline PDec* declare_dec(Model& model, int32_t id, const char* key, int64_t value) {
    const Identity i(key, "%s");
    return add(model, new PDec(&model, model.GetParSet()->TextPool(), id, 1, value, i.k, i.names, i.longNames, i.labels));
}

// Build one per model, since a second would declare the same ids again. The pointers are borrowed
// from the model's set.
struct StyleSettings {
    explicit StyleSettings(Model& model) {
        const char* fontKeys[7] = {"FntTiny", "FntMed", "FntNorm", "FntHead", "FntPage", "FntHuge", "FntTop"};
        const float fontDefaults[7] = {6, 10, 12, 14, 18, 24, 12};
        // The ids are counted up from the first, so they must be consecutive and in the order of
        // fontKeys: i = 3 pairs PARAM_FONT_PT_TINY + 3 with "FntHead" and 14.
        for (int i = 0; i < 7; ++i)
            fontPt[i] = declare_float(model, PARAM_FONT_PT_TINY + i, fontKeys[i], 6.0f, 30.0f, fontDefaults[i]);
        zoom = declare_float(model, PARAM_Zoom, "Zoom", 0.5f, 2.0f, 1.0f);
        compact = declare_float(model, PARAM_Compact, "Compact", 0.25f, 1.25f, 1.0f);
        blockSpacing = declare_float(model, PARAM_BlockSpacing, "BlkSpace", 1.0f, 10.0f, 7.0f);
        blocksPerLine = declare_dec(model, PARAM_BlocksPerLine, "BlkLine", 3);
        // Colours are written without an alpha byte.
        titleBar = declare_hex(model, PARAM_SKIN_MAIN_DARK, "SkinDark", 0x821E82);
        lightAccent = declare_hex(model, PARAM_SKIN_MAIN_LIGHT, "SkinLght", 0x00D2FF);
        mainAccent = declare_hex(model, PARAM_SKIN_MAIN_ACCENT, "SkinAcc", 0xFF6400);
        background = declare_hex(model, PARAM_SKIN_BACKGROUND, "SkinBg", 0x000000);
        block = declare_hex(model, PARAM_SKIN_BLOCK, "SkinBlk", 0xFFFFFF);
        blockFade = declare_float(model, PARAM_SKIN_BLOCKFADE, "SkinFade", 0.0f, 1.0f, 0.15f);
    }
    PFloat* fontPt[7];
    PFloat* zoom;
    PFloat* compact;
    PFloat* blockSpacing;
    PDec* blocksPerLine;
    PHex* titleBar;
    PHex* lightAccent;
    PHex* mainAccent;
    PHex* background;
    PHex* block;
    PFloat* blockFade;
};

}  // namespace styletest
