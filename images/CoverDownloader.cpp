/*
 * Turns a record's artist, album and title into a query, fetches the service's XML answer and then
 * the picture it names, and tells the listeners how far it got. Everything runs synchronously on
 * the thread that calls Run, so listeners are called there too; the cancel flag is atomic and may
 * be set from another thread. Two temporary files are involved: the answer, which Run deletes
 * before it returns, and the picture, whose path the object keeps until it is replaced or the
 * object is destroyed. The service source is shared by the whole program and guarded by a mutex.
 */
#include "images/CoverDownloader.h"

#include <cwctype>
#include <mutex>
#include <string>
#include <vector>

#include "foundation/TextCase.h"
#include "images/CoverImaging.h"
#include "online/transfer/OrvelHttpTransfer.h"
#include "platform/win32/base/Text.h"
#include "platform/win32/files/FileApi.h"
#include "platform/win32/files/FileSystem.h"
#include "platform/win32/process/Processes.h"
#include "platform/win32/system/Time.h"
#include "platform/wininet/WinInet.h"
#include "playlists/MsXmlManager.h"

namespace {

// An answer is a few lines of XML.
constexpr std::uint64_t kMaxAnswerBytes = 1u << 20;

// Guards g_service, and is held just long enough to copy or swap the pointer.
std::mutex g_serviceLock;
CCoverDownloader::ServiceSource g_service = nullptr;

std::wstring Lower(const std::wstring& text) { return sonvera::text::Lower(text); }

std::wstring Trim(const std::wstring& text) {
  const size_t a = text.find_first_not_of(L" \t\r\n");
  // Text of nothing but blanks ends here; the subtraction below relies on both positions being
  // valid.
  if (a == std::wstring::npos) return {};
  const size_t b = text.find_last_not_of(L" \t\r\n");
  return text.substr(a, b - a + 1);
}

// Percent-encoding of a query value: its UTF-8 bytes, unreserved characters
// as they are.
std::wstring Encode(const std::wstring& value) {
  const std::string utf8 = sonvera::win32::WideToUtf8(value);
  std::wstring out;
  static const wchar_t kHex[] = L"0123456789ABCDEF";
  // The bytes must be unsigned: a negative char would give a negative index into kHex. An é
  // becomes the UTF-8 bytes C3 A9 and comes out as %C3%A9; a space comes out as %20, not as a plus
  // sign.
  for (unsigned char c : utf8) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
        c == '.' || c == '~') {
      out += static_cast<wchar_t>(c);
    } else {
      out += L'%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

bool ReadFileBytes(const std::wstring& path, std::vector<BYTE>& bytes, std::uint64_t maxBytes) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  LARGE_INTEGER size{};
  // The size is checked before the buffer is allocated, so a huge file costs no memory. The cast
  // to DWORD further down relies on callers passing a limit below 4 GiB.
  bool ok = GetFileSizeEx(file, &size) != 0 && size.QuadPart >= 0 &&
            static_cast<std::uint64_t>(size.QuadPart) <= maxBytes;
  if (ok) {
    bytes.resize(static_cast<size_t>(size.QuadPart));
    DWORD read = 0;
    // An empty file counts as a successful read with no bytes; a short read counts as a failure.
    ok = bytes.empty() ||
         (ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr) != 0 && read == bytes.size());
  }
  CloseHandle(file);
  return ok;
}

// The path of an address without its query and fragment.
std::wstring PathOf(const std::wstring& url) {
  const size_t scheme = url.find(L"://");
  if (scheme == std::wstring::npos) return {};
  const size_t slash = url.find(L'/', scheme + 3);
  if (slash == std::wstring::npos) return {};
  const size_t end = url.find_first_of(L"?#", slash);
  return url.substr(slash, end == std::wstring::npos ? std::wstring::npos : end - slash);
}

// The picture files a lookup takes.
const std::vector<std::wstring>& PictureExtensions() {
  static const std::vector<std::wstring> known{L".jpg", L".jpeg", L".png", L".gif", L".bmp"};
  return known;
}

// One fetch of the lookup: at most `maxBytes`, given up after 30 s of
// silence or on the lookup's cancel flag.
bool Fetch(const std::wstring& url, const std::wstring& path, std::uint64_t maxBytes,
           const std::atomic<bool>& cancel, bool picture) {
  SHttpFetchLimits limits;
  limits.maxBytes = maxBytes;
  limits.timeoutMs = 30000;
  limits.cancel = &cancel;
  if (picture) limits.extensions = PictureExtensions();
  COrvelHttpTransfer transfer;
  return transfer.Fetch(url.c_str(), path, limits) == EHttpFetch::ok;
}

}  // namespace

