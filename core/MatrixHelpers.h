// Matrix and vector helpers beside the D3DX maths: row vectors, translation in the fourth row.
#pragma once

#include "platform/d3dx9/d3dx9math.h"

// matrix = matrix x rotation about axis, turning the basis but keeping the translation.
void MatrixRotateAxisKeepPosition(D3DXMATRIX& matrix, const D3DXVECTOR3& axis, float angle);

// Turns the first and third rows about the y axis: matrix = rotation about y x matrix.
void MatrixRotateBasisY(D3DXMATRIX& matrix, float angle);

// The inverse of an affine matrix whose basis rows are mutually orthogonal, each of any length. A
// zero basis row makes out the identity and gives false. out may be in.
bool MatrixInverseOrthogonal(D3DXMATRIX& out, const D3DXMATRIX& in);

// Sets the basis rows, keeping the translation: row 2 = forward, row 1 = up made orthogonal to it,
// row 0 = row 1 x row 2, all of unit length. When up is (nearly) along forward the world y axis takes
// its place, then the world z axis. Returns 0, changing nothing, for a forward shorter than 1e-6 or
// when no up can be found; else 1.
int MatrixSetBasis(D3DXMATRIX& matrix, const D3DXVECTOR3& forward, const D3DXVECTOR3& up);

// out = inverse of matrix (out may be matrix). A singular matrix leaves out as it was and gives false.
bool MatrixInverseTo(const D3DXMATRIX& matrix, D3DXMATRIX& out);

void Vec3TransformCoordInPlace(D3DXVECTOR3& v, const D3DXMATRIX& matrix);
void Vec3TransformCoordTo(const D3DXVECTOR3& v, D3DXVECTOR3& out, const D3DXMATRIX& matrix);

// dst = src / |src|; dst is left as it was when src is zero.
void Vec3Normalize(const D3DXVECTOR3& src, D3DXVECTOR3& dst);
