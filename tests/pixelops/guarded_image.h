#pragma once
// A test image with guard pixels around it (a margin on both sides of every row and a guard row above and
// below), laid out top-down or bottom-up (negative pitch) like the surfaces.
#include <cstdint>
#include <random>
#include <vector>

template <class Pixel>
class GuardedImage {
public:
    static constexpr int kMargin = 4;
    static constexpr Pixel kGuard = Pixel(0xA5C3E1F7u);

    GuardedImage(int width, int height, bool bottomUp)
        : width_(width),
          height_(height),
          stride_(width + 2 * kMargin),
          bottomUp_(bottomUp),
          data_(size_t(stride_) * (height + 2), kGuard) {}

    int Width() const { return width_; }
    int Height() const { return height_; }

    Pixel& At(int x, int y) { return data_[Index(x, y)]; }
    Pixel At(int x, int y) const { return data_[Index(x, y)]; }

    // The kernel arguments: first pixel of the top row, and the byte distance to the next row down.
    void* First() { return &At(0, 0); }
    const void* First() const { return &data_[Index(0, 0)]; }
    int32_t Pitch() const { return int32_t(bottomUp_ ? -stride_ : stride_) * int32_t(sizeof(Pixel)); }

    template <class F>
    void Fill(F value) {
        for (int y = 0; y < height_; ++y) {
            for (int x = 0; x < width_; ++x) At(x, y) = value(x, y);
        }
    }

    void FillRandom(std::mt19937& random) {
        Fill([&](int, int) { return Pixel(random()); });
    }

    // Every pixel outside the image still holds the guard value.
    bool GuardsIntact() const {
        auto guarded = [&](size_t from, size_t to) {
            for (size_t i = from; i < to; ++i) {
                if (data_[i] != kGuard) return false;
            }
            return true;
        };
        size_t stride = size_t(stride_);
        size_t lastRow = size_t(height_ + 1) * stride;
        if (!guarded(0, stride) || !guarded(lastRow, lastRow + stride)) return false;
        for (size_t row = 1; row <= size_t(height_); ++row) {
            size_t start = row * stride;
            if (!guarded(start, start + kMargin) || !guarded(start + kMargin + width_, start + stride)) return false;
        }
        return true;
    }

private:
    size_t Index(int x, int y) const {
        int row = bottomUp_ ? height_ - y : y + 1;
        return size_t(row) * stride_ + kMargin + x;
    }

    int width_;
    int height_;
    int stride_;
    bool bottomUp_;
    std::vector<Pixel> data_;
};

// Whether the sweeps run in full; the sanitizer builds take a spread subset of the same cases.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_UNDEFINED__)
inline constexpr bool kFullSweeps = false;
#else
inline constexpr bool kFullSweeps = true;
#endif

// lo..hi; under the sanitizers every third value and both ends.
inline std::vector<int> LevelRange(int lo, int hi) {
    std::vector<int> levels;
    for (int level = lo; level <= hi; ++level) {
        if (kFullSweeps || level == lo || level == hi || (level - lo) % 3 == 0) levels.push_back(level);
    }
    return levels;
}
