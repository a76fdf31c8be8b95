// The three steps of the symmetric 3x3 solver. In the tridiagonal form diag
// holds the diagonal and subd the sub-diagonal, subd[2] always 0; `mat`
// accumulates the rotations, so that at the end its columns are the
// eigenvectors.
#include "Qor/Mondrel/values/Eigen3.h"

#include <cmath>
#include <utility>

namespace Qor {

// The order is required: Tridiagonal overwrites mat with its reflection, QLAlgorithm multiplies
// its rotations into it, and the sort permutes the finished columns. The convergence result is
// dropped.
void Eigen3::IncreasingSort()
{
    Tridiagonal();
    QLAlgorithm();
    IncreasingSortEigen();
}

void Eigen3::Tridiagonal()
{
    // Only the upper-triangle elements 0, 1, 2, 4, 5 and 8 are read.
    const float a00 = mat[0], a01 = mat[1], a02 = mat[2];
    const float a11 = mat[4], a12 = mat[5], a22 = mat[8];
    diag[0] = a00;
    subd[2] = 0;
    // With a02 zero the matrix is already tridiagonal, so no reflection is needed and the
    // eigenvectors start from the identity.
    if (a02 == 0) {
        diag[1] = a11;
        diag[2] = a22;
        subd[0] = a01;
        subd[1] = a12;
        const float identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
        for (int i = 0; i < 9; ++i)
            mat[i] = identity[i];
        return;
    }
    // The reflection in the (1, 2) plane zeroes a02. For example, a01 = 3 and a02 = 4 give length
    // 5, u = 0.6, v = 0.8 and subd[0] = 5. The length cannot be zero because a02 is not.
    const float length = std::sqrt(a01 * a01 + a02 * a02);
    const float u = a01 / length, v = a02 / length;
    const float q = 2 * u * a12 + v * (a22 - a11);
    diag[1] = a11 + v * q;
    diag[2] = a22 - v * q;
    subd[0] = length;
    subd[1] = a12 - u * q;
    const float reflection[9] = {1, 0, 0, 0, u, v, 0, v, -u};
    for (int i = 0; i < 9; ++i)
        mat[i] = reflection[i];
}

bool Eigen3::QLAlgorithm()
{
    constexpr int kRounds = 32;
    for (int i0 = 0; i0 < 3; ++i0) {
        bool converged = false;
        for (int round = 0; round < kRounds; ++round) {
            int i2 = i0;
            // This finds the first i2 whose sub-diagonal adds nothing to its neighbours'
            // magnitudes in float. If there is none, the loop stops at 2, where subd[2] is always
            // 0.
            for (; i2 <= 1; ++i2) {
                const float sum = std::fabs(diag[i2]) + std::fabs(diag[i2 + 1]);
                if (std::fabs(subd[i2]) + sum == sum)
                    break;
            }
            if (i2 == i0) {
                converged = true;
                break;
            }

            // The shift comes from the 2x2 block at i0. Picking g - r or g + r by the sign of g
            // keeps the divisor large and avoids cancellation.
            float g = (diag[i0 + 1] - diag[i0]) / (2 * subd[i0]);
            float r = std::sqrt(g * g + 1);
            g = diag[i2] - diag[i0] + subd[i0] / (g < 0 ? g - r : g + r);
            float sine = 1, cosine = 1, p = 0;
            for (int i3 = i2 - 1; i3 >= i0; --i3) {
                float f = sine * subd[i3];
                const float b = cosine * subd[i3];
                // Dividing by the larger of f and g keeps the ratio at most 1, so the squared
                // ratio cannot overflow.
                if (std::fabs(f) >= std::fabs(g)) {
                    cosine = g / f;
                    r = std::sqrt(cosine * cosine + 1);
                    subd[i3 + 1] = f * r;
                    sine = 1 / r;
                    cosine *= sine;
                } else {
                    sine = f / g;
                    r = std::sqrt(sine * sine + 1);
                    subd[i3 + 1] = g * r;
                    cosine = 1 / r;
                    sine *= cosine;
                }
                g = diag[i3 + 1] - p;
                r = (diag[i3] - g) * sine + 2 * b * cosine;
                p = sine * r;
                diag[i3 + 1] = g + p;
                g = cosine * r - b;
                // The same rotation is applied to columns i3 and i3 + 1 of mat, accumulating the
                // eigenvectors.
                for (int k = 0; k < 3; ++k) {
                    f = Matrix(k, i3 + 1);
                    Matrix(k, i3 + 1) = sine * Matrix(k, i3) + cosine * f;
                    Matrix(k, i3) = cosine * Matrix(k, i3) - sine * f;
                }
            }
            diag[i0] -= p;
            subd[i0] = g;
            subd[i2] = 0;
        }
        // The test after the last round is not made.
        if (!converged)
            return false;
    }
    return true;
}

// This is a selection sort that swaps whole columns along with their values, so column j stays
// paired with diag[j]. The strict comparison leaves equal values in place.
void Eigen3::IncreasingSortEigen()
{
    for (int i0 = 0; i0 < 2; ++i0) {
        int smallest = i0;
        for (int i1 = i0 + 1; i1 < 3; ++i1)
            if (diag[i1] < diag[smallest])
                smallest = i1;
        if (smallest == i0)
            continue;
        std::swap(diag[i0], diag[smallest]);
        for (int k = 0; k < 3; ++k)
            std::swap(Matrix(k, i0), Matrix(k, smallest));
    }
}

} // namespace Qor
