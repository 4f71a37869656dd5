#pragma once
// MenuHolder: what sections, meter bars and control groups share as holders of menus. The
// layout reader asks a holder for a new menu (AddMenu with its parameter, advanced flag and
// link), a page folds or unfolds every menu it holds at once and shows or hides their
// advanced widgets, and a container asks its holder whether anything of it can be seen. A menu
// joins through the Menu interface; the menus a holder makes itself are also owned by it.
#include <string>
#include <vector>

class Box;
class MenuBox;
class Navigation;
class Page;
class Param;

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
    // Deletes the menus the holder made (AdoptMenu); the holder's boxes must have let go of them.
    virtual ~MenuHolder();

    // A new menu for the parameter, with the menu's advanced flag (only a control group reads
    // it) and the URL it links to (empty: none); the holder owns and places it.
    virtual MenuBox* AddMenu(Param* param, bool advanced, const std::string& url) = 0;
    // The boxes that count as the holder's visible content.
    virtual const std::vector<Box*>& GetParts() = 0;
    // Hands the flag to every menu of the holder.
    virtual void ShowAdvanced(bool shown) {
        for (Menu* m : menus) m->SetAdvancedShown(shown);
    }

    // True when every part wants to be hidden or is a filler; no parts count as all hidden.
    bool AllPartsHidden();

    // Joins a menu that someone else owns.
    void AddMenu(Menu* menu) { menus.push_back(menu); }
    // SetUnfolded on every menu of the holder.
    void SetAllUnfolded(bool unfolded) {
        for (Menu* m : menus) m->SetUnfolded(unfolded);
    }

    Page* page;
    std::vector<Menu*> menus;  // not owned (the owned ones are in ownedMenus too)

protected:
    // Joins a menu that the holder made and owns from now on.
    void AdoptMenu(MenuBox* menu);
    // Deletes the owned menus now (a holder calls it once its boxes let go of them).
    void DeleteOwnedMenus();

    std::vector<MenuBox*> ownedMenus;
};

// The navigation of a page that has one (a navigable page), else null.
Navigation* navigation_of(Page* page);
