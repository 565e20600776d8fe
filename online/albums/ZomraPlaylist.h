#pragma once
// CZomraPlaylist: a player playlist whose entries go to the online album.
// It answers the album callbacks (the album's name and kind, the number of
// files, each file's name, path, time, size, type and comment, and the
// file's data or path, audio other than MP3 as a temporary MP3 file first)
// and cleans itself of files the service cannot take (CheckUploadFiles).
// UploadPlaylistAlbum sends such a list through a signed-in session as a
// new album.
//
// The callback parts are counted by nobody: AddRef answers 1 and Release 0;
// the list belongs to the caller that runs the upload.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "foundation/OvString.h"
#include "platform/com/Unknown.h"
#include "platform/outside/OrvelZomra/OrvelZomra.h"
#include "playback/SetupPlaylist.h"

class CFileInfo;
class CFileInfoArray;
class CWnd;

SONVERA_GUID(IID_IOvZomraCB_Album, 0xE950D179, 0xD043, 0x47F5, 0x91, 0x0A, 0x1A, 0x6B, 0xC4, 0x61, 0x0C, 0x91);
SONVERA_GUID(IID_IOvZomraCB_AlbumEx, 0x25C1BA0D, 0x2D6A, 0x4184, 0x9E, 0x7E, 0xF1, 0xF0, 0xF2, 0x24, 0xCB, 0xC9);
SONVERA_GUID(IID_IOvZomraCB_ExportInfo, 0x81253120, 0xD0BC, 0x4FB3, 0xB2, 0x37, 0x93, 0x3E, 0x08, 0xD0, 0xFD, 0x50);
SONVERA_GUID(IID_IOvZomraCB_Tags, 0x390F6BFE, 0x9892, 0x4ED6, 0xBB, 0x29, 0x07, 0xAC, 0x6C, 0x81, 0xB7, 0xA6);

// The answer of a text or byte request whose buffer is too small.
inline constexpr HRESULT kZomraBufferTooSmall = static_cast<HRESULT>(0xE1350000u);

// The album callbacks in slot order (0 to 2 are IUnknown).
struct IOvZomraCB_Album : IUnknown {
  STDMETHOD(GetAlbumValue)(LONG* out) PURE;
  STDMETHOD(GetAlbumName)(LONG unused, LPWSTR buffer, UINT* size) PURE;
  STDMETHOD(Reserved5)(LONG a, LONG b, LONG c) PURE;
  STDMETHOD(Reserved6)(LONG a, LONG b) PURE;
  STDMETHOD(GetFileCount)(LONG unused, LONG* out) PURE;
  STDMETHOD(Zomra_GetFileInformation)(LONG reserved, LONG index, LONG kind, void* buffer, UINT* size) PURE;
  STDMETHOD(GetFileData)(LONG reserved, LONG index, const void* request, void* data) PURE;
  STDMETHOD(FreeMemory)(void* pointer, LONG unused) PURE;

 protected:
  ~IOvZomraCB_Album() = default;
};
struct IOvZomraCB_AlbumEx : IOvZomraCB_Album {
  STDMETHOD(GetFileDataEx)(LONG reserved, LONG index, const void* request, void* data, LONG unused1,
                           LONG unused2) PURE;
  STDMETHOD(Reserved12)(LONG a) PURE;
  STDMETHOD(GetFilePath)(LONG reserved, LONG index, const void* request, LONG unused1, LONG unused2,
                         void* pathRecord) PURE;

 protected:
  ~IOvZomraCB_AlbumEx() = default;
};
struct IOvZomraCB_ExportInfo : IUnknown {
  STDMETHOD(GetExportInfo)(void* record) PURE;

 protected:
  ~IOvZomraCB_ExportInfo() = default;
};
struct IOvZomraCB_Tags : IUnknown {
  STDMETHOD(GetTagValue)(LONG unused1, LONG unused2, LONG kind, void* buffer, UINT* size) PURE;
  STDMETHOD(Reserved4)() PURE;

 protected:
  ~IOvZomraCB_Tags() = default;
};

// The records the library hands to the data and path requests.
#pragma pack(push, 1)
struct TZomraFileRequest {
  int32_t size;
  int32_t kind;
  uint8_t reserved[8];
};
struct TZomraFileData {
  int32_t size;
  void* buffer;  // at byte offset 4 in the library's 32-bit layout
  uint32_t length;
};
struct TZomraFilePath {
  int32_t size;
  int32_t reserved;
  int32_t fields[4];  // byte offsets 8 to 20, set to 0
  char16_t path[260];
};
#pragma pack(pop)
static_assert(offsetof(TZomraFileRequest, kind) == 4 && offsetof(TZomraFilePath, path) == 24);

class CZomraPlaylist : public CSetupPlaylist {
 public:
  explicit CZomraPlaylist(ISetupPlaylistOwner* owner = nullptr, int id = 0);
  // A copy of the source's entries and settings.
  explicit CZomraPlaylist(CSetupPlaylist& source);
  ~CZomraPlaylist() override;

  IOvZomraCB_AlbumEx* AlbumCallback() { return &m_album; }
  IOvZomraCB_ExportInfo* ExportInfoCallback() { return &m_export; }
  IOvZomraCB_Tags* TagsCallback() { return &m_tags; }

