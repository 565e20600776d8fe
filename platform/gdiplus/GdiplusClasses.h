/*
 * Wraps native GDI+ handles in C++ objects: constructors obtain a handle through DllExports,
 * methods pass it back to the flat calls, and destructors release it. Pens, brushes, paths, fonts
 * and images come together in Graphics, which is a friend of those classes so that it can read
 * their private native pointers. A null wrapper pointer is handed on as a null handle, except in
 * Font::GetFamily, which refuses it itself. Nothing throws on a failing call, so callers check the
 * returned Status or ask GetLastStatus afterwards. The order of the classes matters, because an
 * inline body that reads another class's native must come after that class is complete.
 */
#pragma once
// GDI+'s C++ classes in namespace Gdiplus: thin owners of the flat API's
// objects. Each remembers the status of its last failing call
// (GetLastStatus answers it and resets it to Ok); constructors that fail
// leave an object whose GetLastStatus tells why.

#include "platform/gdiplus/GdiplusFlat.h"

namespace Gdiplus {

// Region names GraphicsPath and Graphics by pointer before either is defined. That is enough for
// declarations, but bodies that read their native member have to wait until the class is complete,
// which is why several stand further down.
class Graphics;
class GraphicsPath;
class FontFamily;
class Brush;

// Base that gives the wrappers their error memory. The state belongs to one object: a failed draw
// is recorded in the Graphics that made the call, not in the pen or path passed to it.
class GdiplusBase {
 protected:
  // Returns this call's own status but stores failures only, so a later success does not wipe out
  // an earlier error. If FillRectangle fails and DrawLine then works, DrawLine returns Ok while
  // GetLastStatus still reports the fill's failure.
  Status SetStatus(Status s) const {
    if (s != Ok) lastResult = s;
    return s;
  }

 public:
  // Reading clears the value, so a second call in a row gives Ok. Store the result if it is needed
  // twice, and call it once before a sequence to drop errors left from earlier work.
  Status GetLastStatus() const {
    Status s = lastResult;
    lastResult = Ok;
    return s;
  }

 protected:
  // Mutable because const getters also record failures, and because GetLastStatus is const yet
  // resets it.
  mutable Status lastResult = Ok;
};

// Owns one affine matrix of six numbers in the order m11, m12, m21, m22, dx, dy. A point is a row
// vector, so x' = x*m11 + y*m21 + dx and y' = x*m12 + y*m22 + dy.
class Matrix : public GdiplusBase {
 public:
  // native is null before this body runs. A failing create call does not throw, so the object
  // still exists and its destructor still runs.
  Matrix() { SetStatus(DllExports::GdipCreateMatrix(&native)); }
  Matrix(REAL m11, REAL m12, REAL m21, REAL m22, REAL dx, REAL dy) {
    SetStatus(DllExports::GdipCreateMatrix2(m11, m12, m21, m22, dx, dy, &native));
  }
  ~Matrix() { DllExports::GdipDeleteMatrix(native); }
  // Copying is deleted because two wrappers with the same native would both release it. Clone
  // makes a second native object instead; the other wrappers follow the same rule.
  Matrix(const Matrix&) = delete;
  Matrix& operator=(const Matrix&) = delete;
  // Returns a new object that the caller must delete, or nullptr on failure, with the reason
  // recorded in this object, since there is no copy to ask.
  Matrix* Clone() const {
    GpMatrix* c = nullptr;
    if (SetStatus(DllExports::GdipCloneMatrix(native, &c)) != Ok) return nullptr;
    return new Matrix(c);
  }
  // m must have room for six REALs; the array size is not passed on, so nothing here can check it.
  Status GetElements(REAL* m) const { return SetStatus(DllExports::GdipGetMatrixElements(native, m)); }
  Status SetElements(REAL m11, REAL m12, REAL m21, REAL m22, REAL dx, REAL dy) {
    return SetStatus(DllExports::GdipSetMatrixElements(native, m11, m12, m21, m22, dx, dy));
  }
  // Element 4 is dx. The array is zeroed first, so a failed read that writes nothing gives 0,
  // which looks like a matrix without an offset unless the status is checked.
  REAL OffsetX() const {
    REAL m[6] = {};
    GetElements(m);
    return m[4];
  }
  REAL OffsetY() const {
    REAL m[6] = {};
    GetElements(m);
    return m[5];
  }
  // Writes the identity: ones on the diagonal and no offset. The native object stays the same, so
  // the handle remains valid.
  Status Reset() { return SetElements(1, 0, 0, 1, 0, 0); }
  // The order decides which operation a point meets first. With the default, prepend, the new
  // operation acts before what the matrix already holds. From identity, Scale(2, 2) then
  // Translate(10, 0) gives an x offset of 20, since the 10 is scaled too; with MatrixOrderAppend
  // the offset is 10.
  Status Multiply(const Matrix* m, MatrixOrder order = MatrixOrderPrepend) {
    return SetStatus(DllExports::GdipMultiplyMatrix(native, m ? m->native : nullptr, order));
  }
  Status Translate(REAL dx, REAL dy, MatrixOrder order = MatrixOrderPrepend) {
    return SetStatus(DllExports::GdipTranslateMatrix(native, dx, dy, order));
  }
  Status Scale(REAL sx, REAL sy, MatrixOrder order = MatrixOrderPrepend) {
    return SetStatus(DllExports::GdipScaleMatrix(native, sx, sy, order));
  }
  // The angle is in degrees, not radians. Rotate(90) on an identity matrix takes (1, 0) to (0, 1),
  // which is clockwise on a surface whose y axis points down.
  Status Rotate(REAL angle, MatrixOrder order = MatrixOrderPrepend) {
    return SetStatus(DllExports::GdipRotateMatrix(native, angle, order));
  }
  // Changes the matrix in place. A singular one, such as after Scale(0, 1), has no inverse, so ask
  // IsInvertible first or check the status.
  Status Invert() { return SetStatus(DllExports::GdipInvertMatrix(native)); }
  // Overwrites the points in the caller's array. The default count lets the address of a single
  // point be passed alone.
  Status TransformPoints(PointF* pts, INT count = 1) const {
    return SetStatus(DllExports::GdipTransformMatrixPoints(native, pts, count));
  }
  Status TransformPoints(Point* pts, INT count = 1) const {
    return SetStatus(DllExports::GdipTransformMatrixPointsI(native, pts, count));
  }
  // FALSE can mean either not the identity or a failed call; GetLastStatus tells them apart. The
  // other BOOL queries that start from FALSE share this double meaning.
  BOOL IsIdentity() const {
    BOOL r = FALSE;
    SetStatus(DllExports::GdipIsMatrixIdentity(native, &r));
    return r;
  }
  BOOL IsInvertible() const {
    BOOL r = FALSE;
    SetStatus(DllExports::GdipIsMatrixInvertible(native, &r));
    return r;
  }
  BOOL Equals(const Matrix* m) const {
    BOOL r = FALSE;
    SetStatus(DllExports::GdipIsMatrixEqual(native, m ? m->native : nullptr, &r));
    return r;
  }

 private:
  // Takes over a handle that a flat call has just produced, here from Clone. It makes no copy, so
  // the handle must not be released elsewhere or given to a second wrapper.
  explicit Matrix(GpMatrix* n) : native(n) {}
  GpMatrix* native = nullptr;
  // These classes take Matrix pointers and need the private handle to pass on to their own flat
  // calls.
  friend class Graphics;
  friend class GraphicsPath;
  friend class Region;
};

// Owns an area that the combine methods change in place. Intersect keeps the overlap, Union adds,
// Exclude cuts the argument out, Xor keeps what lies in exactly one, and Complement keeps the part
// of the argument outside the region.
class Region : public GdiplusBase {
 public:
  // A new region is infinite, not empty. Intersect can narrow it straight away, but gathering
  // areas with Union needs MakeEmpty first, or the result stays infinite.
  Region() { SetStatus(DllExports::GdipCreateRegion(&native)); }
  explicit Region(const RectF& r) { SetStatus(DllExports::GdipCreateRegionRect(&r, &native)); }
  explicit Region(const Rect& r) { SetStatus(DllExports::GdipCreateRegionRectI(&r, &native)); }
  // Declared without a body because GraphicsPath is still incomplete here; the path overloads of
  // Intersect, Union and Exclude wait for the same reason.
  explicit Region(const GraphicsPath* path);
  ~Region() { DllExports::GdipDeleteRegion(native); }
  Region(const Region&) = delete;
  Region& operator=(const Region&) = delete;
  Region* Clone() const {
    GpRegion* c = nullptr;
    if (SetStatus(DllExports::GdipCloneRegion(native, &c)) != Ok) return nullptr;
    return new Region(c);
  }
  Status MakeInfinite() { return SetStatus(DllExports::GdipSetInfinite(native)); }
  Status MakeEmpty() { return SetStatus(DllExports::GdipSetEmpty(native)); }
  Status Intersect(const RectF& r) { return SetStatus(DllExports::GdipCombineRegionRect(native, &r, CombineModeIntersect)); }
  Status Intersect(const Rect& r) { return SetStatus(DllExports::GdipCombineRegionRectI(native, &r, CombineModeIntersect)); }
  Status Intersect(const Region* r) {
    return SetStatus(DllExports::GdipCombineRegionRegion(native, r ? r->native : nullptr, CombineModeIntersect));
  }
  Status Intersect(const GraphicsPath* p);
  Status Union(const RectF& r) { return SetStatus(DllExports::GdipCombineRegionRect(native, &r, CombineModeUnion)); }
  Status Union(const Rect& r) { return SetStatus(DllExports::GdipCombineRegionRectI(native, &r, CombineModeUnion)); }
  Status Union(const Region* r) {
    return SetStatus(DllExports::GdipCombineRegionRegion(native, r ? r->native : nullptr, CombineModeUnion));
  }
  Status Union(const GraphicsPath* p);
  Status Xor(const RectF& r) { return SetStatus(DllExports::GdipCombineRegionRect(native, &r, CombineModeXor)); }
  Status Exclude(const RectF& r) { return SetStatus(DllExports::GdipCombineRegionRect(native, &r, CombineModeExclude)); }
  Status Exclude(const Rect& r) { return SetStatus(DllExports::GdipCombineRegionRectI(native, &r, CombineModeExclude)); }
  Status Exclude(const GraphicsPath* p);
  // The reverse of Exclude. For a region spanning x from 0 to 10 and a rectangle from 5 to 15 of
  // the same height, Exclude leaves 0 to 5 while Complement leaves 10 to 15.
  Status Complement(const RectF& r) {
    return SetStatus(DllExports::GdipCombineRegionRect(native, &r, CombineModeComplement));
  }
  Status Translate(REAL dx, REAL dy) { return SetStatus(DllExports::GdipTranslateRegion(native, dx, dy)); }
  Status Transform(const Matrix* m) {
    return SetStatus(DllExports::GdipTransformRegion(native, m ? m->native : nullptr));
  }
  // The queries that take a Graphics are defined at the end of the file, where its native member
  // can be read.
  Status GetBounds(RectF* r, const Graphics* g) const;
  BOOL IsEmpty(const Graphics* g) const;
  BOOL IsInfinite(const Graphics* g) const;
  BOOL IsVisible(REAL x, REAL y, const Graphics* g = nullptr) const;
  BOOL IsVisible(const PointF& p, const Graphics* g = nullptr) const { return IsVisible(p.X, p.Y, g); }

