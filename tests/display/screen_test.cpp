/*
 * Runs a small display tree frame by frame and checks which rectangles reach the display and which
 * pixels end up in the back buffer. Each test changes nodes, calls Frame, and compares the
 * recorded copies with the expected dirty area: usually the union of where a sprite was painted
 * last and where it is now. An initial Frame settles the scene so that later copies stem from the
 * change alone. The last large test covers when the screen may leave out clearing a repainted
 * area.
 */
#include "display/screen.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "display/layer.h"
#include "display/layer_node.h"
#include "display/matrix.h"
#include "display/paint_context.h"
#include "display/sprite_node.h"
#include "dxdraw/surfaces.h"
#include "platform/display_device.h"

namespace {

// A display that remembers every rectangle copied to it.
class RecordingDisplay : public platform::MemoryDisplay {
public:
    // Records the rectangle and then forwards it, so Picture() holds the copied pixels as well.
    void CopyToPicture(const Rect& rect, const uint8_t* origin, ptrdiff_t pitch) override {
        copies.push_back(rect);
        MemoryDisplay::CopyToPicture(rect, origin, pitch);
    }
    std::vector<Rect> copies;
};

// A 32-bit surface of one opaque colour (0xRRGGBB as the surface stores it: B, G, R bytes).
Surface32* SolidSurface(int w, int h, uint32_t colour) {
    auto* s = static_cast<Surface32*>(CreateSurface(32));
    s->Create(w, h);
    s->Fill(nullptr, colour, 255);
    s->AddDirtyRect(nullptr);
    return s;
}

// Packs the bytes as 0xTTRRGGBB, where the top byte is transparency: 0 is opaque, 0xFF fully
// transparent. The cast comes before the shift because 0xFF << 24 does not fit a signed int.
uint32_t PixelAt(Surface* s, int x, int y) {
    const uint8_t* p = s->PixelAddress(x, y);
    return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24;
}

// The scene of the edge cases: a screen of 100 x 80 under a root group, one layer, sprites on it.
class ScreenScene : public ::testing::Test {
protected:
    // The matrix stack is allocated before any node exists and freed after the tree is gone. The
    // tree is root, screen, layer, and the nodes the tests add.
    ScreenScene() {
        AllocMatrixStack(128);
        root = new TransformGroup;
        screen = new DibScreen;
        screen->CreateBackBuffer(100, 80);
        root->AddChild(screen);
        layer = new Layer;
        screen->AddChild(layer);
        context.display = &display;
    }
    ~ScreenScene() override {
        // Nodes go first, then the fixture's own surface references, so no surface loses its last
        // reference while a sprite may still use it.
        root->Destroy();
        for (Surface* s : surfaces) s->Release();
        FreeMatrixStack();
    }
    // Sprites go to the default layer unless a parent is given, and a later one is drawn over an
    // earlier one. The tree takes the node; the fixture keeps only a reference to its surface.
    SpriteNode* Sprite(int w, int h, uint32_t colour, float x, float y, DisplayContainer* parent = nullptr) {
        Surface32* s = SolidSurface(w, h, colour);
        surfaces.push_back(s);
        auto* sprite = new SpriteNode(s, nullptr, 0);
        sprite->SetPosition(x, y);
        (parent ? parent : layer)->AddChild(sprite);
        return sprite;
    }
    // One frame: the root draws, the screen paints or counts down.
    std::vector<Rect> Frame() {
        display.copies.clear();
        root->Draw(&context);
        return display.copies;
    }

