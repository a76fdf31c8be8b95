// The 4x4 product, inverse and determinant on SSE registers, one matrix row
// to a register, and the axis rotations of the 3x3 matrix.
//
// The inverse by cofactors: with the rows a, b, c, d, the 2x2 minors of the
// row pairs (c, d) and (a, b) are formed four at a time, for the column
// pairs (i, i+1) and (i, i+2), column numbers taken modulo 4. Each row of
// cofactors is then a signed sum of three products of a row with rotated
// minors (an expansion of the 3x3 minors along their first or last row).
// The determinant is row a dotted with its cofactors; the inverse is the
// transposed cofactor matrix times 1 / determinant.
#include "Qor/Mondrel/values/Matrix.h"

#include <cmath>
#include <xmmintrin.h>

namespace Qor {

namespace {

// Lane i of the result is lane (i + k) mod 4 of v.
template <int k>
inline __m128 Rotate(__m128 v)
{
    return _mm_shuffle_ps(v, v, _MM_SHUFFLE((k + 3) % 4, (k + 2) % 4, (k + 1) % 4, k % 4));
}

struct Minors {
    __m128 next;   // lane i: the minor of columns i and i + 1
    __m128 across; // lane i: the minor of columns i and i + 2
};

inline Minors MinorsOf(__m128 upper, __m128 lower)
{
    return {_mm_sub_ps(_mm_mul_ps(upper, Rotate<1>(lower)), _mm_mul_ps(Rotate<1>(upper), lower)),
            _mm_sub_ps(_mm_mul_ps(upper, Rotate<2>(lower)), _mm_mul_ps(Rotate<2>(upper), lower))};
}

// Lane i: the 3x3 minor without column i of the row `row` over the pair of
// rows whose 2x2 minors are given, expanded along `row`, times (-1)^i.
inline __m128 Expand(__m128 row, const Minors& m)
{
    const __m128 sum = _mm_add_ps(
        _mm_sub_ps(_mm_mul_ps(Rotate<1>(row), Rotate<2>(m.next)), _mm_mul_ps(Rotate<2>(row), Rotate<1>(m.across))),
        _mm_mul_ps(Rotate<3>(row), Rotate<1>(m.next)));
    return _mm_xor_ps(sum, _mm_setr_ps(0.0f, -0.0f, 0.0f, -0.0f));
}

inline float Dot(__m128 p, __m128 q)
{
    const __m128 products = _mm_mul_ps(p, q);
    const __m128 pairs = _mm_add_ps(products, _mm_movehl_ps(products, products));
    return _mm_cvtss_f32(_mm_add_ss(pairs, _mm_shuffle_ps(pairs, pairs, _MM_SHUFFLE(1, 1, 1, 1))));
}

inline __m128 Negate(__m128 v) { return _mm_xor_ps(v, _mm_set1_ps(-0.0f)); }

} // namespace

Matrix4 operator*(const Matrix4& a, const Matrix4& b)
{
    const __m128 b0 = _mm_loadu_ps(b.m), b1 = _mm_loadu_ps(b.m + 4);
    const __m128 b2 = _mm_loadu_ps(b.m + 8), b3 = _mm_loadu_ps(b.m + 12);
    Matrix4 p;
    for (int r = 0; r < 4; ++r) {
        const float* row = a.m + 4 * r;
        const __m128 sum = _mm_add_ps(_mm_add_ps(_mm_mul_ps(_mm_set1_ps(row[0]), b0), _mm_mul_ps(_mm_set1_ps(row[1]), b1)),
                                      _mm_add_ps(_mm_mul_ps(_mm_set1_ps(row[2]), b2), _mm_mul_ps(_mm_set1_ps(row[3]), b3)));
        _mm_storeu_ps(p.m + 4 * r, sum);
    }
    return p;
}

Matrix4& Matrix4::Invert()
{
    const __m128 a = _mm_loadu_ps(m), b = _mm_loadu_ps(m + 4);
    const __m128 c = _mm_loadu_ps(m + 8), d = _mm_loadu_ps(m + 12);
    const Minors lower = MinorsOf(c, d), upper = MinorsOf(a, b);
    __m128 ca = Expand(b, lower);
    __m128 cb = Negate(Expand(a, lower));
    __m128 cc = Expand(d, upper);
    __m128 cd = Negate(Expand(c, upper));
    const __m128 scale = _mm_set1_ps(1.0f / Dot(a, ca));
    _MM_TRANSPOSE4_PS(ca, cb, cc, cd);
    _mm_storeu_ps(m, _mm_mul_ps(ca, scale));
    _mm_storeu_ps(m + 4, _mm_mul_ps(cb, scale));
    _mm_storeu_ps(m + 8, _mm_mul_ps(cc, scale));
    _mm_storeu_ps(m + 12, _mm_mul_ps(cd, scale));
    return *this;
}

float Matrix4::GetDeterminant() const
{
    const __m128 a = _mm_loadu_ps(m), b = _mm_loadu_ps(m + 4);
    return Dot(a, Expand(b, MinorsOf(_mm_loadu_ps(m + 8), _mm_loadu_ps(m + 12))));
}

Matrix3 Matrix3::RotationX(float angle)
{
    const float c = std::cos(angle), s = std::sin(angle);
    return Matrix3({1, 0, 0}, {0, c, s}, {0, -s, c});
}

Matrix3 Matrix3::RotationY(float angle)
{
    const float c = std::cos(angle), s = std::sin(angle);
    return Matrix3({c, 0, -s}, {0, 1, 0}, {s, 0, c});
}

Matrix3 Matrix3::RotationZ(float angle)
{
    const float c = std::cos(angle), s = std::sin(angle);
    return Matrix3({c, s, 0}, {-s, c, 0}, {0, 0, 1});
}

} // namespace Qor
