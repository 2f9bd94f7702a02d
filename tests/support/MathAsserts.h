// Comparisons of D3DX vectors and matrices within a tolerance, reporting every component on failure.
#pragma once

#include "platform/d3dx9/d3dx9math.h"

#include <gtest/gtest.h>

#include <cmath>

inline ::testing::AssertionResult Near(const float* got, const float* want, int n, float tolerance)
{
    for (int i = 0; i < n; ++i) {
        if (!(std::fabs(got[i] - want[i]) <= tolerance)) {
            auto failure = ::testing::AssertionFailure() << "component " << i << " differs: got (";
            for (int j = 0; j < n; ++j)
                failure << (j ? ", " : "") << got[j];
            failure << "), want (";
            for (int j = 0; j < n; ++j)
                failure << (j ? ", " : "") << want[j];
            return failure << ")";
        }
    }
    return ::testing::AssertionSuccess();
}

inline ::testing::AssertionResult Near(const D3DXVECTOR3& got, const D3DXVECTOR3& want, float tolerance = 1e-5f)
{
    return Near(got, want, 3, tolerance);
}

inline ::testing::AssertionResult Near(const D3DXQUATERNION& got, const D3DXQUATERNION& want,
                                       float tolerance = 1e-5f)
{
    return Near(got, want, 4, tolerance);
}

inline ::testing::AssertionResult Near(const D3DXMATRIX& got, const D3DXMATRIX& want, float tolerance = 1e-5f)
{
    return Near(got, want, 16, tolerance);
}

// A rotation by yaw, pitch and roll (angles: pitch, yaw, roll) placed at position.
inline D3DXMATRIX PoseMatrix(const D3DXVECTOR3& angles, const D3DXVECTOR3& position)
{
    D3DXMATRIX m;
    D3DXMatrixRotationYawPitchRoll(&m, angles.y, angles.x, angles.z);
    m._41 = position.x;
    m._42 = position.y;
    m._43 = position.z;
    return m;
}

// The point v transformed by m, divided by w.
inline D3DXVECTOR3 Transformed(const D3DXVECTOR3& v, const D3DXMATRIX& m)
{
    D3DXVECTOR3 out;
    D3DXVec3TransformCoord(&out, &v, &m);
    return out;
}
