#include "lukernels.h"

#include <cmath>
#include <utility>

namespace {

// The three steps, written once for any matrix type that reads as m[r][c]: the separately
// allocated rows of allocMatrix and the fixed 3 x 3 arrays of luSolve3 run the very same
// operations in the same order.

template <typename In, typename Out> void decompose(int n, const In &a, Out &l, Out &u, int *perm)
{
    // Doolittle elimination on a copy in l, which serves as the work matrix w.
    Out &w = l;
    for (int r = 0; r < n; ++r) {
        perm[r] = r;
        for (int c = 0; c < n; ++c)
            w[r][c] = a[r][c];
    }

    for (int i = 0; i < n; ++i) {
        // Partial pivoting: the largest magnitude in column i; on a tie the first row wins.
        int best = i;
        double bestMagnitude = std::fabs(w[perm[i]][i]);
        for (int k = i + 1; k < n; ++k) {
            const double magnitude = std::fabs(w[perm[k]][i]);
            if (magnitude > bestMagnitude) {
                bestMagnitude = magnitude;
                best = k;
            }
        }
        std::swap(perm[i], perm[best]);

        const double *const pivotRow = w[perm[i]];
        // A zero pivot means a singular system: divide by 1 and let the back substitution
        // meet the zero on the diagonal of u.
        const double p = pivotRow[i] == 0 ? 1.0 : pivotRow[i];
        for (int k = i + 1; k < n; ++k) {
            double *const row = w[perm[k]];
            const double m = row[i] / p;
            row[i] = m;
            for (int j = i + 1; j < n; ++j)
                row[j] -= m * pivotRow[j];
        }
    }

    // Split: the multipliers stay in l below a unit diagonal, the rest goes to u.
    for (int j = 0; j < n; ++j) {
        const int r = perm[j];
        for (int c = 0; c < n; ++c) {
            if (c < j) {
                u[r][c] = 0;
            } else {
                u[r][c] = w[r][c];
                w[r][c] = 0;
            }
        }
        w[r][j] = 1;
    }
}

template <typename Matrix> void forward(int n, const Matrix &l, const double *b, double *y, const int *perm)
{
    for (int r = 0; r < n; ++r)
        y[r] = b[r];
    for (int i = 0; i < n - 1; ++i) {
        const int r = perm[i];
        y[r] = y[r] / l[r][i];
        for (int k = i + 1; k < n; ++k)
            y[perm[k]] -= y[r] * l[perm[k]][i];
    }
}

template <typename Matrix> void backward(int n, const Matrix &u, const double *y, double *x, const int *perm)
{
    for (int r = 0; r < n; ++r)
        x[r] = y[r];
    for (int c = n - 1; c >= 0; --c) {
        const int r = perm[c];
        x[r] = x[r] / u[r][c];
        for (int j = c - 1; j >= 0; --j)
            x[perm[j]] -= x[r] * u[perm[j]][c];
    }
}

} // namespace

double **allocMatrix(int n)
{
    double **m = new double *[n];
    for (int r = 0; r < n; ++r)
        m[r] = new double[n]();
    return m;
}

void freeMatrix(int n, double **m)
{
    for (int r = 0; r < n; ++r)
        delete[] m[r];
    delete[] m;
}

void luDecomp(int n, double *const *a, double **l, double **u, int *perm)
{
    decompose(n, a, l, u, perm);
}

void luForward(int n, double *const *l, const double *b, double *y, const int *perm)
{
    forward(n, l, b, y, perm);
}

void luBackward(int n, double *const *u, const double *y, double *x, const int *perm)
{
    backward(n, u, y, x, perm);
}

QVector<double> luSolve(int n, double *const *a, const double *b)
{
    double **l = allocMatrix(n);
    double **u = allocMatrix(n);
    double *y = new double[n];
    double *x = new double[n];
    int *perm = new int[n];

    luDecomp(n, a, l, u, perm);
    luForward(n, l, b, y, perm);
    luBackward(n, u, y, x, perm);

    QVector<double> solution(n);
    for (int k = 0; k < n; ++k)
        solution[k] = x[perm[k]];

    delete[] perm;
    delete[] x;
    delete[] y;
    freeMatrix(n, u);
    freeMatrix(n, l);
    return solution;
}