 private:
  explicit Region(GpRegion* n) : native(n) {}
  GpRegion* native = nullptr;
  friend class Graphics;
};

// Common owner for brush handles. The derived classes add no fields, so this base can release,
// clone and lend any of them through the one native pointer.
class Brush : public GdiplusBase {
 public:
  // Virtual so that deleting a derived brush through a Brush pointer, such as one returned by
  // Clone, is well defined.
  virtual ~Brush() { DllExports::GdipDeleteBrush(native); }
  Brush(const Brush&) = delete;
  Brush& operator=(const Brush&) = delete;
  // The copy keeps its native kind but its C++ type is plain Brush, even when a SolidBrush is
  // cloned. Use GetType to learn the kind, and do not cast the result to a derived class.
  virtual Brush* Clone() const {
    GpBrush* c = nullptr;
    if (SetStatus(DllExports::GdipCloneBrush(native, &c)) != Ok) return nullptr;
    // The handle is assigned after construction because Brush has no constructor that takes one.
    // The Brush is created only after the native clone succeeded, so the early return leaks
    // nothing.
    Brush* b = new Brush();
    b->native = c;
    return b;
  }
  // Starts as BrushTypeSolidColor, so a failed query looks like a solid brush; check the status
  // where the difference matters.
  BrushType GetType() const {
    BrushType t = BrushTypeSolidColor;
    SetStatus(DllExports::GdipGetBrushType(native, &t));
    return t;
  }

 protected:
  // Protected, so outside code cannot make a brush without a handle. Derived constructors start
  // from this null native and fill it in.
  Brush() = default;
  GpBrush* native = nullptr;
  friend class Graphics;
  friend class Pen;
};

class SolidBrush : public Brush {
 public:
  explicit SolidBrush(const Color& c) {
    // The create call wants its own handle type, so the result lands in a local that starts null
    // and is then stored as the GpBrush the base class works with. Methods here cast it back,
    // which is valid because this constructor is what filled native.
    GpSolidFill* f = nullptr;
    SetStatus(DllExports::GdipCreateSolidFill(c.GetValue(), &f));
    native = reinterpret_cast<GpBrush*>(f);
  }
  Status GetColor(Color* c) const {
    ARGB v = 0;
    Status s = SetStatus(DllExports::GdipGetSolidFillColor(reinterpret_cast<GpSolidFill*>(native), &v));
    // The caller's colour changes only on success. A null c is accepted and leaves just the status
    // as the result.
    if (s == Ok && c) c->SetValue(v);
    return s;
  }
  Status SetColor(const Color& c) {
    return SetStatus(DllExports::GdipSetSolidFillColor(reinterpret_cast<GpSolidFill*>(native), c.GetValue()));
  }
};

// Blends from c1 to c2, either between two points or across a rectangle in the direction given by
// mode. The constructors fix the wrap mode to WrapModeTile, so the gradient repeats beyond its
// span until SetWrapMode changes it.
class LinearGradientBrush : public Brush {
 public:
  LinearGradientBrush(const PointF& p1, const PointF& p2, const Color& c1, const Color& c2) {
    GpLineGradient* g = nullptr;
    SetStatus(DllExports::GdipCreateLineBrush(&p1, &p2, c1.GetValue(), c2.GetValue(), WrapModeTile, &g));
    native = reinterpret_cast<GpBrush*>(g);
  }
  LinearGradientBrush(const Point& p1, const Point& p2, const Color& c1, const Color& c2) {
    GpLineGradient* g = nullptr;
    SetStatus(DllExports::GdipCreateLineBrushI(&p1, &p2, c1.GetValue(), c2.GetValue(), WrapModeTile, &g));
    native = reinterpret_cast<GpBrush*>(g);
  }
  LinearGradientBrush(const RectF& r, const Color& c1, const Color& c2, LinearGradientMode mode) {
    GpLineGradient* g = nullptr;
    SetStatus(DllExports::GdipCreateLineBrushFromRect(&r, c1.GetValue(), c2.GetValue(), mode, WrapModeTile, &g));
    native = reinterpret_cast<GpBrush*>(g);
  }
  LinearGradientBrush(const Rect& r, const Color& c1, const Color& c2, LinearGradientMode mode) {
    GpLineGradient* g = nullptr;
    SetStatus(DllExports::GdipCreateLineBrushFromRectI(&r, c1.GetValue(), c2.GetValue(), mode, WrapModeTile, &g));
    native = reinterpret_cast<GpBrush*>(g);
  }
  Status SetLinearColors(const Color& c1, const Color& c2) {
    return SetStatus(
        DllExports::GdipSetLineColors(reinterpret_cast<GpLineGradient*>(native), c1.GetValue(), c2.GetValue()));
  }
  // colors must point to two Color objects, start colour first; both are written on success and
  // neither on failure.
  Status GetLinearColors(Color* colors) const {
    ARGB v[2] = {};
    Status s = SetStatus(DllExports::GdipGetLineColors(reinterpret_cast<GpLineGradient*>(native), v));
    if (s == Ok && colors) {
      colors[0].SetValue(v[0]);
      colors[1].SetValue(v[1]);
    }
    return s;
  }
  Status SetWrapMode(WrapMode w) {
    return SetStatus(DllExports::GdipSetLineWrapMode(reinterpret_cast<GpLineGradient*>(native), w));
  }
};

// Owns the stroke settings for outlines: width, colour or brush, dashes, joins and caps. The
// methods change the native pen in place, so later drawing with the same Pen uses the new
// settings.
class Pen : public GdiplusBase {
 public:
  Pen(const Color& c, REAL width = 1.0f) { SetStatus(DllExports::GdipCreatePen1(c.GetValue(), width, UnitWorld, &native)); }
  Pen(const Brush* b, REAL width = 1.0f) {
    SetStatus(DllExports::GdipCreatePen2(b ? b->native : nullptr, width, UnitWorld, &native));
  }
  ~Pen() { DllExports::GdipDeletePen(native); }
  Pen(const Pen&) = delete;
  Pen& operator=(const Pen&) = delete;
  Pen* Clone() const {
    GpPen* c = nullptr;
    if (SetStatus(DllExports::GdipClonePen(native, &c)) != Ok) return nullptr;
    return new Pen(c);
  }
  Status SetWidth(REAL w) { return SetStatus(DllExports::GdipSetPenWidth(native, w)); }
  // Returns 0 if the query fails, so a zero width alone does not prove that the pen was set to
  // zero.
  REAL GetWidth() const {
    REAL w = 0;
    SetStatus(DllExports::GdipGetPenWidth(native, &w));
    return w;
  }
  Status SetColor(const Color& c) { return SetStatus(DllExports::GdipSetPenColor(native, c.GetValue())); }
  Status GetColor(Color* c) const {
    ARGB v = 0;
    Status s = SetStatus(DllExports::GdipGetPenColor(native, &v));
    if (s == Ok && c) c->SetValue(v);
    return s;
  }
  Status SetBrush(const Brush* b) { return SetStatus(DllExports::GdipSetPenBrushFill(native, b ? b->native : nullptr)); }
  Status SetDashStyle(DashStyle d) { return SetStatus(DllExports::GdipSetPenDashStyle(native, d)); }
  DashStyle GetDashStyle() const {
    DashStyle d = DashStyleSolid;
    SetStatus(DllExports::GdipGetPenDashStyle(native, &d));
    return d;
  }
  // The entries alternate between dash and gap and are measured in multiples of the pen width.
  // With a width of 2, the pattern {3, 1} draws 6 units and skips 2. count is the number of
  // entries, not of pairs.
  Status SetDashPattern(const REAL* dashes, INT count) {
    return SetStatus(DllExports::GdipSetPenDashArray(native, dashes, count));
  }
  Status SetDashOffset(REAL o) { return SetStatus(DllExports::GdipSetPenDashOffset(native, o)); }
  Status SetLineJoin(LineJoin j) { return SetStatus(DllExports::GdipSetPenLineJoin(native, j)); }
  Status SetStartCap(LineCap c) { return SetStatus(DllExports::GdipSetPenStartCap(native, c)); }
  Status SetEndCap(LineCap c) { return SetStatus(DllExports::GdipSetPenEndCap(native, c)); }
  // Sets all three caps in one call, where SetStartCap and SetEndCap each change a single end.
  Status SetLineCap(LineCap start, LineCap end, INT dashCap) {
    return SetStatus(DllExports::GdipSetPenLineCap197819(native, start, end, dashCap));
  }

