// The engine's own 16-bit picture format: a 16-byte header, then raw or deflated 16-bit rows.
#include <zlib.h>

#include <cstring>
#include <utility>

#include "base/byte_order.h"
#include "dxdraw/dib_image.h"
#include "dxdraw/picture_decoders.h"
#include "dxdraw/picture_limits.h"

namespace {

constexpr size_t kHbmHeaderSize = 16;
constexpr uint8_t kHbmCompressed = 0x10;
constexpr uint8_t kHbmBottomUp = 0x20;

// Inflates exactly out.size() bytes; a stream that ends early, runs on or breaks fails.
bool InflateExactly(std::span<const uint8_t> in, std::span<uint8_t> out) {
    // A fully zeroed z_stream selects zlib's default allocator, and inflateEnd must run on each
    // path after a successful inflateInit.
    z_stream z{};
    if (inflateInit(&z) != Z_OK) return false;
    z.next_in = const_cast<Bytef*>(in.data());
    z.avail_in = static_cast<uInt>(in.size());
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    // The loop cannot spin: a call that can make no progress, on input cut short or output already
    // full, gives Z_BUF_ERROR and ends it.
    int result = Z_OK;
    while (result == Z_OK) result = inflate(&z, Z_NO_FLUSH);
    bool complete = result == Z_STREAM_END && z.avail_out == 0;
    inflateEnd(&z);
    return complete;
}

}  // namespace

// Works through memcpy so that neither block needs to be aligned. For n = 10 it exchanges words at
// 0 and 4, then bytes 8 and 9 singly.
void SwapMemory(void* a, void* b, size_t n) {
    auto* p = static_cast<uint8_t*>(a);
    auto* q = static_cast<uint8_t*>(b);
    size_t i = 0;
    for (; i + 4 <= n; i += 4) {
        uint32_t x, y;
        std::memcpy(&x, p + i, 4);
        std::memcpy(&y, q + i, 4);
        std::memcpy(p + i, &y, 4);
        std::memcpy(q + i, &x, 4);
    }
    for (; i < n; ++i) std::swap(p[i], q[i]);
}

// Returns 1 on success and 0 on refusal. The header and stored length are checked before Create,
// so those refusals leave the image alone; a failed inflate comes after it.
int DibImage::LoadHbm(std::span<const uint8_t> bytes) {
    if (FormatDepth() != 16 || !HasBytes(bytes, 0, kHbmHeaderSize) || std::memcmp(bytes.data(), "HBM", 3) != 0)
        return 0;
    auto width = static_cast<int32_t>(LoadLe32(bytes.data() + 4));
    auto height = static_cast<int32_t>(LoadLe32(bytes.data() + 8));
    uint8_t flags = bytes[12];
    std::optional<size_t> imageBytes = PictureBytes(width, height, 16);
    if (!imageBytes) return 0;
    // Stored rows carry the DIB padding too: 3 pixels take 6 bytes of data but 8 bytes of row.
    size_t rowBytes = DibRowBytes(width, 16);

    std::span<const uint8_t> stored;
    if (flags & kHbmCompressed) {
        if (!HasBytes(bytes, kHbmHeaderSize, 4)) return 0;
        uint32_t length = LoadLe32(bytes.data() + kHbmHeaderSize);
        if (!HasBytes(bytes, kHbmHeaderSize + 4, length)) return 0;
        stored = bytes.subspan(kHbmHeaderSize + 4, length);
    } else {
        if (!HasBytes(bytes, kHbmHeaderSize, *imageBytes)) return 0;
        stored = bytes.subspan(kHbmHeaderSize, *imageBytes);
    }
    if (!Create(width, height)) return 0;

    // Memory row 0 of a bottom-up image is its bottom row.
    uint8_t* memory = PixelAddress(0, height - 1);
    bool flip = (Height() > 0) != ((flags & kHbmBottomUp) != 0);
    if (flags & kHbmCompressed) {
        if (!InflateExactly(stored, {memory, *imageBytes})) return 0;
        // Inflated rows already lie in the image, so they are exchanged in pairs. With height 5,
        // rows 0 and 1 change places with 4 and 3, and row 2 stays.
        if (flip)
            for (int32_t i = 0; i < height / 2; ++i)
                SwapMemory(memory + i * rowBytes, memory + (height - 1 - i) * rowBytes, rowBytes);
    } else if (flip) {
        // Raw rows are still in the input, so one reversed copy does without the exchange.
        for (int32_t i = 0; i < height; ++i)
            std::memcpy(memory + (height - 1 - i) * rowBytes, stored.data() + i * rowBytes, rowBytes);
    } else {
        std::memcpy(memory, stored.data(), *imageBytes);
    }
    return 1;
}
