/*
 * Paints the gradients and star fields other pictures are built on, scales thumbnails, and keeps
 * one finished canvas per key so a picture used by several others is drawn once. The painting
 * functions change the canvas passed in, while the cache is shared by its callers across threads
 * and hands out references to canvases it keeps.
 */
#include <cmath>
#include <future>
#include <map>
#include <mutex>

#include "art.h"

namespace demo {

const Canvas& Memo(const std::string& key, const std::function<Canvas()>& draw) {
    static std::mutex mutex;
    static std::map<std::string, std::shared_future<Canvas>> cache;
    std::promise<Canvas> promise;
    std::shared_future<Canvas> future;
    bool mine = false;
    {
        std::lock_guard<std::mutex> lock(mutex);
        auto it = cache.find(key);
        if (it == cache.end()) {
            future = promise.get_future().share();
            cache.emplace(key, future);
            mine = true;
        } else {
            future = it->second;
        }
    }
    // Drawing happens after the lock is released because draw may call Memo for another key;
    // asking for its own key would wait forever. A failure is kept as well, so later callers get
    // the same exception.
    if (mine) {
        try {
            promise.set_value(draw());
        } catch (...) {
            promise.set_exception(std::current_exception());
        }
    }
    return future.get();
}

void VerticalGradient(Canvas& c, std::vector<Stop> stops) {
    c.FillAll(Linear(0, 0, 0, static_cast<float>(c.Height()), std::move(stops)));
}

void StarField(Canvas& c, uint64_t seed, int count, Box area, float brightness) {
    Rng rng(seed);
    for (int i = 0; i < count; ++i) {
        float x = rng.Range(area.x0, area.x1), y = rng.Range(area.y0, area.y1);
        float size = rng.Uniform();
        // With size from 0 to 1, r runs from 0.6 to 2.4; the halo needs size above about 0.75,
        // roughly one star in four.
        float r = 0.6f + size * size * 1.8f;
        float a = brightness * (0.35f + 0.65f * rng.Uniform());
        Color tint = Mix(Rgb(0xffffff), rng.Uniform() < 0.5f ? Rgb(palette::kGold) : Rgb(palette::kLavender), 0.3f);
        if (r > 1.6f)
            c.Fill(Circle(x, y, r * 4), Radial(x, y, r * 4, {{0, WithAlpha(tint, 0.35f)}, {1, WithAlpha(tint, 0)}}), 1,
                   a);
        c.Fill(Circle(x, y, r), tint, 1.0f, a);
    }
}

Canvas DownscaledThumb(const Canvas& picture, int w, int h) { return picture.Resized(w, h); }

}  // namespace demo
