#pragma once
// Plot value type: three doubles.

namespace Mivo {
namespace Widgets {
namespace Plot {

class Vector3D {
public:
    Vector3D() = default;
    Vector3D(double a, double b, double c) : v{a, b, c} {}
    virtual ~Vector3D() = default;
    Vector3D(const Vector3D&) = default;
    Vector3D& operator=(const Vector3D&) = default;

    double& operator[](int i) { return v[i]; }
    const double& operator[](int i) const { return v[i]; }

protected:
    double v[3] = {0.0, 0.0, 0.0};
};

} // namespace Plot
} // namespace Widgets
} // namespace Mivo
