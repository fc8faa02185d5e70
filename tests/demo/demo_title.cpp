/*
 * Reads the built demo title and drives the built programs for the tests. Script text,
 * configuration and pictures all go through OpenPack and Entry, which hands out copies of the
 * bytes, and are then decoded by the engine's own readers. RunBuildProgram spawns a tool and
 * collects its output, while DemoGame runs the game from a temporary folder under a playback text.
 * At, ClickAt and CaptureEvery build the lines of such a text; the captures it leaves in bin/ are
 * then loaded as surfaces and compared pixel by pixel.
 */
#include "demo_title.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "dxdraw/picture_decoders.h"
#include "dxdraw/surfaces.h"
#include "platform/text_encoding.h"
#include "test_support/brand_logo_skip.h"
#include "xml/char_source.h"

// POSIX leaves this declaration to the program; RunBuildProgram passes it on so that the child
// inherits the environment.
extern char** environ;

namespace demo_test {

std::string BuildDir() { return ORVENTIS_BINARY_DIR; }
std::string PackPath(const std::string& pack) { return BuildDir() + "/data/" + pack + ".saf"; }
std::string FolderPath(const std::string& folder) { return BuildDir() + "/data-folders/" + folder; }

// A pack that does not open fails the test but does not stop it, so callers still have to check
// the handle before they use it.
ArchiveHandle OpenPack(const std::string& pack) {
    ArchiveHandle a(OpenArchive(PackPath(pack).c_str()));
    EXPECT_TRUE(a) << PackPath(pack);
    return a;
}

std::vector<uint8_t> Entry(Archive* archive, const std::string& name) {
    uint32_t size = 0;
    // b holds the loaded buffer only until the return, so the bytes are copied out.
    ArchiveBuffer b(LoadArchiveEntry(archive, name.c_str(), nullptr, &size));
    return std::vector<uint8_t>(b.get(), b.get() + size);
}

std::string ScriptText(const std::string& name) {
    ArchiveHandle script = OpenPack("script");
    if (!script) return "";
    std::vector<uint8_t> bytes = Entry(script.get(), name);
    std::string utf8 = platform::Cp932ToUtf8(std::string(bytes.begin(), bytes.end()));
    std::string out;
    // In UTF-8 a CR byte is never part of a longer character, so it can be dropped byte by byte.
    for (char c : utf8)
        if (c != '\r') out += c;
    return out;
}

bool IsWord(std::string_view text) {
    if (text.empty()) return false;
    for (char c : text)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') return false;
    return true;
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream lines(text);
    // Empty lines are kept, but a final line end adds none: "a\n\nb\n" gives "a", "" and "b".
    for (std::string line; std::getline(lines, line);) out.push_back(line);
    return out;
}

// Splits at the first blank and wants exactly one word after it: ".WAV BGM01" gives {".WAV",
// "BGM01"}, while ".SEL L1 text" is left out because "L1 text" contains a blank.
std::vector<CommandWord> CommandWords(const std::string& script) {
    std::vector<CommandWord> out;
    for (const std::string& line : Lines(script)) {
        size_t blank = line.find(' ');
        if (blank == std::string::npos || blank == 0) continue;
        std::string_view word = std::string_view(line).substr(blank + 1);
        if (IsWord(word)) out.push_back({line.substr(0, blank), std::string(word)});
    }
    return out;
}

int RunBuildProgram(const std::vector<std::string>& argv, std::string* out) {
    std::string program = BuildDir() + "/bin/" + argv[0];
    // The pointers refer to program and argv, which both outlive the spawn. The list has to end
    // with a null pointer.
    std::vector<char*> args;
    args.push_back(program.data());
    for (size_t i = 1; i < argv.size(); ++i) args.push_back(const_cast<char*>(argv[i].c_str()));
    args.push_back(nullptr);
    int pipeFds[2];
    // Close-on-exec keeps both pipe ends out of the child; the copy that dup2 makes on descriptor
    // 1 stays open there.
    if (pipe2(pipeFds, O_CLOEXEC) != 0) return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
    pid_t pid;
    int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent has to give up its write end, or the read loop below would never see the end of
    // the output.
    close(pipeFds[1]);
    if (rc != 0) {
        close(pipeFds[0]);
        return -1;
    }
    char buffer[65536];
    // The pipe is drained before waitpid, even when out is null: a child that fills the pipe would
    // block and never exit.
    for (ssize_t n; (n = read(pipeFds[0], buffer, sizeof buffer)) != 0;) {
        if (n < 0) {
            if (errno == EINTR) continue;
            break;
        }
        if (out) out->append(buffer, static_cast<size_t>(n));
    }
    close(pipeFds[0]);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::unique_ptr<XmlNode> ConfigRoot() {
    ArchiveHandle script = OpenPack("script");
    if (!script) return nullptr;
    std::vector<uint8_t> bytes = Entry(script.get(), "config.xml");
    // Unlike in ScriptText the bytes reach the parser unconverted, so callers that want UTF-8
    // convert the attribute values themselves.
    std::string text(bytes.begin(), bytes.end());
    StringCharSource source(text.c_str());
    XmlParser parser;
    XmlTreeBuilder builder;
    if (parser.Parse(&source, &XmlTreeBuilderCallbacks, &builder, XmlParser::kTrimText) != 0) return nullptr;
    return builder.TakeRoot();
}

// A 24-bit picture has no alpha byte and counts as fully opaque.
uint8_t Picture::Alpha(int x, int y) const {
    return layout.bitCount == 32 ? layout.ImageRow(y)[static_cast<size_t>(x) * 4 + 3] : 255;
}

const uint8_t* Picture::Pixel(int x, int y) const {
    return layout.ImageRow(y) + static_cast<size_t>(x) * (layout.bitCount / 8);
}

// The order of the extensions decides which entry is taken. If that entry does not decode, the
// search ends there and no later extension is tried.
std::optional<Picture> LoadPicture(Archive* archive, const std::string& name) {
    for (const char* ext : {".jpg", ".tif", ".png", ".bmp"}) {
        std::string entry = name + ext;
        if (!ArchiveEntryExists(archive, entry.c_str())) continue;
        Picture p;
        p.extension = ext;
        p.bytes = Entry(archive, entry);
        std::span<const uint8_t> bytes(p.bytes);
        std::optional<DibLayout> layout;
        if (p.extension == ".bmp") {
            // The loader reads a BMP as the packed DIB after its 14-byte file header.
            if (bytes.size() > kBmpFileHeaderSize) layout = ReadDibLayout(bytes.subspan(kBmpFileHeaderSize));
        } else {
            p.dib = p.extension == ".jpg"   ? LoadJpegDib(bytes)
                    : p.extension == ".tif" ? LoadTiffDib(bytes)
                                            : LoadPngFromMemory(bytes);
            if (p.dib) layout = ReadDibLayout(p.dib->Bytes());
        }
        EXPECT_TRUE(layout) << entry << " does not decode";
        if (!layout) return std::nullopt;
        p.layout = *layout;
        // Alpha and Pixel step by 3 or 4 whole bytes, so they rely on these two depths.
        EXPECT_TRUE(p.layout.bitCount == 24 || p.layout.bitCount == 32) << entry;
        return p;
    }
    return std::nullopt;
}

DemoGame::DemoGame() {
    namespace fs = std::filesystem;
    fs::create_directories(dir_.Path() + "/bin");
    fs::copy_file(BuildDir() + "/bin/orventis", Bin("orventis"));
    // The data is linked, not copied: whatever is written below data/ would land in the build's
    // own folder.
    fs::create_directory_symlink(BuildDir() + "/data", dir_.Path() + "/data");
}

int DemoGame::Play(const std::string& playback, const std::string& environment) const {
    WriteBin("play.txt", test_support::AfterBrandLogo(playback));
    // The cd makes play.txt and stderr.txt relative to bin/. The given settings follow the dummy
    // drivers, so they can override them; they enter the shell line unquoted. timeout ends a
    // hanging game after 120 seconds and kills it 10 seconds later if it is still running.
    std::string command = "cd '" + Bin("") + "' && SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy " + environment +
                          " ORVENTIS_PLAYBACK=play.txt timeout -k 10 120 ./orventis 2>stderr.txt >/dev/null";
    int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string DemoGame::ErrorOutput() const {
    std::ifstream in(Bin("stderr.txt"), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string At(int frame, const std::string& line) { return "at " + std::to_string(frame) + " " + line + "\n"; }

std::string ClickAt(int frame, int x, int y, const std::string& button) {
    return At(frame, "mouse move " + std::to_string(x) + " " + std::to_string(y)) +
           At(frame + 2, "mouse down " + button) + At(frame + 4, "mouse up " + button);
}

// On failure the new surface is released here; on success its reference passes to the caller.
Surface* LoadCapture(const std::string& png) {
    std::ifstream in(png, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
    Surface* picture = CreateSurface(32);
    if (bytes.empty() || !picture->LoadFromBytes(bytes)) {
        picture->Release();
        return nullptr;
    }
    return picture;
}

int NearWhitePixels(const std::string& png, int left, int top, int right, int bottom, int above) {
    Surface* capture = LoadCapture(png);
    if (!capture) return -1;
    int n = 0;
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x) {
            const uint8_t* p = capture->PixelAddress(x, y);
            // All three colours must be strictly above the limit: with 220, (221, 221, 221) counts
            // and (100, 255, 255) does not. The right and bottom edges are exclusive.
            n += p[0] > above && p[1] > above && p[2] > above;
        }
    capture->Release();
    return n;
}

bool SameSceneOutsidePanelButtons(const std::string& a, const std::string& b) {
    const auto inButtons = [](int x, int y) { return x >= 752 && y >= 440 && y < 560; };
    Surface* x = LoadCapture(a);
    Surface* y = LoadCapture(b);
    // A capture that cannot be read counts as different, so two missing files do not pass as the
    // same scene.
    bool same = x && y;
    for (int row = 0; same && row < 600; ++row)
        for (int col = 0; same && col < 800; ++col)
            same = inButtons(col, row) || std::memcmp(x->PixelAddress(col, row), y->PixelAddress(col, row), 3) == 0;
    if (x) x->Release();
    if (y) y->Release();
    return same;
}

std::string CaptureEvery(const std::string& name, int first, int last, int step) {
    std::string lines;
    // last is included: 100 to 130 by 10 captures 100, 110, 120 and 130. step has to be positive.
    for (int f = first; f <= last; f += step) lines += At(f, "capture " + name + std::to_string(f) + ".png");
    return lines;
}

bool AnyCaptureShowsScene(const DemoGame& game, const std::string& reference, const std::string& name, int first,
                          int last, int step) {
    // first, last and step have to be those given to CaptureEvery, as the file names are rebuilt
    // from the frame numbers.
    for (int f = first; f <= last; f += step)
        if (SameSceneOutsidePanelButtons(game.Bin(reference), game.Bin(name + std::to_string(f) + ".png"))) return true;
    return false;
}

}  // namespace demo_test
