/*
 * Reads and writes caption options and places a possibly rotated picture in a frame. The caption
 * defaults live in one object filled from the ini file at its first use; a change record collects
 * edits as flag bits, and a picture takes over the flagged parts it handles while keeping the
 * record. Placement works on four-corner quads, which are turned, widened to an aspect, clipped
 * about their centre against the turned picture and turned back. The clipping depends on the
 * corner order that FromBox sets, so other ways to build a quad must keep it.
 */
#include "images/BitmapInfo.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cwchar>
#include <mutex>

#include "config/IniFile.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr wchar_t kSection[] = L"DefaultBitmapText";

// One number at `p` in the C locale; false when none stands there.
bool ReadNumber(const char*& p, const char* end, double& value) {
  const auto [next, error] = std::from_chars(p, end, value);
  if (error != std::errc()) return false;
  p = next;
  return true;
}

double Cross(double ax, double ay, double bx, double by) { return ax * by - ay * bx; }

// The outside test of corner c against the edge p -> q.
double EdgeSide(double px, double py, double qx, double qy, double cx, double cy) {
  // The cross product of the edge and the vector from p to c. For corners in FromBox order with y
  // down it is positive inside: the top edge (0,0) to (1,0) gives 0.5 for the point (0.5,0.5).
  return (py - qy) * (cx - px) + (cy - py) * (qx - px);
}

}  // namespace

// ---------------------------------------------------------------- relative rectangle

int COVRect<double>::Parse(const std::wstring& text) {
  std::string narrow;
  for (wchar_t c : text) narrow.push_back(c < 0x80 ? static_cast<char>(c) : '?');
  const char* p = narrow.c_str();
  const char* end = p + narrow.size();
  while (p < end && (*p == ' ' || *p == '\t')) ++p;
  double v[4] = {0, 0, 0, 0};
  int read = 0;
  while (read < 4 && ReadNumber(p, end, v[read])) {
    ++read;
    if (read < 4) {
      // The dash is eaten as the separator, so a negative value needs a second one: "0.1--0.2"
      // gives 0.1 and -0.2. Another separator ends the reading, and text after the fourth number
      // is ignored.
      if (p >= end || *p != '-') break;
      ++p;
    }
  }
  if (narrow.empty() || read != 4) {
    *this = COVRect();
    return 0;
  }
  *this = COVRect(v[0], v[1], v[2], v[3]);
  return 1;
}

std::wstring COVRect<double>::Format() const {
  std::string out;
  for (double v : {left, top, right, bottom}) {
    char buffer[64];
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::fixed, 6);
    if (!out.empty()) out.push_back('-');
    out.append(buffer, error == std::errc() ? end : buffer);
  }
  return std::wstring(out.begin(), out.end());
}

int COVRect<double>::ToRect(int width, int height, RECT* rect) const {
  if (rect == nullptr) return 0;
  const bool inRange = left >= 0 && left <= 1 && top >= 0 && top <= 1 && right >= 0 && right <= 1 && bottom >= 0 &&
                       bottom <= 1;
  if (IsEmpty() || !inRange || !(left < right) || !(top < bottom)) {
    *rect = RECT{0, 0, 0, 0};
    return 0;
  }
  // Adding 0.5 before the cut rounds to the nearest pixel: width 333 and left 0.5 give 167. A very
  // narrow rectangle can still end up 0 pixels wide, with 1 returned.
  rect->left = static_cast<int>(width * left + 0.5);
  rect->top = static_cast<int>(height * top + 0.5);
  rect->right = static_cast<int>(width * right + 0.5);
  rect->bottom = static_cast<int>(height * bottom + 0.5);
  return 1;
}

int COVRect<double>::FromRect(int width, int height, const RECT* rect) {
  if (width <= 0 || height <= 0 || rect == nullptr || !(rect->left < rect->right) || !(rect->top < rect->bottom)) {
    *this = COVRect();
    return 0;
  }
  *this = COVRect(static_cast<double>(rect->left) / width, static_cast<double>(rect->top) / height,
                  static_cast<double>(rect->right) / width, static_cast<double>(rect->bottom) / height);
  return 1;
}

// ---------------------------------------------------------------- text options

void BitmapTextRenderOptions::SetFaceName(const wchar_t* face) {
  // Clearing the 32 places first guarantees a terminator. The face must not point into faceName
  // itself, which is already empty when the copy starts.
  std::wmemset(faceName, 0, 32);
  if (face != nullptr) std::wcsncpy(faceName, face, 31);
}

