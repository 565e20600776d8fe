// The client instance: account checks, the signed-in session and its
// requests to the album service over HTTP(S) through libcurl.

#include "platform/outside/OrvelZomra/OrvelZomra.h"

#include <curl/curl.h>
#include <dlfcn.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <unistd.h>
#include <cerrno>
#include <fcntl.h>
#include <stdio.h>
#include <vector>

#include "platform/outside/OrvelZomra/Protocol.h"
#include "platform/win32/base/Text.h"
#include "platform/win32/files/PathMapping.h"

namespace orvelzomra {
namespace {

namespace fs = std::filesystem;
using sonvera::win32::Utf16ToWide;
using sonvera::win32::WideToUtf16;
using Params = std::vector<std::pair<std::string, std::string>>;

// Shown as the service's display text in RunAction, as text 3 of the account request and as the
// menu caption. It is wide and goes through WideToUtf16 wherever a record's 16-bit field takes it.
constexpr wchar_t kCaption[] = L"Mein Online Album";
constexpr char kUnreachableText[] = "Der Online-Dienst ist nicht erreichbar.";

// Null becomes an empty string, so optional arguments such as serviceText need no check of their
// own; SignInAt later refuses an empty address, login or password.
std::string Utf8(const wchar_t* text) {
  return text == nullptr ? std::string() : Utf16ToUtf8(WideToUtf16(text));
}

// The conversion's result is not passed on; DownloadMedia, which must know whether a name
// converted, calls Utf8ToUtf16 itself.
std::u16string Utf16(const std::string& utf8) {
  std::u16string out;
  Utf8ToUtf16(utf8, out);
  return out;
}

// N is deduced from the field, so a wrong capacity cannot be passed. At most N - 1 units are
// copied: "abcdef" into a field of 4 becomes "abc" and a zero.
template <size_t N>
void CopyText(char16_t (&field)[N], std::u16string_view text) {
  const size_t n = std::min(text.size(), N - 1);
  std::copy_n(text.data(), n, field);
  // The whole rest is zeroed and not just one unit, so nothing of an earlier, longer text stays
  // behind in a record that the caller had filled before.
  std::fill(field + n, field + N, u'\0');
}

// The search ends at N as well as at a zero, so a field filled to its last unit without a
// terminator is still read within its bounds.
template <size_t N>
std::u16string TextOf(const char16_t (&field)[N]) {
  size_t n = 0;
  while (n < N && field[n] != 0) ++n;
  return std::u16string(field, n);
}

// A null buffer or a capacity of 0 makes this a no-op, which lets callers leave out an optional
// text. Longer text is cut silently: capacity 5 and "abcdefg" give "abcd" and the terminator.
void CopyWide(LPWSTR buffer, LONG capacity, const std::wstring& text) {
  if (buffer == nullptr || capacity <= 0) return;
  const size_t n = std::min(text.size(), static_cast<size_t>(capacity - 1));
  std::copy_n(text.data(), n, buffer);
  buffer[n] = 0;
}

// The folder this library was loaded from.
std::string LibraryFolder() {
  Dl_info info{};
  // dladdr looks up the module that holds this very function, which gives the library's own path
  // and not that of the program that loaded it.
  if (dladdr(reinterpret_cast<void*>(&LibraryFolder), &info) == 0 || info.dli_fname == nullptr) return {};
  std::error_code ec;
  fs::path path = fs::canonical(info.dli_fname, ec);
  return ec ? std::string() : path.parent_path().string();
}

// Works on ASCII letters only and without the locale, so UTF-8 bytes above 0x7F pass through
// unchanged.
std::string LowerAscii(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

// The end also loses CR and LF: header lines arrive with both, and getline leaves the CR of a file
// with Windows line ends.
std::string Trim(std::string s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n')) s.pop_back();
  size_t a = 0;
  while (a < s.size() && (s[a] == ' ' || s[a] == '\t')) ++a;
  return s.substr(a);
}

// The service address of the installation: "ServiceAddress" of section
// "orvelzomra-overrides" in install.cfg beside the library (any case of
// the file name), empty when not set.
std::string InstalledServiceAddress() {
  const std::string folder = LibraryFolder();
  if (folder.empty()) return {};
  std::error_code ec;
  // The folder is searched entry by entry because the host's file names may differ in case. A
  // folder that cannot be opened gives an empty iteration through ec, hence an empty result.
  for (const auto& entry : fs::directory_iterator(folder, ec)) {
    if (LowerAscii(entry.path().filename().string()) != "install.cfg") continue;
    std::ifstream in(entry.path());
    std::string line, section;
    const std::string wantSection = LowerAscii(Utf8(kOrvelZomraOverrides));
    const std::string wantKey = LowerAscii(Utf8(kOrvelZomraServiceKey));
    while (std::getline(in, line)) {
      line = Trim(line);
      if (line.empty() || line[0] == ';' || line[0] == '#') continue;
      // The line is not empty here, and a lone "[" fails the test for "]", so the line has at
      // least two characters and size() - 2 cannot wrap around.
      if (line.front() == '[' && line.back() == ']') {
        section = LowerAscii(Trim(line.substr(1, line.size() - 2)));
        continue;
      }
      const size_t eq = line.find('=');
      // Section and key are compared in lower case, while the value keeps its case. The split is
      // at the first '=', so "Key = a=b" yields "a=b"; the first match ends the search.
      if (section == wantSection && eq != std::string::npos && LowerAscii(Trim(line.substr(0, eq))) == wantKey)
        return Trim(line.substr(eq + 1));
    }
  }
  return {};
}

// An address the library may talk to: http or https, without trailing '/'.
std::string UsableAddress(std::string address) {
  // Only the scheme test uses the lower-case copy; the address is returned in its own case.
  // Trailing slashes must go because callers append "/" and a command.
  const std::string lower = LowerAscii(address);
  if (lower.rfind("http://", 0) != 0 && lower.rfind("https://", 0) != 0) return {};
  while (!address.empty() && address.back() == '/') address.pop_back();
  return address;
}

// The installed address wins over the one the caller gives; one with another scheme counts as not
// set. The file is read again on each call, so a changed entry counts from the next sign-in.
std::string ServiceAddress(const std::string& given) {
  std::string address = UsableAddress(InstalledServiceAddress());
  return address.empty() ? UsableAddress(given) : address;
}

// curl_global_init is not thread safe in every build of libcurl, so call_once makes other threads
// with a first request wait until one of them has finished it.
void EnsureCurl() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// One request's outcome.
struct Exchange {
  // Tells that the transfer ran to its end, whatever the status: a complete 404 answer is
  // connected too. It stays false when curl gives no handle.
  bool connected = false;
  // Stays 0 as long as no response has arrived; FailFrom treats that like a lost connection.
  long status = 0;
  std::string body;  // the reply (not for bodies written into a file)
  // A header that occurs twice keeps its last value.
  std::map<std::string, std::string> headers;  // names lower case
  // Set when OnProgress asked for the stop, which lets DownloadMedia report a cancellation apart
  // from a broken connection.
  bool aborted = false;
};

// Counts the sign-outs: a transfer that began before the latest one is
// broken off, so that a sign-out (a closing window) never waits for a
// stuck request of another thread.
std::atomic<unsigned> g_signOuts{0};

// The state OnProgress works on during one transfer. curl keeps only a pointer to it, so it must
// live until curl_easy_perform returns.
struct Progress {
  // Borrowed from Instance::m_progress. The instance's mutex is held during the transfer, so Login
  // and Logout cannot release the sink meanwhile.
  IOvZomraCB_SyncInfo* sink = nullptr;
  // Filled in by Post and Get when they start; a value set by the caller would be overwritten.
  unsigned signOuts = 0;
  // -1 equals no percentage, so the first report goes out even when it is 0.
  int last = -1;
  bool upload = false;
  bool cancelled = false;
};

// What the header and body callbacks share for one exchange. Its pointers are borrowed and must
// stay valid until the transfer has ended.
struct Transfer {
  Exchange* exchange;
  std::ofstream* file = nullptr;  // the body goes here on status 200
  Progress* progress = nullptr;
  const std::string* upload = nullptr;
  size_t uploaded = 0;
  bool tooLong = false;
};

// curl hands over one complete header line per call, without a terminating zero, so the length
// comes from size * count. Returning another number would make curl fail the transfer.
size_t OnHeader(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  std::string line(data, size * count);
  // Each status line opens a new header block, as after a redirect or an interim answer. Clearing
  // here keeps only the last block, so a header of an earlier answer cannot count for the final
  // one.
  if (line.rfind("HTTP/", 0) == 0) t->exchange->headers.clear();
  const size_t colon = line.find(':');
  if (colon != std::string::npos)
    t->exchange->headers[LowerAscii(Trim(line.substr(0, colon)))] = Trim(line.substr(colon + 1));
  return size * count;
}

size_t OnBody(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  const size_t n = size * count;
  // Headers arrive before the body, so the choice is settled by the first piece. A reply without
  // the name header goes to memory even when a file is given, where FailFrom can read the
  // service's error from it.
  if (t->file != nullptr && t->exchange->headers.count("x-zomra-name") != 0) {
    t->file->write(data, static_cast<std::streamsize>(n));
    // Any number other than n makes curl break off with a write error, so a full disk ends the
    // download at once.
    return t->file->good() ? n : 0;
  }
  // Tested before appending, so the body in memory never grows past kMaxReplyBytes; a reply of
  // exactly that size still passes. Bodies written into a file are not bound by it.
  if (t->exchange->body.size() + n > kMaxReplyBytes) {
    t->tooLong = true;
    return 0;
  }
  t->exchange->body.append(data, n);
  return n;
}

// curl calls this again and again during a transfer, also while no bytes move; a result other than
// 0 aborts it.
int OnProgress(void* user, curl_off_t dlTotal, curl_off_t dlNow, curl_off_t ulTotal, curl_off_t ulNow) {
  auto* p = static_cast<Progress*>(user);
  if (p == nullptr) return 0;
  // Comes before the sink test so that transfers without a sink end on a sign-out too. A transfer
  // begun at count 3 stops at the first call after the count became 4; testing for inequality also
  // survives a wrap of the counter.
  if (g_signOuts.load() != p->signOuts) {
    p->cancelled = true;
    return 1;
  }
  if (p->sink == nullptr) return 0;
  const curl_off_t total = p->upload ? ulTotal : dlTotal, now = p->upload ? ulNow : dlNow;
  // The total is 0 while the size is unknown; without this return the division below would be by
  // zero.
  if (total <= 0) return 0;
  // 512 of 2048 bytes give 25; the upper bound is 100.
  const int percent = static_cast<int>(std::min<curl_off_t>(100, now * 100 / total));
  // curl calls far more often than the percentage changes, so an unchanged value is not reported
  // again.
  if (percent == p->last) return 0;
  p->last = percent;
  // A negative result from the sink cancels the transfer. The call runs on the requesting thread
  // with the instance's mutex held, so the sink must not call a method that locks it from here.
  if (p->sink->ReportProgress(percent & 0xFF, 0) < 0) {
    p->cancelled = true;
    return 1;
  }
  return 0;
}

// The options every exchange with the service takes: its address, plain
// and secure http only, certificates checked, the answer's header and body
// into `transfer`.
void SetCommonOptions(CURL* curl, const std::string& url, Transfer& transfer) {
  // curl copies the address, but keeps the pointer to transfer set further down, so transfer has
  // to outlive curl_easy_perform.
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  // Keeps libcurl from using signals for its timeouts, which would disturb a program with several
  // threads.
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_USERAGENT, "OrvelZomra/1");
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, 15L);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
  // 2 demands that the certificate's name matches the host, in addition to the valid chain
  // VERIFYPEER asks for.
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, OnHeader);
  curl_easy_setopt(curl, CURLOPT_HEADERDATA, &transfer);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, OnBody);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);
}

