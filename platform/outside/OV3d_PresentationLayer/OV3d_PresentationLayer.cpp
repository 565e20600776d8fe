#include "platform/outside/OV3d_PresentationLayer/OV3d_PresentationLayer.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdlib>
#include <atomic>
#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/gdiplus/Gdiplus.h"
#include "platform/opengl/Renderer.h"
#include "platform/outside/OV3d_PresentationLayer/ModelFile.h"
#include "platform/opengl/Wgl.h"
#include "platform/win32/gdi/Bitmaps.h"
#include "platform/win32/gdi/Dc.h"
#include "platform/win32/gdi/GdiText.h"
#include "platform/win32/process/Modules.h"
#include "platform/win32/user/WinUser.h"

namespace {

using namespace ov3d;

// Counted objects delete themselves when the last reference goes.
template <class Base>
class CCounted : public Base {
 public:
  unsigned long AddRef() override { return ++m_refs; }
  unsigned long Release() override {
    const unsigned long left = --m_refs;
    if (left == 0) delete this;
    return left;
  }

 protected:
  std::atomic<unsigned long> m_refs{1};
};

class CDevice;
class CText;

class CTexture final : public CCounted<I3dTexture> {
 public:
  CTexture(int width, int height, std::vector<unsigned char> rgba)
      : m_width(width), m_height(height), m_rgba(std::move(rgba)) {}
  int GetWidth() override { return m_width; }
  int GetHeight() override { return m_height; }
  // The texture's name in `context`, uploaded there on first use (and again
  // after a reset made a new context).
  unsigned NameIn(HGLRC context) {
    if (m_context != context || m_name == 0) {
      m_name = Create3dTextureSized(m_rgba.data(), m_width, m_height);
      m_context = context;
    }
    return m_name;
  }

 private:
  ~CTexture() override = default;
  int m_width, m_height;
  std::vector<unsigned char> m_rgba;  // top-down RGBA rows
  HGLRC m_context = nullptr;
  unsigned m_name = 0;
};

class CNode final : public CCounted<I3dModel> {
 public:
  CNode(int kind, float width, float height) : m_kind(kind), m_width(width), m_height(height) {}

  int GetKind() override { return m_kind; }
  int SetPosition(float x, float y, float z, int flag) override {
    if (flag == 1) m_position = m_position + C3dVector{x, y, z};
    else m_position = {x, y, z};
    return kOk;
  }
  int SetRotation(float x, float y, float z, int flag) override {
    if (flag == 1) m_rotation = m_rotation + C3dVector{x, y, z};
    else m_rotation = {x, y, z};
    return kOk;
  }
  int SetScale(float x, float y, float z, int flag) override {
    if (flag == 1) m_scale = {m_scale.x * x, m_scale.y * y, m_scale.z * z};
    else m_scale = {x, y, z};
    return kOk;
  }
  int GetPosition(float* x, float* y, float* z) override {
    if (x) *x = m_position.x;
    if (y) *y = m_position.y;
    if (z) *z = m_position.z;
    return kOk;
  }
  int GetScale(float* x, float* y, float* z) override {
    if (x) *x = m_scale.x;
    if (y) *y = m_scale.y;
    if (z) *z = m_scale.z;
    return kOk;
  }
  int GetChildCount() override { return static_cast<int>(m_children.size()); }
  int SetName(const wchar_t* name) override {
    m_name = name != nullptr ? name : L"";
    return kOk;
  }
  int AddChild(I3dBase* child) override {
    auto* node = dynamic_cast<CNode*>(child);
    if (node == nullptr || node == this || node->m_parent != nullptr) return kInvalidArgument;
    node->AddRef();
    node->m_parent = this;
    m_children.push_back(node);
    return kOk;
  }
  int RemoveChild(I3dBase* child) override {
    auto it = std::find(m_children.begin(), m_children.end(), child);
    if (it == m_children.end()) return kInvalidArgument;
    CNode* node = *it;
    m_children.erase(it);
    node->m_parent = nullptr;
    node->Release();
    return kOk;
  }
  I3dBase* GetChild(int index) override {
    return index >= 0 && index < static_cast<int>(m_children.size()) ? m_children[static_cast<size_t>(index)] : nullptr;
  }
  int SetLightColor(float, float, float, float) override { return kNotImplemented; }
  int SetVisible(int visible) override {
    m_visible = visible != 0;
    return kOk;
  }
  int IsShown() override {
    for (CNode* n = this; n != nullptr; n = n->m_parent)
      if (!n->m_visible) return 0;
    return 1;
  }
  int IsActive() override { return m_parent != nullptr || m_isRoot ? 1 : 0; }
  int HitTest(const C3dVector& origin, const C3dVector& direction, float* distance, I3dBase** hit) override {
    float best = -1;
    I3dBase* found = nullptr;
    HitBelow(origin, Normalised(direction), {0, 0, 0}, 1.0f, best, found);
    if (found == nullptr) return kFailed;
    if (distance) *distance = best;
    if (hit) *hit = found;
    return kOk;
  }
  int SetUserValue(intptr_t value) override {
    m_user = value;
    return kOk;
  }
  intptr_t GetUserValue() override { return m_user; }
  int SetTexture(I3dTexture* texture) override {
    auto* t = dynamic_cast<CTexture*>(texture);
    if (t != nullptr) t->AddRef();
    if (m_texture != nullptr) m_texture->Release();
    m_texture = t;
    return kOk;
  }
  int GetColor(float* r, float* g, float* b, float* a) override {
    if (r) *r = static_cast<float>((m_colour >> 16) & 0xFF) / 255.0f;
    if (g) *g = static_cast<float>((m_colour >> 8) & 0xFF) / 255.0f;
    if (b) *b = static_cast<float>(m_colour & 0xFF) / 255.0f;
    if (a) *a = m_opacity;
    return kOk;
  }
  int ReplaceTexture(I3dTexture* texture) override { return SetTexture(texture); }
  int RemoveTexture() override { return SetTexture(nullptr); }
  // The second and third colour sets are kept for the callers; a sprite
  // is drawn in its first colour.
  int SetColor2(float r, float g, float b, float a) override {
    m_colour2 = {r, g, b, a};
    return kOk;
  }
  int SetColor(float r, float g, float b, float a) override {
    auto channel = [](float v) { return static_cast<unsigned>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)); };
    m_colour = (channel(r) << 16) | (channel(g) << 8) | channel(b);
    m_opacity = std::clamp(a, 0.0f, 1.0f);
    return kOk;
  }
  int SetColor3(float r, float g, float b, float a) override {
    m_colour3 = {r, g, b, a};
    return kOk;
  }

  void MarkRoot() { m_isRoot = true; }
  // The node of a text object (kind 4): the text it draws, until the text
  // goes (null then).
  void SetTextOwner(CText* text) { m_textOwner = text; }
  CNode* Parent() const { return m_parent; }
  // The shown text nodes below (and this one) with their scene positions.
  void CollectTexts(const C3dVector& base, float scale, std::vector<std::pair<CText*, C3dVector>>& out) {
    if (!m_visible) return;
    const C3dVector at = base + m_position * scale;
    if (m_kind == 4 && m_textOwner != nullptr) out.emplace_back(m_textOwner, at);
    for (CNode* c : m_children) c->CollectTexts(at, scale * m_scale.x, out);
  }
  // An instance of an instancing scene: its texture tinted by its colour.
  void MarkInstance() { m_tinted = true; }
  // A model read from a file: drawn as its triangles (an instance of it
  // stays a square of the model's extent, as the instancing scene draws).
  void SetMesh(std::shared_ptr<const C3dMesh> mesh) { m_mesh = std::move(mesh); }
  bool HasMesh() const { return m_mesh != nullptr; }
  bool HasTexture() const { return m_texture != nullptr; }
  float Width() const { return m_width; }
  float Height() const { return m_height; }
  void RemoveAllChildren() {
    while (!m_children.empty()) RemoveChild(m_children.back());
  }
  // The sprites of the shown models below (and of this one), in scene
  // coordinates: a node's position is its parent's plus its own scaled by
  // the parent's scale.
  void CollectSprites(const C3dVector& base, float scale, HGLRC context, std::vector<C3dSprite>& out) {
    if (!m_visible) return;
    const C3dVector at = base + m_position * scale;
    const float s = scale;
    if (m_kind == 2) {
      C3dSprite sprite;
      sprite.centre = at;
      sprite.halfWidth = m_width * m_scale.x * s * 0.5f;
      sprite.halfHeight = m_height * m_scale.y * s * 0.5f;
      sprite.texture = m_texture != nullptr ? m_texture->NameIn(context) : 0;
      sprite.colour = m_colour;
      sprite.opacity = m_opacity;
      sprite.tinted = m_tinted;
      if (m_mesh != nullptr && !m_tinted) {
        sprite.mesh = m_mesh.get();
        sprite.scale = {m_scale.x * s, m_scale.y * s, m_scale.z * s};
        sprite.rotation = m_rotation;
      }
      out.push_back(sprite);
    }
    for (CNode* c : m_children) c->CollectSprites(at, s * m_scale.x, context, out);
  }

 private:
  ~CNode() override {
    for (CNode* c : m_children) {
      c->m_parent = nullptr;
      c->Release();
    }
    if (m_texture != nullptr) m_texture->Release();
  }
  // A sprite counts as a sphere of its half size around its centre.
  void HitBelow(const C3dVector& origin, const C3dVector& dir, const C3dVector& base, float scale, float& best,
                I3dBase*& found) {
    if (!m_visible) return;
    const C3dVector at = base + m_position * scale;
    if (m_kind == 2) {
      const float radius = std::max(m_width * m_scale.x, m_height * m_scale.y) * scale * 0.5f;
      const float along = Dot(at - origin, dir);
      const C3dVector nearest = origin + dir * along;
      if (along > 0 && Length(at - nearest) <= radius && (found == nullptr || along < best)) {
        best = along;
        found = this;
      }
    }
    for (CNode* c : m_children) c->HitBelow(origin, dir, at, scale * m_scale.x, best, found);
  }

  int m_kind;
  float m_width, m_height;
  C3dVector m_position{0, 0, 0}, m_rotation{0, 0, 0}, m_scale{1, 1, 1};
  std::wstring m_name;
  std::vector<CNode*> m_children;  // counted
  CNode* m_parent = nullptr;
  bool m_visible = true;
  bool m_isRoot = false;
  bool m_tinted = false;
  intptr_t m_user = 0;
  CTexture* m_texture = nullptr;  // counted
  CText* m_textOwner = nullptr;
  unsigned m_colour = 0xFFFFFF;
  float m_opacity = 1.0f;
  std::array<float, 4> m_colour2{1, 1, 1, 1}, m_colour3{1, 1, 1, 1};
  std::shared_ptr<const C3dMesh> m_mesh;
};

