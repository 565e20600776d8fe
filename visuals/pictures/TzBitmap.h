#pragma once
// Picture bitmaps: one picture file held as a packed 24-bit picture (a
// 40-byte header, then bottom-up rows padded to 4 bytes) in memory of type
// 31, with the settings it was loaded for. Pixel holders, allocators and
// bitmaps are reference counted: a new object starts at 0 and its creator
// takes the first reference; the last release deletes it.

#include <atomic>
#include <mutex>
#include <string>

#include "platform/win32/base/Types.h"
#include "platform/win32/gdi/GdiTypes.h"
#include "visuals/pictures/PhotoEdits.h"
#include "visuals/pictures/ScrollingText.h"

// Interlocked count; the last Release deletes the object.
class CTzCounted {
 public:
  virtual ~CTzCounted() = default;
  long AddRef() { return m_count.fetch_add(1) + 1; }
  long Release() {
    const long left = m_count.fetch_sub(1) - 1;
    if (left == 0) delete this;
    return left;
  }
  long RefCount() const { return m_count.load(); }

 private:
  std::atomic<long> m_count{0};
};

// Holds one counted reference.
template <class T>
class CTzRef {
 public:
  CTzRef() = default;
  explicit CTzRef(T* p) : m_p(p) {
    if (m_p) m_p->AddRef();
  }
  CTzRef(const CTzRef& o) : CTzRef(o.m_p) {}
  CTzRef& operator=(const CTzRef& o) {
    Reset(o.m_p);
    return *this;
  }
  ~CTzRef() { Reset(nullptr); }
  void Reset(T* p) {
    if (p) p->AddRef();
    T* old = m_p;
    m_p = p;
    if (old) old->Release();
  }
  T* Get() const { return m_p; }
  T* operator->() const { return m_p; }
  explicit operator bool() const { return m_p != nullptr; }

 private:
  T* m_p = nullptr;
};

// The raw memory of the pixel holders: typed memory 31.
class CTzBitmapAllocFunc : public CTzCounted {
 public:
  virtual void* Alloc(int size);
  virtual void Free(void* pointer, int size);
};

// One packed 24-bit picture.
class CTzBitmapWrapper : public CTzCounted {
 public:
  explicit CTzBitmapWrapper(CTzBitmapAllocFunc* memory) : m_memory(memory) {}
  ~CTzBitmapWrapper() override { Free(); }
  // 0 without memory source, for a size of 0 or less, or when the memory
  // source has none.
  int Create(int width, int height);
  void Free();
  BYTE* GetBits() { return m_buffer != nullptr ? m_buffer + sizeof(BITMAPINFOHEADER) : nullptr; }
  BITMAPINFOHEADER* GetPackedDIB() { return reinterpret_cast<BITMAPINFOHEADER*>(m_buffer); }
  void GetSize(int* width, int* height) const {
    if (width) *width = m_width;
    if (height) *height = m_height;
  }
  int GetBufferSize() const { return m_size; }
  // Stride x height; 0 without buffer.
  int GetImageSize() const;
  static int Stride(int width) { return 3 * width + width % 4; }

 private:
  int m_width = 0;
  int m_height = 0;
  CTzRef<CTzBitmapAllocFunc> m_memory;
  BYTE* m_buffer = nullptr;
  int m_size = 0;
};

class CTzBitmapAllocator : public CTzCounted {
 public:
  CTzBitmapAllocator();
  // 1 with a new holder of that size in `holder` (referenced once for the
  // caller); 0 and null otherwise.
  int Allocate(CTzBitmapWrapper** holder, int width, int height);
  virtual CTzBitmapWrapper* CreateWrapper(CTzBitmapAllocFunc* memory);

 private:
  CTzRef<CTzBitmapAllocFunc> m_memory;
};

// What a load asks for: the frame size the picture is wanted for (the
// reduction of very large pictures follows it) and whether it must load
// at once.
struct SPictureSettings {
  int targetWidth = 1024;
  int targetHeight = 768;
  int loadAtOnce = 0;
  // The side-car's edits (colour corrections, right-angle turns) are
  // applied to the loaded pixels; a right-angle turn of a large picture
  // goes straight to the target size when the picture is stretched to it.
  int applyPhotoEdits = 0;
  int stretchToTarget = 0;
  // How the pixels are fitted: the scaler's interpolation (0 nearest
  // neighbour) and its enlarging of small pictures, the fit without the
  // free rotation, the zoom mode with its factor, the fit that keeps its
  // kind (no fit by height), the fit kind (2 by height) and the scaler's
  // override.
  int scalingQuality = 1;
  int scalingOption = 0;
  int fitWithoutRotation = 0;
  int zoomMode = 0;
  double zoom = 1.0;
  int keepFit = 0;
  int fitMode = 0;
  int scalingOverride = 0;
  int scalingOverrideMode = 0;
  // In zoom mode: the centre of the shown window in pixels of the zoomed
  // picture.
  int viewCentreX = 0;
  int viewCentreY = 0;
};

