/*
 * Prepares a loaded model for the interface: three preset actions receive their option lists, and
 * the about popup is made when the model has the parameter for it.
 */
#include "gui/pages/model_popups.h"

#include <cstdio>

#include "gui/pages/navigation/about_page.h"
#include "gui/pages/navigation/page_selector.h"
#include "params/p_enum.h"
#include "params/param_ids.h"
#include "settings/model.h"

void BuildSectionCatalogue(Model* model) {
    if (!model) return;
    // An id whose parameter is absent or is not a PEnum is skipped, because dynamic_cast gives
    // null for both.
    for (int32_t id : {ID_ENUMACTION_RESET, ID_ENUMACTION_LOAD, ID_ENUMACTION_SAVE})
        if (auto* action = dynamic_cast<PEnum*>(model->GetParam(id))) model->BuildSectionCatalogueForPresets(action);
}

void CreatePopups(Model* model, PopupPageSelector* selector) {
    if (!selector) {
        std::fprintf(stderr, "Not creating popups without a host\n");
        return;
    }
    if (!model) return;
    Param* about = model->GetParam(ID_ENUMACTION_ABOUT);
    if (!about) return;
    auto* page = new Popup_About(about, model->GetParam(NOSAVEPARAM_SWUPTIME),
                                 model->GetParam(NOSAVEPARAM_BUTTON_VISITWEBSITE), selector);
    selector->AdoptPage(page);
}
