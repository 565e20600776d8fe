// The lookup manager and the result objects it hands out.

#include "platform/outside/ViRozoVE/ViRozoVE.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/outside/ViRozoVE/Cddb.h"
#include "platform/win32/base/HostDirs.h"
#include "platform/win32/base/Text.h"
#include "platform/win32/gdi/Bitmaps.h"
#include "platform/win32/gdi/Dc.h"
#include "platform/wininet/WinInet.h"

// Looks up an audio disc at a CDDB server over HTTP and prepares corrections or new entries as
// mail, all behind reference-counted interfaces. A search turns the query line into a cache file
// name first; only when no usable file is there does it ask the server, read each match and store
// the raw replies for next time. Submitting takes two calls: CreateSubmission collects the data
// from the client callback into a Disk, and Submit accepts only such a Disk and hands its text to
// the mail program. The manager holds the callback, which supplies server, names and disc data and
// receives progress, for its whole life.
extern char** environ;

namespace sonvera::virozove {
namespace {

// Reference counting shared by every object here: counted from 1, deleted
// by the last Release; only IUnknown and the object's own interface are
// answered (by pointer identity, the ids are not public).
template <class I>
class Counted : public I {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    // The out pointer is already null here, so a refused id leaves the caller nothing to release.
    // A granted one carries a reference of its own.
    if (riid != IID_IUnknown) return E_NOINTERFACE;
    *out = static_cast<I*>(this);
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
  ULONG STDMETHODCALLTYPE Release() override {
    // The decremented value is kept in a local because refs_ no longer exists once the object is
    // deleted. As the counter is atomic, exactly one of several concurrent callers gets 0 and
    // deletes.
    const ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
  }

 protected:
  virtual ~Counted() = default;

 private:
  std::atomic<ULONG> refs_{1};
};

// Shared by the string getters. An empty value still yields an allocated string of length zero, so
// null after the call means failure. The caller frees the result with SysFreeString.
HRESULT Text(const std::wstring& value, BSTR* out) {
  if (!out) return E_POINTER;
  *out = SysAllocStringLen(value.data(), static_cast<UINT>(value.size()));
  return *out ? S_OK : E_OUTOFMEMORY;
}

// Moves a string received from the callback into a wstring and frees the BSTR. Null gives an empty
// string, and the variable is nulled, so a second Take on it is harmless. Callers run it before
// they test the call's result, so that strings left by a failed call are freed too.
std::wstring Take(BSTR& text) {
  std::wstring value = text ? std::wstring(text, SysStringLen(text)) : std::wstring();
  SysFreeString(text);
  text = nullptr;
  return value;
}

// Holds a copy of the track's data, so it stays usable after the Disk that made it is released.
class Track final : public Counted<IViRozoVE_Track> {
 public:
  Track(const EntryTrack& track, int number) : track_(track), number_(static_cast<SHORT>(number)) {}
  STDMETHODIMP GetTitle(BSTR* out) override { return Text(track_.title, out); }
  STDMETHODIMP GetArtist(BSTR* out) override { return Text(track_.artist, out); }
  STDMETHODIMP GetExtendedData(BSTR* out) override { return Text(track_.extendedData, out); }
  STDMETHODIMP GetNumber(SHORT* out) override {
    if (!out) return E_POINTER;
    *out = number_;
    return S_OK;
  }

 private:
  EntryTrack track_;
  SHORT number_;
};

}  // namespace

// One disc entry with the category it is filed under. Searches and the cache build it from server
// text; CreateSubmission builds it from the callback's data and sets the submission flag, which
// Submit checks before it mails anything.
class Disk final : public Counted<IViRozoVE_Disk> {
 public:
  Disk(Entry entry, std::string category, bool submission = false)
      : entry_(std::move(entry)), category_(std::move(category)), submission_(submission) {}
  STDMETHODIMP GetArtist(BSTR* out) override { return Text(entry_.artist, out); }
  STDMETHODIMP GetTitle(BSTR* out) override { return Text(entry_.title, out); }
  STDMETHODIMP GetYear(LONG* out) override { return Number(entry_.year, out); }
  STDMETHODIMP GetGenre(BSTR* out) override {
    // Entries without DGENRE are known by their category only.
    return Text(entry_.genre.empty() ? win32::Utf8ToWide(category_) : entry_.genre, out);
  }
  STDMETHODIMP GetExtendedData(BSTR* out) override { return Text(entry_.extendedData, out); }
  STDMETHODIMP GetTrackCount(LONG* out) override { return Number(static_cast<LONG>(entry_.tracks.size()), out); }
  // The index counts from 0 while the track's own number counts from 1: index 0 gives track number
  // 1. Each call makes a new Track that starts with one reference, which belongs to the caller.
  STDMETHODIMP GetTrack(LONG index, IViRozoVE_Track** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    // The sign is tested before the cast, since a negative index would turn into a huge size_t.
    if (index < 0 || static_cast<size_t>(index) >= entry_.tracks.size()) return E_INVALIDARG;
    *out = new Track(entry_.tracks[index], index + 1);
    return S_OK;
  }
  // On a prepared submission this is the number the callback gave, possibly -1 for a disc without
  // a revision; Submit does the counting up on its own copy.
  STDMETHODIMP GetRevision(LONG* out) override { return Number(entry_.revision, out); }