CRegBitmapTextRenderOptions::CRegBitmapTextRenderOptions() : CJorvoDRBase(kSection, L"InvalidEntry", 0) {}

CRegBitmapTextRenderOptions& CRegBitmapTextRenderOptions::GetInstance() {
  static CRegBitmapTextRenderOptions settings;
  static std::once_flag once;
  // The file is read once, by whichever thread comes first, while others wait. Load must not call
  // GetInstance, as it would wait for itself.
  std::call_once(once, [] { settings.Load(); });
  return settings;
}

void CRegBitmapTextRenderOptions::Load() {
  COVIniFile ini;
  OpenIniFile(ini);
  BitmapTextRenderOptions& o = m_Options;
  o.fontHeightTwips = ini.GetInt(kSection, L"nFontHeight_twips", o.fontHeightTwips);
  o.color = static_cast<COLORREF>(ini.GetInt(kSection, L"crColor", static_cast<int>(o.color)));
  const OvOSAL::OvString face = ini.GetString(kSection, L"szFont", o.faceName);
  o.SetFaceName(static_cast<const wchar_t*>(face));
  o.useShadow = ini.GetInt(kSection, L"bUseShadow", o.useShadow);
  o.shadowOffsetX = ini.GetInt(kSection, L"sShadowOffset.cx", o.shadowOffsetX);
  o.shadowOffsetY = ini.GetInt(kSection, L"sShadowOffset.cy", o.shadowOffsetY);
  o.shadowColor = static_cast<COLORREF>(ini.GetInt(kSection, L"crShadowColor", static_cast<int>(o.shadowColor)));
  o.richEditEffects = ini.GetInt(kSection, L"dwRichEditEffects", o.richEditEffects);
  o.centerX = ini.GetDouble(kSection, L"dwCenterX", o.centerX);
  o.centerY = ini.GetDouble(kSection, L"dwCenterY", o.centerY);
  o.drawRect = ini.GetInt(kSection, L"bDrawRect", o.drawRect);
  o.rectColor = static_cast<COLORREF>(ini.GetInt(kSection, L"crRectColor", static_cast<int>(o.rectColor)));
  o.rectAlpha = ini.GetInt(kSection, L"RectAlpha", o.rectAlpha);
  o.scrollText = ini.GetInt(kSection, L"bScrollText", o.scrollText);
  const OvOSAL::OvString box = ini.GetString(kSection, L"TextBox", L"0.0,0.0,0.0,0.0");
  o.textBox.Parse(static_cast<const wchar_t*>(box));
  MarkLoaded();
}

void CRegBitmapTextRenderOptions::Store() {
  COVIniFile ini;
  OpenIniFile(ini);
  const BitmapTextRenderOptions& o = m_Options;
  ini.WriteInt(kSection, L"nFontHeight_twips", o.fontHeightTwips);
  ini.WriteInt(kSection, L"crColor", static_cast<int>(o.color));
  ini.WriteString(kSection, L"szFont", o.faceName);
  ini.WriteInt(kSection, L"bUseShadow", o.useShadow);
  ini.WriteInt(kSection, L"sShadowOffset.cx", o.shadowOffsetX);
  ini.WriteInt(kSection, L"sShadowOffset.cy", o.shadowOffsetY);
  ini.WriteInt(kSection, L"crShadowColor", static_cast<int>(o.shadowColor));
  ini.WriteInt(kSection, L"dwRichEditEffects", o.richEditEffects);
  ini.WriteDouble(kSection, L"dwCenterX", o.centerX);
  ini.WriteDouble(kSection, L"dwCenterY", o.centerY);
  ini.WriteInt(kSection, L"bDrawRect", o.drawRect);
  ini.WriteInt(kSection, L"crRectColor", static_cast<int>(o.rectColor));
  ini.WriteInt(kSection, L"RectAlpha", o.rectAlpha);
  ini.WriteInt(kSection, L"bScrollText", o.scrollText);
  ini.WriteString(kSection, L"TextBox", o.textBox.Format().c_str());
}

// ---------------------------------------------------------------- geometry