// The face a text takes without one of its own.
const wchar_t kDefaultTextFace[] = L"DejaVu Sans";

// A text drawn through the GDI layer: top-down RGBA rows of its own size,
// the letters in the colour, their coverage as alpha.
struct CTextPicture {
  int width = 0, height = 0;
  std::vector<unsigned char> rgba;
};

CTextPicture RenderTextPicture(const std::wstring& text, const std::wstring& ellipsis, int maximumWidth,
                               const std::wstring& face, int size, unsigned colour) {
  CTextPicture picture;
  if (text.empty()) return picture;
  HDC dc = CreateCompatibleDC(nullptr);
  if (dc == nullptr) return picture;
  HFONT font = CreateFontW(size, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, 0, 0, ANTIALIASED_QUALITY,
                           0, face.empty() ? kDefaultTextFace : face.c_str());
  HGDIOBJ oldFont = font != nullptr ? SelectObject(dc, font) : nullptr;
  auto widthOf = [&](const std::wstring& s) {
    SIZE extent{};
    GetTextExtentPoint32W(dc, s.c_str(), static_cast<int>(s.size()), &extent);
    return extent;
  };
  std::wstring shown = text;
  SIZE extent = widthOf(shown);
  if (maximumWidth > 0 && extent.cx > maximumWidth) {
    // The longest start of the text that still fits with the ellipsis.
    size_t keep = text.size();
    do {
      --keep;
      shown = text.substr(0, keep) + ellipsis;
      extent = widthOf(shown);
    } while (keep > 0 && extent.cx > maximumWidth);
  }
  const int width = std::max<int>(extent.cx, 1);
  const int height = std::max<int>({extent.cy, size < 0 ? -size : size, 1});
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP surface = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (surface != nullptr && bits != nullptr) {
    HGDIOBJ oldSurface = SelectObject(dc, surface);
    std::memset(bits, 0, static_cast<size_t>(width) * height * 4);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(255, 255, 255));
    RECT box{0, 0, width, height};
    DrawTextW(dc, shown.c_str(), static_cast<int>(shown.size()), &box, DT_SINGLELINE | DT_NOPREFIX | DT_VCENTER);
    GdiFlush();
    picture.width = width;
    picture.height = height;
    picture.rgba.resize(static_cast<size_t>(width) * height * 4);
    const auto* from = static_cast<const unsigned char*>(bits);
    for (size_t i = 0; i < static_cast<size_t>(width) * height; ++i) {
      // White letters on black: how lit a pixel is tells how much of it
      // a letter covers.
      const unsigned char cover = std::max({from[i * 4], from[i * 4 + 1], from[i * 4 + 2]});
      picture.rgba[i * 4] = static_cast<unsigned char>((colour >> 16) & 0xFF);
      picture.rgba[i * 4 + 1] = static_cast<unsigned char>((colour >> 8) & 0xFF);
      picture.rgba[i * 4 + 2] = static_cast<unsigned char>(colour & 0xFF);
      picture.rgba[i * 4 + 3] = cover;
    }
    SelectObject(dc, oldSurface);
  }
  if (surface != nullptr) DeleteObject(surface);
  if (oldFont != nullptr) SelectObject(dc, oldFont);
  if (font != nullptr) DeleteObject(font);
  DeleteDC(dc);
  return picture;
}

class CText final : public CCounted<I3dText> {
 public:
  CText() : m_node(new CNode(4, 0, 0)) { m_node->SetTextOwner(this); }

