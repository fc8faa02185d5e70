#pragma once
#include "presentation/screen_state.h"

// The scene of one game run: built in its constructor, taken down by its destructor on every way out
// (the scenario's end, a ScriptException, an error), so the scene globals are null again afterwards
// and the channels are stopped.
class GameScene {
public:
    GameScene();
    ~GameScene();
    GameScene(const GameScene&) = delete;
    GameScene& operator=(const GameScene&) = delete;

    // Music, looping effects and the picture of ScreenState come back; the picture is shown with the
    // first text line or choice, slowly faded in.
    void RestoreScreenState();
    // Everything RestoreScreenState would put back from states is there: the pictures and overlays of
    // the background and the character layer, the music and the looping effects.
    static bool CanRestore(const ScreenStateSet& states);

private:
    void Build();
    void TakeDown();
};

// The face of the message font in the settings; null (the default face) when none is set.
const char* MessageFontFace();
