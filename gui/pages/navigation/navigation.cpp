/*
 * Keeps the current page, the history and a pending request for a page by parameter id in step
 * with each other. Pages are opened through OpenPage, which selects the page, notifies the old and
 * the new one and records the visit when asked; Step walks the history and opens without
 * recording. When pages become hidden or available, OnEntryAvailabilityChanged and
 * UpdateHiddenState choose what to show instead. An id of -1 means that nothing was requested.
 */
#include "gui/pages/navigation/navigation.h"

#include <cstdio>

#include "gui/pages/interface_base.h"
#include "gui/pages/navigation/navigators.h"
#include "gui/pages/navigation/page.h"
#include "gui/pages/popup_page.h"
#include "gui/controls/button.h"
#include "params/param.h"
#include "params/param_ids.h"
#include "settings/model.h"

namespace {

constexpr int kMsgBack = 46;     // Alt+Left, mouse button 8
constexpr int kMsgForward = 47;  // Alt+Right, mouse button 9

}  // namespace

Navigation::Navigation(VisualSources* sources_) : PageSelector(sources_) {
    SetMessageHandler(kMsgBack, &backHandler);
    SetMessageHandler(kMsgForward, &forwardHandler);
}

// A top bar can outlive this object, and its destructor calls RemoveTopBarNavigator unless its
// pointer is null, so the pointers are cleared here.
Navigation::~Navigation() {
    for (TopBarNavigator* bar : historyBars) bar->navigation = nullptr;
    urls.clear();
    history.clear();
    historyBars.clear();
    homePage = requestedPage = nullptr;
}

MainPage* Navigation::CreateMainPage(Param* param, const std::string& url) {
    auto* page = new MainPage(param, this);
    page->url = url;
    RegisterPage(page);
    return page;
}

MeterPage* Navigation::CreateMeterPage(Param* param, const std::string& url) {
    auto* page = new MeterPage(param, this);
    page->url = url;
    RegisterPage(page);
    return page;
}

void Navigation::RegisterPage(NavigablePage* page) {
    pages.push_back(page);
    if (requestedId != -1 && page->GetParamId() == requestedId) {
        requestedPage = page;
        OpenPage(page, true);
    }
    // The first page registered serves as home until one with the URL "/" arrives and takes its
    // place.
    if (!homePage || page->url == "/") homePage = page;
    urls[page->url] = page;
    history.reserve(urls.size());
}

bool Navigation::ShowPage(Page* page) { return OpenPage(static_cast<NavigablePage*>(page), true); }

void Navigation::AddPage(Page* page) { PageSelector::AddPage(page); }

NavigablePage* Navigation::CurrentNavigablePage() const { return static_cast<NavigablePage*>(CurrentPage()); }

// The result tells which page is current, not whether the selection changed, so asking again for
// the page already shown also gives true. A null page gives true once no page is current.
bool Navigation::OpenPage(NavigablePage* page, bool record) {
    NavigablePage* old = CurrentNavigablePage();
    // A null page clears the selection, so that no page is shown.
    if (SelectPage(page) && page) {
        // The selector box has sent the old page Escape, so that what floats in it closes.
        if (old) old->NotifyShown(false);
        page->OnShown(requestedId != -1);
        if (record) PushHistory(page);
        if (owner) owner->SetMenuVisible(true);
    }
    return CurrentPage() == page;
}

// Entries after the current one are cut off first: with A, B, C at index 0, opening D leaves A, D.
// An earlier visit to the same page is then removed together with everything before it: with A, B,
// C at index 2, opening B leaves C, B at index 1. So no page is in the history twice.
void Navigation::PushHistory(NavigablePage* page) {
    if (historyIndex < static_cast<int32_t>(history.size()) - 1) history.resize(static_cast<size_t>(historyIndex + 1));
    for (size_t i = 0; i < history.size(); ++i)
        if (history[i] == page) {
            history.erase(history.begin(), history.begin() + static_cast<std::ptrdiff_t>(i) + 1);
            break;
        }
    history.push_back(page);
    historyIndex = static_cast<int32_t>(history.size()) - 1;
    UpdateHistoryButtons();
}

void Navigation::UpdateHistoryButtons() {
    const int32_t size = static_cast<int32_t>(history.size());
    for (TopBarNavigator* bar : historyBars) {
        if (bar->backButton) bar->backButton->SetInactive(historyIndex < 1, historyIndex < 1);
        if (bar->forwardButton) bar->forwardButton->SetInactive(historyIndex >= size - 1, historyIndex >= size - 1);
    }
}

void Navigation::RemoveFromHistory(NavigablePage* page) {
    for (size_t i = 0; i < history.size(); ++i)
        if (history[i] == page) {
            history.erase(history.begin() + static_cast<std::ptrdiff_t>(i));
            // An entry removed before the current one moves the rest down by one: with A, B, C at
            // index 2, removing A leaves B, C, and index 1 still means C.
            if (static_cast<int32_t>(i) < historyIndex) --historyIndex;
            UpdateHistoryButtons();
            return;
        }
}