 private:
  explicit Pen(GpPen* n) : native(n) {}
  GpPen* native = nullptr;
  friend class Graphics;
  // GraphicsPath::GetBounds reads the handle so that the stroke's width can be counted in the
  // bounds.
  friend class GraphicsPath;
};

// Owns a typeface family, which carries no size; Font adds size, style and unit. The object may be
// empty, which IsAvailable reports.
class FontFamily : public GdiplusBase {
 public:
  // Makes an empty family without calling the flat API, so its status is Ok although IsAvailable
  // is FALSE. It serves as the target for Font::GetFamily.
  FontFamily() = default;
  explicit FontFamily(const WCHAR* name, const void* collection = nullptr) {
    (void)collection;
    SetStatus(DllExports::GdipCreateFontFamilyFromName(name, nullptr, &native));
  }
  ~FontFamily() { DllExports::GdipDeleteFontFamily(native); }
  FontFamily(const FontFamily&) = delete;
  FontFamily& operator=(const FontFamily&) = delete;
  FontFamily* Clone() const {
    GpFontFamily* c = nullptr;
    if (SetStatus(DllExports::GdipCloneFontFamily(native, &c)) != Ok) return nullptr;
    return new FontFamily(c);
  }
  // Tests the handle alone and leaves the stored status untouched, so a failed constructor's
  // reason can still be read afterwards.
  BOOL IsAvailable() const { return native != nullptr; }
  // The caller must supply 32 WCHARs. The bound in the parameter is not enforced, as an array
  // parameter is just a pointer.
  Status GetFamilyName(WCHAR name[32], LANGID language = 0) const {
    return SetStatus(DllExports::GdipGetFamilyName(native, name, language));
  }
  BOOL IsStyleAvailable(INT style) const {
    BOOL r = FALSE;
    SetStatus(DllExports::GdipIsStyleAvailable(native, style, &r));
    return r;
  }
  // This and the next three metrics are in font design units, not pixels. Scale by size / em
  // height: with an em height of 2048, an ascent of 1854 and a size of 16, the ascent is 16 * 1854
  // / 2048, about 14.5. A failed call gives 0, so check before dividing.
  UINT16 GetEmHeight(INT style) const {
    UINT16 v = 0;
    SetStatus(DllExports::GdipGetEmHeight(native, style, &v));
    return v;
  }
  UINT16 GetCellAscent(INT style) const {
    UINT16 v = 0;
    SetStatus(DllExports::GdipGetCellAscent(native, style, &v));
    return v;
  }
  UINT16 GetCellDescent(INT style) const {
    UINT16 v = 0;
    SetStatus(DllExports::GdipGetCellDescent(native, style, &v));
    return v;
  }
  UINT16 GetLineSpacing(INT style) const {
    UINT16 v = 0;
    SetStatus(DllExports::GdipGetLineSpacing(native, style, &v));
    return v;
  }
  // Process-wide objects owned by the layer (never delete them).
  static const FontFamily* GenericSansSerif();
  static const FontFamily* GenericSerif();
  static const FontFamily* GenericMonospace();

 private:
  explicit FontFamily(GpFontFamily* n) : native(n) {}
  GpFontFamily* native = nullptr;
  // Font reads the handle to create itself, and GetFamily also releases and replaces it.
  friend class Font;
  friend class GraphicsPath;
};

// Owns a family at one size and style. The unit says how emSize is measured and defaults to
// points, so pass UnitPixel when the size is meant in pixels.
class Font : public GdiplusBase {
 public:
  Font(const FontFamily* family, REAL emSize, INT style = FontStyleRegular, Unit unit = UnitPoint) {
    SetStatus(DllExports::GdipCreateFont(family ? family->native : nullptr, emSize, style, unit, &native));
  }
  // Looks the family up by name and falls back to the generic sans serif, so an unknown name can
  // still give a usable font. Compare the name from GetFamily to find out whether the wanted
  // family was used.
  Font(const WCHAR* familyName, REAL emSize, INT style = FontStyleRegular, Unit unit = UnitPoint) {
    GpFontFamily* f = nullptr;
    // Kept in a local and not passed to SetStatus, so a missing name that the fallback covers does
    // not show up in GetLastStatus.
    Status s = DllExports::GdipCreateFontFamilyFromName(familyName, nullptr, &f);
    if (s != Ok) DllExports::GdipGetGenericFontFamilySansSerif(&f);
    // This status is the one the constructor reports.
    SetStatus(DllExports::GdipCreateFont(f, emSize, style, unit, &native));
    // f belongs to this constructor, not to the Font, so it is released here, after GdipCreateFont
    // has used it.
    DllExports::GdipDeleteFontFamily(f);
  }
  // Builds the font from the one currently selected into the device context, so select the wanted
  // font before calling.
  explicit Font(HDC hdc) { SetStatus(DllExports::GdipCreateFontFromDC(hdc, &native)); }
  Font(HDC hdc, const LOGFONTW* lf) { SetStatus(DllExports::GdipCreateFontFromLogfontW(hdc, lf, &native)); }
  ~Font() { DllExports::GdipDeleteFont(native); }
  Font(const Font&) = delete;
  Font& operator=(const Font&) = delete;
  Font* Clone() const {
    GpFont* c = nullptr;
    if (SetStatus(DllExports::GdipCloneFont(native, &c)) != Ok) return nullptr;
    return new Font(c);
  }
  BOOL IsAvailable() const { return native != nullptr; }
  // Refills the caller's existing wrapper rather than returning a new one; the caller keeps
  // ownership of it.
  Status GetFamily(FontFamily* family) const {
    if (!family) return SetStatus(InvalidParameter);
    // The family may already own a handle, which would leak if it were simply overwritten.
    DllExports::GdipDeleteFontFamily(family->native);
    // Cleared before the query so that a failure leaves an empty family and not a pointer to the
    // handle just released.
    family->native = nullptr;
    return SetStatus(DllExports::GdipGetFamily(native, &family->native));
  }
  INT GetStyle() const {
    INT s = 0;
    SetStatus(DllExports::GdipGetFontStyle(native, &s));
    return s;
  }
  REAL GetSize() const {
    REAL s = 0;
    SetStatus(DllExports::GdipGetFontSize(native, &s));
    return s;
  }
  // Starts as UnitPoint, which is also a real answer, so the status is needed to recognise a
  // failure.
  Unit GetUnit() const {
    Unit u = UnitPoint;
    SetStatus(DllExports::GdipGetFontUnit(native, &u));
    return u;
  }
  // Two ways to get the line height: from the settings of a Graphics, or from a plain dpi value. A
  // literal 0 is ambiguous between them, as it converts equally well to a null pointer and to
  // REAL.
  REAL GetHeight(const Graphics* g) const;
  // The dpi matters for sizes in physical units: 12 points at 96 dpi are 12 * 96 / 72 = 16 pixels
  // of em size, which the family's line spacing then scales.
  REAL GetHeight(REAL dpi) const {
    REAL h = 0;
    SetStatus(DllExports::GdipGetFontHeightGivenDPI(native, dpi, &h));
    return h;
  }
  Status GetLogFontW(const Graphics* g, LOGFONTW* lf) const;