// POSTs `body` to `url`; a body file receives the reply when the service
// answers with a medium ("X-Zomra-Name").
Exchange Post(const std::string& url, const std::string& token, const std::string& body, const char* contentType,
              std::ofstream* file = nullptr, Progress* progress = nullptr) {
  EnsureCurl();
  Exchange exchange;
  CURL* curl = curl_easy_init();
  // The untouched Exchange has connected false, so callers report this like an unreachable
  // service.
  if (curl == nullptr) return exchange;
  // Requests without a reporter get a record as well, since OnProgress can notice a sign-out only
  // through one.
  Progress quiet;
  if (progress == nullptr) progress = &quiet;
  // Taken at the start, so only later sign-outs break this transfer off. Logout raises the count
  // before it sends its own request, which therefore starts with the new count and is not stopped
  // by it.
  progress->signOuts = g_signOuts.load();
  Transfer transfer{&exchange, file, progress};
  curl_slist* headers = nullptr;
  headers = curl_slist_append(headers, (std::string("Content-Type: ") + contentType).c_str());
  // An empty Expect removes the header curl would add to larger bodies, so an upload does not wait
  // for an interim answer first.
  headers = curl_slist_append(headers, "Expect:");
  // The token becomes part of a header line; SignInAt refuses one with CR or LF, which would start
  // further header lines. The sign-in request itself has no token yet.
  if (!token.empty()) headers = curl_slist_append(headers, ("X-Zomra-Session: " + token).c_str());
  SetCommonOptions(curl, url, transfer);
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
  curl_easy_setopt(curl, CURLOPT_POST, 1L);
  // curl does not copy the body, so it must stay unchanged until the transfer ends. The explicit
  // size on the next line lets media data contain zero bytes.
  curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.data());
  curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
  // A transfer that moves nothing for a minute has broken off.
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
  // Unlike Get, there is no limit on the whole duration: a large medium may take as long as it
  // needs while bytes keep moving.
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, 60L);
  // Without this curl never calls the progress function, and neither reports nor sign-outs would
  // work.
  curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, OnProgress);
  curl_easy_setopt(curl, CURLOPT_XFERINFODATA, progress);
  const CURLcode result = curl_easy_perform(curl);
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &exchange.status);
  exchange.connected = result == CURLE_OK && !transfer.tooLong;
  exchange.aborted = progress->cancelled;
  // curl uses the header list without copying it, so it may be freed only after the transfer.
  curl_slist_free_all(headers);
  curl_easy_cleanup(curl);
  return exchange;
}

