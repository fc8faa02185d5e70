#pragma once
// The extra screens of the title: scene replay, picture album and music mode.
#include <cstdint>
#include <string>
#include <vector>

class XmlNode;

// One thumbnail of a layout in "config.xml".
struct ThumbnailEntry {
    int32_t x = 0;
    int32_t y = 0;
    std::string flag;  // a scene label, or a picture base
    std::string text;  // the album's picture codes, comma-separated
};

struct ThumbnailLayout {
    int32_t width = 140;
    int32_t height = 105;
    std::vector<ThumbnailEntry> entries;
};

// The layout of the element ("sceneplay" or "cgalbum") below the document element; sizes that are
// absent or not numbers give 140 x 105, and an entry without "pos" or "flag" is not provided for:
// it raises the error "config.xml: ..." naming the element.
ThumbnailLayout ReadThumbnailLayout(const XmlNode* document, const char* element);

// The parts between commas, empty parts kept: n commas give n + 1 parts.
std::vector<std::string> SplitCommaList(const std::string& text);

// Each runs until back; a ScriptException passes on after the screen is taken down. A load asked for
// during a replayed scene leaves with ScriptException 1.
void RunScenePlay();
void RunPictureAlbum();
void RunMusicMode();
