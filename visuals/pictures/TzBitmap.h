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

// Where the bytes of pixel holders come from, and the same counted.
class IAllocatorAbstraction {
 public:
  virtual ~IAllocatorAbstraction() = default;
  virtual void* Alloc(int size) = 0;
  virtual void Free(void* pointer, int size) = 0;
};
class IRCAllocatorAbstraction : public IAllocatorAbstraction, public CTzCounted {};

// The raw memory of the pixel holders: typed memory 31 (placed at 8 modulo
// 16, so the pixels behind the 40-byte header are 16-byte aligned).
class CTzBitmapAllocFunc : public IRCAllocatorAbstraction {
 public:
  void* Alloc(int size) override;
  void Free(void* pointer, int size) override;
};

// Pixels held as one packed 24-bit picture (header and rows in one
// buffer), counted. (The thumbnails' own packed-bitmap interface of the
// images folder is another one, of another memory type.)
class IPackedBitmapAbstraction : public CTzCounted {
 public:
  virtual BYTE* GetBits() = 0;
  virtual void GetSize(int* width, int* height) const = 0;
  virtual BITMAPINFOHEADER* GetPackedDIB() = 0;
  virtual int GetBufferSize() const = 0;
  virtual int GetImageSize() const = 0;
  virtual int Create(int width, int height) = 0;
  virtual void Free() = 0;
};

// One packed 24-bit picture.
class CTzBitmapWrapper : public IPackedBitmapAbstraction {
 public:
  explicit CTzBitmapWrapper(IRCAllocatorAbstraction* memory) : m_memory(memory) {}
  ~CTzBitmapWrapper() override { Free(); }
  // 0 without memory source, for a size of 0 or less, or when the memory
  // source has none. An earlier buffer is not freed.
  int Create(int width, int height) override;
  void Free() override;
  BYTE* GetBits() override { return m_buffer != nullptr ? m_buffer + sizeof(BITMAPINFOHEADER) : nullptr; }
  BITMAPINFOHEADER* GetPackedDIB() override { return reinterpret_cast<BITMAPINFOHEADER*>(m_buffer); }
  void GetSize(int* width, int* height) const override {
    if (width) *width = m_width;
    if (height) *height = m_height;
  }
  int GetBufferSize() const override { return m_size; }
  // Stride x height; 0 without buffer.
  int GetImageSize() const override;
  static int Stride(int width) { return 3 * width + width % 4; }

 protected:
  int m_width = 0;
  int m_height = 0;
  CTzRef<IRCAllocatorAbstraction> m_memory;
  BYTE* m_buffer = nullptr;
  int m_size = 0;
};

// A thumbnail's picture that its importer may take over: TakeDIB hands
// the packed DIB (header and rows, from the wrapper's memory source) and
// its byte count to the caller, who then returns it through the same
// source; the wrapper forgets it. Only the sole holder may take it: 0 and
// nothing changes while others hold the wrapper.
class CThumbnailImportWrapper : public CTzBitmapWrapper {
 public:
  using CTzBitmapWrapper::CTzBitmapWrapper;
  int TakeDIB(BITMAPINFOHEADER** dib, int* bytes);
};

// The thumbnails' memory (the packed DIBs of the images folder's
// thumbnails, memory type 30): a picture loaded into it becomes a
// thumbnail without a copy.
class CThumbnailAllocFunc : public IRCAllocatorAbstraction {
 public:
  void* Alloc(int size) override;
  void Free(void* pointer, int size) override;
};

// The maker of pixel holders, counted.
class IRCBitmapAllocator : public CTzCounted {
 public:
  virtual int Allocate(CTzBitmapWrapper** holder, int width, int height) = 0;
  virtual CTzBitmapWrapper* CreateWrapper(IRCAllocatorAbstraction* memory) = 0;
};

class CTzBitmapAllocator : public IRCBitmapAllocator {
 public:
  // Over a new typed-memory source unless one is given.
  explicit CTzBitmapAllocator(IRCAllocatorAbstraction* memory = nullptr);
  // 1 with a new holder of that size in `holder` (referenced once for the
  // caller); 0 and null otherwise.
  int Allocate(CTzBitmapWrapper** holder, int width, int height) override;
  CTzBitmapWrapper* CreateWrapper(IRCAllocatorAbstraction* memory) override;
  IRCAllocatorAbstraction* GetMemorySource() const { return m_memory.Get(); }

 private:
  CTzRef<IRCAllocatorAbstraction> m_memory;
};