  const Entry& entry() const { return entry_; }
  const std::string& category() const { return category_; }
  // Made by CreateSubmission (not a search result).
  bool submission() const { return submission_; }

 private:
  static HRESULT Number(LONG value, LONG* out) {
    if (!out) return E_POINTER;
    *out = value;
    return S_OK;
  }
  Entry entry_;
  std::string category_;
  bool submission_;
};

namespace {

// Takes over the one reference each Disk was created with, so whoever fills the vector must not
// release the disks afterwards.
class Results final : public Counted<IViRozoVE_Results> {
 public:
  explicit Results(std::vector<Disk*> disks) : disks_(std::move(disks)) {}
  STDMETHODIMP GetCount(LONG* out) override {
    if (!out) return E_POINTER;
    *out = static_cast<LONG>(disks_.size());
    return S_OK;
  }
  STDMETHODIMP GetDisk(LONG index, IViRozoVE_Disk** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (index < 0 || static_cast<size_t>(index) >= disks_.size()) return E_INVALIDARG;
    // The same Disk object is handed out on every call with the same index. The extra reference
    // lets it outlive this list.
    disks_[index]->AddRef();
    *out = disks_[index];
    return S_OK;
  }

 private:
  ~Results() override {
    for (Disk* d : disks_) d->Release();
  }
  std::vector<Disk*> disks_;
};

// ---- the server ----

constexpr int kCddbpPort = 8880;  // the line protocol's port, which speaks no HTTP
// 1,048,576 bytes. Command tests it after each block, so a body can pass the limit by at most one
// buffer before the command fails.
constexpr size_t kMaxReply = 1 << 20;

// ServerUrl pastes the name between the scheme and the port, so only letters, digits, dots and
// hyphens pass. A name with a port attached, such as "host:80", is refused because of the colon.
// The empty test comes first because front() needs at least one character.
bool PlainHost(const std::string& host) {
  if (host.empty() || host.size() > 253) return false;
  for (char c : host) {
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '-') return false;
  }
  return host.front() != '-' && host.front() != '.';
}

// One word of the hello: blanks become '_' (the hello is blank-separated),
// everything but letters, digits and a few marks is percent-encoded.
std::string HelloWord(const std::wstring& text, const char* fallback) {
  std::string utf8 = win32::WideToUtf8(text);
  if (utf8.empty()) utf8 = fallback;
  std::string out;
  for (unsigned char c : utf8) {
    if (c == ' ') c = '_';
    if (std::isalnum(c) || c == '_' || c == '-' || c == '.') out += static_cast<char>(c);
    else {
      // Room for the percent sign, two digits and the ending null. The loop variable is unsigned,
      // so a byte above 0x7F prints as two digits rather than as a sign-extended int.
      char hex[4];
      std::snprintf(hex, sizeof(hex), "%%%02X", c);
      out += hex;
    }
  }
  return out;
}

// A relative XDG_CACHE_HOME is ignored. With HOME set to "/home/u" and no XDG_CACHE_HOME the
// result is "/home/u/.cache/sonvera/cddb"; without HOME, "/tmp" takes its place. The directory is
// not created here but in WriteCache.
std::string CacheDir() {
  const char* xdg = std::getenv("XDG_CACHE_HOME");
  std::string base;
  if (xdg && *xdg == '/') base = xdg;
  else {
    const char* home = std::getenv("HOME");
    base = std::string(home && *home ? home : "/tmp") + "/.cache";
  }
  return base + "/sonvera/cddb";
}

std::string CacheFile(const QueryLine& q) {
  // FNV-1a over the whole line: discs with the same id but another table
  // of contents are kept apart.
  uint64_t h = 1469598103934665603ull;
  // The line is rebuilt from the parsed values, so two queries that differ only in their blanks
  // share one file.
  std::string line = q.discId + " " + std::to_string(q.offsets.size());
  for (int o : q.offsets) line += " " + std::to_string(o);
  line += " " + std::to_string(q.seconds);
  for (unsigned char c : line) h = (h ^ c) * 1099511628211ull;
  char name[64];
  // The name takes 30 characters: eight for the disc id, a hyphen, sixteen hash digits and the
  // suffix.
  std::snprintf(name, sizeof(name), "%s-%016llx.cddb", q.discId.c_str(), static_cast<unsigned long long>(h));
  return CacheDir() + "/" + name;
}

// Cache file: per disc a line "category", the entry's lines and ".".
bool ReadCache(const std::string& path, std::vector<Disk*>* disks) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::string line, category;
  std::vector<std::string> lines;
  bool inEntry = false;
  std::vector<Disk*> read;
  while (std::getline(in, line)) {
    if (!inEntry) {
      if (!IsCategory(line)) break;
      category = line;
      inEntry = true;
      lines.clear();
    } else if (line == ".") {
      Entry entry;
      // Leaving the loop here keeps inEntry true, and the test after the loop then rejects the
      // whole file.
      if (!ParseEntry(lines, &entry)) break;
      read.push_back(new Disk(std::move(entry), category));
      inEntry = false;
    } else {
      lines.push_back(line);
    }
  }
  // inEntry still set means the last entry lacks its "." line. The disks collected so far belong
  // to nobody else yet, so they are released here.
  if (inEntry || read.empty() || !in.eof()) {
    for (Disk* d : read) d->Release();
    return false;
  }
  *disks = std::move(read);
  return true;
}