double RotatedAspect(double a, double b) {
  if (b <= 0) return 0;
  while (a < 0) a += kPi;
  while (a > kPi) a -= kPi;
  const double sixth = kPi / 6;
  if (a <= sixth || a >= kPi - sixth) return b;
  if (std::fabs(a - kPi / 2) <= sixth) return 1 / b;
  const double folded = a <= kPi / 2 ? a : kPi - a;
  // Between 30 and 60 degrees the aspect slides in a straight line from b to 1 / b, so it does not
  // jump. For b = 1.5 at 45 degrees the result is 0.5 * (0.667 - 1.5) + 1.5 = 1.083; 135 degrees
  // is folded to the same value.
  return (folded - sixth) / sixth * (1 / b - b) + b;
}

BitmapQuad BitmapQuad::FromBox(double left, double top, double right, double bottom) {
  BitmapQuad q;
  q.x[0] = q.x[3] = left;
  q.x[1] = q.x[2] = right;
  q.y[0] = q.y[1] = top;
  q.y[2] = q.y[3] = bottom;
  return q;
}

void BitmapQuad::Normalise() {
  // A turned quad is replaced by its upright bounding box, so its angle is lost. Afterwards x[0]
  // and x[2] are the left and right sides, which the callers rely on.
  const double l = *std::min_element(x, x + 4), r = *std::max_element(x, x + 4);
  const double t = *std::min_element(y, y + 4), b = *std::max_element(y, y + 4);
  *this = FromBox(l, t, r, b);
}

void BitmapQuad::ToRect(RECT* rect) const {
  if (rect == nullptr) return;
  rect->left = static_cast<LONG>(std::round(*std::min_element(x, x + 4)));
  rect->right = static_cast<LONG>(std::round(*std::max_element(x, x + 4)));
  rect->top = static_cast<LONG>(std::round(*std::min_element(y, y + 4)));
  rect->bottom = static_cast<LONG>(std::round(*std::max_element(y, y + 4)));
}

// Turns about the origin, not the quad's centre, so quads that are compared must be turned by the
// same angle. The negative angle undoes it.
void BitmapQuad::Rotate(double a) {
  const double c = std::cos(a), s = std::sin(a);
  for (int i = 0; i < 4; ++i) {
    const double px = x[i], py = y[i];
    x[i] = px * c - py * s;
    y[i] = px * s + py * c;
  }
}

void BitmapQuad::Scale(double factor) {
  if (factor == 0) return;
  for (int i = 0; i < 4; ++i) {
    x[i] *= factor;
    y[i] *= factor;
  }
}

void BitmapQuad::SubRect(double l, double t, double r, double b) {
  Normalise();
  const double w = x[2] - x[0], h = y[2] - y[0];
  *this = FromBox(x[0] + w * l, y[0] + h * t, x[0] + w * r, y[0] + h * b);
}

void BitmapQuad::ResizeAboutCentre(double w, double h) {
  double cx = 0, cy = 0;
  for (int i = 0; i < 4; ++i) {
    cx += x[i] / 4;
    cy += y[i] / 4;
  }
  *this = FromBox(cx - w / 2, cy - h / 2, cx + w / 2, cy + h / 2);
}

void BitmapQuad::FitAspect(double angle, double fixed, double aspect) {
  Normalise();
  // Below about 0.6 degrees the box is just made upright, and even a fixed aspect is not applied.
  if (std::fabs(angle) <= 0.01) return;
  const double target = fixed > 0 ? fixed : RotatedAspect(angle, aspect);
  const double w = std::fabs(x[2] - x[0]), h = std::fabs(y[2] - y[0]);
  if (target <= 0 || w <= 0 || h <= 0) return;
  const double g = w / h;
  // A box too wide for the target grows in height about its middle, otherwise it grows in width.
  // It never shrinks here, that is left to ClipInside: 400 x 200 with target 1 becomes 400 x 400.
  if (target < g) {
    const double grow = g / target, mid = (y[0] + y[2]) / 2;
    for (double& v : y) v = mid + (v - mid) * grow;
  } else {
    const double grow = target / g, mid = (x[0] + x[2]) / 2;
    for (double& v : x) v = mid + (v - mid) * grow;
  }
}

