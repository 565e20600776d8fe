#include "adviser/panorama/LirumPanoramaLineByPlane.h"

#include <algorithm>
#include <cmath>

#include "adviser/panorama/LirumPanoramaDataFTFV.h"

namespace {

constexpr float kLineNode = CLirumPanoramaLineByPlane::kNodeSize * 0.8984375f;
constexpr float kStepNode = CLirumPanoramaLineByPlane::kNodeSize * 0.91015625f;

C3dVector PositionOf(const CLirumPanoramaSongInfo* song) {
  return {song->GetCoordinate(0), song->GetCoordinate(1), song->GetCoordinate(2)};
}

float PlaneDistance(const C3dVector& a, const C3dVector& b) { return std::hypot(b.x - a.x, b.y - a.y); }

}  // namespace

bool CLirumPanoramaLineByPlane::LineBetween(const C3dVector& a, const C3dVector& b, float width, CLine& out) {
  const float dx = b.x - a.x, dy = b.y - a.y, d = std::hypot(dx, dy);
  if (d <= 1e-10f) return false;
  const float inset = width / 2 / d;
  out.exit = {a.x + dx * inset, a.y + dy * inset, a.z};
  out.entry = {a.x + dx * (1 - inset), a.y + dy * (1 - inset), b.z};
  out.length = Length(out.entry - out.exit);
  return true;
}

void CLirumPanoramaLineByPlane::BuildPath(const std::vector<const CLirumPanoramaSongInfo*>& path) {
  ResetLength();
  m_nodes.clear();
  m_lines.clear();
  for (size_t i = 0; i < path.size(); ++i) {
    if (path[i] == nullptr) break;
    C3dVector p = PositionOf(path[i]);
    p.z += 0.001f;
    m_nodes.push_back({p, 1.0f / (static_cast<float>(i) * 0.6f + 1.0f), i == 0});
    if (i + 1 < path.size() && path[i + 1] != nullptr) {
      CLine line{};
      if (LineBetween(PositionOf(path[i]), PositionOf(path[i + 1]), kLineNode, line)) {
        m_fLength += line.length + kLineNode;
        m_lines.push_back(line);
      }
    }
  }
}

float CLirumPanoramaLineByPlane::StepLength(const C3dVector& a, const C3dVector& b) {
  CLine line{};
  if (!LineBetween(a, b, kStepNode, line)) return 0;
  return line.length + kStepNode;
}

CLirumPanoramaLineByPlane::CPoint CLirumPanoramaLineByPlane::PointOnStep(const C3dVector& a, const C3dVector& b,
                                                                         float x) {
  CPoint p;
  CLine line{};
  if (!LineBetween(a, b, kStepNode, line)) {
    p.position = b;
    return p;
  }
  const float w = kStepNode, d = line.length;
  if (x < w / 2) {
    const C3dVector q = a + (line.exit - a) * (2 * x / w);
    p.position = {q.x, q.y, a.z};
  } else if (x < d + w / 2) {
    const float g = (x - w / 2) / d;
    p.position = line.exit + (line.entry - line.exit) * g;
    p.tilt = std::acos(std::clamp((b.z - a.z) / d, -1.0f, 1.0f));
    p.heading = std::acos(std::clamp((a.y - b.y) / PlaneDistance(a, b), -1.0f, 1.0f));
    if (a.x > b.x) p.heading = -p.heading;
  } else if (x <= d + w) {
    const C3dVector q = line.entry + (b - line.entry) * (2 * (x - w / 2 - d) / w);
    p.position = {q.x, q.y, b.z};
  } else {
    p.position = b;
  }
  return p;
}

CLirumPanoramaLineByPlane::CPoint CLirumPanoramaLineByPlane::PointAtDistance(
    const std::vector<const CLirumPanoramaSongInfo*>& path, double s) const {
  CPoint p;
  if (path.empty() || path.front() == nullptr) return p;
  p.position = PositionOf(path.front());
  const double total = m_fLength;
  if (total > 0) {
    if (s / total > 10000) s = 0;
    while (s > total) s -= total;
  }
  double sum = 0;
  for (size_t i = 0; i + 1 < path.size(); ++i) {
    if (path[i] == nullptr || path[i + 1] == nullptr) break;
    const C3dVector a = PositionOf(path[i]), b = PositionOf(path[i + 1]);
    const double step = StepLength(a, b);
    if (sum + step > s) return PointOnStep(a, b, static_cast<float>(s - sum));
    sum += step;
    p.position = b;
  }
  return p;
}

int CLirumPanoramaLineByPlane::Laps() const {
  return m_fLength > 0 ? static_cast<int>(std::ceil(15.0 / m_fLength)) : 0;
}

CLirumPanoramaLineByPlane::CPoint CLirumPanoramaLineByPlane::AnimateDrop(
    const std::vector<const CLirumPanoramaSongInfo*>& path, int phase) const {
  CPoint p;
  if (m_fLength <= 0) {
    p.position = {kParked, kParked, kParked};
    return p;
  }
  const double s = Laps() * phase * m_fLength / 100.0;
  p = PointAtDistance(path, s);
  p.position.z -= 0.0005f;
  return p;
}
