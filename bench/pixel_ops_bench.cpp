// Pixel kernels over 800 x 600 buffers against memcpy, pixman and SDL's blitter on the same buffers.
// items_per_second is pixels per second. Each 32-bit operation runs in row 0 (AlphaCopy) as the game uses
// it: copy with the source's own transparency (sprites), blend at level 128 (a cross-fade frame), brightness
// 192, add and sub 192, the soft rule at 384, XOR at 256, layer blend at 128. The 16-bit ones run at the
// matching 16-bit levels, with the source's transparency bit honoured by the copy.
#include <SDL.h>
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "pixelops/pixel_ops.h"

namespace {

// Times the pixel operations from the plain and MMX tables, and comparable memcpy, pixman and SDL
// calls, on shared random buffers. The operations are registered in a loop, so one table row
// yields up to four benchmarks: two pixel widths in two kernel sets. Benchmarks of one pixel width
// write into the same destination, which is never refilled, so its contents carry over from one
// round and one benchmark to the next.
constexpr int kWidth = 800;
constexpr int kHeight = 600;
constexpr int kPixels = kWidth * kHeight;

// Three images of one size with no padding between rows. The fixed seed makes the starting pixels
// the same in each run; for 16-bit pixels the cast keeps the low half of each random number.
template <class Pixel>
struct Buffers {
    std::vector<Pixel> source, destination, rule;