// GETs a small file (the providers' settings) into `body`; false when the
// connection fails, the answer is not 200 or the body is over the limit.
bool Get(const std::string& url, std::string& body) {
  EnsureCurl();
  Exchange exchange;
  CURL* curl = curl_easy_init();
  if (curl == nullptr) return false;
  Progress quiet;
  quiet.signOuts = g_signOuts.load();
  Transfer transfer{&exchange, nullptr, &quiet};
  SetCommonOptions(curl, url, transfer);
  // Redirects are followed here, up to five and only to http or https. Post follows none, so a
  // redirect status there counts as a failed request.
  curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 5L);
  curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
  curl_easy_setopt(curl, CURLOPT_TIMEOUT, 60L);
  // A sign-out breaks the download off.
  curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, OnProgress);
  curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &quiet);
  const CURLcode result = curl_easy_perform(curl);
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &exchange.status);
  curl_easy_cleanup(curl);
  // Every cause of failure ends in the same false, and the caller's body is left as it was.
  if (result != CURLE_OK || transfer.tooLong || quiet.cancelled || exchange.status != 200) return false;
  body = std::move(exchange.body);
  return true;
}

// Action 5: the providers' settings file, from where the program's
// settings-download callback says into its local file (written beside it
// and renamed over it, so a failed download leaves an existing file as it
// was). E_NOTIMPL when the program has no such download (no link), the
// local-file failure when it cannot be written, unreachable when the
// download fails.
HRESULT DownloadSettings(IUnknown* callback) {
  IOvZomraCB_TessardDownload* sink = nullptr;
  if (callback == nullptr ||
      callback->QueryInterface(IID_IOvZomraCB_TessardDownload, reinterpret_cast<void**>(&sink)) < 0 ||
      sink == nullptr)
    return E_NOTIMPL;
  // The record is zeroed and the field named reserved gets the record's size before the callback
  // sees it.
  auto record = std::make_unique<TZomraSettingsDownload>();
  std::memset(record.get(), 0, sizeof(*record));
  record->reserved = static_cast<int32_t>(sizeof(TZomraSettingsDownload));
  const HRESULT asked = sink->GetSettingsDownload(record.get());
  sink->Release();
  // Only S_OK counts as an offered download; any other success code is treated like none.
  if (asked != S_OK) return E_NOTIMPL;
  // A link with another scheme comes back empty here and ends as unreachable, before the local
  // path is even looked at.
  const std::string link = UsableAddress(Utf16ToUtf8(
      ReadPackedText<sizeof(TZomraSettingsDownload::link)>(record.get(), offsetof(TZomraSettingsDownload, link))));
  const std::wstring local = Utf16ToWide(ReadPackedText<sizeof(TZomraSettingsDownload::localFile)>(
      record.get(), offsetof(TZomraSettingsDownload, localFile)));
  std::string host;
  if (link.empty()) return ZomraFailure(kZomraErrUnreachable);
  if (local.empty() || !sonvera::win32::MapToHostPath(local, sonvera::win32::MapPurpose::Create, host))
    return ZomraFailure(kZomraErrLocalFile);
  // The body is complete in memory before a file is opened, so a failed download creates nothing
  // on disk.
  std::string body;
  if (!Get(link, body)) return ZomraFailure(kZomraErrUnreachable);
  // The temporary file lies in the target's own folder, so the rename stays within one directory
  // and replaces the old file in one step.
  const std::string temp = host + ".part";
  {
    std::ofstream file(temp, std::ios::binary | std::ios::trunc);
    file.write(body.data(), static_cast<std::streamsize>(body.size()));
    // Closing before the test flushes the buffer, so a disk that fills up at the last moment still
    // shows in the stream's state, along with a failed open or write.
    file.close();
    std::error_code ec;
    if (!file) {
      fs::remove(temp, ec);
      return ZomraFailure(kZomraErrLocalFile);
    }
    fs::rename(temp, host, ec);
    if (ec) {
      fs::remove(temp, ec);
      return ZomraFailure(kZomraErrLocalFile);
    }
  }
  return S_OK;
}

// Reads "1,2,4" into {1, 2, 4, 0, ...} and returns 3. Empty or non-numeric words are skipped, so
// "1,,x,4" gives {1, 4}; entries after the tenth are dropped.
int KindOfAlbumList(const std::string& list, int32_t (&kinds)[10]) {
  std::fill(std::begin(kinds), std::end(kinds), 0);
  int n = 0;
  size_t pos = 0;
  // Position size() is still allowed, as substr accepts it and returns an empty word. For "1,2"
  // pos goes 0, 2, 4, and 4 is past the size of 3, which ends the loop.
  while (pos <= list.size() && n < 10) {
    const size_t comma = std::min(list.find(',', pos), list.size());
    const std::string word = list.substr(pos, comma - pos);
    if (!word.empty() && word.size() < 4 && std::all_of(word.begin(), word.end(), ::isdigit))
      kinds[n++] = std::stoi(word);
    pos = comma + 1;
  }
  return n;
}

// The reverse of KindOfAlbumList: zeros mark unused places and are skipped wherever they stand, so
// {1, 0, 4, 0, ...} gives "1,4".
std::string KindList(const int32_t (&kinds)[10]) {
  std::string out;
  for (int32_t k : kinds) {
    if (k == 0) continue;
    if (!out.empty()) out.push_back(',');
    out += std::to_string(k);
  }
  return out;
}

// A missing or unreadable field yields 0, which callers cannot tell from a 0 that the service
// sent.
long long Number(const Fields& f, const char* key) {
  long long v = 0;
  return FieldNumber(f, key, v) ? v : 0;
}

void FillFolder(const Fields& f, TZomraFolderRecord& r) {
  // Clears everything the caller had in the record, so fields the service leaves out read as 0 or
  // empty. The size is set here and need not be filled in by the caller.
  std::memset(&r, 0, sizeof(r));
  r.size = sizeof(r);
  CopyText(r.name, Utf16(FieldText(f, "name")));
  r.folderId = static_cast<int32_t>(Number(f, "id"));
  CopyText(r.description, Utf16(FieldText(f, "description")));
  r.albumCount = static_cast<int32_t>(Number(f, "albums"));
}