 private:
  explicit Font(GpFont* n) : native(n) {}
  GpFont* native = nullptr;
  friend class Graphics;
};

// Owns the layout options for text: flags, alignment, trimming and hotkey marking. It is passed
// alongside a font and brush when drawing or measuring, and the same format should go to both so
// that the measured size matches the drawing.
class StringFormat : public GdiplusBase {
 public:
  explicit StringFormat(INT flags = 0, LANGID language = 0) {
    SetStatus(DllExports::GdipCreateStringFormat(flags, language, &native));
  }
  // Copies through a pointer, which can be null, where the deleted copy constructor takes a
  // reference. Unlike Clone, it records a failure in the new object.
  StringFormat(const StringFormat* format) {
    SetStatus(DllExports::GdipCloneStringFormat(format ? format->native : nullptr, &native));
  }
  ~StringFormat() { DllExports::GdipDeleteStringFormat(native); }
  StringFormat(const StringFormat&) = delete;
  StringFormat& operator=(const StringFormat&) = delete;
  // Process-wide objects owned by the layer (never delete them; Clone them to change).
  static const StringFormat* GenericDefault();
  static const StringFormat* GenericTypographic();
  StringFormat* Clone() const {
    GpStringFormat* c = nullptr;
    if (SetStatus(DllExports::GdipCloneStringFormat(native, &c)) != Ok) return nullptr;
    return new StringFormat(c);
  }
  Status SetFormatFlags(INT flags) { return SetStatus(DllExports::GdipSetStringFormatFlags(native, flags)); }
  INT GetFormatFlags() const {
    INT f = 0;
    SetStatus(DllExports::GdipGetStringFormatFlags(native, &f));
    return f;
  }
  // Alignment works along the line of text, line alignment across the lines. For horizontal
  // left-to-right text that means horizontal and vertical placement inside the layout rectangle.
  Status SetAlignment(StringAlignment a) { return SetStatus(DllExports::GdipSetStringFormatAlign(native, a)); }
  StringAlignment GetAlignment() const {
    StringAlignment a = StringAlignmentNear;
    SetStatus(DllExports::GdipGetStringFormatAlign(native, &a));
    return a;
  }
  Status SetLineAlignment(StringAlignment a) { return SetStatus(DllExports::GdipSetStringFormatLineAlign(native, a)); }
  StringAlignment GetLineAlignment() const {
    StringAlignment a = StringAlignmentNear;
    SetStatus(DllExports::GdipGetStringFormatLineAlign(native, &a));
    return a;
  }
  Status SetHotkeyPrefix(HotkeyPrefix p) { return SetStatus(DllExports::GdipSetStringFormatHotkeyPrefix(native, p)); }
  HotkeyPrefix GetHotkeyPrefix() const {
    // The flat call writes through an INT pointer, so the value arrives in an INT and is cast to
    // the enum on return.
    INT p = 0;
    SetStatus(DllExports::GdipGetStringFormatHotkeyPrefix(native, &p));
    return static_cast<HotkeyPrefix>(p);
  }
  Status SetTrimming(StringTrimming t) { return SetStatus(DllExports::GdipSetStringFormatTrimming(native, t)); }
  StringTrimming GetTrimming() const {
    StringTrimming t = StringTrimmingNone;
    SetStatus(DllExports::GdipGetStringFormatTrimming(native, &t));
    return t;
  }

 private:
  explicit StringFormat(GpStringFormat* n) : native(n) {}
  GpStringFormat* native = nullptr;
  friend class Graphics;
  friend class GraphicsPath;
};

// Collects lines, curves, shapes and text outlines as a list of figures. Graphics can fill or
// stroke it, and Region can take its interior as an area.
class GraphicsPath : public GdiplusBase {
 public:
  // The fill mode decides what counts as inside where outlines overlap. For two nested rectangles
  // drawn in the same direction, FillModeAlternate leaves the inner one as a hole while winding
  // mode fills both.
  explicit GraphicsPath(FillMode mode = FillModeAlternate) { SetStatus(DllExports::GdipCreatePath(mode, &native)); }
  ~GraphicsPath() { DllExports::GdipDeletePath(native); }
  GraphicsPath(const GraphicsPath&) = delete;
  GraphicsPath& operator=(const GraphicsPath&) = delete;
  GraphicsPath* Clone() const {
    GpPath* c = nullptr;
    if (SetStatus(DllExports::GdipClonePath(native, &c)) != Ok) return nullptr;
    return new GraphicsPath(c);
  }
  // Empties the path but keeps the handle, so the object can be filled again.
  Status Reset() { return SetStatus(DllExports::GdipResetPath(native)); }
  // Call this first to size the arrays for GetPathPoints and GetPathTypes; the two arrays run in
  // parallel, one type byte per point.
  INT GetPointCount() const {
    INT n = 0;
    SetStatus(DllExports::GdipGetPointCount(native, &n));
    return n;
  }
  Status GetPathPoints(PointF* pts, INT count) const { return SetStatus(DllExports::GdipGetPathPoints(native, pts, count)); }
  Status GetPathTypes(BYTE* types, INT count) const { return SetStatus(DllExports::GdipGetPathTypes(native, types, count)); }
  FillMode GetFillMode() const {
    FillMode m = FillModeAlternate;
    SetStatus(DllExports::GdipGetPathFillMode(native, &m));
    return m;
  }
  Status SetFillMode(FillMode m) { return SetStatus(DllExports::GdipSetPathFillMode(native, m)); }
  // Begins a new figure without closing the current one. Without it, the next line or curve is
  // joined to the last point of the open figure.
  Status StartFigure() { return SetStatus(DllExports::GdipStartPathFigure(native)); }
  // Joins the last point of the current figure back to its first. Closing matters when stroking,
  // since an unclosed figure has no line there and ends in caps instead of a join.
  Status CloseFigure() { return SetStatus(DllExports::GdipClosePathFigure(native)); }
  Status CloseAllFigures() { return SetStatus(DllExports::GdipClosePathFigures(native)); }
  // Within an open figure the segments are connected: AddLine(0, 0, 10, 0) followed by AddLine(10,
  // 10, 0, 10) also adds the edge from (10, 0) to (10, 10).
  Status AddLine(REAL x1, REAL y1, REAL x2, REAL y2) { return SetStatus(DllExports::GdipAddPathLine(native, x1, y1, x2, y2)); }
  Status AddLine(const PointF& a, const PointF& b) { return AddLine(a.X, a.Y, b.X, b.Y); }
  // Chosen when all four arguments are integers. A mixture such as AddLine(0, 0, 1.5f, 2) is
  // ambiguous and does not compile, so cast the arguments to one type.
  Status AddLine(INT x1, INT y1, INT x2, INT y2) { return SetStatus(DllExports::GdipAddPathLineI(native, x1, y1, x2, y2)); }
  Status AddLines(const PointF* pts, INT count) { return SetStatus(DllExports::GdipAddPathLine2(native, pts, count)); }
  // The curve runs from a to d; b and c are control points that pull it and generally do not lie
  // on it.
  Status AddBezier(const PointF& a, const PointF& b, const PointF& c, const PointF& d) {
    return SetStatus(DllExports::GdipAddPathBezier(native, a.X, a.Y, b.X, b.Y, c.X, c.Y, d.X, d.Y));
  }
  Status AddRectangle(const RectF& r) {
    return SetStatus(DllExports::GdipAddPathRectangle(native, r.X, r.Y, r.Width, r.Height));
  }
  Status AddRectangle(const Rect& r) {
    return SetStatus(DllExports::GdipAddPathRectangleI(native, r.X, r.Y, r.Width, r.Height));
  }
  Status AddEllipse(const RectF& r) { return AddEllipse(r.X, r.Y, r.Width, r.Height); }
  Status AddEllipse(REAL x, REAL y, REAL w, REAL h) { return SetStatus(DllExports::GdipAddPathEllipse(native, x, y, w, h)); }
  Status AddEllipse(const Rect& r) {
    return SetStatus(DllExports::GdipAddPathEllipseI(native, r.X, r.Y, r.Width, r.Height));
  }
  Status AddPolygon(const PointF* pts, INT count) { return SetStatus(DllExports::GdipAddPathPolygon(native, pts, count)); }
  // connect asks for the first figure of p to be joined to the last figure here; it has an effect
  // only when both are open.
  Status AddPath(const GraphicsPath* p, BOOL connect) {
    return SetStatus(DllExports::GdipAddPathPath(native, p ? p->native : nullptr, connect));
  }
  // Adds the glyph outlines, not text, so the string cannot be read back from the path. length
  // counts WCHARs, and -1 means that s is null-terminated.
  Status AddString(const WCHAR* s, INT length, const FontFamily* family, INT style, REAL emSize, const RectF& layout,
                   const StringFormat* format) {
    return SetStatus(DllExports::GdipAddPathString(native, s, length, family ? family->native : nullptr, style, emSize,
                                                   &layout, format ? format->native : nullptr));
  }
  Status AddString(const WCHAR* s, INT length, const FontFamily* family, INT style, REAL emSize, const Rect& layout,
                   const StringFormat* format) {
    return SetStatus(DllExports::GdipAddPathStringI(native, s, length, family ? family->native : nullptr, style,
                                                    emSize, &layout, format ? format->native : nullptr));
  }
  Status AddString(const WCHAR* s, INT length, const FontFamily* family, INT style, REAL emSize, const PointF& origin,
                   const StringFormat* format) {
    // A layout of zero width and height sets no limit for wrapping, so only its corner counts, as
    // the anchor for the text.
    RectF layout(origin.X, origin.Y, 0, 0);
    return AddString(s, length, family, style, emSize, layout, format);
  }
  // m gives the bounds as they would be after that transform, without changing the path, and pen
  // widens them for the stroke. Leaving both null asks for the bounds of the bare outline.
  Status GetBounds(RectF* bounds, const Matrix* m = nullptr, const Pen* pen = nullptr) const {
    return SetStatus(DllExports::GdipGetPathWorldBounds(native, bounds, m ? m->native : nullptr,
                                                        pen ? pen->native : nullptr));
  }
  Status GetBounds(Rect* bounds, const Matrix* m = nullptr, const Pen* pen = nullptr) const {
    return SetStatus(DllExports::GdipGetPathWorldBoundsI(native, bounds, m ? m->native : nullptr,
                                                         pen ? pen->native : nullptr));
  }
  // Rewrites the stored points, so repeated calls add up: translating by 5 twice moves the path by
  // 10.
  Status Transform(const Matrix* m) { return SetStatus(DllExports::GdipTransformPath(native, m ? m->native : nullptr)); }
  BOOL IsVisible(REAL x, REAL y, const Graphics* g = nullptr) const;
  BOOL IsVisible(const PointF& p, const Graphics* g = nullptr) const { return IsVisible(p.X, p.Y, g); }

