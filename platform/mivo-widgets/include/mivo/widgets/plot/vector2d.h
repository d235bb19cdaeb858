#pragma once
// Plot value type: two doubles addressed by index 0 and 1.

namespace Mivo {
namespace Widgets {
namespace Plot {

class Vector2D {
public:
    Vector2D() = default;
    Vector2D(double a, double b) : v{a, b} {}
    virtual ~Vector2D() = default;
    Vector2D(const Vector2D&) = default;
    Vector2D& operator=(const Vector2D&) = default;

    // Index 0 or 1; not checked.
    double& operator[](int i) { return v[i]; }
    const double& operator[](int i) const { return v[i]; }

protected:
    double v[2] = {0.0, 0.0};
};

} // namespace Plot
} // namespace Widgets
} // namespace Mivo