  I3dBase* GetNode() override { return m_node; }
  int SetPosition(float x, float y, float z, int flag) override { return m_node->SetPosition(x, y, z, flag); }
  int SetText(const wchar_t* text, const wchar_t* ellipsis, int maximumWidth) override {
    std::lock_guard<std::mutex> hold(m_lock);
    m_text = text != nullptr ? text : L"";
    m_ellipsis = ellipsis != nullptr ? ellipsis : L"";
    m_maximumWidth = std::max(maximumWidth, 0);
    m_dirty = true;
    return kOk;
  }
  int SetColor(float r, float g, float b, float a) override {
    auto channel = [](float v) { return static_cast<unsigned>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)); };
    std::lock_guard<std::mutex> hold(m_lock);
    m_colour = (channel(r) << 16) | (channel(g) << 8) | channel(b);
    m_opacity = std::clamp(a, 0.0f, 1.0f);
    m_dirty = true;
    return kOk;
  }
  int SetFontSize(int size) override {
    if (size == 0) return kInvalidArgument;
    std::lock_guard<std::mutex> hold(m_lock);
    m_size = size;
    m_dirty = true;
    return kOk;
  }
  int SetFont(const wchar_t* face) override {
    std::lock_guard<std::mutex> hold(m_lock);
    m_face = face != nullptr ? face : L"";
    m_dirty = true;
    return kOk;
  }
  int SetVisible(int visible) override { return m_node->SetVisible(visible); }
  int GetDrawnSize(int* width, int* height) override {
    std::lock_guard<std::mutex> hold(m_lock);
    if (width) *width = m_picture.width;
    if (height) *height = m_picture.height;
    return kOk;
  }

  // The sprite that shows the text at `at`, pixel for pixel in a view of
  // width x height through the camera; false when there is nothing to show.
  bool MakeSprite(const C3dCamera& camera, int width, int height, const C3dVector& at, HGLRC context,
                  C3dSprite& sprite) {
    std::lock_guard<std::mutex> hold(m_lock);
    if (m_dirty) {
      m_picture = RenderTextPicture(m_text, m_ellipsis, m_maximumWidth, m_face, m_size, m_colour);
      if (m_texture != nullptr) m_texture->Release();
      m_texture = m_picture.rgba.empty() ? nullptr : new CTexture(m_picture.width, m_picture.height, m_picture.rgba);
      m_dirty = false;
    }
    if (m_texture == nullptr) return false;
    const C3dScreenPoint s = camera.ProjectToScreen(at, width, height);
    if (s.m <= 0) return false;
    // Whole pixels, so that the letters are not smeared over two.
    const float left = std::round(s.x), middle = std::round(s.y);
    const float w = static_cast<float>(m_picture.width), h = static_cast<float>(m_picture.height);
    const C3dVector from = camera.PointAtDepth(left, middle - h / 2, width, height, s.m);
    const C3dVector to = camera.PointAtDepth(left + w, middle + h / 2, width, height, s.m);
    sprite = C3dSprite{};
    sprite.centre = (from + to) * 0.5f;
    sprite.halfWidth = Length(camera.PointAtDepth(left + w, middle, width, height, s.m) -
                              camera.PointAtDepth(left, middle, width, height, s.m)) * 0.5f;
    sprite.halfHeight = Length(camera.PointAtDepth(left, middle + h / 2, width, height, s.m) -
                               camera.PointAtDepth(left, middle - h / 2, width, height, s.m)) * 0.5f;
    sprite.texture = m_texture->NameIn(context);
    sprite.opacity = m_opacity;
    return sprite.texture != 0;
  }

 private:
  ~CText() override {
    // The text leaves the scene with its last reference.
    m_node->SetTextOwner(nullptr);
    if (CNode* parent = m_node->Parent()) parent->RemoveChild(m_node);
    m_node->Release();
    if (m_texture != nullptr) m_texture->Release();
  }
  CNode* m_node;  // counted
  std::mutex m_lock;
  std::wstring m_text, m_ellipsis, m_face;
  int m_maximumWidth = 0;
  int m_size = -14;
  unsigned m_colour = 0xFFFFFF;
  float m_opacity = 1.0f;
  bool m_dirty = true;
  CTextPicture m_picture;
  CTexture* m_texture = nullptr;  // counted
};

class CCamera final : public CCounted<I3dCamera> {
 public:
  CCamera() : m_target(new CNode(1, 0, 0)) { m_target->MarkRoot(); }

  int GetKind() override { return 3; }
  int SetPosition(float x, float y, float z, int flag) override {
    C3dVector p{x, y, z};
    if (flag == 1) p = p + m_camera.GetPosition();
    m_camera.SetPosition(p);
    return kOk;
  }
  int SetRotation(float x, float y, float z, int) override {
    m_camera.SetRotation(x, y, z);
    return kOk;
  }
  int SetScale(float, float, float, int) override { return kOk; }
  int GetPosition(float* x, float* y, float* z) override {
    const C3dVector& p = m_camera.GetPosition();
    if (x) *x = p.x;
    if (y) *y = p.y;
    if (z) *z = p.z;
    return kOk;
  }
  int SetTargetPosition(float x, float y, float z) override { return m_target->SetPosition(x, y, z, 0); }
  int SetProjection(float fieldOfView, float aspect, float nearPlane, float farPlane) override {
    if (!(farPlane > nearPlane) || !(nearPlane > 0) || !(fieldOfView > 0 && fieldOfView < 180))
      return kInvalidArgument;
    m_fov = fieldOfView;
    m_near = nearPlane;
    m_far = farPlane;
    m_camera.SetProjection(fieldOfView, aspect, nearPlane, farPlane);
    return kOk;
  }
  int SetSize(int width, int height) override {
    if (width <= 0 || height <= 0) return kInvalidArgument;
    m_width = width;
    m_height = height;
    m_camera.SetProjection(m_fov, static_cast<float>(width) / static_cast<float>(height), m_near, m_far);
    return kOk;
  }
  int PickRay(float x, float y, C3dVector* origin, C3dVector* direction) override {
    if (origin == nullptr || direction == nullptr) return kInvalidArgument;
    GetMaths().PickRay(x, y, m_width, m_height, *origin, *direction);
    return kOk;
  }
  int ProjectToScreen(float x, float y, float z, C3dScreenPoint* point) override {
    if (point == nullptr) return kInvalidArgument;
    *point = GetMaths().ProjectToScreen({x, y, z}, m_width, m_height);
    return kOk;
  }
  int IsInView(float x, float y, float z) override { return GetMaths().IsInView({x, y, z}, m_width, m_height) ? 1 : 0; }
  I3dBase* GetTarget() override { return m_target; }
  const C3dCamera& GetMaths() override {
    float x = 0, y = 0, z = 0;
    m_target->GetPosition(&x, &y, &z);
    m_camera.SetTarget({x, y, z});
    return m_camera;
  }
  int GetSize(int* width, int* height) override {
    if (width) *width = m_width;
    if (height) *height = m_height;
    return kOk;
  }

 private:
  ~CCamera() override { m_target->Release(); }
  C3dCamera m_camera;
  CNode* m_target;  // counted
  float m_fov = 45.0f, m_near = 0.05f, m_far = 100.0f;
  int m_width = 1, m_height = 1;
};

