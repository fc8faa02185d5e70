/*
 * Manages the memory of a script's command nodes and their argument texts. A node owns a chain of
 * argument cells, each cell owns its tokens, and a token owns its text and child tokens, so
 * deleting a node frees all of it. Argument only lends the token's text, which lasts as long as
 * the node.
 */
#include "script/script_node.h"

#include <cstdlib>
#include <memory>
#include <utility>

#include "script/heap_text.h"
#include "script/text_script.h"

namespace {

// Detaches a token from its parent and destroys it.
void DestroyChild(ScriptToken* child) {
    // With parent cleared, the child's destructor skips its search through the links of the parent
    // that is destroying it.
    child->parent = nullptr;
    delete child;
}

}  // namespace

ScriptToken* ScriptToken::MakeLeaf(const char* text) {
    auto token = std::make_unique<ScriptToken>();
    token->text = CopyToHeap(text ? text : "");
    token->type = 1;
    return token.release();
}

ScriptToken::~ScriptToken() {
    if (parent) {
        if (parent->left == this) {
            parent->left = nullptr;
        } else if (parent->right == this) {
            parent->right = nullptr;
        } else {
            for (ScriptToken** link = &parent->next; *link; link = &(*link)->next) {
                if (*link == this) {
                    *link = next;
                    // Cleared so that the loop below does not take the siblings for this token's
                    // own children and delete them.
                    next = nullptr;
                    break;
                }
            }
        }
        parent = nullptr;
    }
    // The type records which allocator made the text, and the release must match it; MakeLeaf
    // pairs type 1 with malloc.
    if (type >= 1 && type <= 3)
        std::free(text);
    else if (type == 4)
        delete[] text;
    text = nullptr;
    // What is left in next is this token's own child chain (a sibling link was cut above).
    while (ScriptToken* child = next) {
        next = child->next;
        child->next = nullptr;
        DestroyChild(child);
    }
    if (ScriptToken* l = std::exchange(left, nullptr)) DestroyChild(l);
    if (ScriptToken* r = std::exchange(right, nullptr)) DestroyChild(r);
}

ScriptNode::ScriptNode(TextScript& script) : line(script.Reader().Line()), script_(&script) {}

ScriptNode::~ScriptNode() {
    while (ScriptArgument* cell = arguments) {
        // The next pointer is taken before the cell is deleted. After this body, the base
        // destructor unlinks the node from its list.
        arguments = cell->next;
        delete cell->token;
        delete cell->extra;
        delete cell;
    }
}

void ScriptNode::AppendArgument(const char* text) {
    // Holds the token until the cell exists, so it is freed if allocating the cell throws.
    std::unique_ptr<ScriptToken> token(ScriptToken::MakeLeaf(text));
    auto* cell = new ScriptArgument;
    cell->token = token.release();
    arguments = SListAppend(arguments, cell);
}

const char* ScriptNode::Argument(int32_t n) const {
    ScriptArgument* cell = SListAt(arguments, n);
    return cell && cell->token ? cell->token->text : nullptr;
}

int32_t ScriptNode::ArgumentCount() const {
    int32_t n = 0;
    for (ScriptArgument* cell = arguments; cell; cell = cell->next) ++n;
    return n;
}
