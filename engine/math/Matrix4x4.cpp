/*
 * Builds, multiplies and inverts 4x4 transforms for column vectors. TRS writes rotation, scale and
 * translation straight into one matrix, the product chains such matrices, and Inverse undoes them
 * by row reduction. Results are built in locals and returned by value, so an operand may also be
 * the target of the assignment.
 */
#include "engine/math/Matrix4x4.h"

#include <cmath>

namespace ql::engine {

Matrix4x4 Matrix4x4::TRS(const Vector3& t, const Quaternion& q, const Vector3& s) {
    // The columns are the rotated scaled axes, q * (s.x, 0, 0) and so on,
    // with the rotation's products formed once for all three.
    const float x2 = q.x * 2, y2 = q.y * 2, z2 = q.z * 2;
    // These products presume a unit quaternion; another length would distort the axes.
    const float xx = q.x * x2, yy = q.y * y2, zz = q.z * z2;
    const float xy = q.x * y2, xz = q.x * z2, yz = q.y * z2;
    const float wx = q.w * x2, wy = q.w * y2, wz = q.w * z2;
    // Starts as the identity, so the bottom row stays 0, 0, 0, 1.
    Matrix4x4 r;
    r.m[0][0] = (1 - (yy + zz)) * s.x, r.m[1][0] = (xy + wz) * s.x, r.m[2][0] = (xz - wy) * s.x;
    r.m[0][1] = (xy - wz) * s.y, r.m[1][1] = (1 - (xx + zz)) * s.y, r.m[2][1] = (yz + wx) * s.y;
    r.m[0][2] = (xz + wy) * s.z, r.m[1][2] = (yz - wx) * s.z, r.m[2][2] = (1 - (xx + yy)) * s.z;
    r.m[0][3] = t.x, r.m[1][3] = t.y, r.m[2][3] = t.z;
    return r;
}

Matrix4x4 operator*(const Matrix4x4& a, const Matrix4x4& b) {
    Matrix4x4 r;
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            float sum = 0;
            for (int k = 0; k < 4; ++k)
                sum += a.m[i][k] * b.m[k][j];
            r.m[i][j] = sum;
        }
    }
    return r;
}

Matrix4x4 Matrix4x4::Inverse() const {
    // Gauss-Jordan elimination with partial pivoting, in doubles.
    double a[4][8];
    // The left half is reduced to the identity; the same row steps turn the right half into the
    // inverse.
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            a[i][j] = m[i][j];
            a[i][j + 4] = i == j ? 1.0 : 0.0;
        }
    }
    for (int col = 0; col < 4; ++col) {
        int pivot = col;
        for (int row = col + 1; row < 4; ++row) {
            // Taking the largest entry as pivot limits rounding error and gets past a zero on the
            // diagonal.
            if (std::fabs(a[row][col]) > std::fabs(a[pivot][col]))
                pivot = row;
        }
        if (std::fabs(a[pivot][col]) < 1e-12) {
            // A default matrix is the identity, so the zeros have to be written.
            Matrix4x4 zero;
            for (auto& row : zero.m)
                for (float& v : row)
                    v = 0;
            return zero;
        }
        if (pivot != col) {
            for (int j = 0; j < 8; ++j)
                std::swap(a[col][j], a[pivot][j]);
        }
        const double inv = 1.0 / a[col][col];
        for (int j = 0; j < 8; ++j)
            a[col][j] *= inv;
        // Rows above the pivot are cleared as well, so no back-substitution follows.
        for (int row = 0; row < 4; ++row) {
            if (row == col)
                continue;
            // Kept in a local because the loop overwrites this entry when j reaches col.
            const double f = a[row][col];
            for (int j = 0; j < 8; ++j)
                a[row][j] -= f * a[col][j];
        }
    }
    Matrix4x4 r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            r.m[i][j] = static_cast<float>(a[i][j + 4]);
    return r;
}

}  // namespace ql::engine