class CView final : public CCounted<I3dView> {
 public:
  CView(CDevice* device, const T3dPresentation& record);
  int GetWidth() override { return m_record.width; }
  int GetHeight() override { return m_record.height; }
  int Resize(const T3dPresentation* record) override {
    if (record == nullptr) return kInvalidArgument;
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    m_record.width = record->width;
    m_record.height = record->height;
    if (record->window != nullptr) m_record.window = record->window;
    return kOk;
  }
  // Makes the view's context current on the calling thread (made anew
  // after a reset of the device); false when it cannot be: the device is
  // lost then.
  bool Begin(HGLRC& context, HDC& dc, int& width, int& height, bool& newContext);
  void End(HDC dc, bool present);
  CDevice* GetDevice() const { return m_device; }

 private:
  ~CView() override;
  void DropContext();

  CDevice* m_device;  // counted
  std::recursive_mutex m_lock;
  T3dPresentation m_record;
  HGLRC m_context = nullptr;
  unsigned m_generation = 0;
};

class CDevice final : public CCounted<I3dDevice> {
 public:
  explicit CDevice(const T3dPresentation& record) : m_record(record) {}

  int GetPresentation(T3dPresentation* record) override {
    if (record == nullptr) return kInvalidArgument;
    *record = m_record;
    return kOk;
  }
  int IsLost() override { return m_lost.load() ? 1 : 0; }
  int Reset() override {
    ++m_generation;
    m_lost = false;
    return kOk;
  }
  int CreateEffect(const char* text, I3dEffect** effect) override;
  int CreateView(I3dView** view, const T3dPresentation* record, T3dDeviceOptions) override {
    if (view == nullptr) return kInvalidArgument;
    *view = nullptr;
    if (record == nullptr || record->window == nullptr || !IsWindow(record->window)) return kInvalidArgument;
    *view = new CView(this, *record);
    return kOk;
  }
  int CreateTextureFromMemory(int width, int height, I3dTexture** texture, const void* header,
                              size_t bytes) override {
    if (texture == nullptr) return kInvalidArgument;
    *texture = nullptr;
    if (header == nullptr || bytes < 40) return kInvalidArgument;
    int32_t headerSize = 0, w = 0, h = 0;
    uint16_t bits = 0;
    std::memcpy(&headerSize, header, 4);
    std::memcpy(&w, static_cast<const char*>(header) + 4, 4);
    std::memcpy(&h, static_cast<const char*>(header) + 8, 4);
    std::memcpy(&bits, static_cast<const char*>(header) + 14, 2);
    const int64_t rows = h < 0 ? -static_cast<int64_t>(h) : h;
    if (headerSize != 40 || bits != 32 || w <= 0 || rows <= 0 || w != width || rows != height) return kInvalidArgument;
    const uint64_t need = 40 + static_cast<uint64_t>(w) * static_cast<uint64_t>(rows) * 4;
    if (need > bytes) return kInvalidArgument;
    const auto* bgra = static_cast<const unsigned char*>(header) + 40;
    std::vector<unsigned char> rgba(static_cast<size_t>(w) * static_cast<size_t>(rows) * 4);
    for (int64_t y = 0; y < rows; ++y) {
      const int64_t from = h < 0 ? y : rows - 1 - y;  // top-down out
      const unsigned char* s = bgra + static_cast<size_t>(from) * static_cast<size_t>(w) * 4;
      unsigned char* d = rgba.data() + static_cast<size_t>(y) * static_cast<size_t>(w) * 4;
      for (int x = 0; x < w; ++x) {
        d[x * 4] = s[x * 4 + 2];
        d[x * 4 + 1] = s[x * 4 + 1];
        d[x * 4 + 2] = s[x * 4];
        d[x * 4 + 3] = s[x * 4 + 3];
      }
    }
    *texture = new CTexture(w, static_cast<int>(rows), std::move(rgba));
    return kOk;
  }
  int LoadTextureFile(int width, int height, I3dTexture** texture, const void*, const wchar_t* path) override;
  int Lock() override {
    m_lock.lock();
    return kOk;
  }
  int Unlock() override {
    m_lock.unlock();
    return kOk;
  }
  int CreateSceneGraph(I3dSceneGraph** scene) override;
  int CreateInstanceScene(I3dInstanceScene** scene) override;
  int CreateCombinedView(I3dCombinedView** view, const T3dPresentation* record) override;
  int LoadModel(I3dModel** model, const wchar_t* modelPath, const wchar_t* texturePath) override;
  int CreateGroupNode(I3dBase** node) override {
    if (node == nullptr) return kInvalidArgument;
    *node = new CNode(1, 0, 0);
    return kOk;
  }
  int CreateInstance(I3dModel* model, I3dBase** node) override {
    if (node == nullptr) return kInvalidArgument;
    *node = nullptr;
    auto* unit = dynamic_cast<CNode*>(model);
    if (unit == nullptr || unit->GetKind() != 2) return kInvalidArgument;
    auto* instance = new CNode(2, unit->Width(), unit->Height());
    instance->MarkInstance();
    *node = instance;
    return kOk;
  }
  int CreateSpriteModel(I3dModel** model, float width, float height) override {
    if (model == nullptr) return kInvalidArgument;
    *model = nullptr;
    if (!(width > 0) || !(height > 0)) return kInvalidArgument;
    *model = new CNode(2, width, height);
    return kOk;
  }
  int CreateCamera(I3dCamera** camera, int) override {
    if (camera == nullptr) return kInvalidArgument;
    *camera = new CCamera();
    return kOk;
  }
  int CreateLight(I3dBase** light) override {
    if (light) *light = nullptr;
    return kNotImplemented;
  }
  int CreateText(I3dText** text) override {
    if (text == nullptr) return kInvalidArgument;
    *text = new CText();
    return kOk;
  }
  int MarkLost() override {
    m_lost = true;
    return kOk;
  }

  unsigned Generation() const { return m_generation.load(); }

 private:
  ~CDevice() override = default;
  T3dPresentation m_record;
  std::recursive_mutex m_lock;
  std::atomic<bool> m_lost{false};
  std::atomic<unsigned> m_generation{1};
};

CView::CView(CDevice* device, const T3dPresentation& record) : m_device(device), m_record(record) {
  m_device->AddRef();
}

CView::~CView() {
  DropContext();
  m_device->Release();
}

void CView::DropContext() {
  if (m_context == nullptr) return;
  if (wglGetCurrentContext() == m_context) wglMakeCurrent(nullptr, nullptr);
  wglDeleteContext(m_context);  // its textures go with it
  m_context = nullptr;
}

