#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "base/rect.h"

class Backlog;

// The backlog over the dimmed game screen: scroll bar, thumb, wheel and keys; a voice icon plays its
// line's voice again. Runs until a right click or cancel; a ScriptException passes on after clean-up.
void ShowBacklog();

// What the viewer shows of a backlog: one display line per line of each entry plus an empty one after
// it (null), and a voice icon beside the first line of each entry that has a voice.
struct BacklogLines {
    struct VoiceIcon {
        Rect rect;  // in the whole list's coordinates: line index x 24 from the top
        std::string voice;
    };
    std::vector<const char*> lines;
    std::vector<VoiceIcon> icons;
};
BacklogLines MakeBacklogLines(const Backlog& backlog);

// The thumb and the view follow each other over a track of 496 pixels from y 36.
int32_t BacklogThumbY(int32_t top, int32_t maxTop);
int32_t BacklogTopOfThumb(int32_t thumbY, int32_t maxTop);
