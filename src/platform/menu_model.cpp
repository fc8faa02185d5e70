/*
 * Searches and edits a menu tree by command number. Find walks the tree, the setters change the
 * item it returns and then call Touch, so Revision moves only after a successful change. Code that
 * edits items directly through Bar() or Find has to call Touch itself.
 */
#include "platform/menu_model.h"

#include <cstddef>

namespace platform {
namespace {

// Depth first, in menu order. Popups and separators never match, even if their command equals the
// one sought, but their children are searched.
template <typename Item>
Item* FindIn(std::vector<Item>& items, uint32_t command) {
    for (Item& item : items) {
        if (item.kind == MenuItem::Kind::Item && item.command == command) return &item;
        if (Item* inner = FindIn(item.children, command)) return inner;
    }
    return nullptr;
}

template <typename Visit>
void ForEach(std::vector<MenuItem>& items, Visit visit) {
    for (MenuItem& item : items) {
        visit(item);
        ForEach(item.children, visit);
    }
}

}  // namespace

MenuItem* MenuModel::Find(uint32_t command) { return FindIn(bar_, command); }

const MenuItem* MenuModel::Find(uint32_t command) const {
    // The cast only lets both overloads share FindIn, which writes nothing; the result is const
    // again.
    return FindIn(const_cast<std::vector<MenuItem>&>(bar_), command);
}

bool MenuModel::CheckRadioItem(uint32_t first, uint32_t last, uint32_t check) {
    // Tested first, so a missing item leaves the old selection as it was.
    if (!Find(check)) return false;
    // Covers the whole tree, submenus included. With range 10..12 and check 11, item 11 gets both
    // marks while 10 and 12 lose theirs.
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
    // A plain check mark replaces a radio mark.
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
    bar_.erase(bar_.begin() + static_cast<ptrdiff_t>(position));
    Touch();
    return true;
}

// Modifiers are compared as a whole: Ctrl+Shift (3) does not trigger an entry for Ctrl (2). As 0
// means no match, an entry with command 0 cannot be told from none.
uint32_t MatchAccelerator(const std::vector<Accelerator>& table, uint8_t key, uint8_t modifiers) {
    for (const Accelerator& a : table)
        if (a.key == key && a.modifiers == modifiers) return a.command;
    return 0;
}

}  // namespace platform
