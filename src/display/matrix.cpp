/*
 * Builds transforms in place and saves them on one global stack while a pass goes down the tree.
 * Translations and rotations combine rows, so they act on a point before what the matrix already
 * does, while Scale works on columns. AllocMatrixStack must run before the first push, since the
 * stack starts with no capacity.
 */
#include "display/matrix.h"

#include <cmath>
#include <memory>

#include "base/misc.h"

namespace {

// Single-precision pi over 32768, kept as a double.
constexpr double kAngleUnit = 9.58738019e-5;

struct MatrixStack {
    std::unique_ptr<Matrix4[]> entries;
    size_t capacity = 0;
    size_t depth = 0;
};

MatrixStack g_stack;
Matrix4 g_current;
const Matrix4 g_identity;

void AngleSinCos(int32_t angle, float* s, float* c) {
    // The cast wraps the angle into one turn: -16384 becomes 49152, three quarters of a turn.
    double theta = static_cast<uint16_t>(angle) * kAngleUnit;
    *s = static_cast<float>(std::sin(theta));
    *c = static_cast<float>(std::cos(theta));
}

// row a := c * row a + s * row b, row b := c * row b - s * row a (old values on the right).
void MixRows(Matrix4* m, int a, int b, float c, float s) {
    // Both old values are read before either is written, because each new row needs the two of
    // them.
    for (int i = 0; i < 4; ++i) {
        float ra = m->At(a, i);
        float rb = m->At(b, i);
        m->At(a, i) = c * ra + s * rb;
        m->At(b, i) = c * rb - s * ra;
    }
}

int16_t TruncateTo16(float v) {
    // NaN would fail both range tests below, and casting it is undefined. Otherwise 12.9 gives 12,
    // -12.9 gives -12 and 40000 gives 32767.
    if (std::isnan(v)) return 0;
    if (v >= 32767.0f) return 32767;
    if (v <= -32768.0f) return -32768;
    return static_cast<int16_t>(std::trunc(v));
}

}  // namespace

void Matrix4::Translate(float x, float y, float z) {
    for (int i = 0; i < 4; ++i) At(3, i) += x * At(0, i) + y * At(1, i) + z * At(2, i);
}

void Matrix4::RotateX(int32_t angle) {
    float s, c;
    AngleSinCos(angle, &s, &c);
    MixRows(this, 1, 2, c, s);
}

void Matrix4::RotateY(int32_t angle) {
    float s, c;
    AngleSinCos(angle, &s, &c);
    MixRows(this, 0, 2, c, -s);
}

void Matrix4::RotateZ(int32_t angle) {
    float s, c;
    AngleSinCos(angle, &s, &c);
    MixRows(this, 0, 1, c, s);
}

void Matrix4::Rotate(int32_t a, int32_t b, int32_t c) {
    // A point meets these in reverse order: Z first, then X, then Y.
    RotateY(b);
    RotateX(a);
    RotateZ(c);
}

void Matrix4::Scale(float x, float y, float z) {
    // On an identity turned a quarter about Z, Scale(2, 1, 1) stretches the local y axis, because
    // that axis now lies along output x.
    for (int r = 0; r < 3; ++r) {
        At(r, 0) *= x;
        At(r, 1) *= y;
        At(r, 2) *= z;
    }
}

void TransformPoint16(const Matrix4& m, const float v[3], int16_t out[2]) {
    float x = v[0] * m.At(0, 0) + v[1] * m.At(1, 0) + v[2] * m.At(2, 0) + m.At(3, 0);
    float y = v[0] * m.At(0, 1) + v[1] * m.At(1, 1) + v[2] * m.At(2, 1) + m.At(3, 1);
    out[0] = TruncateTo16(x);
    out[1] = TruncateTo16(y);
}

const Matrix4& IdentityMatrix() { return g_identity; }
Matrix4& CurrentMatrix() { return g_current; }

void AllocMatrixStack(size_t capacity) {
    g_stack.entries = std::make_unique<Matrix4[]>(capacity);
    g_stack.capacity = capacity;
    g_stack.depth = 0;
}

void FreeMatrixStack() {
    g_stack.entries.reset();
    g_stack.capacity = 0;
    g_stack.depth = 0;
}

void PushMatrix(const Matrix4& m) {
    if (g_stack.depth >= g_stack.capacity) {
        RaiseError("display", __LINE__, 0, "MatrixStack overflow (%zu entries).", g_stack.capacity);
    }
    g_stack.entries[g_stack.depth++] = m;
}

void PopMatrix(Matrix4* m) {
    if (g_stack.depth == 0) RaiseError("display", __LINE__, 0, "MatrixStack underflow.");
    *m = g_stack.entries[--g_stack.depth];
}

void PopMatrixQuietly(Matrix4* m) noexcept {
    // MatrixScope calls this from its destructor, where an escaping exception would end the
    // program.
    if (g_stack.depth > 0) *m = g_stack.entries[--g_stack.depth];
}

size_t MatrixStackDepth() { return g_stack.depth; }
