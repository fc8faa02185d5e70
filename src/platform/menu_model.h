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
