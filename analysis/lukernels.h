#ifndef LUKERNELS_H
#define LUKERNELS_H

#include <QVector>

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

#endif
