/*
 * Turns a playlist into an online album by answering callback requests about its entries and, in
 * UploadPlaylistAlbum, driving a signed-in session with those same answers. The callback parts
 * forward to the list, which looks each entry up by index and picks its answer by the requested
 * kind and the entry's media class. Audio requests pass through GetAudioFile, whose conversions
 * share one temporary file, so a converted entry has to be used before the next one is asked for.
 * CheckUploadFiles is meant to run before an upload: it removes entries and clears the cached
 * album kind, which AlbumKind then works out again.
 */
#include "online/albums/ZomraPlaylist.h"

#include <cwchar>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "media/FileInfo.h"
#include "online/albums/ZomraAccounts.h"
#include "online/albums/ZomraUploadConversion.h"
#include "platform/win32/base/Text.h"
#include "platform/win32/files/FileApi.h"
#include "platform/win32/files/FileSystem.h"
#include "platform/win32/base/Handles.h"
#include "platform/win32/dialogs/Dialogs.h"
#include "platform/mfc/WinApp.h"

namespace {

// The limit is inclusive: a file of exactly this size already brings up the question in
// CheckUploadFiles.
constexpr uint64_t kLargeFile = 20971520;  // 20 MiB

// A null path becomes an empty string, because building a std::wstring from a null pointer is
// undefined. Callers therefore test for empty and not for null.
std::wstring PathOf(const CFileInfo& record) {
  const wchar_t* path = record.GetPath();
  return path != nullptr ? std::wstring(path) : std::wstring();
}

std::wstring FileNameOf(const std::wstring& path) {
  const size_t slash = path.find_last_of(L"\\/");
  return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

// The record's display name: its name, else the file name with extension.
std::wstring DisplayName(const CFileInfo& record) {
  const wchar_t* name = record.GetName();
  if (name != nullptr && *name != 0) return name;
  return FileNameOf(PathOf(record));
}

// The record's media title: the title from the tags, made fit for a file
// name (the characters a file name cannot hold become "_"), else the
// display name (file name) without its extension, since the answers put
// the extension of their kind after it.
void GetMediaTitle(const CFileInfo& record, std::wstring& title) {
  // Tag text may hold anything, so separators, wildcards and control characters are replaced
  // before the title serves as a file name: "AC/DC: Live" becomes "AC_DC_ Live".
  if (record.HasTitle() && !record.GetTitle().IsEmpty()) {
    title = static_cast<const wchar_t*>(record.GetTitle());
    for (wchar_t& c : title) {
      if (c < 0x20 || std::wcschr(L"\\/:*?\"<>|", c) != nullptr) c = L'_';
    }
    return;
  }
  const std::wstring name = DisplayName(record);
  // Just the last dot counts, so "Song.live.mp3" gives "Song.live". A name whose only dot comes
  // first, such as ".mp3", stays whole, since cutting there would leave an empty title.
  const size_t dot = name.rfind(L'.');
  title = dot == std::wstring::npos || dot == 0 ? name : name.substr(0, dot);
}

std::wstring MediaTitleOf(const CFileInfo& record) {
  std::wstring title;
  GetMediaTitle(record, title);
  return title;
}

// Whether a protected Windows Media file is protected by rights
// management. This system reads no rights management: no file is.
bool IsDrmProtected(const CFileInfo& /*record*/) { return false; }

constexpr UINT kTypeProtectedWma = 26;

// A name without a dot gets the extension appended, and one with several loses only the part from
// the last dot on: "a.b.wma" with ".mp3" gives "a.b.mp3".
std::wstring ReplaceExtension(const std::wstring& name, const wchar_t* extension) {
  const size_t dot = name.rfind(L'.');
  return (dot == std::wstring::npos ? name : name.substr(0, dot)) + extension;
}

std::wstring ExtensionOf(const std::wstring& name) {
  const size_t dot = name.rfind(L'.');
  return dot == std::wstring::npos ? std::wstring() : name.substr(dot);
}

// The text answer: *size counts UTF-16 units with the terminator.
HRESULT AnswerText(const std::wstring& text, void* buffer, UINT* size) {
  // The size is both input and output: on entry the room in the buffer, on return the units
  // needed, whether or not the text fitted. A null buffer is a plain size query and succeeds. For
  // "a.mp3" the need is 6, so a buffer of 5 gets kZomraBufferTooSmall, is left untouched, and
  // *size becomes 6 for the retry.
  if (size == nullptr) return E_POINTER;
  const UINT needed = static_cast<UINT>(text.size()) + 1;
  HRESULT result = S_OK;
  if (buffer != nullptr) {
    if (text.size() < *size) {
      auto* out = static_cast<char16_t*>(buffer);
      for (size_t i = 0; i < text.size(); ++i) out[i] = static_cast<char16_t>(text[i]);
      out[text.size()] = 0;
    } else {
      result = kZomraBufferTooSmall;
    }
  }
  *size = needed;
  return result;
}

// The same size protocol as AnswerText, but in bytes and without a terminator. Nothing is copied
// unless all n bytes fit, so a caller never sees half a value.
HRESULT AnswerBytes(const void* bytes, UINT n, void* buffer, UINT* size) {
  if (size == nullptr) return E_POINTER;
  if (buffer != nullptr && *size < n) {
    *size = n;
    return kZomraBufferTooSmall;
  }
  if (buffer != nullptr) std::memcpy(buffer, bytes, n);
  *size = n;
  return S_OK;
}

// The media title cut to fit the buffer's answer with a four-letter
// extension after it.
std::wstring CutTitle(const std::wstring& title, UINT size) {
  if (size > 5 && title.size() > size + 4) return title.substr(0, size - 5);
  return title;
}

// Reads size and times from the directory entry without opening the file. The search handle is
// closed at once because the first match is all that is needed; data is meaningful only when the
// result is true.
bool FindFile(const std::wstring& path, WIN32_FIND_DATAW& data) {
  HANDLE find = FindFirstFileW(path.c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) return false;
  FindClose(find);
  return true;
}

// The whole file into a new buffer of the data record.
HRESULT ReadIntoRecord(const std::wstring& path, void* data) {
  // An empty path is how GetAudioFile reports a failed conversion and how GetOriginalFile reports
  // a missing entry, so both end here as E_FAIL.
  if (path.empty() || data == nullptr) return E_FAIL;
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return E_FAIL;
  LARGE_INTEGER length{};
  // The length must fit the 32-bit count of ReadFile and of the data record, so anything above
  // 0x7FFFFFFF bytes is refused before memory is requested.
  if (!GetFileSizeEx(file, &length) || length.QuadPart < 0 || length.QuadPart > 0x7FFFFFFF) {
    CloseHandle(file);
    return E_FAIL;
  }
  const DWORD n = static_cast<DWORD>(length.QuadPart);
  // An empty file still gets one byte, because malloc(0) may return null and would then look like
  // a lack of memory.
  void* buffer = std::malloc(n == 0 ? 1 : n);
  DWORD read = 0;
  // A short read counts as a failure too: the record must not announce more bytes than were really
  // read.
  const bool ok = buffer != nullptr && (n == 0 || ReadFile(file, buffer, n, &read, nullptr)) && read == n;
  CloseHandle(file);
  if (!ok) {
    std::free(buffer);
    return E_FAIL;
  }
  // The record is filled only after everything has succeeded. From here the buffer belongs to the
  // receiver, who gives it back through FreeMemory; it has to come from malloc because FreeMemory
  // calls free.
  auto* record = static_cast<TZomraFileData*>(data);
  record->buffer = buffer;
  record->length = n;
  return S_OK;
}

}  // namespace

CZomraPlaylist::CZomraPlaylist(ISetupPlaylistOwner* owner, int id) : CSetupPlaylist(owner, id) {}

// Takes over the id, the name and the entries that have a file record. The copy has no owner, and
// its upload state starts fresh, so EnableUploadChecks has to be called on it separately.
CZomraPlaylist::CZomraPlaylist(CSetupPlaylist& source) : CSetupPlaylist(nullptr, source.GetId()) {
  SetTitle(source.GetName());
  const int count = source.GetCount();
  for (int i = 0; i < count; ++i)
    if (CFileInfo* record = source.GetEntryFileInfo(i)) InsertFileAt(-1, *record);
}

CZomraPlaylist::~CZomraPlaylist() {
  // Deletes the file only if this list started a conversion. The path is the same for all lists,
  // so an unconditional delete could take away a file that another list has just made.
  if (m_bMadeTemporary) DeleteFileW(TemporaryMp3Path().c_str());
}

std::wstring CZomraPlaylist::TemporaryMp3Path() {
  wchar_t folder[MAX_PATH] = L"";
  if (GetTempPathW(MAX_PATH, folder) == 0) return std::wstring();
  std::wstring path = folder;
  if (!path.empty() && path.back() != L'\\') path += L'\\';
  return path + L"_temp.mp3";
}

// Hands out pointers to members of this list without counting a reference, so they are valid only
// while the list lives. Both album ids get the same pointer, since the extended interface derives
// from the plain one and keeps its slots in front. Any other id goes on to the account manager.
HRESULT CZomraPlaylist::QueryPart(REFIID iid, void** out) {
  if (out == nullptr) return E_POINTER;
  if (iid == IID_IOvZomraCB_Album || iid == IID_IOvZomraCB_AlbumEx) {
    *out = static_cast<IOvZomraCB_AlbumEx*>(&m_album);
    return S_OK;
  }
  if (iid == IID_IOvZomraCB_ExportInfo) {
    *out = static_cast<IOvZomraCB_ExportInfo*>(&m_export);
    return S_OK;
  }
  if (iid == IID_IOvZomraCB_Tags) {
    *out = static_cast<IOvZomraCB_Tags*>(&m_tags);
    return S_OK;
  }
  return CZomraAccountManager::GetInstance()->QueryInterface(iid, out);
}

STDMETHODIMP CZomraPlaylist::AlbumPart::GetAlbumValue(LONG* out) {
  if (out == nullptr) return E_POINTER;
  *out = 1;
  return S_OK;
}

STDMETHODIMP CZomraPlaylist::AlbumPart::GetAlbumName(LONG, LPWSTR buffer, UINT* size) {
  // The name is fetched again at each request, so a title changed between two calls shows up, and
  // the size from an earlier query may no longer fit.
  list->m_sAlbumName = static_cast<const wchar_t*>(list->GetName());
  return AnswerText(list->m_sAlbumName, buffer, size);
}

STDMETHODIMP CZomraPlaylist::AlbumPart::GetFileCount(LONG, LONG* out) {
  if (out == nullptr) return E_POINTER;
  *out = list->GetCount();
  return S_OK;
}

STDMETHODIMP CZomraPlaylist::AlbumPart::FreeMemory(void* pointer, LONG) {
  // The counterpart of the malloc in ReadIntoRecord; a null pointer is harmless to free.
  std::free(pointer);
  return S_OK;
}

STDMETHODIMP CZomraPlaylist::ExportPart::GetExportInfo(void* record) {
  if (record == nullptr) return E_POINTER;
  // The first value is the byte size of the three values themselves. No buffer size is passed in,
  // so the caller's record must have room for 12 bytes.
  const int32_t values[3] = {12, list->m_nExportValue, 0};
  std::memcpy(record, values, sizeof(values));
  return S_OK;
}

std::wstring CZomraPlaylist::GetOriginalFile(int index) {
  CFileInfo* record = GetEntryFileInfo(index);
  return record != nullptr ? PathOf(*record) : std::wstring();
}

std::wstring CZomraPlaylist::GetAudioFile(int index) {
  CZomraTraceScope trace(L"CZomraPlaylist::GetAudioFile");
  CFileInfo* record = GetEntryFileInfo(index);
  if (record == nullptr) return std::wstring();
  const std::wstring source = PathOf(*record);
  // An MP3 file is handed out under its own path and leaves m_bMadeTemporary alone, so the user's
  // file is never taken for a temporary one and deleted.
  if (record->GetFileType() == CFileInfo::eTypeMp3) return source;
  const std::wstring target = TemporaryMp3Path();
  if (target.empty()) return std::wstring();
  // One temporary file for every conversion: the last one's goes first.
  DeleteFileW(target.c_str());
  // Set before the conversion starts, so the destructor also clears away whatever an interrupted
  // conversion may have left behind.
  m_bMadeTemporary = true;
  if (!zomra::ConvertForUpload(source, 2, target)) {
    DeleteFileW(target.c_str());
    zomra::ShowText(L"F\u00fcr die ausgew\u00e4hlte Bitrate ist kein Audio Codec auf Ihrem System installiert.",
                    MB_ICONERROR, nullptr);  // 3718
    return std::wstring();
  }
  return target;
}

// One entry point for all questions about an entry. Each case leaves through AnswerText or
// AnswerBytes, so the size query with a null buffer works for every kind that is answered. Kinds 2
// and 3 look at the disk and fail when the file is gone; the others rely on the entry's record
// alone.
HRESULT CZomraPlaylist::FileInformation(LONG reserved, LONG index, LONG kind, void* buffer, UINT* size) {
  if (reserved != 0 || index < 0 || index >= GetCount()) return E_FAIL;
  CZomraTraceScope trace(L"CZomraPlaylist::Zomra_GetFileInformation");
  CFileInfo* record = GetEntryFileInfo(index);
  if (record == nullptr) return E_FAIL;
  const int mediaClass = record->GetMediaClass();
  const std::wstring path = PathOf(*record);
  switch (kind) {
    case 0: {
      // An audio CD track has no file name of its own: its title stands in.
      std::wstring name = record->GetFileType() == CFileInfo::eTypeCDTrack
                              ? CutTitle(MediaTitleOf(*record), size != nullptr ? *size : 0) + L".xxx"
                              : DisplayName(*record);
      trace.Line(L"FP_FILENAME = %s", name.c_str());
      // The name must match what is sent: GetAudioFile delivers MP3 whatever the source was, so
      // "a.wma" is announced as "a.mp3". For a CD track this replaces the ".xxx" added above,
      // which protects dots in the title: without it "Mr. Blue" would shrink to "Mr.mp3".
      if (mediaClass == CFileInfo::eMediaAudio) name = ReplaceExtension(name, L".mp3");
      if (mediaClass == CFileInfo::eMediaPicture) name = ReplaceExtension(name, L".JPG");
      trace.Line(L"FP_FILENAME = %s (media format)", name.c_str());
      return AnswerText(name, buffer, size);
    }
    case 1:
      return AnswerText(path, buffer, size);
    case 2: {
      WIN32_FIND_DATAW data{};
      if (!FindFile(path, data)) return E_FAIL;
      return AnswerBytes(&data.ftLastWriteTime, 8, buffer, size);
    }
    case 3: {
      WIN32_FIND_DATAW data{};
      if (!FindFile(path, data)) return E_FAIL;
      // The size comes in two 32-bit halves. The high half is widened before the shift, because
      // shifting a 32-bit value by 32 is undefined.
      const uint64_t bytes = (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
      return AnswerBytes(&bytes, 8, buffer, size);
    }
    case 5:
    case 9: {
      int32_t width = 0, height = 0;
      // Width and height stay 0 for other classes and for records without dimensions. Pictures are
      // then refused below, while a video is still answered with 0 by 0.
      if ((mediaClass == CFileInfo::eMediaPicture || mediaClass == CFileInfo::eMediaVideo) && record->HasDimensions()) {
        width = static_cast<int32_t>(record->GetWidth());
        height = static_cast<int32_t>(record->GetHeight());
      }
      if (kind == 5) {
        if (mediaClass != CFileInfo::eMediaPicture || width <= 0 || height <= 0) return E_FAIL;
        // The ten values have the layout of a BITMAPINFOHEADER. Planes and bit count are 16-bit
        // fields sharing the fourth slot, hence the memcpy. The image size for 640 by 480 comes to
        // 921600 bytes.
        int32_t header[10] = {40, width, height, 0, 0, 0, 0, 0, 0, 0};
        const uint16_t planes[2] = {1, 24};
        std::memcpy(&header[3], planes, 4);
        header[5] = width * height * 3;
        return AnswerBytes(header, 40, buffer, size);
      }
      // Slots that are not set below stay 0. Audio and video report their bit rate in slot 4,
      // where a picture has -1; width and height go into slots 2 and 3 for video and pictures.
      int32_t media[11] = {};
      const int32_t bitRate = static_cast<int32_t>(record->GetBitrate());
      if (mediaClass == CFileInfo::eMediaAudio || mediaClass == CFileInfo::eMediaVideo) {
        if (mediaClass == CFileInfo::eMediaVideo) {
          media[2] = width;
          media[3] = height;
        }
        media[4] = bitRate;
        media[5] = 2;
        media[6] = 44;
      } else if (mediaClass == CFileInfo::eMediaPicture) {
        if (width <= 0 || height <= 0) return E_FAIL;
        media[2] = width;
        media[3] = height;
        media[4] = -1;
        media[5] = -1;
      } else {
        return E_NOTIMPL;
      }
      media[8] = -1;
      return AnswerBytes(media, 44, buffer, size);
    }
    case 6: {
      const UINT room = size != nullptr ? *size : 0;
      // Unlike kind 0, this name is built from the tag title first and falls back to the file
      // name, so the two kinds can differ for the same entry. Video keeps the extension of its own
      // path, since it is sent unconverted.
      std::wstring name = CutTitle(MediaTitleOf(*record), room);
      if (mediaClass == CFileInfo::eMediaAudio) name += L".mp3";
      else if (mediaClass == CFileInfo::eMediaPicture) name += L".JPG";
      else name += ExtensionOf(path);
      trace.Line(L"FP_META_NAME = %s", name.c_str());
      return AnswerText(name, buffer, size);
    }
    case 7:
      return AnswerText(static_cast<const wchar_t*>(record->GetComment()), buffer, size);
    case 8: {
      int32_t type = 0;
      if (mediaClass == CFileInfo::eMediaAudio) type = 2;
      else if (mediaClass == CFileInfo::eMediaVideo) type = record->GetFileType() == 17 ? 4 : 9;
      else if (mediaClass == CFileInfo::eMediaPicture) type = 1;
      // A type of 0 stands for a media class outside the three handled here. It is still answered
      // successfully, so the caller has to check the value and not just the result.
      if (type != 0)
        trace.Line(L"FP_FILETYPE = %s", type == 2 ? L"FT_MP3" : type == 4 ? L"FT_WMV" : type == 9 ? L"FT_VIDEO" : L"FT_JPG");
      return AnswerBytes(&type, 4, buffer, size);
    }
    default:
      return E_FAIL;
  }
}

HRESULT CZomraPlaylist::FileDataEx(LONG reserved, LONG index, const void* request, void* data) {
  if (reserved != 0 || index < 0 || index >= GetCount() || request == nullptr) return E_FAIL;
  CFileInfo* record = GetEntryFileInfo(index);
  if (record == nullptr) return E_FAIL;
  const int mediaClass = record->GetMediaClass();
  // Kind 0 leaves the choice to the media class; the other kinds name the form wanted. Pictures
  // have no answer under kind 0. The audio branches may convert first, so a request can take a
  // while and can show a message box.
  switch (static_cast<const TZomraFileRequest*>(request)->kind) {
    case 0:
      if (mediaClass == CFileInfo::eMediaAudio) return ReadIntoRecord(GetAudioFile(index), data);
      if (mediaClass == CFileInfo::eMediaVideo) return ReadIntoRecord(GetOriginalFile(index), data);
      return E_FAIL;
    case 2:
      return ReadIntoRecord(GetAudioFile(index), data);
    case 4:
    case 9:
    case 11:
      return ReadIntoRecord(GetOriginalFile(index), data);
    default:
      return E_FAIL;
  }
}

HRESULT CZomraPlaylist::FilePath(LONG reserved, LONG index, const void* request, void* pathRecord) {
  if (reserved != 0 || index < 0 || index >= GetCount() || request == nullptr || pathRecord == nullptr)
    return E_FAIL;
  CFileInfo* record = GetEntryFileInfo(index);
  if (record == nullptr) return E_FAIL;
  const int mediaClass = record->GetMediaClass();
  int kind = static_cast<const TZomraFileRequest*>(request)->kind;
  // A request kind that does not suit the entry's media class is treated as kind 0, which picks
  // the form by class. Kind 2 asked for a video therefore still yields the video's own path, and
  // for a picture it fails.
  const bool fits = (kind == 1 && mediaClass == CFileInfo::eMediaPicture) ||
                    ((kind == 2 || kind == 3 || kind == 10) && mediaClass == CFileInfo::eMediaAudio) ||
                    ((kind == 4 || kind == 9 || kind == 11) && mediaClass == CFileInfo::eMediaVideo);
  if (!fits) kind = 0;
  std::wstring path;
  switch (kind) {
    case 0:
      if (mediaClass == CFileInfo::eMediaAudio) path = GetAudioFile(index);
      else if (mediaClass == CFileInfo::eMediaVideo) path = GetOriginalFile(index);
      else return E_FAIL;
      break;
    case 2:
      path = GetAudioFile(index);
      break;
    case 4:
    case 9:
    case 11:
      path = GetOriginalFile(index);
      break;
    default:  // 1 (pictures go up elsewhere), 3 and 10: no path
      return E_FAIL;
  }
  // The record holds 260 units, so 259 is the longest path that leaves room for the terminator. An
  // empty path means that the conversion failed or the entry has none.
  if (path.empty() || path.size() > 259) return E_FAIL;
  auto* out = static_cast<TZomraFilePath*>(pathRecord);
  std::memset(out->fields, 0, sizeof(out->fields));
  for (size_t i = 0; i < path.size(); ++i) out->path[i] = static_cast<char16_t>(path[i]);
  out->path[path.size()] = 0;
  return S_OK;
}

int CZomraPlaylist::AlbumKind() {
  // The kind is worked out once and kept; 0 means not yet known, so an empty list is counted again
  // at each call. Code that changes the entries must set the field back to 0, as CheckUploadFiles
  // does.
  if (m_nAlbumKind == 0) {
    const int pictures = CountMediaClass(CFileInfo::eMediaPicture);
    const int videos = CountMediaClass(CFileInfo::eMediaVideo);
    const int audio = CountMediaClass(CFileInfo::eMediaAudio);
    // Three pictures and one audio file give 1, three pictures and two audio files 8. Audio alone
    // gives 4, videos alone 2, and videos with any audio or pictures 8.
    int kind = pictures > 0 ? 1 : 0;
    if (videos > 0) kind = kind == 1 ? 8 : 2;
    if (audio > 0) {
      if (kind != 1) kind = kind != 0 ? 8 : 4;
      else if (audio != 1) kind = 8;  // one audio file is a picture album's music
    }
    m_nAlbumKind = kind;
  }
  return m_nAlbumKind;
}

HRESULT CZomraPlaylist::TagValue(LONG kind, void* buffer, UINT* size) {
  // Kind 2 is the only tag with a value. Kinds 1, 3 and 4 are told apart from unknown ones by
  // E_NOTIMPL in place of E_FAIL.
  if (kind == 2) {
    const int32_t value = AlbumKind();
    return AnswerBytes(&value, 4, buffer, size);
  }
  if (kind == 1 || kind == 3 || kind == 4) return E_NOTIMPL;
  return E_FAIL;
}

void CZomraPlaylist::CheckUploadFiles(bool noAudio, bool showMessages) {
  m_nExportValue = 0;
  std::vector<std::wstring> pictures;
  // Runs from the last entry to the first, because removing entry i shifts only those behind it,
  // which have been visited already. Going upwards would skip the entry after each removal. The
  // record is not used again once its entry has been removed, so texts are built beforehand.
  for (int i = GetCount() - 1; i >= 0; --i) {
    CFileInfo* record = GetEntryFileInfo(i);
    if (record == nullptr) continue;
    const int mediaClass = record->GetMediaClass();
    bool sizeCheck = false;
    if (mediaClass == CFileInfo::eMediaAudio) {
      if (noAudio) {
        if (showMessages) {
          wchar_t text[1024];
          std::swprintf(text, 1024, L"Die Audiodatei \"%ls\" kann nicht zu diesem Service \u00fcbertragen werden!",
                        DisplayName(*record).c_str());  // 62438
          zomra::ShowText(text, MB_ICONINFORMATION, nullptr);
        }
        RemoveEntryAt(i, true);
        continue;
      }
      if (record->GetFileType() == kTypeProtectedWma && IsDrmProtected(*record)) {
        if (showMessages) {
          wchar_t text[1024];
          std::swprintf(text, 1024, L"Die Audiodatei \"%ls\" kann nicht zu diesem Service \u00fcbertragen werden!",
                        DisplayName(*record).c_str());  // 62438
          zomra::ShowText(text, MB_ICONINFORMATION, nullptr);
        }
        RemoveEntryAt(i, true);
        continue;
      }
      sizeCheck = true;
    } else if (mediaClass == CFileInfo::eMediaVideo) {
      sizeCheck = true;
    } else if (mediaClass == CFileInfo::eMediaPicture) {
      const std::wstring path = PathOf(*record);
      // The message shows just the last folder and the file name: "C:\Pics\Rome\a.jpg" becomes
      // "Rome\a.jpg". A file directly on a drive, "C:\a.jpg", keeps the drive as its folder.
      const size_t slash = path.find_last_of(L"\\/");
      std::wstring folder = slash == std::wstring::npos ? std::wstring() : path.substr(0, slash);
      const size_t parent = folder.find_last_of(L"\\/");
      if (parent != std::wstring::npos) folder = folder.substr(parent + 1);
      pictures.push_back(folder + L"\\" + FileNameOf(path));
      RemoveEntryAt(i, true);
      continue;
    }
    if (sizeCheck && m_bLargeFileQuestion) {
      WIN32_FIND_DATAW data{};
      const std::wstring path = PathOf(*record);
      // A file that cannot be found brings up no question and stays in the list.
      if (FindFile(path, data)) {
        const uint64_t bytes = (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
        if (bytes >= kLargeFile) {
          std::wstring text = L"Sie haben die Datei \"" + DisplayName(*record) +
                              L"\" zum Hochladen ins Online Album ausgew\u00e4hlt. Die Datei ist gro\u00df (" +
                              zomra::FormatByteSize(bytes) +
                              L") und das Hochladen kann je nach der Internetverbindung sehr lange dauern.\n\n "
                              L"Wollen Sie wirklich diese Datei nochladen?";  // 59920
          // The second button is the default, so pressing Enter straight away answers No and takes
          // the large file out. Anything but an explicit Yes removes the entry.
          if (zomra::Ask(text, MB_YESNO | MB_DEFBUTTON2 | MB_ICONQUESTION, nullptr) != IDYES) RemoveEntryAt(i, true);
        }
      }
    }
  }
  // This message does not depend on showMessages: removed pictures are reported even in a run that
  // is otherwise silent.
  if (!pictures.empty()) {
    const wchar_t* program = AfxGetAppName();
    std::wstring text = L"\"" + std::wstring(program != nullptr ? program : L"") +
                        L"\" kann keine Imagedateien zum Online Foto Album hochschicken. Dem zufolge "
                        L"werden nun folgende Imagedateien aus der Liste ausgenommen:\n\n";  // 64514
    // The entries were visited from the last; the message lists them in order.
    for (auto it = pictures.rbegin(); it != pictures.rend(); ++it) text += L"\"" + *it + L"\"\n";
    zomra::ShowText(text, MB_ICONERROR, nullptr);
  }
  // Removals may have changed the mix of media, so the next AlbumKind call has to count anew.
  m_nAlbumKind = 0;
}

std::wstring zomra::FormatByteSize(uint64_t bytes) {
  static const wchar_t* const kUnits[] = {L"Bytes",  L"KBytes", L"MBytes", L"GBytes",
                                          L"TBytes", L"PBytes", L"EBytes"};
  uint64_t value = bytes, remainder = 0;
  int divisions = 0;
  // The comparison is strict, so 1024 stays "1024.00 Bytes". For 1536 one division leaves 1 with
  // remainder 512, and 512 * 100 / 1024 gives "1.50 KBytes"; the hundredths are cut off, not
  // rounded.
  while (value > 1024 && divisions < 6) {
    remainder = value % 1024;
    value /= 1024;
    ++divisions;
  }
  wchar_t text[64];
  std::swprintf(text, 64, L"%u.%02u %ls", static_cast<unsigned>(value), static_cast<unsigned>(remainder * 100 / 1024),
                kUnits[divisions]);
  return text;
}

namespace {

// Asks twice: first without a buffer for the size, then with one of exactly that size. A failure
// in either call gives an empty string, which callers cannot tell from an empty text.
std::wstring AskText(IOvZomraCB_AlbumEx* album, LONG index, LONG kind) {
  UINT size = 0;
  if (album->Zomra_GetFileInformation(0, index, kind, nullptr, &size) < 0 || size == 0) return std::wstring();
  std::u16string text(size, u'\0');
  if (album->Zomra_GetFileInformation(0, index, kind, text.data(), &size) < 0) return std::wstring();
  std::wstring out;
  for (char16_t c : text) {
    if (c == 0) break;
    out += static_cast<wchar_t>(c);
  }
  return out;
}

void CopyText(char16_t* target, size_t capacity, const std::wstring& text) {
  // One unit is kept for the terminator, so longer text is cut to capacity - 1. The capacity must
  // be at least 1, because 0 would wrap around to a huge number.
  const size_t n = std::min(text.size(), capacity - 1);
  for (size_t i = 0; i < n; ++i) target[i] = static_cast<char16_t>(text[i]);
  target[n] = 0;
}

}  // namespace

int zomra::UploadPlaylistAlbum(IOvZomra_Session* session, CZomraPlaylist& list, LONG* error) {
  // Ends the upload with -1 and passes on the low 16 bits of the result, so 0x80070005 would be
  // reported as 5.
  auto failure = [&](HRESULT hr) {
    if (error != nullptr) *error = hr < 0 ? (hr & 0xFFFF) : 0;
    return -1;
  };
  if (session == nullptr) return failure(ZomraFailure(kZomraErrNotSignedIn));
  IOvZomraCB_AlbumEx* album = list.AlbumCallback();
  UINT size = 0;
  album->GetAlbumName(0, nullptr, &size);
  // The list is questioned through its own callbacks, size first and text second. The buffer
  // starts out zeroed, so the loop below yields an empty name if nothing was written.
  std::u16string nameBuffer(size + 1, u'\0');
  album->GetAlbumName(0, reinterpret_cast<LPWSTR>(nameBuffer.data()), &size);
  std::wstring name;
  for (char16_t c : nameBuffer) {
    if (c == 0) break;
    name += static_cast<wchar_t>(c);
  }
  if (name.empty()) name = L"Playliste";
  LONG count = 0;
  album->GetFileCount(0, &count);
  int32_t kind = 0;
  UINT kindSize = 4;
  list.TagsCallback()->GetTagValue(0, 0, 2, &kind, &kindSize);

  // The album goes into the account's first folder, or a new one.
  LONG folderId = 0, folders = 0;
  if (session->GetFolderCount(&folders) >= 0 && folders > 0) {
    TZomraFolderRecord folder{};
    folder.size = sizeof(folder);
    if (session->GetFolder(1, &folder) >= 0) folderId = folder.folderId;
  }
  // Reached both when the account has no folder and when reading the first one failed; 0 serves as
  // "no folder found". The id of a new folder is read back from the record passed to CreateFolder.
  if (folderId == 0) {
    TZomraFolderRecord folder{};
    folder.size = sizeof(folder);
    CopyText(folder.name, 30, name.substr(0, 29));
    const HRESULT hr = session->CreateFolder(&folder);
    if (hr < 0) return failure(hr);
    folderId = folder.folderId;
  }
  TZomraAlbumRecord record{};
  record.size = sizeof(record);
  record.folderId = folderId;
  CopyText(record.name, 30, name.substr(0, 28));
  // The album's kinds: 1 photo, 3 audio, 2 video; a mixed album all three.
  int slot = 0;
  // The slots are filled without gaps, and unused ones stay 0. A mixed album gets 1, 3, 2 in that
  // order, an audio album just 3: these numbers differ from those of AlbumKind, where audio is 4.
  if (kind == 1 || kind == 8) record.mediaKinds[slot++] = 1;
  if (kind == 4 || kind == 8) record.mediaKinds[slot++] = 3;
  if (kind == 2 || kind == 8) record.mediaKinds[slot++] = 2;
  const HRESULT made = session->CreateAlbum(&record);
  if (made < 0) return failure(made);

  int sent = 0;
  HRESULT last = S_OK;
  for (LONG i = 0; i < count; ++i) {
    int32_t type = 0;
    UINT typeSize = 4;
    album->Zomra_GetFileInformation(0, i, 8, &type, &typeSize);
    TZomraFileRequest request{};
    request.size = sizeof(request);
    request.kind = type == 2 ? 2 : type == 4 ? 4 : type == 9 ? 9 : 0;
    TZomraFilePath path{};
    path.size = sizeof(path);
    // Entries without a path are skipped and not counted as sent. That covers pictures, whose
    // request kind stays 0 and is refused by FilePath, and audio that could not be converted.
    if (album->GetFilePath(0, i, &request, 0, 0, &path) < 0) continue;
    std::wstring local;
    for (char16_t c : path.path) {
      if (c == 0) break;
      local += static_cast<wchar_t>(c);
    }
    TZomraMediaRecord media{};
    media.size = sizeof(media);
    CopyText(media.fileName, 100, AskText(album, i, 0));
    CopyText(media.comment, 255, AskText(album, i, 7));
    media.kind = type == 2 ? 2 : type == 1 ? 1 : 4;
    media.uploadMark = 88;
    // A failed upload does not end the loop; the remaining entries are still tried, and only
    // successes are counted.
    last = session->UploadMedia(record.albumId, local.c_str(), &media);
    if (last >= 0) ++sent;
  }
  // Reports the outcome of the last upload attempted, since each one overwrites the result before
  // it. A return of 0 means that the album was made but no file went up, unlike the -1 of the
  // early exits.
  if (error != nullptr) *error = last < 0 ? (last & 0xFFFF) : 0;
  return sent;
}