// Stores the server's lines as received rather than the parsed entries, so ReadCache runs them
// through ParseEntry just like a fresh reply. Failures are silent, since the search already has
// its result and only the next one has to ask again.
void WriteCache(const std::string& path, const std::vector<std::pair<std::string, std::vector<std::string>>>& raw) {
  if (!win32::EnsureHostDir(CacheDir(), 0700)) return;
  std::string data;
  for (const auto& [category, lines] : raw) {
    data += category + "\n";
    for (const std::string& l : lines) data += l + "\n";
    data += ".\n";
  }
  // A temporary name of its own per writer, then the rename: a reader sees
  // the old file or the whole new one.
  std::string temp = path + ".XXXXXX";
  // mkostemp replaces the X's inside temp itself, so the later rename and unlink use the name
  // actually created. It lies in the same directory as the target, which keeps the rename within
  // one file system.
  const int fd = mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) return;
  const bool ok = write(fd, data.data(), data.size()) == static_cast<ssize_t>(data.size());
  // close stands first so that the descriptor is closed even after a failed write. A short write
  // counts as a failure, and the temporary file is then removed instead of renamed.
  if (close(fd) != 0 || !ok || rename(temp.c_str(), path.c_str()) != 0) unlink(temp.c_str());
}

// Closes its handle on every way out of Command. Objects are destroyed in reverse order, so the
// request there goes before the session it was opened from.
struct InternetHandle {
  HINTERNET h = nullptr;
  ~InternetHandle() {
    if (h) InternetCloseHandle(h);
  }
};

HRESULT LastInternetError() {
  // Used in return statements, so the code is read before the InternetHandle destructors run and
  // could change it. Zero is mapped to E_FAIL because HRESULT_FROM_WIN32(0) would be a success.
  const DWORD error = GetLastError();
  return error ? HRESULT_FROM_WIN32(error) : E_FAIL;
}

}  // namespace

// The manager.
class Manager final : public Counted<IViRozoVE_Manager> {
 public:
  explicit Manager(IViRozoVE_Callback* client) : client_(client) {
    if (client_) client_->AddRef();
  }

  // The bitmap is made on the first call and kept. It stays the manager's property: callers must
  // not delete it, nor use it after the last Release of the manager.
  STDMETHODIMP GetLogo(LONG index, HBITMAP__** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (index != 0) return E_INVALIDARG;
    if (!logo_) logo_ = MakeLogo();
    *out = logo_;
    return logo_ ? S_OK : E_FAIL;
  }