bool CView::Begin(HGLRC& context, HDC& dc, int& width, int& height, bool& newContext) {
  newContext = false;
  std::lock_guard<std::recursive_mutex> hold(m_lock);
  HWND window = m_record.window;
  if (window == nullptr || !IsWindow(window)) return false;
  if (m_context != nullptr && m_generation != m_device->Generation()) DropContext();
  dc = GetDC(window);
  if (dc == nullptr) return false;
  if (m_context == nullptr) {
    if (GetPixelFormat(dc) == 0) {
      PIXELFORMATDESCRIPTOR pfd{};
      pfd.nSize = sizeof pfd;
      pfd.nVersion = 1;
      pfd.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
      pfd.iPixelType = PFD_TYPE_RGBA;
      pfd.cColorBits = 32;
      pfd.cDepthBits = 24;
      const int format = ChoosePixelFormat(dc, &pfd);
      if (format == 0 || !SetPixelFormat(dc, format, &pfd)) {
        ReleaseDC(window, dc);
        return false;
      }
    }
    m_context = wglCreateContext(dc);
    m_generation = m_device->Generation();
    newContext = true;
  }
  if (m_context == nullptr || !wglMakeCurrent(dc, m_context)) {
    ReleaseDC(window, dc);
    return false;
  }
  context = m_context;
  width = m_record.width;
  height = m_record.height;
  return true;
}

void CView::End(HDC dc, bool present) {
  std::lock_guard<std::recursive_mutex> hold(m_lock);
  if (present) SwapBuffers(dc);
  // The context is current only while a frame is drawn, so any thread may
  // draw the next one (or delete the view).
  wglMakeCurrent(nullptr, nullptr);
  ReleaseDC(m_record.window, dc);
}

// What a combined view draws of each of its layer scenes: the scene's
// nodes into the current context, over the frame (clear: over the scene's
// background first).
class CLayer {
 public:
  virtual void DrawLayer(HGLRC context, int width, int height, bool clear, bool newContext) = 0;
  virtual bool CanDrawLayer() = 0;

 protected:
  virtual ~CLayer() = default;
};

class CSceneGraph final : public CCounted<I3dSceneGraph>, public CLayer {
 public:
  explicit CSceneGraph(CDevice* device) : m_device(device), m_root(new CNode(1, 0, 0)) {
    m_device->AddRef();
    m_root->MarkRoot();
    m_root->SetName(L"ROOT");
  }

  I3dBase* GetRoot() override { return m_root; }
  int SetValue(int value) override {
    m_value = value;
    return kOk;
  }
  int SetWindow(HWND window) override {
    m_window = window;
    return kOk;
  }
  int SetView(I3dView* view) override {
    auto* v = dynamic_cast<CView*>(view);
    if (view != nullptr && v == nullptr) return kInvalidArgument;
    if (v != nullptr) v->AddRef();
    if (m_view != nullptr) m_view->Release();
    m_view = v;
    return kOk;
  }
  int SetViewport(int x, int y, int width, int height) override {
    if (width < 0 || height < 0) return kInvalidArgument;
    m_viewport[0] = x;
    m_viewport[1] = y;
    m_viewport[2] = width;
    m_viewport[3] = height;
    return kOk;
  }
  int SetBackgroundColor(float r, float g, float b, float) override {
    auto channel = [](float v) { return static_cast<unsigned>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)); };
    m_background = (channel(r) << 16) | (channel(g) << 8) | channel(b);
    return kOk;
  }
  int Render(int) override {
    if (m_view == nullptr || m_device == nullptr) return kFailed;
    if (m_device->IsLost()) return kDeviceLost;
    m_device->Lock();
    HGLRC context = nullptr;
    HDC dc = nullptr;
    int width = 0, height = 0;
    bool newContext = false;
    if (!m_view->Begin(context, dc, width, height, newContext)) {
      m_device->MarkLost();
      m_device->Unlock();
      return kDeviceLost;
    }
    if (m_viewport[2] > 0 && m_viewport[3] > 0) {
      width = std::min(width, m_viewport[2]);
      height = std::min(height, m_viewport[3]);
    }
    DrawLayer(context, width, height, true, newContext);
    if (m_keepFrames) {
      std::lock_guard<std::mutex> hold(m_frameLock);
      m_frame.width = width;
      m_frame.height = height;
      Read3dFrame(width, height, m_frame.bgra);
    }
    m_pendingDc = dc;
    m_device->Unlock();
    return kOk;
  }
  bool CanDrawLayer() override { return true; }
  void DrawLayer(HGLRC context, int width, int height, bool clear, bool newContext) override {
    C3dCamera fallback;
    const C3dCamera& camera = m_camera != nullptr ? m_camera->GetMaths() : fallback;
    std::vector<C3dSprite> sprites;
    m_root->CollectSprites({0, 0, 0}, 1.0f, context, sprites);
    if (m_centreDotBound > 0)
      for (C3dSprite& sprite : sprites)
        if (sprite.tinted) sprite.centreDotBound = m_centreDotBound;
    if (clear)
      Draw3dQuads(camera, width, height, m_background, nullptr, 0);
    else
      Clear3dDepth();
    if (m_depthTest) {
      // Nearer sprites last, so blended ones cover what lies behind them.
      const C3dVector eye = camera.GetPosition();
      std::stable_sort(sprites.begin(), sprites.end(), [&](const C3dSprite& a, const C3dSprite& b) {
        return Length(a.centre - eye) > Length(b.centre - eye);
      });
    }
    Draw3dSprites(camera, sprites.data(), sprites.size());
    if (m_drawer != nullptr) m_drawer->DrawFrame(camera, width, height, newContext);
    DrawTexts(camera, width, height, context);
  }
  // Texts come last, after the scene's own drawing too (they label it),
  // with the depth test: what lies nearer covers them.
  void DrawTexts(const C3dCamera& camera, int width, int height, HGLRC context) {
    std::vector<std::pair<CText*, C3dVector>> texts;
    m_root->CollectTexts({0, 0, 0}, 1.0f, texts);
    std::vector<C3dSprite> sprites;
    for (auto& [text, at] : texts) {
      C3dSprite sprite;
      if (text->MakeSprite(camera, width, height, at, context, sprite)) sprites.push_back(sprite);
    }
    if (sprites.empty()) return;
    Draw3dSprites(camera, sprites.data(), sprites.size());
  }
  CNode* Root() const { return m_root; }
  // The instances' centre dot, as the instancing effect draws it (0: none).
  void SetCentreDotBound(float bound) { m_centreDotBound = bound; }
  int Start() override { return kOk; }
  int Present() override {
    if (m_view == nullptr) return kFailed;
    if (m_pendingDc == nullptr) return kFailed;
    m_device->Lock();
    HDC dc = m_pendingDc;
    m_pendingDc = nullptr;
    m_view->End(dc, true);
    m_device->Unlock();
    return kOk;
  }
  int SetCamera(I3dCamera* camera) override {
    if (camera != nullptr) camera->AddRef();
    if (m_camera != nullptr) m_camera->Release();
    m_camera = camera;
    return kOk;
  }
  int SetContent(I3dBase* node) override {
    if (m_content != nullptr) {
      m_root->RemoveChild(m_content);
      m_content = nullptr;
    }
    if (node == nullptr) return kOk;
    const int result = m_root->AddChild(node);
    if (result == kOk) m_content = node;
    return result;
  }
  int SetOptions(const C3dSGPerformanceManager* options) override {
    if (options == nullptr) return kInvalidArgument;
    m_depthTest = options->depthTest;
    return kOk;
  }
  int AttachDevice(I3dDevice* device) override {
    auto* d = dynamic_cast<CDevice*>(device);
    if (d == nullptr) return kInvalidArgument;
    d->AddRef();
    m_device->Release();
    m_device = d;
    return kOk;
  }
  int SetFrameDrawer(I3dFrameDrawer* drawer, int keepFrames) override {
    m_drawer = drawer;
    m_keepFrames = keepFrames != 0;
    return kOk;
  }
  int ReadFrame(CLirumPanoramaSnapshot* frame) override {
    if (frame == nullptr) return kInvalidArgument;
    std::lock_guard<std::mutex> hold(m_frameLock);
    if (m_frame.IsEmpty()) return kFailed;
    *frame = m_frame;
    return kOk;
  }

 private:
  ~CSceneGraph() override {
    if (m_pendingDc != nullptr && m_view != nullptr) m_view->End(m_pendingDc, false);
    SetContent(nullptr);
    if (m_camera != nullptr) m_camera->Release();
    if (m_view != nullptr) m_view->Release();
    m_root->Release();
    m_device->Release();
  }

  CDevice* m_device;  // counted
  CNode* m_root;      // counted
  I3dBase* m_content = nullptr;
  I3dCamera* m_camera = nullptr;  // counted
  CView* m_view = nullptr;        // counted
  HWND m_window = nullptr;
  HDC m_pendingDc = nullptr;  // between Render and Present
  int m_value = 0;
  int m_viewport[4] = {0, 0, 0, 0};
  float m_centreDotBound = 0;
  unsigned m_background = 0;
  bool m_depthTest = true;
  I3dFrameDrawer* m_drawer = nullptr;
  bool m_keepFrames = true;
  std::mutex m_frameLock;
  CLirumPanoramaSnapshot m_frame;
};

