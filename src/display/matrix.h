#pragma once
#include <cstddef>
#include <cstdint>

// A 4 x 4 float matrix, row-major: m[4 * r + c]. Points are row vectors multiplied on the left,
// (x, y, z, 1) x M, so row 3 holds the translation.
struct Matrix4 {
    float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

    float& At(int row, int column) { return m[4 * row + column]; }
    float At(int row, int column) const { return m[4 * row + column]; }

    void Translate(float x, float y, float z);
    void TranslateVec(const float v[3]) { Translate(v[0], v[1], v[2]); }
    // Angles are unsigned 16-bit: 65536 is one full turn. Each rotation acts in the matrix's own coordinates.
    void RotateX(int32_t angle);
    void RotateY(int32_t angle);
    void RotateZ(int32_t angle);
    // RotateY(b), then RotateX(a), then RotateZ(c).
    void Rotate(int32_t a, int32_t b, int32_t c);
    // Scales the columns of rows 0 to 2; the translation row stays.
    void Scale(float x, float y, float z);
    void ScaleVec(const float v[3]) { Scale(v[0], v[1], v[2]); }
};

// The 2-D image of (v[0], v[1], v[2]) under m, each coordinate truncated toward zero and clamped to int16.
void TransformPoint16(const Matrix4& m, const float v[3], int16_t out[2]);

// The read-only identity and the one matrix every draw or collect pass works in.
const Matrix4& IdentityMatrix();
Matrix4& CurrentMatrix();

// The global matrix stack of the passes. Pushing past its capacity or popping it empty raises an
// ExceptionHandle instead of writing outside it.
void AllocMatrixStack(size_t capacity);
void FreeMatrixStack();
void PushMatrix(const Matrix4& m);
void PopMatrix(Matrix4* m);
size_t MatrixStackDepth();
// PopMatrix for clean-up paths: an empty stack leaves m alone instead of raising.
void PopMatrixQuietly(Matrix4* m) noexcept;

// Pushes the current matrix on construction and pops it back on every way out of a pass.
class MatrixScope {
public:
    explicit MatrixScope(Matrix4* m) : m_(m) { PushMatrix(*m); }
    ~MatrixScope() { PopMatrixQuietly(m_); }
    MatrixScope(const MatrixScope&) = delete;
    MatrixScope& operator=(const MatrixScope&) = delete;

private:
    Matrix4* m_;
};
