/*
 * Allocates, frees and addresses the pixel block behind an image. Create drops the old image,
 * checks the size, takes zeroed memory from the page allocator or the heap, and sets the header
 * last. The geometry methods go by that header alone, so it must be present only while pixels are.
 * The deleter carries the size that tells the two kinds of memory apart.
 */
#include "dxdraw/dib_image.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "dxdraw/picture_limits.h"
#include "platform/page_memory.h"

namespace {

// Rows start on cache lines so the kernels can use wide loads.
constexpr size_t kPixelAlignment = 64;
// Pictures from this size up get a mapping of their own, given back to the system when freed; on the
// heap they would keep it grown long after the picture is gone.
constexpr size_t kMappedPixelBytes = 64 * 1024;

}  // namespace

void DibImage::PixelDeleter::operator()(uint8_t* p) const {
    if (mappedBytes)
        platform::FreePages(p, mappedBytes);
    else
        std::free(p);
}

DibImage::DibImage(int32_t depth) : depth_(depth) {}

DibImage::~DibImage() = default;

void DibImage::FreeImage() {
    bits_.reset();
    colorTable_.clear();
    header_.reset();
}

int DibImage::Create(int32_t width, int32_t height) {
    FreeImage();
    // Widened before the absolute value: -2147483648 has no positive 32-bit counterpart.
    std::optional<size_t> bytes = PictureBytes(width, std::llabs(int64_t{height}), depth_);
    if (!bytes || (depth_ != 1 && depth_ != 4 && depth_ != 8 && depth_ != 16 && depth_ != 24 && depth_ != 32)) return 0;
    // aligned_alloc needs a multiple of the alignment: 3 x 2 pixels at 24 bits take 24 bytes,
    // rounded up to 64.
    size_t allocation = (*bytes + kPixelAlignment - 1) / kPixelAlignment * kPixelAlignment;
    if (allocation >= kMappedPixelBytes) {
        // Pages come zeroed and page-aligned.
        auto* memory = static_cast<uint8_t*>(platform::AllocatePages(allocation));
        if (!memory) return 0;
        bits_ = {memory, PixelDeleter{allocation}};
    } else {
        auto* memory = static_cast<uint8_t*>(std::aligned_alloc(kPixelAlignment, allocation));
        if (!memory) return 0;
        std::memset(memory, 0, allocation);
        bits_ = {memory, PixelDeleter{}};
    }

    BitmapInfoHeader header;
    header.width = width;
    header.height = height;
    header.bitCount = static_cast<uint16_t>(depth_);
    header_ = header;
    if (depth_ <= 8) {
        int entries = 1 << depth_;
        // Divides exactly for each indexed depth: steps of 255, 17 and 1, so the last entry is
        // white.
        int step = 255 / (entries - 1);
        colorTable_.assign(static_cast<size_t>(entries) * 4, 0);
        for (int i = 0; i < entries; ++i) {
            auto grey = static_cast<uint8_t>(i * step);
            colorTable_[i * 4] = colorTable_[i * 4 + 1] = colorTable_[i * 4 + 2] = grey;
        }
    }
    return 1;
}

int32_t DibImage::RowBytes() const {
    return header_ ? static_cast<int32_t>(DibRowBytes(header_->width, header_->bitCount)) : 0;
}

int32_t DibImage::Pitch() const {
    if (!header_) return 0;
    // Adding the pitch to a row's address moves one row down the picture in either orientation.
    return header_->height > 0 ? -RowBytes() : RowBytes();
}

uint8_t* DibImage::PixelAddress(int32_t x, int32_t y) const {
    if (!header_) return nullptr;
    ptrdiff_t row = header_->height > 0 ? header_->height - 1 - y : y;
    // Below 8 bits this is the byte holding the pixel: x = 5 at 4 bits gives 20 / 8 = 2.
    return bits_.get() + row * RowBytes() + ptrdiff_t{x} * header_->bitCount / 8;
}

Rect DibImage::ImageRect() const {
    if (!header_) return {};
    return {0, 0, header_->width, static_cast<int32_t>(std::llabs(int64_t{header_->height}))};
}
