#pragma once
// Navigation: the page area of the main window. It shows the one current page, finds a page by
// its URL or by the parameter it is bound to, and keeps the back/forward history, whose state
// the history buttons of the top bars mirror. Pages made through it are owned by it.
//
// The page shown last is stored by the model once a start page was asked for by parameter
// (NavigateToParam); from then on every shown page is handed to the model for storing.
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "gui/pages/navigation/page_selector.h"

class MainPage;
class MeterPage;
class Model;
class NavigablePage;
class TopBarNavigator;

class Navigation : public PageSelector {
public:
    explicit Navigation(VisualSources* sources);
    ~Navigation() override;

    MainPage* CreateMainPage(Param* param, const std::string& url);
    MeterPage* CreateMeterPage(Param* param, const std::string& url);
    void RegisterPage(NavigablePage* page);

    // ---- PageSelector ----
    bool ShowPage(Page* page) override;
    void AddPage(Page* page) override;

    // Shows a page and (record) enters it in the history; whether it is current afterwards.
    bool OpenPage(NavigablePage* page, bool record);
    // Not registered: a line on standard error, the current page stays.
    void NavigateToUrl(const std::string& url);
    // The request stays pending until a page with the parameter registers.
    bool NavigateToParam(int32_t id);
    bool IsUrlAvailable(const std::string& url);
    bool GoBack();
    bool GoForward();
    void AddTopBarNavigator(TopBarNavigator* bar);
    // A bar that goes stops mirroring the history.
    void RemoveTopBarNavigator(TopBarNavigator* bar);
    void RemoveFromHistory(NavigablePage* page);
    bool OnEntryAvailabilityChanged(NavigablePage* page, bool available);
    void NoteShownPage(NavigablePage* page);
    bool IsRequestUnavailable();

    // ---- Box ----
    // When the current page can no longer be shown: back, else home, else the account page,
    // else the first page that shows.
    bool UpdateHiddenState(bool relayoutParent) override;

    bool OnBackMessage(WidgetWindow*) { return GoBack(); }
    bool OnForwardMessage(WidgetWindow*) { return GoForward(); }

    NavigablePage* CurrentNavigablePage() const;
    NavigablePage* Find(const std::string& url) const;

    ControlFunctionW<Navigation> backHandler{this, &Navigation::OnBackMessage};
    ControlFunctionW<Navigation> forwardHandler{this, &Navigation::OnForwardMessage};
    std::unordered_map<std::string, NavigablePage*> urls;
    NavigablePage* homePage = nullptr;
    int32_t requestedId = -1;
    NavigablePage* requestedPage = nullptr;
    std::vector<NavigablePage*> history;
    int32_t historyIndex = -1;
    std::vector<TopBarNavigator*> historyBars;
    // The model asked for the account page when nothing else can be shown; may stay null.
    Model* model = nullptr;

private:
    void PushHistory(NavigablePage* page);
    void UpdateHistoryButtons();
    bool Step(int direction);
    static bool Showable(NavigablePage* page);
};
