#pragma once
#include <cstdint>

// Intrusive doubly linked lists whose elements know their neighbours and their owner list. Two
// families share the code but never mix: ListNode/NodeList (command nodes and the script that holds
// them) and ListItem/ItemList (branch-table entries, name lists).
template <typename Family>
class BasicList;

template <typename Family>
class BasicListElement {
public:
    BasicListElement() = default;
    BasicListElement(const BasicListElement&) = delete;
    BasicListElement& operator=(const BasicListElement&) = delete;
    virtual ~BasicListElement() {
        if (owner_) owner_->Remove(this);
    }

    BasicListElement* Prev() const { return prev_; }
    BasicListElement* Next() const { return next_; }
    BasicList<Family>* Owner() const { return owner_; }

private:
    friend class BasicList<Family>;
    BasicListElement* prev_ = nullptr;
    BasicListElement* next_ = nullptr;
    BasicList<Family>* owner_ = nullptr;
};

template <typename Family>
class BasicList : public BasicListElement<Family> {
public:
    using Element = BasicListElement<Family>;

    BasicList() = default;
    // Destroys every element through its own deleting destructor, head first.
    ~BasicList() override { DestroyAll(); }

    Element* Head() const { return head_; }
    Element* Tail() const { return tail_; }
    int32_t Count() const { return count_; }

    void DestroyAll() {
        while (count_ > 0 && head_) delete head_;
    }

    // Links element before position, or at the tail when position is null; a null element does
    // nothing. An element can only be linked in one list at a time, so there are no chains to take.
    void Insert(Element* position, Element* element) {
        if (!element || element->owner_) return;
        Element* before = position ? position->prev_ : tail_;
        element->owner_ = this;
        element->prev_ = before;
        element->next_ = position;
        if (before)
            before->next_ = element;
        else
            head_ = element;
        if (position)
            position->prev_ = element;
        else
            tail_ = element;
        ++count_;
    }

    // Unlinks element and answers it; null (and nothing changes) when the list is empty, the element
    // is null or belongs to another list.
    Element* Remove(Element* element) {
        if (count_ == 0 || !element || element->owner_ != this) return nullptr;
        if (element->prev_)
            element->prev_->next_ = element->next_;
        else
            head_ = element->next_;
        if (element->next_)
            element->next_->prev_ = element->prev_;
        else
            tail_ = element->prev_;
        element->prev_ = element->next_ = nullptr;
        element->owner_ = nullptr;
        --count_;
        return element;
    }

    // 0 is the head, count - 1 the tail; -1 is the tail, -count the head; anything else is null.
    Element* At(int32_t index) const {
        if (index < 0) index += count_;
        if (index < 0 || index >= count_) return nullptr;
        if (index <= count_ / 2) {
            Element* e = head_;
            for (int32_t i = 0; i < index; ++i) e = e->next_;
            return e;
        }
        Element* e = tail_;
        for (int32_t i = count_ - 1; i > index; --i) e = e->prev_;
        return e;
    }

private:
    Element* head_ = nullptr;
    Element* tail_ = nullptr;
    int32_t count_ = 0;
};

struct NodeFamily;
struct ItemFamily;
using ListNode = BasicListElement<NodeFamily>;
using NodeList = BasicList<NodeFamily>;
using ListItem = BasicListElement<ItemFamily>;
using ItemList = BasicList<ItemFamily>;

// Singly linked cells whose first member is `next`.
template <typename Cell>
Cell* SListAppend(Cell* head, Cell* cell) {
    if (!head) return cell;
    Cell* last = head;
    while (last->next) last = last->next;
    last->next = cell;
    return head;
}

template <typename Cell>
Cell* SListAt(Cell* head, int32_t n) {
    if (n < 0) return nullptr;
    for (; head && n > 0; --n) head = head->next;
    return head;
}
