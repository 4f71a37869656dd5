#pragma once
// Popup_About: the popup page that tells which version is running, who made it, how long it has
// been running, where to learn more, and which libraries and fonts it is built with, each with
// its licence. The credits scroll on their own, beside the info column.
#include <memory>
#include <vector>

#include "gui/controls/button.h"
#include "gui/controls/param_switch.h"
#include "gui/controls/param_text_field.h"
#include "gui/controls/text_box.h"
#include "gui/pages/freeflow_section.h"
#include "gui/pages/popup_page.h"
#include "gui/widgets/scrollable_box.h"
#include "params/param_button.h"

class PButton;
class PDisplayText;

class Popup_About : public PopupPage {
public:
    Popup_About(Param* param, Param* uptime, Param* websiteButton, PageSelector* selector);
    ~Popup_About() override;

    bool UpdatePreferredSize() override;
    // A credit paragraph (UTF-8), appended to the credits column.
    void AddParagraph(const char* utf8);

    FreeflowSection section;
    TextBox versionText;
    TextBox makerText;
    std::unique_ptr<TextField<PDisplayText>> uptimeField;
    std::unique_ptr<FlatParamButton> websiteButton;
    ParamButton firstLinkAction;
    ParamButton secondLinkAction;
    FlatButton firstLinkButton;
    FlatButton secondLinkButton;
    OrderedMultiBox linkRow{0};
    OrderedMultiBox infoColumn{1};
    std::vector<std::unique_ptr<Box>> paragraphs;
    OrderedMultiBox creditsColumn{1};
    ScrollableBox creditsArea;
};

// The credit paragraphs of the about page, in order.
const std::vector<const char*>& about_credits();
