// Quaternions: from Euler angles and matrices, back to Euler angles
// (including the pole where the sine of the Y angle rounds past 1), the
// spherical blend, the angular step and the frames from an axis and a hint.
#include "Qor/Mondrel/values/Quaternion.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

using namespace Qor;

namespace {

const float kPi = std::acos(-1.0f);

void ExpectQuaternionNear(const Quaternion& got, const Quaternion& want, float tolerance = 1e-4f)
{
    EXPECT_NEAR(got.x, want.x, tolerance);
    EXPECT_NEAR(got.y, want.y, tolerance);
    EXPECT_NEAR(got.z, want.z, tolerance);
    EXPECT_NEAR(got.w, want.w, tolerance);
}

Quaternion About(const Vector3& axis, float angle)
{
    const float s = std::sin(angle / 2);
    return {axis.x * s, axis.y * s, axis.z * s, std::cos(angle / 2)};
}

Quaternion FromEuler(float ax, float ay, float az)
{
    Quaternion q;
    q.Set(ax, ay, az);
    return q;
}

} // namespace

TEST(Quaternion, IsSetFromEulerAnglesAboutTheFixedAxes)
{
    ExpectQuaternionNear(FromEuler(kPi / 2, 0, 0), {0.7071f, 0, 0, 0.7071f});
    ExpectQuaternionNear(FromEuler(0, kPi / 2, 0), {0, 0.7071f, 0, 0.7071f});
    ExpectQuaternionNear(FromEuler(0, 0, kPi / 2), {0, 0, 0.7071f, 0.7071f});
    ExpectQuaternionNear(FromEuler(0.3f, 0.2f, 0.1f), {0.1436f, 0.1060f, 0.0343f, 0.9833f});

    std::mt19937 random(11);
    std::uniform_real_distribution<float> angle(-3, 3);
    for (int i = 0; i < 200; ++i) {
        const float ax = angle(random), ay = angle(random), az = angle(random);
        Quaternion product = About({0, 0, 1}, az) * About({0, 1, 0}, ay) * About({1, 0, 0}, ax);
        const Quaternion q = FromEuler(ax, ay, az);
        if (product.w * q.w + product.x * q.x + product.y * q.y + product.z * q.z < 0)
            product = {-product.x, -product.y, -product.z, -product.w};
        ExpectQuaternionNear(q, product, 1e-5f);
    }
}

TEST(Quaternion, GivesBackItsEulerAngles)
{
    const Vector3 angles = FromEuler(0.3f, 0.2f, 0.1f).GetEulerAngles();
    EXPECT_NEAR(angles.x, 0.3f, 1e-6f);
    EXPECT_NEAR(angles.y, 0.2f, 1e-6f);
    EXPECT_NEAR(angles.z, 0.1f, 1e-6f);

    for (float ax = -3; ax <= 3; ax += 0.5f)
        for (float ay = -1.5f; ay <= 1.5f; ay += 0.25f)
            for (float az = -3; az <= 3; az += 0.5f) {
                const Vector3 back = FromEuler(ax, ay, az).GetEulerAngles();
                EXPECT_NEAR(back.x, ax, 2e-4f) << ax << " " << ay << " " << az;
                EXPECT_NEAR(back.y, ay, 2e-4f) << ax << " " << ay << " " << az;
                EXPECT_NEAR(back.z, az, 2e-4f) << ax << " " << ay << " " << az;
            }
}

TEST(Quaternion, EulerAnglesAtThePoleAreDefined)
{
    // The normalised (0, 0.7071, 0, 0.7071) makes a sine just past 1 in
    // single precision; it is held to 1, giving the pole's own answer.
    const Vector3 pole = Quaternion(0, 0.7071f, 0, 0.7071f).GetEulerAngles();
    EXPECT_EQ(pole.x, 0.0f);
    EXPECT_FLOAT_EQ(pole.y, kPi / 2);
    EXPECT_NEAR(pole.z, 0.0f, 1e-3f);
    for (float az : {0.0f, 0.4f, 1.0f, 2.5f}) {
        const Vector3 v = FromEuler(0, kPi / 2, az).GetEulerAngles();
        EXPECT_FALSE(std::isnan(v.x) || std::isnan(v.y) || std::isnan(v.z)) << az;
        EXPECT_NEAR(v.y, kPi / 2, 1e-3f) << az;
    }
    // The other pole takes the general formula, and is defined too.
    const Vector3 south = Quaternion(0, -0.7071f, 0, 0.7071f).GetEulerAngles();
    EXPECT_FLOAT_EQ(south.y, -kPi / 2);
    EXPECT_FALSE(std::isnan(south.x) || std::isnan(south.z));
}