int BitmapQuad::ClipInside(const BitmapQuad& o) {
  const double cx = (x[0] + x[2]) / 2, cy = (y[0] + y[2]) / 2;
  for (int c = 0; c < 4; ++c) {
    for (int e = 0; e < 4; ++e) {
      const int f = (e + 1) % 4;
      const double px = o.x[e], py = o.y[e], qx = o.x[f], qy = o.y[f];
      if (EdgeSide(px, py, qx, qy, x[c], y[c]) >= 0) continue;
      const double dx = x[c] - cx, dy = y[c] - cy, ex = qx - px, ey = qy - py;
      const double denominator = Cross(dx, dy, ex, ey);
      if (std::fabs(denominator) <= 1e-10) return 0;
      // h is where the line from the centre to the corner meets the edge, as a share of its
      // length. With the centre at 50, a corner at 120 and the edge at 100 it is 50 / 70 = 0.714;
      // scaling the four corners by it keeps aspect and centre. Zero or less means the centre
      // itself is not inside the edge.
      const double h = Cross(px - cx, py - cy, ex, ey) / denominator;
      if (h <= 1 + 1e-10) {
        if (h <= 0) return 0;
        for (int i = 0; i < 4; ++i) {
          x[i] = cx + (x[i] - cx) * h;
          y[i] = cy + (y[i] - cy) * h;
        }
      }
    }
  }
  // With the centre outside as well, h can be above 1 and is passed over by the loop, so the
  // result is tested again. The tolerance admits corners just scaled onto an edge. On 0 the quad
  // may already be smaller.
  for (int c = 0; c < 4; ++c)
    for (int e = 0; e < 4; ++e) {
      const int f = (e + 1) % 4;
      if (EdgeSide(o.x[e], o.y[e], o.x[f], o.y[f], x[c], y[c]) < -1e-6) return 0;
    }
  return 1;
}

int BitmapQuad::MoveInside(BitmapQuad b) {
  Normalise();
  b.Normalise();
  // One shift per axis brings the box in, and the clamp cuts what is larger than the bounds.
  // Bounds 0 to 100 turn 80 to 130 into 50 to 100, and -10 to 130 into 0 to 100.
  double shiftX = 0, shiftY = 0;
  if (x[0] < b.x[0])
    shiftX = b.x[0] - x[0];
  else if (x[2] > b.x[2])
    shiftX = b.x[2] - x[2];
  if (y[0] < b.y[0])
    shiftY = b.y[0] - y[0];
  else if (y[2] > b.y[2])
    shiftY = b.y[2] - y[2];
  const double l = std::clamp(x[0] + shiftX, b.x[0], b.x[2]), r = std::clamp(x[2] + shiftX, b.x[0], b.x[2]);
  const double t = std::clamp(y[0] + shiftY, b.y[0], b.y[2]), bottom = std::clamp(y[2] + shiftY, b.y[0], b.y[2]);
  *this = FromBox(l, t, r, bottom);
  return r - l > 0 && bottom - t > 0 ? 1 : 0;
}

// ---------------------------------------------------------------- change record

void BitmapChangeRecord::Reset() {
  // Target, pairs, block and value keep their contents; with the flags cleared, Has reports none
  // of them as changed.
  name.clear();
  caption.clear();
  flags = 0;
  firstSet = secondSet = 0;
  options = BitmapTextRenderOptions();
  scale[0] = 0;
  scale[1] = 1;
  scale[2] = 0;
  scale[3] = 1;
}

void BitmapChangeRecord::SetName(const std::wstring& text) {
  // An empty name withdraws the change, whereas an empty caption in SetCaption still sets its flag
  // and so can clear a picture's text.
  name = text;
  if (text.empty())
    flags &= ~static_cast<std::uint32_t>(eName);
  else
    flags |= eName;
}

void BitmapChangeRecord::SetTarget(const COVRect<double>& rect) {
  target = rect;
  flags |= eTargetRect;
}

void BitmapChangeRecord::SetCaption(const std::wstring& text) {
  caption = text.substr(0, 260);
  flags |= eCaption;
}

void BitmapChangeRecord::SetTextCentre(double cx, double cy) {
  options.centerX = cx;
  options.centerY = cy;
  flags |= eTextCentre;
}

void BitmapChangeRecord::SetTextOptions(const BitmapTextRenderOptions& value) {
  options = value;
  flags |= eTextOptions;
  CRegBitmapTextRenderOptions::GetInstance().m_Options = value;
}

// ---------------------------------------------------------------- picture record

CBitmapInfo::CBitmapInfo() : options(CRegBitmapTextRenderOptions::GetInstance().m_Options) { pending.Reset(); }

