// The barycentric weights at which a line crosses the plane of a triangle.
#pragma once

#include "Qor/Mondrel/values/Vector.h"
#include "Qor/Tarvik/base/QorApi.h"

namespace Qor {

// The weights of the corners a, b and c (in x, y and z) of the point where
// the line through p along d crosses the plane spanned by the triangle. They
// sum to 1 and are not clamped: a crossing outside the triangle has a
// negative weight. A line parallel to the triangle, or a degenerate
// triangle, gives (0, 0, 0).
QOR_API Vector3 GetBaryCentricWeights(const Vector3& a, const Vector3& b, const Vector3& c, const Vector3& p,
                                      const Vector3& d);

} // namespace Qor
