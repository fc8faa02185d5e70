/*
 * Turns a branch table text into two lists and later picks a jump target from them by key. Loading
 * reads a fixed run of default lines first, then the '#' records, each with a key, a label and its
 * conditions; a format error leaves as a report that names the file. Selection tries the records
 * in file order against the live variables and falls back on the default at the key's position.
 */
#include "script/branch_table.h"

#include <algorithm>
#include <memory>

#include "platform/text_encoding.h"
#include "script/script_variables.h"
#include "script/text_script.h"

namespace {

const char kFormatError[] = "書式が違います";

class BranchTableReader {
public:
    explicit BranchTableReader(ScriptReader& reader) : reader_(reader) {}

    // The position in the list is the key, so the line count matters: SkipBlanks stays on its
    // line, which makes a blank line use up an entry, and a text that ends early still gets all
    // its entries.
    void ReadDefaults(ItemList& defaults) {
        for (int32_t i = 0; i < kBranchDefaultCount; ++i) {
            auto entry = std::make_unique<BranchDefault>();
            reader_.SkipBlanks();
            ReadUpperName(entry->label);
            reader_.SkipBlanks();
            int c;
            while ((c = reader_.GetSkippingComments()) != '\n' && c != 0) entry->text.push_back(static_cast<char>(c));
            defaults.Insert(nullptr, entry.release());
        }
    }

    void ReadRecords(ItemList& records) {
        for (;;) {
            reader_.SkipSpace();
            int c;
            while ((c = reader_.GetSkippingComments()) == '\n') {
            }
            if (c == 0) return;
            if (c != '#') RaiseScriptError2(reader_.Line(), kFormatError);
            // Owned here until complete: a format error among the conditions frees this record,
            // while those already inserted stay in the list.
            auto record = std::make_unique<BranchRecord>();
            std::string digits;
            reader_.ReadDigits(digits);
            record->key = DecimalToInt(digits.c_str());
            reader_.SkipLine();
            reader_.SkipSpace();
            ReadUpperName(record->label);
            reader_.SkipLine();
            ReadConditions(*record);
            records.Insert(nullptr, record.release());
        }
    }

private:
    void ReadUpperName(std::string& out) {
        reader_.ReadName(out);
        platform::UpperCaseMultibyte(out);
    }

    // Reads one condition per line up to the next '#' or the end of the text.
    void ReadConditions(BranchRecord& record) {
        int32_t count = 0;
        for (;;) {
            reader_.SkipSpace();
            int c = reader_.GetSkippingComments();
            // Only a peek: the '#' must still be there for ReadRecords, and a name's first
            // character for ReadUpperName.
            reader_.Unget(c);
            if (c == 0 || c == '#') break;
            if (c == '\n') {  // what a comment line leaves
                reader_.Get();
                continue;
            }
            // A record has room for eight conditions; a ninth is a format error at its own line.
            if (count == BranchRecord::kMaxConditions) RaiseScriptError2(reader_.Line(), kFormatError);
            BranchCondition& condition = record.conditions[count];
            ReadUpperName(condition.variable);
            reader_.SkipSpace();
            condition.op = ReadOperator();
            reader_.SkipSpace();
            ReadUpperName(condition.value);
            reader_.SkipLine();
            ++count;
        }
        record.count = count;
    }

    // Strict comparisons are written doubled: "<<" gives '<' and ">>" gives '>', while "<=" gives
    // '[' and "<>" gives '!'. Any other pair starting with '<' or '>' gives 0, which loads without
    // an error but never holds, so its record is never chosen.
    char ReadOperator() {
        int first = reader_.Get();
        if (first == '=') {
            reader_.Get();  // the second character is taken whatever it is ("==", "=>", ...)
            return kBranchEqual;
        }
        if (first != '<' && first != '>') return 0;
        int second = reader_.Get();
        if (first == '<') {
            if (second == '>') return kBranchNotEqual;
            if (second == '<') return kBranchLess;
            if (second == '=') return kBranchLessEqual;
            return 0;
        }
        if (second == '>') return kBranchGreater;
        if (second == '=') return kBranchGreaterEqual;
        return 0;
    }

    ScriptReader& reader_;
};

// A record without conditions matches at once; otherwise the first condition that fails decides.
bool RecordMatches(const BranchRecord& record) {
    int32_t count = std::clamp(record.count, int32_t{0}, BranchRecord::kMaxConditions);
    for (int32_t i = 0; i < count; ++i)
        if (!BranchConditionHolds(record.conditions[i])) return false;
    return true;
}

}  // namespace

// Either side may be a number or a variable, and a variable that does not exist counts as 0. With
// A at 5, "A >= 3" compares 5 with 3 and holds.
bool BranchConditionHolds(const BranchCondition& condition) {
    int32_t left = GetOperandValue(condition.variable.c_str(), 0);
    int32_t right = GetOperandValue(condition.value.c_str(), 0);
    switch (condition.op) {
        case kBranchEqual:
            return left == right;
        case kBranchNotEqual:
            return left != right;
        case kBranchLess:
            return left < right;
        case kBranchGreater:
            return left > right;
        case kBranchLessEqual:
            return left <= right;
        case kBranchGreaterEqual:
            return left >= right;
        default:
            return false;
    }
}

// Both sides are offered, because a value may name a variable too. DeclareVariable passes over
// numbers and existing names, so running variables keep their values.
void DeclareBranchVariables(const ItemList& records) {
    for (ListItem* item = records.Head(); item; item = item->Next()) {
        const auto& record = *static_cast<const BranchRecord*>(item);
        int32_t count = std::clamp(record.count, int32_t{0}, BranchRecord::kMaxConditions);
        for (int32_t i = 0; i < count; ++i) {
            DeclareVariable(record.conditions[i].variable.c_str(), 0);
            DeclareVariable(record.conditions[i].value.c_str(), 0);
        }
    }
}

// Appends to both lists without emptying them. The name is kept for SelectBranch's error message,
// and text must stay valid while the reader works through it.
int TextScript::LoadBranchTable(const char* text, const char* fileName) {
    std::string name(fileName ? fileName : "");
    branchFileName_ = name;
    reader_.Start(text);
    try {
        BranchTableReader reader(reader_);
        reader.ReadDefaults(branchDefaults_);
        reader.ReadRecords(branchRecords_);
    } catch (const ScriptError2& e) {
        // Kept before the report replaces it, as the throw below leaves with another exception
        // type.
        lastError2_ = e;
        RaiseScriptReport(name, e.line, kCompileErrorLabel, e.message);
    }
    return 0;
}

// The first matching record wins, so file order is priority. Without one, key 3 takes the fourth
// default line and key 20 raises an error.
ScriptNode* TextScript::SelectBranch(int32_t key) {
    for (ListItem* item = branchRecords_.Head(); item; item = item->Next()) {
        const auto& record = *static_cast<const BranchRecord*>(item);
        if (record.key == key && RecordMatches(record)) return JumpTarget(record.label.c_str());
    }
    // Keys -20 to -1 count from the last default entry; a key beyond them has none.
    const auto* entry = static_cast<const BranchDefault*>(branchDefaults_.At(key));
    if (!entry) RaiseScriptError2(0, "%s に %d 番の分岐がありません。", branchFileName_.c_str(), key);
    return JumpTarget(entry->label.c_str());
}