// The thumbnail import's allocator: its holders can be detached.
class CThumbnailImportAllocator : public CTzBitmapAllocator {
 public:
  using CTzBitmapAllocator::CTzBitmapAllocator;
  CTzBitmapWrapper* CreateWrapper(IRCAllocatorAbstraction* memory) override;
};

// The shown part of a zoomed picture: fractions of the picture's width
// (left, right) and height (top, bottom), the zoom window's aspect, and
// whether they were worked out for the current zoom.
struct SPictureView {
  double left = 0.0, right = 1.0, top = 0.0, bottom = 1.0;
  double viewAspect = 0.0;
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
  // Set when the held picture changed so that the engine renders it anew.
  int renderDirty = 0;
};

// What a caller asks of a held picture, one bit per item; the values of
// the items travel with the bits. A reload bit, a turn, a new crop, levels,
// palette, white balance or the extra effect make the pixels load again;
// tone, channel values and the comment change the settings only.
struct SPictureChangeRequest {
  enum : DWORD {
    eCropFromWindow = 0x1,
    eTone = 0x4,
    eComment = 0x8,
    eReload10 = 0x10,
    eReload100 = 0x100,
    eReload = 0x400,
    eCommentPosition = 0x800,
    eTextOptions = 0x1000,
    ePalette = 0x8000,
    eLevels = 0x10000,
    eWhiteBalance = 0x20000,
    eExtraEffect = 0x40000,
    eCropRect = 0x800000,
    eChannel = 0x1000000,
    eExtraTone = 0x10000000,
  };
  DWORD bits = 0;
  // Degrees added to the rotation (0: none).
  double rotationStep = 0.0;
  // The window (fractions of the target) the crop is worked out from.
  SPictureWindow window;
  // The requested values of the edit blocks (and the crop rectangle with
  // its aspect for eCropRect).
  SPhotoEdits edits;
  // The comment's place (fractions of the picture) and its text options.
  double commentX = 0.5, commentY = 0.05;
  ScrollingTextSettings textOptions;
  // A new file name for the picture (empty: none), applied at the commit.
  std::wstring fileName;
  // Non-zero: commit after the change.
  int commit = 0;
  // Set by the store when a picture was dropped with a release mark.
  int releaseMark = 0;
  bool Has(DWORD bit) const { return (bits & bit) != 0; }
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
  // What the caller asks to change on a held picture.
  SPictureChangeRequest changeRequest;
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
struct CPictureExportOptions;
struct SPictureDrawOptions;

// Renames a picture file as a media-file operation (the library follows);
// 1 when renamed. The application installs it; null: no rename.
using PictureFileRenamer = int (*)(const wchar_t* oldPath, const wchar_t* newPath);
PictureFileRenamer SetPictureFileRenamer(PictureFileRenamer renamer);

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
  // Over an allocator of the caller's (the thumbnail import's).
  explicit CTzBitmap(CTzBitmapAllocator* allocator);
  ~CTzBitmap() override;
  // Takes the settings and loads the file; 1 when the pixels were loaded.
  virtual int Load(const std::wstring& path, const SPictureSettings& settings);
  // Loads the path again with the current settings.
  virtual int LoadPath(const std::wstring& path);
  // ApplySettings below with the results left out.
  const BITMAPINFOHEADER* ApplySettings(const SPictureSettings& settings);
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
  // The right-angle path of a rotation: the picture scaled to the target
  // (sides swapped for a quarter turn), then turned exactly. RotateQuarter
  // turns clockwise for 90 and counter-clockwise for 270 and takes the
  // display size from the scaled picture; RotateHalf keeps it. 1 when new
  // pixels were made.
  int RotateRightAngle(int slot = 0);
  int RotateQuarter(int slot, int degrees);
  int RotateHalf(int slot = 0);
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
  // Export, drawing and printing (PictureExport.h): the prepared picture
  // of an export request, the tone and channel edits and the comment burnt
  // into the held pixels, a picture file drawn into a rectangle, and a
  // source rectangle narrowed to one print tile.
  int LoadForExport(CPictureExportOptions* request, const BITMAPINFOHEADER** header);
  int ApplyPhotoEffects();
  int DrawCommentText();
  static int DrawFile(HDC dc, const RECT& rect, const std::wstring& path, const SPictureDrawOptions* options);
  static void SelectTile(RECT* rect, int count, int index);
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
  // The modified state: `changeMark` (set from outside) wins over
  // `modified`. Clearing `modified` clears the mark as well; setting it
  // when it was clear marks the picture for rendering anew.
  int IsModified() const { return changeMark != 0 ? 1 : m_modified; }
  void SetModified(int modified);
  void SetChangeMark(int value) { changeMark = value; }
  void MarkRenderDirty() { m_geometry.renderDirty = 1; }
  // Applies a requested file name: the file is renamed (the name made
  // valid for the file system first). Nothing for a temporary bitmap; the
  // modified state stays.
  virtual void CommitChanges();
  // The three steps of ApplySettings. TakeSettings: the caller's display
  // settings and change request become the bitmap's (a file-name request
  // naming the bitmap's own path is dropped, the bitmap's own pending name
  // handed to a caller without one). ApplyRequestedChanges: performs the
  // request under the lock; a reload it decides runs after the lock is
  // let go. CopySettingsOut: the resulting edits and geometry for the
  // caller (in zoom mode the view centre worked out first).
  void TakeSettings(SPictureSettings& settings);
  void ApplyRequestedChanges(const SPictureChangeRequest& request);
  void CopySettingsOut(SPictureSettings& settings, SPictureGeometry* geometry, SPhotoEdits* edits);
  // TakeSettings, ApplyRequestedChanges and CopySettingsOut in one, then
  // the commit when the request asks for it; the packed picture of the
  // current pixels, null without pixels.
  virtual const BITMAPINFOHEADER* ApplySettings(SPictureSettings& settings, SPictureGeometry* geometry,
                                                SPhotoEdits* edits);
  // 0 while a better picture than the held one is still on its way.
  virtual int IsPublished() const { return 1; }
  // A temporary copy of a picture: never committed; the destructor deletes
  // the file and its side-car.
  void SetTemporary(int on) { m_temporary = on; }
  // Set by the picture store for a picture dropped with a release mark.
  void SetReleaseMark(int mark) { m_settings.changeRequest.releaseMark = mark; }
  int IsTemporary() const { return m_temporary; }
  int IsZoomed() const { return m_zoomed; }
  double GetPixelZoom() const { return m_pixelZoom; }
  int IsFittedByHeight() const { return fittedByHeight; }
  void SetFittedByHeight(int on) { fittedByHeight = on; }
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
  // The last fit followed the target's height.
  int fittedByHeight = 0;
  SPictureView m_view;
  int m_modified = 0;
  int changeMark = 0;
  int m_temporary = 0;
  // The edits came through change requests: a reload keeps them instead
  // of reading the side-car again. A load of another path clears it.
  int m_editsTaken = 0;
  ScrollingTextSettings m_textOptions;
  SScrollingTextBox m_commentArea;
  std::recursive_mutex m_lock;

