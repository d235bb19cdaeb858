#pragma once
// Plot value type: a homogeneous point (ux, uy, uw); the Cartesian position is
// (ux/uw, uy/uw), computed on every call.
#include "mivo/widgets/plot/vector3d.h"

namespace Mivo {
namespace Widgets {
namespace Plot {

class Point : public Vector3D {
public:
    Point() : Vector3D(0.0, 0.0, 1.0) {}
    Point(double x, double y) : Vector3D(x, y, 1.0) {}
    ~Point() override = default;
    Point(const Point&) = default;
    Point& operator=(const Point&) = default;

    double ux() const { return v[0]; }
    double uy() const { return v[1]; }
    double uw() const { return v[2]; }
    double x() const { return v[0] / v[2]; }
    double y() const { return v[1] / v[2]; }
};

} // namespace Plot
} // namespace Widgets
} // namespace Mivo