// A model file (ModelFile.h) as a model node, with the picture at
// texturePath (read at 256 x 256) on it when one is named. A file that
// cannot be read, or a picture that cannot, gives kFailed; a file that is
// no model kBadModel; nothing is handed out then.
int CDevice::LoadModel(I3dModel** model, const wchar_t* modelPath, const wchar_t* texturePath) {
  if (model == nullptr) return kInvalidArgument;
  *model = nullptr;
  if (modelPath == nullptr || *modelPath == 0) return kInvalidArgument;
  auto mesh = std::make_shared<C3dMesh>();
  const int read = ReadModelFile(modelPath, *mesh);
  if (read != kOk) return read;
  I3dTexture* texture = nullptr;
  if (texturePath != nullptr) {
    const int loaded = LoadTextureFile(256, 256, &texture, nullptr, texturePath);
    if (loaded != kOk) return loaded;
  }
  // The extent around the node's position: what picking and instances of
  // the model take as its size.
  float halfWidth = 0, halfHeight = 0;
  for (const C3dMesh::CVertex& v : mesh->vertices) {
    halfWidth = std::max(halfWidth, std::fabs(v.x));
    halfHeight = std::max(halfHeight, std::fabs(v.y));
  }
  auto* node = new CNode(2, std::max(halfWidth * 2, 1e-6f), std::max(halfHeight * 2, 1e-6f));
  node->SetMesh(std::move(mesh));
  if (texture != nullptr) {
    node->SetTexture(texture);
    texture->Release();
  }
  *model = node;
  return kOk;
}

int CDevice::CreateSceneGraph(I3dSceneGraph** scene) {
  if (scene == nullptr) return kInvalidArgument;
  *scene = new CSceneGraph(this);
  return kOk;
}

// A picture file (PNG, JPEG, BMP, GIF through the GDI+ layer) scaled to
// width x height (nearest pixel); 0 x 0 keeps the picture's own size.
int CDevice::LoadTextureFile(int width, int height, I3dTexture** texture, const void*, const wchar_t* path) {
  if (texture == nullptr) return kInvalidArgument;
  *texture = nullptr;
  if (path == nullptr || width < 0 || height < 0 || width > 4096 || height > 4096) return kInvalidArgument;
  Gdiplus::GdiplusStartupInput input;
  ULONG_PTR token = 0;
  if (Gdiplus::GdiplusStartup(&token, &input, nullptr) != Gdiplus::Ok) return kFailed;
  int result = kFailed;
  {
    Gdiplus::Bitmap picture(path);
    const int w = static_cast<int>(picture.GetWidth()), h = static_cast<int>(picture.GetHeight());
    Gdiplus::BitmapData data{};
    Gdiplus::Rect all(0, 0, w, h);
    if (picture.GetLastStatus() == Gdiplus::Ok && w > 0 && h > 0 &&
        picture.LockBits(&all, Gdiplus::ImageLockModeRead, Gdiplus::PixelFormat32bppARGB, &data) == Gdiplus::Ok) {
      const int tw = width > 0 ? width : w, th = height > 0 ? height : h;
      std::vector<unsigned char> rgba(static_cast<size_t>(tw) * static_cast<size_t>(th) * 4);
      for (int y = 0; y < th; ++y) {
        const auto* row = static_cast<const unsigned char*>(data.Scan0) +
                          static_cast<ptrdiff_t>(static_cast<int64_t>(y) * h / th) * data.Stride;
        for (int x = 0; x < tw; ++x) {
          const unsigned char* bgra = row + static_cast<size_t>(static_cast<int64_t>(x) * w / tw) * 4;
          unsigned char* d = rgba.data() + (static_cast<size_t>(y) * tw + x) * 4;
          d[0] = bgra[2];
          d[1] = bgra[1];
          d[2] = bgra[0];
          d[3] = bgra[3];
        }
      }
      picture.UnlockBits(&data);
      *texture = new CTexture(tw, th, std::move(rgba));
      result = kOk;
    }
  }
  Gdiplus::GdiplusShutdown(token);
  return result;
}

// An effect text, kept: its technique is read from it ("technique NAME").
class CEffect final : public CCounted<I3dEffect> {
 public:
  CEffect(std::string technique, float centreDotBound)
      : m_technique(std::move(technique)), m_fCentreDotBound(centreDotBound) {}
  const char* GetTechnique() override { return m_technique.c_str(); }
  // The bound of the pixel shader's centre-dot branch ("if (q < 0.0005)"),
  // 0 when the text has none.
  float GetCentreDotBound() const { return m_fCentreDotBound; }

 private:
  ~CEffect() override = default;
  std::string m_technique;
  float m_fCentreDotBound;
};

// The pixel shader's centre dot: the number of its "q < bound" test.
static float CentreDotBoundOf(const std::string& source) {
  const size_t at = source.find("q < ");
  if (at == std::string::npos) return 0;
  const float bound = std::strtof(source.c_str() + at + 4, nullptr);
  return bound > 0 && bound < 0.25f ? bound : 0;
}

int CDevice::CreateEffect(const char* text, I3dEffect** effect) {
  if (effect == nullptr) return kInvalidArgument;
  *effect = nullptr;
  if (text == nullptr) return kInvalidArgument;
  const std::string source(text);
  const size_t at = source.find("technique");
  if (at == std::string::npos) return kInvalidArgument;
  size_t from = at + 9;
  while (from < source.size() && std::isspace(static_cast<unsigned char>(source[from]))) ++from;
  size_t to = from;
  while (to < source.size() && (std::isalnum(static_cast<unsigned char>(source[to])) || source[to] == '_')) ++to;
  if (to == from) return kInvalidArgument;
  *effect = new CEffect(source.substr(from, to - from), CentreDotBoundOf(source));
  return kOk;
}

