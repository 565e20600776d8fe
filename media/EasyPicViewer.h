#pragma once
// CEasyPicViewer: one picture as a tag or a file keeps it (its bytes, its
// format, the tag's picture type and description) with the picture object
// it is drawn through. Not thread-safe: a holder belongs to the thread of
// the dialog or worker that uses it.

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "platform/mfc/String.h"
#include "platform/win32/base/Types.h"

class CFileInfo;
class IPictureObject;
struct IStream;
struct tagBITMAPINFOHEADER;

// Where pasted pictures come from (the window layer implements it over the
// X selections). Without one registered, the clipboard offers nothing.
class IPictureClipboard {
 public:
  virtual ~IPictureClipboard() = default;
  // A packed DIB (header, colour table, bits) when a bitmap is offered.
  virtual bool GetPackedDib(std::vector<BYTE>& dib) = 0;
  // The dropped files when a file list is offered.
  virtual std::vector<std::wstring> GetDroppedFiles() = 0;
};
void SetPictureClipboard(IPictureClipboard* clipboard);  // not owned
IPictureClipboard* GetPictureClipboard();

// What the holder needs of the cover cache: whether a cover is cached for
// a record's file and that cover as a packed DIB. Without one registered,
// no cover is known.
class CEasyPicViewer;
class ICoverCacheSource {
 public:
  virtual ~ICoverCacheSource() = default;
  virtual bool HasCover(const CFileInfo& record) = 0;
  virtual bool GetCoverDib(const CFileInfo& record, std::vector<BYTE>& dib) = 0;
  // The tag writer wrote the record's picture (none: it was removed), so
  // the cache's cover of the record is the new one.
  virtual void OnPictureWritten(const CFileInfo& record, const CEasyPicViewer& picture) {
    (void)record;
    (void)picture;
  }
};
void SetCoverCacheSource(ICoverCacheSource* source);  // not owned
ICoverCacheSource* GetCoverCacheSource();

class CEasyPicViewer {
 public:
  enum EFormat : DWORD { eBmp = 0, eIco = 1, eCur = 2, eWmf = 3, eJpeg = 4, eGif = 5, ePng = 6, eNone = 7 };

  CEasyPicViewer() = default;
  CEasyPicViewer(const CEasyPicViewer& other) { CopyFrom(other); }
  CEasyPicViewer& operator=(const CEasyPicViewer& other) { CopyFrom(other); return *this; }
  virtual ~CEasyPicViewer();

  // Data freed, format 7, type 3, no picture, description empty; the
  // picture object is kept.
  void Clear();
  void CopyFrom(const CEasyPicViewer& other);
  bool IsSamePicture(const CEasyPicViewer& other) const;

  // Each returns whether a picture is now held; a failed load leaves the
  // holder cleared.
  bool SetFromTagData(BYTE pictureType, const wchar_t* description, const wchar_t* mimeType, const BYTE* data,
                      DWORD size);
  bool SetFromFile(const wchar_t* path);
  bool SetFromMemory(const BYTE* data, DWORD size);
  // A packed DIB of `dibBytes` bytes (the header, its colour table and the
  // image); sizes in the header that run past it are refused.
  bool SetFromDIB(const tagBITMAPINFOHEADER* header, size_t dibBytes);
  bool SetFromClipboard();
  bool SetFromCoverCache(const CFileInfo& record);

  const BYTE* GetData(DWORD* size, DWORD* format) const;
  bool HasPicture() const { return m_bHasPicture != 0; }
  bool IsChanged() const { return m_bChanged != 0; }
  void SetChanged(bool changed) { m_bChanged = changed ? 1 : 0; }
  DWORD GetFormat() const { return m_dwFormat; }
  BYTE GetPictureType() const { return m_bPictureType; }
  const CString& GetDescription() const { return m_sDescription; }
  LONG GetWidthHimetric() const { return m_lWidth; }
  LONG GetHeightHimetric() const { return m_lHeight; }
  IPictureObject* GetPictureObject() const { return m_pPicture; }
  // At 96 pixels per inch.
  SIZE GetSizeInPixels() const;
  // Where Draw puts a picture of `size` (device units) into `area`: centred
  // at its size when smaller in both directions, else scaled to fit with
  // its aspect ratio.
  static RECT GetDrawRect(SIZE size, LONG widthHimetric, LONG heightHimetric, const RECT& area);

  // ".ext" by extension, else by MIME subtype; lower-case compare; 7 none.
  static DWORD FormatFromName(const wchar_t* name);
  // "image/<first subtype>" as an ANSI text; null if unknown.
  static std::unique_ptr<char[]> MimeTypeForFormat(DWORD format);
  // E_NOINTERFACE for a null `out` or one holding a stream; 1 for null data
  // or a failed allocation; 0 with a new memory stream over a copy.
  static HRESULT CreateMemoryStream(const BYTE* data, DWORD size, IStream** out, BOOL deleteOnRelease);
  // BMP file bytes (or the JPEG stream of a BI_JPEG DIB) from a packed
  // DIB; bitmaps of at least 301 × 301 pixels are first scaled to 300 on
  // the longer side. False for a DIB the holder does not take.
  static bool BuildDataFromDib(const BYTE* dib, size_t dibBytes, std::vector<BYTE>& data, DWORD& format);

 private:
  bool LoadPictureObject(const BYTE* data, size_t size);
  void FreeData();
  // Keeps a copy of the picture's bytes as the held data.
  void StoreData(const BYTE* data, size_t size);

  IPictureObject* m_pPicture = nullptr;
  std::vector<BYTE> m_data;
  DWORD m_dwFormat = eNone;
  CString m_sDescription;
  BYTE m_bPictureType = 3;
  LONG m_lWidth = 0;
  LONG m_lHeight = 0;
  BYTE m_bHasPicture = 0;
  BYTE m_bChanged = 0;
};
