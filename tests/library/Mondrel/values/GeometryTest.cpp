// Geometry values: rectangle edges, the 4x4 product, inverse and
// determinant (against a double-precision elimination on random matrices),
// and the barycentric weights of a line against a triangle.
#include "Qor/Mondrel/values/BaryCentric.h"
#include "Qor/Mondrel/values/Matrix.h"
#include "Qor/Tarvik/base/Range.h"
#include "Qor/Tarvik/base/Rect.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <utility>

using namespace Qor;

namespace {

// Fills the sixteen elements in row order, so the first four values form row 0.
Matrix4 FromRows(std::initializer_list<float> values)
{
    Matrix4 m;
    int i = 0;
    for (float v : values)
        m[i++] = v;
    return m;
}

// Gauss-Jordan with partial pivoting in double precision, and the
// determinant along the way.
std::pair<Matrix4, double> Reference(const Matrix4& in)
{
    // Each row holds the input on the left and the identity on the right. Once the left half is
    // reduced to the identity, the right half is the inverse.
    double a[4][8];
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 8; ++c)
            a[r][c] = c < 4 ? in(r, c) : (c - 4 == r ? 1 : 0);
    double det = 1;
    for (int c = 0; c < 4; ++c) {
        int pivot = c;
        // Partial pivoting: from row c down, the row with the largest magnitude in column c
        // becomes the pivot.
        for (int r = c + 1; r < 4; ++r)
            if (std::fabs(a[r][c]) > std::fabs(a[pivot][c]))
                pivot = r;
        if (pivot != c) {
            std::swap(a[pivot], a[c]);
            // A row swap flips the sign of the determinant.
            det = -det;
        }
        // The determinant is the product of the pivots, each taken before its row is scaled to 1.
        // For diag(2, 4, 5, 10) that product is 400.
        det *= a[c][c];
        const double k = 1 / a[c][c];
        for (int j = 0; j < 8; ++j)
            a[c][j] *= k;
        for (int r = 0; r < 4; ++r)
            if (r != c) {
                // Column c is cleared in every other row, above as well as below, so the left half
                // reaches the identity with no back substitution.
                const double f = a[r][c];
                for (int j = 0; j < 8; ++j)
                    a[r][j] -= f * a[c][j];
            }
    }
    Matrix4 out;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            out(r, c) = float(a[r][c + 4]);
    return {out, det};
}

void ExpectMatrixNear(const Matrix4& got, const Matrix4& want, float tolerance)
{
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(got[i], want[i], tolerance) << "element " << i;
}

} // namespace

TEST(Rect, EdgesAreIncluded)
{
    // Rect takes x, y, width and height, and Right and Bottom give the last covered pixel: 5 + 1 -
    // 1 = 5 and 7 + 1 - 1 = 7.
    const Rect r(5, 7, 1, 1);
    EXPECT_EQ(r.Right(), 5);
    EXPECT_EQ(r.Bottom(), 7);
    EXPECT_FALSE(r.IsEmpty());
    // A zero or negative width or height makes the rectangle empty.
    EXPECT_TRUE(Rect(5, 7, 0, 3).IsEmpty());
    EXPECT_TRUE(Rect(5, 7, 3, -1).IsEmpty());
    // No overflow at the far end of the coordinates.
    EXPECT_EQ(Rect(INT32_MAX, 0, INT32_MAX, 1).Right(), 2 * std::int64_t(INT32_MAX) - 1);
    const Range<float> range{2.5f, -1.0f}; // nothing orders the ends
    EXPECT_EQ(range.min, 2.5f);
    EXPECT_EQ(range.max, -1.0f);
}

