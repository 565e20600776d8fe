#pragma once
// The online-album client library "OrvelZomra_u.dll": its one export, the
// interfaces of its instance and of the program's callbacks in slot order
// (0 to 2 are IUnknown), and the records that cross between the two.
//
// Records are packed, zero-filled by whoever hands them over and begin
// with their own size in bytes; their texts are UTF-16 with a terminator.
// Results are COM status codes: 0 success, negative failure. The library's
// own failures are also kept as a code of 10000 to 10066 with a text that
// the session's GetLastError answers.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <string>

#include "platform/com/Unknown.h"
#include "platform/win32/base/Types.h"

// ---- records ----
#pragma pack(push, 1)
struct TZomraFolderRecord {
  int32_t size;  // 598
  char16_t name[30];
  int32_t folderId;
  char16_t description[255];
  uint8_t reserved[16];
  int32_t albumCount;
};
struct TZomraAlbumRecord {
  int32_t size;  // 642
  char16_t name[30];
  int32_t albumId;
  int32_t folderId;
  char16_t description[255];
  // 1 photo, 3 audio, 2, 5 and 6 video kinds, 0 an empty slot.
  int32_t mediaKinds[10];
  uint8_t reserved[20];
};
struct TZomraMediaRecord {
  int32_t size;  // 830
  char16_t fileName[100];
  char16_t comment[255];
  int32_t mediaId;
  uint8_t reserved1[4];
  // 1 photo, 2 audio, 4, 6 and 7 video kinds, 5 a disc image.
  int32_t kind;
  uint8_t reserved2[8];
  int64_t fileSize;
  int32_t uploadMark;  // 88 on upload
  uint8_t reserved3[40];
  int64_t playLength;
  int32_t width;
  int32_t height;
  int32_t audioBitRate;
  int32_t channels;
  int32_t sampleRate;
  int32_t frameRate;
  int32_t videoBitRate;
  uint8_t reserved4[8];
};
struct TZomraStorageInfo {
  int32_t size;  // 52
  int64_t total;
  int64_t used;
  uint8_t reserved[32];
};
struct TZomraAccountInfo {
  int32_t size;  // 16
  int32_t flags;  // bit 0: audio, video and mixed albums may be made
  uint8_t reserved[8];
};
// Texts of user-data requests and answers: in an answer text 0 is the
// login and text 1 the password; in a request text 0 is the service's
// information page, text 1 the forgotten-password page, text 3 a caption.
struct TZomraUserData {
  uint32_t size;  // 4104
  char16_t texts[4][512];
  uint32_t reserved;
};
struct TZomraMenuCaption {
  int32_t reserved;
  char16_t caption[256];
  char16_t second[256];
};
#pragma pack(pop)

static_assert(sizeof(TZomraFolderRecord) == 598 && offsetof(TZomraFolderRecord, folderId) == 64 &&
              offsetof(TZomraFolderRecord, description) == 68 && offsetof(TZomraFolderRecord, albumCount) == 594);
static_assert(sizeof(TZomraAlbumRecord) == 642 && offsetof(TZomraAlbumRecord, folderId) == 68 &&
              offsetof(TZomraAlbumRecord, mediaKinds) == 582);
static_assert(sizeof(TZomraMediaRecord) == 830 && offsetof(TZomraMediaRecord, mediaId) == 714 &&
              offsetof(TZomraMediaRecord, kind) == 722 && offsetof(TZomraMediaRecord, fileSize) == 734 &&
              offsetof(TZomraMediaRecord, uploadMark) == 742 && offsetof(TZomraMediaRecord, playLength) == 786 &&
              offsetof(TZomraMediaRecord, videoBitRate) == 818);
static_assert(sizeof(TZomraStorageInfo) == 52 && sizeof(TZomraAccountInfo) == 16);
static_assert(sizeof(TZomraUserData) == 4104 && offsetof(TZomraUserData, reserved) == 4100);
static_assert(sizeof(TZomraMenuCaption) == 1028);

