#pragma once
// Thumbnails: small 24-bit pictures of media items held as packed DIBs (the
// 40-byte header directly followed by bottom-up rows padded to four bytes),
// made by one factory from a file and a box size. A picture's thumbnail is
// taken from its photo preview in the store, which is made (and stored)
// from the picture when it is missing or the picture changed since.

#include <atomic>
#include <cstdint>
#include <string>

#include "platform/win32/Windows.h"
#include "skin/drawing/DIB.h"

// A packed bitmap.
class IBitmapAbstraction {
 public:
  virtual ~IBitmapAbstraction() = default;
  virtual const BITMAPINFOHEADER* GetBits() const = 0;
  virtual BITMAPINFOHEADER* GetBits() = 0;
  virtual void GetSize(int& width, int& height) const = 0;
  virtual long AddRef() = 0;
  virtual long Release() = 0;
};

class IBitmapAllocator {
 public:
  virtual ~IBitmapAllocator() = default;
  virtual void* Allocate(int bytes) = 0;
};

// A counted packed DIB of 24 bits per pixel; its memory is the counted
// allocator's (memory type 30).
class CPackedDIB : public IBitmapAbstraction {
 public:
  static constexpr int kMemoryType = 30;

  CPackedDIB() = default;
  ~CPackedDIB() override;
  CPackedDIB(const CPackedDIB&) = delete;
  CPackedDIB& operator=(const CPackedDIB&) = delete;

  const BITMAPINFOHEADER* GetBits() const override { return m_dib; }
  BITMAPINFOHEADER* GetBits() override { return m_dib; }
  // 0 x 0 without a DIB.
  void GetSize(int& width, int& height) const override;
  long AddRef() override { return ++m_refs; }
  // Deletes the object at 0.
  long Release() override;

  // Takes a DIB of the allocator (after releasing the current one): 1 when
  // it has 24 bits per pixel, else 0 and the DIB is not taken.
  int Attach(BITMAPINFOHEADER* dib, int bytes);
  // Hands the DIB to another packed bitmap; forgotten here when it takes it.
  int GiveAway(CPackedDIB& other);
  void ReleaseBitmap();
  int GetByteCount() const { return m_bytes; }

  static void* AllocateBytes(int bytes);
  static void FreeBytes(void* pointer, int bytes);
  // The byte count of a 24-bit DIB of width x height, header included.
  static int ByteCount(int width, int height);

 protected:
  std::atomic<long> m_refs{1};
  BITMAPINFOHEADER* m_dib = nullptr;
  int m_bytes = 0;
};

// A frame drawn around a thumbnail: how far it reaches into the rectangle
// on each side, and its drawing.
class IThumbnailFrame {
 public:
  virtual ~IThumbnailFrame() = default;
  virtual RECT GetInsets() const = 0;
  virtual void Draw(HDC dc, const RECT& rect) const = 0;
};

class CThumbnailFrameSimple : public IThumbnailFrame, public RECT {
 public:
  CThumbnailFrameSimple(int width, COLORREF colour) : RECT{width, width, width, width}, m_width(width), m_colour(colour) {}
  RECT GetInsets() const override { return RECT{left, top, right, bottom}; }
  // The outline from the bottom-left corner round to it again.
  void Draw(HDC dc, const RECT& rect) const override;
  int Width() const { return m_width; }

 private:
  int m_width;
  COLORREF m_colour;
};

class CThumbnail : public CPackedDIB {
 public:
  // Whether the pictures' store is asked (the picture loader's option).
  static constexpr int kOptionFromStore = 1;

  CThumbnail() = default;

  // Loads the item's picture fitted to the box; false without the
  // show-non-EXIF flag, when the picture cannot be read, or on any error.
  virtual bool Load(const std::wstring& path, int box, bool showNonExif);
  virtual void DrawAt(HDC dc, int x, int y, int width, int height, int sourceX, int sourceY, bool fade);
  // The picture in its aspect inside the rectangle (less the frame's
  // insets), the frame around what was drawn; an alpha below 255 blends
  // picture and frame over what the DC shows.
  virtual void DrawFitted(HDC dc, const RECT& rect, RECT* drawn, int alpha, bool fade, const IThumbnailFrame* frame);
  virtual void SetExtra(int) {}
  virtual int GetExtra() const { return 0; }
  // The picture at the path as it fits the box: through the store with
  // kOptionFromStore, else decoded from the file.
  virtual bool LoadPicture(const std::wstring& path, int box, int option);