TEST(Matrix4, InvertsAndMeasuresTheReferenceMatrices)
{
    // A default Matrix4 is the identity, with a determinant of exactly 1.
    Matrix4 identity;
    EXPECT_EQ(identity.GetDeterminant(), 1.0f);
    // Invert works in place and returns the matrix itself.
    EXPECT_EQ(&identity.Invert(), &identity);
    EXPECT_EQ(identity, Matrix4::Identity());

    Matrix4 diagonal = FromRows({2, 0, 0, 0, 0, 4, 0, 0, 0, 0, 5, 0, 0, 0, 0, 10});
    EXPECT_FLOAT_EQ(diagonal.GetDeterminant(), 400);
    diagonal.Invert();
    ExpectMatrixNear(diagonal, FromRows({0.5f, 0, 0, 0, 0, 0.25f, 0, 0, 0, 0, 0.2f, 0, 0, 0, 0, 0.1f}), 1e-7f);

    // Small whole numbers with two equal rows: exactly singular, and the
    // inverse is not finite.
    Matrix4 singular = FromRows({1, 2, 3, 4, 5, 6, 7, 8, 1, 2, 3, 4, 2, 0, 1, 3});
    EXPECT_EQ(singular.GetDeterminant(), 0.0f);
    // Invert still runs on a singular matrix; the test only requires at least one element to come
    // out non-finite.
    singular.Invert();
    bool finite = true;
    for (float v : singular.m)
        finite = finite && std::isfinite(v);
    EXPECT_FALSE(finite);

    // A translation after a rotation: the classic rigid transform.
    const float c = std::cos(0.5f), s = std::sin(0.5f);
    // Each row is the image of an axis, and the last row holds the translation (3, -2, 7).
    Matrix4 rigid = FromRows({c, s, 0, 0, -s, c, 0, 0, 0, 0, 1, 0, 3, -2, 7, 1});
    const Matrix4 start = rigid;
    EXPECT_NEAR(rigid.GetDeterminant(), 1.0f, 1e-6f);
    rigid.Invert();
    // The inverse transposes the rotation and undoes the translation through it. The last row is
    // -(3, -2, 7) times the transposed rotation, which gives -3c + 2s, 3s + 2c and -7.
    ExpectMatrixNear(rigid, FromRows({c, -s, 0, 0, s, c, 0, 0, 0, 0, 1, 0, -3 * c + 2 * s, 3 * s + 2 * c, -7, 1}),
                     1e-6f);
    ExpectMatrixNear(start * rigid, Matrix4::Identity(), 1e-6f);
    rigid.Invert();
    ExpectMatrixNear(rigid, start, 1e-6f);
}

TEST(Matrix4, AgreesWithEliminationOnRandomMatrices)
{
    // A fixed seed keeps the 500 matrices the same on every run.
    std::mt19937 random(2024);
    std::uniform_real_distribution<float> element(-4, 4);
    int tried = 0;
    for (int round = 0; round < 500; ++round) {
        Matrix4 m;
        for (float& v : m.m)
            v = element(random);
        const auto [inverse, det] = Reference(m);
        // The tolerance is relative for determinants of magnitude above 1 and absolute below that.
        EXPECT_NEAR(m.GetDeterminant(), det, 1e-4 * std::max(1.0, std::fabs(det)));
        if (std::fabs(det) < 1)
            continue; // badly conditioned: single precision says little there
        ++tried;
        Matrix4 ours = m;
        ours.Invert();
        float scale = 0;
        for (float v : inverse.m)
            scale = std::max(scale, std::fabs(v));
        // The tolerance is scaled by the largest element of the reference inverse, so large
        // inverses are not held to an absolute bound.
        ExpectMatrixNear(ours, inverse, 1e-4f * scale);
    }
    // More than 300 of the 500 matrices must pass the determinant filter, so the skip cannot leave
    // the inverse largely untested.
    EXPECT_GT(tried, 300);
}

