#pragma once
// Popup pages: pages shown by a popup page selector over the interface or over a page, which
// the navigation does not lead to. A PopupPage closes on Escape and by itself when the model
// hides it or nothing on it can be seen any more; its title bar sits at the end of the page's
// head, and the popups it opens show in the same selector as the page. A ModalPage keeps the
// buttons that open it in step with it, so that no button opens an empty page.
#include <vector>

#include "gui/pages/navigation/page.h"

class FlatButton;

class PopupPage : public Page {
public:
    PopupPage(const CodePoints& title, PageSelector* selector) : Page(title, selector) {}
    PopupPage(Param* param, PageSelector* selector) : Page(param, selector) {}

    // The set-up every creator runs right after construction: Escape runs the page's close
    // action; the popup colours and sizes.
    void Init();
    // Shows the page in its selector; true.
    bool Open();
    // An end-aligned title bar bound to the parameter becomes the page's first child; the one
    // before leaves the page (it stays owned until the page goes).
    void SetTitle(Param* param) override;
    // The page's own popup selector joins the selector that shows the page.
    void AttachContent() override;
    // A change to hidden closes the page.
    bool UpdateHiddenState(bool relayoutParent) override;
};

class ModalPage : public PopupPage {
public:
    using PopupPage::PopupPage;

    // Re-evaluates the page (telling the openers already listed when it changed) and lists the
    // button among the openers.
    void AddOpener(FlatButton* button);
    // On a change every opener re-evaluates whether it is hidden.
    bool UpdateHiddenState(bool relayoutParent) override;

    std::vector<FlatButton*> openers;  // not owned
};
