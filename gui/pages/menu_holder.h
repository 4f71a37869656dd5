#pragma once
// MenuHolder: the part of a section or meter bar that knows its menus, so that a page can fold
// or unfold every menu on it at once. A menu joins through the Menu interface.
#include <vector>

class MenuHolder {
public:
    // What a holder needs of a menu.
    class Menu {
    public:
        virtual void SetUnfolded(bool unfolded) = 0;

    protected:
        ~Menu() = default;
    };

    void AddMenu(Menu* menu) { menus.push_back(menu); }
    // SetUnfolded on every menu of the holder.
    void SetAllUnfolded(bool unfolded) {
        for (Menu* m : menus) m->SetUnfolded(unfolded);
    }

    std::vector<Menu*> menus;  // not owned
};
