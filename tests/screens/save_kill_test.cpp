// A process killed while it saves leaves the old slot file or the new one, never a torn one.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <optional>

#include "game_state_fixture.h"
#include "platform/files.h"
#include "screens/save_slot_format.h"
#include "screens/save_slots.h"
#include "script/presentation_state.h"

namespace {

using screens_test::GameStateTest;

class SaveKill : public GameStateTest {};

TEST_F(SaveKill, KilledSaverLeavesAWholeFile) {
    ShowPattern();
    CurrentPage = 1;
    ASSERT_EQ(SaveToSlot(1, ""), 1);
    // Whenever the kill lands, the file must be one of the two the saver alternates between.
    for (int delayUs : {0, 300, 700, 1500, 3000, 5000, 8000, 13000, 21000, 34000}) {
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            for (int i = 0;; ++i) {
                CurrentPage = 1 + i % 2;
                SaveToSlot(1, "");
                QuickSave();
            }
        }
        usleep(static_cast<useconds_t>(delayUs));
        kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        std::optional<std::vector<uint8_t>> bytes = platform::ReadWholeFile("save/save01.dat");
        ASSERT_TRUE(bytes.has_value()) << delayUs;
        std::optional<SlotContents> contents = DecodeSlotFile(*bytes);
        ASSERT_TRUE(contents.has_value()) << delayUs;
        EXPECT_TRUE(contents->page == 1 || contents->page == 2) << contents->page;
        for (int n = kFirstQuickSaveFile; n <= kLastQuickSaveFile; ++n) {
            std::optional<std::vector<uint8_t>> ring = platform::ReadWholeFile(SlotFilePath(n));
            if (ring) {
                EXPECT_TRUE(DecodeSlotFile(*ring).has_value()) << n << " after " << delayUs;
            }
        }
    }
}

}  // namespace
