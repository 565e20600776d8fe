/*
 * Gives callers and the GDI+ calls one shared vocabulary of plain data: small value classes for
 * geometry and colour, numeric codes for modes and formats, and the records passed at locking,
 * encoding and start-up. The geometry and colour classes hold their numbers by value and compute
 * everything inline, except the static rectangle intersections, which are only declared. Many
 * codes are bit sets or packed fields, so their numeric values matter as much as their names. A
 * program calls GdiplusStartup first, keeps the token it yields, uses GDI+ objects, and ends by
 * handing that token to GdiplusShutdown.
 */
#pragma once
// GDI+'s value types, enumerations and constants with their documented
// values: Status, the geometry structures, Color, pixel formats, lock and
// rotate modes, the drawing modes, string format flags, codec descriptions
// and encoder parameters, the start-up structures.

#include <cstdint>

#include "platform/win32/base/Types.h"

struct IStream;

#ifndef SONVERA_HAVE_UINT16
// Another header that tests the same macro will skip its own UINT16, so the two definitions cannot
// conflict.
#define SONVERA_HAVE_UINT16 1
typedef uint16_t UINT16;
#endif

namespace Gdiplus {

typedef float REAL;
typedef DWORD ARGB;
typedef INT PixelFormat;
typedef UINT GraphicsState;
typedef UINT GraphicsContainer;

// Ok is the only zero value, so a plain nonzero test detects failure.
enum Status {
  Ok = 0,
  GenericError = 1,
  InvalidParameter = 2,
  OutOfMemory = 3,
  ObjectBusy = 4,
  InsufficientBuffer = 5,
  NotImplemented = 6,
  Win32Error = 7,
  WrongState = 8,
  Aborted = 9,
  FileNotFound = 10,
  ValueOverflow = 11,
  AccessDenied = 12,
  UnknownImageFormat = 13,
  FontFamilyNotFound = 14,
  FontStyleNotFound = 15,
  NotTrueTypeFont = 16,
  UnsupportedGdiplusVersion = 17,
  GdiplusNotInitialized = 18,
  PropertyNotFound = 19,
  PropertyNotSupported = 20,
  ProfileNotFound = 21
};
typedef Status GpStatus;

// ---- geometry ----
class SizeF;
class Size {
 public:
  Size() : Width(0), Height(0) {}
  Size(INT w, INT h) : Width(w), Height(h) {}
  // Both sides must be zero: a 0 by 5 size is not Empty, although it covers no area.
  // Rect::IsEmptyArea is the test for that.
  bool Empty() const { return Width == 0 && Height == 0; }
  bool Equals(const Size& s) const { return Width == s.Width && Height == s.Height; }
  INT Width;
  INT Height;
};

class SizeF {
 public:
  SizeF() : Width(0), Height(0) {}
  SizeF(REAL w, REAL h) : Width(w), Height(h) {}
  bool Empty() const { return Width == 0 && Height == 0; }
  // Floats are compared exactly, without tolerance, so sizes reached by different arithmetic may
  // differ in the last bit and count as unequal.
  bool Equals(const SizeF& s) const { return Width == s.Width && Height == s.Height; }
  REAL Width;
  REAL Height;
};

class Point {
 public:
  Point() : X(0), Y(0) {}
  Point(INT x, INT y) : X(x), Y(y) {}
  bool Equals(const Point& p) const { return X == p.X && Y == p.Y; }
  INT X;
  INT Y;
};

class PointF {
 public:
  PointF() : X(0), Y(0) {}
  PointF(REAL x, REAL y) : X(x), Y(y) {}
  // Not explicit, so a Point converts silently wherever a PointF is expected. A float holds whole
  // numbers exactly only up to 16,777,216; larger coordinates may be rounded.
  PointF(const Point& p) : X(static_cast<REAL>(p.X)), Y(static_cast<REAL>(p.Y)) {}
  bool Equals(const PointF& p) const { return X == p.X && Y == p.Y; }
  REAL X;
  REAL Y;
};

// The right and bottom edges are exclusive. With X = 10 and Width = 5, GetRight returns 15 and
// Contains accepts x from 10 to 14, so adjoining rectangles share no pixel.
class Rect {
 public:
  Rect() : X(0), Y(0), Width(0), Height(0) {}
  Rect(INT x, INT y, INT w, INT h) : X(x), Y(y), Width(w), Height(h) {}
  Rect(const Point& p, const Size& s) : X(p.X), Y(p.Y), Width(s.Width), Height(s.Height) {}
  INT GetLeft() const { return X; }
  INT GetTop() const { return Y; }
  // The sum is a signed INT, so X and Width must be small enough for it not to overflow; Contains
  // and GetBottom depend on the same limit.
  INT GetRight() const { return X + Width; }
  INT GetBottom() const { return Y + Height; }
  // Negative sizes count as empty too; nothing in the class normalises them, and Contains is false
  // for every point of such a rectangle.
  bool IsEmptyArea() const { return Width <= 0 || Height <= 0; }
  bool Equals(const Rect& r) const { return X == r.X && Y == r.Y && Width == r.Width && Height == r.Height; }
  bool Contains(INT x, INT y) const { return x >= X && x < X + Width && y >= Y && y < Y + Height; }
  // Each edge moves outwards, so the size grows by twice the amount and the centre stays put: (10,
  // 10, 20, 20) inflated by 5, 5 becomes (5, 5, 30, 30). Negative amounts shrink, and the result
  // is not clamped: a width of 4 with dx = -3 becomes -2.
  void Inflate(INT dx, INT dy) { X -= dx; Y -= dy; Width += 2 * dx; Height += 2 * dy; }
  void Offset(INT dx, INT dy) { X += dx; Y += dy; }
  // False (and an empty c) when a and b do not overlap.
  static bool Intersect(Rect& c, const Rect& a, const Rect& b);
  // This rectangle is both the result c and the operand a, so the static overload must finish
  // reading a before it writes c. Without an overlap the old contents are lost.
  bool Intersect(const Rect& r) { return Intersect(*this, *this, r); }
  INT X;
  INT Y;
  INT Width;
  INT Height;
};

// Follows the same half-open edge rule as Rect, in floats, so a fractional point just below
// GetRight is still inside.
class RectF {
 public:
  RectF() : X(0), Y(0), Width(0), Height(0) {}
  RectF(REAL x, REAL y, REAL w, REAL h) : X(x), Y(y), Width(w), Height(h) {}
  RectF(const PointF& p, const SizeF& s) : X(p.X), Y(p.Y), Width(s.Width), Height(s.Height) {}
  REAL GetLeft() const { return X; }
  REAL GetTop() const { return Y; }
  REAL GetRight() const { return X + Width; }
  REAL GetBottom() const { return Y + Height; }
  bool IsEmptyArea() const { return Width <= 0 || Height <= 0; }
  bool Equals(const RectF& r) const { return X == r.X && Y == r.Y && Width == r.Width && Height == r.Height; }
  bool Contains(REAL x, REAL y) const { return x >= X && x < X + Width && y >= Y && y < Y + Height; }
  void Inflate(REAL dx, REAL dy) { X -= dx; Y -= dy; Width += 2 * dx; Height += 2 * dy; }
  void Offset(REAL dx, REAL dy) { X += dx; Y += dy; }
  static bool Intersect(RectF& c, const RectF& a, const RectF& b);
  // Aliases c and a exactly as Rect::Intersect does, so the same read-before-write rule applies to
  // the float overload.
  bool Intersect(const RectF& r) { return Intersect(*this, *this, r); }
  REAL X;
  REAL Y;
  REAL Width;
  REAL Height;
};

// These are aliases rather than new types, so overloads for Point and GpPoint would be the same
// function.
typedef Point GpPoint;
typedef PointF GpPointF;
typedef Rect GpRect;
typedef RectF GpRectF;

// ---- colours ----
class Color {
 public:
  // The fixed unsigned underlying type keeps shifts and masks unsigned; opaque colours have the
  // top bit set and would not fit a signed 32-bit value.
  enum : ARGB {
    AlphaShift = 24,
    RedShift = 16,
    GreenShift = 8,
    BlueShift = 0,
  };
  enum : ARGB {
    // White with zero alpha, not zero. Testing a colour for transparency therefore means looking
    // at its alpha, not comparing the whole value with 0.
    Transparent = 0x00FFFFFF,
    Black = 0xFF000000,
    White = 0xFFFFFFFF,
    Red = 0xFFFF0000,
    // Half-intensity green, as in the web colour names; the full 255 green is Lime.
    Green = 0xFF008000,
    Lime = 0xFF00FF00,
    Blue = 0xFF0000FF,
    Yellow = 0xFFFFFF00,
    Gray = 0xFF808080,
    Silver = 0xFFC0C0C0,
    DarkGray = 0xFFA9A9A9,
    LightGray = 0xFFD3D3D3,
  };
  // A default colour is opaque black, not transparent.
  Color() : Argb(0xFF000000) {}
  Color(BYTE r, BYTE g, BYTE b) : Argb(MakeARGB(255, r, g, b)) {}
  Color(BYTE a, BYTE r, BYTE g, BYTE b) : Argb(MakeARGB(a, r, g, b)) {}
  // Implicit, so the named constants can be passed as a Color. The alpha byte is taken as given:
  // 0x00FF0000 is fully transparent red. A COLORREF needs SetFromCOLORREF instead, since its red
  // and blue bytes are swapped.
  Color(ARGB argb) : Argb(argb) {}
  BYTE GetAlpha() const { return static_cast<BYTE>(Argb >> AlphaShift); }
  BYTE GetA() const { return GetAlpha(); }
  // The cast keeps just the low byte after the shift: 0x80FF4020 shifted by 16 is 0x80FF, which
  // narrows to 0xFF.
  BYTE GetRed() const { return static_cast<BYTE>(Argb >> RedShift); }
  BYTE GetR() const { return GetRed(); }
  BYTE GetGreen() const { return static_cast<BYTE>(Argb >> GreenShift); }
  BYTE GetG() const { return GetGreen(); }
  BYTE GetBlue() const { return static_cast<BYTE>(Argb); }
  BYTE GetB() const { return GetBlue(); }
  ARGB GetValue() const { return Argb; }
  void SetValue(ARGB argb) { Argb = argb; }
  // COLORREF is 0x00BBGGRR; the colour becomes opaque.
  void SetFromCOLORREF(COLORREF c) {
    // The lowest byte is red here: 0x00332211 gives r = 0x11, g = 0x22, b = 0x33 and is stored as
    // 0xFF112233.
    Argb = MakeARGB(255, static_cast<BYTE>(c), static_cast<BYTE>(c >> 8), static_cast<BYTE>(c >> 16));
  }
  // Alpha is dropped, so a round trip through SetFromCOLORREF turns a half-transparent colour
  // opaque.
  COLORREF ToCOLORREF() const {
    return static_cast<COLORREF>(GetRed()) | (static_cast<COLORREF>(GetGreen()) << 8) |
           (static_cast<COLORREF>(GetBlue()) << 16);
  }
  static ARGB MakeARGB(BYTE a, BYTE r, BYTE g, BYTE b) {
    // Each byte is widened to ARGB before shifting. A BYTE would otherwise promote to signed int,
    // and an alpha of 255 shifted by 24 does not fit there.
    return (static_cast<ARGB>(a) << AlphaShift) | (static_cast<ARGB>(r) << RedShift) |
           (static_cast<ARGB>(g) << GreenShift) | static_cast<ARGB>(b);
  }