// The shown part of a zoomed picture: fractions of the picture's width
// (left, right) and height (top, bottom), the zoom window's aspect, and
// whether they were worked out for the current zoom.
struct SPictureView {
  double left = 0.0, right = 1.0, top = 0.0, bottom = 1.0;
  double aspect = 0.0;
  int geometryValid = 0;
};

// A window asked for inside the shown picture, fractions of the target
// (left, right, top, bottom).
struct SPictureWindow {
  double left = 0.0, right = 1.0, top = 0.0, bottom = 1.0;
};

// The sizes the held pixels were made with: the decoded picture, its
// rotated bounding box, the pixels held after the fit (display size), the
// scale the last fit applied and the rotated box's width over height.
struct SPictureGeometry {
  int pictureWidth = 0, pictureHeight = 0;
  int rotatedWidth = 0, rotatedHeight = 0;
  int displayWidth = 0, displayHeight = 0;
  double pixelScale = 1.0;
  double aspect = 0.0;
  int fitted = 0;
};

// Posted to the main window around every picture load.
constexpr UINT kMsgPictureLoadStart = 1377;
constexpr UINT kMsgPictureLoadEnd = 1378;
// Where the load notices go (the application posts them to its main
// window); null: nowhere.
using PictureLoadNotice = void (*)(UINT message);
PictureLoadNotice SetPictureLoadNotice(PictureLoadNotice notice);
void PostPictureLoadNotice(UINT message);

class CTzBitmap;

// Where the thumbnails of files come from: a packed picture for the path
// whose larger side is at most `size`, through the allocator; 0 when there
// is none. The default decodes the picture (DecodedPictureThumbnail); null
// puts it back.
using PictureThumbnailSource = int (*)(const std::wstring& path, int size, CTzBitmapAllocator* allocator,
                                       CTzBitmapWrapper** thumbnail);
PictureThumbnailSource SetPictureThumbnailSource(PictureThumbnailSource source);
int DecodedPictureThumbnail(const std::wstring& path, int size, CTzBitmapAllocator* allocator,
                            CTzBitmapWrapper** thumbnail);

class CTzBitmap : public CTzCounted {
 public:
  CTzBitmap();
  ~CTzBitmap() override;
  // Takes the settings and loads the file; 1 when the pixels were loaded.
  virtual int Load(const std::wstring& path, const SPictureSettings& settings);
  // Loads the path again with the current settings.
  virtual int LoadPath(const std::wstring& path);
  // The packed picture of the current pixels; null without pixels.
  virtual const BITMAPINFOHEADER* ApplySettings(const SPictureSettings& settings);
  // The load on the calling thread into slot 0, between the load notices.
  int LoadNow(const std::wstring& path);
  // Decodes the file into a new pixel holder of `slot`; 1 on success.
  int LoadFromFile(const std::wstring& path, int slot = 0);
  // Takes the edits of the picture's side-car (with `applyPhotoEdits`;
  // the defaults otherwise) and prepares the pixels of a slot with them;
  // 1 when the pixels changed.
  int ApplyPhotoEdits(const std::wstring& path, int slot);
  // The reduction code for a picture of that size and a target, among the
  // offered reductions; -1 when it must be reduced but cannot be enough.
  static int ChooseReduction(int width, int height, int targetWidth, int targetHeight, int offered);
  static constexpr int64_t kFullSizeLimit = 104857600;

  // The colour corrections of the edits on the pixels of a slot, in order:
  // grey or sepia, levels, white balance, the extra effect (sepia and the
  // extra effect through the installed photo-effect runner).
  int ApplyPhotoCorrections(int slot = 0);
  // The free or right-angle rotation of the edits with its fit; 1 when new
  // pixels were made.
  int Rotate(int slot = 0);
  int RotateFree(int slot = 0);
  // Fits the held pixels to what the settings want (zoom, target or crop
  // share); FitByHeight fits to the target's height. Both take the lock.
  int FitToTarget(int slot = 0);
  int FitByHeight(int slot = 0);
  // The held pixels scaled by the settings' zoom.
  int Zoom(int slot = 0);
  // After a successful decode: the corrections, then the fit or the
  // rotation the settings and edits ask for; 1 when a correction touched
  // the pixels.
  int PreparePixels(int slot, bool loadPath);

