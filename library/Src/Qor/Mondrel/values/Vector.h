// The kernel services' vectors of two, three and four single-precision
// numbers, plain values with public fields. Vector3 carries the arithmetic
// that the rotations and the barycentric weights are written in; nothing
// here checks its arguments (normalising a zero vector gives undefined
// components).
#pragma once

#include <cmath>

namespace Qor {

struct Vector2 {
    float x = 0;
    float y = 0;

    constexpr Vector2() = default;
    constexpr Vector2(float x, float y) : x(x), y(y) {}
    friend constexpr bool operator==(const Vector2&, const Vector2&) = default;
};

struct Vector3 {
    float x = 0;
    float y = 0;
    float z = 0;

    constexpr Vector3() = default;
    constexpr Vector3(float x, float y, float z) : x(x), y(y), z(z) {}

    friend constexpr bool operator==(const Vector3&, const Vector3&) = default;
    friend constexpr Vector3 operator+(const Vector3& p, const Vector3& q) { return {p.x + q.x, p.y + q.y, p.z + q.z}; }
    friend constexpr Vector3 operator-(const Vector3& p, const Vector3& q) { return {p.x - q.x, p.y - q.y, p.z - q.z}; }
    friend constexpr Vector3 operator-(const Vector3& p) { return {-p.x, -p.y, -p.z}; }
    friend constexpr Vector3 operator*(const Vector3& p, float k) { return {p.x * k, p.y * k, p.z * k}; }
    friend constexpr Vector3 operator*(float k, const Vector3& p) { return p * k; }

    float Length() const { return std::sqrt(Dot(*this, *this)); }
    // This vector divided by its length.
    Vector3 Normalised() const
    {
        const float length = Length();
        return {x / length, y / length, z / length};
    }

    static constexpr float Dot(const Vector3& p, const Vector3& q) { return p.x * q.x + p.y * q.y + p.z * q.z; }
    static constexpr Vector3 Cross(const Vector3& p, const Vector3& q)
    {
        return {p.y * q.z - p.z * q.y, p.z * q.x - p.x * q.z, p.x * q.y - p.y * q.x};
    }
};

struct Vector4 {
    float x = 0;
    float y = 0;
    float z = 0;
    float w = 0;

    constexpr Vector4() = default;
    constexpr Vector4(float x, float y, float z, float w) : x(x), y(y), z(z), w(w) {}
    friend constexpr bool operator==(const Vector4&, const Vector4&) = default;
};

} // namespace Qor
