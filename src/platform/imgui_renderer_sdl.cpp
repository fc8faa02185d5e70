/*
 * Draws Dear ImGui's output through an SDL renderer. CreateFontTexture uploads the glyph atlas and
 * hands its texture to ImGui as an id; draw commands bring that id back, and Render casts it to
 * the texture to draw with. The atlas must therefore be made before the frames that use it.
 */
#include "platform/imgui_renderer_sdl.h"

#include <imgui.h>

#include <algorithm>
#include <vector>

namespace platform {

ImGuiSdlRenderer::ImGuiSdlRenderer(SDL_Renderer* renderer) : renderer_(renderer) {}

// The renderer is borrowed and must still exist here, since SDL frees a renderer's textures along
// with it.
ImGuiSdlRenderer::~ImGuiSdlRenderer() {
    if (font_) SDL_DestroyTexture(font_);
}

bool ImGuiSdlRenderer::CreateFontTexture() {
    ImGuiIO& io = ImGui::GetIO();
    unsigned char* pixels = nullptr;
    int width = 0, height = 0;
    io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
    if (font_) SDL_DestroyTexture(font_);
    font_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_STATIC, width, height);
    if (!font_) return false;
    // Four bytes to a pixel, so a row is width * 4 bytes.
    SDL_UpdateTexture(font_, nullptr, pixels, width * 4);
    SDL_SetTextureBlendMode(font_, SDL_BLENDMODE_BLEND);
    io.Fonts->SetTexID(static_cast<ImTextureID>(font_));
    return true;
}

void ImGuiSdlRenderer::Render(const ImDrawData* data, float offsetY) {
    if (!data || data->CmdListsCount == 0) return;
    std::vector<ImDrawVert> moved;
    SDL_Rect oldClip;
    SDL_RenderGetClipRect(renderer_, &oldClip);
    SDL_bool hadClip = SDL_RenderIsClipEnabled(renderer_);
    for (int n = 0; n < data->CmdListsCount; ++n) {
        const ImDrawList* list = data->CmdLists[n];
        const ImDrawVert* vertices = list->VtxBuffer.Data;
        if (offsetY != 0.0f) {
            // The draw data is const, so the shift is made in a copy; the buffer is reused from
            // list to list.
            moved.assign(list->VtxBuffer.begin(), list->VtxBuffer.end());
            for (ImDrawVert& v : moved) v.pos.y += offsetY;
            vertices = moved.data();
        }
        const ImDrawIdx* indices = list->IdxBuffer.Data;
        for (const ImDrawCmd& cmd : list->CmdBuffer) {
            if (cmd.UserCallback) {
                cmd.UserCallback(list, &cmd);
                continue;
            }
            ImVec4 c = cmd.ClipRect;
            // The clip box has to move with the vertices: with offsetY 24 and DisplayPos at 0, a
            // box from y 20 to 50 becomes y 44, height 30.
            SDL_Rect clip{static_cast<int>(c.x - data->DisplayPos.x),
                          static_cast<int>(c.y - data->DisplayPos.y + offsetY), static_cast<int>(c.z - c.x),
                          static_cast<int>(c.w - c.y)};
            if (clip.w <= 0 || clip.h <= 0) continue;
            SDL_RenderSetClipRect(renderer_, &clip);
            // A command's indices count from its own VtxOffset, so the vertex pointer and the
            // vertex count both start there.
            const ImDrawVert* v = vertices + cmd.VtxOffset;
            SDL_RenderGeometryRaw(renderer_, static_cast<SDL_Texture*>(cmd.GetTexID()), &v->pos.x, sizeof(ImDrawVert),
                                  reinterpret_cast<const SDL_Color*>(&v->col), sizeof(ImDrawVert), &v->uv.x,
                                  sizeof(ImDrawVert), list->VtxBuffer.Size - static_cast<int>(cmd.VtxOffset),
                                  indices + cmd.IdxOffset, static_cast<int>(cmd.ElemCount), sizeof(ImDrawIdx));
        }
    }
    // Puts back the caller's clipping; null turns it off if it was off before.
    SDL_RenderSetClipRect(renderer_, hadClip ? &oldClip : nullptr);
}

}  // namespace platform