  // The wrapper reports the finished stage however DoSearch ends, including bad arguments and
  // cache hits, so a client can close its progress display on that one signal.
  STDMETHODIMP Search(LPCSTR query, IViRozoVE_Results** out) override {
    const HRESULT hr = DoSearch(query, out);
    Progress(kViRozoVEFinished, 0, 0);
    return hr;
  }

  STDMETHODIMP CreateSubmission(LPCSTR query, IViRozoVE_Disk** out) override;
  STDMETHODIMP Submit(LPCSTR query, IViRozoVE_Disk* submission, LONG* reserved, BSTR* errorText) override;

  // Removal goes on after a file that can't be deleted, and the result is then E_FAIL. A directory
  // that does not exist counts as already cleared.
  STDMETHODIMP ClearCache() override {
    std::error_code error;
    const std::filesystem::path dir = CacheDir();
    if (!std::filesystem::exists(dir, error)) return S_OK;
    bool ok = true;
    for (const auto& item : std::filesystem::directory_iterator(dir, error)) {
      std::error_code e;
      std::filesystem::remove(item.path(), e);
      if (e) ok = false;
    }
    return ok && !error ? S_OK : E_FAIL;
  }

 private:
  ~Manager() override {
    if (logo_) DeleteObject(reinterpret_cast<HGDIOBJ>(logo_));
    if (client_) client_->Release();
  }

  // The callback may be null, so every progress report goes through here.
  void Progress(LONG stage, LONG current, LONG total) {
    if (client_) client_->OnProgress(stage, current, total);
  }