// ---- the library's own failures ----
enum : LONG {
  kZomraErrFatal = 10000,            // the service answered nonsense
  kZomraErrUnreachable = 10001,      // no address, or no connection
  kZomraErrNotSignedIn = 10002,
  kZomraErrBadArgument = 10003,
  kZomraErrLocalFile = 10004,        // a local file could not be read or written
  kZomraErrBadLogin = 10006,
  kZomraErrNoSuchFolder = 10007,
  kZomraErrNoSuchAlbum = 10008,
  kZomraErrNoSuchMedia = 10009,
  kZomraErrNotDeleted = 10029,
  kZomraErrNotUploaded = 10035,
  kZomraErrStorageFull = 10036,
};
// A library failure as a status code: FACILITY_ITF with the code.
constexpr HRESULT ZomraFailure(LONG code) { return static_cast<HRESULT>(0x80040000u | static_cast<uint32_t>(code)); }

// ---- interface ids ----
SONVERA_GUID(IID_IOvZomra_Account, 0x79C75BDA, 0x5358, 0x48D6, 0x88, 0xE1, 0xD9, 0xF4, 0x34, 0x37, 0xEC, 0xCD);
SONVERA_GUID(IID_IOvZomra_Session, 0xBD08F3C6, 0x24D4, 0x4562, 0xB8, 0xD2, 0x2E, 0xC5, 0xA1, 0x95, 0x45, 0xC5);
SONVERA_GUID(IID_IOvZomra_MenuInfo, 0xC21DEEF2, 0x8624, 0x44D5, 0x9D, 0xFC, 0x3C, 0x57, 0x27, 0x92, 0x06, 0x83);
SONVERA_GUID(IID_IOvUserDataCB, 0x6EBF6B05, 0x6C2A, 0x4263, 0x92, 0x44, 0xD4, 0x10, 0xF1, 0xC6, 0x93, 0x6E);
SONVERA_GUID(IID_IOvZomraCB_Impersonation, 0x9B35ED28, 0xB83C, 0x421D, 0xB0, 0x7C, 0x5A, 0xC8, 0x23, 0xEC, 0xD9, 0xCD);
SONVERA_GUID(IID_IOvZomraCB_SyncInfo, 0x228F903A, 0x568B, 0x4810, 0x93, 0xFD, 0xD9, 0x75, 0x1F, 0xF2, 0x83, 0x53);

// ---- callbacks the program implements ----
// Asked for login and password (answer texts 0 and 1); the request carries
// the service's page addresses and a caption.
struct IOvUserDataCB : IUnknown {
  STDMETHOD(GetUserData)(TZomraUserData* answer, LONG* reserved, const TZomraUserData* request) PURE;

 protected:
  ~IOvUserDataCB() = default;
};

// One provider of the list the enumeration action hands over.
#pragma pack(push, 1)
struct TZomraService {
  int32_t size;  // the bytes to take over, at most 1032
  char16_t name[256];
  char16_t displayText[256];
  int32_t reserved;
};
#pragma pack(pop)
static_assert(sizeof(TZomraService) == 1032);

struct IOvZomraCB_Impersonation : IUnknown {
  STDMETHOD(Reserved3)() PURE;
  STDMETHOD(SetServiceList)(const TZomraService* list, LONG count) PURE;

 protected:
  ~IOvZomraCB_Impersonation() = default;
};

struct IOvZomraCB_SyncInfo : IUnknown {
  STDMETHOD(Reserved3)() PURE;
  STDMETHOD(Reserved4)() PURE;
  STDMETHOD(GetServiceName)(LPWSTR buffer, LONG capacity) PURE;
  STDMETHOD(Reserved6)() PURE;
  // Percent in the low byte; a failure answer cancels the transfer.
  STDMETHOD(ReportProgress)(LONG percent, LONG unused) PURE;
  STDMETHOD(ReportProgress2)(LONG percent, LONG unused) PURE;

 protected:
  ~IOvZomraCB_SyncInfo() = default;
};

