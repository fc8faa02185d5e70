#include "app/ddraw_device.h"

#include <cstdarg>
#include <cstdio>

#include "base/misc.h"
#include "platform/window.h"

int32_t DDrawErrorBox(platform::Window* window, int32_t code, const char* format, ...) {
    char text[128];
    va_list args;
    va_start(args, format);
    FormatCut(text, sizeof text, format, args);
    va_end(args);
    ErrorBox(window, "DirectDraw Initialize", "%s", text);
    return code;
}

int32_t DDrawDevice::Init(platform::Window* target, int32_t w, int32_t h, int32_t d, int fullScreen, int,
                          int32_t refreshRate) {
    window = target;
    if (!window) return DDrawErrorBox(nullptr, kDisplayNotAvailable, "DirectX 7 がインストールされていません。");
    // The desktop's mode is kept (the picture is scaled), so only a refresh rate it lacks can be refused.
    if (fullScreen && refreshRate != 0 && refreshRate != window->DesktopRefreshRate()) {
        ErrorBox(window, "DirectDraw 初期化", "リフレッシュレートをデフォルトに変更します。");
        refreshRate = 0;
    }
    width = w;
    height = h;
    depth = d;
    refresh = refreshRate;
    return CreateSurfaces(fullScreen);
}

int32_t DDrawDevice::CreateSurfaces(int fullScreen) {
    if (fullScreen) {
        windowed = 0;
        if (!window->SetFullScreen(true)) {
            windowed = 1;
            return DDrawErrorBox(window, kFullScreenFailed, "フルスクリーンに設定できませんでした。");
        }
        return 0;
    }
    windowed = 1;
    window->SetFullScreen(false);
    return 0;
}

void DDrawDevice::SetFullScreen(int on) {
    if (on && windowed) {
        if (CreateSurfaces(1) != 0) CreateSurfaces(0);  // a failed switch returns to a window
    } else if (!on && !windowed) {
        CreateSurfaces(0);
    }
}

void DDrawDevice::ClearBackBuffer(uint32_t colour) {
    if (window) window->Display().ClearPicture(colour);
}

// The window owns the picture; nothing is held here.
void DDrawDevice::Release() {}
