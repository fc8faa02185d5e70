#pragma once
// A game in a temporary working folder: "save/" made, a fixed local time, a backlog, a picture on
// screen, empty variables and states; everything put back afterwards.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/ref_counted.h"
#include "dxdraw/surfaces.h"
#include "presentation/backlog.h"
#include "test_support/temp_dir.h"

namespace screens_test {

// 2026-12-19, a Saturday, 06:30:15.250.
inline constexpr uint16_t kFixedTime[8] = {2026, 12, 6, 19, 6, 30, 15, 250};

// Pixel (x, y) of the picture that ShowPattern puts on screen.
void PatternPixel(int x, int y, uint8_t* bgra);

class GameStateTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    const std::string& Folder() const { return folder_.Path(); }
    std::vector<uint8_t> FileBytes(const std::string& relative) const;
    void WriteFile(const std::string& relative, const std::vector<uint8_t>& bytes) const;
    bool Exists(const std::string& relative) const;

    // An 800 x 600 picture on screen whose pixel (x, y) is PatternPixel(x, y).
    void ShowPattern();

    // A game state a load must not touch.
    void SetUpOtherState();
    // A text of everything a load may change: states, backlog, variables and their copy, StartPage.
    static std::string GameStateDump();

    Backlog backlog_;
    RefPtr<Surface> picture_;

private:
    test_support::TempDir folder_;
    std::string previousFolder_;
};

}  // namespace screens_test
