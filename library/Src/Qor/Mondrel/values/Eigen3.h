// Qor::Eigen3, the eigenvalues and unit eigenvectors of a real symmetric
// 3x3 matrix (for example the principal axes of a point cloud): a
// Householder reduction to tridiagonal form, the QL algorithm with implicit
// shifts, and a sort into increasing order.
//
// The caller fills `mat` (row by row; only its upper triangle is read),
// calls IncreasingSort and reads the eigenvalues from `diag` with their
// eigenvectors as the columns of `mat`: column j belongs to diag[j]. Equal
// eigenvalues keep the order in which the solver found them.
#pragma once

#include "Qor/Tarvik/base/QorApi.h"

namespace Qor {

class QOR_API Eigen3 {
public:
    float mat[9] = {};
    float diag[3] = {};
    float subd[3] = {};

    float& operator()(int row, int column) { return Matrix(row, column); }
    float operator()(int row, int column) const { return mat[3 * row + column]; }
    // The i-th matrix element in row order, 0 to 8.
    float& operator[](int i) { return mat[i]; }
    float operator[](int i) const { return mat[i]; }

    // Solves and sorts. Should the QL iteration fail to converge, the values
    // it reached are sorted all the same.
    void IncreasingSort();

private:
    float& Matrix(int row, int column) { return mat[3 * row + column]; }
    void Tridiagonal();
    // True when every eigenvalue converged within 32 rounds.
    bool QLAlgorithm();
    void IncreasingSortEigen();
};

} // namespace Qor
