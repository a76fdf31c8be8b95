// The symmetric 3x3 eigen solver: the reference inputs with their vector
// signs, the upper triangle as the only input, and random symmetric
// matrices checked through A v = lambda v.
#include "Qor/Mondrel/values/Eigen3.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

using namespace Qor;

namespace {

// Fills the nine elements row by row through operator[] and then calls IncreasingSort. That is the
// only call made before the tests read diag and the columns, so it both finds the eigenpairs and
// orders them.
Eigen3 Solve(std::initializer_list<float> rows)
{
    Eigen3 e;
    int i = 0;
    for (float v : rows)
        e[i++] = v;
    e.IncreasingSort();
    return e;
}

// Eigenvectors are read as columns: element (row, column) of the solved matrix is component row of
// eigenvector column.
void ExpectColumn(const Eigen3& e, int column, float x, float y, float z)
{
    EXPECT_NEAR(e(0, column), x, 1e-4f) << "column " << column;
    EXPECT_NEAR(e(1, column), y, 1e-4f) << "column " << column;
    EXPECT_NEAR(e(2, column), z, 1e-4f) << "column " << column;
}

} // namespace

TEST(Eigen3, SolvesTheReferenceMatrices)
{
    // The diagonal values 3, 1, 2 come out as 1, 2, 3, so the vectors are the axes in sorted
    // order: 1 belongs to Y, 2 to Z and 3 to X.
    const Eigen3 diagonal = Solve({3, 0, 0, 0, 1, 0, 0, 0, 2});
    EXPECT_FLOAT_EQ(diagonal.diag[0], 1);
    EXPECT_FLOAT_EQ(diagonal.diag[1], 2);
    EXPECT_FLOAT_EQ(diagonal.diag[2], 3);
    ExpectColumn(diagonal, 0, 0, 1, 0);
    ExpectColumn(diagonal, 1, 0, 0, 1);
    ExpectColumn(diagonal, 2, 1, 0, 0);

    const Eigen3 corners = Solve({2, 0, 1, 0, 2, 0, 1, 0, 2});
    EXPECT_NEAR(corners.diag[0], 1, 1e-5f);
    EXPECT_NEAR(corners.diag[1], 2, 1e-5f);
    EXPECT_NEAR(corners.diag[2], 3, 1e-5f);
    // 0.7071 is 1/sqrt(2). Eigenvalue 1 goes with X minus Z and eigenvalue 3 with X plus Z, and
    // the expected values pin the sign of each vector as well as its direction.
    ExpectColumn(corners, 0, 0.7071f, 0, -0.7071f);
    ExpectColumn(corners, 1, 0, 1, 0);
    ExpectColumn(corners, 2, 0.7071f, 0, 0.7071f);

    // A repeated eigenvalue keeps the order in which it was found.
    const Eigen3 repeated = Solve({2, 1, 0, 1, 2, 0, 0, 0, 3});
    EXPECT_NEAR(repeated.diag[0], 1, 1e-5f);
    EXPECT_NEAR(repeated.diag[1], 3, 1e-5f);
    EXPECT_NEAR(repeated.diag[2], 3, 1e-5f);
    ExpectColumn(repeated, 0, 0.7071f, -0.7071f, 0);
    ExpectColumn(repeated, 1, 0.7071f, 0.7071f, 0);
    ExpectColumn(repeated, 2, 0, 0, 1);
}

TEST(Eigen3, ReadsOnlyTheUpperTriangle)
{
    const Eigen3 mirrored = Solve({2, 0, 1, 0, 2, 0, 1, 0, 2});
    // The lower triangle holds 55, -9 and 3 instead of the mirrored values, yet every result
    // matches exactly.
    const Eigen3 lopsided = Solve({2, 0, 1, 55, 2, 0, -9, 3, 2});
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(lopsided.diag[i], mirrored.diag[i]);
    // After solving, the nine elements hold the eigenvectors, so this also shows that the values
    // below the diagonal are fully overwritten.
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(lopsided[i], mirrored[i]);
}

TEST(Eigen3, IndexesTheMatrixByRowsAndCopiesWhole)
{
    Eigen3 e;
    for (int i = 0; i < 9; ++i)
        e[i] = float(i);
    e.diag[1] = 42;
    EXPECT_EQ(e[4], 4.0f); // element (1, 1), not an eigenvalue
    // Indexing is row-major: (1, 2) is element 1 * 3 + 2 = 5, and (2, 0) below is element 6.
    EXPECT_EQ(e(1, 2), 5.0f);
    e(2, 0) = -1;
    EXPECT_EQ(e[6], -1.0f);
    // The copy must carry both the matrix elements and diag.
    const Eigen3 copy = e;
    EXPECT_EQ(copy(2, 0), -1.0f);
    EXPECT_EQ(copy.diag[1], 42.0f);
}

TEST(Eigen3, FindsEigenpairsOfRandomSymmetricMatrices)
{
    // A fixed seed keeps the 1000 matrices the same on every run.
    std::mt19937 random(3);
    std::uniform_real_distribution<float> element(-5, 5);
    for (int round = 0; round < 1000; ++round) {
        float a[3][3];
        for (int r = 0; r < 3; ++r)
            for (int c = r; c < 3; ++c)
                a[r][c] = a[c][r] = element(random);
        if (round % 5 == 0)
            a[0][2] = a[2][0] = 0; // the already tridiagonal road
        Eigen3 e;
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                e(r, c) = a[r][c];
        e.IncreasingSort();
        EXPECT_LE(e.diag[0], e.diag[1]);
        EXPECT_LE(e.diag[1], e.diag[2]);
        for (int j = 0; j < 3; ++j) {
            float length = 0;
            for (int r = 0; r < 3; ++r) {
                float av = 0;
                for (int k = 0; k < 3; ++k)
                    av += a[r][k] * e(k, j);
                // Checks A v = lambda v for column j, row by row, against the original matrix a,
                // using an absolute tolerance for elements drawn from -5 to 5.
                EXPECT_NEAR(av, e.diag[j] * e(r, j), 2e-4f) << "round " << round;
                length += e(r, j) * e(r, j);
            }
            // Each eigenvector must also have unit length, which A v = lambda v alone does not
            // require.
            EXPECT_NEAR(length, 1, 1e-5f);
        }
    }
}
