#pragma once
// The point list of one curve of a TGraph: the injection graph page owns and fills it,
// the graph reads it when it paints. clear() leaves a flag that the graph's next paint
// takes as "draw everything afresh".
#include <cstddef>
#include <vector>

struct CurvePoint {
    float x = 0.0f;
    float y = 0.0f;
};

class CurvePoints {
public:
    void append(float x, float y) { m_points.push_back(CurvePoint{x, y}); }
    void clear()
    {
        std::vector<CurvePoint>().swap(m_points);
        m_cleared = true;
    }
    std::size_t size() const { return m_points.size(); }
    const CurvePoint& at(std::size_t i) const { return m_points[i]; }
    bool isCleared() const { return m_cleared; }
    void resetCleared() { m_cleared = false; }

private:
    std::vector<CurvePoint> m_points;
    bool m_cleared = false;
};
