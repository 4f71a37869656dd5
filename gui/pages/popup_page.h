#pragma once
// Popup pages: pages shown by a popup page selector over the interface or over a page.
// PopupPage closes on Escape; ModalPage remembers the buttons that open it. These are their
// least forms.
#include <vector>

#include "gui/pages/navigation/page.h"

class FlatButton;

class PopupPage : public Page {
public:
    PopupPage(const CodePoints& title, PageSelector* selector) : Page(title, selector) {}
    PopupPage(Param* param, PageSelector* selector) : Page(param, selector) {}

    // Escape runs the page's close action; the popup styles.
    void Init();
    // Shows the page in its selector; true.
    bool Open();
    void SetTitle(Param* param) override;
    void AttachContent() override;
};

class ModalPage : public PopupPage {
public:
    using PopupPage::PopupPage;
    void AddOpener(FlatButton* button) { openers.push_back(button); }

    std::vector<FlatButton*> openers;  // not owned
};
