#include <SDL.h>
#include <imgui.h>
#include <imgui/backends/imgui_impl_sdl.h>
#include <imgui_internal.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <deque>

#include "platform/clock.h"
#include "platform/debug_sink.h"
#include "platform/file.h"
#include "platform/font_service.h"
#include "platform/imgui_glyphs.h"
#include "platform/imgui_renderer_sdl.h"
#include "platform/key_table_sdl.h"
#include "platform/message_box.h"
#include "platform/message_box_model.h"
#include "platform/picture_geometry.h"
#include "platform/playback.h"
#include "platform/press_latch.h"
#include "platform/process.h"
#include "platform/text_encoding.h"
#include "platform/window.h"
#include "platform/window_manager.h"

namespace platform {
namespace {

bool DriverWithoutScreen(const char* driver) {
    return driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0);
}

constexpr int kMenuBarHeight = 22;
// SDL's masks of the buttons 0 left, 1 right, 2 middle.
constexpr Uint32 kButtonMasks[3] = {SDL_BUTTON_LMASK, SDL_BUTTON_RMASK, SDL_BUTTON_MMASK};
constexpr double kFrameSeconds = 1.0 / 60.0;

uint64_t g_frameNumber = 0;
uint64_t g_frameBegin = 0;      // performance counter at the start of the frame
uint64_t g_presentedFrame = 0;  // the last frame that presented
double g_nextPaint = 0;         // seconds on the performance counter
class SdlWindow* g_window = nullptr;

void AdvanceVirtualClock(const Playback& playback) {
    if (playback.VirtualClock())
        if (auto* clock = dynamic_cast<VirtualClock*>(&ActiveClock())) clock->Advance(playback.MsPerFrame());
}

// The playback's lines of the frame just begun; its "end" ends the process as a kill would.
void ApplyPlaybackFrame(Playback& playback, PlaybackTarget& target) {
    AdvanceVirtualClock(playback);
    if (!playback.Apply(g_frameNumber, target)) {
        std::fflush(nullptr);
        kill(getpid(), SIGKILL);
    }
}

double Seconds(uint64_t counter) {
    return static_cast<double>(counter) / static_cast<double>(SDL_GetPerformanceFrequency());
}

// ORVENTIS_DEBUG_FRAMES=1 adds a debug line for every frame the game paints, for timing start-up.
bool MarkPaintedFrames() {
    static const bool on = [] {
        const char* v = std::getenv("ORVENTIS_DEBUG_FRAMES");
        return v && std::strcmp(v, "1") == 0;
    }();
    return on;
}

// A face that has the kana, for the menu bar, boxes and dialogs.
std::string JapaneseFontFile() { return ResolveFontFamily("IPAGothic").file; }

// Menu text without the Windows mnemonic marker.
std::string MenuLabel(const std::string& cp932, uint32_t id) {
    return Cp932ToUtf8(WithoutMnemonics(cp932)) + "##" + std::to_string(id);
}

uint8_t ModifiersOf(uint16_t mod) {
    uint8_t m = kModNone;
    if (mod & KMOD_SHIFT) m |= kModShift;
    if (mod & KMOD_CTRL) m |= kModCtrl;
    if (mod & KMOD_ALT) m |= kModAlt;
    return m;
}

class SdlWindow final : public Window, public DisplayDevice, public InputDevice, public PlaybackTarget {
public:
    ~SdlWindow() override {
        if (g_window == this) {
            g_window = nullptr;
            SetMessageBoxPresenter(nullptr);
        }
        if (ActiveDisplay() == this) SetActiveDisplay(nullptr);
        if (ActiveInputDevice() == this) SetActiveInputDevice(nullptr);
        imguiRenderer_.reset();
        if (imgui_) {
            ImGui_ImplSDL2_Shutdown();
            ImGui::DestroyContext(imgui_);
        }
        if (captureTarget_) SDL_DestroyTexture(captureTarget_);
        if (texture_) SDL_DestroyTexture(texture_);
        if (renderer_) SDL_DestroyRenderer(renderer_);
        if (window_) SDL_DestroyWindow(window_);
        if (videoStarted_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }

    bool Init(const WindowConfig& config, std::string* error, bool* noDisplay) {
        menu_ = config.menu;
        navigator_ = MenuNavigator(menu_);
        accelerators_ = config.accelerators;
        SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
        SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
        if (!StartVideo(error)) {
            if (noDisplay) *noDisplay = true;
            return false;
        }
        videoStarted_ = true;
        eventWait_ = !DriverWithoutScreen(SDL_GetCurrentVideoDriver());
        menuAttached_ = menu_ != nullptr;
        std::string title = Cp932ToUtf8(config.title);
        window_ = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, kPictureWidth,
                                   WindowedHeight(), SDL_WINDOW_HIDDEN);
        if (!window_) return Fail(error, "SDL window");
        renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED);
        if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
        if (!renderer_) return Fail(error, "SDL renderer");
        texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, kPictureWidth,
                                     kPictureHeight);
        if (!texture_) return Fail(error, "SDL texture");
        // The picture covers its area: only the margins around it need clearing.
        SDL_SetTextureBlendMode(texture_, SDL_BLENDMODE_NONE);
        // Where the renderer can draw into a texture, captures read the picture back from it and no
        // copy of the picture is kept up to date every frame.
        readBack_ = SDL_RenderTargetSupported(renderer_) == SDL_TRUE;
        ClearPicture(0);
        if (config.fullScreen) SetFullScreen(true);
        if (!InitImGui(error)) return false;
        SDL_StopTextInput();  // the input method is on only while a dialog's edit field has the focus
        SDL_ShowWindow(window_);
        SDL_RaiseWindow(window_);
        g_window = this;
        if (!IsHeadless())
            SetMessageBoxPresenter(
                [this](const MessageBoxRequest& r) -> std::optional<MessageAnswer> { return PresentMessageBox(r); });
        SetActiveDisplay(this);
        SetActiveInputDevice(this);
        return true;
    }

    // Window
    bool PeekMessage(WindowMessage* message) override {
        if (queue_.empty() && !passDone_) RunPass();
        if (queue_.empty()) {
            passDone_ = false;
            return false;
        }
        *message = queue_.front();
        queue_.pop_front();
        return true;
    }

    void WaitForEvents(uint32_t timeoutMs) override { SDL_WaitEventTimeout(nullptr, static_cast<int>(timeoutMs)); }

    void PostMessage(const WindowMessage& message) override { queue_.push_back(message); }

    void AttachMenu(bool attached) override {
        attached = attached && menu_ != nullptr;
        if (attached == menuAttached_) return;
        menuAttached_ = attached;
        settle_ = kSettleShows;
        if (!fullScreen_) SDL_SetWindowSize(window_, kPictureWidth, WindowedHeight());
    }
    bool MenuAttached() const override { return menuAttached_; }
    void DrawMenuBar() override {}

    int DesktopRefreshRate() const override {
        SDL_DisplayMode mode{};
        int display = SDL_GetWindowDisplayIndex(window_);
        if (SDL_GetDesktopDisplayMode(display < 0 ? 0 : display, &mode) != 0) return 0;
        return mode.refresh_rate;
    }

    // Without a window manager nobody answers the full-screen request: the window is made to cover
    // the display itself, which the X server grants at once when no manager stands between.
    bool SetFullScreen(bool on) override {
        if (on == fullScreen_) return true;
        if (on && !WindowManagerRuns(window_)) {
            if (!CoverDisplay()) return false;
            coversDisplay_ = true;
        } else if (!coversDisplay_ && SDL_SetWindowFullscreen(window_, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) {
            return false;
        }
        fullScreen_ = on;
        settle_ = kSettleShows;
        if (!on) {
            coversDisplay_ = false;
            SDL_SetWindowSize(window_, kPictureWidth, WindowedHeight());
            SDL_SetWindowPosition(window_, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
        }
        return true;
    }
    bool IsFullScreen() const override { return fullScreen_; }

    DisplayDevice& Display() override { return *this; }
    InputDevice& Input() override { return *this; }

    void RunModal(const std::function<bool()>& overlay, const std::function<void()>& afterFrame = {},
                  const std::function<void()>& underlay = {}) override {
        ++modal_;
        underlays_.push_back(&underlay);
        // The first frames are drawn with no input: the events that led here may all have been used.
        settle_ = kSettleShows;
        struct Leave {
            SdlWindow& window;
            ~Leave() {
                --window.modal_;
                window.underlays_.pop_back();
                window.ForgetHeldInput();
            }
        } leave{*this};
        LoadJapaneseFont();
        bool open = true;
        while (open) {
            if (ActivePlayback())
                PlaybackTurn();
            else
                SDL_WaitEventTimeout(nullptr, 16);
            PollSdl();
            NewImGuiFrame();
            ImGui::BeginDisabled();  // the bar stays in sight but does nothing while a box is up
            DrawMenuBarContents(false);
            ImGui::EndDisabled();
            for (size_t i = 0; i + 1 < underlays_.size(); ++i)
                if (*underlays_[i]) (*underlays_[i])();
            open = overlay();
            ImGui::Render();
            Show();
            if (afterFrame) afterFrame();
        }
    }

    uint64_t ShownCount() const override { return shown_; }

    void PrepareGlyphs(const std::string& cp932) override { glyphs_.Note(Cp932ToUtf8(cp932)); }

    void* CreateOverlayImage(const uint32_t* pixels, int width, int height) override {
        SDL_Texture* image =
            SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STATIC, width, height);
        if (image) SDL_UpdateTexture(image, nullptr, pixels, width * 4);
        return image;
    }
    void DestroyOverlayImage(void* image) override {
        if (image) SDL_DestroyTexture(static_cast<SDL_Texture*>(image));
    }

    bool CapturePicture(const std::string& path, std::string* error) override {
        if (readBack_ && !ReadBackPicture(error)) return false;
        return WritePicturePng(path, KeptPicture(), error);
    }

    // DisplayDevice
    // The rectangle goes once into the texture the window shows, row by row from the image. A texture
    // that cannot be locked is updated from the kept picture instead.
    void CopyToPicture(const Rect& rect, const uint8_t* origin, ptrdiff_t pitch) override {
        Rect r = ClipToPicture(rect);
        if (r.Width() <= 0) return;
        SDL_Rect area{r.left, r.top, r.Width(), r.Height()};
        void* pixels = nullptr;
        int texturePitch = 0;
        bool locked = SDL_LockTexture(texture_, &area, &pixels, &texturePitch) == 0;
        if (!locked || !readBack_) CopyIntoPicture(KeptPicture(), r, origin, pitch);
        if (locked) {
            size_t rowBytes = static_cast<size_t>(r.Width()) * 4;
            for (int32_t y = r.top; y < r.bottom; ++y)
                std::memcpy(static_cast<uint8_t*>(pixels) + static_cast<ptrdiff_t>(y - r.top) * texturePitch,
                            origin + static_cast<ptrdiff_t>(y) * pitch + static_cast<ptrdiff_t>(r.left) * 4, rowBytes);
            SDL_UnlockTexture(texture_);
        } else {
            SDL_UpdateTexture(texture_, &area, KeptPicture() + static_cast<size_t>(r.top) * kPictureWidth + r.left,
                              kPictureWidth * 4);
        }
        pictureChanged_ = true;
    }
    void ClearPicture(uint32_t colour) override {
        void* pixels = nullptr;
        int texturePitch = 0;
        // With read-back the texture alone holds the picture: it is cleared in place.
        if (readBack_ && SDL_LockTexture(texture_, nullptr, &pixels, &texturePitch) == 0) {
            for (int32_t y = 0; y < kPictureHeight; ++y) {
                auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(pixels) +
                                                        static_cast<ptrdiff_t>(y) * texturePitch);
                std::fill(row, row + kPictureWidth, colour);
            }
            SDL_UnlockTexture(texture_);
        } else {
            uint32_t* picture = KeptPicture();
            std::fill(picture, picture + kPictureWidth * kPictureHeight, colour);
            SDL_UpdateTexture(texture_, nullptr, picture, kPictureWidth * 4);
        }
        pictureChanged_ = true;
    }
    void PresentPicture() override {
        ++presents_;
        g_presentedFrame = g_frameNumber;
        Show();
        if (MarkPaintedFrames()) DebugOutput("painted frame " + std::to_string(g_frameNumber) + "\n");
    }
    // Read back from the texture; a failed read leaves the last picture read.
    const uint32_t* Picture() const override {
        if (readBack_) ReadBackPicture(nullptr);
        return KeptPicture();
    }
    uint64_t PresentCount() const override { return presents_; }

    // InputDevice
    bool ReadKeyboard(uint8_t keys[kKeyCount]) override {
        if (!ActivePlayback() && SDL_GetKeyboardFocus() != window_) return false;
        uint8_t down[kKeyCount];
        KeysDown(down);
        for (int i = 0; i < kKeyCount; ++i) keys[i] = keyLatch_.Take(i, down[i], down[i]) ? 0x80 : 0;
        return true;
    }

    bool ReadMouse(MouseReading* mouse) override {
        *mouse = MouseReading{};
        mouse->wheel = wheel_;
        wheel_ = 0;
        if (ActivePlayback()) {
            mouse->dx = playbackX_ - lastPlaybackX_;
            mouse->dy = playbackY_ - lastPlaybackY_;
            lastPlaybackX_ = playbackX_;
            lastPlaybackY_ = playbackY_;
            for (int i = 0; i < 3; ++i)
                mouse->buttons[i] = buttonLatch_.Take(i, playbackButtons_[i], playbackButtons_[i]) ? 0x80 : 0;
            return true;
        }
        if (SDL_GetKeyboardFocus() != window_ && SDL_GetMouseFocus() != window_) return false;
        int x = 0, y = 0;
        Uint32 buttons = SDL_GetMouseState(&x, &y);
        if (SDL_GetRelativeMouseMode()) SDL_GetRelativeMouseState(&mouse->dx, &mouse->dy);
        int32_t px, py;
        bool inPicture = SDL_GetRelativeMouseMode() || WindowToPicture(x, y, &px, &py);
        if (buttons == 0) focusClick_ = false;
        bool counts = inPicture && !focusClick_ && !ImGui::GetIO().WantCaptureMouse;
        for (int i = 0; i < 3; ++i) {
            bool down = (buttons & kButtonMasks[i]) != 0;
            mouse->buttons[i] = buttonLatch_.Take(i, down, counts && down) ? 0x80 : 0;
        }
        return true;
    }

    bool PointerInPicture(int32_t* x, int32_t* y) override {
        if (ActivePlayback()) {
            *x = playbackX_;
            *y = playbackY_;
            return playbackX_ >= 0 && playbackX_ < kPictureWidth && playbackY_ >= 0 && playbackY_ < kPictureHeight;
        }
        // Over the bar or one of its popups, or outside the window, the pointer has left the picture.
        if (SDL_GetMouseFocus() != window_ || ImGui::GetIO().WantCaptureMouse) return false;
        int wx = 0, wy = 0;
        SDL_GetMouseState(&wx, &wy);
        return WindowToPicture(wx, wy, x, y);
    }

    void SetRelativeMode(bool on) override {
        if (!ActivePlayback()) SDL_SetRelativeMouseMode(on ? SDL_TRUE : SDL_FALSE);
    }

    // PlaybackTarget
    void SetKey(uint8_t key, bool down) override {
        bool wasDown = playbackKeys_[key] != 0;
        playbackKeys_[key] = down ? 0x80 : 0;
        OverlayKey(key, down && !wasDown);
        if (modal_ > 0) return;
        if (down && !wasDown && !MenuKeyDown(key, playbackModifiers())) KeyPressed(key, playbackModifiers());
        if (!down && wasDown) MenuKeyUp(key);
    }
    void MoveMouse(int32_t x, int32_t y) override {
        playbackX_ = x;
        playbackY_ = y;
        if (modal_ > 0) settle_ = kSettleShows;
        PostMouseMove(x, y + PictureTop());
    }
    void SetMouseButton(int button, bool down) override {
        if (button < 0 || button >= 3) return;
        if (down && !playbackButtons_[button] && modal_ == 0) buttonLatch_.Pressed(button);
        playbackButtons_[button] = down;
        if (modal_ > 0) settle_ = kSettleShows;
    }
    void Wheel(int32_t notches) override { wheel_ += notches * 120; }
    void ChooseCommand(uint32_t command) override { PostCommand(command); }
    void PressCloseButton() override {
        WindowMessage m;
        m.kind = WindowMessageKind::Close;
        queue_.push_back(m);
    }
    void Capture(const std::string& path) override {
        std::string error;
        bool captured = modal_ > 0 ? CaptureWithOverlay(path, &error) : CapturePicture(path, &error);
        if (!captured) std::fprintf(stderr, "capture: %s\n", error.c_str());
    }

