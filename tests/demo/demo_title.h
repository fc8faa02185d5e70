#pragma once
// Access to the demo title the build made: its packs, its folder layout and its script text.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "archive/archive.h"
#include "dxdraw/packed_dib.h"
#include "test_support/temp_dir.h"
#include "xml/xml_node.h"

class Surface;

namespace demo_test {

std::string BuildDir();
std::string PackPath(const std::string& pack);      // "system", "script", "sound"
std::string FolderPath(const std::string& folder);  // "script/data", "script/sound"
ArchiveHandle OpenPack(const std::string& pack);
std::vector<uint8_t> Entry(Archive* archive, const std::string& name);
// The start script, iv.txt or config.xml from the script pack, as UTF-8 with LF line ends.
std::string ScriptText(const std::string& name);
// The lines of a text, without their line ends.
std::vector<std::string> Lines(const std::string& text);
// The lines of a script of the form "HEAD WORD" (a WORD of ASCII letters, digits and '_'), split there.
struct CommandWord {
    std::string head, word;
};
std::vector<CommandWord> CommandWords(const std::string& script);
// Whether the text is one WORD as above.
bool IsWord(std::string_view text);

// Runs a program of the build (argv[0] under bin/) with the arguments; its exit code, -1 when it did not
// end normally. Standard output goes to out when given.
int RunBuildProgram(const std::vector<std::string>& argv, std::string* out = nullptr);

// "config.xml" of the script pack through the engine's XML reader; null when it does not parse.
std::unique_ptr<XmlNode> ConfigRoot();

// A picture found and decoded the way the game's picture loader goes about it: the first of
// name.jpg, .tif, .png and .bmp that the pack holds.
struct Picture {
    Picture() = default;
    Picture(Picture&&) = default;
    Picture(const Picture&) = delete;  // layout points into the bytes held here
    std::string extension;
    std::optional<PackedDib> dib;  // jpg, tif, png
    std::vector<uint8_t> bytes;    // the entry (bmp rows are read from it)
    DibLayout layout;
    int Width() const { return layout.width; }
    int Height() const { return layout.height; }
    uint8_t Alpha(int x, int y) const;
    // Blue, green, red.
    const uint8_t* Pixel(int x, int y) const;
};
// nullopt when no entry exists; a decoding failure fails the calling test.
std::optional<Picture> LoadPicture(Archive* archive, const std::string& name);

// A copy of the game in bin/ of a folder of its own, whose "../data/" is the built title.
class DemoGame {
public:
    DemoGame();
    // Runs the playback (a quit after it) with the environment settings ("NAME=value ...") and answers
    // the exit code. The game's own standard error goes to bin/stderr.txt.
    int Play(const std::string& playback, const std::string& environment = "") const;
    std::string Bin(const std::string& name) const { return dir_.Path() + "/bin/" + name; }
    // The game's standard error of the last Play; empty when there is none.
    std::string ErrorOutput() const;
    // Writes a file beside the game (its settings file, say).
    void WriteBin(const std::string& name, const std::string& bytes) const { dir_.Write("bin/" + name, bytes); }

private:
    test_support::TempDir dir_;
};

// A playback line: "at FRAME line".
std::string At(int frame, const std::string& line);
// A click of the button over (x, y): the move, the button down two frames later and up two more.
std::string ClickAt(int frame, int x, int y, const std::string& button = "left");

// A capture of the game (PNG) as a 32-bit surface; null when it cannot be read. The caller releases it.
::Surface* LoadCapture(const std::string& png);
// Pixels of the rectangle (left, top, right, bottom) of a capture whose blue, green and red all exceed
// above: light text and glyphs. -1 when the capture cannot be read.
int NearWhitePixels(const std::string& png, int left, int top, int right, int bottom, int above = 220);

// The two captures agree on every pixel outside the message panel's buttons (the skip button shows once
// the page has been read, so the buttons differ between a save and its load).
bool SameSceneOutsidePanelButtons(const std::string& a, const std::string& b);
// The playback lines that capture name + frame + ".png" every step frames from first to last.
std::string CaptureEvery(const std::string& name, int first, int last, int step);
// One of the captures of CaptureEvery shows the scene of the reference capture, outside the panel's
// buttons (the click-wait cursor blinks: some captures show it as the reference does, some not).
bool AnyCaptureShowsScene(const DemoGame& game, const std::string& reference, const std::string& name, int first,
                          int last, int step);

}  // namespace demo_test