 private:
  explicit GraphicsPath(GpPath* n) : native(n) {}
  GpPath* native = nullptr;
  friend class Graphics;
  friend class Region;
};

// Placed here because path->native needs the complete GraphicsPath. The inline keyword allows the
// definition to sit in a header that several source files include.
inline Region::Region(const GraphicsPath* path) {
  SetStatus(DllExports::GdipCreateRegionPath(path ? path->native : nullptr, &native));
}
inline Status Region::Intersect(const GraphicsPath* p) {
  return SetStatus(DllExports::GdipCombineRegionPath(native, p ? p->native : nullptr, CombineModeIntersect));
}
inline Status Region::Union(const GraphicsPath* p) {
  return SetStatus(DllExports::GdipCombineRegionPath(native, p ? p->native : nullptr, CombineModeUnion));
}
inline Status Region::Exclude(const GraphicsPath* p) {
  return SetStatus(DllExports::GdipCombineRegionPath(native, p ? p->native : nullptr, CombineModeExclude));
}

// Holds colour and edge adjustments that apply while an image is drawn. It has no effect until it
// is passed to a DrawImage overload with an attributes parameter, and it leaves the image's own
// pixels unchanged.
class ImageAttributes : public GdiplusBase {
 public:
  ImageAttributes() { SetStatus(DllExports::GdipCreateImageAttributes(&native)); }
  ~ImageAttributes() { DllExports::GdipDisposeImageAttributes(native); }
  ImageAttributes(const ImageAttributes&) = delete;
  ImageAttributes& operator=(const ImageAttributes&) = delete;
  Status SetColorMatrix(const ColorMatrix* m, ColorMatrixFlags flags = ColorMatrixFlagsDefault,
                        ColorAdjustType type = ColorAdjustTypeDefault) {
    // TRUE switches the adjustment on for this type, and the null pointer means no separate matrix
    // for grays. ClearColorMatrix makes the same call with FALSE.
    return SetStatus(DllExports::GdipSetImageAttributesColorMatrix(native, type, TRUE, m, nullptr, flags));
  }
  Status ClearColorMatrix(ColorAdjustType type = ColorAdjustTypeDefault) {
    return SetStatus(DllExports::GdipSetImageAttributesColorMatrix(native, type, FALSE, nullptr, nullptr,
                                                                   ColorMatrixFlagsDefault));
  }
  // Pixels whose components all lie between low and high are drawn transparent. With low (250,
  // 250, 250) and high (255, 255, 255), the colour (252, 251, 255) vanishes but (252, 240, 255)
  // stays, as its green is below the range.
  Status SetColorKey(const Color& low, const Color& high, ColorAdjustType type = ColorAdjustTypeDefault) {
    return SetStatus(DllExports::GdipSetImageAttributesColorKeys(native, type, TRUE, low.GetValue(), high.GetValue()));
  }
  Status ClearColorKey(ColorAdjustType type = ColorAdjustTypeDefault) {
    return SetStatus(DllExports::GdipSetImageAttributesColorKeys(native, type, FALSE, 0, 0));
  }
  // Governs what is sampled beyond the image's edges, which also affects the border pixels when an
  // image is scaled. color is used for that outside area with WrapModeClamp.
  Status SetWrapMode(WrapMode wrap, const Color& color = Color(), BOOL clamp = FALSE) {
    return SetStatus(DllExports::GdipSetImageAttributesWrapMode(native, wrap, color.GetValue(), clamp));
  }

 private:
  GpImageAttributes* native = nullptr;
  friend class Graphics;
};

// Owns a loaded image of whatever kind the file or stream holds; GetType tells which. Bitmap
// derives from it and adds pixel access, using the same native pointer.
class Image : public GdiplusBase {
 public:
  explicit Image(const WCHAR* filename, BOOL useEmbeddedColorManagement = FALSE) {
    (void)useEmbeddedColorManagement;
    SetStatus(DllExports::GdipLoadImageFromFile(filename, &native));
  }
  explicit Image(IStream* stream, BOOL useEmbeddedColorManagement = FALSE) {
    (void)useEmbeddedColorManagement;
    SetStatus(DllExports::GdipLoadImageFromStream(stream, &native));
  }
  // Always an object; its GetLastStatus tells whether the load worked.
  static Image* FromFile(const WCHAR* filename, BOOL useEmbeddedColorManagement = FALSE) {
    // A failed load does not return null, so the caller must delete the object in either case.
    // Bitmap and Graphics have factories that behave alike.
    return new Image(filename, useEmbeddedColorManagement);
  }
  static Image* FromStream(IStream* stream, BOOL useEmbeddedColorManagement = FALSE) {
    return new Image(stream, useEmbeddedColorManagement);
  }
  // Virtual so that a Bitmap can be deleted through an Image pointer.
  virtual ~Image() { DllExports::GdipDisposeImage(native); }
  Image(const Image&) = delete;
  Image& operator=(const Image&) = delete;
  // Not virtual: called through an Image pointer it returns a plain Image even for a Bitmap. The
  // Clone overloads in Bitmap hide this one, so a Bitmap must be used as an Image to reach it.
  Image* Clone() const {
    GpImage* c = nullptr;
    if (SetStatus(DllExports::GdipCloneImage(native, &c)) != Ok) return nullptr;
    return new Image(c, Ok);
  }
  UINT GetWidth() const {
    UINT w = 0;
    SetStatus(DllExports::GdipGetImageWidth(native, &w));
    return w;
  }
  UINT GetHeight() const {
    UINT h = 0;
    SetStatus(DllExports::GdipGetImageHeight(native, &h));
    return h;
  }
  PixelFormat GetPixelFormat() const {
    PixelFormat f = PixelFormatUndefined;
    SetStatus(DllExports::GdipGetImagePixelFormat(native, &f));
    return f;
  }
  Status GetRawFormat(GUID* format) const { return SetStatus(DllExports::GdipGetImageRawFormat(native, format)); }
  ImageType GetType() const {
    ImageType t = ImageTypeUnknown;
    SetStatus(DllExports::GdipGetImageType(native, &t));
    return t;
  }
  // Dots per inch. The DrawImage overloads without a size rely on it, so it affects how large the
  // picture appears.
  REAL GetHorizontalResolution() const {
    REAL d = 0;
    SetStatus(DllExports::GdipGetImageHorizontalResolution(native, &d));
    return d;
  }
  REAL GetVerticalResolution() const {
    REAL d = 0;
    SetStatus(DllExports::GdipGetImageVerticalResolution(native, &d));
    return d;
  }
  Status GetBounds(RectF* r, Unit* unit) const { return SetStatus(DllExports::GdipGetImageBounds(native, r, unit)); }
  Status RotateFlip(RotateFlipType type) { return SetStatus(DllExports::GdipImageRotateFlip(native, type)); }
  // The encoder's CLSID chooses the output format; the file name's extension does not. params
  // carries options for that encoder and may be left null.
  Status Save(const WCHAR* filename, const CLSID* encoder, const EncoderParameters* params = nullptr) {
    return SetStatus(DllExports::GdipSaveImageToFile(native, filename, encoder, params));
  }
  Status Save(IStream* stream, const CLSID* encoder, const EncoderParameters* params = nullptr) {
    return SetStatus(DllExports::GdipSaveImageToStream(native, stream, encoder, params));
  }

