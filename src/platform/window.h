#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/rect.h"
#include "platform/display_device.h"
#include "platform/input_device.h"
#include "platform/menu_model.h"

namespace platform {

enum class WindowMessageKind {
    Close,        // the close button (or the session asks the program to end)
    ActivateApp,  // value 1 the program became active, 0 it went to the background
    Activate,     // value 1 the window was activated, 0 deactivated
    Paint,        // rect of the picture to show again
    MouseMove,    // x, y in client coordinates (the menu bar's top is y 0); none over an attached
                  // full-screen bar or while a menu popup is open
    Char,         // value: the typed character, CP932 (a double-byte one as lead << 8 | trail)
    Command,      // value: a menu or accelerator command number
};

struct WindowMessage {
    WindowMessageKind kind = WindowMessageKind::Close;
    uint32_t value = 0;
    int32_t x = 0, y = 0;
    Rect rect;
};

struct WindowConfig {
    std::string title;  // CP932
    bool fullScreen = false;
    MenuModel* menu = nullptr;                               // not owned; drawn while attached
    const std::vector<Accelerator>* accelerators = nullptr;  // not owned
};

// The one game window: an SDL window with a renderer, the picture texture, the menu bar drawn with
// Dear ImGui, the message pump, keyboard and mouse, and the playback driver's input when one runs.
class Window {
public:
    // Null and an explanation when SDL video cannot start or no renderer can be made; noDisplay tells
    // the first (no display could be opened) from the second.
    static std::unique_ptr<Window> Create(const WindowConfig& config, std::string* error, bool* noDisplay = nullptr);
    virtual ~Window() = default;

    // Next message of the current pass; false when the queue is empty (the next call starts a new pass,
    // polling SDL, running one menu frame and queueing the commands chosen in it).
    virtual bool PeekMessage(WindowMessage* message) = 0;
    // Waits for SDL events (at most timeoutMs) without taking them.
    virtual void WaitForEvents(uint32_t timeoutMs) = 0;
    virtual void PostMessage(const WindowMessage& message) = 0;

    virtual void AttachMenu(bool attached) = 0;
    virtual bool MenuAttached() const = 0;
    // Shows menu changes at the next present.
    virtual void DrawMenuBar() = 0;

    // Answers false when the switch failed; the window stays as it was.
    virtual bool SetFullScreen(bool on) = 0;
    virtual bool IsFullScreen() const = 0;
    // Refresh rate of the desktop the window is on, 0 when unknown.
    virtual int DesktopRefreshRate() const = 0;

    virtual DisplayDevice& Display() = 0;
    virtual InputDevice& Input() = 0;

    // Runs a modal loop: events are pumped, the frozen picture and what overlay draws (ImGui calls)
    // are shown, and no game frame runs; the loop ends when overlay answers false. Under the playback
    // driver each turn is a frame of its script: its mouse and key lines go to the overlay, and a
    // capture shows the overlay over the picture.
    // afterFrame runs after each turn's frame has ended: what it does may open a box or dialog of its own,
    // drawn over underlay, which draws what overlay draws without taking input.
    virtual void RunModal(const std::function<bool()>& overlay, const std::function<void()>& afterFrame = {},
                          const std::function<void()>& underlay = {}) = 0;
    // A texture of 0xRRGGBB pixels (top row first) for the overlay to draw (an ImTextureID); 0 when it
    // cannot be made. Destroyed by the caller.
    virtual void* CreateOverlayImage(const uint32_t* pixels, int width, int height) = 0;
    virtual void DestroyOverlayImage(void* image) = 0;
    // The overlay's font draws the characters of this CP932 text from the next turn on.
    virtual void PrepareGlyphs(const std::string& cp932) = 0;

    // How many times the window has been drawn on the screen (the picture with the bar and any box).
    virtual uint64_t ShownCount() const = 0;
    // Captures the picture as a PNG file.
    virtual bool CapturePicture(const std::string& path, std::string* error) = 0;
};

// Start of every game frame: counts frames for the playback driver, advances its virtual clock and
// applies its input of this frame. Also where the frame's pacing starts.
void BeginFrame();
// End of a game frame: one that presented waits, on the real clock, until 1/60 s has passed since the
// painted frame before it began; events that arrive meanwhile are taken in at once.
void EndFrame();
uint64_t FrameNumber();

// Writes an 800 x 600 0xXXRRGGBB picture as a PNG file.
bool WritePicturePng(const std::string& path, const uint32_t* picture, std::string* error);

}  // namespace platform