void CBitmapInfo::ResetTextOptions(double fontFactor) {
  options = CRegBitmapTextRenderOptions::GetInstance().m_Options;
  // The factor applies to the default height, not the current one, so repeated calls do not add
  // up: 180 * 1.25 gives 225, with any fraction cut off.
  options.fontHeightTwips = static_cast<int>(options.fontHeightTwips * fontFactor);
}

void CBitmapInfo::ApplyChanges(const BitmapChangeRecord& record) {
  pending = record;
  if (record.Has(BitmapChangeRecord::eCaption)) text = record.caption.substr(0, 256);
  if (record.Has(BitmapChangeRecord::eTextOptions)) options = record.options;
  if (record.Has(BitmapChangeRecord::eTextCentre)) {
    options.centerX = record.options.centerX;
    options.centerY = record.options.centerY;
  }
  if (record.Has(BitmapChangeRecord::eTargetRect)) target = record.target;
}

BitmapQuad BitmapQuad::FromInfo(const CBitmapInfo& info, bool second) {
  const double w = info.pictureWidth, h = info.pictureHeight;
  if (second) return FromBox(w * info.crop2Left, h * info.crop2Top, w * info.crop2Right, h * info.crop2Bottom);
  return FromBox(w * info.cropLeft, h * info.cropTop, w * info.cropRight, h * info.cropBottom);
}

// pictureBox is read as the wanted box and written as the result. The three rectangles are filled
// at the very end, so a return of 0 leaves them untouched.
int CBitmapInfo::ComputePlacement(RECT* cropBox, RECT* viewBox, RECT* pictureBox) const {
  if (cropBox == nullptr || viewBox == nullptr || pictureBox == nullptr) return 0;
  const double w = pictureWidth, h = pictureHeight;
  if (w <= 0 || h <= 0) return 0;
  const double angle = angleDegrees / 57.29577951308232;
  // The picture's own outline is turned, so that the boxes can stay upright while they are clipped
  // against it.
  BitmapQuad outline = BitmapQuad::FromBox(0, 0, w, h);
  outline.Rotate(angle);
  const BitmapQuad box = BitmapQuad::FromBox(pictureBox->left, pictureBox->top, pictureBox->right, pictureBox->bottom);
  RECT crop{}, view{}, picture{};
  int result = 0;
  if (wholePicture) {
    BitmapQuad p = box;
    p.Rotate(angle);
    p.Normalise();
    p.FitAspect(angle, 0, w / h);
    result = p.ClipInside(outline);
    if (result == 0) return 0;
    p.ToRect(&view);
    // The view box stays in the turned frame; turning it back gives a tilted quad in picture
    // pixels, whose bounding box is the crop.
    p.Rotate(-angle);
    p.Normalise();
    p.ToRect(&crop);
    picture = view;
  } else {
    const BitmapQuad q = BitmapQuad::FromInfo(*this, false);
    double wanted = w / h;
    // This is the crop's aspect in pixels: a 1600 x 900 picture cropped to half its width and its
    // full height gives 1.778 * 0.5 = 0.889.
    if (cropRight - cropLeft > 0 && cropBottom - cropTop > 0) wanted *= (cropRight - cropLeft) / (cropBottom - cropTop);
    // p and qRotated start from the crop, r from the picture box. p is widened first and then cut
    // back to the turned crop, which keeps the view box within it.
    BitmapQuad p = q, r = box, qRotated = q;
    p.Rotate(angle);
    r.Rotate(angle);
    qRotated.Rotate(angle);
    p.Normalise();
    r.Normalise();
    p.FitAspect(angle, fixedAspect, wanted);
    r.FitAspect(angle, 0, w / h);
    r.ClipInside(outline);
    result = p.ClipInside(qRotated);
    if (result == 0) return 0;
    p.ToRect(&view);
    p.Rotate(-angle);
    p.Normalise();
    p.ToRect(&crop);
    r.ToRect(&picture);
  }
  // Rounding can make a side 0 long. View and crop are held to at least one pixel, while the
  // picture box is passed on as it is.
  for (RECT* rect : {&view, &crop}) {
    if (rect->right < rect->left + 1) rect->right = rect->left + 1;
    if (rect->bottom < rect->top + 1) rect->bottom = rect->top + 1;
  }
  *cropBox = crop;
  *viewBox = view;
  *pictureBox = picture;
  return result;
}
