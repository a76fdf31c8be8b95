// Barycentric weights by the triple-product form of the line and triangle
// crossing; the distance along the line is not needed and not computed.
#include "Qor/Mondrel/values/BaryCentric.h"

namespace Qor {

Vector3 GetBaryCentricWeights(const Vector3& a, const Vector3& b, const Vector3& c, const Vector3& p,
                              const Vector3& d)
{
    const Vector3 e1 = b - a;
    const Vector3 e2 = c - a;
    const Vector3 q = Vector3::Cross(d, e2);
    const float det = Vector3::Dot(e1, q);
    if (det > -0.000001f && det < 0.000001f)
        return {0, 0, 0};
    const Vector3 s = p - a;
    const float u = Vector3::Dot(s, q) / det;
    const Vector3 r = Vector3::Cross(s, e1);
    const float v = Vector3::Dot(d, r) / det;
    return {1 - u - v, u, v};
}

} // namespace Qor
