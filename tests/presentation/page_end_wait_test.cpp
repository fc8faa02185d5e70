#include "presentation/page_end_wait.h"

#include <gtest/gtest.h>

#include <cstring>

#include "screens/system_data.h"

namespace {

class ReadPages : public ::testing::Test {
protected:
    void SetUp() override { std::memset(SystemData.readPages, 0, sizeof SystemData.readPages); }
    void TearDown() override { std::memset(SystemData.readPages, 0, sizeof SystemData.readPages); }
};

TEST_F(ReadPages, PageBitsRunFromTheMostSignificantBit) {
    struct Case {
        int32_t page;
        int byte;
        uint8_t mask;
    };
    for (Case c : {Case{0, 0, 0x80}, Case{7, 0, 0x01}, Case{8, 1, 0x80}, Case{13, 1, 0x04}, Case{16382, 2047, 0x02}}) {
        SCOPED_TRACE(c.page);
        std::memset(SystemData.readPages, 0, sizeof SystemData.readPages);
        EXPECT_EQ(IsPageRead(c.page), 0);
        MarkPageRead(c.page);
        EXPECT_EQ(SystemData.readPages[c.byte], c.mask);
        EXPECT_EQ(IsPageRead(c.page), 1);
        EXPECT_EQ(IsPageRead(c.page + 1), 0);
    }
}

TEST_F(ReadPages, PagesOutsideTheBitmapAreNeverMarkedAndReadUnread) {
    for (int32_t page : {-1, -9, kClearedPageBit, 16384, 100000, INT32_MIN}) {
        SCOPED_TRACE(page);
        MarkPageRead(page);
        EXPECT_EQ(IsPageRead(page), 0);
    }
    for (uint8_t byte : SystemData.readPages) ASSERT_EQ(byte, 0);
    // The cleared mark set by a finished game is not a read page.
    SystemData.readPages[2047] = 0x01;
    EXPECT_EQ(IsPageRead(kClearedPageBit), 0);
}

}  // namespace
