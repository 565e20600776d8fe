/*
 * Gives callers a procedural drawing interface in which objects are reached through pointers and
 * results come back through out-pointers, so the returned GpStatus is free to report failure.
 * Create, Load and Clone calls produce an object, and the Delete or Dispose call of the same
 * family ends it. Drawing starts from a GpGraphics made for an HDC or an image, which carries the
 * transform, clip and quality settings used by later calls. Brushes, pens, paths, fonts and image
 * attributes are then passed in beside it. Images and brushes form small class hierarchies, while
 * the remaining objects stay incomplete types here.
 */
#pragma once
// GDI+'s flat API: the Gdip* functions over opaque Gp* objects, in
// Gdiplus::DllExports as GDI+ has them. The C++ classes (GdiplusClasses.h)
// are thin wrappers over these. Every function answers a Status; a null
// object or out-pointer gives InvalidParameter.

#include "platform/gdiplus/GdiplusTypes.h"
#include "platform/win32/gdi/GdiTypes.h"

// The opaque objects behind the flat API (defined by the implementation).
// Bitmaps are images and solid fills and gradients are brushes, so the
// pointers convert the way GDI+'s callers expect.
struct GpImage {
  // Virtual so that deleting through a GpImage pointer runs the derived destructor; one
  // GdipDisposeImage has to serve bitmaps as well.
  virtual ~GpImage() = default;

 protected:
  // Protected, so a bare GpImage cannot be created by callers; only a derived class can run this
  // constructor.
  GpImage() = default;
};
// A GpBitmap* converts to GpImage* implicitly, but a GpBitmap** does not convert to GpImage**. A
// variable that receives a new object must therefore have the exact type the creating function
// names.
struct GpBitmap : GpImage {
 protected:
  GpBitmap() = default;
};
struct GpBrush {
  // Plays the same part as the image destructor: GdipDeleteBrush receives only the base pointer,
  // whichever kind of brush it is.
  virtual ~GpBrush() = default;

 protected:
  GpBrush() = default;
};
struct GpSolidFill : GpBrush {
 protected:
  GpSolidFill() = default;
};
struct GpLineGradient : GpBrush {
 protected:
  GpLineGradient() = default;
};
// From here on the types are only declared, so callers can hold and pass pointers but cannot copy,
// measure or properly delete the objects themselves. The types are unrelated, so passing a pen
// where a path is expected fails to compile.
struct GpGraphics;
struct GpPen;
struct GpMatrix;
struct GpPath;
struct GpRegion;
struct GpFontFamily;
struct GpFont;
struct GpFontCollection;
struct GpStringFormat;
struct GpImageAttributes;

