// The test oracle talks to FreeType itself, so that the engine's font service is checked against the
// library and not against its own code.
#include "freetype_reference.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cmath>

// The result stays all zero when the library, the face or the character fails to load. Otherwise a
// sum runs from 0 to 240, which is 16 canvas pixels of 15.
ReferenceCell ReferenceCoverage(const std::string& fontFile, int faceIndex, int cellHeight, char32_t character,
                                bool fullWidth) {
    ReferenceCell cell;
    cell.width = fullWidth ? cellHeight : cellHeight / 2;
    cell.height = cellHeight;
    cell.sums.assign(static_cast<size_t>(cell.width) * cell.height, 0);
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0) return cell;
    FT_Face face = nullptr;
    if (FT_New_Face(library, fontFile.c_str(), faceIndex, &face) == 0) {
        const int side = 4 * cellHeight;
        FT_Set_Pixel_Sizes(face, 0, side);
        double up = face->ascender, down = -static_cast<double>(face->descender);
        // FreeType gives the descender as a negative number, hence the sign change above. With 880
        // and -120 and a side of 64 the baseline is at 56.
        int ascent = static_cast<int>(std::lround(side * up / (up + down)));
        if (FT_Load_Char(face, character, FT_LOAD_NO_BITMAP | FT_LOAD_TARGET_MONO | FT_LOAD_RENDER) == 0) {
            const FT_Bitmap& bm = face->glyph->bitmap;
            std::vector<int> canvas(static_cast<size_t>(side) * side, 0);
            for (unsigned y = 0; y < bm.rows; ++y) {
                for (unsigned x = 0; x < bm.width; ++x) {
                    int cx = face->glyph->bitmap_left + static_cast<int>(x);
                    // bitmap_top counts up from the baseline while canvas rows count down, so it
                    // is subtracted.
                    int cy = ascent - face->glyph->bitmap_top + static_cast<int>(y);
                    // The leftmost pixel is the highest bit of its byte.
                    bool set = (bm.buffer[y * bm.pitch + x / 8] >> (7 - x % 8)) & 1;
                    if (set && cx >= 0 && cy >= 0 && cx < side && cy < side) canvas[cy * side + cx] = 15;
                }
            }
            // j walks a block row by row: j = 6 is block row 1, column 2. A half-width cell reads
            // only the left half of the canvas.
            for (int r = 0; r < cell.height; ++r)
                for (int c = 0; c < cell.width; ++c)
                    for (int j = 0; j < 16; ++j)
                        cell.sums[r * cell.width + c] += canvas[(4 * r + j / 4) * side + 4 * c + j % 4];
        }
        FT_Done_Face(face);
    }
    FT_Done_FreeType(library);
    return cell;
}