 protected:
  // Lets Bitmap start with an empty base and load through its own flat calls, so the image is not
  // loaded twice.
  Image() = default;
  // Adopts n and records s at the same time.
  Image(GpImage* n, Status s) : native(n) { SetStatus(s); }
  GpImage* native = nullptr;
  friend class Graphics;
};

// An image whose pixels can be read, written and locked. Its handle is kept in Image's native
// field, cast to GpImage, so the base destructor releases it and the inherited methods work
// unchanged.
class Bitmap : public Image {
 public:
  explicit Bitmap(const WCHAR* filename, BOOL useIcm = FALSE) {
    (void)useIcm;
    GpBitmap* b = nullptr;
    SetStatus(DllExports::GdipCreateBitmapFromFile(filename, &b));
    native = reinterpret_cast<GpImage*>(b);
  }
  explicit Bitmap(IStream* stream, BOOL useIcm = FALSE) {
    (void)useIcm;
    GpBitmap* b = nullptr;
    SetStatus(DllExports::GdipCreateBitmapFromStream(stream, &b));
    native = reinterpret_cast<GpImage*>(b);
  }
  // Stride 0 with a null buffer leaves allocation of the pixels to the flat API.
  Bitmap(INT width, INT height, PixelFormat format = PixelFormat32bppARGB) {
    GpBitmap* b = nullptr;
    SetStatus(DllExports::GdipCreateBitmapFromScan0(width, height, 0, format, nullptr, &b));
    native = reinterpret_cast<GpImage*>(b);
  }
  // Uses pixels laid out by the caller, with rows starting stride bytes apart. The stride must be
  // a multiple of 4: ten pixels at 24 bits take 30 bytes, so the stride is 32. The object keeps no
  // record of scan0, so freeing that buffer stays with the caller.
  Bitmap(INT width, INT height, INT stride, PixelFormat format, BYTE* scan0) {
    GpBitmap* b = nullptr;
    SetStatus(DllExports::GdipCreateBitmapFromScan0(width, height, stride, format, scan0, &b));
    native = reinterpret_cast<GpImage*>(b);
  }
  Bitmap(HBITMAP hbm, HPALETTE palette) {
    GpBitmap* b = nullptr;
    SetStatus(DllExports::GdipCreateBitmapFromHBITMAP(hbm, palette, &b));
    native = reinterpret_cast<GpImage*>(b);
  }
  static Bitmap* FromFile(const WCHAR* filename, BOOL useIcm = FALSE) { return new Bitmap(filename, useIcm); }
  static Bitmap* FromStream(IStream* stream, BOOL useIcm = FALSE) { return new Bitmap(stream, useIcm); }
  static Bitmap* FromHBITMAP(HBITMAP hbm, HPALETTE palette) { return new Bitmap(hbm, palette); }
  // Rect has INT fields, so this goes to the INT overload below. The result is a new Bitmap that
  // the caller deletes, or nullptr.
  Bitmap* Clone(const Rect& r, PixelFormat format) const { return Clone(r.X, r.Y, r.Width, r.Height, format); }
  Bitmap* Clone(INT x, INT y, INT w, INT h, PixelFormat format) const {
    GpBitmap* c = nullptr;
    // The flat call takes the source bitmap after the area and format, unlike most calls here,
    // which take it first.
    if (SetStatus(DllExports::GdipCloneBitmapAreaI(x, y, w, h, format, Gp(), &c)) != Ok) return nullptr;
    return new Bitmap(c);
  }
  Bitmap* Clone(const RectF& r, PixelFormat format) const {
    GpBitmap* c = nullptr;
    if (SetStatus(DllExports::GdipCloneBitmapArea(r.X, r.Y, r.Width, r.Height, format, Gp(), &c)) != Ok)
      return nullptr;
    return new Bitmap(c);
  }
  Status GetPixel(INT x, INT y, Color* color) const {
    ARGB v = 0;
    Status s = SetStatus(DllExports::GdipBitmapGetPixel(Gp(), x, y, &v));
    if (s == Ok && color) color->SetValue(v);
    return s;
  }
  Status SetPixel(INT x, INT y, const Color& color) {
    return SetStatus(DllExports::GdipBitmapSetPixel(Gp(), x, y, color.GetValue()));
  }
  // Gives direct access to the pixels through data. Follow it with UnlockBits using the same data,
  // since changes made through a temporary buffer reach the bitmap at that point. It is far
  // quicker than GetPixel and SetPixel for many pixels.
  Status LockBits(const Rect* rect, UINT flags, PixelFormat format, BitmapData* data) {
    return SetStatus(DllExports::GdipBitmapLockBits(Gp(), rect, flags, format, data));
  }
  Status UnlockBits(BitmapData* data) { return SetStatus(DllExports::GdipBitmapUnlockBits(Gp(), data)); }
  Status SetResolution(REAL dpiX, REAL dpiY) { return SetStatus(DllExports::GdipBitmapSetResolution(Gp(), dpiX, dpiY)); }
  // The HBITMAP written to hbm is a separate GDI object, which the caller frees with DeleteObject.
  // background shows through where the bitmap is transparent.
  Status GetHBITMAP(const Color& background, HBITMAP* hbm) {
    return SetStatus(DllExports::GdipCreateHBITMAPFromBitmap(Gp(), hbm, background.GetValue()));
  }

 private:
  // Adopts a handle from a successful clone, so there is no status to record.
  explicit Bitmap(GpBitmap* b) { native = reinterpret_cast<GpImage*>(b); }
  // Undoes the cast made in the constructors. It holds because each constructor stores a GpBitmap,
  // or null.
  GpBitmap* Gp() const { return reinterpret_cast<GpBitmap*>(native); }
};

// The drawing surface: it combines a target, a transform, a clip and quality settings, and applies
// them to the fill, stroke, image and text calls. These settings persist between calls, so code
// that changes them for a while should bracket the work with Save and Restore.
class Graphics : public GdiplusBase {
 public:
  explicit Graphics(HDC hdc) { SetStatus(DllExports::GdipCreateFromHDC(hdc, &native)); }
  // Draws into the image's own pixels. Keep the image alive while this object is in use, and
  // destroy this object before the image.
  explicit Graphics(Image* image) {
    SetStatus(DllExports::GdipGetImageGraphicsContext(image ? image->native : nullptr, &native));
  }
  static Graphics* FromHDC(HDC hdc) { return new Graphics(hdc); }
  static Graphics* FromImage(Image* image) { return new Graphics(image); }
  // Releases the GDI+ object and nothing else; an HDC given to the constructor still has to be
  // released by its owner.
  ~Graphics() { DllExports::GdipDeleteGraphics(native); }
  Graphics(const Graphics&) = delete;
  Graphics& operator=(const Graphics&) = delete;

  Status Flush(INT intention = 0) { return SetStatus(DllExports::GdipFlush(native, intention)); }
  Status Clear(const Color& c) { return SetStatus(DllExports::GdipGraphicsClear(native, c.GetValue())); }

  Status SetSmoothingMode(SmoothingMode m) { return SetStatus(DllExports::GdipSetSmoothingMode(native, m)); }
  SmoothingMode GetSmoothingMode() const {
    // Starts as an invalid mode, so a failed query can be told from a real setting.
    SmoothingMode m = SmoothingModeInvalid;
    SetStatus(DllExports::GdipGetSmoothingMode(native, &m));
    return m;
  }
  Status SetInterpolationMode(InterpolationMode m) { return SetStatus(DllExports::GdipSetInterpolationMode(native, m)); }
  InterpolationMode GetInterpolationMode() const {
    InterpolationMode m = InterpolationModeInvalid;
    SetStatus(DllExports::GdipGetInterpolationMode(native, &m));
    return m;
  }
  Status SetTextRenderingHint(TextRenderingHint h) { return SetStatus(DllExports::GdipSetTextRenderingHint(native, h)); }
  TextRenderingHint GetTextRenderingHint() const {
    // SystemDefault is an ordinary setting, so here the status is needed to notice a failure.
    TextRenderingHint h = TextRenderingHintSystemDefault;
    SetStatus(DllExports::GdipGetTextRenderingHint(native, &h));
    return h;
  }
  Status SetCompositingMode(CompositingMode m) { return SetStatus(DllExports::GdipSetCompositingMode(native, m)); }
  CompositingMode GetCompositingMode() const {
    CompositingMode m = CompositingModeSourceOver;
    SetStatus(DllExports::GdipGetCompositingMode(native, &m));
    return m;
  }
  Status SetCompositingQuality(CompositingQuality q) { return SetStatus(DllExports::GdipSetCompositingQuality(native, q)); }
  CompositingQuality GetCompositingQuality() const {
    CompositingQuality q = CompositingQualityInvalid;
    SetStatus(DllExports::GdipGetCompositingQuality(native, &q));
    return q;
  }
  Status SetPixelOffsetMode(PixelOffsetMode m) { return SetStatus(DllExports::GdipSetPixelOffsetMode(native, m)); }
  PixelOffsetMode GetPixelOffsetMode() const {
    PixelOffsetMode m = PixelOffsetModeInvalid;
    SetStatus(DllExports::GdipGetPixelOffsetMode(native, &m));
    return m;
  }
  // The page unit and scale act after the world transform and convert its result to device pixels,
  // so both affect the final size of what is drawn.
  Status SetPageUnit(Unit u) { return SetStatus(DllExports::GdipSetPageUnit(native, u)); }
  Unit GetPageUnit() const {
    Unit u = UnitDisplay;
    SetStatus(DllExports::GdipGetPageUnit(native, &u));
    return u;
  }
  Status SetPageScale(REAL s) { return SetStatus(DllExports::GdipSetPageScale(native, s)); }
  REAL GetPageScale() const {
    REAL s = 1;
    SetStatus(DllExports::GdipGetPageScale(native, &s));
    return s;
  }
  REAL GetDpiX() const {
    REAL d = 0;
    SetStatus(DllExports::GdipGetDpiX(native, &d));
    return d;
  }
  REAL GetDpiY() const {
    REAL d = 0;
    SetStatus(DllExports::GdipGetDpiY(native, &d));
    return d;
  }