    Buffers() : source(kPixels), destination(kPixels), rule(kPixels) {
        std::mt19937 random(42);
        for (int i = 0; i < kPixels; ++i) {
            source[i] = Pixel(random());
            destination[i] = Pixel(random());
            rule[i] = Pixel(random());
        }
    }
    int32_t Pitch() const { return kWidth * int32_t(sizeof(Pixel)); }
};

Buffers<uint32_t>& Buffers32() {
    static Buffers<uint32_t> buffers;
    return buffers;
}
Buffers<uint16_t>& Buffers16() {
    static Buffers<uint16_t> buffers;
    return buffers;
}

// The low byte of flags is also the index into the kernel tables. The two levels are on different
// scales: for blend, 128 at 32 bits goes with 128 / 8 = 16 at 16 bits.
struct Operation {
    const char* name;
    uint32_t flags;
    int level32;
    int level16;
};

const Operation kOperations[] = {
    {"copy", BlendFlags(OpCopy, AlphaCopy, BLEND_SRC_ALPHA), 0, 0},
    {"brightness", BlendFlags(OpBrightness, AlphaCopy), 192, 24},
    {"blend", BlendFlags(OpBlend, AlphaCopy), 128, 16},
    {"add", BlendFlags(OpAdd, AlphaCopy), 192, 24},
    {"sub", BlendFlags(OpSub, AlphaCopy), 192, 24},
    {"rule_soft", BlendFlags(OpRuleSoft, AlphaCopy), 384, 48},
    {"rule_hard", BlendFlags(OpRuleHard, AlphaCopy), 0, 16},
    {"xor", BlendFlags(OpXor, AlphaCopy), 256, 0},
    {"blend_layer", BlendFlags(OpBlendLayer, AlphaCopy), 128, 16},
};

// Runs one kernel over the whole picture in each round. Only the soft and hard rule operations get
// the rule image; the others are given a null pointer and a rule pitch of 0.
template <class Pixel>
void RunOp(benchmark::State& state, PixelOp op, BlendParams params, Buffers<Pixel>& b) {
    bool rule = (params.flags & kBlendSlotMask) == OpRuleSoft || (params.flags & kBlendSlotMask) == OpRuleHard;
    for (auto _ : state) {
        op(b.destination.data(), b.source.data(), rule ? b.rule.data() : nullptr, kWidth, &params, b.Pitch(), b.Pitch(),
           rule ? b.Pitch() : 0, kHeight);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kPixels);
}

void RegisterKernels() {
    InitPixelKernels();
    for (const Operation& operation : kOperations) {
        struct Set {
            const char* name;
            const PixelOp* table32;
            const PixelOp* table16;
        };
        const Set sets[] = {{"plain", PixelOpTable32, PixelOpTable16}, {"mmx", PixelOpTable32Mmx, PixelOpTable16Mmx}};
        for (const Set& set : sets) {
            // An empty 32-bit slot registers no benchmark. The lambda keeps its own copies of the
            // pointer and params, because these locals are gone by the time the benchmark runs.
            PixelOp op32 = set.table32[operation.flags & 0xFF];
            if (op32) {
                BlendParams params;
                params.flags = operation.flags;
                params.level = int16_t(operation.level32);
                params.colorMask = 0xFFFFFFFF;
                std::string name = std::string("BM_Op32/") + operation.name + "/" + set.name;
                benchmark::RegisterBenchmark(
                    name.c_str(), [op32, params](benchmark::State& state) { RunOp(state, op32, params, Buffers32()); });
            }
            BlendParams params;
            params.flags = operation.flags;
            params.level = int16_t(operation.level16);
            params.colorMask = 0xFFFF;
            PixelOp op16 = set.table16[operation.flags & 0xFF];
            std::string name = std::string("BM_Op16/") + operation.name + "/" + set.name;
            benchmark::RegisterBenchmark(name.c_str(), [op16, params](benchmark::State& state) {
                RunOp(state, op16, params, Buffers16());
                // MMX and x87 floating point share registers, so the state is ended once per run,
                // after the timed loop.
                EndMmxState();
            });
        }
    }
}

void BM_Memcpy(benchmark::State& state) {
    Buffers<uint32_t>& b = Buffers32();
    for (auto _ : state) {
        std::memcpy(b.destination.data(), b.source.data(), size_t(kPixels) * 4);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kPixels);
}
BENCHMARK(BM_Memcpy);

// The image uses the vector's memory without owning it, so the vector must not be resized while
// the image exists.
pixman_image_t* Pixman(std::vector<uint32_t>& pixels) {
    return pixman_image_create_bits(PIXMAN_a8r8g8b8, kWidth, kHeight, pixels.data(), kWidth * 4);
}

void PixmanComposite(benchmark::State& state, pixman_op_t op, bool withMask) {
    Buffers<uint32_t>& b = Buffers32();
    pixman_image_t* source = Pixman(b.source);
    pixman_image_t* destination = Pixman(b.destination);
    // A solid 8-bit mask at one half: pixman's cross-fade.
    uint8_t half[4] = {0x80, 0x80, 0x80, 0x80};
    pixman_image_t* mask = nullptr;
    if (withMask) {
        // Only the first byte is a mask pixel; the array has four because pixman wants strides in
        // multiples of four bytes. Repeating spreads that pixel over the whole area; without it
        // the mask would be transparent everywhere else.
        mask = pixman_image_create_bits(PIXMAN_a8, 1, 1, reinterpret_cast<uint32_t*>(half), 4);
        pixman_image_set_repeat(mask, PIXMAN_REPEAT_NORMAL);
    }
    for (auto _ : state) {
        pixman_image_composite32(op, source, mask, destination, 0, 0, 0, 0, 0, 0, kWidth, kHeight);
        benchmark::ClobberMemory();
    }
    if (mask) pixman_image_unref(mask);
    pixman_image_unref(destination);
    pixman_image_unref(source);
    state.SetItemsProcessed(state.iterations() * kPixels);
}

void SdlBlit(benchmark::State& state, bool alphaMod) {
    Buffers<uint32_t>& b = Buffers32();
    // Both surfaces wrap the shared buffers, and SDL_FreeSurface leaves such memory in place.
    SDL_Surface* source =
        SDL_CreateRGBSurfaceWithFormatFrom(b.source.data(), kWidth, kHeight, 32, kWidth * 4, SDL_PIXELFORMAT_ARGB8888);
    SDL_Surface* destination = SDL_CreateRGBSurfaceWithFormatFrom(b.destination.data(), kWidth, kHeight, 32, kWidth * 4,
                                                                  SDL_PIXELFORMAT_ARGB8888);
    SDL_SetSurfaceBlendMode(source, SDL_BLENDMODE_BLEND);
    // Scales the source's own alpha by 128 / 255, about one half.
    if (alphaMod) SDL_SetSurfaceAlphaMod(source, 128);
    for (auto _ : state) {
        SDL_BlitSurface(source, nullptr, destination, nullptr);
        benchmark::ClobberMemory();
    }
    SDL_FreeSurface(destination);
    SDL_FreeSurface(source);
    state.SetItemsProcessed(state.iterations() * kPixels);
}

// Initialising this constant registers the benchmarks. The arguments after each function are
// passed on to it behind the state.
const bool kRegistered = [] {
    RegisterKernels();
    benchmark::RegisterBenchmark("BM_Pixman/src", PixmanComposite, PIXMAN_OP_SRC, false);
    benchmark::RegisterBenchmark("BM_Pixman/over", PixmanComposite, PIXMAN_OP_OVER, false);
    benchmark::RegisterBenchmark("BM_Pixman/add", PixmanComposite, PIXMAN_OP_ADD, false);
    benchmark::RegisterBenchmark("BM_Pixman/over_mask", PixmanComposite, PIXMAN_OP_OVER, true);
    benchmark::RegisterBenchmark("BM_SdlBlit/blend", SdlBlit, false);
    benchmark::RegisterBenchmark("BM_SdlBlit/blend_alphamod", SdlBlit, true);
    return true;
}();

}  // namespace
