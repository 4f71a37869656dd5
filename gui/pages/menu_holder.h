#pragma once
// MenuHolder: what sections and meter bars share as holders of menus. A page folds or unfolds
// every menu it holds at once and shows or hides their advanced widgets; a container asks its
// holder whether anything of it can be seen. A menu joins through the Menu interface.
#include <vector>

class Box;
class Page;

class MenuHolder {
public:
    // What a holder needs of a menu.
    class Menu {
    public:
        virtual void SetUnfolded(bool unfolded) = 0;
        // The menu's advanced-widget switch.
        virtual void SetAdvancedShown(bool) {}

    protected:
        ~Menu() = default;
    };

    explicit MenuHolder(Page* page_ = nullptr) : page(page_) {}
    virtual ~MenuHolder() = default;

    // The boxes that count as the holder's visible content.
    virtual const std::vector<Box*>& GetParts() = 0;
    // Hands the flag to every menu of the holder.
    virtual void ShowAdvanced(bool shown) {
        for (Menu* m : menus) m->SetAdvancedShown(shown);
    }

    // True when every part wants to be hidden or is a filler; no parts count as all hidden.
    bool AllPartsHidden();

    void AddMenu(Menu* menu) { menus.push_back(menu); }
    // SetUnfolded on every menu of the holder.
    void SetAllUnfolded(bool unfolded) {
        for (Menu* m : menus) m->SetUnfolded(unfolded);
    }

    Page* page;
    std::vector<Menu*> menus;  // not owned
};