  // Replaces the whole world transform, whereas the Multiply, Translate, Scale and Rotate variants
  // combine with the current one.
  Status SetTransform(const Matrix* m) {
    return SetStatus(DllExports::GdipSetWorldTransform(native, m ? m->native : nullptr));
  }
  Status ResetTransform() { return SetStatus(DllExports::GdipResetWorldTransform(native)); }
  // Fills the caller's existing Matrix; later changes to that matrix do not affect the surface
  // until SetTransform is called.
  Status GetTransform(Matrix* m) const {
    return SetStatus(DllExports::GdipGetWorldTransform(native, m ? m->native : nullptr));
  }
  Status MultiplyTransform(const Matrix* m, MatrixOrder order = MatrixOrderPrepend) {
    return SetStatus(DllExports::GdipMultiplyWorldTransform(native, m ? m->native : nullptr, order));
  }
  // By default the latest operation meets the point first. After TranslateTransform(100, 50) and
  // RotateTransform(90), the point (10, 0) is rotated to (0, 10) and then moved to (100, 60).
  // Appending the rotation instead would turn the moved point (110, 50) into (-50, 110).
  Status TranslateTransform(REAL dx, REAL dy, MatrixOrder order = MatrixOrderPrepend) {
    return SetStatus(DllExports::GdipTranslateWorldTransform(native, dx, dy, order));
  }
  Status ScaleTransform(REAL sx, REAL sy, MatrixOrder order = MatrixOrderPrepend) {
    return SetStatus(DllExports::GdipScaleWorldTransform(native, sx, sy, order));
  }
  Status RotateTransform(REAL angle, MatrixOrder order = MatrixOrderPrepend) {
    return SetStatus(DllExports::GdipRotateWorldTransform(native, angle, order));
  }

  // Replaces the clip unless mode says otherwise. With a clip spanning x from 0 to 100, passing 50
  // to 150 gives 50 to 150 by default, but 50 to 100 through IntersectClip.
  Status SetClip(const RectF& r, CombineMode mode = CombineModeReplace) {
    return SetStatus(DllExports::GdipSetClipRect(native, r.X, r.Y, r.Width, r.Height, mode));
  }
  Status SetClip(const Rect& r, CombineMode mode = CombineModeReplace) {
    return SetStatus(DllExports::GdipSetClipRectI(native, r.X, r.Y, r.Width, r.Height, mode));
  }
  Status SetClip(const GraphicsPath* p, CombineMode mode = CombineModeReplace) {
    return SetStatus(DllExports::GdipSetClipPath(native, p ? p->native : nullptr, mode));
  }
  Status SetClip(const Region* r, CombineMode mode = CombineModeReplace) {
    return SetStatus(DllExports::GdipSetClipRegion(native, r ? r->native : nullptr, mode));
  }
  Status SetClip(const Graphics* g, CombineMode mode = CombineModeReplace) {
    return SetStatus(DllExports::GdipSetClipGraphics(native, g ? g->native : nullptr, mode));
  }
  Status IntersectClip(const RectF& r) { return SetClip(r, CombineModeIntersect); }
  Status IntersectClip(const Rect& r) { return SetClip(r, CombineModeIntersect); }
  Status ExcludeClip(const RectF& r) { return SetClip(r, CombineModeExclude); }
  Status ExcludeClip(const Rect& r) { return SetClip(r, CombineModeExclude); }
  Status ResetClip() { return SetStatus(DllExports::GdipResetClip(native)); }
  // Overwrites the area held by r, which must already exist; the region is not allocated here.
  Status GetClip(Region* r) const { return SetStatus(DllExports::GdipGetClip(native, r ? r->native : nullptr)); }
  Status GetClipBounds(RectF* r) const { return SetStatus(DllExports::GdipGetClipBounds(native, r)); }
  BOOL IsClipEmpty() const {
    BOOL e = FALSE;
    SetStatus(DllExports::GdipIsClipEmpty(native, &e));
    return e;
  }
  Status TranslateClip(REAL dx, REAL dy) { return SetStatus(DllExports::GdipTranslateClip(native, dx, dy)); }
  // Captures the transform, clip and quality settings under a token for Restore. The token is 0 if
  // the call fails, so check the status before relying on it.
  GraphicsState Save() const {
    GraphicsState s = 0;
    SetStatus(DllExports::GdipSaveGraphics(native, &s));
    return s;
  }
  // Brings back the settings saved under s and discards states saved after it, so nested saves
  // must be restored innermost first or be abandoned together.
  Status Restore(GraphicsState s) { return SetStatus(DllExports::GdipRestoreGraphics(native, s)); }

  // Drawing calls come in REAL and INT forms chosen by argument type. Mixing the two, as in
  // FillRectangle(b, 0, 0, 10.5f, 10), is ambiguous and does not compile.
  Status FillRectangle(const Brush* b, REAL x, REAL y, REAL w, REAL h) {
    return SetStatus(DllExports::GdipFillRectangle(native, b ? b->native : nullptr, x, y, w, h));
  }
  // The REAL fields of RectF select the REAL overload, while the INT fields of Rect select the INT
  // one; the other rectangle forwarders work the same way.
  Status FillRectangle(const Brush* b, const RectF& r) { return FillRectangle(b, r.X, r.Y, r.Width, r.Height); }
  Status FillRectangle(const Brush* b, INT x, INT y, INT w, INT h) {
    return SetStatus(DllExports::GdipFillRectangleI(native, b ? b->native : nullptr, x, y, w, h));
  }
  Status FillRectangle(const Brush* b, const Rect& r) { return FillRectangle(b, r.X, r.Y, r.Width, r.Height); }
  // The outline is centred on the edges, so it reaches past the right and bottom. With a pen one
  // pixel wide, a rectangle at 0 with width 10 touches columns 0 to 10, where FillRectangle covers
  // 0 to 9.
  Status DrawRectangle(const Pen* p, REAL x, REAL y, REAL w, REAL h) {
    return SetStatus(DllExports::GdipDrawRectangle(native, p ? p->native : nullptr, x, y, w, h));
  }
  Status DrawRectangle(const Pen* p, const RectF& r) { return DrawRectangle(p, r.X, r.Y, r.Width, r.Height); }
  Status DrawRectangle(const Pen* p, INT x, INT y, INT w, INT h) {
    return SetStatus(DllExports::GdipDrawRectangleI(native, p ? p->native : nullptr, x, y, w, h));
  }
  Status DrawRectangle(const Pen* p, const Rect& r) { return DrawRectangle(p, r.X, r.Y, r.Width, r.Height); }
  Status DrawLine(const Pen* p, REAL x1, REAL y1, REAL x2, REAL y2) {
    return SetStatus(DllExports::GdipDrawLine(native, p ? p->native : nullptr, x1, y1, x2, y2));
  }
  Status DrawLine(const Pen* p, const PointF& a, const PointF& b) { return DrawLine(p, a.X, a.Y, b.X, b.Y); }
  Status DrawLine(const Pen* p, INT x1, INT y1, INT x2, INT y2) {
    return SetStatus(DllExports::GdipDrawLineI(native, p ? p->native : nullptr, x1, y1, x2, y2));
  }
  Status DrawLine(const Pen* p, const Point& a, const Point& b) { return DrawLine(p, a.X, a.Y, b.X, b.Y); }
  // Joins consecutive points and leaves the ends open: four points give three segments.
  // DrawPolygon adds the closing edge and draws four.
  Status DrawLines(const Pen* p, const PointF* pts, INT count) {
    return SetStatus(DllExports::GdipDrawLines(native, p ? p->native : nullptr, pts, count));
  }
  Status DrawLines(const Pen* p, const Point* pts, INT count) {
    return SetStatus(DllExports::GdipDrawLinesI(native, p ? p->native : nullptr, pts, count));
  }
  Status FillEllipse(const Brush* b, REAL x, REAL y, REAL w, REAL h) {
    return SetStatus(DllExports::GdipFillEllipse(native, b ? b->native : nullptr, x, y, w, h));
  }
  Status FillEllipse(const Brush* b, const RectF& r) { return FillEllipse(b, r.X, r.Y, r.Width, r.Height); }
  Status FillEllipse(const Brush* b, INT x, INT y, INT w, INT h) {
    return SetStatus(DllExports::GdipFillEllipseI(native, b ? b->native : nullptr, x, y, w, h));
  }
  Status FillEllipse(const Brush* b, const Rect& r) { return FillEllipse(b, r.X, r.Y, r.Width, r.Height); }
  Status DrawEllipse(const Pen* p, REAL x, REAL y, REAL w, REAL h) {
    return SetStatus(DllExports::GdipDrawEllipse(native, p ? p->native : nullptr, x, y, w, h));
  }
  Status DrawEllipse(const Pen* p, const RectF& r) { return DrawEllipse(p, r.X, r.Y, r.Width, r.Height); }
  Status DrawEllipse(const Pen* p, INT x, INT y, INT w, INT h) {
    return SetStatus(DllExports::GdipDrawEllipseI(native, p ? p->native : nullptr, x, y, w, h));
  }
  Status DrawEllipse(const Pen* p, const Rect& r) { return DrawEllipse(p, r.X, r.Y, r.Width, r.Height); }
  // The outline is closed for filling even when the last point differs from the first. mode
  // matters only where edges cross or overlap.
  Status FillPolygon(const Brush* b, const PointF* pts, INT count, FillMode mode = FillModeAlternate) {
    return SetStatus(DllExports::GdipFillPolygon(native, b ? b->native : nullptr, pts, count, mode));
  }
  Status FillPolygon(const Brush* b, const Point* pts, INT count, FillMode mode = FillModeAlternate) {
    return SetStatus(DllExports::GdipFillPolygonI(native, b ? b->native : nullptr, pts, count, mode));
  }
  Status DrawPolygon(const Pen* p, const PointF* pts, INT count) {
    return SetStatus(DllExports::GdipDrawPolygon(native, p ? p->native : nullptr, pts, count));
  }
  Status DrawPolygon(const Pen* p, const Point* pts, INT count) {
    return SetStatus(DllExports::GdipDrawPolygonI(native, p ? p->native : nullptr, pts, count));
  }
  Status FillPath(const Brush* b, const GraphicsPath* path) {
    return SetStatus(DllExports::GdipFillPath(native, b ? b->native : nullptr, path ? path->native : nullptr));
  }
  Status DrawPath(const Pen* p, const GraphicsPath* path) {
    return SetStatus(DllExports::GdipDrawPath(native, p ? p->native : nullptr, path ? path->native : nullptr));
  }
  Status FillRegion(const Brush* b, const Region* r) {
    return SetStatus(DllExports::GdipFillRegion(native, b ? b->native : nullptr, r ? r->native : nullptr));
  }

