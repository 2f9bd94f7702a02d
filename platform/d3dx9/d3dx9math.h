// The D3DX maths: vectors, matrices, quaternions and colours.
#pragma once

#include "platform/d3dx9/math_color.h"
#include "platform/d3dx9/math_matrix.h"
#include "platform/d3dx9/math_quaternion.h"
#include "platform/d3dx9/math_vector.h"
