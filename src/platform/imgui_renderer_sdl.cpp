/*
 * Turns ImGui's draw lists into SDL geometry calls, one for each command with a visible clip,
 * reading the vertices straight from ImGui's buffers. One list may take a detour through a kept
 * texture, which is drawn again only when a hash of the list's content changes. CreateFontTexture
 * must succeed before text is drawn, since it gives ImGui the texture id that the commands carry.
 */
#include "platform/imgui_renderer_sdl.h"

#include <imgui.h>

#include <algorithm>
#include <functional>
#include <string_view>
#include <vector>

namespace platform {
namespace {

// Hashes the raw bytes, so T should have no padding, whose content could differ between equal
// values. Multiplying after the xor makes the order of chained calls count.
template <typename T>
uint64_t HashBytes(const T* data, size_t count, uint64_t seed) {
    std::string_view bytes(reinterpret_cast<const char*>(data), count * sizeof(T));
    return (seed ^ std::hash<std::string_view>{}(bytes)) * 0x100000001B3ull;
}

// What a list draws: its geometry and, command by command, the clip, texture and range.
uint64_t HashList(const ImDrawList* list, const SDL_Rect& area) {
    // The area is hashed too: the vertices are drawn relative to its corner, so a moved area needs
    // a new drawing even when the list is the same.
    uint64_t h = HashBytes(&area, 1, 0xCBF29CE484222325ull);
    h = HashBytes(list->VtxBuffer.Data, static_cast<size_t>(list->VtxBuffer.Size), h);
    h = HashBytes(list->IdxBuffer.Data, static_cast<size_t>(list->IdxBuffer.Size), h);
    for (const ImDrawCmd& cmd : list->CmdBuffer) {
        // Copied into one array of equal-sized integers, so that no padding of ImDrawCmd gets into
        // the hash. A texture counts by its id, not by its pixels.
        const uintptr_t fields[] = {reinterpret_cast<uintptr_t>(cmd.TextureId), cmd.VtxOffset, cmd.IdxOffset,
                                    cmd.ElemCount, reinterpret_cast<uintptr_t>(cmd.UserCallback)};
        h = HashBytes(&cmd.ClipRect, 1, h);
        h = HashBytes(fields, std::size(fields), h);
    }
    return h;
}

}  // namespace

ImGuiSdlRenderer::ImGuiSdlRenderer(SDL_Renderer* renderer) : renderer_(renderer) {}

// The renderer is not owned, but it must still exist here, because SDL textures belong to their
// renderer.
ImGuiSdlRenderer::~ImGuiSdlRenderer() {
    if (kept_) SDL_DestroyTexture(kept_);
    if (font_) SDL_DestroyTexture(font_);
}

// The atlas is built in alpha only and goes into the texture a few rows at a time; the CPU copy is
// freed once the texture holds it.
bool ImGuiSdlRenderer::CreateFontTexture() {
    ImGuiIO& io = ImGui::GetIO();
    unsigned char* alpha = nullptr;
    int width = 0, height = 0;
    io.Fonts->GetTexDataAsAlpha8(&alpha, &width, &height);
    if (font_) SDL_DestroyTexture(font_);
    font_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_STATIC, width, height);
    if (!font_) return false;
    constexpr int kRows = 16;
    // Only 16 rows are expanded to four bytes a pixel at once: an atlas 1024 wide needs a 64 KiB
    // strip instead of a full-size colour copy.
    std::vector<uint32_t> strip(static_cast<size_t>(width) * kRows);
    for (int top = 0; top < height; top += kRows) {
        // The last strip may be shorter: a height of 40 goes up as 16, 16 and 8 rows.
        int rows = std::min(kRows, height - top);
        const unsigned char* from = alpha + static_cast<size_t>(top) * width;
        for (size_t i = 0; i < static_cast<size_t>(width) * rows; ++i)
            strip[i] = static_cast<uint32_t>(from[i]) << 24 | 0x00FFFFFFu;  // white, as ImGui's RGBA copy
        SDL_Rect area{0, top, width, rows};
        SDL_UpdateTexture(font_, &area, strip.data(), width * 4);
    }
    SDL_SetTextureBlendMode(font_, SDL_BLENDMODE_BLEND);
    io.Fonts->SetTexID(static_cast<ImTextureID>(font_));
    // alpha points into the atlas's own buffer, which is freed here, so this has to follow the
    // last upload.
    io.Fonts->ClearTexData();
    return true;
}

