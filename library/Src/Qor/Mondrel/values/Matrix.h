// The kernel services' 3x3 and 4x4 matrices of single-precision numbers,
// stored row by row: element (row r, column c) is m[3r + c] or m[4r + c].
// A rotation holds the images of the X, Y and Z axes in its rows 0, 1 and 2,
// so a row vector is transformed as the row times the matrix, and the
// product A * B applies A first and then B.
//
// Invert and GetDeterminant give the same results whether rows or columns
// are taken as the axes. Invert does not test for a zero determinant: a
// singular matrix yields infinite or undefined elements.
#pragma once

#include "Qor/Mondrel/values/Vector.h"
#include "Qor/Tarvik/base/QorApi.h"

namespace Qor {

struct QOR_API Matrix3 {
    float m[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};

    constexpr Matrix3() = default;
    constexpr Matrix3(const Vector3& row0, const Vector3& row1, const Vector3& row2)
        : m{row0.x, row0.y, row0.z, row1.x, row1.y, row1.z, row2.x, row2.y, row2.z}
    {
    }

    constexpr float& operator()(int row, int column) { return m[3 * row + column]; }
    constexpr float operator()(int row, int column) const { return m[3 * row + column]; }
    constexpr float& operator[](int i) { return m[i]; }
    constexpr float operator[](int i) const { return m[i]; }

    static constexpr Matrix3 Identity() { return Matrix3(); }
    // The rotations by an angle about the three axes.
    static Matrix3 RotationX(float angle);
    static Matrix3 RotationY(float angle);
    static Matrix3 RotationZ(float angle);

    friend constexpr bool operator==(const Matrix3&, const Matrix3&) = default;
    friend constexpr Matrix3 operator*(const Matrix3& a, const Matrix3& b)
    {
        Matrix3 p;
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                p(r, c) = a(r, 0) * b(0, c) + a(r, 1) * b(1, c) + a(r, 2) * b(2, c);
        return p;
    }
};

struct QOR_API Matrix4 {
    float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

    constexpr float& operator()(int row, int column) { return m[4 * row + column]; }
    constexpr float operator()(int row, int column) const { return m[4 * row + column]; }
    constexpr float& operator[](int i) { return m[i]; }
    constexpr float operator[](int i) const { return m[i]; }

    static constexpr Matrix4 Identity() { return Matrix4(); }

    // Replaces the matrix by its inverse, by cofactors over the determinant.
    Matrix4& Invert();
    float GetDeterminant() const;

    friend constexpr bool operator==(const Matrix4&, const Matrix4&) = default;
    friend QOR_API Matrix4 operator*(const Matrix4& a, const Matrix4& b);
};

QOR_API Matrix4 operator*(const Matrix4& a, const Matrix4& b);

} // namespace Qor
