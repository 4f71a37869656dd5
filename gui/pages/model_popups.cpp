#include "gui/pages/model_popups.h"

#include "gui/pages/navigation/about_page.h"
#include "gui/pages/navigation/page_selector.h"
#include "params/param_ids.h"
#include "settings/model.h"

void create_model_popups(Model* model, PopupPageSelector* selector) {
    if (!model || !selector) return;
    Param* about = model->GetParam(ID_ENUMACTION_ABOUT);
    if (!about) return;
    auto* page = new Popup_About(about, model->GetParam(NOSAVEPARAM_SWUPTIME),
                                 model->GetParam(NOSAVEPARAM_BUTTON_VISITWEBSITE), selector);
    selector->AdoptPage(page);
}