void FillAlbum(const Fields& f, TZomraAlbumRecord& r) {
  std::memset(&r, 0, sizeof(r));
  r.size = sizeof(r);
  CopyText(r.name, Utf16(FieldText(f, "name")));
  r.albumId = static_cast<int32_t>(Number(f, "id"));
  r.folderId = static_cast<int32_t>(Number(f, "folder"));
  CopyText(r.description, Utf16(FieldText(f, "description")));
  KindOfAlbumList(FieldText(f, "kinds"), r.mediaKinds);
}

// Serves both the items of a media list and the head of a details reply, so both must use the same
// keys. Size and length are stored without the narrowing to 32 bits the other numbers get.
void FillMedia(const Fields& f, TZomraMediaRecord& r) {
  std::memset(&r, 0, sizeof(r));
  r.size = sizeof(r);
  CopyText(r.fileName, Utf16(FieldText(f, "name")));
  CopyText(r.comment, Utf16(FieldText(f, "comment")));
  r.mediaId = static_cast<int32_t>(Number(f, "id"));
  r.kind = static_cast<int32_t>(Number(f, "kind"));
  r.fileSize = Number(f, "size");
  r.playLength = Number(f, "length");
  r.width = static_cast<int32_t>(Number(f, "width"));
  r.height = static_cast<int32_t>(Number(f, "height"));
  r.audioBitRate = static_cast<int32_t>(Number(f, "bitrate"));
  r.channels = static_cast<int32_t>(Number(f, "channels"));
  r.sampleRate = static_cast<int32_t>(Number(f, "samplerate"));
  r.frameRate = static_cast<int32_t>(Number(f, "framerate"));
  r.videoBitRate = static_cast<int32_t>(Number(f, "videobitrate"));
}

// The media kind the library gives a file by its extension.
int KindOfFile(std::u16string name) {
  // The last dot counts and case does not: "a.b.MP3" gives "mp3" and so 2. Images are 1, video 4
  // and "iso" 5; a name without a dot or with another extension is 0.
  const size_t dot = name.rfind(u'.');
  std::string ext = dot == std::u16string::npos ? std::string() : LowerAscii(Utf16ToUtf8(name.substr(dot + 1)));
  for (const char* e : {"jpg", "jpeg", "png", "gif", "bmp", "tif", "tiff"})
    if (ext == e) return 1;
  for (const char* e : {"mp3", "ogg", "wav", "wma", "flac", "m4a"})
    if (ext == e) return 2;
  for (const char* e : {"wmv", "avi", "mpg", "mpeg", "mp4", "mkv", "mov"})
    if (ext == e) return 4;
  if (ext == "iso") return 5;
  return 0;
}

