/*
 * Feeds CP932 text to the markup parser and checks the character cells that come out: double-byte
 * characters, the player's names put in for #1 and #2, cut characters and the limit of the cell
 * array. Parse sets the names in the global SystemData, runs the parser and clears them again, so
 * cases do not affect each other. The last test covers cells that own a heap block.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "presentation/text_layer.h"
#include "screens/system_data.h"

namespace {

// The character codes of the cells before the end cell, and how many cells were used.
struct Parsed {
    std::vector<uint32_t> codes;
    ptrdiff_t used = 0;
};

Parsed Parse(const std::string& text, const char* family = "", const char* given = "") {
    // The copy stops one byte short of the field, so the terminator of a name that fills it is the
    // zero already there. The clearing at the end of Parse keeps that true for the next call.
    std::strncpy(SystemData.familyName, family, sizeof SystemData.familyName - 1);
    std::strncpy(SystemData.givenName, given, sizeof SystemData.givenName - 1);
    GlyphCells cells = MakeGlyphCells();
    Parsed out;
    out.used = ParseMarkup(cells.get(), text.c_str()) - cells.get();
    for (const GlyphCell* c = cells.get(); c->type != CELL_END; ++c) {
        EXPECT_EQ(c->type, CELL_CHAR);
        out.codes.push_back(static_cast<uint32_t>(c->value));
    }
    std::memset(SystemData.familyName, 0, sizeof SystemData.familyName);
    std::memset(SystemData.givenName, 0, sizeof SystemData.givenName);
    return out;
}

struct MarkupCase {
    const char* name;
    std::string text;
    const char* family;
    const char* given;
    std::vector<uint32_t> codes;
};

void PrintTo(const MarkupCase& c, std::ostream* os) { *os << c.name; }

class MarkupTable : public ::testing::TestWithParam<MarkupCase> {};

TEST_P(MarkupTable, GivesTheCharacterCells) {
    const MarkupCase& c = GetParam();
    Parsed p = Parse(c.text, c.family, c.given);
    EXPECT_EQ(p.codes, c.codes);
    // The parser's result points past the end cell, hence the 1: the four characters of "#1さん"
    // with its two-character name use 5 cells.
    EXPECT_EQ(p.used, static_cast<ptrdiff_t>(c.codes.size() + 1));
}

// A double-byte code is the lead byte times 256 plus the trail byte, so 0x82 0xA0 becomes 0x82A0.
// In the last case '#' (0x23) is the trail of 0x81 and gives 0x8123, so no name is put in. A name
// ending in a lead byte loses that byte and must not swallow the 'b' after the mark.
INSTANTIATE_TEST_SUITE_P(
    Cases, MarkupTable,
    ::testing::Values(MarkupCase{"Empty", "", "", "", {}}, MarkupCase{"SingleBytes", "Ab ", "", "", {'A', 'b', ' '}},
                      MarkupCase{"DoubleByte", "あa", "", "", {0x82A0, 'a'}},
                      MarkupCase{"LeadByteE0Range", "\xE0\x40", "", "", {0xE040}},
                      MarkupCase{"LeadByteBeforeTheEndIsDropped", "a\x82", "", "", {'a'}},
                      MarkupCase{"FamilyName", "#1さん", "山田", "", {0x8E52, 0x9363, 0x82B3, 0x82F1}},
                      MarkupCase{"GivenName", "<#2>", "", "Ab", {'<', 'A', 'b', '>'}},
                      MarkupCase{"EmptyNameDrawsNothing", "#1", "", "", {}},
                      MarkupCase{"NumberSignThreeStays", "#3", "X", "Y", {'#', '3'}},
                      MarkupCase{"NumberSignAtTheEndStays", "a#", "X", "Y", {'a', '#'}},
                      MarkupCase{"NameIsNotSubstitutedAgain", "#1", "#2", "Z", {'#', '2'}},
                      MarkupCase{"NameWithACutCharacterKeepsTheRest", "#1b", "a\x82", "", {'a', 'b'}},
                      MarkupCase{"TrailByteThatLooksLikeANumberSign", "\x81#1", "X", "", {0x8123, '1'}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Markup, TakesAtMost1023CharactersOfALongText) {
    Parsed p = Parse(std::string(1500, 'x'));
    EXPECT_EQ(p.codes.size(), 1023u);
    EXPECT_EQ(p.used, kGlyphCellCount);
}

TEST(Markup, ANameThatFillsTheArrayStopsAtItsEnd) {
    const std::string name(63, 'n');
    std::string text;
    for (int i = 0; i < 20; ++i) text += "#1";
    // The text has just 40 characters, but 20 names of 63 make 1260, so the limit must hold for
    // the expanded text. 16 names fill 1008 cells and the 17th is cut after 15 characters.
    Parsed p = Parse(text, name.c_str());
    EXPECT_EQ(p.codes.size(), 1023u);
    EXPECT_EQ(p.used, kGlyphCellCount);
}

TEST(Markup, ABlockCellFreesItsBlock) {
    // Under the sanitizers a leak or a double free of the block shows here.
    GlyphCells cells = MakeGlyphCells();
    cells[0].Set(CELL_BLOCK, reinterpret_cast<intptr_t>(std::malloc(64)));
    cells[0].Set(CELL_CHAR, 'a');
    // This block is never overwritten, so it has to be freed together with the array.
    cells[1].Set(CELL_BLOCK, reinterpret_cast<intptr_t>(std::malloc(64)));
    EXPECT_EQ(cells[0].type, CELL_CHAR);
}

}  // namespace