  // Without a size, the image keeps its physical size, not its pixel count. An image 200 pixels
  // wide at 96 dpi covers 400 pixels on a 192 dpi surface; pass a width and height to control the
  // size.
  Status DrawImage(Image* img, REAL x, REAL y) {
    return SetStatus(DllExports::GdipDrawImage(native, img ? img->native : nullptr, x, y));
  }
  Status DrawImage(Image* img, const PointF& p) { return DrawImage(img, p.X, p.Y); }
  Status DrawImage(Image* img, INT x, INT y) {
    return SetStatus(DllExports::GdipDrawImageI(native, img ? img->native : nullptr, x, y));
  }
  Status DrawImage(Image* img, const Point& p) { return DrawImage(img, p.X, p.Y); }
  Status DrawImage(Image* img, REAL x, REAL y, REAL w, REAL h) {
    return SetStatus(DllExports::GdipDrawImageRect(native, img ? img->native : nullptr, x, y, w, h));
  }
  Status DrawImage(Image* img, const RectF& r) { return DrawImage(img, r.X, r.Y, r.Width, r.Height); }
  Status DrawImage(Image* img, INT x, INT y, INT w, INT h) {
    return SetStatus(DllExports::GdipDrawImageRectI(native, img ? img->native : nullptr, x, y, w, h));
  }
  Status DrawImage(Image* img, const Rect& r) { return DrawImage(img, r.X, r.Y, r.Width, r.Height); }
  // x and y place the result, and the sx to sh arguments pick the part of the image to show,
  // measured in unit. There is no target size, so the part is drawn at its physical size.
  Status DrawImage(Image* img, REAL x, REAL y, REAL sx, REAL sy, REAL sw, REAL sh, Unit unit) {
    return SetStatus(DllExports::GdipDrawImagePointRect(native, img ? img->native : nullptr, x, y, sx, sy, sw, sh, unit));
  }
  Status DrawImage(Image* img, INT x, INT y, INT sx, INT sy, INT sw, INT sh, Unit unit) {
    return SetStatus(
        DllExports::GdipDrawImagePointRectI(native, img ? img->native : nullptr, x, y, sx, sy, sw, sh, unit));
  }
  // Scales the chosen source part to fill dst: a part 100 wide drawn into a dst 200 wide is
  // doubled. callback, when given, is polled during drawing with data as its argument and can stop
  // the drawing early.
  Status DrawImage(Image* img, const RectF& dst, REAL sx, REAL sy, REAL sw, REAL sh, Unit unit,
                   const ImageAttributes* attributes = nullptr, DrawImageAbort callback = nullptr,
                   void* data = nullptr) {
    return SetStatus(DllExports::GdipDrawImageRectRect(native, img ? img->native : nullptr, dst.X, dst.Y, dst.Width,
                                                       dst.Height, sx, sy, sw, sh, unit,
                                                       attributes ? attributes->native : nullptr, callback, data));
  }
  Status DrawImage(Image* img, const Rect& dst, INT sx, INT sy, INT sw, INT sh, Unit unit,
                   const ImageAttributes* attributes = nullptr, DrawImageAbort callback = nullptr,
                   void* data = nullptr) {
    return SetStatus(DllExports::GdipDrawImageRectRectI(native, img ? img->native : nullptr, dst.X, dst.Y, dst.Width,
                                                        dst.Height, sx, sy, sw, sh, unit,
                                                        attributes ? attributes->native : nullptr, callback, data));
  }

  // Wraps and trims the text inside layout according to format. length counts WCHARs, with -1 for
  // a null-terminated string.
  Status DrawString(const WCHAR* s, INT length, const Font* font, const RectF& layout, const StringFormat* format,
                    const Brush* brush) {
    return SetStatus(DllExports::GdipDrawString(native, s, length, font ? font->native : nullptr, &layout,
                                                format ? format->native : nullptr, brush ? brush->native : nullptr));
  }
  Status DrawString(const WCHAR* s, INT length, const Font* font, const PointF& origin, const Brush* brush) {
    // A layout of zero size sets no bounds for wrapping or trimming, so the text starts at origin
    // and breaks only at its own line breaks.
    RectF layout(origin.X, origin.Y, 0, 0);
    return DrawString(s, length, font, layout, nullptr, brush);
  }
  Status DrawString(const WCHAR* s, INT length, const Font* font, const PointF& origin, const StringFormat* format,
                    const Brush* brush) {
    RectF layout(origin.X, origin.Y, 0, 0);
    return DrawString(s, length, font, layout, format, brush);
  }
  // bounds receives the space the text needs. The last two outputs tell how much text and how many
  // lines fit in layout, and either may be left null when not wanted.
  Status MeasureString(const WCHAR* s, INT length, const Font* font, const RectF& layout, const StringFormat* format,
                       RectF* bounds, INT* codepointsFitted = nullptr, INT* linesFilled = nullptr) const {
    return SetStatus(DllExports::GdipMeasureString(native, s, length, font ? font->native : nullptr, &layout,
                                                   format ? format->native : nullptr, bounds, codepointsFitted,
                                                   linesFilled));
  }
  Status MeasureString(const WCHAR* s, INT length, const Font* font, const PointF& origin, const StringFormat* format,
                       RectF* bounds) const {
    // Uses the same zero-sized layout as DrawString at a point, so the two agree on how the text
    // is laid out.
    RectF layout(origin.X, origin.Y, 0, 0);
    return MeasureString(s, length, font, layout, format, bounds);
  }
  Status MeasureString(const WCHAR* s, INT length, const Font* font, const RectF& layout, RectF* bounds) const {
    return MeasureString(s, length, font, layout, nullptr, bounds);
  }
  Status MeasureString(const WCHAR* s, INT length, const Font* font, const PointF& origin, RectF* bounds) const {
    // origin is a PointF, so this picks the overload above, which turns it into a layout and calls
    // the full version.
    return MeasureString(s, length, font, origin, nullptr, bounds);
  }

 private:
  GpGraphics* native = nullptr;
  // These classes need the surface's handle for queries that depend on its transform or
  // resolution.
  friend class Region;
  friend class Font;
  friend class GraphicsPath;
};

// The definitions from here on need Graphics to be complete. The flat call takes the surface
// before the output rectangle, the reverse of this method's parameters.
inline Status Region::GetBounds(RectF* r, const Graphics* g) const {
  return SetStatus(DllExports::GdipGetRegionBounds(native, g ? g->native : nullptr, r));
}
// A failed call gives FALSE, which reads as not empty; code that skips work for empty regions then
// carries on, with the failure kept in the status.
inline BOOL Region::IsEmpty(const Graphics* g) const {
  BOOL b = FALSE;
  SetStatus(DllExports::GdipIsEmptyRegion(native, g ? g->native : nullptr, &b));
  return b;
}
inline BOOL Region::IsInfinite(const Graphics* g) const {
  BOOL b = FALSE;
  SetStatus(DllExports::GdipIsInfiniteRegion(native, g ? g->native : nullptr, &b));
  return b;
}
// Tests whether the point lies in the region, not whether anything drawn there is showing. With no
// Graphics given, a null handle is passed and no surface's transform is involved.
inline BOOL Region::IsVisible(REAL x, REAL y, const Graphics* g) const {
  BOOL b = FALSE;
  SetStatus(DllExports::GdipIsVisibleRegionPoint(native, x, y, g ? g->native : nullptr, &b));
  return b;
}
// Tests the filled interior, so the path's fill mode affects the answer: a point in a hole counts
// as outside.
inline BOOL GraphicsPath::IsVisible(REAL x, REAL y, const Graphics* g) const {
  BOOL b = FALSE;
  SetStatus(DllExports::GdipIsVisiblePathPoint(native, x, y, g ? g->native : nullptr, &b));
  return b;
}
// Gives 0 on failure, so text laid out with an unchecked result would put its lines on top of each
// other.
inline REAL Font::GetHeight(const Graphics* g) const {
  REAL h = 0;
  SetStatus(DllExports::GdipGetFontHeight(native, g ? g->native : nullptr, &h));
  return h;
}
// Fills the caller's LOGFONTW for use with GDI. The surface supplies the resolution that turns the
// font's size into the structure's height.
inline Status Font::GetLogFontW(const Graphics* g, LOGFONTW* lf) const {
  return SetStatus(DllExports::GdipGetLogFontW(native, g ? g->native : nullptr, lf));
}

}  // namespace Gdiplus