// Gives false once no entry is left in that direction. Going back from C in A, B, C when B is
// refused: the index goes to 1 and back to 2, removing B lowers it to 1, which is C again, and the
// next turn tries A. The loop ends because each refusal shortens the history.
bool Navigation::Step(int direction) {
    for (;;) {
        const int32_t size = static_cast<int32_t>(history.size());
        if (direction < 0 ? historyIndex < 1 : historyIndex >= size - 1) return false;
        historyIndex += direction;
        NavigablePage* q = history[static_cast<size_t>(historyIndex)];
        // Recording here would make PushHistory cut and reorder the very list that is being
        // walked.
        OpenPage(q, false);
        if (CurrentPage() == q) {
            UpdateHistoryButtons();
            return true;
        }
        // The entry can no longer be shown: it leaves the history and the walk goes on.
        historyIndex -= direction;
        RemoveFromHistory(q);
    }
}

bool Navigation::GoBack() { return Step(-1); }
bool Navigation::GoForward() { return Step(1); }

NavigablePage* Navigation::Find(const std::string& url) const {
    auto it = urls.find(url);
    return it == urls.end() ? nullptr : it->second;
}

void Navigation::NavigateToUrl(const std::string& url) {
    if (NavigablePage* page = Find(url)) {
        OpenPage(page, true);
        return;
    }
    std::fprintf(stderr, "URL \"%s\" should exist\n", url.c_str());
}

bool Navigation::NavigateToParam(int32_t id) {
    requestedId = id;
    for (Page* p : pages) {
        auto* page = static_cast<NavigablePage*>(p);
        if (page->GetParam() && page->GetParamId() == id) {
            requestedPage = page;
            return OpenPage(page, true);
        }
    }
    return false;
}

bool Navigation::Showable(NavigablePage* page) { return page && !page->wantsHidden && !page->filler; }

bool Navigation::IsUrlAvailable(const std::string& url) { return Showable(Find(url)); }

void Navigation::AddTopBarNavigator(TopBarNavigator* bar) {
    bar->CreateHistoryButtons();
    historyBars.push_back(bar);
}

void Navigation::RemoveTopBarNavigator(TopBarNavigator* bar) {
    for (size_t i = 0; i < historyBars.size(); ++i)
        if (historyBars[i] == bar) {
            historyBars.erase(historyBars.begin() + static_cast<std::ptrdiff_t>(i));
            return;
        }
}

// While an id is requested and requestedPage is still null, pages shown in the meantime leave the
// request alone, so that RegisterPage can still meet it.
void Navigation::NoteShownPage(NavigablePage* page) {
    if (page->GetParam() && (requestedId == -1 || requestedPage)) {
        requestedPage = page;
        requestedId = page->GetParamId();
    }
}

// False only when a registered page matches the request, can be shown and is not current. A
// request that no page matches yet counts as unavailable.
bool Navigation::IsRequestUnavailable() {
    if (requestedId == -1) return true;
    NavigablePage* current = CurrentNavigablePage();
    if (current && current->GetParamId() == requestedId) return true;
    for (Page* p : pages) {
        auto* page = static_cast<NavigablePage*>(p);
        if (page->GetParam() && page->GetParamId() == requestedId) return !Showable(page);
    }
    return true;
}

// The result tells MenuNavigator whether to bring its row mark in line with the new state. Home
// steps in for a page that becomes available only when no page is shown and the request cannot be
// met.
bool Navigation::OnEntryAvailabilityChanged(NavigablePage* page, bool available) {
    if (available) {
        if (page == requestedPage || (IsRequestUnavailable() && !CurrentPage() && page == homePage)) {
            OpenPage(page, true);
            return false;
        }
    } else if (page == CurrentPage() && !GoBack()) {
        // Reached only when the history offers nothing to go back to; home is then opened without
        // being recorded.
        if (homePage) OpenPage(homePage, false);
        else SelectPage(nullptr);
        return true;
    }
    return page == CurrentPage();
}

bool Navigation::UpdateHiddenState(bool relayoutParent) {
    const bool changed = PageSelector::UpdateHiddenState(relayoutParent);
    NavigablePage* current = CurrentNavigablePage();
    if (!current || Showable(current) || GoBack()) return changed;
    // Opening succeeds only with a page that can be shown: the unavailable current page stays
    // current when it is asked for again, which is no way out.
    auto opens = [this](NavigablePage* page) { return Showable(page) && OpenPage(page, true); };
    if (opens(homePage)) return changed;
    if (model && model->GetParam(ID_OPEN_ACCOUNT)) {
        // The request is set even if the account page cannot be opened now. RegisterPage or
        // OnEntryAvailabilityChanged can then open it as soon as it is registered or becomes
        // available.
        requestedId = ID_OPEN_ACCOUNT;
        for (Page* p : pages) {
            auto* page = static_cast<NavigablePage*>(p);
            if (page->GetParam() && page->GetParamId() == ID_OPEN_ACCOUNT) {
                requestedPage = page;
                if (opens(page)) return changed;
                break;
            }
        }
    }
    for (Page* p : pages)
        if (opens(static_cast<NavigablePage*>(p))) break;
    return changed;
}