 protected:
  ARGB Argb;
};

// ---- pixel formats ----
enum : INT {
  // A format value is packed: the low byte numbers the format, the next byte is its bits per
  // pixel, and the higher bits are these flags. PixelFormat24bppRGB, 0x00021808, is number 8 with
  // 0x18 = 24 bits and the GDI flag.
  PixelFormatIndexed = 0x00010000,
  PixelFormatGDI = 0x00020000,
  PixelFormatAlpha = 0x00040000,
  PixelFormatPAlpha = 0x00080000,
  PixelFormatExtended = 0x00100000,
  PixelFormatCanonical = 0x00200000,
  PixelFormatUndefined = 0,
  // Shares zero with PixelFormatUndefined, so only the context tells them apart;
  // GetPixelFormatSize returns 0 for both.
  PixelFormatDontCare = 0,
  PixelFormat1bppIndexed = 0x00030101,
  PixelFormat4bppIndexed = 0x00030402,
  PixelFormat8bppIndexed = 0x00030803,
  PixelFormat16bppGrayScale = 0x00101004,
  PixelFormat16bppRGB555 = 0x00021005,
  PixelFormat16bppRGB565 = 0x00021006,
  PixelFormat16bppARGB1555 = 0x00061007,
  PixelFormat24bppRGB = 0x00021808,
  PixelFormat32bppRGB = 0x00022009,
  PixelFormat32bppARGB = 0x0026200A,
  PixelFormat32bppPARGB = 0x000E200B,
  PixelFormat48bppRGB = 0x0010300C,
  PixelFormat64bppARGB = 0x0034400D,
  PixelFormat64bppPARGB = 0x001A400E,
  PixelFormat32bppCMYK = 0x0000200F,
  PixelFormatMax = 16
};
// Returns bits, not bytes. For 0x0026200A the shift gives 0x2620 and the mask removes the flags,
// leaving 0x20 = 32.
inline UINT GetPixelFormatSize(PixelFormat f) { return (static_cast<UINT>(f) >> 8) & 0xFF; }
inline bool IsIndexedPixelFormat(PixelFormat f) { return (f & PixelFormatIndexed) != 0; }
// Tests the flag, not the size: PixelFormat32bppRGB has 32 bits per pixel but returns false.
inline bool IsAlphaPixelFormat(PixelFormat f) { return (f & PixelFormatAlpha) != 0; }
inline bool IsCanonicalPixelFormat(PixelFormat f) { return (f & PixelFormatCanonical) != 0; }

// Values are bits, so reading and writing together is 1 | 2 = 3.
enum ImageLockMode { ImageLockModeRead = 1, ImageLockModeWrite = 2, ImageLockModeUserInputBuf = 4 };

// Scan0 is the top row; Stride is the signed distance in bytes from one
// row to the next (negative for a bottom-up buffer given with
// ImageLockModeUserInputBuf).
class BitmapData {
 public:
  UINT Width;
  UINT Height;
  // Step rows by this value, not by Width times the pixel size, because rows may be padded.
  // Multiply it by a signed row number: a UINT row would turn a negative stride into a huge
  // unsigned offset.
  INT Stride;
  // Spelled INT because the member's name hides the typedef of the same name inside this class.
  INT PixelFormat;  // a PixelFormat value
  void* Scan0;
  UINT_PTR Reserved;
};

// Sixteen names share eight values: the low two bits count clockwise quarter turns and 4 adds a
// horizontal flip after them. A vertical flip equals a half turn plus a horizontal flip, so
// Rotate90FlipY is Rotate270FlipX. A switch can list only one name of each equal pair.
enum RotateFlipType {
  RotateNoneFlipNone = 0,
  Rotate90FlipNone = 1,
  Rotate180FlipNone = 2,
  Rotate270FlipNone = 3,
  RotateNoneFlipX = 4,
  Rotate90FlipX = 5,
  Rotate180FlipX = 6,
  Rotate270FlipX = 7,
  RotateNoneFlipY = Rotate180FlipX,
  Rotate90FlipY = Rotate270FlipX,
  Rotate180FlipY = RotateNoneFlipX,
  Rotate270FlipY = Rotate90FlipX,
  RotateNoneFlipXY = Rotate180FlipNone,
  Rotate90FlipXY = Rotate270FlipNone,
  Rotate180FlipXY = RotateNoneFlipNone,
  Rotate270FlipXY = Rotate90FlipNone
};

enum ImageType { ImageTypeUnknown = 0, ImageTypeBitmap = 1, ImageTypeMetafile = 2 };

// ---- drawing modes ----
enum Unit {
  UnitWorld = 0,
  UnitDisplay = 1,
  UnitPixel = 2,
  UnitPoint = 3,
  UnitInch = 4,
  UnitDocument = 5,
  UnitMillimeter = 6
};
typedef Unit GpUnit;

// Styles combine as bits: bold, italic and underline together are 1 | 2 | 4 = 7, which has no name
// and needs a cast back to FontStyle.
enum FontStyle {
  FontStyleRegular = 0,
  FontStyleBold = 1,
  FontStyleItalic = 2,
  FontStyleBoldItalic = 3,
  FontStyleUnderline = 4,
  FontStyleStrikeout = 8
};

enum QualityMode { QualityModeInvalid = -1, QualityModeDefault = 0, QualityModeLow = 1, QualityModeHigh = 2 };

enum SmoothingMode {
  SmoothingModeInvalid = -1,
  SmoothingModeDefault = 0,
  SmoothingModeHighSpeed = 1,
  SmoothingModeHighQuality = 2,
  SmoothingModeNone = 3,
  SmoothingModeAntiAlias = 4,
  // Same value as SmoothingModeAntiAlias, so both cannot be cases in one switch.
  SmoothingModeAntiAlias8x4 = 4,
  SmoothingModeAntiAlias8x8 = 5
};

enum InterpolationMode {
  InterpolationModeInvalid = -1,
  InterpolationModeDefault = 0,
  InterpolationModeLowQuality = 1,
  InterpolationModeHighQuality = 2,
  InterpolationModeBilinear = 3,
  InterpolationModeBicubic = 4,
  InterpolationModeNearestNeighbor = 5,
  InterpolationModeHighQualityBilinear = 6,
  InterpolationModeHighQualityBicubic = 7
};

// SourceOver blends by alpha; SourceCopy overwrites the destination, alpha included.
enum CompositingMode { CompositingModeSourceOver = 0, CompositingModeSourceCopy = 1 };

enum CompositingQuality {
  CompositingQualityInvalid = -1,
  CompositingQualityDefault = 0,
  CompositingQualityHighSpeed = 1,
  CompositingQualityHighQuality = 2,
  CompositingQualityGammaCorrected = 3,
  CompositingQualityAssumeLinear = 4
};

enum TextRenderingHint {
  TextRenderingHintSystemDefault = 0,
  TextRenderingHintSingleBitPerPixelGridFit = 1,
  TextRenderingHintSingleBitPerPixel = 2,
  TextRenderingHintAntiAliasGridFit = 3,
  TextRenderingHintAntiAlias = 4,
  TextRenderingHintClearTypeGridFit = 5
};

enum PixelOffsetMode {
  PixelOffsetModeInvalid = -1,
  PixelOffsetModeDefault = 0,
  PixelOffsetModeHighSpeed = 1,
  PixelOffsetModeHighQuality = 2,
  PixelOffsetModeNone = 3,
  PixelOffsetModeHalf = 4
};

// GDI+ treats points as row vectors, so a prepended transform acts before the existing one and an
// appended transform after it.
enum MatrixOrder { MatrixOrderPrepend = 0, MatrixOrderAppend = 1 };

// The last two are opposites: Exclude keeps the existing region minus the new one, Complement
// keeps the new one minus the existing.
enum CombineMode {
  CombineModeReplace = 0,
  CombineModeIntersect = 1,
  CombineModeUnion = 2,
  CombineModeXor = 3,
  CombineModeExclude = 4,
  CombineModeComplement = 5
};

// Alternate fills by the even-odd rule; Winding fills wherever the winding count is nonzero.
enum FillMode { FillModeAlternate = 0, FillModeWinding = 1 };

enum DashStyle {
  DashStyleSolid = 0,
  DashStyleDash = 1,
  DashStyleDot = 2,
  DashStyleDashDot = 3,
  DashStyleDashDotDot = 4,
  DashStyleCustom = 5
};

// Anchor caps carry the 0x10 bit, but so does LineCapCustom (0xFF), so check for Custom before
// testing that bit.
enum LineCap {
  LineCapFlat = 0,
  LineCapSquare = 1,
  LineCapRound = 2,
  LineCapTriangle = 3,
  LineCapNoAnchor = 0x10,
  LineCapSquareAnchor = 0x11,
  LineCapRoundAnchor = 0x12,
  LineCapDiamondAnchor = 0x13,
  LineCapArrowAnchor = 0x14,
  LineCapCustom = 0xFF
};

enum LineJoin { LineJoinMiter = 0, LineJoinBevel = 1, LineJoinRound = 2, LineJoinMiterClipped = 3 };

enum PenAlignment { PenAlignmentCenter = 0, PenAlignmentInset = 1 };

// Flips are bits (1 | 2 = 3 flips both ways), while Clamp is a separate value that does not tile.
enum WrapMode {
  WrapModeTile = 0,
  WrapModeTileFlipX = 1,
  WrapModeTileFlipY = 2,
  WrapModeTileFlipXY = 3,
  WrapModeClamp = 4
};

enum LinearGradientMode {
  LinearGradientModeHorizontal = 0,
  LinearGradientModeVertical = 1,
  LinearGradientModeForwardDiagonal = 2,
  LinearGradientModeBackwardDiagonal = 3
};

enum BrushType {
  BrushTypeSolidColor = 0,
  BrushTypeHatchFill = 1,
  BrushTypeTextureFill = 2,
  BrushTypePathGradient = 3,
  BrushTypeLinearGradient = 4
};

// A point's type byte mixes a kind with flags, so mask it before comparing. 0x83 & 0x07 = 3 is a
// Bezier point, and its 0x80 bit closes the figure. Cubic curves take their points in threes after
// the current point.
enum PathPointType {
  PathPointTypeStart = 0,
  PathPointTypeLine = 1,
  PathPointTypeBezier = 3,
  PathPointTypePathTypeMask = 0x07,
  PathPointTypeDashMode = 0x10,
  PathPointTypePathMarker = 0x20,
  PathPointTypeCloseSubpath = 0x80,
  PathPointTypeBezier3 = 3
};

// ---- text ----
enum StringAlignment { StringAlignmentNear = 0, StringAlignmentCenter = 1, StringAlignmentFar = 2 };

// Single bits meant to be combined: NoWrap with NoClip is 0x5000.
enum StringFormatFlags {
  StringFormatFlagsDirectionRightToLeft = 0x00000001,
  StringFormatFlagsDirectionVertical = 0x00000002,
  StringFormatFlagsNoFitBlackBox = 0x00000004,
  StringFormatFlagsDisplayFormatControl = 0x00000020,
  StringFormatFlagsNoFontFallback = 0x00000400,
  StringFormatFlagsMeasureTrailingSpaces = 0x00000800,
  StringFormatFlagsNoWrap = 0x00001000,
  StringFormatFlagsLineLimit = 0x00002000,
  StringFormatFlagsNoClip = 0x00004000
};

enum StringTrimming {
  StringTrimmingNone = 0,
  StringTrimmingCharacter = 1,
  StringTrimmingWord = 2,
  StringTrimmingEllipsisCharacter = 3,
  StringTrimmingEllipsisWord = 4,
  StringTrimmingEllipsisPath = 5
};

enum HotkeyPrefix { HotkeyPrefixNone = 0, HotkeyPrefixShow = 1, HotkeyPrefixHide = 2 };

enum GenericFontFamily { GenericFontFamilySerif = 0, GenericFontFamilySansSerif = 1, GenericFontFamilyMonospace = 2 };

// ---- image attributes ----
struct ColorMatrix {
  // Colours multiply as row vectors (R, G, B, A, 1), so the last row holds offsets: m[4][0] = 0.2
  // adds a fifth of full intensity to red. There are no default values, and an all-zero matrix is
  // not the identity, which needs 1 along the diagonal.
  REAL m[5][5];
};

enum ColorMatrixFlags { ColorMatrixFlagsDefault = 0, ColorMatrixFlagsSkipGrays = 1, ColorMatrixFlagsAltGray = 2 };

enum ColorAdjustType {
  ColorAdjustTypeDefault = 0,
  ColorAdjustTypeBitmap = 1,
  ColorAdjustTypeBrush = 2,
  ColorAdjustTypePen = 3,
  ColorAdjustTypeText = 4,
  // Equals the number of categories before it, 0 to 4, so it can size an array indexed by them;
  // Any lies outside that range.
  ColorAdjustTypeCount = 5,
  ColorAdjustTypeAny = 6
};

// ---- codecs ----
enum ImageCodecFlags {
  ImageCodecFlagsEncoder = 0x00000001,
  ImageCodecFlagsDecoder = 0x00000002,
  ImageCodecFlagsSupportBitmap = 0x00000004,
  ImageCodecFlagsSupportVector = 0x00000008,
  ImageCodecFlagsSeekableEncode = 0x00000010,
  ImageCodecFlagsBlockingDecode = 0x00000020,
  ImageCodecFlagsBuiltin = 0x00010000,
  ImageCodecFlagsSystem = 0x00020000,
  ImageCodecFlagsUser = 0x00040000
};

// Text and signature members are bare pointers. Copying the record shares what they point to, so
// that storage must outlive every copy.
class ImageCodecInfo {
 public:
  CLSID Clsid;
  GUID FormatID;
  const WCHAR* CodecName;
  const WCHAR* DllName;
  const WCHAR* FormatDescription;
  const WCHAR* FilenameExtension;
  const WCHAR* MimeType;
  DWORD Flags;
  DWORD Version;
  // SigPattern and SigMask each hold SigCount runs of SigSize bytes. A file header matches a run
  // when its bytes, ANDed with the mask, equal the pattern.
  DWORD SigCount;
  DWORD SigSize;
  const BYTE* SigPattern;
  const BYTE* SigMask;
};

enum EncoderParameterValueType {
  EncoderParameterValueTypeByte = 1,
  EncoderParameterValueTypeASCII = 2,
  EncoderParameterValueTypeShort = 3,
  EncoderParameterValueTypeLong = 4,
  EncoderParameterValueTypeRational = 5,
  EncoderParameterValueTypeLongRange = 6,
  EncoderParameterValueTypeUndefined = 7,
  EncoderParameterValueTypeRationalRange = 8
};

// Value points to caller-managed storage, since the class has no destructor. NumberOfValues counts
// elements of the kind named by Type, not bytes.
class EncoderParameter {
 public:
  GUID Guid;
  ULONG NumberOfValues;
  ULONG Type;
  void* Value;
};

class EncoderParameters {
 public:
  UINT Count;
  // Declared with one element but used as a variable-length tail. For a Count of 3, allocate
  // sizeof(EncoderParameters) plus two more EncoderParameter records.
  EncoderParameter Parameter[1];
};

// The image format identifiers (Image::GetRawFormat, ImageCodecInfo::FormatID).
constexpr GUID ImageFormatUndefined = {0xb96b3ca9, 0x0728, 0x11d3, {0x9d, 0x7b, 0x00, 0x00, 0xf8, 0x1e, 0xf3, 0x2e}};
// Reported for bitmaps created in memory rather than loaded; it names no file format, so no
// encoder matches it.
constexpr GUID ImageFormatMemoryBMP = {0xb96b3caa, 0x0728, 0x11d3, {0x9d, 0x7b, 0x00, 0x00, 0xf8, 0x1e, 0xf3, 0x2e}};
constexpr GUID ImageFormatBMP = {0xb96b3cab, 0x0728, 0x11d3, {0x9d, 0x7b, 0x00, 0x00, 0xf8, 0x1e, 0xf3, 0x2e}};
constexpr GUID ImageFormatEMF = {0xb96b3cac, 0x0728, 0x11d3, {0x9d, 0x7b, 0x00, 0x00, 0xf8, 0x1e, 0xf3, 0x2e}};
constexpr GUID ImageFormatWMF = {0xb96b3cad, 0x0728, 0x11d3, {0x9d, 0x7b, 0x00, 0x00, 0xf8, 0x1e, 0xf3, 0x2e}};
constexpr GUID ImageFormatJPEG = {0xb96b3cae, 0x0728, 0x11d3, {0x9d, 0x7b, 0x00, 0x00, 0xf8, 0x1e, 0xf3, 0x2e}};
constexpr GUID ImageFormatPNG = {0xb96b3caf, 0x0728, 0x11d3, {0x9d, 0x7b, 0x00, 0x00, 0xf8, 0x1e, 0xf3, 0x2e}};
constexpr GUID ImageFormatGIF = {0xb96b3cb0, 0x0728, 0x11d3, {0x9d, 0x7b, 0x00, 0x00, 0xf8, 0x1e, 0xf3, 0x2e}};
constexpr GUID ImageFormatTIFF = {0xb96b3cb1, 0x0728, 0x11d3, {0x9d, 0x7b, 0x00, 0x00, 0xf8, 0x1e, 0xf3, 0x2e}};
constexpr GUID ImageFormatEXIF = {0xb96b3cb2, 0x0728, 0x11d3, {0x9d, 0x7b, 0x00, 0x00, 0xf8, 0x1e, 0xf3, 0x2e}};
// The first field jumps from b2 to b5 here, so identifiers must be compared whole, never derived
// by counting.
constexpr GUID ImageFormatIcon = {0xb96b3cb5, 0x0728, 0x11d3, {0x9d, 0x7b, 0x00, 0x00, 0xf8, 0x1e, 0xf3, 0x2e}};

// Encoder parameter categories.
constexpr GUID EncoderCompression = {0xe09d739d, 0xccd4, 0x44ee, {0x8e, 0xba, 0x3f, 0xbf, 0x8b, 0xe4, 0xfc, 0x58}};
constexpr GUID EncoderColorDepth = {0x66087055, 0xad66, 0x4c7c, {0x9a, 0x18, 0x38, 0xa2, 0x31, 0x0b, 0x83, 0x37}};
// For JPEG the value is a single Long from 0 to 100.
constexpr GUID EncoderQuality = {0x1d5be4b5, 0xfa4a, 0x452d, {0x9c, 0xdd, 0x5d, 0xb3, 0x51, 0x05, 0xe7, 0xeb}};
constexpr GUID EncoderTransformation = {0x8d0eb2d1, 0xa58e, 0x4ea8, {0xaa, 0x14, 0x10, 0x80, 0x74, 0xb7, 0xb6, 0xf9}};

// ---- start-up ----
enum DebugEventLevel { DebugEventLevelFatal = 0, DebugEventLevelWarning = 1 };
// No context argument is passed, so a callback can reach its state only through globals or
// statics.
typedef void (*DebugEventProc)(DebugEventLevel level, char* message);
typedef Status (*NotificationHookProc)(ULONG_PTR* token);
typedef void (*NotificationUnhookProc)(ULONG_PTR token);

struct GdiplusStartupInput {
  UINT32 GdiplusVersion;
  DebugEventProc DebugEventCallback;
  // With TRUE, GDI+ expects the caller to run the hook and unhook functions returned in
  // GdiplusStartupOutput itself.
  BOOL SuppressBackgroundThread;
  BOOL SuppressExternalCodecs;
  // All arguments have defaults, so a plain GdiplusStartupInput requests version 1 with no
  // callback and nothing suppressed.
  GdiplusStartupInput(DebugEventProc callback = nullptr, BOOL suppressBackgroundThread = FALSE,
                      BOOL suppressExternalCodecs = FALSE)
      : GdiplusVersion(1),
        DebugEventCallback(callback),
        SuppressBackgroundThread(suppressBackgroundThread),
        SuppressExternalCodecs(suppressExternalCodecs) {}
};

// Has no initialisers, so the pointers mean nothing until GdiplusStartup has filled them. The
// token set by NotificationHook is the one to give NotificationUnhook.
struct GdiplusStartupOutput {
  NotificationHookProc NotificationHook;
  NotificationUnhookProc NotificationUnhook;
};

// Version 1 (or 2, 3) is accepted; others give UnsupportedGdiplusVersion.
// Calls nest: GDI+ stays up until the last token is shut down. While it is
// not started, creating any GDI+ object fails with GdiplusNotInitialized.
Status GdiplusStartup(ULONG_PTR* token, const GdiplusStartupInput* input, GdiplusStartupOutput* output);
// Call once per successful start with that start's own token, after destroying the GDI+ objects
// that depend on it.
void GdiplusShutdown(ULONG_PTR token);

}  // namespace Gdiplus