namespace Gdiplus {

// Answers TRUE to stop a DrawImage call (never called here: drawing is synchronous).
typedef BOOL (*DrawImageAbort)(void* data);
typedef DrawImageAbort GetThumbnailImageAbort;

namespace DllExports {

// Pair this with GdipFree rather than free or delete. These two answer no GpStatus, so a failed
// allocation can show only in the returned pointer.
void* GdipAlloc(size_t size);
void GdipFree(void* ptr);

// ---- images ----
GpStatus GdipLoadImageFromFile(const WCHAR* filename, GpImage** image);
GpStatus GdipLoadImageFromStream(IStream* stream, GpImage** image);
// Differs from GdipLoadImageFromFile in its out type: the caller gets a GpBitmap* and can use the
// pixel functions without a downcast.
GpStatus GdipCreateBitmapFromFile(const WCHAR* filename, GpBitmap** bitmap);
GpStatus GdipCreateBitmapFromStream(IStream* stream, GpBitmap** bitmap);
// scan0 null: the bitmap owns zeroed memory (stride ignored). Otherwise the
// bitmap copies stride-spaced rows from scan0 (a negative stride walks up).
GpStatus GdipCreateBitmapFromScan0(INT width, INT height, INT stride, PixelFormat format, BYTE* scan0,
                                   GpBitmap** bitmap);
// A device bitmap becomes PixelFormat32bppRGB; a 32-bit DIB section keeps
// its fourth byte only as GDI+ does (ignored: 32bppRGB).
GpStatus GdipCreateBitmapFromHBITMAP(HBITMAP hbm, HPALETTE palette, GpBitmap** bitmap);
// A 32-bit top-down DIB section with the picture over `background`
// (premultiplied pixels where the picture has alpha).
GpStatus GdipCreateHBITMAPFromBitmap(GpBitmap* bitmap, HBITMAP* hbm, ARGB background);
// The clone is an object of its own and needs its own GdipDisposeImage.
GpStatus GdipCloneImage(GpImage* image, GpImage** clone);
// The caller names the pixel format of the copy, so it need not match that of src. The rectangle
// is given as origin and size, not as two corners.
GpStatus GdipCloneBitmapArea(REAL x, REAL y, REAL width, REAL height, PixelFormat format, GpBitmap* src,
                             GpBitmap** dst);
GpStatus GdipCloneBitmapAreaI(INT x, INT y, INT width, INT height, PixelFormat format, GpBitmap* src,
                              GpBitmap** dst);
GpStatus GdipDisposeImage(GpImage* image);
GpStatus GdipGetImageWidth(GpImage* image, UINT* width);
GpStatus GdipGetImageHeight(GpImage* image, UINT* height);
GpStatus GdipGetImageDimension(GpImage* image, REAL* width, REAL* height);
// Both outputs belong together, since the rectangle has no meaning without the unit it is measured
// in.
GpStatus GdipGetImageBounds(GpImage* image, GpRectF* rect, GpUnit* unit);
GpStatus GdipGetImagePixelFormat(GpImage* image, PixelFormat* format);
// The GUID names a file format, such as ImageFormatPNG. It is not an encoder CLSID and cannot be
// passed to the save functions.
GpStatus GdipGetImageRawFormat(GpImage* image, GUID* format);
GpStatus GdipGetImageType(GpImage* image, ImageType* type);
GpStatus GdipGetImageHorizontalResolution(GpImage* image, REAL* dpi);
GpStatus GdipGetImageVerticalResolution(GpImage* image, REAL* dpi);
// Changes the stored DPI and leaves the pixels alone, yet it alters the size at which
// GdipDrawImage draws. A bitmap 400 pixels wide covers 400 / 96 * 96 = 400 pixels at 96 DPI, but
// 400 / 192 * 96 = 200 once set to 192 DPI.
GpStatus GdipBitmapSetResolution(GpBitmap* bitmap, REAL dpiX, REAL dpiY);
GpStatus GdipBitmapGetPixel(GpBitmap* bitmap, INT x, INT y, ARGB* color);
GpStatus GdipBitmapSetPixel(GpBitmap* bitmap, INT x, INT y, ARGB color);
// rect null: the whole bitmap. One lock at a time (WrongState otherwise).
GpStatus GdipBitmapLockBits(GpBitmap* bitmap, const GpRect* rect, UINT flags, PixelFormat format,
                            BitmapData* data);
// Ends the lock begun by GdipBitmapLockBits and needs the same BitmapData. When the lock was for
// writing in a converted format, the edited pixels go back into the bitmap here, so skipping this
// call loses them.
GpStatus GdipBitmapUnlockBits(GpBitmap* bitmap, BitmapData* data);
// Works in place. A turn of 90 or 270 degrees swaps width and height, so sizes read earlier are
// stale: 640 x 480 becomes 480 x 640.
GpStatus GdipImageRotateFlip(GpImage* image, RotateFlipType type);
// The encoder is chosen by its codec CLSID, as listed by GdipGetImageEncoders, and not by the
// extension of filename.
GpStatus GdipSaveImageToFile(GpImage* image, const WCHAR* filename, const CLSID* encoder,
                             const EncoderParameters* params);
GpStatus GdipSaveImageToStream(GpImage* image, IStream* stream, const CLSID* encoder,
                               const EncoderParameters* params);
// First half of a two-step query: ask for count and size, allocate size bytes, then hand both
// numbers to GdipGetImageEncoders. Allocate by size, not by count * sizeof(ImageCodecInfo),
// because size is the byte length the second call is told to expect.
GpStatus GdipGetImageEncodersSize(UINT* count, UINT* size);
GpStatus GdipGetImageEncoders(UINT count, UINT size, ImageCodecInfo* encoders);
// Same two steps as for encoders, but the numbers describe a different list and must not be mixed
// with those from GdipGetImageEncodersSize.
GpStatus GdipGetImageDecodersSize(UINT* count, UINT* size);
GpStatus GdipGetImageDecoders(UINT count, UINT size, ImageCodecInfo* decoders);
// Drawing on the resulting graphics changes the image's own pixels, so the image must outlive the
// graphics. End it with GdipDeleteGraphics before disposing of the image.
GpStatus GdipGetImageGraphicsContext(GpImage* image, GpGraphics** graphics);

// ---- graphics ----
GpStatus GdipCreateFromHDC(HDC hdc, GpGraphics** graphics);
// Ends the graphics object only; an HDC it was created from still belongs to the caller.
GpStatus GdipDeleteGraphics(GpGraphics* graphics);
GpStatus GdipFlush(GpGraphics* graphics, INT intention);
GpStatus GdipGraphicsClear(GpGraphics* graphics, ARGB color);
// This and the following mode setters change state held by the graphics, so a mode stays in force
// for later calls until it is set again or restored.
GpStatus GdipSetSmoothingMode(GpGraphics* graphics, SmoothingMode mode);
GpStatus GdipGetSmoothingMode(GpGraphics* graphics, SmoothingMode* mode);
GpStatus GdipSetInterpolationMode(GpGraphics* graphics, InterpolationMode mode);
GpStatus GdipGetInterpolationMode(GpGraphics* graphics, InterpolationMode* mode);
GpStatus GdipSetTextRenderingHint(GpGraphics* graphics, TextRenderingHint hint);
GpStatus GdipGetTextRenderingHint(GpGraphics* graphics, TextRenderingHint* hint);
// Source-over blends by alpha, while source-copy overwrites the destination, alpha included.
// Leaving source-copy set makes later translucent drawing replace what lies beneath it.
GpStatus GdipSetCompositingMode(GpGraphics* graphics, CompositingMode mode);
GpStatus GdipGetCompositingMode(GpGraphics* graphics, CompositingMode* mode);
GpStatus GdipSetCompositingQuality(GpGraphics* graphics, CompositingQuality quality);
GpStatus GdipGetCompositingQuality(GpGraphics* graphics, CompositingQuality* quality);
GpStatus GdipSetPixelOffsetMode(GpGraphics* graphics, PixelOffsetMode mode);
GpStatus GdipGetPixelOffsetMode(GpGraphics* graphics, PixelOffsetMode* mode);
// Page unit and scale form a second step after the world transform. With pixel units, a world
// translation of 5 and a page scale of 2, x = 10 lands at (10 + 5) * 2 = 30.
GpStatus GdipSetPageUnit(GpGraphics* graphics, GpUnit unit);
GpStatus GdipGetPageUnit(GpGraphics* graphics, GpUnit* unit);
GpStatus GdipSetPageScale(GpGraphics* graphics, REAL scale);
GpStatus GdipGetPageScale(GpGraphics* graphics, REAL* scale);
GpStatus GdipGetDpiX(GpGraphics* graphics, REAL* dpi);
GpStatus GdipGetDpiY(GpGraphics* graphics, REAL* dpi);
GpStatus GdipSetWorldTransform(GpGraphics* graphics, GpMatrix* matrix);
GpStatus GdipResetWorldTransform(GpGraphics* graphics);
// Fills a matrix that must already exist, for example from GdipCreateMatrix; the single pointer
// shows that nothing is created here.
GpStatus GdipGetWorldTransform(GpGraphics* graphics, GpMatrix* matrix);
GpStatus GdipMultiplyWorldTransform(GpGraphics* graphics, const GpMatrix* matrix, MatrixOrder order);
// The order decides which step a point meets first. With a world scale of 2, translating by 10 in
// prepend order takes x = 1 to (1 + 10) * 2 = 22, while append order gives 1 * 2 + 10 = 12.
GpStatus GdipTranslateWorldTransform(GpGraphics* graphics, REAL dx, REAL dy, MatrixOrder order);
GpStatus GdipScaleWorldTransform(GpGraphics* graphics, REAL sx, REAL sy, MatrixOrder order);
// The angle is in degrees, and positive values turn clockwise on a surface whose y axis points
// down.
GpStatus GdipRotateWorldTransform(GpGraphics* graphics, REAL angle, MatrixOrder order);
// mode says how the rectangle joins the clip already set: replace discards the old clip, while
// intersect can only shrink it.
GpStatus GdipSetClipRect(GpGraphics* graphics, REAL x, REAL y, REAL width, REAL height, CombineMode mode);
GpStatus GdipSetClipRectI(GpGraphics* graphics, INT x, INT y, INT width, INT height, CombineMode mode);
GpStatus GdipSetClipPath(GpGraphics* graphics, GpPath* path, CombineMode mode);
GpStatus GdipSetClipRegion(GpGraphics* graphics, GpRegion* region, CombineMode mode);
GpStatus GdipSetClipGraphics(GpGraphics* graphics, GpGraphics* source, CombineMode mode);
GpStatus GdipResetClip(GpGraphics* graphics);
// Copies the clip into an existing region, so create the region first.
GpStatus GdipGetClip(GpGraphics* graphics, GpRegion* region);
GpStatus GdipGetClipBounds(GpGraphics* graphics, GpRectF* rect);
GpStatus GdipIsClipEmpty(GpGraphics* graphics, BOOL* empty);
GpStatus GdipTranslateClip(GpGraphics* graphics, REAL dx, REAL dy);
// Returns a token for the current settings. Restoring an older token also drops the saves made
// after it, so nested saves should be restored from the innermost outwards.
GpStatus GdipSaveGraphics(GpGraphics* graphics, GraphicsState* state);
GpStatus GdipRestoreGraphics(GpGraphics* graphics, GraphicsState state);

GpStatus GdipFillRectangle(GpGraphics* graphics, GpBrush* brush, REAL x, REAL y, REAL width, REAL height);
GpStatus GdipFillRectangleI(GpGraphics* graphics, GpBrush* brush, INT x, INT y, INT width, INT height);
GpStatus GdipFillRectangles(GpGraphics* graphics, GpBrush* brush, const GpRectF* rects, INT count);
// The pen is centred on the outline by default, so the stroke reaches outside the rectangle. With
// x = 10, width 20 and a pen 4 wide, it covers 8 to 32.
GpStatus GdipDrawRectangle(GpGraphics* graphics, GpPen* pen, REAL x, REAL y, REAL width, REAL height);
GpStatus GdipDrawRectangleI(GpGraphics* graphics, GpPen* pen, INT x, INT y, INT width, INT height);
GpStatus GdipDrawLine(GpGraphics* graphics, GpPen* pen, REAL x1, REAL y1, REAL x2, REAL y2);
GpStatus GdipDrawLineI(GpGraphics* graphics, GpPen* pen, INT x1, INT y1, INT x2, INT y2);
// Joins each point to the next and leaves the shape open: 4 points give 3 segments.
// GdipDrawPolygon adds the closing fourth.
GpStatus GdipDrawLines(GpGraphics* graphics, GpPen* pen, const GpPointF* points, INT count);
GpStatus GdipDrawLinesI(GpGraphics* graphics, GpPen* pen, const GpPoint* points, INT count);
// The ellipse is given by its bounding rectangle, not by centre and radius: x = 10 with width 20
// puts the centre at 20 and the horizontal radius at 10.
GpStatus GdipFillEllipse(GpGraphics* graphics, GpBrush* brush, REAL x, REAL y, REAL width, REAL height);
GpStatus GdipFillEllipseI(GpGraphics* graphics, GpBrush* brush, INT x, INT y, INT width, INT height);
GpStatus GdipDrawEllipse(GpGraphics* graphics, GpPen* pen, REAL x, REAL y, REAL width, REAL height);
GpStatus GdipDrawEllipseI(GpGraphics* graphics, GpPen* pen, INT x, INT y, INT width, INT height);
// The fill mode matters where the outline crosses or overlaps itself: alternate leaves doubly
// enclosed areas empty, winding fills them if both turns run the same way.
GpStatus GdipFillPolygon(GpGraphics* graphics, GpBrush* brush, const GpPointF* points, INT count, FillMode mode);
GpStatus GdipFillPolygonI(GpGraphics* graphics, GpBrush* brush, const GpPoint* points, INT count, FillMode mode);
GpStatus GdipDrawPolygon(GpGraphics* graphics, GpPen* pen, const GpPointF* points, INT count);
GpStatus GdipDrawPolygonI(GpGraphics* graphics, GpPen* pen, const GpPoint* points, INT count);
// Takes no fill mode because the path carries its own, set at GdipCreatePath or by
// GdipSetPathFillMode.
GpStatus GdipFillPath(GpGraphics* graphics, GpBrush* brush, GpPath* path);
GpStatus GdipDrawPath(GpGraphics* graphics, GpPen* pen, GpPath* path);
GpStatus GdipFillRegion(GpGraphics* graphics, GpBrush* brush, GpRegion* region);

// At the image's physical size (its resolution against the graphics' 96 DPI).
GpStatus GdipDrawImage(GpGraphics* graphics, GpImage* image, REAL x, REAL y);
GpStatus GdipDrawImageI(GpGraphics* graphics, GpImage* image, INT x, INT y);
// Stretches the image to the given size, so its resolution no longer affects the result, unlike in
// GdipDrawImage.
GpStatus GdipDrawImageRect(GpGraphics* graphics, GpImage* image, REAL x, REAL y, REAL width, REAL height);
GpStatus GdipDrawImageRectI(GpGraphics* graphics, GpImage* image, INT x, INT y, INT width, INT height);
GpStatus GdipDrawImagePointRect(GpGraphics* graphics, GpImage* image, REAL x, REAL y, REAL srcx, REAL srcy,
                                REAL srcwidth, REAL srcheight, GpUnit srcUnit);
GpStatus GdipDrawImagePointRectI(GpGraphics* graphics, GpImage* image, INT x, INT y, INT srcx, INT srcy,
                                 INT srcwidth, INT srcheight, GpUnit srcUnit);
// srcUnit UnitPixel only (others: NotImplemented).
GpStatus GdipDrawImageRectRect(GpGraphics* graphics, GpImage* image, REAL dstx, REAL dsty, REAL dstwidth,
                               REAL dstheight, REAL srcx, REAL srcy, REAL srcwidth, REAL srcheight, GpUnit srcUnit,
                               const GpImageAttributes* attributes, DrawImageAbort callback, void* callbackData);
GpStatus GdipDrawImageRectRectI(GpGraphics* graphics, GpImage* image, INT dstx, INT dsty, INT dstwidth,
                                INT dstheight, INT srcx, INT srcy, INT srcwidth, INT srcheight, GpUnit srcUnit,
                                const GpImageAttributes* attributes, DrawImageAbort callback, void* callbackData);

// length -1: NUL-terminated. layout width/height 0: unbounded in that direction.
GpStatus GdipDrawString(GpGraphics* graphics, const WCHAR* string, INT length, const GpFont* font,
                        const RectF* layout, const GpStringFormat* format, const GpBrush* brush);
// layout is the input limit and bounds the measured result. The measurement matches a later
// GdipDrawString only if font, layout, format and graphics settings are the same.
GpStatus GdipMeasureString(GpGraphics* graphics, const WCHAR* string, INT length, const GpFont* font,
                           const RectF* layout, const GpStringFormat* format, RectF* bounds, INT* codepointsFitted,
                           INT* linesFilled);

// ---- brushes ----
GpStatus GdipCreateSolidFill(ARGB color, GpSolidFill** brush);
GpStatus GdipSetSolidFillColor(GpSolidFill* brush, ARGB color);
GpStatus GdipGetSolidFillColor(GpSolidFill* brush, ARGB* color);
// The points are fixed in world space, not relative to the filled shape, and the wrap mode covers
// what lies beyond them. For a line from x = 0 to 100, x = 125 takes the colour of 25 when tiled
// and of 75 when tiled with flipping.
GpStatus GdipCreateLineBrush(const GpPointF* point1, const GpPointF* point2, ARGB color1, ARGB color2,
                             WrapMode wrapMode, GpLineGradient** brush);
GpStatus GdipCreateLineBrushI(const GpPoint* point1, const GpPoint* point2, ARGB color1, ARGB color2,
                              WrapMode wrapMode, GpLineGradient** brush);
GpStatus GdipCreateLineBrushFromRect(const GpRectF* rect, ARGB color1, ARGB color2, LinearGradientMode mode,
                                     WrapMode wrapMode, GpLineGradient** brush);
GpStatus GdipCreateLineBrushFromRectI(const GpRect* rect, ARGB color1, ARGB color2, LinearGradientMode mode,
                                      WrapMode wrapMode, GpLineGradient** brush);
// colors must have room for two ARGB values, the start colour and then the end colour.
GpStatus GdipGetLineColors(GpLineGradient* brush, ARGB* colors);
GpStatus GdipSetLineColors(GpLineGradient* brush, ARGB color1, ARGB color2);
GpStatus GdipSetLineWrapMode(GpLineGradient* brush, WrapMode wrapMode);
GpStatus GdipGetLineWrapMode(GpLineGradient* brush, WrapMode* wrapMode);
// The clone comes back as a base pointer, so check its kind with GdipGetBrushType before casting
// it to a solid fill or gradient.
GpStatus GdipCloneBrush(GpBrush* brush, GpBrush** clone);
GpStatus GdipDeleteBrush(GpBrush* brush);
GpStatus GdipGetBrushType(GpBrush* brush, BrushType* type);

// ---- pens ----
GpStatus GdipCreatePen1(ARGB color, REAL width, GpUnit unit, GpPen** pen);
// The width is measured in unit: a world-unit pen grows with the world transform, a pixel-unit pen
// does not.
GpStatus GdipCreatePen2(GpBrush* brush, REAL width, GpUnit unit, GpPen** pen);
GpStatus GdipClonePen(GpPen* pen, GpPen** clone);
GpStatus GdipDeletePen(GpPen* pen);
GpStatus GdipSetPenWidth(GpPen* pen, REAL width);
GpStatus GdipGetPenWidth(GpPen* pen, REAL* width);
GpStatus GdipSetPenColor(GpPen* pen, ARGB color);
GpStatus GdipGetPenColor(GpPen* pen, ARGB* color);
GpStatus GdipSetPenBrushFill(GpPen* pen, GpBrush* brush);
GpStatus GdipSetPenDashStyle(GpPen* pen, DashStyle style);
GpStatus GdipGetPenDashStyle(GpPen* pen, DashStyle* style);
// Entries alternate dash and gap and are multiples of the pen width, not absolute lengths. A pen 4
// wide with {3, 1} draws 12 and skips 4, and changing the width rescales the pattern.
GpStatus GdipSetPenDashArray(GpPen* pen, const REAL* dashes, INT count);
GpStatus GdipGetPenDashCount(GpPen* pen, INT* count);
GpStatus GdipSetPenDashOffset(GpPen* pen, REAL offset);
GpStatus GdipSetPenLineJoin(GpPen* pen, LineJoin join);
GpStatus GdipGetPenLineJoin(GpPen* pen, LineJoin* join);
GpStatus GdipSetPenStartCap(GpPen* pen, LineCap cap);
GpStatus GdipSetPenEndCap(GpPen* pen, LineCap cap);
// Sets the three caps in one call; dashCap is a plain INT, so the compiler does not check it as it
// does the LineCap arguments.
GpStatus GdipSetPenLineCap197819(GpPen* pen, LineCap startCap, LineCap endCap, INT dashCap);

// ---- matrices: (m11 m12 / m21 m22 / dx dy), points are row vectors ----
GpStatus GdipCreateMatrix(GpMatrix** matrix);
GpStatus GdipCreateMatrix2(REAL m11, REAL m12, REAL m21, REAL m22, REAL dx, REAL dy, GpMatrix** matrix);
GpStatus GdipCloneMatrix(GpMatrix* matrix, GpMatrix** clone);
GpStatus GdipDeleteMatrix(GpMatrix* matrix);
GpStatus GdipSetMatrixElements(GpMatrix* matrix, REAL m11, REAL m12, REAL m21, REAL m22, REAL dx, REAL dy);
// elements must hold six values, filled in the order m11, m12, m21, m22, dx, dy.
GpStatus GdipGetMatrixElements(const GpMatrix* matrix, REAL* elements);
// The result replaces matrix, and other is only read. With row vectors, prepend gives other *
// matrix, so other acts on a point first; append gives matrix * other.
GpStatus GdipMultiplyMatrix(GpMatrix* matrix, const GpMatrix* other, MatrixOrder order);
GpStatus GdipTranslateMatrix(GpMatrix* matrix, REAL dx, REAL dy, MatrixOrder order);
GpStatus GdipScaleMatrix(GpMatrix* matrix, REAL sx, REAL sy, MatrixOrder order);
GpStatus GdipRotateMatrix(GpMatrix* matrix, REAL angle, MatrixOrder order);
// Inverts in place and cannot succeed when the determinant is zero, as after scaling one axis by
// 0. Ask GdipIsMatrixInvertible first if that can happen.
GpStatus GdipInvertMatrix(GpMatrix* matrix);
// Overwrites the points with x * m11 + y * m21 + dx and x * m12 + y * m22 + dy. With elements (2,
// 0, 0, 5, 10, 20), the point (3, 4) becomes (16, 40).
GpStatus GdipTransformMatrixPoints(GpMatrix* matrix, GpPointF* points, INT count);
// Results go back into integers, so fractions are lost and repeated calls on the same points build
// up error.
GpStatus GdipTransformMatrixPointsI(GpMatrix* matrix, GpPoint* points, INT count);
GpStatus GdipIsMatrixIdentity(const GpMatrix* matrix, BOOL* result);
GpStatus GdipIsMatrixInvertible(const GpMatrix* matrix, BOOL* result);
GpStatus GdipIsMatrixEqual(const GpMatrix* matrix, const GpMatrix* other, BOOL* result);

// ---- paths ----
GpStatus GdipCreatePath(FillMode fillMode, GpPath** path);
GpStatus GdipClonePath(GpPath* path, GpPath** clone);
GpStatus GdipDeletePath(GpPath* path);
GpStatus GdipResetPath(GpPath* path);
// Gives the count needed to size the buffers for GdipGetPathPoints and GdipGetPathTypes. Those two
// arrays run in parallel: types[i] describes points[i].
GpStatus GdipGetPointCount(GpPath* path, INT* count);
GpStatus GdipGetPathPoints(GpPath* path, GpPointF* points, INT count);
GpStatus GdipGetPathTypes(GpPath* path, BYTE* types, INT count);
GpStatus GdipGetPathFillMode(GpPath* path, FillMode* fillMode);
GpStatus GdipSetPathFillMode(GpPath* path, FillMode fillMode);
// Begins a new figure without closing the previous one; without it, the next line would be joined
// to the figure still open.
GpStatus GdipStartPathFigure(GpPath* path);
GpStatus GdipClosePathFigure(GpPath* path);
GpStatus GdipClosePathFigures(GpPath* path);
// Joins itself to an open figure. After a line (0,0)-(10,0), adding (10,10)-(0,10) also yields the
// edge from (10,0) to (10,10).
GpStatus GdipAddPathLine(GpPath* path, REAL x1, REAL y1, REAL x2, REAL y2);
GpStatus GdipAddPathLineI(GpPath* path, INT x1, INT y1, INT x2, INT y2);
GpStatus GdipAddPathLine2(GpPath* path, const GpPointF* points, INT count);
// Points 1 and 4 are the ends of the curve; points 2 and 3 pull it and normally do not lie on it.
GpStatus GdipAddPathBezier(GpPath* path, REAL x1, REAL y1, REAL x2, REAL y2, REAL x3, REAL y3, REAL x4, REAL y4);
GpStatus GdipAddPathRectangle(GpPath* path, REAL x, REAL y, REAL width, REAL height);
GpStatus GdipAddPathRectangleI(GpPath* path, INT x, INT y, INT width, INT height);
GpStatus GdipAddPathEllipse(GpPath* path, REAL x, REAL y, REAL width, REAL height);
GpStatus GdipAddPathEllipseI(GpPath* path, INT x, INT y, INT width, INT height);
GpStatus GdipAddPathPolygon(GpPath* path, const GpPointF* points, INT count);
GpStatus GdipAddPathPath(GpPath* path, const GpPath* other, BOOL connect);
// The glyph outlines of the text laid out in `layout` as DrawString lays
// it out, emSize in world units.
GpStatus GdipAddPathString(GpPath* path, const WCHAR* string, INT length, const GpFontFamily* family, INT style,
                           REAL emSize, const RectF* layout, const GpStringFormat* format);
GpStatus GdipAddPathStringI(GpPath* path, const WCHAR* string, INT length, const GpFontFamily* family, INT style,
                            REAL emSize, const Rect* layout, const GpStringFormat* format);
// The matrix affects only the reported bounds and leaves the path unchanged; the pen widens them
// to take in the stroke.
GpStatus GdipGetPathWorldBounds(GpPath* path, GpRectF* bounds, const GpMatrix* matrix, const GpPen* pen);
GpStatus GdipGetPathWorldBoundsI(GpPath* path, GpRect* bounds, const GpMatrix* matrix, const GpPen* pen);
GpStatus GdipTransformPath(GpPath* path, GpMatrix* matrix);
GpStatus GdipIsVisiblePathPoint(GpPath* path, REAL x, REAL y, GpGraphics* graphics, BOOL* result);

// ---- regions ----
GpStatus GdipCreateRegion(GpRegion** region);  // infinite
// Start from a rectangle, or from GdipSetEmpty, when collecting areas by union: a new region from
// GdipCreateRegion is infinite, and a union with it stays infinite.
GpStatus GdipCreateRegionRect(const GpRectF* rect, GpRegion** region);
GpStatus GdipCreateRegionRectI(const GpRect* rect, GpRegion** region);
GpStatus GdipCreateRegionPath(GpPath* path, GpRegion** region);
GpStatus GdipCloneRegion(GpRegion* region, GpRegion** clone);
GpStatus GdipDeleteRegion(GpRegion* region);
GpStatus GdipSetInfinite(GpRegion* region);
GpStatus GdipSetEmpty(GpRegion* region);
GpStatus GdipCombineRegionRect(GpRegion* region, const GpRectF* rect, CombineMode mode);
GpStatus GdipCombineRegionRectI(GpRegion* region, const GpRect* rect, CombineMode mode);
GpStatus GdipCombineRegionPath(GpRegion* region, GpPath* path, CombineMode mode);
// Stores the result in region, so operand order matters. For spans 0 to 10 and 5 to 15, exclude
// leaves 0 to 5, while complement leaves 10 to 15.
GpStatus GdipCombineRegionRegion(GpRegion* region, GpRegion* other, CombineMode mode);
GpStatus GdipTranslateRegion(GpRegion* region, REAL dx, REAL dy);
GpStatus GdipTransformRegion(GpRegion* region, GpMatrix* matrix);
GpStatus GdipGetRegionBounds(GpRegion* region, GpGraphics* graphics, GpRectF* rect);
// The answer is in result, not in the status: a successful call can still report FALSE. Check the
// status before reading it.
GpStatus GdipIsEmptyRegion(GpRegion* region, GpGraphics* graphics, BOOL* result);
GpStatus GdipIsInfiniteRegion(GpRegion* region, GpGraphics* graphics, BOOL* result);
GpStatus GdipIsVisibleRegionPoint(GpRegion* region, REAL x, REAL y, GpGraphics* graphics, BOOL* result);

// ---- fonts: only the installed fonts (collection null) ----
GpStatus GdipCreateFontFamilyFromName(const WCHAR* name, GpFontCollection* collection, GpFontFamily** family);
GpStatus GdipCloneFontFamily(GpFontFamily* family, GpFontFamily** clone);
GpStatus GdipDeleteFontFamily(GpFontFamily* family);
GpStatus GdipGetGenericFontFamilySansSerif(GpFontFamily** family);
GpStatus GdipGetGenericFontFamilySerif(GpFontFamily** family);
GpStatus GdipGetGenericFontFamilyMonospace(GpFontFamily** family);
// name must have room for 32 WCHARs. The array bound in a parameter is only documentation to the
// compiler, which passes a plain pointer and does not check it.
GpStatus GdipGetFamilyName(const GpFontFamily* family, WCHAR name[32], LANGID language);
GpStatus GdipIsStyleAvailable(const GpFontFamily* family, INT style, BOOL* available);
GpStatus GdipGetEmHeight(const GpFontFamily* family, INT style, UINT16* height);
GpStatus GdipGetCellAscent(const GpFontFamily* family, INT style, UINT16* ascent);
GpStatus GdipGetCellDescent(const GpFontFamily* family, INT style, UINT16* descent);
GpStatus GdipGetLineSpacing(const GpFontFamily* family, INT style, UINT16* spacing);
GpStatus GdipCreateFont(const GpFontFamily* family, REAL emSize, INT style, INT unit, GpFont** font);
GpStatus GdipCreateFontFromDC(HDC hdc, GpFont** font);
GpStatus GdipCreateFontFromLogfontW(HDC hdc, const LOGFONTW* logfont, GpFont** font);
GpStatus GdipCloneFont(GpFont* font, GpFont** clone);
GpStatus GdipDeleteFont(GpFont* font);
GpStatus GdipGetFamily(GpFont* font, GpFontFamily** family);
GpStatus GdipGetFontStyle(GpFont* font, INT* style);
// The size is in the font's own unit, so read it together with GdipGetFontUnit: 12 points and 12
// pixels both give 12.
GpStatus GdipGetFontSize(GpFont* font, REAL* size);
GpStatus GdipGetFontUnit(GpFont* font, Unit* unit);
GpStatus GdipGetFontHeight(const GpFont* font, const GpGraphics* graphics, REAL* height);
// Takes the DPI directly instead of from a graphics. It matters for fonts sized in physical units:
// 12 points are 12 / 72 * 96 = 16 pixels at 96 DPI.
GpStatus GdipGetFontHeightGivenDPI(const GpFont* font, REAL dpi, REAL* height);
GpStatus GdipGetLogFontW(GpFont* font, GpGraphics* graphics, LOGFONTW* logfont);

GpStatus GdipCreateStringFormat(INT flags, LANGID language, GpStringFormat** format);
GpStatus GdipStringFormatGetGenericDefault(GpStringFormat** format);
GpStatus GdipStringFormatGetGenericTypographic(GpStringFormat** format);
GpStatus GdipCloneStringFormat(const GpStringFormat* format, GpStringFormat** clone);
GpStatus GdipDeleteStringFormat(GpStringFormat* format);
// Replaces the whole flag set, so read the old flags, add the new bit and write them back to keep
// the others.
GpStatus GdipSetStringFormatFlags(GpStringFormat* format, INT flags);
GpStatus GdipGetStringFormatFlags(const GpStringFormat* format, INT* flags);
GpStatus GdipSetStringFormatAlign(GpStringFormat* format, StringAlignment align);
GpStatus GdipGetStringFormatAlign(const GpStringFormat* format, StringAlignment* align);
// Aligns across the lines, which is vertical for horizontal text; GdipSetStringFormatAlign works
// along the line.
GpStatus GdipSetStringFormatLineAlign(GpStringFormat* format, StringAlignment align);
GpStatus GdipGetStringFormatLineAlign(const GpStringFormat* format, StringAlignment* align);
GpStatus GdipSetStringFormatHotkeyPrefix(GpStringFormat* format, INT prefix);
GpStatus GdipGetStringFormatHotkeyPrefix(const GpStringFormat* format, INT* prefix);
GpStatus GdipSetStringFormatTrimming(GpStringFormat* format, StringTrimming trimming);
GpStatus GdipGetStringFormatTrimming(const GpStringFormat* format, StringTrimming* trimming);

// ---- image attributes ----
GpStatus GdipCreateImageAttributes(GpImageAttributes** attributes);
GpStatus GdipCloneImageAttributes(const GpImageAttributes* attributes, GpImageAttributes** clone);
GpStatus GdipDisposeImageAttributes(GpImageAttributes* attributes);
// Settings are kept per adjust type, and enable FALSE turns the matrix off for that type. A matrix
// that is identity except for 0.5 in the alpha diagonal turns alpha 200 into 100.
GpStatus GdipSetImageAttributesColorMatrix(GpImageAttributes* attributes, ColorAdjustType type, BOOL enable,
                                           const ColorMatrix* matrix, const ColorMatrix* grayMatrix,
                                           ColorMatrixFlags flags);
// Makes a colour transparent when each of its channels lies between low and high. With 240 to 255
// on red, green and blue, (250, 250, 250) vanishes but (250, 250, 200) stays.
GpStatus GdipSetImageAttributesColorKeys(GpImageAttributes* attributes, ColorAdjustType type, BOOL enable,
                                         ARGB low, ARGB high);
// Decides what is sampled where drawing reaches past the image's edges; color is used there only
// in clamp mode.
GpStatus GdipSetImageAttributesWrapMode(GpImageAttributes* attributes, WrapMode wrap, ARGB color, BOOL clamp);

}  // namespace DllExports
}  // namespace Gdiplus