TEST(Matrix4, MultipliesRowVectorsFirstThenSecond)
{
    std::mt19937 random(7);
    std::uniform_real_distribution<float> element(-2, 2);
    Matrix4 a, b;
    for (int i = 0; i < 16; ++i) {
        a[i] = element(random);
        b[i] = element(random);
    }
    const Matrix4 p = a * b;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            double sum = 0;
            for (int k = 0; k < 4; ++k)
                sum += double(a(r, k)) * b(k, c);
            // Element (r, c) of a * b is row r of a times column c of b, summed here in double
            // precision.
            EXPECT_NEAR(p(r, c), sum, 1e-5);
        }
    // Rotating the X axis a quarter turn about Z, then translating it.
    Matrix4 turn = FromRows({0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
    Matrix4 move = FromRows({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 5, 6, 7, 1});
    // With row vectors multiplied on the left, turn * move turns first and then moves. Row 0, the
    // image of X, becomes (0, 1, 0), and row 3 carries the translation 5, 6.
    const Matrix4 both = turn * move;
    EXPECT_EQ(both(0, 0), 0);
    EXPECT_EQ(both(0, 1), 1);
    EXPECT_EQ(both(3, 0), 5);
    EXPECT_EQ(both(3, 1), 6);
}

TEST(Matrix3, RotatesAboutEachAxisByRows)
{
    const Matrix3 z = Matrix3::RotationZ(std::acos(-1.0f) / 2);
    // Row 0 is the image of X: a quarter turn about Z takes it to Y.
    EXPECT_NEAR(z(0, 0), 0, 1e-7f);
    EXPECT_NEAR(z(0, 1), 1, 1e-7f);
    EXPECT_NEAR(z(1, 0), -1, 1e-7f);
    const Matrix3 x = Matrix3::RotationX(0.3f), y = Matrix3::RotationY(0.3f);
    // These signs fix the handedness: RotationX has +sin at (1, 2) and RotationY has -sin at (0,
    // 2).
    EXPECT_FLOAT_EQ(x(1, 2), std::sin(0.3f));
    EXPECT_FLOAT_EQ(y(0, 2), -std::sin(0.3f));
    // Zero angles must give the identity exactly, not just nearly.
    EXPECT_EQ(Matrix3::RotationX(0) * Matrix3::RotationY(0), Matrix3::Identity());
}

TEST(BaryCentric, WeighsTheCrossingOfALine)
{
    // The triangle lies in the z = 0 plane. Each row is a line through p along d, with the weights
    // for a, b and c in x, y and z.
    const Vector3 a(0, 0, 0), b(1, 0, 0), c(0, 1, 0);
    const struct {
        Vector3 p, d, weights;
    } rows[] = {
        {{0.25f, 0.25f, 5}, {0, 0, -1}, {0.5f, 0.25f, 0.25f}},
        {{0.25f, 0.25f, 5}, {1, 0, 0}, {0, 0, 0}}, // parallel
        {{2, 0, 1}, {0, 0, -1}, {-1, 2, 0}},        // outside: not clamped
        {{0, 0, -3}, {0, 0, 2}, {1, 0, 0}},
        {{0.5f, 0.5f, 1}, {0.5f, 0, -1}, {-0.5f, 1, 0.5f}}, // crosses at (1, 0.5, 0)
    };
    for (const auto& row : rows) {
        // In the first row the line meets the plane at (0.25, 0.25, 0), so b and c weigh 0.25 each
        // and a takes the rest, 0.5. In the third row it meets at (2, 0, 0), which is -1 times a
        // plus 2 times b.
        const Vector3 w = GetBaryCentricWeights(a, b, c, row.p, row.d);
        EXPECT_NEAR(w.x, row.weights.x, 1e-6f);
        EXPECT_NEAR(w.y, row.weights.y, 1e-6f);
        EXPECT_NEAR(w.z, row.weights.z, 1e-6f);
    }
    // A degenerate triangle gives no weights.
    EXPECT_EQ(GetBaryCentricWeights(a, b, Vector3(2, 0, 0), Vector3(0, 0, 1), Vector3(0, 0, -1)), Vector3(0, 0, 0));
}
