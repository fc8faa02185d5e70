// Going back a page (the go-back request of Ctrl+Z) in a game run: the page before the one being read
// comes back with its pictures, music and variables as they were at its start, as a load would bring it.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/input.h"
#include "app/menu_request.h"
#include "display/layer.h"
#include "dxdraw/surfaces.h"
#include "game_fixture.h"
#include "presentation/backlog.h"
#include "presentation/choices.h"
#include "presentation/gui_script.h"
#include "presentation/page_history.h"
#include "presentation/scene.h"
#include "presentation/screen_state.h"
#include "screens/system_data.h"
#include "script/presentation_state.h"
#include "script/script_variables.h"

namespace presentation_test {
namespace {

// Page 0 sets the picture and the music, page 1 only counts, page 2 changes both.
constexpr char kScenario[] =
    ".GRP AAA\n.WAV M1\n.PST X = 1\n一頁\n\n"
    ".PST X + 10\n二頁\n\n"
    ".GRP CCC\n.WAV M2\n.PST X + 100\n三頁\n\n"
    "四頁\n\n";

constexpr int kTypedFrames = 30;
constexpr uint32_t kFirstPicture = 0xC00000;
constexpr uint32_t kThirdPicture = 0x0000C0;

std::optional<int32_t> Number(const VariableTable& table, const char* name) {
    const ScriptVariable* v = table.Find(0, name);
    return v ? std::optional<int32_t>(v->value.number) : std::nullopt;
}

// What the player has in front of them while a page waits for its click.
struct PageWait {
    int32_t page = 0;
    std::vector<std::string> backlog;
    uint32_t picture = 0;  // the picture on screen at its middle, 0xRRGGBB
    std::string music;
    std::optional<int32_t> x;       // live
    std::optional<int32_t> xStart;  // in the page-start copy
};

class StepBackTest : public GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        SystemData = SystemDataRecord{};
        TheBacklog = &backlog;
        SetInputCursor(400, 300);  // over the picture, off the window's buttons
        WritePicture("AAA0000", 800, 600, kFirstPicture);
        WritePicture("CCC0000", 800, 600, kThirdPicture);
    }
    void TearDown() override {
        TheBacklog = nullptr;
        GameFixture::TearDown();
    }

    // Runs the scenario and clicks every page on; the wait numbered goBackAt (from 1) is left by a
    // go-back request instead. Answers the run's answer; waits holds every page wait in order.
    int Play(const std::string& scenario, std::vector<int> goBackAt) {
        GuiScript script;
        script.Compile(scenario.c_str(), "t.txt");
        bool shown = false;
        int countdown = -1;
        onFrame = [&](int) {
            input.Button(0, false);
            if (ChooseFirstOption()) return;
            // The text line sets TextShown as it starts typing; its two glyphs are typed well within
            // kTypedFrames, and the page then waits.
            if (TextShown == 1 && !shown) countdown = kTypedFrames;
            shown = TextShown == 1;
            if (countdown < 0 || countdown-- > 0) return;
            waits.push_back(Observe());
            if (!goBackAt.empty() && goBackAt.front() == static_cast<int>(waits.size())) {
                goBackAt.erase(goBackAt.begin());
                MenuRequest = 3;
            } else {
                input.Button(0, true);
            }
        };
        return script.Run(-1);
    }

    // While a choice is up: the cursor over its first option, clicked. Counts the choices offered.
    bool ChooseFirstOption() {
        const bool up = LayerGroup[kMessageGroupIndex] && LayerGroup[kMessageGroupIndex]->FirstChild() &&
                        LayerGroup[kMessageGroupIndex]->FirstChild()->NextSibling();
        if (up && !choosing_) ++choicesOffered;
        choosing_ = up;
        if (!up) return false;
        const Rect hit = LayOutChoiceOption("はい", 0).hit;
        SetInputCursor((hit.left + hit.right) / 2, (hit.top + hit.bottom) / 2);
        input.Button(0, !clicked_);
        clicked_ = !clicked_;
        return true;
    }

    static PageWait Observe() {
        PageWait w;
        w.page = CurrentPage;
        for (const BacklogEntry& e : TheBacklog->Entries()) w.backlog.push_back(e.text);
        const uint8_t* p = PictureSurface->PixelAddress(400, 300);
        w.picture = (uint32_t{p[2]} << 16) | (uint32_t{p[1]} << 8) | p[0];
        w.music = ScreenState.music.state != 0 ? ScreenState.music.name : "";
        w.x = Number(LiveVariables, "X");
        w.xStart = Number(VariableSnapshot, "X");
        return w;
    }

    Backlog backlog;
    std::vector<PageWait> waits;
    int choicesOffered = 0;

private:
    bool choosing_ = false;
    bool clicked_ = false;
};

