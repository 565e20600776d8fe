/*
 * Turns a path of songs into flat geometry and finds where a drop stands on it at a given phase.
 * BuildPath leaves behind the nodes, the lines and the total length, and AnimateDrop scales its
 * phase by that length, so a build must come before an animation. The walk along the path reads
 * the song positions again, not the stored lines, so the caller passes the same songs in the same
 * order. LineBetween serves both the stored lines and the walk. Apart from this geometry,
 * BuildDrop, PlaceDrop and DropModel manage one counted 3D model, which stays hidden until it is
 * placed.
 */
#include "adviser/panorama/LirumPanoramaLineByPlane.h"

#include <algorithm>
#include <cmath>

#include "adviser/panorama/LirumPanoramaDataFTFV.h"
#include "appgui/JorvoDialog.h"

namespace {

// The node width that stored lines and the path length leave free, half of it at either end of a
// line.
constexpr float kLineNode = CLirumPanoramaLineByPlane::kNodeSize * 0.8984375f;
// The node width the walk uses, slightly larger than kLineNode. Between songs of equal z the width
// cancels out and both give the plane distance; with different z the walk's steps come out
// slightly longer.
constexpr float kStepNode = CLirumPanoramaLineByPlane::kNodeSize * 0.91015625f;

C3dVector PositionOf(const CLirumPanoramaSongInfo* song) {
  return {song->GetCoordinate(0), song->GetCoordinate(1), song->GetCoordinate(2)};
}

float PlaneDistance(const C3dVector& a, const C3dVector& b) { return std::hypot(b.x - a.x, b.y - a.y); }

}  // namespace

// Works in the XY plane: the inset is the share of the plane distance that half a node takes up.
// For songs 1 apart and width 0.03 it is 0.015, so the line runs from 0.015 to 0.985. The ends
// keep the z of their own songs, so the length of 0.97 grows when the depths differ. The early
// return also prevents a division by zero.
bool CLirumPanoramaLineByPlane::LineBetween(const C3dVector& a, const C3dVector& b, float width, CLine& out) {
  const float dx = b.x - a.x, dy = b.y - a.y, d = std::hypot(dx, dy);
  if (d <= 1e-10f) return false;
  const float inset = width / 2 / d;
  out.exit = {a.x + dx * inset, a.y + dy * inset, a.z};
  out.entry = {a.x + dx * (1 - inset), a.y + dy * (1 - inset), b.z};
  out.length = Length(out.entry - out.exit);
  return true;
}

CLirumPanoramaLineBase::CLirumPanoramaLineBase(const std::wstring& modelsFolder) : m_models(modelsFolder) {
  if (!m_models.empty() && m_models.back() != L'\\' && m_models.back() != L'/') m_models += L'\\';
  m_node = m_models + L"Node.png";
  m_firstNode = m_models + L"NodeFirst.png";
  m_line = m_models + L"Line.png";
  m_dropModel = m_models + L"UnitDropTex.ovm";
  m_dropTexture = m_models + L"UnitDropTex.png";
}

ULONG CLirumPanoramaLineBase::Release() {
  // The count is read once, from the decrement itself: after another holder's Release the object
  // may be gone, so m_nRefs must not be read again.
  const ULONG left = --m_nRefs;
  if (left == 0) delete this;
  return left;
}

std::wstring CLirumPanoramaLineBase::DefaultModelsFolder() {
  return static_cast<const wchar_t*>(GetSkinSubPath(L"models\\"));
}

void CLirumPanoramaLineBase::SetTextures(const std::wstring& node, const std::wstring& firstNode,
                                         const std::wstring& line, const std::wstring& drop) {
  // Only names inside the models folder: a name with a folder part is not taken.
  auto take = [&](const std::wstring& name, std::wstring& path) {
    // The colon rules out a drive prefix, and the two dot names stand for folders although they
    // hold no separator. An empty name leaves the path as it is.
    if (name.empty() || name.find_first_of(L"\\/:") != std::wstring::npos || name == L".." || name == L".") return;
    path = m_models + name;
  };
  take(node, m_node);
  take(firstNode, m_firstNode);
  take(line, m_line);
  take(drop, m_dropTexture);
}

CLirumPanoramaLineByPlane::~CLirumPanoramaLineByPlane() {
  if (m_pDrop != nullptr) m_pDrop->Release();
}

bool CLirumPanoramaLineByPlane::BuildDrop(I3dDevice* device, I3dBase* parent) {
  if (m_pDrop != nullptr) return true;
  if (device == nullptr || parent == nullptr || m_bDropTried) return false;
  // Set before the load, so a failure further down also stops later calls from reading the file
  // again; DropModel clears it.
  m_bDropTried = true;
  I3dModel* model = nullptr;
  if (device->LoadModel(&model, GetDropModel().c_str(), nullptr) != 0 || model == nullptr) return false;
  I3dTexture* texture = nullptr;
  // A missing texture is no failure: the model is then used without one.
  if (device->LoadTextureFile(512, 512, &texture, nullptr, GetDropTexture().c_str()) == 0 && texture != nullptr) {
    model->SetTexture(texture);
    texture->Release();
  }
  const float side = 0.9f * kNodeSize;
  model->SetScale(side, side, side, 0);
  model->SetColor3(0, 0, 0, 0);
  model->SetColor(1, 1, 1, 1);
  model->SetColor2(0, 0, 0, 0);
  model->SetVisible(0);
  // The reference from LoadModel passes to m_pDrop only once the parent has taken the model;
  // otherwise it is given back here.
  if (parent->AddChild(model) != 0) {
    model->Release();
    return false;
  }
  m_pDrop = model;
  return true;
}