  static HBITMAP MakeLogo() {
    // A small disc on a dark field: the dialogs centre whatever size comes.
    constexpr int w = 96, h = 32;
    std::vector<DWORD> pixels(w * h);
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        const int dx = x - 16, dy = y - 16;
        const int r2 = dx * dx + dy * dy;
        DWORD c = 0xFF1F3A5Fu;
        // A ring with radii 3 to 14 around (16, 16), compared as squares. Pixel (16, 2) has r2 =
        // 196 and is light; the centre has r2 = 0, below 9, and stays dark as the hole.
        if (r2 <= 14 * 14 && r2 >= 3 * 3) c = 0xFFC8D2DCu;
        if (x >= 36 && x < 90 && (y == 12 || y == 19)) c = 0xFFC8D2DCu;
        pixels[y * w + x] = c;
      }
    }
    return CreateBitmap(w, h, 1, 32, pixels.data());
  }

  // The base address of cddb.cgi from the client's settings.
  HRESULT ServerUrl(std::wstring* url, DWORD* timeoutMs) {
    // Without a callback there is no server to ask, so such a manager can answer only from the
    // cache.
    if (!client_) return E_FAIL;
    BSTR server = nullptr;
    LONG port = 0, timeout = 0;
    const HRESULT hr = client_->GetServer(&server, &port, &timeout);
    // Take comes before the result check so that the string is freed on failure as well.
    const std::string name = win32::WideToUtf8(Take(server));
    if (FAILED(hr)) return hr;
    *timeoutMs = timeout > 0 ? static_cast<DWORD>(timeout) : 10000;
    // A full address keeps its own port, and the separate port setting is ignored. The standard
    // script path is added only when the address has no path or just "/"; any other path is used
    // as given.
    if (name.rfind("http://", 0) == 0 || name.rfind("https://", 0) == 0) {
      const size_t hostStart = name.find("//") + 2;
      const size_t pathStart = name.find('/', hostStart);
      // Command appends "?cmd=" to this address, so one that already has a query or fragment is
      // refused, as is a scheme with nothing behind it.
      if (name.find_first_of(" ?#", hostStart) != std::string::npos || hostStart == name.size()) return E_INVALIDARG;
      for (unsigned char c : name) {
        if (c < 0x20 || c == 0x7F) return E_INVALIDARG;
      }
      *url = win32::Utf8ToWide(pathStart == std::string::npos || pathStart + 1 == name.size()
                                   ? name.substr(0, pathStart) + "/~cddb/cddb.cgi"
                                   : name);
      return S_OK;
    }
    if (!PlainHost(name)) return E_INVALIDARG;
    // Out-of-range ports and the line protocol's port fall back to 80, as the request is sent by
    // HTTP.
    if (port <= 0 || port > 65535 || port == kCddbpPort) port = 80;
    *url = win32::Utf8ToWide("http://" + name + ":" + std::to_string(port) + "/~cddb/cddb.cgi");
    return S_OK;
  }

  // Builds the identification sent with every command. A client named "My Player 2.1", with no
  // user or host given, yields "hello=anonymous+localhost+My_Player+2.1&proto=6".
  std::string Hello() {
    BSTR name = nullptr, host = nullptr, email = nullptr, user = nullptr;
    std::wstring client;
    if (client_ && SUCCEEDED(client_->GetClientName(&name))) client = Take(name);
    else Take(name);
    if (client_) client_->GetUserInfo(&host, &email, &user);
    // The mail address is fetched only because the call returns all three; it is freed and not
    // sent.
    Take(email);
    std::wstring version = L"1.0";
    const size_t blank = client.rfind(L' ');
    // The text after the last blank is taken as the version. A name without a blank, or ending in
    // one, stays whole and the version remains "1.0".
    if (blank != std::wstring::npos && blank + 1 < client.size()) {
      version = client.substr(blank + 1);
      client.resize(blank);
    }
    return "hello=" + HelloWord(Take(user), "anonymous") + "+" + HelloWord(Take(host), "localhost") + "+" +
           HelloWord(client, "ViRozoVE") + "+" + HelloWord(version, "1.0") + "&proto=6";
  }

  // One command; the reply's text in *body.
  HRESULT Command(const std::wstring& base, DWORD timeoutMs, const std::string& command, std::string* body) {
    InternetHandle session{InternetOpenW(L"ViRozoVE", INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0)};
    if (!session.h) return LastInternetError();
    InternetSetOptionW(session.h, INTERNET_OPTION_CONNECT_TIMEOUT, &timeoutMs, sizeof(timeoutMs));
    // The wait for data is at least ten seconds: a timeout of 3000 gives 3000 for connecting and
    // 10000 for receiving, while 30000 applies to both.
    DWORD receive = std::max<DWORD>(timeoutMs, 10000);
    InternetSetOptionW(session.h, INTERNET_OPTION_RECEIVE_TIMEOUT, &receive, sizeof(receive));
    const std::wstring url = base + L"?cmd=" + win32::Utf8ToWide(command) + L"&" + win32::Utf8ToWide(Hello());
    InternetHandle request{InternetOpenUrlW(session.h, url.c_str(), nullptr, 0,
                                            INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE, 0)};
    if (!request.h) return LastInternetError();
    DWORD status = 0, size = sizeof(status);
    if (!HttpQueryInfoW(request.h, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status, &size, nullptr))
      return LastInternetError();
    if (status != 200) return E_FAIL;
    body->clear();
    char buf[8192];
    for (;;) {
      DWORD n = 0;
      if (!InternetReadFile(request.h, buf, sizeof(buf), &n)) return LastInternetError();
      // A successful read of zero bytes marks the end of the reply.
      if (n == 0) break;
      body->append(buf, n);
      if (body->size() > kMaxReply) return E_FAIL;
    }
    return S_OK;
  }

  HRESULT DoSearch(LPCSTR query, IViRozoVE_Results** out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    QueryLine q;
    if (!query || !ParseQueryLine(query, &q)) return E_INVALIDARG;
    std::vector<Disk*> disks;
    const std::string cacheFile = CacheFile(q);
    // A cache hit returns before the callback is asked for a server, so it needs neither network
    // nor settings.
    if (ReadCache(cacheFile, &disks)) {
      *out = new Results(std::move(disks));
      return S_OK;
    }
    std::wstring base;
    DWORD timeoutMs = 0;
    HRESULT hr = ServerUrl(&base, &timeoutMs);
    if (FAILED(hr)) return hr;
    Progress(kViRozoVEConnecting, 0, 0);
    // The query "02001e01 1 150 32" becomes "cddb+query+02001e01+1+150+32".
    std::string command = "cddb+query+" + q.discId + "+" + std::to_string(q.offsets.size());
    for (int o : q.offsets) command += "+" + std::to_string(o);
    command += "+" + std::to_string(q.seconds);
    std::string body;
    hr = Command(base, timeoutMs, command, &body);
    if (FAILED(hr)) return hr;
    Reply reply;
    if (!ParseReply(body, &reply)) return E_FAIL;
    // No match at the server: 1 is a success code although out stays null, so callers must tell it
    // from S_OK before using the pointer.
    if (reply.code == 202) return 1;
    const std::vector<Match> matches = MatchesOf(reply);
    if (matches.empty()) return E_FAIL;
    std::vector<std::pair<std::string, std::vector<std::string>>> raw;
    // Only failed commands replace this value; a reply that can't be parsed leaves it as it is. It
    // is returned only when not one match could be read.
    HRESULT lastError = E_FAIL;
    for (size_t i = 0; i < matches.size(); ++i) {
      Progress(kViRozoVESearching, static_cast<LONG>(i + 1), static_cast<LONG>(matches.size()));
      const Match& m = matches[i];
      hr = Command(base, timeoutMs, "cddb+read+" + m.category + "+" + m.discId, &body);
      Reply entryReply;
      Entry entry;
      if (FAILED(hr)) {
        lastError = hr;
        // One unreadable match does not end the search; the others are still tried.
        continue;
      }
      if (!ParseReply(body, &entryReply) || entryReply.code != 210 || !ParseEntry(entryReply.lines, &entry)) continue;
      if (entry.discId.empty()) entry.discId = m.discId;
      raw.emplace_back(m.category, entryReply.lines);
      disks.push_back(new Disk(std::move(entry), m.category));
    }
    if (disks.empty()) return lastError;
    WriteCache(cacheFile, raw);
    *out = new Results(std::move(disks));
    return S_OK;
  }

  IViRozoVE_Callback* client_;
  HBITMAP logo_ = nullptr;
};