    RecordingDisplay display;
    PaintContext context;
    TransformGroup* root;
    DibScreen* screen;
    Layer* layer;
    std::vector<Surface*> surfaces;
};

TEST_F(ScreenScene, NewSpriteIsPaintedInFullOnTheFirstFrameAndNothingAfter) {
    Sprite(32, 32, 0x112233, 10, 10);
    EXPECT_EQ(Frame(), std::vector<Rect>{(Rect{10, 10, 42, 42})});
    EXPECT_EQ(PixelAt(screen->BackBuffer(), 10, 10), 0x00112233u);
    // An untouched pixel still holds the buffer's initial 0, while a repainted empty one would
    // hold 0xFF000000.
    EXPECT_EQ(PixelAt(screen->BackBuffer(), 9, 10), 0u);  // outside the repainted rectangle nothing is touched
    EXPECT_EQ(display.Picture()[10 * platform::kPictureWidth + 10] & 0xFFFFFF, 0x112233u);
    EXPECT_TRUE(Frame().empty());
    EXPECT_EQ(display.PresentCount(), 2u);  // a painting frame presents even with nothing to copy
}

TEST_F(ScreenScene, MovedSpriteRepaintsTheUnionOfOldAndNew) {
    SpriteNode* s = Sprite(32, 32, 0x112233, 10, 10);
    Frame();
    s->SetPosition(20, 10);
    EXPECT_EQ(Frame(), std::vector<Rect>{(Rect{10, 10, 52, 42})});
    EXPECT_EQ(s->OldRect(), (Rect{20, 10, 52, 42}));
    // The vacated corner is cleared to fully transparent black, and pixel (51, 41) is the last one
    // inside the new position.
    EXPECT_EQ(PixelAt(screen->BackBuffer(), 10, 10), 0xFF000000u);
    EXPECT_EQ(PixelAt(screen->BackBuffer(), 51, 41), 0x00112233u);
    s->SetPosition(25, 10);
    // The union starts at 20, not 10: the old rectangle has to move along with each painted frame.
    EXPECT_EQ(Frame(), std::vector<Rect>{(Rect{20, 10, 57, 42})});
}

TEST_F(ScreenScene, OverlappingSpritesAreRedrawnInsideTheUnion) {
    Sprite(40, 40, 0x0000FF, 0, 0);
    SpriteNode* top = Sprite(10, 10, 0x00FF00, 30, 30);
    Frame();
    top->SetPosition(35, 30);
    // The union of {30, 30, 40, 40} and {35, 30, 45, 40}. Both sprites are drawn again inside it,
    // in their order.
    EXPECT_EQ(Frame(), std::vector<Rect>{(Rect{30, 30, 45, 40})});
    EXPECT_EQ(PixelAt(screen->BackBuffer(), 31, 31), 0x000000FFu);  // the sprite below shows again
    EXPECT_EQ(PixelAt(screen->BackBuffer(), 36, 31), 0x0000FF00u);
}

// Each sprite moves by one pixel only, but the list keeps a single union, so the whole 100 x 80
// screen is copied.
TEST_F(ScreenScene, TwoSpritesAtOppositeCornersGiveOneRectangle) {
    SpriteNode* a = Sprite(10, 10, 1, 0, 0);
    SpriteNode* b = Sprite(10, 10, 2, 90, 70);
    Frame();
    a->SetPosition(1, 0);
    b->SetPosition(89, 70);
    EXPECT_EQ(Frame(), std::vector<Rect>{(Rect{0, 0, 100, 80})});
}

TEST_F(ScreenScene, DirtyRectanglesAreClippedToTheScreen) {
    Sprite(30, 30, 3, 85, 70);
    // The sprite would reach to (115, 100); the screen ends at (100, 80).
    EXPECT_EQ(Frame(), std::vector<Rect>{(Rect{85, 70, 100, 80})});
    SpriteNode* away = Sprite(10, 10, 3, 200, 200);
    (void)away;
    screen->DirtyList().Reset(DirtyRectList::kUnion);
    // A sprite completely off the screen leaves nothing after clipping, so not even an empty
    // rectangle is copied.
    EXPECT_TRUE(Frame().empty());
}

// With both values at n, n frames pass unpainted before one paints: 2 gives the third and the
// sixth frame. Nothing changes in the scene, so copies would be empty either way and the present
// count has to tell painting frames apart.
TEST_F(ScreenScene, FrameSkipPaintsEveryReloadPlusOneFrames) {
    struct Case {
        int skipFrame;
        std::vector<bool> paints;
    } cases[] = {
        {1, {true, true, true, true}},
        {3, {false, false, true, false, false, true}},
        {2, {false, true, false, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.skipFrame);
        screen->SetFrameSkip(c.skipFrame - 1, c.skipFrame - 1);
        std::vector<bool> got;
        for (size_t i = 0; i < c.paints.size(); ++i) {
            uint64_t before = display.PresentCount();
            Frame();
            got.push_back(display.PresentCount() != before);
        }
        EXPECT_EQ(got, c.paints);
    }
}

TEST_F(ScreenScene, ChangesOfSkippedFramesArePaintedTogether) {
    screen->SetFrameSkip(2, 2);
    SpriteNode* s = Sprite(10, 10, 4, 0, 0);
    EXPECT_TRUE(Frame().empty());
    s->SetPosition(50, 0);
    EXPECT_TRUE(Frame().empty());
    // The first position was never painted, so it counts as no old area and only {50, 0, 60, 10}
    // is copied. Skipped frames must not advance the old rectangle.
    EXPECT_EQ(Frame(), std::vector<Rect>{(Rect{50, 0, 60, 10})});
}

TEST_F(ScreenScene, HidingALayerRepaintsItsSpritesAreasWithoutThem) {
    Sprite(10, 10, 5, 0, 0);
    Sprite(10, 10, 6, 20, 20);
    Frame();
    layer->Hide();
    // The areas {0, 0, 10, 10} and {20, 20, 30, 30} join into one, although the layer itself was
    // hidden and not the sprites.
    EXPECT_EQ(Frame(), std::vector<Rect>{(Rect{0, 0, 30, 30})});
    EXPECT_EQ(PixelAt(screen->BackBuffer(), 0, 0), 0xFF000000u);
    layer->Show();
    EXPECT_EQ(Frame(), std::vector<Rect>{(Rect{0, 0, 30, 30})});
    EXPECT_EQ(PixelAt(screen->BackBuffer(), 0, 0), 0x00000005u);
}

// A hidden sprite has an empty new rectangle, so the union is just its old area, and that is used
// up after one painting frame.
TEST_F(ScreenScene, HiddenSpriteRepaintsOnlyItsOldArea) {
    SpriteNode* s = Sprite(10, 10, 7, 5, 5);
    Frame();
    s->Hide();
    EXPECT_EQ(Frame(), std::vector<Rect>{(Rect{5, 5, 15, 15})});
    EXPECT_EQ(s->NewRect(), Rect{});
    EXPECT_TRUE(Frame().empty());  // nothing painted: no old rectangle left
}

TEST_F(ScreenScene, MovingALayerMovesItsSprites) {
    Sprite(10, 10, 8, 5, 5);
    Frame();
    layer->SetPosition(10, 0);
    // The sprite never moved within its layer; its screen area went from {5, 5, 15, 15} to {15, 5,
    // 25, 15}.
    EXPECT_EQ(Frame(), std::vector<Rect>{(Rect{5, 5, 25, 15})});
    EXPECT_EQ(PixelAt(screen->BackBuffer(), 15, 5), 0x00000008u);
}

TEST_F(ScreenScene, DestroyedSpriteHandsItsAreaToTheScreen) {
    SpriteNode* s = Sprite(10, 10, 9, 40, 40);
    Frame();
    // The node can no longer report its old area at the next frame, so destroying it has to pass
    // that area on. The pointer must not be used after this call.
    s->Destroy();
    EXPECT_EQ(Frame(), std::vector<Rect>{(Rect{40, 40, 50, 50})});
    EXPECT_EQ(PixelAt(screen->BackBuffer(), 45, 45), 0xFF000000u);
}

TEST_F(ScreenScene, ExposePaintsAtOnceAndAgainAtTheNextPaintingFrame) {
    Sprite(10, 10, 10, 0, 0);
    Frame();
    Rect exposed{0, 0, 5, 5};
    display.copies.clear();
    // The repaint message draws without waiting for a frame, yet leaves the rectangle in the dirty
    // list, so the next frame copies it once more. The cast makes the argument carry the
    // base-class pointer.
    EXPECT_EQ(screen->Handle(DN_REPAINT, ToArg(&exposed), ToArg(static_cast<platform::DisplayDevice*>(&display))), 1);
    EXPECT_EQ(display.copies, std::vector<Rect>{exposed});
    EXPECT_EQ(Frame(), std::vector<Rect>{exposed});
    EXPECT_TRUE(Frame().empty());
}

TEST_F(ScreenScene, NothingDirtyStillCommitsAndResets) {
    Frame();
    // A rectangle added by hand is painted like one reported by a node, and the list is empty
    // afterwards.
    screen->DirtyList().Add({1, 1, 2, 2});
    screen->SetFrameSkip(0, 0);
    EXPECT_EQ(Frame(), std::vector<Rect>{(Rect{1, 1, 2, 2})});
    EXPECT_EQ(screen->DirtyList().Count(), 0);

    // A hidden sprite drawn into adds no rectangle, yet the frame commits it: bits and content are spent.
    SpriteNode* hidden = Sprite(10, 10, 11, 60, 60);
    hidden->Hide();
    Rect drawn{0, 0, 4, 4};
    hidden->GetSurface()->Fill(&drawn, 0xFFFFFF, 255);
    uint64_t presents = display.PresentCount();
    EXPECT_TRUE(Frame().empty());
    // The frame counts as painted although it copied nothing. Were the hidden sprite's marks left
    // standing, they would outlive the frame they belong to.
    EXPECT_EQ(display.PresentCount(), presents + 1);
    EXPECT_EQ(hidden->DirtyBits(), 0u);
    EXPECT_EQ(hidden->GetSurface()->DirtyRect(), Rect{});
    EXPECT_EQ(screen->DirtyList().Count(), 0);
}

TEST_F(ScreenScene, DestroyedLayerHandsTheAreasOfItsSpritesToTheScreen) {
    auto* panel = new Layer;
    screen->AddChild(panel);
    Sprite(10, 10, 12, 0, 0, panel);
    Sprite(10, 10, 13, 30, 20, panel);
    Frame();
    panel->Destroy();
    // Both sprites go down with their layer, so the union of {0, 0, 10, 10} and {30, 20, 40, 30}
    // must reach the screen before they vanish.
    EXPECT_EQ(Frame(), std::vector<Rect>{(Rect{0, 0, 40, 30})});
    EXPECT_EQ(PixelAt(screen->BackBuffer(), 35, 25), 0xFF000000u);
}

TEST_F(ScreenScene, LayerNodeContentChangeRepaintsOnlyTheChangedPart) {
    auto* text = new LayerNode(40, 30);
    text->SetPosition(50, 40);
    layer->AddChild(text);
    Frame();
    Rect drawn{10, 10, 20, 20};
    text->GetSurface()->Fill(&drawn, 0xFFFFFF, 255);
    // The surface's own dirty rectangle {10, 10, 20, 20} is shifted by the node position (50, 40).
    // The rest of the 40 x 30 node is not copied.
    EXPECT_EQ(Frame(), std::vector<Rect>{(Rect{60, 50, 70, 60})});
    EXPECT_TRUE(Frame().empty());
    EXPECT_EQ(PixelAt(screen->BackBuffer(), 60, 50), 0x00FFFFFFu);
}

// A back buffer that cannot be made (here: beyond the picture limits) has no pixels to copy to the display.
TEST_F(ScreenScene, BackBufferThatCannotBeMadePaintsNothing) {
    // The failed call also gives up the 100 x 80 buffer the fixture made, so the screen rectangle
    // becomes empty and later frames have no area to paint.
    EXPECT_EQ(screen->CreateBackBuffer(20000, 80), 0);
    EXPECT_EQ(screen->ScreenRect(), Rect{});
    Sprite(10, 10, 0x123456, 0, 0);
    EXPECT_TRUE(Frame().empty());
    EXPECT_EQ(display.Picture()[0], 0u);
}

TEST_F(ScreenScene, CloneOfTheBackBufferIsACopy) {
    Sprite(10, 10, 0x123456, 0, 0);
    Frame();
    Surface32* copy = screen->CloneBackBuffer();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->Width(), 100);
    EXPECT_EQ(PixelAt(copy, 1, 1), 0x00123456u);
    // The clone is a reference of its own that the fixture does not track, so the test has to
    // release it.
    copy->Release();
}

TEST_F(ScreenScene, HitTestAtTheCelCorners) {
    // The cel is 16 x 8 with its origin at (4, 2), so at position (30, 30) its top left pixel is
    // (26, 28) and its last one (41, 35). Columns from 42 and rows from 36 miss.
    SpriteCel cel{16, 8, 4, 2, {0, 0, 16, 8}, 0};
    Surface32* s = SolidSurface(16, 8, 1);
    surfaces.push_back(s);
    auto* sprite = new SpriteNode(s, &cel, 0);
    sprite->SetPosition(30, 30);
    layer->AddChild(sprite);
    struct Case {
        int x, y, hit;
    } cases[] = {{26, 28, 1}, {26 + 15, 28 + 7, 1}, {26 + 16, 28, 0}, {25, 28, 0}, {26, 28 + 8, 0}};
    for (const Case& c : cases) {
        Point p{c.x, c.y};
        DisplayNode* hit = nullptr;
        EXPECT_EQ(sprite->Handle(DN_HIT_TEST, ToArg(&p), ToArg(&hit)), c.hit) << c.x << "," << c.y;
        EXPECT_EQ(hit, c.hit ? sprite : nullptr);
        // A miss must leave the caller's point as it was, so that the same point can be tried on
        // another node.
        if (!c.hit) {
            EXPECT_EQ(p, (Point{c.x, c.y}));
        }
    }
}

// The node's life follows its surface's references. The extra AddRef makes the first Destroy
// return 1: the node leaves the tree but still exists, which is why Parent() may be read. The
// second returns 0, and the node must not be used again.
TEST_F(ScreenScene, SharedLayerNodeLeavesAtTheFirstDestroyAndDiesAtTheLast) {
    auto* node = new LayerNode(8, 8);
    layer->AddChild(node);
    node->GetSurface()->AddRef();
    EXPECT_EQ(node->Destroy(), 1);
    EXPECT_EQ(node->Parent(), nullptr);
    EXPECT_EQ(layer->FirstChild(), nullptr);
    EXPECT_EQ(node->Destroy(), 0);
}

// A node kind the screen knows nothing of: whatever its cel covers, it draws nothing.
class SilentSprite : public SpriteNode {
public:
    using SpriteNode::SpriteNode;
    void Draw(PaintContext*) override {}
};

constexpr uint32_t kCleared = 0xFF000000u;  // black, fully transparent
constexpr uint32_t kGreen = 0x0000FF00u;

struct PixelCheck {
    int x, y;
    uint32_t pixel;
};

// The screen leaves out the clear of a rectangle only when its first drawing copies over all of it:
// everywhere else the repainted area starts cleared, never with what the back buffer held before.
TEST_F(ScreenScene, RepaintStartsClearedUnlessAnExactCopyCoversTheRectangle) {
    struct Case {
        const char* name;
        std::function<void(Layer*)> build;
        std::vector<PixelCheck> checks;
    };
    // Fills a second time with the given opacity, so 0 yields a surface whose pixels are all fully
    // transparent.
    auto solid = [&](int w, int h, uint32_t colour, uint32_t opacity) {
        Surface32* s = SolidSurface(w, h, colour);
        s->Fill(nullptr, colour, opacity);
        surfaces.push_back(s);
        return s;
    };
    // Each case names what is drawn first and which pixels must result. In most of them something
    // looks as if it covered the rectangle but does not: it is hidden, transparent, too small or
    // draws nothing. Leaving out the clear there would let old red show through.
    const Case cases[] = {
        {"exact copy over all",
         [&](Layer* l) { Sprite(100, 80, 0x00FF00, 0, 0, l); },
         {{50, 40, kGreen}, {99, 79, kGreen}}},
        {"transparent source-alpha copy over all",
         [&](Layer* l) { l->AddChild(new SpriteNode(solid(100, 80, 0x00FF00, 0), nullptr, BLEND_SRC_ALPHA)); },
         {{50, 40, kCleared}}},
        {"exact copy over the left half",
         [&](Layer* l) { Sprite(50, 80, 0x00FF00, 0, 0, l); },
         {{25, 40, kGreen}, {75, 40, kCleared}}},
        {"exact copy in a hidden layer",
         [&](Layer* l) {
             auto* hidden = new Layer;
             l->AddChild(hidden);
             Sprite(100, 80, 0x00FF00, 0, 0, hidden);
             hidden->Hide();
         },
         {{50, 40, kCleared}}},
        {"hidden exact copy", [&](Layer* l) { Sprite(100, 80, 0x00FF00, 0, 0, l)->Hide(); }, {{50, 40, kCleared}}},
        {"cel reaching past its surface",
         [&](Layer* l) {
             // The cel claims 100 columns but the surface has only 50, so coverage has to be
             // judged by the pixels that exist.
             SpriteCel cel{100, 80, 0, 0, {0, 0, 100, 80}, 0};
             l->AddChild(new SpriteNode(solid(50, 80, 0x00FF00, 255), &cel, 0));
         },
         {{25, 40, kGreen}, {75, 40, kCleared}}},
        {"unknown node kind over all",
         [&](Layer* l) { l->AddChild(new SilentSprite(solid(100, 80, 0x00FF00, 255), nullptr, 0)); },
         {{50, 40, kCleared}}},
        {"blend under an exact copy",
         [&](Layer* l) {
             // The blend comes first and mixes with what lies below it, so it cannot stand in for
             // the clear. The green copy above it then hides the result.
             SpriteNode* under = Sprite(100, 80, 0xFFFFFF, 0, 0, l);
             under->Blend().flags = OpBlend;
             under->Blend().level = 128;
             Sprite(100, 80, 0x00FF00, 0, 0, l);
         },
         {{50, 40, kGreen}}},
        {"hidden screen",
         [&](Layer* l) {
             Sprite(100, 80, 0x00FF00, 0, 0, l);
             screen->Hide();
         },
         {{50, 40, kCleared}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* scene = new Layer;
        screen->AddChild(scene);
        // Red fills the back buffer first, so any pixel that is wrongly left uncleared shows up as
        // red. The assertion proves that it is really there before the case starts.
        SpriteNode* old = Sprite(100, 80, 0xFF0000, 0, 0, scene);
        Frame();
        ASSERT_EQ(PixelAt(screen->BackBuffer(), 50, 40), 0x00FF0000u);
        old->Destroy();
        c.build(scene);
        Frame();
        for (const PixelCheck& check : c.checks) {
            EXPECT_EQ(PixelAt(screen->BackBuffer(), check.x, check.y), check.pixel) << check.x << "," << check.y;
            EXPECT_EQ(display.Picture()[check.y * platform::kPictureWidth + check.x], check.pixel);
        }
        // Undoes the case: the layer goes, a hidden screen is shown again, and one more frame uses
        // up the remaining dirty area before the next case.
        scene->Destroy();
        screen->Show();
        Frame();
    }
}

}  // namespace
