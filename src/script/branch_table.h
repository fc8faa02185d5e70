#pragma once
#include <cstdint>
#include <string>

#include "script/node_list.h"

// The default jump of one key ("iv.txt" lines 1 to 20).
struct BranchDefault : ListItem {
    std::string label;
    std::string text;  // the rest of the line; kept, not used
};

// Operator codes of a branch condition; 0 never holds.
enum BranchOperator : char {
    kBranchEqual = '=',
    kBranchNotEqual = '!',
    kBranchLess = '<',
    kBranchGreater = '>',
    kBranchLessEqual = '[',
    kBranchGreaterEqual = ']',
};

struct BranchCondition {
    std::string variable;
    std::string value;
    char op = 0;
};

// A conditional jump of one key: taken when all its conditions hold.
struct BranchRecord : ListItem {
    static constexpr int32_t kMaxConditions = 8;
    int32_t key = 0;
    std::string label;
    int32_t count = 0;
    BranchCondition conditions[kMaxConditions];
};

inline constexpr int32_t kBranchDefaultCount = 20;

// Declares the variables and non-numeric values that the records' conditions name.
void DeclareBranchVariables(const ItemList& records);
// Whether the condition holds for the live variables.
bool BranchConditionHolds(const BranchCondition& condition);