namespace {

// Where submissions are mailed; the user sees the mail before sending it.
constexpr char kSubmitAddress[] = "freedb-submit@freedb.org";
// Bounds how long Submit blocks its caller while the mail program is open.
constexpr auto kMailerWait = std::chrono::seconds(20);

// Starts the mail program with the entry as the body. True when it ran
// and answered 0, or is still composing after the wait (then it is
// reaped in the background).
bool MailEntry(const std::string& subject, const std::string& body) {
  std::vector<std::string> args = {"xdg-email", "--utf8", "--subject", subject, "--body", body, kSubmitAddress};
  std::vector<char*> argv;
  // argv points into the strings of args, so args must not be changed or destroyed before the
  // spawn.
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return false;
  const auto until = std::chrono::steady_clock::now() + kMailerWait;
  for (;;) {
    int status = 0;
    // WNOHANG makes waitpid return 0 while the program still runs, so the loop polls every 20 ms
    // until the deadline. A program ended by a signal counts as failed.
    const pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == pid) return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    if (done < 0) return false;
    if (std::chrono::steady_clock::now() >= until) {
      // Without this wait the child would remain a zombie after it ends. Its exit status is
      // dropped, as the caller has already been told true.
      std::thread([pid] {
        int s = 0;
        waitpid(pid, &s, 0);
      }).detach();
      return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

// Returns hr unchanged so that callers can set the message and leave in one statement. The caller
// owns the string and may pass null if it wants none.
HRESULT Fail(BSTR* errorText, const wchar_t* text, HRESULT hr) {
  if (errorText) *errorText = SysAllocString(text);
  return hr;
}

}  // namespace

STDMETHODIMP Manager::CreateSubmission(LPCSTR query, IViRozoVE_Disk** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  QueryLine q;
  if (!query || !ParseQueryLine(query, &q)) return E_INVALIDARG;
  if (!client_) return E_FAIL;
  const std::wstring discId = win32::Utf8ToWide(q.discId);
  BSTR artist = nullptr, title = nullptr, genre = nullptr, extd = nullptr;
  // Both start at -1 so that values the callback leaves alone are recognisable: the year then
  // becomes 0 for unknown, and Submit turns revision -1 into 0.
  LONG year = -1, revision = -1;
  LPCWSTR chosen = nullptr;
  HRESULT hr = client_->GetDiscData(discId.c_str(), &artist, &title, &genre, &extd, &year, &revision, kCategories,
                                    &chosen);
  Entry entry;
  entry.artist = Take(artist);
  entry.title = Take(title);
  entry.genre = Take(genre);
  entry.extendedData = Take(extd);
  if (FAILED(hr)) return hr;
  // The category is the word of our own list that the answer points at.
  const size_t listLength = std::wcslen(kCategories);
  // The pointer itself is checked, not its text: it must lie inside kCategories and at the start
  // of a word. In a list "aa,bb", offset 3 is accepted and gives "bb", while offsets 2 and 4 are
  // refused. The range tests come first so that chosen[-1] is read only within the list. A disc
  // title is required too.
  if (!chosen || chosen < kCategories || chosen >= kCategories + listLength ||
      (chosen != kCategories && chosen[-1] != L',') || entry.title.empty())
    return E_FAIL;
  const wchar_t* end = std::wcschr(chosen, L',');
  const std::string category = win32::WideToUtf8(std::wstring(chosen, end ? end - chosen : std::wcslen(chosen)));
  entry.discId = q.discId;
  entry.year = year > 0 ? year : 0;
  entry.revision = revision;
  entry.offsets = q.offsets;
  entry.seconds = q.seconds;
  // Track numbers passed to the callback count from 1.
  for (size_t t = 1; t <= q.offsets.size(); ++t) {
    BSTR ta = nullptr, tt = nullptr, te = nullptr;
    hr = client_->GetTrackData(discId.c_str(), static_cast<LONG>(t), &ta, &tt, &te);
    EntryTrack track;
    track.artist = Take(ta);
    track.title = Take(tt);
    track.extendedData = Take(te);
    if (FAILED(hr)) return hr;
    entry.tracks.push_back(std::move(track));
    // The caller's record may end before the disc does: the other titles
    // stay empty.
    if (hr == 1) break;
  }
  // Keeps one track per offset. If the callback answers 1 at track 10 of 12, that track is still
  // stored and two empty ones are added here.
  entry.tracks.resize(q.offsets.size());
  *out = new Disk(std::move(entry), category, true);
  return S_OK;
}

// The local Finish object reports the finished stage on every return, refusals included. S_OK
// means that the mail program took the entry or is still open, not that the mail was sent.
STDMETHODIMP Manager::Submit(LPCSTR query, IViRozoVE_Disk* submission, LONG* reserved, BSTR* errorText) {
  if (reserved) *reserved = 0;
  if (errorText) *errorText = nullptr;
  struct Finish {
    Manager* m;
    ~Finish() { m->Progress(kViRozoVEFinished, 0, 0); }
  } finish{this};
  // Yields null for a null pointer and for any object that is not a Disk of this module, so both
  // end in the same refusal.
  auto* disk = dynamic_cast<Disk*>(submission);
  QueryLine q;
  if (!disk || !disk->submission())
    return Fail(errorText, L"Die Übermittlung wurde nicht vorbereitet.", E_INVALIDARG);
  if (!query || !ParseQueryLine(query, &q) || q.discId != disk->entry().discId)
    return Fail(errorText, L"Die CD-Kennung passt nicht zur vorbereiteten Übermittlung.", E_INVALIDARG);
  Progress(kViRozoVESending, 0, 0);
  // A copy, so the revision change does not reach the caller's Disk, and submitting it again sends
  // the same number. Revision -1 goes out as 0, and 3 as 4.
  Entry entry = disk->entry();
  // A new disc is revision 0; a correction counts one up.
  entry.revision = entry.revision < 0 ? 0 : entry.revision + 1;
  std::wstring client = L"ViRozoVE 1.0";
  BSTR name = nullptr;
  // An empty name is refused as well; the else branch then frees it and the default stays.
  if (client_ && SUCCEEDED(client_->GetClientName(&name)) && name && *name) client = Take(name);
  else Take(name);
  const std::string text = WriteEntry(entry, win32::WideToUtf8(client));
  if (!MailEntry("cddb " + disk->category() + " " + entry.discId, text))
    return Fail(errorText, L"Das Mail-Programm (xdg-email) konnte nicht gestartet werden.", E_FAIL);
  return S_OK;
}

}  // namespace sonvera::virozove

// The manager starts with one reference, which the caller must release, and takes its own
// reference on the client. A null client is accepted, but then searches reach only the cache and
// CreateSubmission fails.
HRESULT ViRozoVECreateManager(IViRozoVE_Callback* client, IViRozoVE_Manager** manager) {
  if (!manager) return E_POINTER;
  *manager = new sonvera::virozove::Manager(client);
  return S_OK;
}
