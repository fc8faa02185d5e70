#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// A menu bar as data: popups, items with command numbers, separators; check, radio and grey states.
struct MenuItem {
    enum class Kind { Item, Popup, Separator };
    Kind kind = Kind::Item;
    std::string text;  // CP932; '&' marks the mnemonic
    uint32_t command = 0;
    bool checked = false;
    bool radio = false;  // checked as one of a radio group
    bool greyed = false;
    std::vector<MenuItem> children;
};

class MenuModel {
public:
    std::vector<MenuItem>& Bar() { return bar_; }
    const std::vector<MenuItem>& Bar() const { return bar_; }

    // The first item with this command anywhere in the tree, or null.
    MenuItem* Find(uint32_t command);
    const MenuItem* Find(uint32_t command) const;
    // Checks check as a radio item and clears the other items in first..last. False when check is missing.
    bool CheckRadioItem(uint32_t first, uint32_t last, uint32_t check);
    bool SetChecked(uint32_t command, bool checked);
    bool SetGreyed(uint32_t command, bool greyed);
    bool SetText(uint32_t command, const std::string& text);
    // Removes the top-level item at position; false when there is none.
    bool RemoveTopLevel(size_t position);

    // Bumped on every change, so a drawer knows when to redraw.
    uint64_t Revision() const { return revision_; }
    void Touch() { ++revision_; }

private:
    std::vector<MenuItem> bar_;
    uint64_t revision_ = 0;
};

// The keys that work an open menu.
enum class MenuKey { Left, Right, Up, Down, Return, Escape };

// The bar worked from the keyboard: which popups are open (a top-level menu, then each open submenu)
// and which item of the innermost one is highlighted. Greyed items and separators are stepped over and
// cannot be chosen. The model must outlive it.
class MenuNavigator {
public:
    explicit MenuNavigator(const MenuModel* menu) : menu_(menu) {}

    // used: the key was the menu's (not the game's); command: the item chosen with it, 0 for none.
    struct Outcome {
        bool used = false;
        uint32_t command = 0;
    };

    bool IsOpen() const { return !path_.empty(); }
    // Indices of the open popups: the top-level menu, then each open submenu within its parent.
    const std::vector<size_t>& Path() const { return path_; }
    // The highlighted item of the innermost open popup, or -1.
    int Selected() const { return selected_; }

    // F10 or a lone Alt: the first menu opens with its first item highlighted.
    void Open();
    // What the mouse opened and highlights; an empty path closes the menu.
    void Follow(std::vector<size_t> path, int selected);
    void Close();
    // Left and Right move between the top-level menus (Right opens a highlighted submenu, Left closes
    // one), Up and Down within the open one; Return chooses, Escape closes the innermost popup.
    Outcome Key(MenuKey key);
    // A letter or digit typed while a menu is open: the one item with that & letter is chosen (a
    // submenu opens); with several, the next of them is highlighted.
    Outcome Letter(char letter);
    // Alt+letter while closed: the top-level menu with that & letter opens. False when none has it.
    bool OpenByLetter(char letter);

private:
    const std::vector<MenuItem>* Innermost() const;
    void OpenTop(size_t index);
    Outcome Activate();

    const MenuModel* menu_;
    std::vector<size_t> path_;
    int selected_ = -1;
};

enum AcceleratorModifier : uint8_t { kModNone = 0, kModShift = 1, kModCtrl = 2, kModAlt = 4 };

// A key with modifiers that sends a command number as if its menu item had been chosen.
struct Accelerator {
    uint8_t key;        // KeyNumber
    uint8_t modifiers;  // exactly these must be held
    uint32_t command;
};

// The command of the first matching accelerator, or 0.
uint32_t MatchAccelerator(const std::vector<Accelerator>& table, uint8_t key, uint8_t modifiers);

}  // namespace platform
