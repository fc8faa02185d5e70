#pragma once
#include <SDL.h>

struct ImDrawData;

namespace platform {

// Draws Dear ImGui's draw lists with SDL_RenderGeometry.
class ImGuiSdlRenderer {
public:
    explicit ImGuiSdlRenderer(SDL_Renderer* renderer);
    ~ImGuiSdlRenderer();
    ImGuiSdlRenderer(const ImGuiSdlRenderer&) = delete;
    ImGuiSdlRenderer& operator=(const ImGuiSdlRenderer&) = delete;

    // Builds the font atlas texture; false when it cannot be made.
    bool CreateFontTexture();
    void Render(const ImDrawData* data);

private:
    SDL_Renderer* renderer_;
    SDL_Texture* font_ = nullptr;
};

}  // namespace platform