// What the library asks the program about itself: the product path text
// with the program file's version (272 bytes; 528 through the
// out-of-process host); the program's folders (2084 bytes: blocks of 260
// UTF-16 units at 4, 524 and 1044, the common configuration folder, and at
// 1564 the path of the program's external configuration copy); the
// download of the providers' settings file (5661 bytes: link, local file,
// extension, pattern and file-dialog filter, a notification and its
// context, both 32-bit as the record was laid out).
#pragma pack(push, 1)
struct TZomraProductInfo {
  char16_t productPath[128];
  int32_t major;
  int32_t minor;
  int32_t build;
  int32_t revision;
};
struct TZomraApplicationInfo {
  int32_t size;  // 2084
  char16_t configFolder[260];
  char16_t configFolder2[260];
  char16_t configFolder3[260];
  char16_t externalConfigCopy[260];
};
struct TZomraSettingsDownload {
  int32_t reserved;  // left as the library set it
  char16_t link[1024];
  uint8_t zero;
  char16_t localFile[260];
  char16_t defaultExtension[256];
  char16_t filePattern[260];
  char16_t fileFilter[1024];
  uint32_t notify;   // a callback of two pointers that does nothing
  uint32_t context;  // handed to it
};
#pragma pack(pop)

// The text fields of the packed records may lie at odd offsets: they are
// read and written byte-wise through an aligned copy, never through a
// char16_t reference or pointer into the record. Bytes is the field's
// size (sizeof(Record::field)), offset offsetof(Record, field).
template <std::size_t Bytes>
std::u16string ReadPackedText(const void* record, std::size_t offset) {
  char16_t units[Bytes / sizeof(char16_t)];
  std::memcpy(units, static_cast<const unsigned char*>(record) + offset, sizeof units);
  std::size_t n = 0;
  while (n < std::size(units) && units[n] != 0) ++n;
  return std::u16string(units, n);
}
// The field holds the text and zeros after it; false (and only zeros)
// when the text with its terminator does not fit.
template <std::size_t Bytes>
bool WritePackedText(void* record, std::size_t offset, const std::u16string& text) {
  char16_t units[Bytes / sizeof(char16_t)] = {};
  const bool fits = text.size() < std::size(units);
  if (fits) std::copy(text.begin(), text.end(), units);
  std::memcpy(static_cast<unsigned char*>(record) + offset, units, sizeof units);
  return fits;
}
static_assert(sizeof(TZomraProductInfo) == 272 && offsetof(TZomraProductInfo, major) == 256 &&
              offsetof(TZomraProductInfo, revision) == 268);
static_assert(sizeof(TZomraApplicationInfo) == 2084 && offsetof(TZomraApplicationInfo, configFolder2) == 524 &&
              offsetof(TZomraApplicationInfo, configFolder3) == 1044 &&
              offsetof(TZomraApplicationInfo, externalConfigCopy) == 1564);
static_assert(sizeof(TZomraSettingsDownload) == 5661 && offsetof(TZomraSettingsDownload, zero) == 2052 &&
              offsetof(TZomraSettingsDownload, localFile) == 2053 &&
              offsetof(TZomraSettingsDownload, defaultExtension) == 2573 &&
              offsetof(TZomraSettingsDownload, filePattern) == 3085 &&
              offsetof(TZomraSettingsDownload, fileFilter) == 3605 && offsetof(TZomraSettingsDownload, notify) == 5653 &&
              offsetof(TZomraSettingsDownload, context) == 5657);

SONVERA_GUID(IID_IOvZomraCB_TessardDownload, 0x1129067C, 0x0F37, 0x4889, 0xB4, 0xB8, 0x1F, 0x2E, 0x97, 0x6A, 0xC5,
             0xDD);
SONVERA_GUID(IID_IOvZomraCB_GetProductInfo, 0xB8CD4B2B, 0x82FF, 0x48D2, 0x94, 0x0D, 0x16, 0x40, 0x21, 0xF3, 0x04,
             0x64);
SONVERA_GUID(IID_IOvZomraCB_ApplicationInfo, 0x8A64DEB4, 0x571E, 0x4E6D, 0xBC, 0x84, 0x61, 0xF7, 0x49, 0x5A, 0xB7,
             0x49);

