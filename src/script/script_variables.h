#pragma once
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>

#include "platform/block_pool.h"

// A named script variable from the variable pool. The engine makes numbers (type 0) only.
struct ScriptVariable {
    int32_t type = 0;      // 0 a number, 1 a string
    uint32_t hash = 0;     // HashName of the name
    char* name = nullptr;  // as first given; malloc copy
    union {
        int32_t number;
        char* text;  // type 1: malloc copy owned by the record
    } value{};

    ScriptVariable() = default;
    ScriptVariable(const ScriptVariable&) = delete;
    ScriptVariable& operator=(const ScriptVariable&) = delete;
    ~ScriptVariable();

    static void* operator new(size_t size) { return VariablePool.Alloc(size); }
    static void operator delete(void* pointer) { VariablePool.Free(pointer); }
};
static_assert(sizeof(ScriptVariable) == kVariableBlockSize);

// Rotate-and-add hash of the name upper-cased (ASCII letters only, trail bytes untouched).
uint32_t HashName(const char* name);

// Variables ordered by unsigned hash; equal hashes keep their insertion order. Names compare
// without regard to ASCII case.
class VariableTable {
public:
    ScriptVariable* Find(int32_t type, const char* name) const;
    // The numeric variable set to value, created in the given case when missing.
    ScriptVariable* Set(const char* name, int32_t value);
    // Takes a record in under its hash, after the records of equal hash.
    void Insert(std::unique_ptr<ScriptVariable> record);
    void Clear();
    size_t Size() const { return records_.size(); }

    // Visits every record in table order.
    template <typename Visit>
    void ForEach(Visit&& visit) const {
        for (const auto& entry : records_) visit(*entry.second);
    }

private:
    std::multimap<uint32_t, std::unique_ptr<ScriptVariable>> records_;
};

// The live table every command works on, and the copy taken at the start of each page.
extern VariableTable LiveVariables;
extern VariableTable VariableSnapshot;

// Every character taken as a decimal digit; wraps like unsigned 32-bit arithmetic.
int32_t DecimalToInt(const char* text);
// Creates a live numeric variable unless the name begins with a digit or already exists. Answers 0.
int DeclareVariable(const char* name, int32_t value);
// A number for a text that begins with a digit, else the live variable's value, else defaultValue.
int32_t GetOperandValue(const char* text, int32_t defaultValue);
std::unique_ptr<ScriptVariable> CloneVariable(const ScriptVariable& record);
// Replaces to with a copy of every variable of from.
void CopyTable(const VariableTable& from, VariableTable& to);
// Replaces the page-start copy with a copy of the live table.
void SnapshotVariables();
// Replaces the live table with a copy of the page-start copy.
void RestoreVariablesFromSnapshot();
void ClearVariableSnapshot();