  bool EnsureSize(int box, bool exact);
  bool Rescale(int box, bool exact);
  // A new DIB of the source fitted into box x box; null when the source is
  // not a plain (or 32-bit bit-field) DIB.
  static BITMAPINFOHEADER* ScaleToFit(const BITMAPINFOHEADER* source, int box, int& bytes);
  bool CreateBlank(int width, int height, int bitsPerPixel);
  void DrawAspect(HDC dc, int x, int y, int width, int height, RECT* drawn);
  bool IsLoaded() const { return m_loaded; }

  // The packed DIB of a 24-bit picture (allocated as CPackedDIB's).
  static BITMAPINFOHEADER* PackPicture(const COV_DIB& picture, int& bytes);

 protected:
  bool m_loaded = true;
};

// A folder's thumbnail: never loads.
class CFolderThumbnail : public CThumbnail {
 public:
  bool Load(const std::wstring&, int, bool) override { return false; }
  void SetExtra(int index) override { m_index = index; }
  int GetExtra() const override { return m_index != -1 ? 1 : 0; }

 private:
  CThumbnail m_parts[4];
  bool m_single = false;
  int m_index = -1;
  int m_value = 0;
};

// A video's thumbnail: a frame of the file read through the file-system
// manager's frame access (the frame at one second, at half the length of a
// shorter film) reduced into the wanted size. The show-non-EXIF flag does
// not apply to videos.
class CFileInfo;
class CVideoThumbnail : public CThumbnail {
 public:
  // The kind of MakeThumbnail that takes a frame of a video.
  static constexpr int kKindVideo = 1;

  bool Load(const std::wstring& path, int box, bool showNonExif) override;
  // A video has no picture of its own to extract: the outputs are cleared
  // and the load goes on with the frame.
  bool LoadPicture(const std::wstring& path, int box, int option) override;
  // The record's picture, or for kKindVideo a frame of its video, fitted
  // into width x height: 1, else 0 with no picture held (errors included).
  int MakeThumbnail(const CFileInfo& record, int width, int height, int kind);
  // The frame a thumbnail shows: min(rate, length in ms * rate / 2000),
  // kept inside the film; -1 without frames or rate.
  static int FrameToShow(int rate, int frameCount);

 private:
  bool ExtractFrame(const CFileInfo& record, int width, int height, bool enlarge);
};

// The picture loader of the slide show's pictures (the application
// installs it): the picture at the path decoded to cover box x box, as a
// packed 24-bit DIB in the thumbnails' memory (CPackedDIB's) that the
// thumbnail takes over; null when it cannot. Without one, or when it
// fails, a thumbnail decodes the file itself. The previous loader.
using ThumbnailPictureLoader = BITMAPINFOHEADER* (*)(const std::wstring& path, int box, int& bytes);
ThumbnailPictureLoader SetThumbnailPictureLoader(ThumbnailPictureLoader loader);

// Media classes of the factory.
enum EThumbnailMediaClass { kThumbnailVideo = 2, kThumbnailPicture = 3 };

// The thumbnail of a file in a box of size x size, loaded; null for a
// missing file, a folder, a class without thumbnails, or a failed load.
// The show-non-EXIF flag is the "ShowNonExifThumbnails" setting.
CThumbnail* CreateThumbnail(const std::wstring& path, int mediaClass, int size);
CThumbnail* CreateThumbnail(const std::wstring& path, int mediaClass, int size, bool showNonExif);
// The thumbnail of a media record's file fitted into a square of size x
// size: a picture (media class 3), a video (class 2; its frame with mode
// CVideoThumbnail::kKindVideo) or a folder. Null when the file is missing,
// the record is of another class, or nothing could be made.
CThumbnail* CreateThumbnailForFile(const CFileInfo& record, int mode, int size);