// ---------------------------------------------------------------- fetching

namespace covers {

std::wstring MakeTemporaryFile(const wchar_t* extension) {
  wchar_t folder[MAX_PATH + 1] = {};
  const DWORD length = GetTempPathW(MAX_PATH, folder);
  // On a buffer that is too small the call returns the length it needs, not zero, hence the second
  // test.
  if (length == 0 || length > MAX_PATH) return {};
  static std::atomic<unsigned> counter{0};
  for (int attempt = 0; attempt < 100; ++attempt) {
    wchar_t name[64] = {};
    // The process id separates running instances, and the counter separates calls within the same
    // tick. The mask keeps the last part at four hex digits, so names can repeat after 65536
    // values.
    std::swprintf(name, 64, L"OvCover%08lX%04X", static_cast<unsigned long>(GetCurrentProcessId()),
                  (counter.fetch_add(1) + static_cast<unsigned>(GetTickCount())) & 0xFFFF);
    std::wstring path = std::wstring(folder) + name + (extension != nullptr ? extension : L"");
    // CREATE_NEW fails when the file exists, so testing and claiming the name is one step. Any
    // other failure, such as a folder that can't be written to, also uses up the 100 attempts and
    // ends in an empty path.
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) continue;
    CloseHandle(file);
    return path;
  }
  return {};
}

}  // namespace covers

// ---------------------------------------------------------------- the answer

IMsXmlElement* CCoverDownloader::CResult::GetChild(const OvOSAL::OvString& name) {
  // The returned pointers are to members of this object, so it must outlive the reader that fills
  // them.
  if (name.CompareNoCase(L"cover") == 0) return &cover;
  if (name.CompareNoCase(L"url") == 0) return &url;
  return nullptr;
}

bool CCoverDownloader::CResult::WriteChildren() { return WriteChild(cover) && WriteChild(url); }

// ---------------------------------------------------------------- the downloader

CCoverDownloader::CCoverDownloader(const CFileInfo& record) : m_record(record) {}

CCoverDownloader::~CCoverDownloader() {
  if (!m_picturePath.empty()) DeleteFileW(m_picturePath.c_str());
}

LONG CCoverDownloader::AddRef() { return ++m_lRefs; }

LONG CCoverDownloader::Release() {
  // The count starts at 1 for the creator. The result is kept in a local because the members are
  // gone after the delete.
  const LONG left = --m_lRefs;
  if (left == 0) delete this;
  return left;
}

// Hands back the previous source so that a caller can restore it.
CCoverDownloader::ServiceSource CCoverDownloader::SetServiceSource(ServiceSource source) {
  std::lock_guard<std::mutex> lock(g_serviceLock);
  const ServiceSource before = g_service;
  g_service = source;
  return before;
}

SCoverService CCoverDownloader::GetService() {
  ServiceSource source = nullptr;
  {
    std::lock_guard<std::mutex> lock(g_serviceLock);
    source = g_service;
  }
  // Called after the lock is released, so a source may itself call SetServiceSource without
  // deadlocking.
  return source != nullptr ? source() : SCoverService{};
}

bool CCoverDownloader::IsFetchableURL(const std::wstring& url) { return COrvelHttpTransfer::IsWebAddress(url); }

std::wstring CCoverDownloader::PictureExtensionOf(const std::wstring& url) {
  const std::wstring path = Lower(PathOf(url));
  const size_t dot = path.rfind(L'.');
  // A slash after the last dot means the dot belongs to a folder: "/v1.2/front" has no extension,
  // while "/img/Front.JPG" gives ".jpg".
  if (dot == std::wstring::npos || path.find(L'/', dot) != std::wstring::npos) return {};
  const std::wstring extension = path.substr(dot);
  for (const std::wstring& known : PictureExtensions())
    if (extension == known) return extension;
  return {};
}

