#pragma once
#include <cstdint>
#include <string>
#include <vector>

// Coverage of one character cell computed straight from FreeType: the character rendered 1-bit at four
// times the cell height (an em of 4h, baseline where the face's ascender and descender split the em) at
// the top-left of a 4h x 4h canvas of grey 15 on 0, each 4 x 4 block summed. width x height values.
struct ReferenceCell {
    int width = 0;
    int height = 0;
    std::vector<int> sums;
    int At(int x, int y) const { return sums[static_cast<size_t>(y) * width + x]; }
};
ReferenceCell ReferenceCoverage(const std::string& fontFile, int faceIndex, int cellHeight, char32_t character,
                                bool fullWidth);