// One object behind four interfaces with a shared reference count and session. Public methods that
// use the session hold m_mutex for their whole run, requests included. The private helpers expect
// it held and do not lock, except Change, which takes it itself.
class Instance final : public IOvZomra_Instance,
                       public IOvZomra_Account,
                       public IOvZomra_Session,
                       public IOvZomra_MenuInfo {
 public:
  // ---- IUnknown ----
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (out == nullptr) return E_POINTER;
    // IUnknown is answered through one fixed base, since COM compares that pointer for identity
    // and a direct cast would be ambiguous with four bases.
    if (iid == IID_IUnknown) {
      *out = static_cast<IOvZomra_Instance*>(this);
    } else if (iid == IID_IOvZomra_Account) {
      *out = static_cast<IOvZomra_Account*>(this);
    } else if (iid == IID_IOvZomra_Session) {
      *out = static_cast<IOvZomra_Session*>(this);
    } else if (iid == IID_IOvZomra_MenuInfo) {
      *out = static_cast<IOvZomra_MenuInfo*>(this);
    } else {
      *out = nullptr;
      return E_NOINTERFACE;
    }
    // The pointer handed out carries a reference of its own, which the caller must release.
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++m_refs; }
  ULONG STDMETHODCALLTYPE Release() override {
    // The count is kept in a local because the object may be gone after the delete, when m_refs
    // can no longer be read.
    const ULONG left = --m_refs;
    if (left == 0) delete this;
    return left;
  }

  // ---- IOvZomra_Instance ----
  HRESULT STDMETHODCALLTYPE GetVersion(LONG* version) override {
    if (version == nullptr) return E_POINTER;
    *version = 1;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE RunAction(IUnknown* callback, LONG action, LONG /*value*/) override {
    // Action 5 fetches the settings file, action 0 hands over the service list; neither needs a
    // session or the lock.
    if (action == 5) return DownloadSettings(callback);
    if (action != 0) return E_NOTIMPL;
    IOvZomraCB_Impersonation* sink = nullptr;
    if (callback == nullptr ||
        callback->QueryInterface(IID_IOvZomraCB_Impersonation, reinterpret_cast<void**>(&sink)) < 0 ||
        sink == nullptr)
      return E_NOINTERFACE;
    // The one service record lives on the stack, so the sink can use the pointer only during the
    // call.
    TZomraService service{};
    service.size = sizeof(service);
    CopyText(service.name, u"orvel");
    CopyText(service.displayText, WideToUtf16(kCaption));
    const HRESULT hr = sink->SetServiceList(&service, 1);
    sink->Release();
    return hr;
  }

  // ---- IOvZomra_Account ----
  HRESULT STDMETHODCALLTYPE RequestUserData(IUnknown* callback, TZomraUserData* answer, LONG /*flags*/,
                                            LPCWSTR serviceText, LONG, LONG) override {
    if (answer == nullptr) return E_POINTER;
    // A callback passed with the call goes before the one registered through SetUserDataCallback.
    IUnknown* target = callback != nullptr ? callback : m_userDataCallback;
    IOvUserDataCB* sink = nullptr;
    if (target == nullptr || target->QueryInterface(IID_IOvUserDataCB, reinterpret_cast<void**>(&sink)) < 0 ||
        sink == nullptr)
      return E_NOINTERFACE;
    // Texts 0 and 1 carry the info and password pages, text 3 the caption; text 2 stays empty.
    // Without a usable address the first two stay empty as well, but the user is still asked.
    TZomraUserData request{};
    request.size = sizeof(request);
    const std::string base = ServiceAddress(Utf8(serviceText));
    if (!base.empty()) {
      CopyText(request.texts[0], Utf16(base + "/info"));
      CopyText(request.texts[1], Utf16(base + "/password"));
    }
    CopyText(request.texts[3], WideToUtf16(kCaption));
    LONG reserved = 0;
    const HRESULT hr = sink->GetUserData(answer, &reserved, &request);
    sink->Release();
    return hr;
  }
  HRESULT STDMETHODCALLTYPE SetUserDataCallback(IUnknown* callback, LPCWSTR /*serviceText*/) override {
    // The callback is the program's account object, which outlives us.
    m_userDataCallback = callback;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SignIn(IUnknown* /*callback*/, const TZomraUserData* record,
                                   LPCWSTR serviceText) override {
    if (record == nullptr) return E_POINTER;
    // Only checks the account: it signs in and straight out again with local variables, so a
    // session opened by Login stays as it is. Text 0 of the record is the login, text 1 the
    // password.
    std::lock_guard<std::mutex> lock(m_mutex);
    const std::string base = ServiceAddress(Utf8(serviceText));
    std::string token, page;
    HRESULT hr = SignInAt(base, Utf16ToUtf8(TextOf(record->texts[0])), Utf16ToUtf8(TextOf(record->texts[1])),
                          token, page);
    // The result of the sign-out is ignored; what counts for the caller is whether the sign-in
    // worked.
    if (hr >= 0) Call(base, token, "signout", {});
    return hr;
  }
  HRESULT STDMETHODCALLTYPE Reserved6() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Reserved7() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetServiceText(LONG which, LPWSTR buffer, LONG capacity) override {
    if (buffer == nullptr || capacity <= 0) return E_POINTER;
    if (which != 5) return E_INVALIDARG;
    // Reports only the address from install.cfg; when none is set the text is empty and the call
    // still succeeds.
    CopyWide(buffer, capacity, sonvera::win32::Utf8ToWide(UsableAddress(InstalledServiceAddress())));
    return S_OK;
  }

  // ---- IOvZomra_Session ----
  HRESULT STDMETHODCALLTYPE Login(IUnknown* callback, LPCWSTR syncUrl, LPCWSTR login, LPCWSTR password) override {
    std::lock_guard<std::mutex> lock(m_mutex);
    // The old session is dropped before the attempt, so a failed login leaves the instance signed
    // out and not on the previous account.
    ForgetSession();
    const std::string base = ServiceAddress(Utf8(syncUrl));
    std::string token, page;
    const HRESULT hr = SignInAt(base, Utf8(login), Utf8(password), token, page);
    if (hr < 0) return hr;
    // The members are set only after success, so no half-finished session is ever stored.
    m_base = base;
    m_token = token;
    m_page = page;
    if (callback != nullptr) {
      IOvZomraCB_SyncInfo* sink = nullptr;
      // The reference from QueryInterface stays with m_progress until ForgetSession releases it. A
      // callback without this interface is no error; transfers then run without reports.
      if (callback->QueryInterface(IID_IOvZomraCB_SyncInfo, reinterpret_cast<void**>(&sink)) >= 0) m_progress = sink;
    }
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Logout() override {
    // Must come before the lock: another thread may hold the mutex inside a transfer, and the
    // raised count is what ends that transfer and frees it. Locking first would wait for the stuck
    // request.
    ++g_signOuts;
    std::lock_guard<std::mutex> lock(m_mutex);
    // The service's answer is ignored; the local session is forgotten and S_OK returned even when
    // the service cannot be reached.
    if (!m_token.empty()) Call(m_base, m_token, "signout", {});
    ForgetSession();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetFolderCount(LONG* count) override {
    if (count == nullptr) return E_POINTER;
    std::lock_guard<std::mutex> lock(m_mutex);
    Reply reply;
    const HRESULT hr = Request("folders", {}, reply);
    if (hr < 0) return hr;
    // Asks the service each time and so renews the list that GetFolder then serves, which keeps
    // the count and the following indexes consistent.
    m_folders = reply.items;
    m_haveFolders = true;
    *count = static_cast<LONG>(m_folders.size());
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetFolder(LONG index, TZomraFolderRecord* folder) override {
    if (folder == nullptr) return E_POINTER;
    std::lock_guard<std::mutex> lock(m_mutex);
    // A flag of its own is needed because an account without folders has an empty list that is
    // nevertheless loaded.
    if (!m_haveFolders) {
      Reply reply;
      const HRESULT hr = Request("folders", {}, reply);
      if (hr < 0) return hr;
      m_folders = reply.items;
      m_haveFolders = true;
    }
    // Indexes start at 1: with three folders 1 to 3 are valid and map to elements 0 to 2. The test
    // for < 1 comes first, so the cast never sees a negative number.
    if (index < 1 || static_cast<size_t>(index) > m_folders.size()) return Fail(kZomraErrNoSuchFolder);
    FillFolder(m_folders[static_cast<size_t>(index - 1)], *folder);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetMediaCount(LONG albumId, LONG* count) override {
    if (count == nullptr) return E_POINTER;
    std::lock_guard<std::mutex> lock(m_mutex);
    Reply reply;
    const HRESULT hr = Request("media", {{"album", std::to_string(albumId)}}, reply);
    if (hr < 0) return hr;
    // Renews the cached list of this album, which GetMedia reads by index.
    m_media[albumId] = reply.items;
    *count = static_cast<LONG>(reply.items.size());
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetAlbum(LONG folderId, LONG index, TZomraAlbumRecord* album) override {
    if (album == nullptr) return E_POINTER;
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_albums.find(folderId);
    // Index 1 counts as the start of a new walk through the folder and loads the list afresh;
    // higher indexes read that same list.
    if (it == m_albums.end() || index == 1) {
      Reply reply;
      const HRESULT hr = Request("albums", {{"folder", std::to_string(folderId)}}, reply);
      if (hr < 0) return hr;
      it = m_albums.insert_or_assign(folderId, reply.items).first;
    }
    if (index < 1 || static_cast<size_t>(index) > it->second.size()) return Fail(kZomraErrNoSuchAlbum);
    FillAlbum(it->second[static_cast<size_t>(index - 1)], *album);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetMedia(LONG albumId, LONG index, TZomraMediaRecord* media) override {
    if (media == nullptr) return E_POINTER;
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_media.find(albumId);
    // Unlike GetAlbum, index 1 does not reload here; a fresh list comes from GetMediaCount or
    // after the cache was dropped.
    if (it == m_media.end()) {
      Reply reply;
      const HRESULT hr = Request("media", {{"album", std::to_string(albumId)}}, reply);
      if (hr < 0) return hr;
      it = m_media.insert_or_assign(albumId, reply.items).first;
    }
    if (index < 1 || static_cast<size_t>(index) > it->second.size()) return Fail(kZomraErrNoSuchMedia);
    FillMedia(it->second[static_cast<size_t>(index - 1)], *media);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Reserved10() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE DownloadMedia(LONG albumId, LONG mediaId, LPCWSTR targetFolder, LONG kind, LPWSTR path,
                                          LONG capacity) override {
    if (targetFolder == nullptr) return E_POINTER;
    std::lock_guard<std::mutex> lock(m_mutex);
    // Downloads and uploads call Post directly and not through Request, so they have to test for a
    // session themselves.
    if (m_token.empty()) return Fail(kZomraErrNotSignedIn);
    std::string hostFolder;
    std::wstring windowsFolder(targetFolder);
    // Removed so that the path returned at the end gets exactly one backslash before the file
    // name.
    while (!windowsFolder.empty() && (windowsFolder.back() == L'\\' || windowsFolder.back() == L'/'))
      windowsFolder.pop_back();
    std::error_code ec;
    if (!sonvera::win32::MapToHostPath(windowsFolder, sonvera::win32::MapPurpose::Existing, hostFolder) ||
        !fs::is_directory(hostFolder, ec))
      return Fail(kZomraErrLocalFile, "Der Zielordner existiert nicht.");
    // Each download gets a temporary file of its own, which becomes the
    // medium's file only when the whole body arrived.
    std::string tempTemplate = hostFolder + "/.zomra-XXXXXX";
    std::vector<char> tempName(tempTemplate.begin(), tempTemplate.end());
    tempName.push_back('\0');
    // mkstemp replaces the X's in place and creates the file exclusively, so it needs a writable,
    // terminated buffer. Lying in the target folder, the file can later be linked or renamed
    // without leaving the file system.
    const int fd = mkstemp(tempName.data());
    if (fd < 0) return Fail(kZomraErrLocalFile, "Die Datei konnte nicht angelegt werden.");
    ::close(fd);
    const std::string temp(tempName.data());
    Exchange exchange;
    {
      std::ofstream file(temp, std::ios::binary | std::ios::trunc);
      Progress progress{m_progress};
      const std::string body = FormEncode({{"album", std::to_string(albumId)},
                                           {"media", std::to_string(mediaId)},
                                           {"kind", kind == 1 ? "thumbnail" : "original"}});
      exchange = Post(m_base + "/download", m_token, body, "application/x-www-form-urlencoded", &file,
                      m_progress != nullptr ? &progress : nullptr);
      file.close();
      // Bytes that could not be flushed at the close make the download count as failed, so an
      // incomplete file is never given its final name.
      if (!file) exchange.connected = false;
    }
    // Only a reply with this header is a medium; without it the body holds the service's error,
    // even with status 200.
    const auto named = exchange.headers.find("x-zomra-name");
    if (!exchange.connected || exchange.status != 200 || named == exchange.headers.end()) {
      fs::remove(temp, ec);
      // Tested first because an aborted transfer is also not connected and would otherwise be
      // reported as an unreachable service.
      if (exchange.aborted) return Fail(kZomraErrFatal, "Abgebrochen.");
      return FailFrom(exchange);
    }
    std::string decoded;
    std::u16string name;
    // A name that cannot be decoded does not fail the download: it is emptied, and
    // SanitizeComponent gets "media" as its second argument.
    if (!PercentDecode(named->second, decoded) || !Utf8ToUtf16(decoded, name)) name.clear();
    name = SanitizeComponent(name, u"media");
    // An existing file keeps its name: the new one gets " (n)".
    std::u16string stem = name, ext;
    // Splits at the last dot, so the number goes before the extension. A dot in first place starts
    // no extension: ".cover" becomes ".cover (2)".
    if (const size_t dot = name.rfind(u'.'); dot != std::u16string::npos && dot > 0) {
      stem = name.substr(0, dot);
      ext = name.substr(dot);
    }
    std::wstring finalName;
    std::string finalHost;
    // With "photo.jpg" and "photo (2).jpg" present the third round settles on "photo (3).jpg". The
    // name is cleared after each taken one, so it is empty when all 999 were taken.
    for (int n = 1; n < 1000; ++n) {
      const std::u16string candidate = n == 1 ? name : stem + u" (" + WideToUtf16(std::to_wstring(n)) + u")" + ext;
      finalName = Utf16ToWide(candidate);
      finalHost = hostFolder + "/" + sonvera::win32::WindowsNameToHost(finalName);
      // Only a first look; another process may still take the name, so the link or rename below
      // decides and fails when the name exists by then.
      if (!fs::exists(finalHost, ec)) break;
      finalHost.clear();
    }
    // The finished file takes its name only when nothing has that name
    // meanwhile: a hard link, or where the file system has none, a rename
    // that never replaces.
    const bool placed = !finalHost.empty() &&
                        (::link(temp.c_str(), finalHost.c_str()) == 0 ||
                         ((errno == EPERM || errno == ENOTSUP || errno == EXDEV) &&
                          ::renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, finalHost.c_str(), RENAME_NOREPLACE) == 0));
    if (!placed) {
      fs::remove(temp, ec);
      return Fail(kZomraErrLocalFile, "Die Datei konnte nicht gespeichert werden.");
    }
    // After the link the file has two names and this drops the temporary one. After the rename the
    // name is already gone, and ec absorbs that.
    fs::remove(temp, ec);
    // The caller gets the path in Windows form, not the host path the file was written under; a
    // null buffer is allowed.
    CopyWide(path, capacity, windowsFolder + L"\\" + finalName);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE UploadMedia(LONG albumId, LPCWSTR path, TZomraMediaRecord* media) override {
    if (path == nullptr || media == nullptr) return E_POINTER;
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_token.empty()) return Fail(kZomraErrNotSignedIn);
    std::string host;
    if (!sonvera::win32::MapToHostPath(path, sonvera::win32::MapPurpose::Existing, host))
      return Fail(kZomraErrLocalFile, "Die Datei wurde nicht gefunden.");
    std::ifstream in(host, std::ios::binary);
    // The whole file is read into memory, since Post sends its body from there.
    std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A file that could not be opened has its fail bit set and ends here.
    if (!in.good() && !in.eof()) return Fail(kZomraErrLocalFile, "Die Datei konnte nicht gelesen werden.");
    // A name in the record goes before the one from the path. Both separators are recognised, so
    // "C:\\a/b.mp3" gives "b.mp3".
    std::u16string name = TextOf(media->fileName);
    if (name.empty()) {
      std::wstring whole(path);
      const size_t slash = whole.find_last_of(L"\\/");
      name = WideToUtf16(slash == std::wstring::npos ? whole : whole.substr(slash + 1));
    }
    // The parameters travel in the address because the request body is the raw file. A kind of 0
    // in the record means that the extension decides.
    const std::string query = FormEncode({{"album", std::to_string(albumId)},
                                          {"name", Utf16ToUtf8(name)},
                                          {"comment", Utf16ToUtf8(TextOf(media->comment))},
                                          {"kind", std::to_string(media->kind != 0 ? media->kind
                                                                                   : KindOfFile(name))}});
    Progress progress{m_progress};
    // Makes OnProgress count sent bytes; otherwise it would take its percentage from the service's
    // short reply.
    progress.upload = true;
    Exchange exchange = Post(m_base + "/upload?" + query, m_token, data, "application/octet-stream", nullptr,
                             m_progress != nullptr ? &progress : nullptr);
    Reply reply;
    const HRESULT hr = Check(exchange, reply, kZomraErrNotUploaded);
    if (hr < 0) return hr;
    const Fields& f = reply.head;
    // Id and kind come from the reply, while size and name are what was sent, so the caller's
    // record describes the new medium without another request.
    media->mediaId = static_cast<int32_t>(Number(f, "id"));
    media->kind = static_cast<int32_t>(Number(f, "kind"));
    media->fileSize = static_cast<int64_t>(data.size());
    CopyText(media->fileName, name);
    // Only this album's list is out of date; GetMedia loads it again when next asked.
    m_media.erase(albumId);
    return S_OK;
  }
  // Takes no lock here because Change does; the mutex is not recursive, so locking in both places
  // would block forever. The same holds for the other methods that just call Change.
  HRESULT STDMETHODCALLTYPE DeleteMedia(LONG mediaId) override {
    return Change("delete-media", {{"media", std::to_string(mediaId)}});
  }
  HRESULT STDMETHODCALLTYPE MoveMedia(LONG fromAlbumId, LONG toAlbumId, LONG mediaId) override {
    return Change("move-media", {{"from", std::to_string(fromAlbumId)},
                                 {"to", std::to_string(toAlbumId)},
                                 {"media", std::to_string(mediaId)}});
  }
  HRESULT STDMETHODCALLTYPE CreateAlbum(TZomraAlbumRecord* album) override {
    if (album == nullptr) return E_POINTER;
    std::lock_guard<std::mutex> lock(m_mutex);
    Reply reply;
    // Uses Request and not Change because the reply's id is needed after the call and the lock is
    // already held.
    const HRESULT hr = Request("create-album",
                               {{"folder", std::to_string(album->folderId)},
                                {"name", Utf16ToUtf8(TextOf(album->name))},
                                {"description", Utf16ToUtf8(TextOf(album->description))},
                                {"kinds", KindList(album->mediaKinds)}},
                               reply);
    if (hr < 0) return hr;
    album->size = sizeof(*album);
    album->albumId = static_cast<int32_t>(Number(reply.head, "id"));
    // The folder list goes too, as its records contain album counts.
    Invalidate();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE CreateFolder(TZomraFolderRecord* folder) override {
    if (folder == nullptr) return E_POINTER;
    std::lock_guard<std::mutex> lock(m_mutex);
    Reply reply;
    const HRESULT hr = Request("create-folder",
                               {{"name", Utf16ToUtf8(TextOf(folder->name))},
                                {"description", Utf16ToUtf8(TextOf(folder->description))}},
                               reply);
    if (hr < 0) return hr;
    folder->size = sizeof(*folder);
    folder->folderId = static_cast<int32_t>(Number(reply.head, "id"));
    Invalidate();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetMediaDetails(LONG mediaId, TZomraMediaRecord* media) override {
    if (media == nullptr) return E_POINTER;
    std::lock_guard<std::mutex> lock(m_mutex);
    Reply reply;
    // Asked from the service each time, not from the cached lists; the record arrives in the
    // reply's head and not among its items.
    const HRESULT hr = Request("media-details", {{"media", std::to_string(mediaId)}}, reply);
    if (hr < 0) return hr;
    FillMedia(reply.head, *media);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetPersonalPageUrl(LPWSTR buffer, LONG capacity) override {
    if (buffer == nullptr) return E_POINTER;
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_token.empty()) return Fail(kZomraErrNotSignedIn);
    // The page address was stored at sign-in, so this sends no request. The buffer is written even
    // when the address is empty and the call fails.
    CopyWide(buffer, capacity, sonvera::win32::Utf8ToWide(m_page));
    return m_page.empty() ? Fail(kZomraErrFatal) : S_OK;
  }
  HRESULT STDMETHODCALLTYPE Reserved19() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE DeleteFolder(LONG folderId, LONG withContent) override {
    return Change("delete-folder", {{"folder", std::to_string(folderId)}, {"content", std::to_string(withContent)}});
  }
  HRESULT STDMETHODCALLTYPE DeleteAlbum(LONG albumId, LONG withContent) override {
    return Change("delete-album", {{"album", std::to_string(albumId)}, {"content", std::to_string(withContent)}});
  }
  HRESULT STDMETHODCALLTYPE UpdateFolder(const TZomraFolderRecord* folder) override {
    if (folder == nullptr) return E_POINTER;
    return Change("update-folder", {{"folder", std::to_string(folder->folderId)},
                                    {"name", Utf16ToUtf8(TextOf(folder->name))},
                                    {"description", Utf16ToUtf8(TextOf(folder->description))}});
  }
  // Only name and description are sent for the album id; the record's folder and media kinds are
  // left out.
  HRESULT STDMETHODCALLTYPE UpdateAlbum(const TZomraAlbumRecord* album) override {
    if (album == nullptr) return E_POINTER;
    return Change("update-album", {{"album", std::to_string(album->albumId)},
                                   {"name", Utf16ToUtf8(TextOf(album->name))},
                                   {"description", Utf16ToUtf8(TextOf(album->description))}});
  }
  HRESULT STDMETHODCALLTYPE OpenOnlineMediaManager() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetLastError(LONG* code, LPWSTR text, LONG capacity) override {
    // Reports what the latest Fail stored, or 0 and an empty text after a successful Check.
    // Reading does not clear it, and either output may be null. E_POINTER returns bypass Fail and
    // leave it unchanged.
    std::lock_guard<std::mutex> lock(m_mutex);
    if (code != nullptr) *code = m_lastCode;
    CopyWide(text, capacity, sonvera::win32::Utf8ToWide(m_lastText));
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetStorageInfo(TZomraStorageInfo* info) override {
    if (info == nullptr) return E_POINTER;
    std::lock_guard<std::mutex> lock(m_mutex);
    Reply reply;
    const HRESULT hr = Request("storage", {}, reply);
    if (hr < 0) return hr;
    info->total = Number(reply.head, "total");
    info->used = Number(reply.head, "used");
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetAccountInfo(TZomraAccountInfo* info) override {
    if (info == nullptr) return E_POINTER;
    std::lock_guard<std::mutex> lock(m_mutex);
    Reply reply;
    const HRESULT hr = Request("account", {}, reply);
    if (hr < 0) return hr;
    info->flags = static_cast<int32_t>(Number(reply.head, "flags"));
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE UploadBackgroundMusic(LONG albumId, LPCWSTR path, TZomraMediaRecord* media) override {
    if (path == nullptr || media == nullptr) return E_POINTER;
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_token.empty()) return Fail(kZomraErrNotSignedIn);
    std::string host;
    if (!sonvera::win32::MapToHostPath(path, sonvera::win32::MapPurpose::Existing, host))
      return Fail(kZomraErrLocalFile, "Die Datei wurde nicht gefunden.");
    std::ifstream in(host, std::ios::binary);
    std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!in.good() && !in.eof()) return Fail(kZomraErrLocalFile, "Die Datei konnte nicht gelesen werden.");
    std::u16string name = TextOf(media->fileName);
    if (name.empty()) {
      std::wstring whole(path);
      const size_t slash = whole.find_last_of(L"\\/");
      name = WideToUtf16(slash == std::wstring::npos ? whole : whole.substr(slash + 1));
    }
    // Sends no comment or kind, unlike UploadMedia, and the cached media lists are left as they
    // are.
    const std::string query = FormEncode({{"album", std::to_string(albumId)}, {"name", Utf16ToUtf8(name)}});
    Progress progress{m_progress};
    progress.upload = true;
    Exchange exchange = Post(m_base + "/album-music?" + query, m_token, data, "application/octet-stream", nullptr,
                             m_progress != nullptr ? &progress : nullptr);
    Reply reply;
    const HRESULT hr = Check(exchange, reply, kZomraErrNotUploaded);
    if (hr < 0) return hr;
    media->mediaId = static_cast<int32_t>(Number(reply.head, "id"));
    media->fileSize = static_cast<int64_t>(data.size());
    CopyText(media->fileName, name);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE AssignBackgroundMusic(LONG albumId, LONG mediaId) override {
    return Change("album-music-assign", {{"album", std::to_string(albumId)}, {"media", std::to_string(mediaId)}});
  }
  HRESULT STDMETHODCALLTYPE UseAlbumAudioAsBackground(LONG albumId, LONG on) override {
    // Any value other than 0 becomes "1", whereas the delete methods pass their withContent number
    // on as it is.
    return Change("album-background", {{"album", std::to_string(albumId)}, {"on", on != 0 ? "1" : "0"}});
  }

  // ---- IOvZomra_MenuInfo ----
  HRESULT STDMETHODCALLTYPE GetMenuCaption(TZomraMenuCaption* caption) override {
    if (caption == nullptr) return E_POINTER;
    CopyText(caption->caption, WideToUtf16(kCaption));
    return S_OK;
  }

 private:
  // Private, so that only Release can end the object. It gives back the progress sink but sends no
  // sign-out; that is left to Logout.
  ~Instance() { ForgetSession(); }

  void ForgetSession() {
    // An empty token is what marks the instance as signed out. m_base may keep its old value,
    // because each use of it is preceded by a test of the token.
    m_token.clear();
    m_page.clear();
    Invalidate();
    if (m_progress != nullptr) m_progress->Release();
    // Set to null so that a second call, as from the destructor after a Logout, does not release
    // the sink twice.
    m_progress = nullptr;
  }
  void Invalidate() {
    m_haveFolders = false;
    m_folders.clear();
    m_albums.clear();
    m_media.clear();
  }
  // Stores code and text for GetLastError and returns the matching HRESULT. Leaving out the text
  // clears an older message.
  HRESULT Fail(LONG code, std::string text = {}) {
    m_lastCode = code;
    m_lastText = std::move(text);
    return ZomraFailure(code);
  }
  // The failure an exchange that did not succeed stands for.
  HRESULT FailFrom(const Exchange& exchange, LONG fallback = kZomraErrFatal) {
    if (!exchange.connected || exchange.status == 0) return Fail(kZomraErrUnreachable, kUnreachableText);
    Reply reply;
    if (ParseReply(exchange.body, reply) && reply.code != 0) {
      // Codes from 10000 to 10066 are passed on. Another one, such as 10070, becomes the caller's
      // fallback, but the service's message is kept in both cases.
      const LONG code = reply.code >= 10000 && reply.code <= 10066 ? static_cast<LONG>(reply.code) : fallback;
      return Fail(code, FieldText(reply.head, "message"));
    }
    return Fail(fallback);
  }
  HRESULT Check(const Exchange& exchange, Reply& reply, LONG fallback = kZomraErrFatal) {
    // Success needs three things in turn: a complete transfer with status 200, a body that parses,
    // and code 0 in it. Only then is the last error cleared.
    if (!exchange.connected || exchange.status != 200) return FailFrom(exchange, fallback);
    if (!ParseReply(exchange.body, reply)) return Fail(kZomraErrFatal);
    if (reply.code != 0) return FailFrom(exchange, fallback);
    m_lastCode = 0;
    m_lastText.clear();
    return S_OK;
  }
  // Address and token are parameters and not taken from the members, because SignIn and SignInAt
  // work with a session that is not stored yet, or never will be.
  Exchange Call(const std::string& base, const std::string& token, const char* command, const Params& params) {
    return Post(base + "/" + command, token, FormEncode(params), "application/x-www-form-urlencoded");
  }
  HRESULT Request(const char* command, const Params& params, Reply& reply) {
    // Stops before any traffic when there is no session. The caller must already hold m_mutex.
    if (m_token.empty()) return Fail(kZomraErrNotSignedIn);
    return Check(Call(m_base, m_token, command, params), reply);
  }
  HRESULT Change(const char* command, const Params& params) {
    std::lock_guard<std::mutex> lock(m_mutex);
    Reply reply;
    const HRESULT hr = Request(command, params, reply);
    // The cached lists are dropped only when the service accepted the change; after a failure they
    // still stand.
    if (hr >= 0) Invalidate();
    return hr;
  }
  HRESULT SignInAt(const std::string& base, const std::string& login, const std::string& password,
                   std::string& token, std::string& page) {
    if (base.empty()) return Fail(kZomraErrUnreachable, kUnreachableText);
    // Missing credentials are refused without a request and reported like wrong ones.
    if (login.empty() || password.empty()) return Fail(kZomraErrBadLogin);
    Reply reply;
    // With this fallback, a refusal whose code is outside the known range is reported as a bad
    // login too.
    const HRESULT hr = Check(Call(base, {}, "signin", {{"login", login}, {"password", password}}), reply,
                             kZomraErrBadLogin);
    if (hr < 0) return hr;
    token = FieldText(reply.head, "session");
    page = FieldText(reply.head, "page");
    // An empty token would look like being signed out, and a line break would split the session
    // header in Post, so neither is accepted.
    if (token.empty() || token.find_first_of("\r\n") != std::string::npos) return Fail(kZomraErrFatal);
    return S_OK;
  }

  // Starts at 1: the creator already holds the first reference and must not add one.
  std::atomic<ULONG> m_refs{1};
  // Held during whole requests, so calls from several threads run one after another. It is not
  // recursive.
  std::mutex m_mutex;
  // Kept without AddRef, so the registered object must stay alive as long as it may be used.
  IUnknown* m_userDataCallback = nullptr;
  IOvZomraCB_SyncInfo* m_progress = nullptr;
  std::string m_base, m_token, m_page;
  LONG m_lastCode = 0;
  std::string m_lastText;
  bool m_haveFolders = false;
  std::vector<Fields> m_folders;
  // Albums are keyed by folder id, media by album id. A missing key means not loaded yet, while an
  // empty list is a known, empty result.
  std::map<LONG, std::vector<Fields>> m_albums, m_media;
};

}  // namespace
}  // namespace orvelzomra

extern "C" __attribute__((visibility("default"))) IUnknown* CreateZomraInstanceW() {
  // Without memory the result is null and no exception leaves the C interface. Otherwise the
  // caller owns the one initial reference, and the pointer is the same that QueryInterface gives
  // for IUnknown.
  return static_cast<IOvZomra_Instance*>(new (std::nothrow) orvelzomra::Instance());
}
