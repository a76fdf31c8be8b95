// Qor::Quaternion, the rotation value of the kernel services: x, y and z
// are the vector part and w the scalar part. A rotation by the angle t
// about the unit axis u is (u sin(t/2), cos(t/2)); the identity is
// (0, 0, 0, 1). Matrices follow the row convention of Matrix.h.
//
// Angles are in radians. Everything computes in single precision and no
// operation checks its arguments. GetEulerAngles and Set from three angles
// invert each other for a Y angle strictly between -pi/2 and pi/2: the
// configuration tree stores a quaternion as its three angles.
#pragma once

#include "Qor/Mondrel/values/Matrix.h"
#include "Qor/Mondrel/values/Vector.h"
#include "Qor/Tarvik/base/QorApi.h"

namespace Qor {

struct QOR_API Quaternion {
    float x = 0;
    float y = 0;
    float z = 0;
    float w = 1;

    constexpr Quaternion() = default;
    constexpr Quaternion(float x, float y, float z, float w) : x(x), y(y), z(z), w(w) {}

    // The rotation about X by ax, then about Y by ay, then about Z by az,
    // all about the fixed axes: the product qz * qy * qx.
    void Set(float ax, float ay, float az);
    // The rotation of a matrix whose rows are the images of the axes; the
    // result is normalised.
    void Set(const Matrix3& m);

    // The blend of a and b along the shorter great arc at t (not clamped),
    // not normalised again; near-equal rotations blend linearly.
    Quaternion& Slerp(const Quaternion& a, const Quaternion& b, float t);
    // One first-order step by the angular velocity omega, given in the
    // fixed frame, over dt; not normalised afterwards.
    Quaternion& Update(const Vector3& omega, float dt);
    // The angles about X, Y and Z that Set would take to make this rotation.
    Vector3 GetEulerAngles() const;

    // Frames from one axis and a hint: the axis is normalised (it must not
    // be zero), a second axis is its cross product with the hint, and when
    // that is 0.0001 long or less fixed fallback axes are taken as they are.
    Quaternion& SetXAxis(const Vector3& axis, const Vector3& hint);
    Quaternion& SetYAxis(const Vector3& axis, const Vector3& hint);
    Quaternion& SetZAxis(const Vector3& axis, const Vector3& hint);
    // The view direction becomes the negative Z axis, with the up vector
    // roughly along Y.
    Quaternion& SetViewVector(const Vector3& view, const Vector3& up);

    friend constexpr bool operator==(const Quaternion&, const Quaternion&) = default;
    // The Hamilton product: p * q rotates by q first and then by p.
    friend constexpr Quaternion operator*(const Quaternion& p, const Quaternion& q)
    {
        return {p.w * q.x + q.w * p.x + (p.y * q.z - p.z * q.y), p.w * q.y + q.w * p.y + (p.z * q.x - p.x * q.z),
                p.w * q.z + q.w * p.z + (p.x * q.y - p.y * q.x), p.w * q.w - (p.x * q.x + p.y * q.y + p.z * q.z)};
    }
};

} // namespace Qor