private:
    // A message box drawn in the window over the frozen picture; its keys come through HandleEvent.
    MessageAnswer PresentMessageBox(const MessageBoxRequest& request) {
        MessageBoxModel box(request);
        std::optional<MessageAnswer> answer;
        struct Leave {
            MessageBoxModel*& box;
            std::optional<MessageAnswer>*& answer;
            ~Leave() { box = nullptr, answer = nullptr; }
        } leave{box_, boxAnswer_};
        box_ = &box;
        boxAnswer_ = &answer;
        std::string caption = Cp932ToUtf8(request.caption) + "###box";
        std::string text = Cp932ToUtf8(request.text);
        std::erase(text, '\r');
        glyphs_.Note(caption);
        glyphs_.Note(text);
        for (MessageAnswer a : box.Answers()) glyphs_.Note(ButtonText(a));
        RunModal([&]() {
            ImGuiIO& io = ImGui::GetIO();
            ImGui::SetNextWindowPos(ImVec2(io.DisplaySize.x * 0.5f, io.DisplaySize.y * 0.5f), ImGuiCond_Always,
                                    ImVec2(0.5f, 0.5f));
            ImGui::SetNextWindowFocus();  // over the dialog it was opened from
            ImGui::Begin(
                caption.c_str(), nullptr,
                ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoSavedSettings);
            ImGui::TextUnformatted(text.c_str());
            ImGui::Spacing();
            for (size_t i = 0; i < box.Answers().size(); ++i) {
                if (i > 0) ImGui::SameLine();
                bool focused = i == box.Focus();
                if (focused) ImGui::PushStyleColor(ImGuiCol_Border, ImGui::GetStyleColorVec4(ImGuiCol_NavHighlight));
                if (focused) ImGui::PushStyleVar(ImGuiStyleVar_FrameBorderSize, 2.0f);
                if (ImGui::Button(ButtonText(box.Answers()[i]), ImVec2(80, 0)) && !answer) answer = box.Press(i);
                if (focused) ImGui::PopStyleVar(), ImGui::PopStyleColor();
            }
            ImGui::End();
            return !answer && !QuitSignalled();
        });
        return answer.value_or(DefaultAnswer(request));
    }

    // Return and the keypad's Enter, Escape, Tab and the arrows, "y" and "n".
    static std::optional<BoxKey> BoxKeyOf(const SDL_Keysym& key) {
        switch (key.sym) {
            case SDLK_RETURN:
            case SDLK_KP_ENTER:
                return BoxKey::Return;
            case SDLK_ESCAPE:
                return BoxKey::Escape;
            case SDLK_TAB:
                return (key.mod & KMOD_SHIFT) ? BoxKey::Previous : BoxKey::Next;
            case SDLK_RIGHT:
            case SDLK_DOWN:
                return BoxKey::Next;
            case SDLK_LEFT:
            case SDLK_UP:
                return BoxKey::Previous;
            case SDLK_y:
                return BoxKey::Yes;
            case SDLK_n:
                return BoxKey::No;
            default:
                return std::nullopt;
        }
    }

    static const char* ButtonText(MessageAnswer answer) {
        switch (answer) {
            case MessageAnswer::Ok:
                return "OK";
            case MessageAnswer::Cancel:
                return reinterpret_cast<const char*>(u8"キャンセル");
            case MessageAnswer::Abort:
                return reinterpret_cast<const char*>(u8"中止");
            case MessageAnswer::Retry:
                return reinterpret_cast<const char*>(u8"再試行");
            case MessageAnswer::Ignore:
                return reinterpret_cast<const char*>(u8"無視");
            case MessageAnswer::Yes:
                return reinterpret_cast<const char*>(u8"はい");
            case MessageAnswer::No:
                return reinterpret_cast<const char*>(u8"いいえ");
        }
        return "OK";
    }

    // SDL left to itself falls back to a driver that shows nothing on a desktop (offscreen, a console)
    // when the X server does not answer, and the game would run unseen. So the drivers tried are the
    // one SDL_VIDEODRIVER asks for, else those of the displays the environment names; with none named,
    // SDL chooses, but not a driver without a screen.
    bool StartVideo(std::string* error) {
        const char* asked = std::getenv("SDL_VIDEODRIVER");
        std::vector<std::pair<const char*, std::string>> drivers;  // with the display each is to open
        if (!asked || !*asked) {
            if (const char* x = std::getenv("DISPLAY"); x && *x) drivers.emplace_back("x11", x);
            if (const char* w = std::getenv("WAYLAND_DISPLAY"); w && *w) drivers.emplace_back("wayland", w);
        }
        if (drivers.empty()) {
            if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
                return Fail(error, asked && *asked ? (std::string("SDL_VIDEODRIVER=") + asked).c_str() : "SDL video");
            const char* chosen = SDL_GetCurrentVideoDriver();
            bool unseen = DriverWithoutScreen(chosen);
            if (!unseen || (asked && *asked)) return true;
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
            if (error)
                *error = std::string("no display is named, and SDL found only ") + chosen + ", which shows nothing";
            return false;
        }
        std::string failures;
        for (const auto& [driver, display] : drivers) {
            SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, driver, SDL_HINT_OVERRIDE);  // over an empty variable
            if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) return true;
            failures +=
                std::string(failures.empty() ? "" : "; ") + driver + " display '" + display + "': " + SDL_GetError();
        }
        if (error) *error = failures;
        return false;
    }

    bool Fail(std::string* error, const char* what) {
        if (error) *error = std::string(what) + ": " + SDL_GetError();
        return false;
    }

    int WindowedHeight() const { return kPictureHeight + (menuAttached_ ? kMenuBarHeight : 0); }
    int PictureTop() const { return (!fullScreen_ && menuAttached_) ? kMenuBarHeight : 0; }

    bool CoverDisplay() {
        int display = SDL_GetWindowDisplayIndex(window_);
        SDL_Rect bounds;
        if (SDL_GetDisplayBounds(display < 0 ? 0 : display, &bounds) != 0) return false;
        SDL_SetWindowPosition(window_, bounds.x, bounds.y);
        SDL_SetWindowSize(window_, bounds.w, bounds.h);
        SDL_RaiseWindow(window_);
        return true;
    }

    Rect PictureRect() const {
        int w = kPictureWidth, h = kPictureHeight;
        SDL_GetRendererOutputSize(renderer_, &w, &h);
        return PictureAreaIn(w, h, fullScreen_, PictureTop());
    }

    // Where the picture lies in the window: below the bar in a window, scaled to fit in full screen.
    SDL_Rect PictureArea() const {
        Rect r = PictureRect();
        return SDL_Rect{r.left, r.top, r.Width(), r.Height()};
    }

    bool WindowToPicture(int wx, int wy, int32_t* x, int32_t* y) const {
        int ww = 0, wh = 0, ow = 0, oh = 0;
        SDL_GetWindowSize(window_, &ww, &wh);
        SDL_GetRendererOutputSize(renderer_, &ow, &oh);
        return WindowPointToPicture(wx, wy, ww, wh, ow, oh, PictureRect(), x, y);
    }

    bool InitImGui(std::string* error) {
        IMGUI_CHECKVERSION();
        imgui_ = ImGui::CreateContext();
        ImGuiIO& io = ImGui::GetIO();
        io.IniFilename = nullptr;
        io.LogFilename = nullptr;
        ImGui::StyleColorsLight();
        ImGuiStyle& style = ImGui::GetStyle();
        style.FramePadding.y = 3;
        style.WindowRounding = 0;
        ImGui_ImplSDL2_InitForSDLRenderer(window_);
        imguiRenderer_ = std::make_unique<ImGuiSdlRenderer>(renderer_);
        // The headless picture never shows the bar, so the kana atlas is built only for a real display.
        japaneseFont_ = !IsHeadless();
        NoteMenuTexts();
        if (!BuildFontAtlas()) return Fail(error, "menu font texture");
        return true;
    }

    // Boxes and dialogs need the kana in the atlas also where the bar was never shown.
    void LoadJapaneseFont() {
        if (japaneseFont_) return;
        japaneseFont_ = true;
        BuildFontAtlas();
    }

    // The atlas of the Japanese face over the characters noted so far, read from a mapping of the font
    // file that is let go once the atlas is built; ImGui's own font where no such face is installed, and
    // in a headless run until the first box or dialog.
    bool BuildFontAtlas() {
        ImGui::SetCurrentContext(imgui_);
        ImGuiIO& io = ImGui::GetIO();
        io.Fonts->Clear();
        glyphs_.TakeChanged();
        std::unique_ptr<File> file;
        std::unique_ptr<FileMapping> mapping;
        uint64_t size = 0;
        std::vector<uint16_t> ranges;  // read while the atlas is built
        if (japaneseFont_ && !fontFile_) fontFile_ = JapaneseFontFile();
        if (japaneseFont_ && !fontFile_->empty()) file = File::Open(*fontFile_, File::Mode::ReadExisting);
        if (file && file->Size(&size) && size > 0 && size < (1u << 30))
            mapping = FileMapping::Map(*file, 0, static_cast<size_t>(size), false);
        if (mapping) {
            ranges = glyphs_.Ranges();
            ImFontConfig config;
            config.FontDataOwnedByAtlas = false;
            io.Fonts->AddFontFromMemoryTTF(mapping->Data(), static_cast<int>(mapping->Length()), 16.0f, &config,
                                           ranges.data());
        } else {
            io.Fonts->AddFontDefault();
        }
        bool made = imguiRenderer_->CreateFontTexture();
        io.Fonts->ClearInputData();
        return made;
    }

    // Before a frame: the characters of changed menu texts and of typed input are in the atlas.
    void UpdateFontAtlas() {
        if (menu_ && menu_->Revision() != notedMenuRevision_) NoteMenuTexts();
        for (ImWchar c : ImGui::GetIO().InputQueueCharacters) glyphs_.Note(c);
        if (japaneseFont_ && glyphs_.TakeChanged()) BuildFontAtlas();
    }

    void NoteMenuTexts() {
        if (!menu_) return;
        notedMenuRevision_ = menu_->Revision();
        std::function<void(const std::vector<MenuItem>&)> note = [&](const std::vector<MenuItem>& items) {
            for (const MenuItem& item : items) {
                glyphs_.Note(Cp932ToUtf8(item.text));
                note(item.children);
            }
        };
        note(menu_->Bar());
    }

    // One turn of a modal loop under the playback driver: a frame of its script, with no wait.
    void PlaybackTurn() {
        ++g_frameNumber;
        ApplyPlaybackFrame(*ActivePlayback(), *this);
    }

    // The overlay follows the playback's keys, so that a key let go between two boxes is up in the next;
    // while a box or dialog is up a pressed key also types its character there.
    void OverlayKey(uint8_t key, bool pressed) {
        ImGui::SetCurrentContext(imgui_);
        ImGuiIO& io = ImGui::GetIO();
        SDL_Scancode code = ScancodeOfKeyNumber(key);
        if (code == SDL_SCANCODE_UNKNOWN) return;
        io.KeysDown[code] = playbackKeys_[key] != 0;
        uint8_t mods = playbackModifiers();
        SDL_Keycode sym = SDL_GetKeyFromScancode(code);
        if (modal_ == 0) return;
        settle_ = kSettleShows;
        if (pressed && (mods & (kModCtrl | kModAlt)) == 0 && sym >= 0x20 && sym < 0x7F)
            io.AddInputCharacter(static_cast<unsigned>((mods & kModShift) ? AsciiUpper(static_cast<char>(sym)) : sym));
    }

    // The picture with the box or dialog of the last modal turn over it.
    bool CaptureWithOverlay(const std::string& path, std::string* error) {
        if (!captureTarget_)
            captureTarget_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_TARGET,
                                               kPictureWidth, kPictureHeight);
        bool read = captureTarget_ && SDL_SetRenderTarget(renderer_, captureTarget_) == 0;
        std::vector<uint32_t> pixels(static_cast<size_t>(kPictureWidth) * kPictureHeight);
        if (read) {
            read = SDL_RenderCopy(renderer_, texture_, nullptr, nullptr) == 0;
            imguiRenderer_->Render(ImGui::GetDrawData(), -static_cast<float>(PictureTop()));
            read = read && SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_RGB888, pixels.data(),
                                                kPictureWidth * 4) == 0;
        }
        SDL_SetRenderTarget(renderer_, nullptr);
        if (!read) {
            if (error) *error = std::string("reading the picture back: ") + SDL_GetError();
            return false;
        }
        return WritePicturePng(path, pixels.data(), error);
    }

    void NewImGuiFrame() {
        ImGui::SetCurrentContext(imgui_);
        UpdateFontAtlas();
        barList_ = nullptr;
        ImGui_ImplSDL2_NewFrame();
        ImGuiIO& io = ImGui::GetIO();
        if (io.DeltaTime <= 0.0f) io.DeltaTime = 1.0f / 1000.0f;
        // The backend reads the pointer only while the window has the keyboard focus; the menu bar
        // should answer the pointer whenever it is over the window.
        if (ActivePlayback() && modal_ > 0) {
            io.DeltaTime = 1.0f / 60.0f;  // a turn is a frame of the script, whatever time it took
            io.MousePos = ImVec2(static_cast<float>(playbackX_), static_cast<float>(playbackY_ + PictureTop()));
            for (int i = 0; i < 3; ++i) io.MouseDown[i] = playbackButtons_[i];
            uint8_t mods = playbackModifiers();
            io.KeyShift = (mods & kModShift) != 0;
            io.KeyCtrl = (mods & kModCtrl) != 0;
            io.KeyAlt = (mods & kModAlt) != 0;
        } else if (!ActivePlayback() && SDL_GetMouseFocus() == window_) {
            int x = 0, y = 0;
            SDL_GetMouseState(&x, &y);
            io.MousePos = ImVec2(static_cast<float>(x), static_cast<float>(y));
        }
        // A pointer resting over the bar would take the popups the keys open: it counts once it moves.
        if (menuByKeys_ && modal_ == 0) io.MousePos = ImVec2(-FLT_MAX, -FLT_MAX);
        ImGui::NewFrame();
    }

    // A greyed item's command is not sent, from the menu, its accelerator or a playback.
    bool CommandAllowed(uint32_t command) const {
        const MenuItem* item = menu_ ? menu_->Find(command) : nullptr;
        return !item || !item->greyed;
    }

    void PostCommand(uint32_t command) {
        if (!CommandAllowed(command)) return;
        WindowMessage m;
        m.kind = WindowMessageKind::Command;
        m.value = command;
        queue_.push_back(m);
    }

    // Keys pressed while a box or dialog is up are the box's: no accelerator, no typed character. A key
    // that chooses a command, and Return with Alt held, are not the game's either. True for a command.
    bool KeyPressed(uint8_t key, uint8_t modifiers) {
        if (modal_ > 0) return false;
        uint32_t command = accelerators_ ? MatchAccelerator(*accelerators_, key, modifiers) : 0;
        bool altReturn = (modifiers & kModAlt) && (key == kKeyReturn || key == kKeyPadEnter);
        if (command || altReturn)
            keyLatch_.Ignore(key);
        else
            keyLatch_.Pressed(key);
        if (command) PostCommand(command);
        return command != 0;
    }

    void KeysDown(uint8_t down[kKeyCount]) const {
        if (ActivePlayback()) {
            std::memcpy(down, playbackKeys_, kKeyCount);
            return;
        }
        int count = 0;
        const Uint8* state = SDL_GetKeyboardState(&count);
        std::memset(down, 0, kKeyCount);
        for (int i = 0; i < count; ++i)
            if (state[i])
                if (uint8_t key = KeyNumberOfScancode(static_cast<SDL_Scancode>(i))) down[key] = 0x80;
    }

    // What is held when a box, dialog or menu closes was pressed in it: the game ignores it until it is
    // released.
    void ForgetHeldInput() {
        uint8_t keys[kKeyCount];
        KeysDown(keys);
        keyLatch_.IgnoreHeld(keys);
        uint8_t buttons[3] = {};
        Uint32 state = ActivePlayback() ? 0 : SDL_GetMouseState(nullptr, nullptr);
        for (int i = 0; i < 3; ++i)
            buttons[i] = ActivePlayback() ? playbackButtons_[i] : (state & kButtonMasks[i]) != 0;
        buttonLatch_.IgnoreHeld(buttons);
    }

    // A click the game is to see even when it is let go before the next frame.
    void ButtonPressed(const SDL_MouseButtonEvent& e) {
        int32_t x, y;
        if (modal_ > 0 || popupOpen_ || focusClick_ || ImGui::GetIO().WantCaptureMouse) return;
        if (!SDL_GetRelativeMouseMode() && !WindowToPicture(e.x, e.y, &x, &y)) return;
        for (int i = 0; i < 3; ++i)
            if (static_cast<Uint32>(SDL_BUTTON(e.button)) == kButtonMasks[i]) buttonLatch_.Pressed(i);
    }

    uint8_t playbackModifiers() const {
        uint8_t m = kModNone;
        if (playbackKeys_[0x2A] || playbackKeys_[0x36]) m |= kModShift;
        if (playbackKeys_[0x1D] || playbackKeys_[0x9D]) m |= kModCtrl;
        if (playbackKeys_[0x38] || playbackKeys_[0xB8]) m |= kModAlt;
        return m;
    }

    // The bar is not part of the client area: moves over the bar that full screen shows at the top edge,
    // or while one of its popups is open, are the menu's and not the window's.
    void PostMouseMove(int32_t x, int32_t y) {
        if (popupOpen_ || (fullScreen_ && menuAttached_ && y < kMenuBarHeight)) return;
        WindowMessage m;
        m.kind = WindowMessageKind::MouseMove;
        m.x = x;
        m.y = y;
        queue_.push_back(m);
    }

    void PostChar(uint32_t character) {
        if (modal_ > 0) return;
        WindowMessage m;
        m.kind = WindowMessageKind::Char;
        m.value = character;
        queue_.push_back(m);
    }

    void HandleEvent(const SDL_Event& e) {
        settle_ = kSettleShows;
        ImGui::SetCurrentContext(imgui_);
        if (!ActivePlayback()) ImGui_ImplSDL2_ProcessEvent(&e);
        WindowMessage m;
        switch (e.type) {
            case SDL_QUIT:
                m.kind = WindowMessageKind::Close;
                queue_.push_back(m);
                break;
            case SDL_WINDOWEVENT:
                switch (e.window.event) {
                    case SDL_WINDOWEVENT_CLOSE:
                        m.kind = WindowMessageKind::Close;
                        queue_.push_back(m);
                        break;
                    case SDL_WINDOWEVENT_FOCUS_GAINED:
                    case SDL_WINDOWEVENT_FOCUS_LOST: {
                        bool on = e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED;
                        if (on) focusClick_ = true;  // the click that focuses the window is not the game's
                        altAlone_ = false;           // an Alt+Tab away and back is no lone Alt
                        m.kind = WindowMessageKind::Activate;
                        m.value = on;
                        queue_.push_back(m);
                        m.kind = WindowMessageKind::ActivateApp;
                        queue_.push_back(m);
                        break;
                    }
                    case SDL_WINDOWEVENT_EXPOSED:
                        m.kind = WindowMessageKind::Paint;
                        m.rect = Rect{0, 0, kPictureWidth, kPictureHeight};
                        queue_.push_back(m);
                        break;
                    default:
                        break;
                }
                break;
            case SDL_MOUSEMOTION:
                menuByKeys_ = false;
                if (!ActivePlayback()) PostMouseMove(e.motion.x, e.motion.y);
                break;
            case SDL_MOUSEWHEEL:
                if (!ActivePlayback()) wheel_ += e.wheel.y * 120;
                break;
            case SDL_MOUSEBUTTONDOWN:
                altAlone_ = false;
                menuByKeys_ = false;
                if (!ActivePlayback()) ButtonPressed(e.button);
                break;
            case SDL_KEYUP:
                // The releases SDL makes up for the keys held as the focus goes come before the focus
                // event, but with the focus already gone: an Alt+Tab away is no lone Alt.
                if (!ActivePlayback() && SDL_GetKeyboardFocus() == window_)
                    if (uint8_t key = KeyNumberOfScancode(e.key.keysym.scancode)) MenuKeyUp(key);
                break;
            case SDL_KEYDOWN: {
                if (ActivePlayback() || e.key.repeat) break;
                if (box_) {
                    std::optional<BoxKey> key = BoxKeyOf(e.key.keysym);
                    if (key && !*boxAnswer_) *boxAnswer_ = box_->Key(*key);
                    break;
                }
                uint8_t key = KeyNumberOfScancode(e.key.keysym.scancode);
                uint8_t mods = ModifiersOf(e.key.keysym.mod);
                if (key && (MenuKeyDown(key, mods) || KeyPressed(key, mods))) break;
                SDL_Keycode sym = e.key.keysym.sym;
                if ((mods & (kModCtrl | kModAlt)) == 0 && sym >= 0x20 && sym < 0x7F) {
                    char c = static_cast<char>(sym);
                    if (mods & kModShift) c = AsciiUpper(c);
                    PostChar(static_cast<unsigned char>(c));
                } else if (sym == SDLK_RETURN || sym == SDLK_BACKSPACE || sym == SDLK_ESCAPE) {
                    PostChar(sym == SDLK_RETURN ? 0x0D : sym == SDLK_BACKSPACE ? 0x08 : 0x1B);
                }
                break;
            }
            default:
                break;
        }
    }

    void PollSdl() {
        SDL_Event e;
        while (SDL_PollEvent(&e)) HandleEvent(e);
    }

    // Draws the bar; answers true while one of its popups is open. Chosen commands are queued. The
    // popups open are the navigator's after a key, else the navigator follows what the mouse opened.
    bool DrawMenuBarContents(bool takeCommands) {
        if (!menu_ || !menuAttached_) return false;
        bool open = false;
        ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(8, 3));
        if (ImGui::BeginMainMenuBar()) {
            barList_ = ImGui::GetWindowDrawList();
            ImVec2 at = ImGui::GetWindowPos(), size = ImGui::GetWindowSize();
            barArea_ = SDL_Rect{static_cast<int>(at.x), static_cast<int>(at.y), static_cast<int>(size.x),
                                static_cast<int>(size.y)};
            shownPath_.clear();
            hovered_ = {~size_t{0}, -1};
            open = DrawMenuItems(menu_->Bar(), 0, takeCommands);
            ImGui::EndMainMenuBar();
        }
        ImGui::PopStyleVar();
        if (takeCommands && !menuKeyed_) {
            if (hovered_.first == shownPath_.size())
                navigator_.Follow(shownPath_, hovered_.second);
            else if (shownPath_ != navigator_.Path())
                navigator_.Follow(shownPath_, -1);
        }
        if (takeCommands) menuKeyed_ = false;
        return open;
    }

    static std::string PopupLabel(const MenuItem& item) {
        return MenuLabel(item.text, static_cast<uint32_t>(reinterpret_cast<uintptr_t>(&item) & 0xFFFFFFFF));
    }

    // The popup the navigator has open at this level is open in ImGui, and no other.
    void FollowNavigator(const std::vector<MenuItem>& items, size_t level) {
        const std::vector<size_t>& path = navigator_.Path();
        ImGuiContext& g = *GImGui;
        int depth = g.BeginPopupStack.Size;
        if (level >= path.size() || path[level] >= items.size()) {
            if (g.OpenPopupStack.Size > depth) ImGui::ClosePopupToLevel(depth, true);
            return;
        }
        std::string label = PopupLabel(items[path[level]]);
        if (!ImGui::IsPopupOpen(label.c_str())) ImGui::OpenPopup(label.c_str());
    }

    // The navigator's highlight under the item about to be drawn.
    static void DrawHighlight() {
        ImVec2 at = ImGui::GetCursorScreenPos();
        ImVec2 gap(ImGui::GetStyle().ItemSpacing.x * 0.5f, ImGui::GetStyle().ItemSpacing.y * 0.5f);
        ImVec2 end(at.x + ImGui::GetContentRegionAvail().x + gap.x, at.y + ImGui::GetTextLineHeight() + gap.y);
        ImGui::GetWindowDrawList()->AddRectFilled(ImVec2(at.x - gap.x, at.y - gap.y), end,
                                                  ImGui::GetColorU32(ImGuiCol_HeaderHovered));
    }

    // The items of the bar (level 0) or of an open popup; answers whether one of their popups is open.
    bool DrawMenuItems(const std::vector<MenuItem>& items, size_t level, bool takeCommands) {
        if (menuKeyed_) FollowNavigator(items, level);
        bool innermost = navigator_.IsOpen() && level == navigator_.Path().size();
        bool open = false;
        for (size_t i = 0; i < items.size(); ++i) {
            const MenuItem& item = items[i];
            if (innermost && navigator_.Selected() == static_cast<int>(i)) DrawHighlight();
            switch (item.kind) {
                case MenuItem::Kind::Separator:
                    ImGui::Separator();
                    break;
                case MenuItem::Kind::Popup:
                    if (ImGui::BeginMenu(PopupLabel(item).c_str(), !item.greyed)) {
                        shownPath_.resize(level);
                        shownPath_.push_back(i);
                        DrawMenuItems(item.children, level + 1, takeCommands);
                        ImGui::EndMenu();
                        open = true;
                    } else if (level > 0 && ImGui::IsItemHovered()) {
                        hovered_ = {level, static_cast<int>(i)};
                    }
                    break;
                case MenuItem::Kind::Item:
                    if (ImGui::MenuItem(MenuLabel(item.text, item.command).c_str(), nullptr, item.checked,
                                        !item.greyed) &&
                        takeCommands)
                        chosen_.push_back(item.command);
                    if (ImGui::IsItemHovered()) hovered_ = {level, static_cast<int>(i)};
                    break;
            }
        }
        return open;
    }

    // A key pressed for the bar: F10 opens it, Alt+letter the menu with that & letter, and while it is
    // open every key is its own. True when the key was the menu's; it never reaches the game.
    bool MenuKeyDown(uint8_t key, uint8_t mods) {
        bool alt = key == kKeyLeftAlt || key == kKeyRightAlt;
        altAlone_ = alt && (mods & (kModShift | kModCtrl)) == 0;
        if (modal_ > 0 || !menu_ || !menuAttached_) return false;
        if (navigator_.IsOpen()) {
            if (!alt) {
                MenuNavigator::Outcome outcome = NavigatorKey(key);
                if (outcome.command) chosen_.push_back(outcome.command);
                menuKeyed_ = menuByKeys_ = true;
            }
            keyLatch_.Ignore(key);
            return true;
        }
        if (key == kKeyF10 && mods == kModNone) {
            KeyPressed(key, mods);  // its accelerator, which does nothing of its own
            navigator_.Open();
            menuKeyed_ = menuByKeys_ = true;
            return true;
        }
        char letter = LetterOf(key);
        if (!letter || mods != kModAlt || !navigator_.OpenByLetter(letter)) return false;
        keyLatch_.Ignore(key);
        menuKeyed_ = menuByKeys_ = true;
        return true;
    }

    // Alt pressed and let go with no other key between opens the bar, or closes it.
    void MenuKeyUp(uint8_t key) {
        if ((key != kKeyLeftAlt && key != kKeyRightAlt) || !altAlone_) return;
        altAlone_ = false;
        if (modal_ > 0 || !menu_ || !menuAttached_) return;
        if (navigator_.IsOpen())
            navigator_.Close();
        else
            navigator_.Open();
        menuKeyed_ = menuByKeys_ = true;
    }

    MenuNavigator::Outcome NavigatorKey(uint8_t key) {
        switch (key) {
            case kKeyLeft:
                return navigator_.Key(MenuKey::Left);
            case kKeyRight:
                return navigator_.Key(MenuKey::Right);
            case kKeyUp:
                return navigator_.Key(MenuKey::Up);
            case kKeyDown:
                return navigator_.Key(MenuKey::Down);
            case kKeyReturn:
            case kKeyPadEnter:
                return navigator_.Key(MenuKey::Return);
            case kKeyEscape:
                return navigator_.Key(MenuKey::Escape);
            case kKeyF10:
                navigator_.Close();
                return {true, 0};
            default:
                if (char letter = LetterOf(key)) return navigator_.Letter(letter);
                return {true, 0};
        }
    }

    // The upper-case letter or digit of a key, 0 for other keys.
    static char LetterOf(uint8_t key) {
        SDL_Keycode sym = SDL_GetKeyFromScancode(ScancodeOfKeyNumber(key));
        if ((sym >= SDLK_a && sym <= SDLK_z) || (sym >= SDLK_0 && sym <= SDLK_9))
            return AsciiUpper(static_cast<char>(sym));
        return 0;
    }

    // One pass of the pump: events, one menu frame, and a loop of its own while a popup is open.
    void RunPass() {
        passDone_ = true;
        PollSdl();
        NewImGuiFrame();
        bool open = DrawMenuBarContents(true);
        ImGui::Render();
        while (open && !QuitSignalled()) {  // a termination signal closes the menu
            popupOpen_ = true;
            Show();
            if (!ActivePlayback()) {
                SDL_WaitEventTimeout(nullptr, 16);
            } else if (ActivePlayback()->Finished()) {
                navigator_.Close();  // nothing left to work the menu
                menuKeyed_ = true;
            } else {
                PlaybackTurn();
            }
            PollSdl();
            NewImGuiFrame();
            open = DrawMenuBarContents(true);
            ImGui::Render();
        }
        if (popupOpen_) ForgetHeldInput();
        popupOpen_ = false;
        if (menuWasOpen_ != open) Show();
        menuWasOpen_ = open;
        // Commands run after the menu frame has ended: they may run frames or throw.
        for (uint32_t command : chosen_) PostCommand(command);
        chosen_.clear();
    }

    // Copies the texture unscaled into a target texture and reads that into the picture.
    // Made at its first use: with read-back, only captures need it.
    uint32_t* KeptPicture() const {
        if (picture_.empty()) picture_.assign(static_cast<size_t>(kPictureWidth) * kPictureHeight, 0);
        return picture_.data();
    }

    bool ReadBackPicture(std::string* error) const {
        if (!captureTarget_)
            captureTarget_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_TARGET,
                                               kPictureWidth, kPictureHeight);
        bool read = captureTarget_ && SDL_SetRenderTarget(renderer_, captureTarget_) == 0;
        if (read) {
            SDL_ScaleMode scaling = SDL_ScaleModeLinear;
            SDL_GetTextureScaleMode(texture_, &scaling);
            SDL_SetTextureScaleMode(texture_, SDL_ScaleModeNearest);
            read =
                SDL_RenderCopy(renderer_, texture_, nullptr, nullptr) == 0 &&
                SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_RGB888, KeptPicture(), kPictureWidth * 4) == 0;
            SDL_SetTextureScaleMode(texture_, scaling);
        }
        if (!read && error) *error = std::string("reading the picture back: ") + SDL_GetError();
        SDL_SetRenderTarget(renderer_, nullptr);
        return read;
    }

    // Black around the picture's area (the bar, or the borders of a scaled full screen).
    void ClearMargins(const SDL_Rect& area) {
        int w = kPictureWidth, h = kPictureHeight;
        SDL_GetRendererOutputSize(renderer_, &w, &h);
        int below = area.y + area.h, right = area.x + area.w;
        const SDL_Rect margins[] = {{0, 0, w, area.y},
                                    {0, below, w, h - below},
                                    {0, area.y, area.x, area.h},
                                    {right, area.y, w - right, area.h}};
        SDL_Rect shown[4];
        int count = 0;
        for (const SDL_Rect& m : margins)
            if (m.w > 0 && m.h > 0) shown[count++] = m;
        if (count == 0) return;
        SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
        SDL_RenderFillRects(renderer_, shown, count);
    }

    // In a window the bar lies over the cleared margin above the picture: it is drawn into a texture when
    // it changes and copied from there.
    const ImDrawList* KeptBar() const {
        bool overMargin = barArea_.y >= 0 && barArea_.y + barArea_.h <= PictureTop() && barArea_.w > 0;
        return readBack_ && overMargin ? barList_ : nullptr;
    }

    // Draws the picture and the bar and shows them.
    // Draws only when something may look different: a changed picture, the menu, or recent events (the
    // bar's hover needs a frame or two to settle). A window that is not drawn keeps what it shows.
    void Show() {
        uint64_t revision = menu_ ? menu_->Revision() : 0;
        if (!pictureChanged_ && settle_ == 0 && revision == shownRevision_) return;
        shownRevision_ = revision;
        if (settle_ > 0) --settle_;
        pictureChanged_ = false;
        SDL_Rect area = PictureArea();
        ClearMargins(area);
        SDL_RenderCopy(renderer_, texture_, nullptr, &area);
        if (menuAttached_ || modal_ > 0) imguiRenderer_->Render(ImGui::GetDrawData(), 0.0f, KeptBar(), barArea_);
        SDL_RenderPresent(renderer_);
        ++shown_;
    }

