#ifndef LUKERNELS_H
#define LUKERNELS_H

#include <QVector>

#include <cmath>
#include <utility>

// A small dense solver: LU decomposition with row pivoting through a permutation
// vector (rows never move in memory), forward and back substitution. Element [r][c]
// is column c of storage row r; perm[i] is the storage row playing logical row i.

double **allocMatrix(int n);
void freeMatrix(int n, double **m);

void luDecomp(int n, double *const *a, double **l, double **u, int *perm);
void luForward(int n, double *const *l, const double *b, double *y, const int *perm);
void luBackward(int n, double *const *u, const double *y, double *x, const int *perm);

// Allocates the work storage, decomposes, substitutes and frees; returns the n solution
// components in logical order (component k = x[perm[k]]).
QVector<double> luSolve(int n, double *const *a, const double *b);

// luSolve of a 3 x 3 system on the stack: the same operations in the same order, hence
// the same solution to the last bit, without allocating. For the per-pixel solutions of
// the valence map, which solve a million systems in a row.
inline void luSolve3(const double (&a)[3][3], const double (&b)[3], double (&solution)[3]);

inline void luSolve3(const double (&a)[3][3], const double (&b)[3], double (&solution)[3])
{
    // The three steps above for n = 3, written out. The permutation is carried out on the
    // rows themselves, each with its own right-hand side (b is indexed by equation, which
    // travels with its row): row i here is logical row i there, and every number goes
    // through the same operations in the same order.
    struct Row
    {
        double c0, c1, c2, rhs;
    };
    Row r0{a[0][0], a[0][1], a[0][2], b[0]};
    Row r1{a[1][0], a[1][1], a[1][2], b[1]};
    Row r2{a[2][0], a[2][1], a[2][2], b[2]};

    // Column 0: the largest magnitude, the first on a tie, becomes the pivot row.
    double bestMagnitude = std::fabs(r0.c0);
    int best = 0;
    if (std::fabs(r1.c0) > bestMagnitude) {
        bestMagnitude = std::fabs(r1.c0);
        best = 1;
    }
    if (std::fabs(r2.c0) > bestMagnitude)
        best = 2;
    if (best == 1)
        std::swap(r0, r1);
    else if (best == 2)
        std::swap(r0, r2);
    const double p0 = r0.c0 == 0 ? 1.0 : r0.c0;
    double m = r1.c0 / p0;
    r1.c0 = m;
    r1.c1 -= m * r0.c1;
    r1.c2 -= m * r0.c2;
    m = r2.c0 / p0;
    r2.c0 = m;
    r2.c1 -= m * r0.c1;
    r2.c2 -= m * r0.c2;

    // Column 1.
    if (std::fabs(r2.c1) > std::fabs(r1.c1))
        std::swap(r1, r2);
    const double p1 = r1.c1 == 0 ? 1.0 : r1.c1;
    m = r2.c1 / p1;
    r2.c1 = m;
    r2.c2 -= m * r1.c2;

    // Forward substitution through the unit lower factor (multipliers r1.c0, r2.c0, r2.c1).
    constexpr double kUnitDiagonal = 1.0;
    double y0 = r0.rhs;
    double y1 = r1.rhs;
    double y2 = r2.rhs;
    y0 = y0 / kUnitDiagonal;
    y1 -= y0 * r1.c0;
    y2 -= y0 * r2.c0;
    y1 = y1 / kUnitDiagonal;
    y2 -= y1 * r2.c1;

    // Back substitution through the upper factor (r0.c0..c2, r1.c1..c2, r2.c2).
    double x0 = y0;
    double x1 = y1;
    double x2 = y2;
    x2 = x2 / r2.c2;
    x1 -= x2 * r1.c2;
    x0 -= x2 * r0.c2;
    x1 = x1 / r1.c1;
    x0 -= x1 * r0.c1;
    x0 = x0 / r0.c0;

    solution[0] = x0;
    solution[1] = x1;
    solution[2] = x2;
}

#endif
