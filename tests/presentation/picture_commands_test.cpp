/*
 * Tests how picture codes turn into file names and positions, and how the picture commands bring
 * them to the screen. The first tests need no scene; the others run script lines that compose into
 * CompositionSurface, after which ApplyPictureChange fades the result in. PictureChangeFlags links
 * the two steps by telling what is pending and how slowly it should come, and ScreenState records
 * the code shown. Both are globals that persist between cases, so loops put them back, along with
 * SkipMode and the display speed, where a case depends on them.
 */
#include "presentation/picture_commands.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/menu_request.h"
#include "app/settings.h"
#include "base/misc.h"
#include "display/display_globals.h"
#include "display/layer.h"
#include "display/screen.h"
#include "display/sprite_node.h"
#include "dxdraw/surfaces.h"
#include "presentation/commands.h"
#include "presentation/picture_codes.h"
#include "presentation/scene.h"
#include "presentation/screen_state.h"
#include "scene_fixture.h"
#include "script/presentation_state.h"

namespace presentation_test {
namespace {

constexpr uint32_t kRed = 0xC01010, kGreen = 0x10C010, kBlue = 0x1010C0, kGrey = 0x808080;

// --- codes ---

std::vector<std::string> Names(const std::vector<PicturePlacement>& pictures) {
    // Each placement becomes one string such as "A000200@414", so a single comparison checks name,
    // position and drawing order.
    std::vector<std::string> names;
    for (const PicturePlacement& p : pictures) names.push_back(p.name + "@" + std::to_string(p.x));
    return names;
}

TEST(PictureCodes, BackgroundCodesNameTheBaseThenEachOverlayDigit) {
    // The first three characters and "0000" name the base; each non-zero digit after them adds an
    // overlay with that digit in its place and zeros elsewhere. ABC1020 gives ABC0000, then
    // ABC1000 for the 1 and ABC0020 for the 2.
    const std::pair<const char*, std::vector<std::string>> cases[] = {
        {"ABC1020", {"ABC0000@0", "ABC1000@0", "ABC0020@0"}},
        {"ABC0000", {"ABC0000@0"}},
        {"XYZ1234", {"XYZ0000@0", "XYZ1000@0", "XYZ0200@0", "XYZ0030@0", "XYZ0004@0"}},
        {"AB", {"AB00000@0"}},  // short codes are padded with '0'
        {"ABC1", {"ABC0000@0", "ABC1000@0"}},
        {"ABC0001EXTRA", {"ABC0000@0", "ABC0001@0"}},  // only seven characters are read
    };
    for (const auto& [code, expected] : cases) EXPECT_EQ(Names(BackgroundPictures(code)), expected) << code;
}

TEST(PictureCodes, CharacterCodesPlaceBodyAndFaceByLetterAndCommand) {
    // The six digits are read in pairs. In A010203, 01 gives the backdrop H010000 at x 0, 02 the
    // body A000200 and 03 the face A000003, both at the letter's x. A pair of 00 gives no picture.
    // Kind 3 stands for CHR and 4 for CHL, which differ in the x they use.
    const struct {
        const char* code;
        int kind;
        std::vector<std::string> expected;
    } cases[] = {
        {"A010203", 3, {"H010000@0", "A000200@414", "A000003@414"}},
        {"A010203", 4, {"H010000@0", "A000200@17", "A000003@17"}},
        {"D000100", 3, {"D000100@462"}},
        {"D000001", 4, {"D000001@63"}},
        {"l000101", 3, {"l000100@401", "l000001@401"}},  // the letter is compared in upper case
        {"Z000101", 3, {"Z000100@0", "Z000001@0"}},
        {"B050000", 3, {"H050000@0"}},
        {"K01", 3, {"H010000@0"}},  // padded: body and face "00"
    };
    for (const auto& c : cases)
        EXPECT_EQ(Names(CharacterPictures(c.code, c.kind)), c.expected) << c.code << " " << c.kind;
    // Each letter is followed by its x for kind 3, then for kind 4.
    const std::pair<char, std::pair<int, int>> table[] = {{'A', {414, 17}}, {'B', {0, 13}},   {'C', {420, 16}},
                                                          {'D', {462, 63}}, {'E', {432, 33}}, {'J', {414, 0}},
                                                          {'K', {417, 29}}, {'L', {401, 11}}, {'M', {0, 0}}};
    for (const auto& [letter, x] : table) {
        EXPECT_EQ(CharacterX(letter, 3), x.first) << letter;
        EXPECT_EQ(CharacterX(letter, 4), x.second) << letter;
    }
}

// --- commands over a scene ---

class PictureCommands : public SceneFixture {
protected:
    void SetUp() override {
        SceneFixture::SetUp();
        WritePicture("BGA0000", 800, 600, kRed);
        WritePicture("BGB0000", 800, 600, kBlue);
        // The overlays are nested squares from the top left corner: 100 pixels blue, 200 green,
        // 300 transparent. One point in each ring, (50, 50), (150, 150) and (250, 250), therefore
        // tells which picture won there.
        WriteRgbaPicture("BGA1000", 200, 200, kGreen, 255);
        WriteRgbaPicture("BGA0200", 100, 100, kBlue, 255);
        WriteRgbaPicture("BGA0030", 300, 300, kGrey, 0);  // fully transparent
    }
    uint32_t Back(int x, int y) { return BackBufferPixel(x, y); }
    uint32_t Shown(int x, int y) { return PixelOf(PictureSurface, x, y); }
    uint32_t Composed(int x, int y) { return PixelOf(CompositionSurface, x, y); }
};

TEST_F(PictureCommands, OverlaysLieOverTheBaseInDigitOrderByTheirOwnTransparency) {
    Run(".GRP BGA1230\n");
    EXPECT_EQ(Composed(50, 50), kBlue);     // digit 5 over digit 4
    EXPECT_EQ(Composed(150, 150), kGreen);  // digit 4 over the base
    EXPECT_EQ(Composed(250, 250), kRed);    // the transparent digit 6 leaves the base
    EXPECT_EQ(Composed(799, 599), kRed);
    // GRP composes and leaves the slow fade bit alone, so a plain picture change comes with the
    // quick fade.
    EXPECT_EQ(PictureChangeFlags, kPictureComposed);
    EXPECT_EQ(Shown(50, 50), 0u) << "nothing reaches the screen before the change is applied";
    // The state tells what the background holds: 2 after a GRP with a code, 3 after a CHR, 0 for
    // black and 1 for white, as the tests below show.
    EXPECT_EQ(ScreenState.background.state, 2);
    EXPECT_STREQ(ScreenState.background.name, "BGA1230");
    ApplyPictureChange();
    EXPECT_EQ(Back(50, 50), kBlue);
    EXPECT_EQ(Back(150, 150), kGreen);
    EXPECT_EQ(Back(250, 250), kRed);
}

TEST_F(PictureCommands, CharactersStandAtTheirLettersPlace) {
    WritePicture("H010000", 800, 600, kGrey);
    for (const char* letter : {"A", "D", "L", "Z"}) {
        // The body is 20 wide and full height, the face 10 by 10 on top of it. So (x, 5) hits the
        // face, (x + 15, 100) the body alone, and x - 1 and x + 20 lie just outside on either
        // side.
        WriteRgbaPicture(std::string(letter) + "000100", 20, 600, kGreen, 255);
        WriteRgbaPicture(std::string(letter) + "000001", 10, 10, kBlue, 255);
    }
    const struct {
        const char* line;
        int x;
    } cases[] = {{".CHR A010101\n", 414}, {".CHL A000101\n", 17}, {".CHR D010101\n", 462}, {".CHL D000101\n", 63},
                 {".CHR L010101\n", 401}, {".CHL L000101\n", 11}, {".CHR Z010101\n", 0}};
    for (const auto& c : cases) {
        // A CHL whose first pair is 00 draws no backdrop, so the grey of the CHR before it would
        // remain and hide the difference checked below.
        CompositionSurface->Fill(nullptr, 0, 255);
        Run(c.line);
        EXPECT_EQ(Composed(c.x, 5), kBlue) << c.line;  // the face over the body
        EXPECT_EQ(Composed(c.x + 15, 100), kGreen) << c.line;
        if (c.x > 0) {
            EXPECT_NE(Composed(c.x - 1, 100), kGreen) << c.line;
        }
        // The CHR lines begin with 01 and bring the grey H010000 along; the CHL lines begin with
        // 00 and leave the cleared surface visible.
        EXPECT_EQ(Composed(c.x + 20, 100), std::string(c.line).find("CHR") != std::string::npos ? kGrey : 0u) << c.line;
    }
    EXPECT_EQ(ScreenState.characterLayer.state, 0);  // the last was a CHR
    // CHL writes to the character layer and keeps the background entry, which still names the CHR
    // that ran last in the loop.
    Run(".CHL A000101\n");
    EXPECT_EQ(ScreenState.characterLayer.state, 1);
    EXPECT_STREQ(ScreenState.characterLayer.name, "A000101");
    EXPECT_EQ(ScreenState.background.state, 3);
    EXPECT_STREQ(ScreenState.background.name, "Z010101");
}

TEST_F(PictureCommands, TwoBackgroundsGiveOneQuickFadeOfTheSecond) {
    Run(".GRP BGA0000\n.GRP BGB0000\n");
    std::vector<uint32_t> seenRed;
    // Looks at the back buffer once per frame: the first background was replaced before anything
    // was applied, so its red must not show up in any frame.
    onFrame = [&](int) { seenRed.push_back(Back(400, 300) == kRed); };
    EXPECT_EQ(FramesOf([] { ApplyPictureChange(); }), 18);  // 17 fade levels and the final frame
    for (uint32_t red : seenRed) EXPECT_FALSE(red);
    EXPECT_EQ(Back(400, 300), kBlue);
    EXPECT_EQ(PictureChangeFlags, 0);
    EXPECT_EQ(FramesOf([] { ApplyPictureChange(); }), 0) << "nothing waits any more";
}

TEST_F(PictureCommands, AfterACrossFadeTheScreenIsTheCompositionExactly) {
    Run(".GRP BGA1230\n");
    ApplyPictureChange();
    // A grid of 86 rows by 267 columns is enough to catch a fade that stops one level short and
    // leaves pixels slightly off.
    for (int y = 0; y < 600; y += 7)
        for (int x = 0; x < 800; x += 3) ASSERT_EQ(Back(x, y), Composed(x, y)) << x << ", " << y;
    EXPECT_TRUE(PictureSprite->IsVisible());
    EXPECT_EQ(PictureSprite->Blend().flags, 0u);
    // The fade works with an extra sprite above PictureSprite in the group; with that gone,
    // PictureSprite is the last child again.
    EXPECT_EQ(LayerGroup[kPictureGroupIndex]->LastChild(), PictureSprite) << "the fade sprite is gone";
}

TEST_F(PictureCommands, FadeFrameCounts) {
    const struct {
        const char* what;
        int displaySpeed;
        int skipMode;
        int flags;
        int frames;
    } cases[] = {
        {"quick", 0, 0, kPictureComposed, 18},
        {"slow", 0, 0, kPictureComposed | kSlowFadePending, 130},
        {"fast graphics", 1, 0, kPictureComposed | kSlowFadePending, 1},
        {"skipping", 0, 1, kPictureComposed, 1},
        {"held skip", 0, 2, kPictureComposed, 1},
        {"nothing composed", 0, 0, kSlowFadePending, 0},
    };
    for (const auto& c : cases) {
        Settings.DisplaySpeed = c.displaySpeed;
        SkipMode = c.skipMode;
        PictureChangeFlags = c.flags;
        EXPECT_EQ(FramesOf([] { ApplyPictureChange(); }), c.frames) << c.what;
        // With nothing composed the pending slow fade has to survive, so that it still applies to
        // the next picture.
        EXPECT_EQ(PictureChangeFlags, c.frames ? 0 : c.flags) << c.what;
    }
}

TEST_F(PictureCommands, BlackAndWhiteFadeSlowlyOrComeAtOnce) {
    const struct {
        const char* line;
        int displaySpeed;
        int skipMode;
        int frames;
        uint32_t colour;
        int state;
    } cases[] = {
        {".GRP black\n", 0, 0, 130, 0x000000, 0}, {".GRP BLACK\n", 1, 0, 1, 0x000000, 0},
        {".GRP Black\n", 0, 2, 1, 0x000000, 0},   {".GRP WHITE\n", 0, 0, 130, 0xFFFFFF, 1},
        {".GRP white\n", 0, 1, 1, 0xFFFFFF, 1},
    };
    for (const auto& c : cases) {
        // Starts each case from a red background with a character layer, so that the resets to
        // black or white and to layer state 0 are visible. A000000 has nothing but 00 pairs and
        // needs no picture file.
        Run(".GRP BGA0000\n.CHL A000000\n");
        ApplyPictureChange();
        Settings.DisplaySpeed = c.displaySpeed;
        SkipMode = c.skipMode;
        std::vector<uint32_t> backs;
        onFrame = [&](int) { backs.push_back(Back(400, 300)); };
        EXPECT_EQ(FramesOf([&] { Run(c.line); }), c.frames) << c.line;
        // The hook refers to backs, which ends with this pass of the loop, so it is removed as
        // soon as the command is done.
        onFrame = nullptr;
        EXPECT_EQ(Shown(400, 300), c.colour) << c.line;
        EXPECT_EQ(Composed(400, 300), c.colour) << c.line;
        EXPECT_EQ(PictureSprite->Blend().flags, 0u) << c.line;
        // Black and white are put on the screen by the command itself, so nothing is composed;
        // what stays pending is the slow fade for the picture that follows.
        EXPECT_EQ(PictureChangeFlags, kSlowFadePending) << c.line;
        EXPECT_EQ(ScreenState.background.state, c.state) << c.line;
        EXPECT_EQ(ScreenState.characterLayer.state, 0) << c.line;
        if (c.frames > 1) {  // in between the picture went through other shades
            EXPECT_EQ(backs.size(), 130u);
            // Sample 64 of 130 lies about halfway through the fade, where neither the old colour
            // nor the new one should be pure.
            EXPECT_NE(backs[64], kRed);
            EXPECT_NE(backs[64], c.colour);
        }
        Settings.DisplaySpeed = 0;
        SkipMode = 0;
        PictureChangeFlags = 0;
        EXPECT_EQ(Back(400, 300), c.colour) << c.line;
    }
}

TEST_F(PictureCommands, FlashesShowTheWhiteLayerForATenthOfASecondEach) {
    Run(".GRP BGA0000\n");
    ApplyPictureChange();
    // The last case works N out as 0 - 2 = -2: a negative count has to behave like 0, with no
    // flash but a white picture at the end.
    const struct {
        const char* line;
        int flashes;
    } cases[] = {{".FLS 3\n", 3}, {".FLS 1\n", 1}, {".FLS 0\n", 0}, {".PST N = 0\n.PST N - 2\n.FLS N\n", 0}};
    for (const auto& c : cases) {
        ShowBackgroundPicture("BGA0000");
        // Assigned, not added with |=, which drops the slow fade bit left by the flash before; the
        // red picture then returns with the quick fade.
        PictureChangeFlags = kPictureComposed;
        ApplyPictureChange();
        std::vector<std::pair<bool, uint32_t>> runs;  // white or not, and since when (ms)
        onFrame = [&](int) {
            bool white = Back(400, 300) == 0xFFFFFF;
            // A new entry is made only when the colour changes, so an entry's length is the
            // distance to the start of the next one.
            if (runs.empty() || runs.back().first != white) runs.push_back({white, clock.NowMs()});
        };
        size_t children = 0;
        for (DisplayNode* n = MainScreen->FirstChild(); n; n = n->NextSibling()) ++children;
        uint32_t start = clock.NowMs();
        Run(c.line);
        // Takes one more sample by hand after the command has returned, so that the final white is
        // recorded even if no frame showed it.
        onFrame(0);
        uint32_t end = clock.NowMs();
        onFrame = nullptr;
        // Old picture, then white and old in turns, ending white.
        ASSERT_EQ(runs.size(), static_cast<size_t>(c.flashes ? 2 * c.flashes : 2)) << c.line;
        // The first run began before the command and the last has no end, so only those between
        // have a length to check.
        for (size_t i = 1; i + 1 < runs.size(); ++i) {
            uint32_t length = runs[i + 1].second - runs[i].second;
            EXPECT_GE(length, 100u) << c.line << " run " << i;
            EXPECT_LE(length, 120u) << c.line << " run " << i;
        }
        EXPECT_TRUE(runs.back().first);
        if (c.flashes == 0) {
            EXPECT_LE(end - start, 20u) << c.line;
        }
        EXPECT_EQ(Shown(400, 300), 0xFFFFFFu);
        EXPECT_EQ(PictureChangeFlags & kSlowFadePending, kSlowFadePending);
        size_t after = 0;
        for (DisplayNode* n = MainScreen->FirstChild(); n; n = n->NextSibling()) ++after;
        EXPECT_EQ(after, children) << "the flash layer is gone";
        // Although the picture is now white, the state stays at 2 for the picture and does not
        // become 1 as after .GRP WHITE.
        EXPECT_EQ(ScreenState.background.state, 2) << "a flash leaves the screen state";
    }
}

// The menu's request reaches a waiting command as a ScriptException on the next frame.
void RequestTitleAt(int frame, std::function<void(int)>& onFrame) {
    // The frame number is copied into the hook, which outlives this call; it is an absolute count,
    // so callers add their offset to frames.
    onFrame = [frame](int n) {
        if (n == frame) MenuRequest = 1;
    };
}

TEST_F(PictureCommands, AnInterruptedFlashTakesItsLayerDown) {
    size_t children = 0;
    for (DisplayNode* n = MainScreen->FirstChild(); n; n = n->NextSibling()) ++children;
    ScriptExceptionCatcher catcher;
    RequestTitleAt(frames + 5, onFrame);
    // The exception leaves the command in the middle of its flashes, so the layer must come down
    // during unwinding; the child counts before and after show it.
    EXPECT_THROW(Run(".FLS 3\n"), ScriptException);
    size_t after = 0;
    for (DisplayNode* n = MainScreen->FirstChild(); n; n = n->NextSibling()) ++after;
    EXPECT_EQ(after, children);
}

TEST_F(PictureCommands, AnInterruptedCrossFadeShowsTheComposedPicture) {
    Run(".GRP BGB0000\n");
    // With the slow bit the fade lasts 130 frames, so the request in frame 10 falls well inside
    // it.
    PictureChangeFlags |= kSlowFadePending;
    ScriptExceptionCatcher catcher;
    RequestTitleAt(frames + 10, onFrame);
    EXPECT_THROW(ApplyPictureChange(), ScriptException);
    onFrame = nullptr;
    EXPECT_EQ(Shown(400, 300), kBlue);
    EXPECT_EQ(LayerGroup[kPictureGroupIndex]->LastChild(), PictureSprite);
    // The flags are cleared when a fade runs to its end, and an interrupted one does not get
    // there.
    EXPECT_EQ(PictureChangeFlags, kPictureComposed | kSlowFadePending) << "the flags stay";
}

TEST_F(PictureCommands, AnInterruptedFadeToWhiteTakesItsSpriteDown) {
    ScriptExceptionCatcher catcher;
    RequestTitleAt(frames + 10, onFrame);
    EXPECT_THROW(FadeToWhite(), ScriptException);
    EXPECT_EQ(LayerGroup[kPictureGroupIndex]->LastChild(), PictureSprite);
}

TEST_F(PictureCommands, ABackgroundBaseIsSeenOnceWhateverItsCase) {
    WritePicture("bga0000", 800, 600, kRed);
    // The list keeps the three-letter base once, in order of first sight: BGA1000 and bga0000 add
    // nothing to BGA, BGB follows, and the CHR adds no entry.
    Run(".GRP BGA0000\n.GRP BGA1000\n");
    ShowBackgroundPicture("bga0000");
    Run(".GRP BGB0000\n.CHR A000000\n");
    EXPECT_EQ(seen.Names(), (std::vector<std::string>{"BGA", "BGB"}));
}

TEST_F(PictureCommands, CodesThatAreNotScriptWordsAreRefused) {
    WritePicture("sub/x0000", 10, 10, kRed);
    for (const char* code : {"../BGA0000", "sub/x", "sub\\x", "BG A000", "", "BGA\xE3\x81\x82"}) {
        GuiScript script;
        // The nodes are put together by hand, so the code reaches the command as it stands,
        // without passing through the script's parser.
        for (auto kind : {ScriptNodeKind::GRP, ScriptNodeKind::CHR, ScriptNodeKind::CHL}) {
            GuiScriptNode node(script);
            node.kind = kind;
            node.AppendArgument(code);
            try {
                node.Execute();
                ADD_FAILURE() << "accepted " << code;
            } catch (const ExceptionHandle& e) {
                // The message quotes the code as it was given, without padding or a picture name
                // made from it.
                EXPECT_STREQ(e.message, ("Script Error: file not found '" + std::string(code) + "'.").c_str());
            }
        }
        EXPECT_THROW(ShowBackgroundPicture(code), ExceptionHandle) << code;
        EXPECT_THROW(ShowCharacterPicture(code, 3), ExceptionHandle) << code;
    }
    // A refused code must leave no trace: no picture seen, no screen state and no pending change.
    EXPECT_TRUE(seen.Names().empty());
    EXPECT_EQ(ScreenState.background.state, 0);
    EXPECT_EQ(PictureChangeFlags, 0);
}

TEST_F(PictureCommands, AMissingPictureRaisesTheLoaderError) {
    try {
        Run(".GRP NOP1000\n");
        FAIL();
    } catch (const ExceptionHandle& e) {
        // The name in the message is the base, not NOP1000, because the base is loaded before its
        // overlays.
        EXPECT_STREQ(e.message, "Script Error: file not found 'NOP0000'.");
    }
}

}  // namespace
}  // namespace presentation_test