bool CCoverDownloader::BuildQueryURL(const CFileInfo& record, const SCoverService& service, std::wstring& url) {
  // Cleared first, so the caller never sees an old query after a false return.
  url.clear();
  const std::wstring base = Trim(service.address);
  if (!IsFetchableURL(base)) return false;
  const std::wstring artist = Trim(static_cast<const wchar_t*>(record.GetArtist()));
  const std::wstring album = Trim(static_cast<const wchar_t*>(record.GetAlbum()));
  const std::wstring title = Trim(static_cast<const wchar_t*>(record.GetTitle()));
  if (artist.empty() || (album.empty() && title.empty())) return false;
  std::wstring query = base;
  const bool hasQuery = base.find(L'?') != std::wstring::npos;
  // A base that already carries a query is continued with "&"; otherwise the first parameter gets
  // the "?" and the later ones "&".
  bool first = !hasQuery;
  auto add = [&](const wchar_t* key, const std::wstring& value) {
    query += first ? L'?' : L'&';
    first = false;
    query += key;
    query += L'=';
    query += Encode(value);
  };
  add(L"artist", artist);
  if (!album.empty()) add(L"album", album);
  if (!title.empty()) add(L"track", title);
  // The limit in whole MiB: 0xA00000 is 10485760, and shifted right by 20 bits that is 10.
  add(L"max_filesize", std::to_wstring(kMaxCoverBytes >> 20));
  add(L"lang", service.language.empty() ? std::wstring(L"DefaultLanguage") : service.language);
  url = query;
  return true;
}

void CCoverDownloader::Report(int status) {
  CGuardedWalk walk(*this);
  for (ICoverDownloaderEvents* listener : walk) listener->OnStatus(status);
}

void CCoverDownloader::TellCoverFile(const std::wstring& path) {
  CGuardedWalk walk(*this);
  for (ICoverDownloaderEvents* listener : walk) listener->OnCoverFile(path);
}

void CCoverDownloader::TellShopURL(const std::wstring& url) {
  CGuardedWalk walk(*this);
  for (ICoverDownloaderEvents* listener : walk) listener->OnShopURL(url);
}

void CCoverDownloader::Run() {
  if (InternetGetConnectedState(nullptr, 0) == FALSE) {
    Report(eOffline);
    return;
  }
  Report(eSearching);
  std::wstring query;
  // A cancel noticed here still ends with eNoCover; one noticed after the fetch has begun ends
  // without a further status.
  if (!BuildQueryURL(m_record, GetService(), query) || IsCancelled()) {
    Report(eNoCover);
    return;
  }
  const std::wstring answer = covers::MakeTemporaryFile(L".xml");
  if (answer.empty()) {
    Report(eNoCover);
    return;
  }
  if (Fetch(query, answer, kMaxAnswerBytes, m_bCancel, false)) {
    Report(eLoading);
    // ParseAnswer reports eDone itself, so only its failure is left to report here.
    if (!ParseAnswer(answer) && !IsCancelled()) Report(eNoCover);
  } else if (!IsCancelled()) {
    Report(eNoCover);
  }
  DeleteFileW(answer.c_str());
}

// Works through the answer in order: read the XML, tell the page, fetch the picture, decode it,
// hand it on. A false return can therefore follow a page address that listeners have already
// received.
bool CCoverDownloader::ParseAnswer(const std::wstring& answerFile) {
  if (IsCancelled()) return false;
  CResult result;
  {
    // The inner scope destroys the reader before the result is used, and so before Run deletes the
    // answer file.
    CMsXmlManager reader;
    // What was read before an element the answer does not know still counts.
    reader.Load(answerFile.c_str(), &result);
  }
  if (!result.IsTaken()) return false;
  m_pictureUrl = Trim(static_cast<const wchar_t*>(result.cover.GetText()));
  m_pageUrl = Trim(static_cast<const wchar_t*>(result.url.GetText()));
  if (m_pictureUrl.empty() || m_pageUrl.empty()) return false;
  TellShopURL(m_pageUrl);
  if (IsCancelled()) return false;
  // Checked before any file is made, because the extension also names the temporary file.
  const std::wstring extension = PictureExtensionOf(m_pictureUrl);
  if (extension.empty() || !IsFetchableURL(m_pictureUrl)) return false;
  const std::wstring picture = covers::MakeTemporaryFile(extension.c_str());
  if (picture.empty()) return false;
  if (!Fetch(m_pictureUrl, picture, kMaxCoverBytes, m_bCancel, true)) {
    DeleteFileW(picture.c_str());
    return false;
  }
  // Only a picture that decodes is handed on.
  std::vector<BYTE> bytes;
  COV_DIB decoded;
  if (!ReadFileBytes(picture, bytes, kMaxCoverBytes) || bytes.empty() ||
      !covers::DecodePicture(bytes.data(), bytes.size(), decoded)) {
    DeleteFileW(picture.c_str());
    return false;
  }
  // The earlier picture goes only once the new one has decoded, so a failed call leaves
  // m_picturePath and its file as they were.
  if (!m_picturePath.empty()) DeleteFileW(m_picturePath.c_str());
  m_picturePath = picture;
  // The path first: a listener that takes the status on another thread
  // finds the file at once.
  TellCoverFile(m_picturePath);
  Report(eDone);
  return true;
}