// The instancing scene over a scene graph of its own: the instances hang
// under the graph's root and are drawn, tinted, with the scene's texture.
class CInstanceScene final : public CCounted<I3dInstanceScene>, public CLayer {
 public:
  explicit CInstanceScene(CDevice* device) : m_graph(new CSceneGraph(device)) {}

  I3dBase* GetRoot() override { return m_graph->GetRoot(); }
  int SetValue(int value) override { return m_graph->SetValue(value); }
  int SetWindow(HWND window) override { return m_graph->SetWindow(window); }
  int SetView(I3dView* view) override { return m_graph->SetView(view); }
  int SetViewport(int x, int y, int width, int height) override { return m_graph->SetViewport(x, y, width, height); }
  int SetBackgroundColor(float r, float g, float b, float a) override { return m_graph->SetBackgroundColor(r, g, b, a); }
  int Render(int style) override {
    if (m_effect == nullptr) return kFailed;
    return m_graph->Render(style);
  }
  int Start() override { return m_graph->Start(); }
  int Present() override { return m_graph->Present(); }
  int SetCamera(I3dCamera* camera) override { return m_graph->SetCamera(camera); }
  int SetContent(I3dModel* model, I3dTexture* texture) override {
    auto* unit = dynamic_cast<CNode*>(model);
    auto* t = dynamic_cast<CTexture*>(texture);
    if ((model != nullptr && (unit == nullptr || unit->GetKind() != 2)) || (texture != nullptr && t == nullptr))
      return kInvalidArgument;
    if (unit != nullptr) unit->AddRef();
    if (t != nullptr) t->AddRef();
    if (m_model != nullptr) m_model->Release();
    if (m_texture != nullptr) m_texture->Release();
    m_model = unit;
    m_texture = t;
    return kOk;
  }
  int AddInstance(I3dBase* instance) override {
    auto* node = dynamic_cast<CNode*>(instance);
    if (node == nullptr || node->GetKind() != 2) return kInvalidArgument;
    const int added = m_graph->Root()->AddChild(node);
    if (added == kOk && !node->HasTexture() && m_texture != nullptr) node->SetTexture(m_texture);
    return added;
  }
  int RemoveAllInstances() override {
    m_graph->Root()->RemoveAllChildren();
    return kOk;
  }
  int SetOptions(const C3dSGPerformanceManager* options) override { return m_graph->SetOptions(options); }
  int SetEffect(I3dEffect* effect) override {
    if (effect != nullptr && std::strcmp(effect->GetTechnique(), "TShader_Instancing") != 0) return kInvalidArgument;
    if (effect != nullptr) effect->AddRef();
    if (m_effect != nullptr) m_effect->Release();
    m_effect = effect;
    auto* known = dynamic_cast<CEffect*>(effect);
    m_graph->SetCentreDotBound(known != nullptr ? known->GetCentreDotBound() : 0);
    return kOk;
  }
  int Update() override { return m_effect != nullptr ? kOk : kFailed; }
  int AttachDevice(I3dDevice* device) override { return m_graph->AttachDevice(device); }
  int ReadFrame(CLirumPanoramaSnapshot* frame) override { return m_graph->ReadFrame(frame); }
  int GetInstanceCount() override { return m_graph->Root()->GetChildCount(); }
  bool CanDrawLayer() override { return m_effect != nullptr; }
  void DrawLayer(HGLRC context, int width, int height, bool clear, bool newContext) override {
    m_graph->DrawLayer(context, width, height, clear, newContext);
  }

 private:
  ~CInstanceScene() override {
    RemoveAllInstances();
    SetContent(nullptr, nullptr);
    SetEffect(nullptr);
    m_graph->Release();
  }
  CSceneGraph* m_graph;              // counted
  CNode* m_model = nullptr;          // counted
  CTexture* m_texture = nullptr;     // counted
  I3dEffect* m_effect = nullptr;     // counted
};

int CDevice::CreateInstanceScene(I3dInstanceScene** scene) {
  if (scene == nullptr) return kInvalidArgument;
  *scene = new CInstanceScene(this);
  return kOk;
}

// The combined view: its layers drawn one after the other into one view of
// the window, presented once.
class CCombinedView final : public CCounted<I3dCombinedView> {
 public:
  CCombinedView(CDevice* device, const T3dPresentation& record) : m_device(device), m_record(record) {
    m_device->AddRef();
  }
  int GetWidth() override { return m_record.width; }
  int GetHeight() override { return m_record.height; }
  int Resize(const T3dPresentation* record) override {
    if (record == nullptr) return kInvalidArgument;
    m_record.width = record->width;
    m_record.height = record->height;
    if (record->window != nullptr) m_record.window = record->window;
    if (m_view != nullptr) m_view->Resize(record);
    return kOk;
  }
  int SetWindow(HWND window) override {
    if (window == nullptr || !IsWindow(window)) return kInvalidArgument;
    m_record.window = window;
    DropView();
    return kOk;
  }
  int SetTargetInfo(const void*) override { return kOk; }
  int SetBackgroundColor(float r, float g, float b, float a) override {
    m_ground[0] = r, m_ground[1] = g, m_ground[2] = b, m_ground[3] = a;
    return kOk;
  }
  int Render(int) override {
    if (m_layers.empty() || m_record.window == nullptr) return kFailed;
    if (m_device->IsLost()) return kDeviceLost;
    m_device->Lock();
    if (m_view == nullptr) m_view = new CView(m_device, m_record);
    if (m_pendingDc != nullptr) {
      m_view->End(m_pendingDc, false);
      m_pendingDc = nullptr;
    }
    HGLRC context = nullptr;
    HDC dc = nullptr;
    int width = 0, height = 0;
    bool newContext = false;
    if (!m_view->Begin(context, dc, width, height, newContext)) {
      m_device->MarkLost();
      m_device->Unlock();
      return kDeviceLost;
    }
    bool first = true;
    for (const CEntry& entry : m_layers) {
      if (!entry.layer->CanDrawLayer()) continue;
      entry.layer->DrawLayer(context, width, height, first, newContext);
      first = false;
    }
    {
      std::lock_guard<std::mutex> hold(m_frameLock);
      m_frame.width = width;
      m_frame.height = height;
      Read3dFrame(width, height, m_frame.bgra);
    }
    m_pendingDc = dc;
    m_device->Unlock();
    return kOk;
  }
  int RenderPasses(int, int style) override { return Render(style); }
  int Start() override {
    ++m_starts;
    return kOk;
  }
  int Present() override {
    if (m_view == nullptr || m_pendingDc == nullptr) return kFailed;
    m_device->Lock();
    HDC dc = m_pendingDc;
    m_pendingDc = nullptr;
    m_view->End(dc, true);
    m_device->Unlock();
    return kOk;
  }
  int SetLayer(I3dDevice*, I3dCounted* scene, int* index) override {
    if (index == nullptr) return kInvalidArgument;
    if (scene == nullptr) {
      if (*index < 0 || *index >= static_cast<int>(m_layers.size())) return kInvalidArgument;
      m_layers[static_cast<size_t>(*index)].scene->Release();
      m_layers.erase(m_layers.begin() + *index);
      return kOk;
    }
    CLayer* layer = dynamic_cast<CLayer*>(scene);
    if (layer == nullptr) return kInvalidArgument;
    scene->AddRef();
    if (*index >= 0 && *index < static_cast<int>(m_layers.size())) {
      m_layers[static_cast<size_t>(*index)].scene->Release();
      m_layers[static_cast<size_t>(*index)] = {scene, layer};
    } else {
      m_layers.push_back({scene, layer});
      *index = static_cast<int>(m_layers.size()) - 1;
    }
    return kOk;
  }
  int SetUpDevice(I3dDevice* device) override {
    auto* d = dynamic_cast<CDevice*>(device);
    if (d == nullptr) return kInvalidArgument;
    if (d != m_device) {
      DropView();
      d->AddRef();
      m_device->Release();
      m_device = d;
    }
    return kOk;
  }
  int AttachDevice(I3dDevice* device, const T3dPresentation* record) override {
    const int set = SetUpDevice(device);
    if (set != kOk) return set;
    return record != nullptr ? Resize(record) : kOk;
  }
  int GetLayerCount() override { return static_cast<int>(m_layers.size()); }
  int RenderToDib(int, const void* header, void* pixels, int, int) override {
    if (header == nullptr || pixels == nullptr) return kInvalidArgument;
    int32_t size = 0, w = 0, h = 0;
    uint16_t bits = 0;
    std::memcpy(&size, header, 4);
    std::memcpy(&w, static_cast<const char*>(header) + 4, 4);
    std::memcpy(&h, static_cast<const char*>(header) + 8, 4);
    std::memcpy(&bits, static_cast<const char*>(header) + 14, 2);
    std::lock_guard<std::mutex> hold(m_frameLock);
    if (size != 40 || bits != 32 || m_frame.IsEmpty() || w != m_frame.width || std::abs(h) != m_frame.height)
      return kFailed;
    std::memcpy(pixels, m_frame.bgra.data(), static_cast<size_t>(w) * static_cast<size_t>(std::abs(h)) * 4);
    return kOk;
  }
  int ReadFrame(CLirumPanoramaSnapshot* frame) override {
    if (frame == nullptr) return kInvalidArgument;
    std::lock_guard<std::mutex> hold(m_frameLock);
    if (m_frame.IsEmpty()) return kFailed;
    *frame = m_frame;
    return kOk;
  }
  int GetStarts() const { return m_starts; }

