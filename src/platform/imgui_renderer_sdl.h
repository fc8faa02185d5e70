#pragma once
#include <SDL.h>

#include <cstdint>

struct ImDrawData;
struct ImDrawList;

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
    // Draws the lists moved down by offsetY pixels. The list `kept` is copied from a texture of `keptArea`
    // that is drawn again only when the list changed; what lies under that area must be black.
    void Render(const ImDrawData* data, float offsetY = 0.0f, const ImDrawList* kept = nullptr,
                const SDL_Rect& keptArea = {});

private:
    void RenderList(const ImDrawData* data, const ImDrawList* list, float dx, float dy);
    bool DrawKept(const ImDrawData* data, const ImDrawList* list, const SDL_Rect& area);

    SDL_Renderer* renderer_;
    SDL_Texture* font_ = nullptr;
    SDL_Texture* kept_ = nullptr;  // the kept list as last drawn
    SDL_Rect keptArea_{};
    uint64_t keptHash_ = 0;
};

}  // namespace platform