  const SPhotoEdits& GetPhotoEdits() const { return m_edits; }
  void SetPhotoEdits(const SPhotoEdits& edits) { m_edits = edits; }
  const SPictureSettings& GetSettings() const { return m_settings; }
  void SetSettings(const SPictureSettings& settings) { m_settings = settings; }
  const SPictureGeometry& GetGeometry() const { return m_geometry; }
  void SetGeometry(const SPictureGeometry& geometry) { m_geometry = geometry; }

  // The geometry between a zoom window and the crop. RecomputeCrop: the
  // crop (and its aspect) for a window inside the shown picture, from the
  // current crop, or in the zoomed variant from the shown part.
  // UpdateCropFromZoom (zoom mode with the zoom the pixels were made for):
  // the shown part for a target-size window around the view centre.
  // UpdateViewRectangle (loaded pixels): the shown part re-centred as a
  // target-size window, kept inside the zoomed picture. ComputeViewCentre
  // (zoom mode): the view centre of the shown part.
  void RecomputeCrop(const SPictureWindow& window, bool zoomedVariant);
  int UpdateCropFromZoom();
  int UpdateViewRectangle(int slot = 0);
  void ComputeViewCentre();
  const SPictureView& GetView() const { return m_view; }
  void SetView(const SPictureView& view) { m_view = view; }
  void SetZoomed(int zoomed, double pixelZoom) {
    m_zoomed = zoomed;
    m_pixelZoom = pixelZoom;
  }
  // Lets the held pixels go and takes the file's thumbnail for a
  // rectangle (its larger side) instead; the bitmap then holds pixels but
  // no loaded picture. 1 when a thumbnail came.
  int LoadThumbnailOf(const std::wstring& path, const RECT& rect);
  // The comment's text options: the program's caption settings with the
  // font size times the factor.
  void ResetTextOptions(double fontFactor);
  const ScrollingTextSettings& GetTextOptions() const { return m_textOptions; }
  void SetTextOptions(const ScrollingTextSettings& options) { m_textOptions = options; }
  // Where the comment sits (fractions of the picture): laid out for the
  // display size, or the held picture's size without one.
  void LayoutComment(int slot = 0);
  const SScrollingTextBox& GetCommentArea() const { return m_commentArea; }
  // A new comment for the picture at `path` (nothing for another path or
  // no text): a first comment takes the program's caption settings, its
  // font scaled to the held pixels; at most 255 characters; laid out.
  // 1 when taken.
  int SetComment(const std::wstring& path, const wchar_t* text);
  int IsModified() const { return m_modified; }
  void SetModified(int modified) { m_modified = modified; }
  int IsZoomed() const { return m_zoomed; }
  double GetPixelZoom() const { return m_pixelZoom; }
  int IsFittedByHeight() const { return m_fittedByHeight; }
  void SetFittedByHeight(int on) { m_fittedByHeight = on; }
  // Replaces the pixel holder of a slot (a reference is taken).
  void SetPixelHolder(CTzBitmapWrapper* holder, int slot = 0) {
    m_holder[slot].Reset(holder);
    m_loaded[slot] = holder != nullptr ? 1 : 0;
  }

  const std::wstring& GetPath() const { return m_path; }
  int GetFileWidth() const { return m_fileWidth; }
  int GetFileHeight() const { return m_fileHeight; }
  int IsLoaded(int slot = 0) const { return m_loaded[slot]; }
  CTzBitmapWrapper* GetPixelHolder(int slot = 0) const { return m_holder[slot].Get(); }

 protected:
  std::wstring m_path;
  SPictureSettings m_settings;
  int m_fileWidth = 0;
  int m_fileHeight = 0;
  CTzRef<CTzBitmapAllocator> m_allocator;
  // Slot 0 is the shown picture; slot 1 the one a loader thread fills.
  CTzRef<CTzBitmapWrapper> m_holder[2];
  int m_loaded[2] = {0, 0};
  SPhotoEdits m_edits;
  SPictureGeometry m_geometry;
  int m_zoomed = 0;
  double m_pixelZoom = 0.0;
  int m_fittedByHeight = 0;
  SPictureView m_view;
  int m_modified = 0;
  ScrollingTextSettings m_textOptions;
  SScrollingTextBox m_commentArea;
  std::recursive_mutex m_lock;

 private:
  // The held pixels of a slot scaled into a new holder of width x height
  // from a source region (y from the top; empty: all), with the scaler's
  // interpolation, enlarging and zoom; on success the new holder replaces
  // the old one and the display size and pixel scale follow the result.
  int ScaleHeld(int slot, int width, int height, const RECT& region, int interpolation, int enlarge, double zoom);
  // The crop region in pixels of the held picture, when the crop is
  // ordered and inside the picture; false otherwise.
  bool CropRegion(int slot, RECT* region) const;
};