 private:
  struct CEntry {
    I3dCounted* scene;  // counted
    CLayer* layer;
  };
  ~CCombinedView() override {
    DropView();
    for (CEntry& e : m_layers) e.scene->Release();
    m_device->Release();
  }
  void DropView() {
    if (m_view == nullptr) return;
    if (m_pendingDc != nullptr) m_view->End(m_pendingDc, false);
    m_pendingDc = nullptr;
    m_view->Release();
    m_view = nullptr;
  }

  CDevice* m_device;  // counted
  T3dPresentation m_record;
  CView* m_view = nullptr;  // counted
  HDC m_pendingDc = nullptr;
  std::vector<CEntry> m_layers;
  float m_ground[4] = {0, 0, 0, 0};
  int m_starts = 0;
  std::mutex m_frameLock;
  CLirumPanoramaSnapshot m_frame;
};

int CDevice::CreateCombinedView(I3dCombinedView** view, const T3dPresentation* record) {
  if (view == nullptr) return kInvalidArgument;
  *view = nullptr;
  if (record == nullptr) return kInvalidArgument;
  if (record->window != nullptr && !IsWindow(record->window)) return kInvalidArgument;
  *view = new CCombinedView(this, *record);
  return kOk;
}

class CMainInterface final : public I3dMainInterface {
 public:
  int GetVersion() override { return kInterfaceVersion; }
  int Initialise(int) override {
    m_facts = sonvera::opengl::QueryRendererFacts();
    m_initialised = true;
    return m_facts.available ? kOk : kFailed;
  }
  void Release() override {
    if (--m_refs == 0) delete this;
  }
  int CreateDevice(I3dDevice** device, T3dPresentation* record, T3dDeviceOptions*) override {
    if (device == nullptr) return kInvalidArgument;
    *device = nullptr;
    if (!m_initialised || !m_facts.available) return kFailed;
    if (record == nullptr || record->window == nullptr || !IsWindow(record->window)) return kInvalidArgument;
    *device = new CDevice(*record);
    return kOk;
  }
  int ReleaseDevice(I3dDevice** device) override {
    if (device == nullptr) return kInvalidArgument;
    if (*device != nullptr) (*device)->Release();
    *device = nullptr;
    return kOk;
  }
  int QueryCapability(int what, int) override {
    if (what != 2) return kNotImplemented;
    return m_facts.available && m_facts.nonPowerOfTwoTextures && m_facts.framebufferObjects ? kOk : kFailed;
  }
  int QueryShaderCapability(int what, int) override {
    if (what != 2) return kNotImplemented;
    return m_facts.available && m_facts.shaders ? kOk : kFailed;
  }
  int FinalCheck() override { return m_facts.available && m_facts.major >= 2 ? kOk : kFailed; }
  uint64_t GetVideoMemory(uint64_t* bytes) override {
    const uint64_t memory = m_facts.available ? m_facts.videoMemoryBytes : 0;
    if (bytes != nullptr) *bytes = memory;
    return memory;
  }
  int GetRendererName(wchar_t* buffer, int capacity, int* software) override {
    if (software != nullptr) *software = m_facts.software ? 1 : 0;
    if (buffer == nullptr || capacity < 1) return kInvalidArgument;
    const std::string& name = m_facts.renderer;
    const size_t n = std::min(name.size(), static_cast<size_t>(capacity - 1));
    for (size_t i = 0; i < n; ++i) buffer[i] = static_cast<unsigned char>(name[i]);
    buffer[n] = 0;
    return m_facts.available ? kOk : kFailed;
  }

 private:
  ~CMainInterface() override = default;
  std::atomic<int> m_refs{1};
  bool m_initialised = false;
  sonvera::opengl::RendererFacts m_facts;
};

template <class F>
FARPROC Export(F* function) {
  return reinterpret_cast<FARPROC>(reinterpret_cast<void (*)()>(function));
}

// The library is one of the module layer's built-in modules: LoadLibraryW
// finds it by its bare name, so no file is loaded for it.
struct RegisterModule {
  RegisterModule() {
    static const sonvera::win32::BuiltinExport kExports[] = {
        {"Get3dMainInterface", Export(&Get3dMainInterface)},
    };
    sonvera::win32::RegisterBuiltinModule(L"OV3d_PresentationLayer.dll", kExports,
                                          sizeof kExports / sizeof kExports[0]);
  }
} g_register;

}  // namespace

extern "C" int Get3dMainInterface(int version, I3dMainInterface** out) {
  if (out == nullptr) return kInvalidArgument;
  *out = nullptr;
  if (version != kInterfaceVersion) return kFailed;
  *out = new CMainInterface();
  return kOk;
}

extern "C" {
// Named by the link options of the library so this object is always linked.
int sonvera_ov3d_anchor = 0;
}