void ImGuiSdlRenderer::RenderList(const ImDrawData* data, const ImDrawList* list, float dx, float dy) {
    const ImDrawVert* vertices = list->VtxBuffer.Data;
    std::vector<ImDrawVert> moved;
    if (dx != 0.0f || dy != 0.0f) {
        // The list is const and belongs to ImGui, so shifted positions go into a copy; without a
        // shift the original buffer is used directly.
        moved.assign(list->VtxBuffer.begin(), list->VtxBuffer.end());
        for (ImDrawVert& v : moved) v.pos.x += dx, v.pos.y += dy;
        vertices = moved.data();
    }
    const ImDrawIdx* indices = list->IdxBuffer.Data;
    for (const ImDrawCmd& cmd : list->CmdBuffer) {
        if (cmd.UserCallback) {
            cmd.UserCallback(list, &cmd);
            continue;
        }
        ImVec4 c = cmd.ClipRect;
        // The clip moves with the vertices. With DisplayPos at 0 and dy 5, a ClipRect of (10, 20,
        // 110, 70) becomes x 10, y 25, width 100, height 50.
        SDL_Rect clip{static_cast<int>(c.x - data->DisplayPos.x + dx), static_cast<int>(c.y - data->DisplayPos.y + dy),
                      static_cast<int>(c.z - c.x), static_cast<int>(c.w - c.y)};
        if (clip.w <= 0 || clip.h <= 0) continue;
        SDL_RenderSetClipRect(renderer_, &clip);
        // A command's indices count from VtxOffset, so the vertex pointer moves there and the
        // count passed below shrinks to match: 1000 vertices with offset 600 leave 400.
        const ImDrawVert* v = vertices + cmd.VtxOffset;
        SDL_RenderGeometryRaw(renderer_, static_cast<SDL_Texture*>(cmd.GetTexID()), &v->pos.x, sizeof(ImDrawVert),
                              reinterpret_cast<const SDL_Color*>(&v->col), sizeof(ImDrawVert), &v->uv.x,
                              sizeof(ImDrawVert), list->VtxBuffer.Size - static_cast<int>(cmd.VtxOffset),
                              indices + cmd.IdxOffset, static_cast<int>(cmd.ElemCount), sizeof(ImDrawIdx));
    }
}

// The list drawn over black into a texture of its area when it changed, and that texture copied.
bool ImGuiSdlRenderer::DrawKept(const ImDrawData* data, const ImDrawList* list, const SDL_Rect& area) {
    uint64_t hash = HashList(list, area);
    // Only the size matters for the texture itself; a change of position is noticed through the
    // hash.
    if (!kept_ || area.w != keptArea_.w || area.h != keptArea_.h) {
        if (kept_) SDL_DestroyTexture(kept_);
        kept_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_TARGET, area.w, area.h);
        if (!kept_) return false;
        SDL_SetTextureBlendMode(kept_, SDL_BLENDMODE_NONE);
        // The complement can never equal hash, so the new, still undefined texture is sure to be
        // drawn below.
        keptHash_ = ~hash;
    }
    if (hash != keptHash_) {
        if (SDL_SetRenderTarget(renderer_, kept_) != 0) return false;
        SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
        SDL_RenderClear(renderer_);
        // Moves the area's corner to the texture's origin: with an area at (100, 50), a vertex at
        // (120, 60) lands on (20, 10).
        RenderList(data, list, static_cast<float>(-area.x), static_cast<float>(-area.y));
        SDL_SetRenderTarget(renderer_, nullptr);
        keptHash_ = hash;
    }
    keptArea_ = area;
    return SDL_RenderCopy(renderer_, kept_, nullptr, &area) == 0;
}

void ImGuiSdlRenderer::Render(const ImDrawData* data, float offsetY, const ImDrawList* kept, const SDL_Rect& keptArea) {
    if (!data || data->CmdListsCount == 0) return;
    SDL_Rect oldClip;
    SDL_RenderGetClipRect(renderer_, &oldClip);
    SDL_bool hadClip = SDL_RenderIsClipEnabled(renderer_);
    for (int n = 0; n < data->CmdListsCount; ++n) {
        const ImDrawList* list = data->CmdLists[n];
        if (list == kept) {
            // The lists drawn before leave their last clip set, which would cut the copy.
            SDL_RenderSetClipRect(renderer_, nullptr);
            // When the texture cannot be made or copied, the list falls through to direct drawing.
            if (DrawKept(data, list, keptArea)) continue;
        }
        RenderList(data, list, 0.0f, offsetY);
    }
    // Puts back the caller's clip; a null rectangle switches clipping off, as it was.
    SDL_RenderSetClipRect(renderer_, hadClip ? &oldClip : nullptr);
}

}  // namespace platform
