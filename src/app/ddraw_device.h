#pragma once
#include <cstdint>

namespace platform {
class Window;
}

// The display device: the window's picture in a window or over the whole desktop.
class DDrawDevice {
public:
    // 0 success, else a failure code after its message box.
    int32_t Init(platform::Window* window, int32_t width, int32_t height, int32_t depth, int fullScreen,
                 int driverChoice, int32_t refresh);
    int32_t CreateSurfaces(int fullScreen);
    void SetFullScreen(int on);
    void ClearBackBuffer(uint32_t colour);
    void SetInactive() { inactive = 1; }
    void SetActive() { inactive = 0; }
    void Release();
    ~DDrawDevice() { Release(); }

    platform::Window* window = nullptr;
    int32_t windowed = 0;
    int32_t inactive = 0;
    int32_t width = 0, height = 0, depth = 0, refresh = 0;
};

// A failure box captioned "DirectDraw Initialize"; answers code.
int32_t DDrawErrorBox(platform::Window* window, int32_t code, const char* format, ...);

// Failure codes of the device.
inline constexpr int32_t kDisplayNotAvailable = static_cast<int32_t>(0x88760091u);
inline constexpr int32_t kFullScreenFailed = static_cast<int32_t>(0x88760258u);