 private:
  // The destructor's part: the pixels let go, then the commit, or for a
  // temporary copy the file and its side-car deleted.
  void ReleaseAtDestruction();
  // The held pixels of a slot scaled into a new holder of width x height
  // from a source region (y from the top; empty: all), with the scaler's
  // interpolation, enlarging and zoom; on success the new holder replaces
  // the old one and the display size and pixel scale follow the result.
  int ScaleHeld(int slot, int width, int height, const RECT& region, int interpolation, int enlarge, double zoom);
  // The crop region in pixels of the held picture, when the crop is
  // ordered and inside the picture; false otherwise.
  bool CropRegion(int slot, RECT* region) const;
};

// A picture the thumbnail import and the photo printing load: the same
// bitmap over the thumbnail import's allocator (in the thumbnails' memory),
// whose holders can be taken over.
class CThumbnailImportBitmap : public CTzBitmap {
 public:
  CThumbnailImportBitmap();
  // The picture at the path for a box x box thumbnail: a JPEG decoded at
  // the smallest DCT scale that still covers the picture fitted into the
  // box, any other picture whole; 1 when it is the pixel holder's (then
  // taken with TakeDIB), 0 when it cannot be read.
  int LoadThumbnail(const std::wstring& path, int box);
  // The loaded picture handed over (the pixel holder keeps nothing); null
  // without one or while another holds the holder.
  BITMAPINFOHEADER* TakeDIB(int& bytes);
};

// The thumbnails' picture loader (the application installs it for the
// thumbnails of the images folder): the picture for a box x box thumbnail
// as a packed 24-bit DIB in the thumbnails' memory, or null.
BITMAPINFOHEADER* LoadThumbnailImportPicture(const std::wstring& path, int box, int& bytes);
