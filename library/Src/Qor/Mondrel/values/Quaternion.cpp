// Quaternions from and into matrices and Euler angles, the spherical blend,
// the angular-velocity step and the frames from an axis and a hint.
#include "Qor/Mondrel/values/Quaternion.h"

#include <algorithm>
#include <cmath>

namespace Qor {

namespace {

constexpr float kPi = 3.1415927f;
constexpr float kHalfPi = kPi / 2;

// Y angles this close to pi/2 count as pointing straight along the
// rotated X axis. A few units in the last place of a float there: the
// angle comes out of asin in single precision.
constexpr float kPoleTolerance = 1e-6f;

// Four-component dot product; Slerp reads its sign to choose between b and -b, which stand for the
// same rotation.
float Dot(const Quaternion& a, const Quaternion& b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }

// The frames hand these rows over as they are.
Quaternion FromRows(const Vector3& row0, const Vector3& row1, const Vector3& row2)
{
    Quaternion q;
    q.Set(Matrix3(row0, row1, row2));
    return q;
}

// A cross product this short means the axis and hint are nearly parallel, so normalising it would
// turn rounding error into an arbitrary direction; the frame functions take fixed axes instead.
constexpr float kDegenerate = 0.0001f;

} // namespace

void Quaternion::Set(const Matrix3& m)
{
    // The trace m[0] + m[4] + m[8] is 4w² - 1. For the identity it is 3, so s = 2, w = 1, and the
    // off-diagonal differences give x = y = z = 0. A trace of 0 or more keeps s at least 1, so k
    // stays small.
    const float tr = m[0] + (m[8] + m[4]);
    if (tr >= 0) {
        const float s = std::sqrt(tr + 1);
        const float k = 0.5f / s;
        w = s / 2;
        x = (m[5] - m[7]) * k;
        y = (m[6] - m[2]) * k;
        z = (m[1] - m[3]) * k;
    } else {
        // With a negative trace, w may be near 0, so this picks the largest diagonal element (m[4
        // * i] is m[0] or m[4]). Its component has the largest square root, and the other
        // components are derived from it.
        int i = m[0] >= m[4] ? 0 : 1;
        if (m[4 * i] < m[8])
            i = 2;
        if (i == 0) {
            const float s = std::sqrt(m[0] - (m[8] + m[4]) + 1);
            const float k = 0.5f / s;
            x = s / 2;
            y = (m[3] + m[1]) * k;
            z = (m[6] + m[2]) * k;
            w = (m[5] - m[7]) * k;
        } else if (i == 1) {
            const float s = std::sqrt(m[4] - (m[0] + m[8]) + 1);
            const float k = 0.5f / s;
            y = s / 2;
            z = (m[7] + m[5]) * k;
            x = (m[3] + m[1]) * k;
            w = (m[6] - m[2]) * k;
        } else {
            const float s = std::sqrt(m[8] - (m[0] + m[4]) + 1);
            const float k = 0.5f / s;
            z = s / 2;
            x = (m[6] + m[2]) * k;
            y = (m[7] + m[5]) * k;
            w = (m[1] - m[3]) * k;
        }
    }
    // Dividing by the length gives a unit quaternion even when the rows are not exactly
    // orthonormal.
    const float length = std::sqrt(x * x + y * y + z * z + w * w);
    x /= length;
    y /= length;
    z /= length;
    w /= length;
}

void Quaternion::Set(float ax, float ay, float az)
{
    Set(Matrix3::RotationX(ax) * Matrix3::RotationY(ay) * Matrix3::RotationZ(az));
}

Quaternion& Quaternion::Slerp(const Quaternion& a, const Quaternion& b, float t)
{
    // Equal inputs return a unchanged, with no rounding from the weights.
    if (a == b) {
        *this = a;
        return *this;
    }
    float d = Dot(a, b);
    Quaternion to = b;
    // Negating b moves it onto the shorter arc. For a = (0, 0, 0, 1) and b = (0, 0, 0, -1), d = -1
    // becomes 1, and the result is a.
    if (d < 0) {
        d = -d;
        to = {-b.x, -b.y, -b.z, -b.w};
    }
    float s0, s1;
    // When d is 0.999 or more (theta below about 0.045), sinTheta nears zero, so linear weights
    // replace the divisions.
    if (1 - d <= 0.001f) {
        s0 = 1 - t;
        s1 = t;
    } else {
        const float theta = std::acos(d);
        const float sinTheta = std::sin(theta);
        s0 = std::sin((1 - t) * theta) / sinTheta;
        s1 = std::sin(t * theta) / sinTheta;
    }
    // a may be this quaternion: read it whole before writing.
    const Quaternion from = a;
    x = s0 * from.x + s1 * to.x;
    y = s0 * from.y + s1 * to.y;
    z = s0 * from.z + s1 * to.z;
    w = s0 * from.w + s1 * to.w;
    return *this;
}

Quaternion& Quaternion::Update(const Vector3& omega, float dt)
{
    // The spin is omega as a pure quaternion times this one. For the identity, omega (0, 0, 2) and
    // dt 0.1, it is (0, 0, 2, 0), giving (0, 0, 0.1, 1), which has length sqrt(1.01).
    const Quaternion spin = Quaternion(omega.x, omega.y, omega.z, 0) * *this;
    const float half = dt / 2;
    x += half * spin.x;
    y += half * spin.y;
    z += half * spin.z;
    w += half * spin.w;
    return *this;
}

Vector3 Quaternion::GetEulerAngles() const
{
    // Normalising first lets a quaternion that has drifted through Update still yield angles. For
    // a rotation by t about Y, -m02 is sin t, so ay = t.
    const float length = std::sqrt(x * x + y * y + z * z + w * w);
    const float qx = x / length, qy = y / length, qz = z / length, qw = w / length;
    const float m00 = 1 - 2 * (qy * qy + qz * qz);
    const float m01 = 2 * (qx * qy + qz * qw);
    const float m02 = 2 * (qx * qz - qy * qw);
    const float m11 = 1 - 2 * (qx * qx + qz * qz);
    const float m12 = 2 * (qy * qz + qx * qw);
    const float m22 = 1 - 2 * (qx * qx + qy * qy);
    // Rounding can carry a unit quaternion's matrix elements just past 1,
    // where asin and acos have no value.
    const float ay = std::asin(std::clamp(-m02, -1.0f, 1.0f));
    // At this pole, the X and Z rotations turn about the same axis, so X is set to 0 and the whole
    // turn is read from m11.
    if (std::fabs(ay - kHalfPi) < kPoleTolerance)
        return {0, kHalfPi, std::acos(std::clamp(m11, -1.0f, 1.0f))};
    return {std::atan2(m12, m22), ay, std::atan2(m01, m00)};
}

Quaternion& Quaternion::SetXAxis(const Vector3& axis, const Vector3& hint)
{
    const Vector3 ax = axis.Normalised();
    // For axis (1, 0, 0) and hint (0, 0, 1), ay is (0, 1, 0) and az is (0, 0, 1), which gives the
    // identity.
    Vector3 ay = Vector3::Cross(hint, ax);
    Vector3 az;
    if (ay.Length() <= kDegenerate) {
        ay = {0, 1, 0};
        az = {1, 0, 0};
    } else {
        // The hint need not be a unit vector or perpendicular to the axis, so ay is normalised.
        // The cross product of two perpendicular unit vectors is already a unit vector, so az is
        // not.
        ay = ay.Normalised();
        az = Vector3::Cross(ax, ay);
    }
    return *this = FromRows(ax, ay, az);
}

Quaternion& Quaternion::SetYAxis(const Vector3& axis, const Vector3& hint)
{
    const Vector3 ay = axis.Normalised();
    // For axis (0, 1, 0) and hint (0, 0, 1), ax is (1, 0, 0) and az is (0, 0, 1), which gives the
    // identity.
    Vector3 ax = Vector3::Cross(ay, hint);
    Vector3 az;
    if (ax.Length() <= kDegenerate) {
        ax = {1, 0, 0};
        az = {0, 1, 0};
    } else {
        ax = ax.Normalised();
        az = Vector3::Cross(ax, ay);
    }
    return *this = FromRows(ax, ay, az);
}

Quaternion& Quaternion::SetZAxis(const Vector3& axis, const Vector3& hint)
{
    const Vector3 az = axis.Normalised();
    // For axis (0, 0, 1) and hint (1, 0, 0), ay is (0, 1, 0) and ax is (1, 0, 0), which gives the
    // identity.
    Vector3 ay = Vector3::Cross(az, hint);
    Vector3 ax;
    if (ay.Length() <= kDegenerate) {
        ax = {1, 0, 0};
        ay = {0, 1, 0};
    } else {
        ay = ay.Normalised();
        ax = Vector3::Cross(ay, az);
    }
    return *this = FromRows(ax, ay, az);
}

Quaternion& Quaternion::SetViewVector(const Vector3& view, const Vector3& up)
{
    const Vector3 forward = view.Normalised();
    // For view (0, 0, -1) and up (0, 1, 0), ax is (1, 0, 0), ay is (0, 1, 0) and the Z row is (0,
    // 0, 1), which gives the identity.
    Vector3 ax = Vector3::Cross(forward, up);
    Vector3 ay;
    if (ax.Length() <= kDegenerate) {
        ax = {1, 0, 0};
        ay = {0, 1, 0};
    } else {
        ax = ax.Normalised();
        ay = Vector3::Cross(ax, forward);
    }
    return *this = FromRows(ax, ay, -forward);
}

} // namespace Qor
