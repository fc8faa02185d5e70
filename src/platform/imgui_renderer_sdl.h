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

    // Builds the font atlas texture (again, after fonts were added); false when it cannot be made.
    bool CreateFontTexture();
    // Draws the lists moved down by offsetY pixels.
    void Render(const ImDrawData* data, float offsetY = 0.0f);

private:
    SDL_Renderer* renderer_;
    SDL_Texture* font_ = nullptr;
};

}  // namespace platform
