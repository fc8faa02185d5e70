/*
 * Moves each playback line that starts with "at" and a number to a later frame, passes other lines
 * through, and appends the logo's clicks.
 */
#include "test_support/brand_logo_skip.h"

#include <sstream>

namespace test_support {

std::string AfterBrandLogo(const std::string& playback) {
    std::string out;
    std::istringstream in(playback);
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        std::string at;
        long frame = 0;
        if (words >> at >> frame && at == "at") {
            std::string rest;
            // rest keeps its leading space: "at 5 mouse up left" becomes "at 25 mouse up left".
            std::getline(words, rest);
            line = "at " + std::to_string(frame + kBrandLogoFrames) + rest;
        }
        out += line + "\n";
    }
    // Last, so that the playback's own lines keep their numbers in its messages.
    out += "at 3 mouse move 400 300\n";
    // The last release is on frame 16, before a shifted frame 0 at 20.
    for (int frame : {5, 10, 15})
        out += "at " + std::to_string(frame) + " mouse down left\nat " + std::to_string(frame + 1) + " mouse up left\n";
    return out;
}

}  // namespace test_support