struct IOvZomraCB_GetProductInfo : IUnknown {
  STDMETHOD(GetProductPath)(TZomraProductInfo* info) PURE;

 protected:
  ~IOvZomraCB_GetProductInfo() = default;
};
struct IOvZomraCB_ApplicationInfo : IUnknown {
  STDMETHOD(GetApplicationInfo)(TZomraApplicationInfo* info) PURE;

 protected:
  ~IOvZomraCB_ApplicationInfo() = default;
};
// The providers' settings file: where the library downloads it from and to.
struct IOvZomraCB_TessardDownload : IUnknown {
  STDMETHOD(Reserved3)() PURE;
  STDMETHOD(GetSettingsDownload)(TZomraSettingsDownload* download) PURE;

 protected:
  ~IOvZomraCB_TessardDownload() = default;
};

// The language, resource and action-status callbacks (the program answers
// them E_NOTIMPL).
SONVERA_GUID(IID_IOvZomraCB_ActionStatusInfo, 0x8097AE0A, 0x10D7, 0x4265, 0x94, 0x09, 0x7C, 0xA6, 0xFF, 0xE9, 0x34,
             0x1F);
SONVERA_GUID(IID_IOvZomraCB_SelectResource, 0x73F60E58, 0xE1E6, 0x4971, 0xB5, 0xDE, 0x34, 0x3C, 0x6D, 0x23, 0xD5,
             0x4F);
SONVERA_GUID(IID_IOvZomraCB_GetDesiredLanguage, 0x8A8E279E, 0x959A, 0x4961, 0x9B, 0x3B, 0xA0, 0x25, 0x5F, 0xD1, 0x0E,
             0xE2);
struct IOvZomraCB_ActionStatusInfo : IUnknown {
  virtual HRESULT GetStatus(BYTE* value) = 0;
  virtual HRESULT OnProgress(int64_t value) = 0;
  virtual HRESULT OnTotal(int64_t value) = 0;
  virtual HRESULT OnDone() = 0;
  virtual HRESULT OnStatusText(const BYTE* bytes) = 0;

 protected:
  ~IOvZomraCB_ActionStatusInfo() = default;
};
struct IOvZomraCB_GetDesiredLanguage : IUnknown {
  virtual HRESULT GetDesiredLanguage(void* record68) = 0;

 protected:
  ~IOvZomraCB_GetDesiredLanguage() = default;
};
struct IOvZomraCB_SelectResource : IUnknown {
  virtual HRESULT SelectResource(wchar_t* path, int capacity) = 0;

 protected:
  ~IOvZomraCB_SelectResource() = default;
};

// ---- the library's interfaces ----
// What CreateZomraInstanceW hands out.
struct IOvZomra_Instance : IUnknown {
  STDMETHOD(GetVersion)(LONG* version) PURE;
  // Action 0 (value 16): the provider list through the callback's
  // SetServiceList; action 5: the service settings (none here: E_NOTIMPL).
  STDMETHOD(RunAction)(IUnknown* callback, LONG action, LONG value) PURE;

 protected:
  ~IOvZomra_Instance() = default;
};

struct IOvZomra_Account : IUnknown {
  // Asks the user-data callback for login and password; its answer lands
  // in `answer`.
  STDMETHOD(RequestUserData)(IUnknown* callback, TZomraUserData* answer, LONG flags, LPCWSTR serviceText,
                             LONG reserved1, LONG reserved2) PURE;
  STDMETHOD(SetUserDataCallback)(IUnknown* callback, LPCWSTR serviceText) PURE;
  // Checks login (text 0) and password (text 1) with the service.
  STDMETHOD(SignIn)(IUnknown* callback, const TZomraUserData* record, LPCWSTR serviceText) PURE;
  STDMETHOD(Reserved6)() PURE;
  STDMETHOD(Reserved7)() PURE;
  STDMETHOD(GetServiceText)(LONG which, LPWSTR buffer, LONG capacity) PURE;

 protected:
  ~IOvZomra_Account() = default;
};

