#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/window.h"

class DDrawDevice;
class Game;

// The program's object of a platform window: it gets the window's messages.
class Window {
public:
    virtual ~Window();
    virtual void OnCreate() {}
    // The base does the default processing, which is nothing; answers 0.
    virtual intptr_t HandleMessage(const platform::WindowMessage& message);

    // Creates the platform window; false with an error when it cannot be made (noDisplay: because no
    // display could be opened).
    bool Create(const platform::WindowConfig& config, std::string* error, bool* noDisplay = nullptr);
    // Destroys the platform window.
    void Destroy();
    platform::Window* Handle() const { return handle_.get(); }
    int destroyed = 0;

private:
    std::unique_ptr<platform::Window> handle_;
};

class GameWindow : public Window {
public:
    intptr_t HandleMessage(const platform::WindowMessage& message) override;
    int ToggleFullScreen();

    DDrawDevice* device = nullptr;  // not owned
    bool screen = false;            // the main screen was handed over
    int32_t active = 1;
    platform::MenuModel* menu = nullptr;  // not owned
};

class GameApp : public GameWindow {
public:
    intptr_t HandleMessage(const platform::WindowMessage& message) override;
    int RunApplication();
    std::vector<std::string> commandArguments;  // the process arguments after the program path
    Game* game = nullptr;                       // not owned; gets the commands the frame does not know
    // Runs a menu or accelerator command; false for a number it does not know.
    bool RunCommand(uint32_t command);
};

// The application object whose window gets the pump's messages (not owned), or null.
extern GameApp* TheApp;
void DispatchWindowMessage(const platform::WindowMessage& message);

// The drawing-speed radio item of a SkipFrame value, and the countdown/reload that value sets.
uint32_t SpeedCommandOfSkipFrame(int32_t skipFrame);
int32_t MessageSpeedCommand(int32_t index);
int32_t SkipSpeedCommand(int32_t index);

void SelectCursorShape(int shape);