public:
    // Waits out the rest of this frame's 1/60 s; events that arrive meanwhile are taken in at once.
    void Pace() {
        if (ActiveClockIsVirtual() || g_presentedFrame != g_frameNumber) return;
        double begin = Seconds(g_frameBegin);
        // Keep the 1/60 s grid while frames keep up with it; after a late frame start a new one.
        bool onGrid = begin >= g_nextPaint - kFrameSeconds && begin - g_nextPaint < kFrameSeconds;
        g_nextPaint = (onGrid ? g_nextPaint : begin) + kFrameSeconds;
        for (;;) {
            double left = g_nextPaint - Seconds(SDL_GetPerformanceCounter());
            if (left <= 0) break;
            int ms = static_cast<int>(left * 1000.0);
            if (ms <= 0) {
                SDL_Delay(0);
                continue;
            }
            if (!eventWait_)
                SDL_Delay(static_cast<Uint32>(ms));
            else if (SDL_WaitEventTimeout(nullptr, ms))
                PollSdl();
        }
    }

private:
    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* texture_ = nullptr;
    mutable SDL_Texture* captureTarget_ = nullptr;  // made at the first read-back
    ImGuiContext* imgui_ = nullptr;
    std::unique_ptr<ImGuiSdlRenderer> imguiRenderer_;
    bool japaneseFont_ = false;  // the atlas holds the kana
    GlyphSet glyphs_;
    std::optional<std::string> fontFile_;  // the Japanese face, once looked up ("" when none)
    uint64_t notedMenuRevision_ = ~0ull;
    const ImDrawList* barList_ = nullptr;  // the bar's draw list in this frame, if it was drawn
    SDL_Rect barArea_{};
    bool videoStarted_ = false;
    // Drivers without a screen cannot wait for an event: SDL would poll them every millisecond, and
    // they have no events that cannot wait for the next frame.
    bool eventWait_ = true;
    MenuModel* menu_ = nullptr;
    const std::vector<Accelerator>* accelerators_ = nullptr;
    bool menuAttached_ = false;
    bool menuWasOpen_ = false;
    bool popupOpen_ = false;
    int modal_ = 0;                                      // depth of the modal loops running
    std::vector<const std::function<void()>*> underlays_;  // of the modal loops running, outermost first
    MessageBoxModel* box_ = nullptr;                     // the box up in the window, while one is
    std::optional<MessageAnswer>* boxAnswer_ = nullptr;  // where its keys put the answer
    MenuNavigator navigator_{nullptr};                   // the bar from the keyboard
    bool menuKeyed_ = false;                             // a key moved the navigator since the last menu frame
    bool menuByKeys_ = false;                            // the menu is worked by keys and the mouse keeps still
    bool altAlone_ = false;                              // Alt is down with no other key pressed since
    std::vector<size_t> shownPath_;                      // the popups open in the last menu frame
    std::pair<size_t, int> hovered_{~size_t{0}, -1};     // level and index of the item under the mouse
    uint64_t shown_ = 0;
    bool fullScreen_ = false;
    bool coversDisplay_ = false;  // full screen made by hand: no window manager runs
    bool passDone_ = false;
    bool focusClick_ = false;
    static constexpr int kSettleShows = 3;
    int settle_ = kSettleShows;
    uint64_t shownRevision_ = ~0ull;
    std::deque<WindowMessage> queue_;
    std::vector<uint32_t> chosen_;
    bool readBack_ = false;
    // With read-back, the picture as last read back; without, the picture as last copied.
    mutable std::vector<uint32_t> picture_;
    bool pictureChanged_ = false;
    uint64_t presents_ = 0;
    int32_t wheel_ = 0;
    uint8_t playbackKeys_[kKeyCount] = {};
    int32_t playbackX_ = 0, playbackY_ = 0, lastPlaybackX_ = 0, lastPlaybackY_ = 0;
    bool playbackButtons_[3] = {};
    PressLatch keyLatch_{kKeyCount};
    PressLatch buttonLatch_{3};

    friend void platform::EndFrame();
};

}  // namespace

std::unique_ptr<Window> Window::Create(const WindowConfig& config, std::string* error, bool* noDisplay) {
    auto window = std::make_unique<SdlWindow>();
    if (noDisplay) *noDisplay = false;
    if (!window->Init(config, error, noDisplay)) return nullptr;
    return window;
}

void BeginFrame() {
    ++g_frameNumber;
    g_frameBegin = SDL_GetPerformanceCounter();
    Playback* playback = ActivePlayback();
    if (!playback) return;
    if (g_window)
        ApplyPlaybackFrame(*playback, *g_window);
    else
        AdvanceVirtualClock(*playback);
}

void EndFrame() {
    if (g_window) g_window->Pace();
}

uint64_t FrameNumber() { return g_frameNumber; }

}  // namespace platform
