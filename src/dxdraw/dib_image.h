#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "base/rect.h"
#include "dxdraw/packed_dib.h"

class Archive;

// A device-independent image in ordinary memory: bitmap header, colour table (1, 4 and 8 bits) and rows.
// Surfaces create theirs with a positive height, so their rows are bottom-up and their pitch negative.
class DibImage {
public:
    explicit DibImage(int32_t depth);
    virtual ~DibImage();
    DibImage(const DibImage&) = delete;
    DibImage& operator=(const DibImage&) = delete;

    // New zeroed pixels of width x height (the sign of height kept: negative is top-down), with a grey
    // table for 1, 4 and 8 bits. Answers 0, and keeps no image, when the size is not positive or beyond
    // the picture limits.
    virtual int Create(int32_t width, int32_t height);
    // Converts a packed DIB (header, colour table, rows after it or in bits) into this image's format;
    // answers 0 for a depth other than 16 or 32 and for a DIB that cannot be read.
    virtual int SetFromPackedDib(std::span<const uint8_t> dib, std::span<const uint8_t> bits = {});
    // The picture named in the archive (a file when archive is null): BMP or PNG, HBM for 16 bits.
    // A missing pack entry raises the archive's error; anything else that fails answers 0.
    virtual int Load(Archive* archive, const char* name);
    // Writes a 24-bit BMP (16- and 32-bit images); answers 0 when it cannot be written.
    virtual int SaveBmp(const char* path);

    // Load from bytes already in memory (BMP, PNG, HBM by their first bytes).
    int LoadFromBytes(std::span<const uint8_t> bytes);
    int SetFromDibLayout(const DibLayout& dib);
    // A BMP file image, its rows at the file header's bits offset.
    int SetFromBmp(std::span<const uint8_t> file);
    // The engine's 16-bit picture format; answers 0 when it is cut short or does not inflate.
    int LoadHbm(std::span<const uint8_t> bytes);

    // Each answers 0 while there is no image.
    int32_t Width() const { return header_ ? header_->width : 0; }
    int32_t Height() const { return header_ ? header_->height : 0; }
    int32_t Depth() const { return header_ ? header_->bitCount : 0; }
    int32_t RowBytes() const;
    int32_t Pitch() const;
    // Pixel (x, y) counted from the top-left corner; null without an image. No bounds check.
    uint8_t* PixelAddress(int32_t x, int32_t y) const;

    const BitmapInfoHeader* Header() const { return header_ ? &*header_ : nullptr; }
    // Entries of blue, green, red, 0 (empty above 8 bits).
    std::span<const uint8_t> ColorTable() const { return colorTable_; }
    // The depth fixed at construction (what Depth answers once an image exists).
    int32_t FormatDepth() const { return depth_; }

    // (0, 0, width, |height|); all zeros without an image.
    Rect ImageRect() const;

private:
    struct PixelDeleter {
        size_t mappedBytes;  // 0 (as value-initialized): from the heap
        void operator()(uint8_t* p) const;
    };
    void FreeImage();

    int32_t depth_;
    std::optional<BitmapInfoHeader> header_;
    std::vector<uint8_t> colorTable_;
    std::unique_ptr<uint8_t, PixelDeleter> bits_;
};