TEST(Quaternion, IsSetFromAMatrix)
{
    Quaternion q(1, 2, 3, 4);
    q.Set(Matrix3::Identity());
    EXPECT_EQ(q, Quaternion(0, 0, 0, 1));
    // A half turn about Z has trace -1.
    q.Set(Matrix3({-1, 0, 0}, {0, -1, 0}, {0, 0, 1}));
    ExpectQuaternionNear(q, {0, 0, 1, 0}, 1e-7f);
    // Half turns about X and Y reach the other two branches.
    q.Set(Matrix3({1, 0, 0}, {0, -1, 0}, {0, 0, -1}));
    ExpectQuaternionNear(q, {1, 0, 0, 0}, 1e-7f);
    q.Set(Matrix3({-1, 0, 0}, {0, 1, 0}, {0, 0, -1}));
    ExpectQuaternionNear(q, {0, 1, 0, 0}, 1e-7f);
    // A scaled matrix still gives a unit quaternion.
    q.Set(Matrix3({2, 0, 0}, {0, 2, 0}, {0, 0, 2}));
    EXPECT_NEAR(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w, 1, 1e-6f);
}

TEST(Quaternion, SlerpsAlongTheShorterArc)
{
    const Quaternion identity;
    const Quaternion quarter = About({0, 0, 1}, kPi / 2);
    Quaternion q;
    EXPECT_EQ(&q.Slerp(identity, quarter, 0.5f), &q);
    ExpectQuaternionNear(q, {0, 0, 0.3827f, 0.9239f});
    ExpectQuaternionNear(q.Slerp(identity, quarter, 0), identity, 1e-6f);
    ExpectQuaternionNear(q.Slerp(identity, quarter, 1), quarter, 1e-6f);

    // b is turned round: the dot becomes 1 and the blend is linear.
    EXPECT_EQ(q.Slerp({0, 0, 0, 1}, {0, 0, 0, -1}, 0.5f), Quaternion(0, 0, 0, 1));
    // Equal ends give a for any t, even one far outside 0 to 1.
    const Quaternion a(0.1f, 0.2f, 0.3f, 0.9f);
    EXPECT_EQ(q.Slerp(a, a, 7.0f), a);
    // The blend may be written over one of its ends.
    Quaternion self = identity;
    ExpectQuaternionNear(self.Slerp(self, quarter, 0.5f), {0, 0, 0.3827f, 0.9239f});
}

TEST(Quaternion, AdvancesByAnAngularVelocity)
{
    Quaternion q;
    EXPECT_EQ(&q.Update({0, 0, 1}, 0.1f), &q);
    ExpectQuaternionNear(q, {0, 0, 0.05f, 1}, 1e-7f);
    // In the fixed frame: about X after a quarter turn about Z.
    Quaternion turned = About({0, 0, 1}, kPi / 2);
    const Quaternion start = turned;
    turned.Update({1, 0, 0}, 0.2f);
    const Quaternion spin = Quaternion(1, 0, 0, 0) * start;
    ExpectQuaternionNear(turned, {start.x + 0.1f * spin.x, start.y + 0.1f * spin.y, start.z + 0.1f * spin.z,
                                  start.w + 0.1f * spin.w},
                         1e-7f);
}

TEST(Quaternion, BuildsFramesFromAnAxisAndAHint)
{
    Quaternion q(1, 1, 1, 1);
    ExpectQuaternionNear(q.SetXAxis({1, 0, 0}, {0, 0, 1}), {0, 0, 0, 1}, 1e-7f);
    ExpectQuaternionNear(q.SetYAxis({0, 1, 0}, {0, 0, 1}), {0, 0, 0, 1}, 1e-7f);
    ExpectQuaternionNear(q.SetZAxis({0, 0, 1}, {1, 0, 0}), {0, 0, 0, 1}, 1e-7f);
    ExpectQuaternionNear(q.SetViewVector({0, 0, -1}, {0, 1, 0}), {0, 0, 0, 1}, 1e-7f);
    // Axes that need normalising give the same frames.
    ExpectQuaternionNear(q.SetZAxis({0, 0, 5}, {3, 0, 0}), {0, 0, 0, 1}, 1e-7f);

    // Axis and hint along each other: the fixed fallback axes.
    ExpectQuaternionNear(q.SetZAxis({0, 0, 1}, {0, 0, 1}), {0, 0, 0, 1}, 1e-7f);
    Quaternion fallback;
    fallback.Set(Matrix3({0, 0, 1}, {0, 1, 0}, {1, 0, 0}));
    EXPECT_EQ(q.SetXAxis({0, 0, 1}, {0, 0, 1}), fallback);

    // Looking along +X with Z up.
    q.SetViewVector({2, 0, 0}, {0, 0, 1});
    Quaternion expected;
    expected.Set(Matrix3({0, -1, 0}, {0, 0, 1}, {-1, 0, 0}));
    ExpectQuaternionNear(q, expected, 1e-6f);
}
