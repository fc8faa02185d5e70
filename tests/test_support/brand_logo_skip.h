#pragma once
// The game shows its brand logo before anything else; a playback written for what comes after it gets
// three clicks that take the logo away (the fade-in, the hold, the fade-out) and runs that many frames
// later.
#include <string>

namespace test_support {

inline constexpr int kBrandLogoFrames = 20;

// The playback with the logo's clicks and every "at FRAME" line kBrandLogoFrames later.
std::string AfterBrandLogo(const std::string& playback);

}  // namespace test_support
