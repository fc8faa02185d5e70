#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/block_pool.h"
#include "script/node_list.h"

class TextScript;

// Kind numbers of the command nodes; 6, 7, 32 and 33 are unused.
enum class ScriptNodeKind : uint8_t {
    RETURN = 0,
    MESSAGE = 1,
    GRP = 2,
    CHR = 3,
    CHL = 4,
    LAB = 5,
    WAV = 8,
    PST = 9,
    SEL = 10,
    RMS = 11,
    CLM = 12,
    LGR = 13,
    VOI = 14,
    JMP = 15,
    RJP = 16,
    PJP = 17,
    RSP = 18,
    RST = 19,
    RSX = 20,
    SFS = 21,
    DON = 22,
    DOF = 23,
    TOF = 24,
    IVG = 25,
    SSL = 26,
    END = 27,
    END1 = 28,
    END2 = 29,
    SED = 30,
    DGR = 31,
    PAGE_BREAK = 34,
    FLS = 35,
    S1A = 36,
    S1B = 37,
    S1M = 38,
    S2A = 39,
    S2B = 40,
    S2M = 41,
};

// An argument text, possibly with child tokens. The compiler makes leaves of type 1 only.
struct ScriptToken {
    ScriptToken* parent = nullptr;
    ScriptToken* left = nullptr;
    ScriptToken* right = nullptr;
    ScriptToken* next = nullptr;  // head of the child chain or, in a child, the next sibling
    int32_t type = 0;             // 1-3: text from malloc; 4: from new[]; others own no text
    char* text = nullptr;

    ScriptToken() = default;
    ScriptToken(const ScriptToken&) = delete;
    ScriptToken& operator=(const ScriptToken&) = delete;
    ~ScriptToken();

    // A type-1 leaf holding a copy of text.
    static ScriptToken* MakeLeaf(const char* text);

    static void* operator new(size_t size) { return TokenPool.Alloc(size); }
    static void operator delete(void* pointer) { TokenPool.Free(pointer); }
};
static_assert(sizeof(ScriptToken) == kTokenBlockSize);

// One cell of a node's argument list.
struct ScriptArgument {
    ScriptArgument* next = nullptr;
    ScriptToken* token = nullptr;
    ScriptToken* extra = nullptr;  // never set by the compiler; destroyed like token

    static void* operator new(size_t size) { return ArgumentPool.Alloc(size); }
    static void operator delete(void* pointer) { ArgumentPool.Free(pointer); }
};
static_assert(sizeof(ScriptArgument) == kArgumentBlockSize);

// One command of a compiled script. Made only through TextScript::NewNode.
class ScriptNode : public ListNode {
public:
    // A node of script at the script's current lexer line, not yet linked.
    explicit ScriptNode(TextScript& script);
    ~ScriptNode() override;

    // Performs the node and answers the node to run next; null ends the run.
    virtual ScriptNode* Execute();

    ScriptNode* NextNode() const { return static_cast<ScriptNode*>(Next()); }
    ScriptNode* PrevNode() const { return static_cast<ScriptNode*>(Prev()); }
    TextScript& Script() const { return *script_; }

    void AppendArgument(const char* text);
    // The n-th argument text, or null when there are fewer.
    const char* Argument(int32_t n) const;
    int32_t ArgumentCount() const;
    bool Is(ScriptNodeKind k) const { return kind == k; }

    int32_t line = 0;  // the lexer's line when the statement was reduced
    ScriptNodeKind kind = ScriptNodeKind::RETURN;
    char op = 0;       // '=', '+', '-' of PST; '=', '<', '>' of PJP
    int32_t page = 0;  // page number of a page break, else 0
    ScriptArgument* arguments = nullptr;

private:
    ScriptNode* ExecuteEngineCommand();
    ScriptNode* JumpTo(const char* label) const;

    TextScript* script_;  // the script that made the node (not owned)
};
// The game's nodes add no fields and come from GuiNodePool.
static_assert(sizeof(ScriptNode) == kGuiNodeBlockSize);