  // Switches the question before a file of 20 MiB or more goes up on.
  void EnableUploadChecks() { m_bLargeFileQuestion = true; }
  // Removes what must not go up: audio in the no-audio mode, protected
  // Windows Media audio, pictures (named in one closing message) and, with
  // the upload checks on, large files the user does not confirm.
  void CheckUploadFiles(bool noAudio, bool showMessages);
  // The path of an MP3 form of the entry's audio: an MP3 file itself, else
  // "_temp.mp3" in the temporary folder (each call replaces the last one's
  // file); empty when the conversion fails.
  std::wstring GetAudioFile(int index);
  // The entry's own path.
  std::wstring GetOriginalFile(int index);
  // The album kind: 1 pictures, 2 videos, 4 audio, 8 mixed (a picture album
  // with exactly one audio file stays 1).
  int AlbumKind();
  // The temporary MP3 file of the conversions (deleted with the list).
  static std::wstring TemporaryMp3Path();

  // ---- the callbacks' work ----
  HRESULT FileInformation(LONG reserved, LONG index, LONG kind, void* buffer, UINT* size);
  HRESULT FileDataEx(LONG reserved, LONG index, const void* request, void* data);
  HRESULT FilePath(LONG reserved, LONG index, const void* request, void* pathRecord);
  HRESULT TagValue(LONG kind, void* buffer, UINT* size);
  HRESULT QueryPart(REFIID iid, void** out);

 private:
  struct AlbumPart : IOvZomraCB_AlbumEx {
    CZomraPlaylist* list;
    explicit AlbumPart(CZomraPlaylist* owner) : list(owner) {}
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override { return list->QueryPart(iid, out); }
    ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
    ULONG STDMETHODCALLTYPE Release() override { return 0; }
    STDMETHODIMP GetAlbumValue(LONG* out) override;
    STDMETHODIMP GetAlbumName(LONG, LPWSTR buffer, UINT* size) override;
    STDMETHODIMP Reserved5(LONG, LONG, LONG) override { return E_NOTIMPL; }
    STDMETHODIMP Reserved6(LONG, LONG) override { return E_NOTIMPL; }
    STDMETHODIMP GetFileCount(LONG, LONG* out) override;
    STDMETHODIMP Zomra_GetFileInformation(LONG reserved, LONG index, LONG kind, void* buffer, UINT* size) override {
      return list->FileInformation(reserved, index, kind, buffer, size);
    }
    STDMETHODIMP GetFileData(LONG reserved, LONG index, const void* request, void* data) override {
      return list->FileDataEx(reserved, index, request, data);
    }
    STDMETHODIMP FreeMemory(void* pointer, LONG) override;
    STDMETHODIMP GetFileDataEx(LONG reserved, LONG index, const void* request, void* data, LONG, LONG) override {
      return list->FileDataEx(reserved, index, request, data);
    }
    STDMETHODIMP Reserved12(LONG) override { return E_NOTIMPL; }
    STDMETHODIMP GetFilePath(LONG reserved, LONG index, const void* request, LONG, LONG, void* path) override {
      return list->FilePath(reserved, index, request, path);
    }
  };
  struct ExportPart : IOvZomraCB_ExportInfo {
    CZomraPlaylist* list;
    explicit ExportPart(CZomraPlaylist* owner) : list(owner) {}
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override { return list->QueryPart(iid, out); }
    ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
    ULONG STDMETHODCALLTYPE Release() override { return 0; }
    STDMETHODIMP GetExportInfo(void* record) override;
  };
  struct TagsPart : IOvZomraCB_Tags {
    CZomraPlaylist* list;
    explicit TagsPart(CZomraPlaylist* owner) : list(owner) {}
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override { return list->QueryPart(iid, out); }
    ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
    ULONG STDMETHODCALLTYPE Release() override { return 0; }
    STDMETHODIMP GetTagValue(LONG, LONG, LONG kind, void* buffer, UINT* size) override {
      return list->TagValue(kind, buffer, size);
    }
    STDMETHODIMP Reserved4() override { return E_NOTIMPL; }
  };

  AlbumPart m_album{this};
  ExportPart m_export{this};
  TagsPart m_tags{this};
  int m_nExportValue = 0;
  std::wstring m_sAlbumName;
  int m_nAlbumKind = 0;
  bool m_bLargeFileQuestion = false;
  bool m_bMadeTemporary = false;

  friend struct AlbumPart;
};

namespace zomra {

// "%u.%02u %s": the count divided by 1024 while above 1024 (at most six
// times) with the hundredths of the last division and its unit ("Bytes",
// "KBytes" ... "EBytes").
std::wstring FormatByteSize(uint64_t bytes);

// Sends the list through the signed-in session as a new album named after
// the list (in the account's first folder, or a new folder of that name),
// every file as the album callbacks describe it. The number of files sent;
// -1 when no album could be made (`error` then holds the library's code).
int UploadPlaylistAlbum(IOvZomra_Session* session, CZomraPlaylist& list, LONG* error = nullptr);

}  // namespace zomra
