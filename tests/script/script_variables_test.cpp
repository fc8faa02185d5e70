/*
 * Pins down how script variables are hashed, found, ordered, declared, copied and read as
 * operands. Variables sit in process-wide lists sorted by the hash of their name; a lookup needs
 * the type, the hash and the name to agree, ignoring ASCII case. SnapshotVariables copies the live
 * list into a second one, from which it can later be restored. Tests that touch these lists use
 * the fixture, which empties them before and after each test; the pure functions need no fixture.
 */
#include "script/script_variables.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "script_test_support.h"

namespace {

class Variables : public script_test::ScriptTest {};

// Rotates left by one bit, the top bit coming back at the bottom: 0x80000001 becomes 3. The hash
// does this before adding each further character.
uint32_t Rotl(uint32_t h) { return (h << 1) | (h >> 31); }

TEST(HashName, KnownValues) {
    // The first character is added to a rotated zero, so "A", code 65, gives 65 times the factor.
    // The product wraps in 32 bits to 0x9F49F478.
    const uint32_t a = 0x12345678u * 65u;
    EXPECT_EQ(HashName("A"), a);
    EXPECT_EQ(HashName("AB"), Rotl(a) + 66u * 0x12345678u);
    EXPECT_EQ(HashName("ab"), HashName("AB"));
    EXPECT_EQ(HashName(""), 0u);
    // Only ASCII letters fold; the trail byte 0x61 of a double-byte character stays as it is.
    EXPECT_NE(HashName("\x81\x61"), HashName("\x81\x41"));
    EXPECT_EQ(HashName("x\x81\x61"), HashName("X\x81\x61"));
    // A long name wraps without trouble.
    EXPECT_EQ(HashName(std::string(100, 'z').c_str()), HashName(std::string(100, 'Z').c_str()));
}

TEST_F(Variables, FindIgnoresCaseAndKeepsTheFirstSpelling) {
    LiveVariables.Set("abc", 1);
    ScriptVariable* found = LiveVariables.Find(0, "ABC");
    ASSERT_NE(found, nullptr);
    EXPECT_STREQ(found->name, "abc");
    EXPECT_EQ(found->hash, HashName("ABC"));
    LiveVariables.Set("ABC", 2);
    EXPECT_EQ(LiveVariables.Size(), 1u);
    // The pointer taken earlier sees the new value, so Set changed the existing record in place.
    EXPECT_EQ(found->value.number, 2);
    // The type is part of the key: a number is not found when type 1 is asked for.
    EXPECT_EQ(LiveVariables.Find(1, "abc"), nullptr);
    EXPECT_EQ(LiveVariables.Find(0, "abd"), nullptr);
}

TEST_F(Variables, EqualHashesCoexistInInsertionOrder) {
    // Builds records by hand, because Set works out the hash from the name and could not give
    // OTHER the hash of FOO.
    auto make = [](const char* name, uint32_t hash, int32_t value) {
        auto v = std::make_unique<ScriptVariable>();
        v->name = static_cast<char*>(std::malloc(std::strlen(name) + 1));
        std::strcpy(v->name, name);
        v->hash = hash;
        v->value.number = value;
        return v;
    };
    uint32_t h = HashName("FOO");
    LiveVariables.Insert(make("OTHER", h, 1));  // same hash, other name
    LiveVariables.Insert(make("FOO", h, 2));
    LiveVariables.Insert(make("foo", h, 3));  // a later equal name is never found
    ASSERT_NE(LiveVariables.Find(0, "foo"), nullptr);
    // The search must step over OTHER, whose hash matches but whose name does not, and stop at the
    // first FOO.
    EXPECT_EQ(LiveVariables.Find(0, "foo")->value.number, 2);
    std::vector<int32_t> order;
    LiveVariables.ForEach([&](const ScriptVariable& v) { order.push_back(v.value.number); });
    EXPECT_EQ(order, (std::vector<int32_t>{1, 2, 3}));
}

TEST_F(Variables, IterationFollowsUnsignedHashOrder) {
    const char* names[] = {"A", "B", "ZETA", "M1", "Q", "LONGNAME", "x9", "HIGH"};
    for (const char* n : names) LiveVariables.Set(n, 0);
    std::vector<uint32_t> hashes;
    std::vector<std::string> visited;
    LiveVariables.ForEach([&](const ScriptVariable& v) {
        hashes.push_back(v.hash);
        visited.emplace_back(v.name);
    });
    // The comparison must be unsigned. The hash of A has its top bit set, so a signed order would
    // put it before M1, whose hash has not.
    EXPECT_TRUE(std::is_sorted(hashes.begin(), hashes.end()));
    // Not the alphabetical order: the hash decides.
    EXPECT_EQ(visited, (std::vector<std::string>{"LONGNAME", "ZETA", "M1", "x9", "A", "B", "Q", "HIGH"}));
}

TEST_F(Variables, GetOperandValue) {
    LiveVariables.Set("SEVEN", 7);
    // Digits give their own value whatever the fallback is; the fallback serves unknown names,
    // empty text and null.
    EXPECT_EQ(GetOperandValue("42", 7), 42);
    EXPECT_EQ(GetOperandValue("MISSING", 7), 7);
    EXPECT_EQ(GetOperandValue("seven", 0), 7);
    EXPECT_EQ(GetOperandValue("", -1), -1);
    EXPECT_EQ(GetOperandValue(nullptr, 3), 3);
}

TEST(DecimalToInt, WrapsLikeUnsigned32Bits) {
    EXPECT_EQ(DecimalToInt("0"), 0);
    EXPECT_EQ(DecimalToInt("2147483647"), INT32_MAX);
    EXPECT_EQ(DecimalToInt("2147483648"), INT32_MIN);
    EXPECT_EQ(DecimalToInt("4294967295"), -1);
    EXPECT_EQ(DecimalToInt("4294967296"), 0);
    // The value is kept modulo 2^32 at any length: 10^20 - 1 leaves 1661992959.
    EXPECT_EQ(DecimalToInt("99999999999999999999"), static_cast<int32_t>(1661992959u));
    EXPECT_EQ(DecimalToInt(""), 0);
    EXPECT_EQ(DecimalToInt("1A"), 10 + ('A' - '0'));  // every character counts as a digit
}

TEST_F(Variables, DeclareSkipsNumbersEmptyNamesAndExistingVariables) {
    EXPECT_EQ(DeclareVariable("10", 0), 0);
    EXPECT_EQ(DeclareVariable("", 0), 0);
    EXPECT_EQ(LiveVariables.Size(), 0u);
    LiveVariables.Set("FLAG", 4);
    DeclareVariable("flag", 0);
    // Declaring an existing name, in any case, keeps its value of 4 rather than resetting it to 0.
    EXPECT_EQ(Value("FLAG"), 4);
    DeclareVariable("NEW", 0);
    EXPECT_EQ(Value("NEW"), 0);
}

TEST_F(Variables, SnapshotCopiesAndRestoreBringsItBack) {
    SnapshotVariables();
    EXPECT_EQ(VariableSnapshot.Size(), 0u);

    LiveVariables.Set("A", 1);
    LiveVariables.Set("B", 2);
    SnapshotVariables();
    LiveVariables.Set("A", 10);
    LiveVariables.Set("C", 3);
    EXPECT_EQ(VariableSnapshot.Find(0, "A")->value.number, 1);
    EXPECT_EQ(VariableSnapshot.Find(0, "C"), nullptr);

    RestoreVariablesFromSnapshot();
    EXPECT_EQ(Value("A"), 1);
    EXPECT_EQ(Value("B"), 2);
    // Restoring replaces the live list instead of merging into it, so C, set after the snapshot,
    // is gone.
    EXPECT_FALSE(Value("C").has_value());

    ClearVariableSnapshot();
    EXPECT_EQ(VariableSnapshot.Size(), 0u);
}

TEST_F(Variables, CloneDuplicatesStringsAndRecordsReturnToThePool) {
    // The pool is shared by the whole process, so only the difference from this count means
    // anything.
    uint32_t before = VariablePool.Live();
    auto text = std::make_unique<ScriptVariable>();
    text->type = 1;
    text->name = static_cast<char*>(std::malloc(4));
    std::strcpy(text->name, "Str");
    text->hash = HashName("Str");
    text->value.text = static_cast<char*>(std::malloc(6));
    std::strcpy(text->value.text, "hello");
    std::unique_ptr<ScriptVariable> copy = CloneVariable(*text);
    // Each record needs its own text, or freeing one would leave the other with a dangling
    // pointer.
    EXPECT_NE(copy->value.text, text->value.text);
    EXPECT_STREQ(copy->value.text, "hello");
    EXPECT_STREQ(copy->name, "Str");
    EXPECT_EQ(copy->type, 1);
    LiveVariables.Insert(std::move(text));
    EXPECT_EQ(LiveVariables.Find(1, "STR")->value.text, LiveVariables.Find(1, "str")->value.text);
    SnapshotVariables();
    // Three records are alive: the original now held by the live list, the separate copy, and the
    // one made by the snapshot.
    EXPECT_EQ(VariablePool.Live(), before + 3);
    copy.reset();
    LiveVariables.Clear();
    VariableSnapshot.Clear();
    EXPECT_EQ(VariablePool.Live(), before);
}

}  // namespace
