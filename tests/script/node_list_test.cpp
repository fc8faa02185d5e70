/*
 * Tests the owning doubly linked ItemList, the singly linked SList helpers, and the script nodes
 * and tokens counted by global pools. An item belongs to at most one list, which destroys whatever
 * is still linked when it goes away. Removing an item hands it back to the caller, and deleting a
 * linked item takes it out of its list first. The pool tests compare live counts with a baseline
 * taken beforehand.
 */
#include "script/node_list.h"

#include <gtest/gtest.h>

#include <vector>

#include "script/script_node.h"
#include "script/text_script.h"

namespace {

// When given a vector, the destructor records the value there, which makes the order of
// destruction visible.
struct Item : ListItem {
    explicit Item(int v, std::vector<int>* destroyed = nullptr) : value(v), destroyed(destroyed) {}
    ~Item() override {
        if (destroyed) destroyed->push_back(value);
    }
    int value;
    std::vector<int>* destroyed;
};

// Returns -1 where the list gives null, so items tested through it should not hold that value.
int ValueAt(const ItemList& list, int32_t index) {
    ListItem* item = list.At(index);
    return item ? static_cast<Item*>(item)->value : -1;
}

std::vector<int> Values(const ItemList& list) {
    std::vector<int> values;
    for (ListItem* i = list.Head(); i; i = i->Next()) values.push_back(static_cast<Item*>(i)->value);
    return values;
}

TEST(ItemList, AtCountsFromEitherEnd) {
    ItemList list;
    for (int i = 1; i <= 20; ++i) list.Insert(nullptr, new Item(i));
    EXPECT_EQ(ValueAt(list, 0), 1);
    EXPECT_EQ(ValueAt(list, 19), 20);
    EXPECT_EQ(ValueAt(list, 7), 8);
    EXPECT_EQ(ValueAt(list, 15), 16);
    EXPECT_EQ(ValueAt(list, -1), 20);
    // With 20 items, -1 is the tail and -20 the head; 20 and -21 are the first positions outside.
    EXPECT_EQ(ValueAt(list, -20), 1);
    EXPECT_EQ(ValueAt(list, 20), -1);
    EXPECT_EQ(ValueAt(list, -21), -1);
    ItemList empty;
    EXPECT_EQ(empty.At(0), nullptr);
    EXPECT_EQ(empty.At(-1), nullptr);
}

TEST(ItemList, RemoveOfAForeignItemChangesNothing) {
    ItemList a;
    ItemList b;
    auto* inB = new Item(7);
    a.Insert(nullptr, new Item(1));
    b.Insert(nullptr, inB);
    EXPECT_EQ(a.Remove(inB), nullptr);
    EXPECT_EQ(a.Remove(nullptr), nullptr);
    EXPECT_EQ(a.Count(), 1);
    EXPECT_EQ(b.Count(), 1);
    EXPECT_EQ(inB->Owner(), &b);
    ItemList empty;
    EXPECT_EQ(empty.Remove(inB), nullptr);
    // Remove unlinks the item without destroying it, so the test has to delete it at the end.
    EXPECT_EQ(b.Remove(inB), inB);
    EXPECT_EQ(inB->Owner(), nullptr);
    EXPECT_EQ(b.Count(), 0);
    EXPECT_EQ(b.Head(), nullptr);
    EXPECT_EQ(b.Tail(), nullptr);
    delete inB;
}

TEST(ItemList, InsertsAtTheTailOrBeforeAPosition) {
    ItemList list;
    auto* first = new Item(1);
    auto* second = new Item(2);
    auto* third = new Item(3);
    list.Insert(nullptr, first);
    list.Insert(list.Head(), second);  // before the head
    EXPECT_EQ(Values(list), (std::vector<int>{2, 1}));
    list.Insert(first, third);  // before the tail
    EXPECT_EQ(Values(list), (std::vector<int>{2, 3, 1}));
    EXPECT_EQ(list.Head()->Prev(), nullptr);
    EXPECT_EQ(list.Tail(), first);
    EXPECT_EQ(first->Prev(), third);
    EXPECT_EQ(third->Next(), first);
    // Inserting null is ignored, so the count below stays at 3.
    list.Insert(nullptr, nullptr);
    ItemList other;
    other.Insert(nullptr, first);  // already linked elsewhere: refused
    EXPECT_EQ(list.Count(), 3);
    EXPECT_EQ(other.Count(), 0);
}

TEST(NodeList, ThreeNodesIntoAnEmptyList) {
    TextScript script;
    ScriptNode* a = script.NewNode();
    ScriptNode* b = script.NewNode();
    ScriptNode* c = script.NewNode();
    for (ScriptNode* n : {a, b, c}) script.Insert(nullptr, n);
    EXPECT_EQ(script.Head(), a);
    EXPECT_EQ(script.Tail(), c);
    EXPECT_EQ(script.Count(), 3);
    EXPECT_EQ(a->NextNode(), b);
    EXPECT_EQ(c->PrevNode(), b);
    for (ScriptNode* n : {a, b, c}) EXPECT_EQ(n->Owner(), &script);
}

TEST(NodeList, DestroyingTheListDestroysEveryElementHeadFirst) {
    std::vector<int> destroyed;
    {
        ItemList list;
        for (int i = 0; i < 5; ++i) list.Insert(nullptr, new Item(i, &destroyed));
    }
    EXPECT_EQ(destroyed, (std::vector<int>{0, 1, 2, 3, 4}));
}

TEST(NodeList, DestroyingAnElementUnlinksIt) {
    ItemList list;
    for (int i = 1; i <= 3; ++i) list.Insert(nullptr, new Item(i));
    // The element unlinks itself on deletion, so the list neither walks over it nor destroys it
    // again later.
    delete list.At(1);
    EXPECT_EQ(Values(list), (std::vector<int>{1, 3}));
    EXPECT_EQ(list.Count(), 2);
}

// The SList functions work on any type with a next pointer, without a base class or ownership;
// these cells live on the stack.
struct Cell {
    Cell* next = nullptr;
    int value = 0;
};

TEST(SList, AppendAndAt) {
    Cell a{nullptr, 1};
    Cell b{nullptr, 2};
    // Appending returns the head, which changes only when the list was empty. The type is spelled
    // out because nullptr gives the template nothing to deduce.
    Cell* head = SListAppend<Cell>(nullptr, &a);
    EXPECT_EQ(head, &a);
    EXPECT_EQ(SListAppend(head, &b), &a);
    EXPECT_EQ(SListAt(head, 0), &a);
    EXPECT_EQ(SListAt(head, 1), &b);
    EXPECT_EQ(SListAt(head, 2), nullptr);
    EXPECT_EQ(SListAt(head, -1), nullptr);
    EXPECT_EQ(SListAt<Cell>(nullptr, 0), nullptr);
}

TEST(ScriptNodeRecords, DestroyingANodeReturnsItsCellsAndTokens) {
    TextScript script;
    uint32_t cells = ArgumentPool.Live();
    uint32_t tokens = TokenPool.Live();
    ScriptNode* node = script.NewNode();
    node->AppendArgument("A");
    node->AppendArgument("B");
    node->AppendArgument("C");
    // Each argument takes one cell and one token from the pools.
    EXPECT_EQ(ArgumentPool.Live(), cells + 3);
    EXPECT_EQ(TokenPool.Live(), tokens + 3);
    EXPECT_EQ(node->ArgumentCount(), 3);
    EXPECT_STREQ(node->Argument(2), "C");
    EXPECT_EQ(node->Argument(3), nullptr);
    delete node;
    EXPECT_EQ(ArgumentPool.Live(), cells);
    EXPECT_EQ(TokenPool.Live(), tokens);
}

TEST(ScriptNodeRecords, TokenTreeIsDestroyedWithItsChildren) {
    uint32_t tokens = TokenPool.Live();
    ScriptToken* root = ScriptToken::MakeLeaf("root");
    ScriptToken* left = ScriptToken::MakeLeaf("l");
    ScriptToken* right = ScriptToken::MakeLeaf("r");
    ScriptToken* child1 = ScriptToken::MakeLeaf("c1");
    ScriptToken* child2 = ScriptToken::MakeLeaf("c2");
    root->left = left;
    left->parent = root;
    root->right = right;
    right->parent = root;
    // The children hang from the root's next pointer and are chained through their own.
    root->next = child1;
    child1->parent = root;
    child1->next = child2;
    child2->parent = root;
    ScriptToken* orphan = new ScriptToken;  // type 0 owns no text
    orphan->type = 7;
    // Root, left, right, two children and the orphan make six.
    EXPECT_EQ(TokenPool.Live(), tokens + 6);
    delete child1;  // leaves the chain; its sibling stays with the parent
    EXPECT_EQ(root->next, child2);
    delete root;
    // The orphan has no parent, so deleting the root does not reach it.
    delete orphan;
    EXPECT_EQ(TokenPool.Live(), tokens);
}

}  // namespace