// Indexes of GetFolder, GetAlbum and GetMedia count from 1.
struct IOvZomra_Session : IUnknown {
  STDMETHOD(Login)(IUnknown* callback, LPCWSTR syncUrl, LPCWSTR login, LPCWSTR password) PURE;
  STDMETHOD(Logout)() PURE;
  STDMETHOD(GetFolderCount)(LONG* count) PURE;
  STDMETHOD(GetFolder)(LONG index, TZomraFolderRecord* folder) PURE;
  STDMETHOD(GetMediaCount)(LONG albumId, LONG* count) PURE;
  STDMETHOD(GetAlbum)(LONG folderId, LONG index, TZomraAlbumRecord* album) PURE;
  STDMETHOD(GetMedia)(LONG albumId, LONG index, TZomraMediaRecord* media) PURE;
  STDMETHOD(Reserved10)() PURE;
  // Writes the medium into targetFolder under its own (sanitised) name and
  // hands back the file's path; kind 1 fetches the thumbnail.
  STDMETHOD(DownloadMedia)(LONG albumId, LONG mediaId, LPCWSTR targetFolder, LONG kind, LPWSTR path,
                           LONG capacity) PURE;
  // The record gives name and comment and receives id, kind and size.
  STDMETHOD(UploadMedia)(LONG albumId, LPCWSTR path, TZomraMediaRecord* media) PURE;
  STDMETHOD(DeleteMedia)(LONG mediaId) PURE;
  STDMETHOD(MoveMedia)(LONG fromAlbumId, LONG toAlbumId, LONG mediaId) PURE;
  STDMETHOD(CreateAlbum)(TZomraAlbumRecord* album) PURE;
  STDMETHOD(CreateFolder)(TZomraFolderRecord* folder) PURE;
  STDMETHOD(GetMediaDetails)(LONG mediaId, TZomraMediaRecord* media) PURE;
  STDMETHOD(GetPersonalPageUrl)(LPWSTR buffer, LONG capacity) PURE;
  STDMETHOD(Reserved19)() PURE;
  STDMETHOD(DeleteFolder)(LONG folderId, LONG withContent) PURE;
  STDMETHOD(DeleteAlbum)(LONG albumId, LONG withContent) PURE;
  STDMETHOD(UpdateFolder)(const TZomraFolderRecord* folder) PURE;
  STDMETHOD(UpdateAlbum)(const TZomraAlbumRecord* album) PURE;
  STDMETHOD(OpenOnlineMediaManager)() PURE;
  // The last failure's code (10000 to 10066, 0 for none) and text.
  STDMETHOD(GetLastError)(LONG* code, LPWSTR text, LONG capacity) PURE;
  STDMETHOD(GetStorageInfo)(TZomraStorageInfo* info) PURE;
  STDMETHOD(GetAccountInfo)(TZomraAccountInfo* info) PURE;
  STDMETHOD(UploadBackgroundMusic)(LONG albumId, LPCWSTR path, TZomraMediaRecord* media) PURE;
  STDMETHOD(AssignBackgroundMusic)(LONG albumId, LONG mediaId) PURE;
  STDMETHOD(UseAlbumAudioAsBackground)(LONG albumId, LONG on) PURE;

 protected:
  ~IOvZomra_Session() = default;
};

struct IOvZomra_MenuInfo : IUnknown {
  STDMETHOD(GetMenuCaption)(TZomraMenuCaption* caption) PURE;

 protected:
  ~IOvZomra_MenuInfo() = default;
};

// The export: a new instance with one reference, or null.
typedef IUnknown* (*CreateZomraInstanceWProc)();
extern "C" IUnknown* CreateZomraInstanceW();

// The library's file name and the install.cfg section and key of the
// service address.
inline constexpr wchar_t kOrvelZomraLibraryName[] = L"OrvelZomra_u.dll";
inline constexpr wchar_t kOrvelZomraOverrides[] = L"orvelzomra-overrides";
inline constexpr wchar_t kOrvelZomraServiceKey[] = L"ServiceAddress";
