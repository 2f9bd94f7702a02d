// A growable array of 4 x 4 matrices.
#pragma once

#include "core/DynArray.h"
#include "platform/d3dx9/d3dx9math.h"

class MatrixArray : public DynArray<D3DXMATRIX> {};