// Hides the drop by testing x alone, which is enough because AnimateDrop sets all three
// coordinates to kParked when the path has no length.
void CLirumPanoramaLineByPlane::PlaceDrop(const CPoint& point) {
  if (m_pDrop == nullptr) return;
  if (point.position.x <= kParked) {
    m_pDrop->SetVisible(0);
    return;
  }
  m_pDrop->SetPosition(point.position.x, point.position.y, point.position.z, 0);
  m_pDrop->SetVisible(1);
}

void CLirumPanoramaLineByPlane::DropModel(I3dBase* parent) {
  // Cleared even when there is no drop, so that BuildDrop may try again after a failed load.
  m_bDropTried = false;
  if (m_pDrop == nullptr) return;
  if (parent != nullptr) parent->RemoveChild(m_pDrop);
  m_pDrop->Release();
  m_pDrop = nullptr;
}

// Starts from nothing each time, so building again does not add to the old length. When a song is
// null it stops there and keeps the nodes and lines made so far.
bool CLirumPanoramaLineByPlane::BuildPath(const std::vector<const CLirumPanoramaSongInfo*>& path) {
  ResetLength();
  m_nodes.clear();
  m_lines.clear();
  for (size_t i = 0; i < path.size(); ++i) {
    const CLirumPanoramaSongInfo* previous = i > 0 ? path[i - 1] : nullptr;
    const CLirumPanoramaSongInfo* next = i + 1 < path.size() ? path[i + 1] : nullptr;
    if (!BuildSongNode(static_cast<int>(i), path[i], previous, next)) return false;
  }
  return true;
}

bool CLirumPanoramaLineByPlane::BuildSongNode(int index, const CLirumPanoramaSongInfo* song,
                                              const CLirumPanoramaSongInfo*, const CLirumPanoramaSongInfo* next) {
  if (song == nullptr) return false;
  C3dVector p = PositionOf(song);
  p.z += 0.001f;
  // The fade falls with the place in the path: 1 for the first song, 0.625 for the second, 0.25
  // for the sixth.
  m_nodes.push_back({p, 1.0f / (static_cast<float>(index) * 0.6f + 1.0f), index == 0, song->GetSongId()});
  if (next != nullptr) {
    CLine line{};
    // Two songs at the same X and Y get no line and add no length, which matches the 0 that
    // StepLength returns for them.
    if (LineBetween(PositionOf(song), PositionOf(next), kLineNode, line)) {
      m_fLength += line.length + kLineNode;
      line.fromId = song->GetSongId();
      line.toId = next->GetSongId();
      m_lines.push_back(line);
    }
  }
  return true;
}

void CLirumPanoramaLineByPlane::DetachSong(const CLirumPanoramaSongInfo* song, bool flag) {
  if (!flag || song == nullptr) return;
  const std::uint64_t id = song->GetSongId();
  // Matches by song id, so a song that stands in the path more than once loses all its nodes.
  m_nodes.erase(std::remove_if(m_nodes.begin(), m_nodes.end(), [&](const CNode& n) { return n.songId == id; }),
                m_nodes.end());
  m_lines.erase(std::remove_if(m_lines.begin(), m_lines.end(),
                               [&](const CLine& l) { return l.fromId == id || l.toId == id; }),
                m_lines.end());
}

void CLirumPanoramaLineByPlane::DetachPath(const std::vector<const CLirumPanoramaSongInfo*>& path, bool flag) {
  if (!flag) return;
  for (const CLirumPanoramaSongInfo* song : path) DetachSong(song, true);
}

float CLirumPanoramaLineByPlane::StepLength(const C3dVector& a, const C3dVector& b) {
  CLine line{};
  if (!LineBetween(a, b, kStepNode, line)) return 0;
  return line.length + kStepNode;
}

// A step has three parts: half a node from a to the line's exit, the line itself, and half a node
// from its entry to b. Inside a node the z stays that of its song, so the change of depth happens
// on the line alone.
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
    // A line of length 0 never gets here, because x would have to be both at least and less than w
    // / 2; the division by d relies on that.
    const float g = (x - w / 2) / d;
    p.position = line.exit + (line.entry - line.exit) * g;
    p.tilt = std::acos(std::clamp((b.z - a.z) / d, -1.0f, 1.0f));
    // The heading is 0 towards falling y, pi towards rising y and pi / 2 towards rising x; acos
    // cannot tell left from right, so the sign is set afterwards. The clamps keep rounding from
    // pushing acos out of its range.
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
    // Limits how often the loop below subtracts. A distance equal to the length is not wrapped, so
    // a finished run shows the drop at the path's end, not back at its start.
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

// A short path is run several times per cycle: length 4 gives ceil(3.75) = 4 laps, length 20 gives
// 1. The result is whole, so that phase 100 falls on the end of a lap.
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
  // With length 4 and 4 laps, phase 30 gives 4.8, which PointAtDistance wraps to 0.8.
  const double s = Laps() * phase * m_fLength / 100.0;
  p = PointAtDistance(path, s);
  // Nodes are moved back by a larger z, so the smaller z puts the drop in front of nodes and
  // lines.
  p.position.z -= 0.0005f;
  return p;
}