using Lines = std::vector<std::string>;

// At the third page the request shows the second page again: its text alone in the backlog, the first
// page's picture and music it began with, and X as it was at its start plus its own step. The pages
// then go on as before.
TEST_F(StepBackTest, AtTheThirdPageTheSecondComesBackAsItBegan) {
    EXPECT_EQ(Play(kScenario, {3}), 0);
    ASSERT_EQ(waits.size(), 6u);
    EXPECT_EQ(waits[2].page, 2);
    EXPECT_EQ(waits[2].picture, kThirdPicture);
    EXPECT_EQ(waits[2].music, "M2");

    const PageWait& back = waits[3];
    EXPECT_EQ(back.page, 1);
    EXPECT_EQ(back.backlog, (Lines{"二頁"}));
    EXPECT_EQ(back.picture, kFirstPicture);
    EXPECT_EQ(back.music, "M1");
    EXPECT_EQ(back.xStart, 1);  // page 1's start, not the third page's 11
    EXPECT_EQ(back.x, 11);

    EXPECT_EQ(waits[4].page, 2);
    EXPECT_EQ(waits[4].backlog, (Lines{"二頁", "三頁"}));
    EXPECT_EQ(waits[4].x, 111);
    EXPECT_EQ(waits[5].page, 3);
    EXPECT_EQ(Number(LiveVariables, "X"), 111);
}

// On the first page the request starts that page again, from the start of the run.
TEST_F(StepBackTest, OnTheFirstPageThatPageStartsAgain) {
    EXPECT_EQ(Play(kScenario, {1, 2}), 0);
    ASSERT_EQ(waits.size(), 6u);
    for (int i : {1, 2}) {
        EXPECT_EQ(waits[i].page, 0) << i;
        EXPECT_EQ(waits[i].backlog, (Lines{"一頁"})) << i;
        EXPECT_EQ(waits[i].picture, kFirstPicture) << i;
        EXPECT_EQ(waits[i].x, 1) << i;
        EXPECT_EQ(waits[i].xStart, 0) << i;  // as the compile declared it
    }
    EXPECT_EQ(waits[3].page, 1);
}

// Going back again and again walks back page by page; a page of commands only is not one to land on.
TEST_F(StepBackTest, RepeatedRequestsWalkBackOverShownPagesOnly) {
    const std::string scenario = ".PST X = 1\n\n一頁\n\n.PST X + 10\n\n二頁\n\n三頁\n\n";
    EXPECT_EQ(Play(scenario, {3, 4, 5}), 0);
    std::vector<int32_t> pages;
    for (const PageWait& w : waits) pages.push_back(w.page);
    // 3 (三頁) -> 2 (二頁) -> 1 (一頁) -> 1 again, then on to the end.
    EXPECT_EQ(pages, (std::vector<int32_t>{1, 3, 4, 3, 1, 1, 3, 4}));
    EXPECT_EQ(waits[3].xStart, 11);
    EXPECT_EQ(waits[4].xStart, 1);
}

// A page whose only content is a choice is one to land on: going back from the page it led to offers
// it again.
TEST_F(StepBackTest, AChoiceWithoutTextIsOfferedAgain) {
    EXPECT_EQ(Play("一頁\n\n.SEL L はい\n\n.LAB L\n二頁\n\n", {2}), 0);
    EXPECT_EQ(choicesOffered, 2);
    ASSERT_EQ(waits.size(), 3u);
    EXPECT_EQ(waits[1].page, 2);
    EXPECT_EQ(waits[2].page, 2);
    EXPECT_EQ(waits[2].backlog, (Lines{"二頁"}));
}

// The history keeps the last pages it was shown; going back walks down to the oldest it still holds,
// which then starts again.
TEST(PageHistory, KeepsTheLastShownPagesUpToItsDepth) {
    PageHistory history;
    const auto record = [&](int32_t page) {
        SlotContents start;
        start.page = page;
        history.Record(start);
        history.MarkShown();
    };
    history.Record(SlotContents{});  // commands only: gives way to the next page
    for (int32_t page = 1; page <= 20; ++page) record(page);
    EXPECT_EQ(history.Count(), PageHistory::kDepth);
    std::vector<int32_t> landed;
    for (size_t i = 0; i < PageHistory::kDepth; ++i) {
        landed.push_back(history.StepBack().page);
        record(landed.back());  // the page starts again
    }
    const int32_t oldest = 21 - static_cast<int32_t>(PageHistory::kDepth);
    std::vector<int32_t> expected;
    for (int32_t page = 19; page >= oldest; --page) expected.push_back(page);
    expected.push_back(oldest);
    EXPECT_EQ(landed, expected);
}

}  // namespace
}  // namespace presentation_test
