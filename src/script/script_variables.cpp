/*
 * Keeps the script's variables in a live table and a second table that serves as its snapshot.
 * Both are keyed by a hash of the upper-cased name, so a lookup narrows by hash and then compares
 * the type and the name itself. Records own their heap texts, which is why tables are copied
 * record by record.
 */
#include "script/script_variables.h"

#include <cstdlib>
#include <string>

#include "platform/text_encoding.h"
#include "script/heap_text.h"

VariableTable LiveVariables;
VariableTable VariableSnapshot;

namespace {

bool IsDigitStart(const char* text) { return text[0] >= '0' && text[0] <= '9'; }

}  // namespace

// The two tables must differ, as clearing the target first would empty the source. Equal hashes
// keep their order, because records arrive in table order and go in behind their equals.
void CopyTable(const VariableTable& from, VariableTable& to) {
    to.Clear();
    from.ForEach([&](const ScriptVariable& record) { to.Insert(CloneVariable(record)); });
}

ScriptVariable::~ScriptVariable() {
    if (type == 1) std::free(value.text);
    std::free(name);
}

uint32_t HashName(const char* name) {
    std::string upper(name ? name : "");
    platform::UpperCaseMultibyte(upper);
    uint32_t h = 0;
    // The rotation makes the order of letters count. "a" becomes 'A' (0x41) and gives 0x9F49F478;
    // "ab" rotates that to 0x3E93E8F1, adds 0x42 * 0x12345678 and gives 0xF01233E1.
    for (unsigned char b : upper) h = ((h << 1) | (h >> 31)) + b * 0x12345678u;
    return h;
}

ScriptVariable* VariableTable::Find(int32_t type, const char* name) const {
    if (!name) name = "";
    auto [first, last] = records_.equal_range(HashName(name));
    for (auto it = first; it != last; ++it) {
        ScriptVariable& record = *it->second;
        if (record.type == type && platform::EqualsNoCase(record.name, name)) return &record;
    }
    return nullptr;
}

ScriptVariable* VariableTable::Set(const char* name, int32_t value) {
    if (!name) name = "";
    // An existing record keeps its first spelling; just the number changes.
    if (ScriptVariable* record = Find(0, name)) {
        record->value.number = value;
        return record;
    }
    auto record = std::make_unique<ScriptVariable>();
    record->hash = HashName(name);
    record->name = CopyToHeap(name);
    record->value.number = value;
    ScriptVariable* result = record.get();
    Insert(std::move(record));
    return result;
}

// The hash must already be HashName of the record's name, or Find will look in the wrong range.
// Duplicates are not checked for here; Set does that with Find.
void VariableTable::Insert(std::unique_ptr<ScriptVariable> record) {
    uint32_t hash = record->hash;
    records_.emplace(hash, std::move(record));  // after the records of equal hash
}

void VariableTable::Clear() { records_.clear(); }

int32_t DecimalToInt(const char* text) {
    uint32_t value = 0;
    // Letters are not rejected: "12a" gives 12 * 10 + 49 = 169. "4294967295" comes back as -1, and
    // null gives 0.
    for (const char* p = text; p && *p; ++p) value = value * 10u + (static_cast<unsigned char>(*p) - uint32_t{'0'});
    return static_cast<int32_t>(value);
}

int DeclareVariable(const char* name, int32_t value) {
    // An empty name (a condition written A=5) would end a saved variable list early.
    if (!name || !*name || IsDigitStart(name)) return 0;
    // A variable that exists keeps its value, so naming it again in a script does not reset it.
    if (!LiveVariables.Find(0, name)) LiveVariables.Set(name, value);
    return 0;
}

int32_t GetOperandValue(const char* text, int32_t defaultValue) {
    if (!text) return defaultValue;
    if (IsDigitStart(text)) return DecimalToInt(text);
    const ScriptVariable* record = LiveVariables.Find(0, text);
    return record ? record->value.number : defaultValue;
}

std::unique_ptr<ScriptVariable> CloneVariable(const ScriptVariable& record) {
    auto copy = std::make_unique<ScriptVariable>();
    copy->hash = record.hash;
    copy->name = CopyToHeap(record.name ? record.name : "");
    if (record.type == 1) {
        copy->value.text = record.value.text ? CopyToHeap(record.value.text) : nullptr;
    } else {
        copy->value.number = record.value.number;
    }
    copy->type = record.type;  // set last: a throw above leaves nothing for the record to free
    return copy;
}

void SnapshotVariables() { CopyTable(LiveVariables, VariableSnapshot); }

// Works from a copy, so the snapshot remains for another go-back.
void RestoreVariablesFromSnapshot() { CopyTable(VariableSnapshot, LiveVariables); }

void ClearVariableSnapshot() { VariableSnapshot.Clear(); }
