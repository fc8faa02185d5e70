/*
 * Holds the changes to the menu tree and the keyboard's way through it. MenuModel finds an item by
 * its command, changes it and calls Touch. MenuNavigator stores no pointers, only the indices of
 * the opened menus from the bar inwards and the index of the highlighted item; it looks the path
 * up again for each key or letter, so a tree that changed in between is noticed. Choosing an item
 * closes the menu and answers its command, with 0 standing for none.
 */
#include "platform/menu_model.h"

#include <algorithm>
#include <cstddef>

#include "platform/text_encoding.h"

namespace platform {
namespace {

// Searches depth first and answers the first match, so of two items with the same command only the
// earlier one is found. A popup's own command is not compared. The pointer holds until the tree's
// vectors change.
template <typename Item>
Item* FindIn(std::vector<Item>& items, uint32_t command) {
    for (Item& item : items) {
        if (item.kind == MenuItem::Kind::Item && item.command == command) return &item;
        if (Item* inner = FindIn(item.children, command)) return inner;
    }
    return nullptr;
}

// visit is copied at each level, so a visitor that gathers anything must hold it by reference.
template <typename Visit>
void ForEach(std::vector<MenuItem>& items, Visit visit) {
    for (MenuItem& item : items) {
        visit(item);
        ForEach(item.children, visit);
    }
}

bool Selectable(const MenuItem& item) { return item.kind != MenuItem::Kind::Separator && !item.greyed; }
// A menu of the bar that can be opened.
bool Opens(const MenuItem& item) { return item.kind == MenuItem::Kind::Popup && Selectable(item); }

// The next item that fits after from (-1: none yet) in direction step, wrapping; -1 when there is none.
int StepIn(const std::vector<MenuItem>& items, int from, int step, bool (*fits)(const MenuItem&) = Selectable) {
    int n = static_cast<int>(items.size());
    // With nothing highlighted the start lies just outside the list, so that the first step lands
    // on item 0 going down or on the last one going up.
    int i = from >= 0 ? from : step > 0 ? -1 : n;
    // After n steps from itself is tried last, so a lone fitting item is found again. An empty
    // list skips the loop and gives -1.
    for (int k = 0; k < n; ++k) {
        // The remainder of a negative number is negative in C++, hence the added n: from 0 upwards
        // with 3 items, -1 % 3 is -1, plus 3 gives 2.
        i = ((i + step) % n + n) % n;
        if (fits(items[static_cast<size_t>(i)])) return i;
    }
    return -1;
}

}  // namespace

MenuItem* MenuModel::Find(uint32_t command) { return FindIn(bar_, command); }

const MenuItem* MenuModel::Find(uint32_t command) const {
    // The cast only lets both versions share one search; FindIn writes nothing.
    return FindIn(const_cast<std::vector<MenuItem>&>(bar_), command);
}

bool MenuModel::CheckRadioItem(uint32_t first, uint32_t last, uint32_t check) {
    // Tested before anything changes, so an unknown command leaves the group's marks as they were.
    // With 100 to 102 and check 101, item 101 gets both marks while 100 and 102 lose them.
    if (!Find(check)) return false;
    ForEach(bar_, [&](MenuItem& item) {
        if (item.kind != MenuItem::Kind::Item || item.command < first || item.command > last) return;
        item.checked = item.command == check;
        item.radio = item.checked;
    });
    Touch();
    return true;
}

bool MenuModel::SetChecked(uint32_t command, bool checked) {
    MenuItem* item = Find(command);
    if (!item) return false;
    item->checked = checked;
    // A plain check mark replaces the radio mark that CheckRadioItem may have left.
    item->radio = false;
    Touch();
    return true;
}

bool MenuModel::SetGreyed(uint32_t command, bool greyed) {
    MenuItem* item = Find(command);
    if (!item) return false;
    item->greyed = greyed;
    Touch();
    return true;
}

bool MenuModel::SetText(uint32_t command, const std::string& text) {
    MenuItem* item = Find(command);
    if (!item) return false;
    item->text = text;
    Touch();
    return true;
}

bool MenuModel::RemoveTopLevel(size_t position) {
    if (position >= bar_.size()) return false;
    // The menus behind it move down by one, so a position remembered from before then means the
    // next menu.
    bar_.erase(bar_.begin() + static_cast<ptrdiff_t>(position));
    Touch();
    return true;
}

// Walks the path from the bar: {1, 3} gives the children of item 3 inside menu 1. Null means that
// nothing is open or that an index no longer leads to a popup.
const std::vector<MenuItem>* MenuNavigator::Innermost() const {
    if (!menu_ || path_.empty()) return nullptr;
    const std::vector<MenuItem>* items = &menu_->Bar();
    for (size_t index : path_) {
        if (index >= items->size() || (*items)[index].kind != MenuItem::Kind::Popup) return nullptr;
        items = &(*items)[index].children;
    }
    return items;
}

void MenuNavigator::OpenTop(size_t index) {
    path_ = {index};
    const std::vector<MenuItem>* items = Innermost();
    // A menu without a selectable item still opens, just with no highlight.
    selected_ = items ? StepIn(*items, -1, 1) : -1;
}

void MenuNavigator::Open() {
    if (!menu_) return;
    int first = StepIn(menu_->Bar(), -1, 1, Opens);
    if (first >= 0) OpenTop(static_cast<size_t>(first));
}

// Takes the path and highlight as given; whether they fit the tree is tested only when Innermost
// and Activate use them.
void MenuNavigator::Follow(std::vector<size_t> path, int selected) {
    path_ = std::move(path);
    selected_ = path_.empty() ? -1 : selected;
}

void MenuNavigator::Close() {
    path_.clear();
    selected_ = -1;
}

// The highlighted item chosen: a submenu opens, an item gives its command and closes the menu.
MenuNavigator::Outcome MenuNavigator::Activate() {
    const std::vector<MenuItem>* items = Innermost();
    if (!items || selected_ < 0 || static_cast<size_t>(selected_) >= items->size()) return {true, 0};
    const MenuItem& item = (*items)[static_cast<size_t>(selected_)];
    if (!Selectable(item)) return {true, 0};
    if (item.kind == MenuItem::Kind::Popup) {
        // The highlighted index becomes the path's last element, from which Left and Escape later
        // restore the highlight.
        path_.push_back(static_cast<size_t>(selected_));
        selected_ = StepIn(item.children, -1, 1);
        return {true, 0};
    }
    uint32_t command = item.command;
    Close();
    return {true, command};
}

MenuNavigator::Outcome MenuNavigator::Key(MenuKey key) {
    const std::vector<MenuItem>* items = Innermost();
    if (!items) {
        // Asked before Close, which empties the path.
        bool open = IsOpen();
        Close();  // the tree changed under it
        return {open, 0};
    }
    auto nextTop = [&](int step) {
        // path_ cannot be empty here, since Innermost would have answered null. If no other menu
        // opens, the search wraps round to the same one and starts it afresh.
        int next = StepIn(menu_->Bar(), static_cast<int>(path_[0]), step, Opens);
        if (next >= 0) OpenTop(static_cast<size_t>(next));
    };
    switch (key) {
        case MenuKey::Up:
        case MenuKey::Down: {
            int next = StepIn(*items, selected_, key == MenuKey::Down ? 1 : -1);
            if (next >= 0) selected_ = next;
            return {true, 0};
        }
        case MenuKey::Right:
            if (selected_ >= 0 && (*items)[static_cast<size_t>(selected_)].kind == MenuItem::Kind::Popup)
                return Activate();
            // OpenTop replaces the whole path, so this also leaves any submenus that are open.
            nextTop(1);
            return {true, 0};
        case MenuKey::Return:
            return Activate();
        case MenuKey::Left:
        case MenuKey::Escape:
            // From path {1, 3}, both keys go back to {1} with item 3 highlighted. At the first
            // level Left goes to the previous menu, while Escape closes everything.
            if (path_.size() > 1) {
                selected_ = static_cast<int>(path_.back());  // the submenu closes, its item stays lit
                path_.pop_back();
            } else if (key == MenuKey::Left) {
                nextTop(-1);
            } else {
                Close();
            }
            return {true, 0};
    }
    return {true, 0};
}

MenuNavigator::Outcome MenuNavigator::Letter(char letter) {
    const std::vector<MenuItem>* items = Innermost();
    if (!items) return {IsOpen(), 0};
    std::vector<int> matches;
    for (size_t i = 0; i < items->size(); ++i)
        if (Selectable((*items)[i]) && MnemonicOf((*items)[i].text) == AsciiUpper(letter))
            matches.push_back(static_cast<int>(i));
    if (matches.empty()) return {true, 0};
    // Several items with the same letter take turns: with matches 1 and 4, a highlight on 1 goes
    // to 4, and the next press wraps to 1. Nothing is chosen until Return.
    auto after = std::find_if(matches.begin(), matches.end(), [&](int i) { return i > selected_; });
    selected_ = after == matches.end() ? matches.front() : *after;
    if (matches.size() > 1) return {true, 0};
    // A single match is acted on at once, opening a submenu or giving the command.
    return Activate();
}

// Unlike Letter, the first menu with the letter wins and repeated presses do not take turns.
bool MenuNavigator::OpenByLetter(char letter) {
    if (!menu_) return false;
    const std::vector<MenuItem>& bar = menu_->Bar();
    for (size_t i = 0; i < bar.size(); ++i)
        if (Opens(bar[i]) && MnemonicOf(bar[i].text) == AsciiUpper(letter)) {
            OpenTop(i);
            return true;
        }
    return false;
}

// The modifiers must be equal, not merely included: a key pressed with one modifier more than the
// entry does not match. The first matching entry wins.
uint32_t MatchAccelerator(const std::vector<Accelerator>& table, uint8_t key, uint8_t modifiers) {
    for (const Accelerator& a : table)
        if (a.key == key && a.modifiers == modifiers) return a.command;
    return 0;
}

}  // namespace platform
