// The clipboard: the process's content, delayed rendering, synthesised text
// formats, listeners, and the bridge to the X CLIPBOARD selection.

#include "platform/win32/user/Clipboard.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#include "platform/win32/base/Errors.h"
#include "platform/win32/base/Text.h"
#include "platform/win32/nls/CodePage.h"
#include "platform/win32/user/Backend.h"
#include "platform/win32/user/Messages.h"
#include "platform/win32/user/Window.h"
#include "platform/win32/user/detail/Selection.h"
#include "platform/win32/user/detail/WindowManager.h"
#include "platform/win32/files/PathMapping.h"
#include <cctype>

namespace sonvera::win32::user {
namespace {

// Private formats from another program larger than this are refused.
constexpr size_t kMaxForeignBytes = 256u << 20;
// Limits each message sent to an owner window, so an owner that has stopped responding holds up a
// caller for about five seconds instead of forever.
constexpr UINT kRenderTimeoutMs = 5000;

// The fields are guarded by lock. Local content lives in data, with order holding the same keys
// once each; content read from another program goes into derived only. Helpers that take the
// unique_lock by reference may let it go, so iterators into these maps must be looked up again
// after calling them.
struct ClipboardState {
  std::mutex lock;
  bool open = false;
  std::thread::id openThread;
  // Becomes the owner when EmptyClipboard runs, or when data is first set over another program's
  // content.
  HWND openWindow = nullptr;
  HWND owner = nullptr;
  DWORD sequence = 1;
  bool changed = false;  // since OpenClipboard
  std::vector<UINT> order;           // formats in the order they were set
  std::map<UINT, HANDLE> data;       // null: promised (delayed rendering)
  std::map<UINT, HGLOBAL> derived;   // synthesised or read from another program
  // While nonzero, SetClipboardData accepts this one format from a thread that has not opened the
  // clipboard. 0 means no render is under way.
  UINT rendering = 0;                // the format WM_RENDERFORMAT is producing
  bool local = true;                 // false: another program's selection is the content
  std::vector<UINT> foreignFormats;  // for this opening, when !local
  bool foreignKnown = false;
  // Windows that have gone are removed during the next notification, not when they are destroyed.
  std::set<HWND> listeners;
  SelectionBridge* bridge = nullptr;
  bool bridgeSet = false;
};

// The state is allocated once and never deleted, so a thread still running at process exit cannot
// meet a destroyed mutex.
ClipboardState& C() {
  static ClipboardState* s = new ClipboardState;
  return *s;
}

// An opening belongs to a thread, not to the window passed to OpenClipboard. Call with the lock
// held.
bool OpenedByCaller(ClipboardState& c) { return c.open && c.openThread == std::this_thread::get_id(); }

// GDI handles are not memory blocks: the drawing layer frees those.
bool IsMemoryFormat(UINT f) {
  return !(f == CF_BITMAP || f == CF_PALETTE || f == CF_ENHMETAFILE || f == CF_METAFILEPICT ||
           f == CF_OWNERDISPLAY || (f >= CF_GDIOBJFIRST && f <= CF_GDIOBJLAST));
}

// Call with the lock held. Promised entries are null and have nothing to free, and GDI handles are
// forgotten without being freed. Owner, sequence and local are left for the caller to update.
void FreeData(ClipboardState& c) {
  for (auto& [f, h] : c.data)
    if (h && IsMemoryFormat(f)) GlobalFree(h);
  c.data.clear();
  c.order.clear();
  for (auto& [f, h] : c.derived)
    if (h) GlobalFree(h);
  c.derived.clear();
}

HGLOBAL CopyBytes(const void* p, size_t n) {
  // Asks for at least one byte, because a movable block of size zero has no memory to lock.
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, n ? n : 1);
  if (!h) return nullptr;
  if (n) std::memcpy(GlobalLock(h), p, n);
  GlobalUnlock(h);
  return h;
}

// Copies the full allocated size, which GlobalAlloc may have rounded up, so text needs cutting at
// its null afterwards, as NarrowOf does.
std::string BlockBytes(HGLOBAL h) {
  std::string out;
  if (!h) return out;
  const char* p = static_cast<const char*>(GlobalLock(h));
  if (p) out.assign(p, GlobalSize(h));
  GlobalUnlock(h);
  return out;
}

std::wstring BlockWide(HGLOBAL h) {
  std::wstring out;
  if (!h) return out;
  const auto* w = static_cast<const wchar_t*>(GlobalLock(h));
  // Stops at the first null or at the end of the block, so text without a terminator is not read
  // past its memory.
  if (w) out.assign(w, wcsnlen(w, GlobalSize(h) / sizeof(wchar_t)));
  GlobalUnlock(h);
  return out;
}

// The size includes the terminating null: "ab" is stored as three wide characters.
HGLOBAL WideBlock(const std::wstring& w) { return CopyBytes(w.c_str(), (w.size() + 1) * sizeof(wchar_t)); }

// The first call measures and the second converts. Empty input returns early because the API
// treats a length of zero as an error; a failed measurement also gives an empty string.
std::wstring NarrowToWide(UINT cp, const std::string& a) {
  if (a.empty()) return {};
  int n = MultiByteToWideChar(cp, 0, a.data(), static_cast<int>(a.size()), nullptr, 0);
  std::wstring w(static_cast<size_t>(std::max(n, 0)), L'\0');
  if (n > 0) MultiByteToWideChar(cp, 0, a.data(), static_cast<int>(a.size()), w.data(), n);
  return w;
}

std::string WideToNarrow(UINT cp, const std::wstring& w) {
  if (w.empty()) return {};
  int n = WideCharToMultiByte(cp, 0, w.data(), static_cast<int>(w.size()), nullptr, 0, nullptr, nullptr);
  std::string a(static_cast<size_t>(std::max(n, 0)), '\0');
  if (n > 0) WideCharToMultiByte(cp, 0, w.data(), static_cast<int>(w.size()), a.data(), n, nullptr, nullptr);
  return a;
}

std::string NarrowOf(HGLOBAL h) {
  std::string s = BlockBytes(h);
  s.resize(strnlen(s.data(), s.size()));
  return s;
}

bool IsText(UINT f) { return f == CF_TEXT || f == CF_OEMTEXT || f == CF_UNICODETEXT; }
// Callers deal with CF_UNICODETEXT before asking, since it has no code page and would fall through
// to CP_ACP here.
UINT CodePageOf(UINT f) { return f == CF_OEMTEXT ? CP_OEMCP : CP_ACP; }

// Windows text ends lines with CR LF, X clients with LF.
std::wstring ToCrLf(const std::wstring& s) {
  std::wstring out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    // Adds a CR only where the source has none before the LF, so "a\nb\r\n" becomes "a\r\nb\r\n"
    // and text that is already converted stays as it is.
    if (s[i] == L'\n' && (i == 0 || s[i - 1] != L'\r')) out += L'\r';
    out += s[i];
  }
  return out;
}
std::wstring ToLf(const std::wstring& s) {
  std::wstring out;
  out.reserve(s.size());
  // Drops a CR only when an LF follows directly; a lone CR is kept.
  for (size_t i = 0; i < s.size(); ++i)
    if (!(s[i] == L'\r' && i + 1 < s.size() && s[i + 1] == L'\n')) out += s[i];
  return out;
}

// Searches the atom table for the id, so the key "msg:html format" yields "html format"; an empty
// result means not registered. ExportTargets calls this holding the clipboard lock, so the window
// manager lock is taken inside it, and code holding that one must not wait for the clipboard.
std::wstring RegisteredName(UINT format) {
  if (format < 0xC000) return {};
  std::lock_guard<std::mutex> g(WM().Lock());
  for (const auto& [key, id] : WM().atoms)
    if (id == format && key.rfind(L"msg:", 0) == 0) return key.substr(4);
  return {};
}

// An array rather than a pointer, so sizeof gives its length plus the null; hence the "- 1" where
// the prefix is stripped.
const char kPrivatePrefix[] = "application/x-sonvera-";

// ---- the formats another program's selection offers ----

bool Has(const std::vector<std::string>& v, const char* s) { return std::find(v.begin(), v.end(), s) != v.end(); }

// Keeps the order of first appearance and merges targets that mean the same format. UTF8_STRING,
// STRING, image/bmp gives CF_UNICODETEXT, CF_DIB, CF_TEXT, CF_OEMTEXT: the narrow text formats
// come last because ImportFormat derives them from the wide text.
std::vector<UINT> FormatsOfTargets(const std::vector<std::string>& targets) {
  std::vector<UINT> out;
  auto add = [&](UINT f) {
    if (std::find(out.begin(), out.end(), f) == out.end()) out.push_back(f);
  };
  for (const std::string& t : targets) {
    if (t == "UTF8_STRING" || t == "text/plain;charset=utf-8" || t == "STRING" || t == "text/plain") {
      add(CF_UNICODETEXT);
    } else if (t == "text/uri-list" || t == "x-special/gnome-copied-files") {
      add(CF_HDROP);
    } else if (t == "image/bmp") {
      add(CF_DIB);
    } else if (t.rfind(kPrivatePrefix, 0) == 0 && t.size() > sizeof(kPrivatePrefix) - 1) {
      std::wstring name = Utf8ToWide(t.substr(sizeof(kPrivatePrefix) - 1));
      // Registering turns the other program's name into a number valid here, so a format this
      // process has not used before can still be listed.
      if (UINT f = RegisterClipboardFormatW(name.c_str())) add(f);
    }
  }
  if (std::find(out.begin(), out.end(), CF_UNICODETEXT) != out.end()) {
    add(CF_TEXT);
    add(CF_OEMTEXT);
  }
  return out;
}

// Returns a new block that the caller must store or free, or null when nothing usable could be
// read. GetClipboardData calls it without the clipboard lock, as it waits on the other program.
HGLOBAL ImportFormat(SelectionBridge* bridge, const std::vector<std::string>& targets, UINT format) {
  std::string bytes;
  // Asks only for targets that were offered. In the chains below, a failed read falls through to
  // the next encoding.
  auto read = [&](const char* t) { return Has(targets, t) && bridge->ReadForeign(t, bytes); };
  if (IsText(format)) {
    std::wstring w;
    if (read("UTF8_STRING") || read("text/plain;charset=utf-8") || read("text/plain")) {
      w = Utf8ToWide(bytes);
    } else if (read("STRING")) {
      for (unsigned char ch : bytes) w += static_cast<wchar_t>(ch);  // ISO 8859-1
    } else {
      return nullptr;
    }
    // Some programs send the terminating null as part of the data; the text ends at the first one.
    w.resize(wcsnlen(w.c_str(), w.size()));
    w = ToCrLf(w);
    if (format == CF_UNICODETEXT) return WideBlock(w);
    std::string a = WideToNarrow(CodePageOf(format), w);
    return CopyBytes(a.c_str(), a.size() + 1);
  }
  if (format == CF_HDROP) {
    if (read("text/uri-list")) return MakeDropFiles(UriListToPaths(bytes));
    if (read("x-special/gnome-copied-files")) {
      size_t nl = bytes.find('\n');  // "copy" or "cut" comes first
      return MakeDropFiles(UriListToPaths(nl == std::string::npos ? std::string() : bytes.substr(nl + 1)));
    }
    return nullptr;
  }
  if (format == CF_DIB) {
    // A BMP file is a 14-byte file header followed by the DIB, whose info header takes at least 40
    // bytes, so anything under 54 is refused. Only the part after the file header is the CF_DIB.
    if (!read("image/bmp") || bytes.size() < 14 + 40 || bytes[0] != 'B' || bytes[1] != 'M') return nullptr;
    return CopyBytes(bytes.data() + 14, bytes.size() - 14);
  }
  std::wstring name = RegisteredName(format);
  if (name.empty()) return nullptr;
  // Format names are matched without regard to case (the name table keeps
  // them in lower case), so the target is asked for as the owner spells it.
  std::string target = kPrivatePrefix + WideToUtf8(name);
  for (const std::string& t : targets) {
    if (t.size() == target.size() &&
        std::equal(t.begin(), t.end(), target.begin(), [](char a, char b) {
          return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
        })) {
      target = t;
      break;
    }
  }
  // If no offered target matched, the name is still the one built above, and read fails because it
  // is not in the list.
  if (!read(target.c_str()) || bytes.size() > kMaxForeignBytes) return nullptr;
  return CopyBytes(bytes.data(), bytes.size());
}

// The formats the content has, set ones first, then the synthesised ones.
std::vector<UINT> LocalFormatsLocked(ClipboardState& c) {
  // Promised formats count as present. With CF_HDROP then CF_TEXT set, the result is CF_HDROP,
  // CF_TEXT, CF_UNICODETEXT, CF_OEMTEXT. EnumClipboardFormats walks this order, so it must stay
  // the same between calls.
  std::vector<UINT> out = c.order;
  auto add = [&](UINT f) {
    if (std::find(out.begin(), out.end(), f) == out.end()) out.push_back(f);
  };
  bool text = false;
  for (UINT f : c.order) text = text || IsText(f);
  if (text) {
    add(CF_UNICODETEXT);
    add(CF_TEXT);
    add(CF_OEMTEXT);
  }
  return out;
}

// Foreign formats for this opening (asked once; the lock is let go while asking).
std::vector<UINT> ForeignFormats(ClipboardState& c, std::unique_lock<std::mutex>& g, std::vector<std::string>* targets) {
  // The pointer is copied while the lock is held, because c.bridge may change once it is let go.
  SelectionBridge* b = c.bridge;
  if (!b) return {};
  g.unlock();
  std::vector<std::string> t = b->ForeignTargets();
  g.lock();
  if (targets) *targets = t;
  std::vector<UINT> f = FormatsOfTargets(t);
  // The answer is remembered only during an opening; OpenClipboard clears it so that the next
  // opening asks again.
  if (c.open) {
    c.foreignFormats = f;
    c.foreignKnown = true;
  }
  return f;
}

// Without a bridge there is no other program to read from, so the content is treated as local
// whatever the flag says.
bool ContentIsForeign(ClipboardState& c) { return !c.local && c.bridge; }

// Asks the owner for a promised format, with the lock let go.
void RenderLocked(ClipboardState& c, std::unique_lock<std::mutex>& g, UINT format) {
  auto it = c.data.find(format);
  // Nothing to do for a format that is absent, already has its data, or has no owner to ask.
  if (it == c.data.end() || it->second || !c.owner) return;
  HWND owner = c.owner;
  // Must be set before the lock is released: the owner answers by calling SetClipboardData, which
  // checks this field and takes the same lock. Holding the lock across the send would deadlock.
  c.rendering = format;
  g.unlock();
  DWORD_PTR result = 0;
  if (IsWindow(owner))
    SendMessageTimeoutW(owner, WM_RENDERFORMAT, format, 0, SMTO_NORMAL, kRenderTimeoutMs, &result);
  g.lock();
  // A render of another format may have started while the lock was free; its mark must not be
  // cleared here.
  if (c.rendering == format) c.rendering = 0;
}

// The handle of a format of the local content: set, rendered or synthesised.
HANDLE LocalDataLocked(ClipboardState& c, std::unique_lock<std::mutex>& g, UINT format) {
  if (c.data.count(format)) {
    RenderLocked(c, g, format);
    // Looked up afresh, since the owner may have emptied or replaced the content while rendering.
    // The handle is still null if the owner did not deliver.
    auto it = c.data.find(format);
    return it == c.data.end() ? nullptr : it->second;
  }
  if (!IsText(format)) return nullptr;
  auto d = c.derived.find(format);
  // A text format made earlier in this content is handed out again, so repeated requests get the
  // same handle.
  if (d != c.derived.end()) return d->second;
  // Synthesise from the first text format that was set.
  UINT source = 0;
  // The order of setting decides the source. With only CF_TEXT set, a request for CF_OEMTEXT goes
  // from the ANSI code page to wide characters and then to the OEM code page.
  for (UINT f : c.order)
    if (IsText(f)) {
      source = f;
      break;
    }
  if (!source) return nullptr;
  RenderLocked(c, g, source);
  auto s = c.data.find(source);
  if (s == c.data.end() || !s->second) return nullptr;
  std::wstring w = source == CF_UNICODETEXT ? BlockWide(s->second) : NarrowToWide(CodePageOf(source), NarrowOf(s->second));
  HGLOBAL out;
  if (format == CF_UNICODETEXT) {
    out = WideBlock(w);
  } else {
    std::string a = WideToNarrow(CodePageOf(format), w);
    out = CopyBytes(a.c_str(), a.size() + 1);
  }
  // The clipboard keeps ownership of the block; FreeData releases it, or SetClipboardData does
  // when new text is set.
  if (out) c.derived[format] = out;
  return out;
}

void NotifyListeners(ClipboardState& c) {
  for (auto it = c.listeners.begin(); it != c.listeners.end();) {
    if (!IsWindow(*it)) {
      it = c.listeners.erase(it);
      continue;
    }
    // Posted rather than sent because the callers hold the lock: a listener that answered a sent
    // message by reading the clipboard would wait on it.
    PostMessageW(*it, WM_CLIPBOARDUPDATE, 0, 0);
    ++it;
  }
}

std::string PercentEncode(const std::string& path) {
  static const char* kHex = "0123456789ABCDEF";
  std::string out;
  // The bytes are taken as unsigned so that the shifts give table indexes from 0 to 15. A space,
  // 0x20, becomes "%20"; the slash is kept so that the path structure survives.
  for (unsigned char ch : path) {
    if (std::isalnum(ch) || ch == '/' || ch == '-' || ch == '_' || ch == '.' || ch == '~') {
      out += static_cast<char>(ch);
    } else {
      out += '%';
      out += kHex[ch >> 4];
      out += kHex[ch & 15];
    }
  }
  return out;
}

int HexValue(char ch) {
  if (ch >= '0' && ch <= '9') return ch - '0';
  if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
  if (ch >= 'A' && ch <= 'F') return ch - 'A' + 10;
  return -1;
}

// The backend joins the clipboard to the display's selection when it is
// made; the clipboard may be used before any window exists.
void EnsureBackend() {
  // The static runs CurrentBackend once, even with several threads. Call it before taking the
  // clipboard lock, because SetSelectionBridge takes that lock when the backend attaches itself.
  static const bool made = (CurrentBackend(), true);
  (void)made;
}

// The selection may have gone to another program before the backend's
// event thread told us: ask the server (one round trip) when we think the
// content is ours.
void SyncWithSelection() {
  SelectionBridge* b;
  {
    ClipboardState& c = C();
    std::lock_guard<std::mutex> g(c.lock);
    // A thread that has the clipboard open is skipped, so its own calls do not drop the content in
    // the middle of its work.
    if (!c.bridge || !c.local || OpenedByCaller(c)) return;
    b = c.bridge;
  }
  // Both calls run unlocked: the first is a server round trip, and SelectionLost takes the lock
  // itself and checks local again.
  if (b->ForeignOwner()) SelectionLost();
}

}  // namespace

SelectionBridge* CurrentSelectionBridge() {
  ClipboardState& c = C();
  std::lock_guard<std::mutex> g(c.lock);
  return c.bridge;
}

void SetSelectionBridge(SelectionBridge* bridge) {
  ClipboardState& c = C();
  std::lock_guard<std::mutex> g(c.lock);
  c.bridge = bridge;
  c.bridgeSet = true;
  // Until the program copies something, the clipboard is the other programs'.
  c.local = bridge == nullptr || !c.order.empty();
}

std::string PathsToUriList(const std::vector<std::wstring>& paths) {
  std::string out;
  for (const std::wstring& p : paths) {
    std::string host;
    // A path whose target does not exist can still be exported if a host path was produced; other
    // mapping failures drop that path and keep the rest.
    if (!MapToHostPath(p, MapPurpose::Create, host) && GetLastError() != ERROR_FILE_NOT_FOUND) continue;
    if (host.empty() || host[0] != '/') continue;
    out += "file://" + PercentEncode(host) + "\r\n";
  }
  return out;
}

std::vector<std::wstring> UriListToPaths(const std::string& list) {
  std::vector<std::wstring> out;
  size_t pos = 0;
  while (pos < list.size()) {
    size_t end = list.find('\n', pos);
    std::string line = list.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
    // Moves on before the line is examined, so the "continue" statements below cannot loop on the
    // same line.
    pos = end == std::string::npos ? list.size() : end + 1;
    while (!line.empty() && (line.back() == '\r' || line.back() == '\0' || line.back() == ' ')) line.pop_back();
    if (line.empty() || line[0] == '#' || line.rfind("file:", 0) != 0) continue;
    std::string rest = line.substr(5);
    // Accepts both "file:/tmp/a" and the form with a host. For "//localhost/tmp/a" the slash is
    // found at 11, the host is "localhost" and the rest is "/tmp/a"; an empty host also means this
    // machine.
    if (rest.rfind("//", 0) == 0) {
      size_t slash = rest.find('/', 2);
      std::string host = rest.substr(2, slash == std::string::npos ? std::string::npos : slash - 2);
      if (!host.empty() && host != "localhost") continue;  // another machine's file
      rest = slash == std::string::npos ? std::string() : rest.substr(slash);
    }
    std::string path;
    bool bad = false;
    for (size_t i = 0; i < rest.size(); ++i) {
      if (rest[i] == '%') {
        int hi = i + 2 < rest.size() + 0 ? HexValue(rest[i + 1]) : -1;
        int lo = i + 2 < rest.size() + 1 ? HexValue(rest[i + 2]) : -1;
        // A malformed escape discards this entry only; the other lines are still read.
        if (hi < 0 || lo < 0) {
          bad = true;
          break;
        }
        path += static_cast<char>(hi * 16 + lo);
        i += 2;
      } else {
        path += rest[i];
      }
    }
    // Checked after decoding, because "%00" would otherwise put a null inside the path and cut it
    // short in later use.
    if (bad || path.empty() || path[0] != '/' || path.find('\0') != std::string::npos) continue;
    out.push_back(HostToMappedPath(path));
  }
  return out;
}

// Lists what ExportTarget can be asked for, without rendering anything: promised formats are
// offered too. The list is empty when the content is another program's, so that content is not
// offered back as our own.
std::vector<std::string> ExportTargets() {
  ClipboardState& c = C();
  std::lock_guard<std::mutex> g(c.lock);
  std::vector<std::string> out;
  if (!c.local) return out;
  std::vector<UINT> formats = LocalFormatsLocked(c);
  auto has = [&](UINT f) { return std::find(formats.begin(), formats.end(), f) != formats.end(); };
  if (has(CF_UNICODETEXT))
    for (const char* t : {"UTF8_STRING", "text/plain;charset=utf-8", "STRING", "text/plain"}) out.push_back(t);
  if (has(CF_HDROP)) {
    out.push_back("text/uri-list");
    out.push_back("x-special/gnome-copied-files");
  }
  if (has(CF_DIB)) out.push_back("image/bmp");
  for (UINT f : formats)
    if (f >= 0xC000) {
      std::wstring name = RegisteredName(f);
      if (!name.empty()) out.push_back(kPrivatePrefix + WideToUtf8(name));
    }
  return out;
}

// Produces the bytes for one target. It may send WM_RENDERFORMAT to the owner and wait, with the
// lock released meanwhile. False means the content is not ours, or the format is missing or could
// not be delivered.
bool ExportTarget(const std::string& target, std::string& bytes) {
  ClipboardState& c = C();
  std::unique_lock<std::mutex> g(c.lock);
  if (!c.local) return false;
  bytes.clear();
  if (target == "UTF8_STRING" || target == "text/plain;charset=utf-8" || target == "text/plain" ||
      target == "STRING") {
    // Asking for the wide format also covers content set only as CF_TEXT or CF_OEMTEXT, which is
    // converted on the way.
    HANDLE h = LocalDataLocked(c, g, CF_UNICODETEXT);
    if (!h) return false;
    std::wstring w = ToLf(BlockWide(static_cast<HGLOBAL>(h)));
    if (target == "STRING") {
      // STRING is ISO 8859-1, which has no character above 0xFF; those become question marks.
      for (wchar_t ch : w) bytes += ch < 0x100 ? static_cast<char>(ch) : '?';
    } else {
      bytes = WideToUtf8(w);
    }
    return true;
  }
  if (target == "text/uri-list" || target == "x-special/gnome-copied-files") {
    HANDLE h = LocalDataLocked(c, g, CF_HDROP);
    if (!h) return false;
    std::vector<std::wstring> paths = DropFilesPaths(static_cast<HGLOBAL>(h));
    std::string list = PathsToUriList(paths);
    if (target == "text/uri-list") {
      bytes = list;
    } else {
      // A pending move ("Preferred DropEffect" is DROPEFFECT_MOVE) shows as a cut.
      bool cut = false;
      UINT pref = RegisterClipboardFormatW(L"Preferred DropEffect");
      if (HANDLE e = LocalDataLocked(c, g, pref)) {
        std::string v = BlockBytes(static_cast<HGLOBAL>(e));
        DWORD effect = 0;
        if (v.size() >= 4) std::memcpy(&effect, v.data(), 4);
        // Bit 2 is move and bit 1 is copy. A value of 2 gives "cut", while 3 allows both and gives
        // "copy", as does a missing or short block.
        cut = (effect & 2u) != 0 && (effect & 1u) == 0;
      }
      bytes = cut ? "cut" : "copy";
      for (size_t pos = 0; pos < list.size();) {
        size_t end = list.find("\r\n", pos);
        bytes += "\n" + list.substr(pos, end - pos);
        pos = end + 2;
      }
    }
    return true;
  }
  if (target == "image/bmp") {
    HANDLE h = LocalDataLocked(c, g, CF_DIB);
    if (!h) return false;
    std::string dib = BlockBytes(static_cast<HGLOBAL>(h));
    // The fixed fields read below end at byte 36, so 40 bytes cover them.
    if (dib.size() < 40) return false;
    // Copied with memcpy because the string's bytes need not be aligned for a 32-bit read.
    auto dword = [&](size_t at) {
      uint32_t v;
      std::memcpy(&v, dib.data() + at, 4);
      return v;
    };
    uint32_t header = dword(0), compression = dword(16), used = dword(32);
    uint16_t bits;
    std::memcpy(&bits, dib.data() + 14, 2);
    // A colour count of zero means the full palette at 8 bits or fewer, and no palette above that.
    uint32_t colors = used ? used : (bits <= 8 ? (1u << bits) : 0u);
    uint32_t masks = (header == 40 && (compression == 3 || compression == 6)) ? 12u : 0u;
    // The offset from the start of the file to the pixels. A 40-byte header with 8 bits and no
    // stated colour count gives 14 + 40 + 256 * 4 = 1078; at 24 bits it is 54.
    uint32_t off = 14 + header + masks + colors * 4;
    uint32_t size = static_cast<uint32_t>(14 + dib.size());
    char file[14] = {'B', 'M'};
    std::memcpy(file + 2, &size, 4);
    std::memcpy(file + 10, &off, 4);
    bytes.assign(file, 14);
    bytes += dib;
    return true;
  }
  if (target.rfind(kPrivatePrefix, 0) == 0) {
    std::wstring name = Utf8ToWide(target.substr(sizeof(kPrivatePrefix) - 1));
    UINT f = name.empty() ? 0 : RegisterClipboardFormatW(name.c_str());
    // Only formats actually set are served. Registering the name yields a number even for one
    // never put on the clipboard.
    if (!f || !c.data.count(f)) return false;
    HANDLE h = LocalDataLocked(c, g, f);
    if (!h) return false;
    bytes = BlockBytes(static_cast<HGLOBAL>(h));
    return true;
  }
  return false;
}

// Switches the content to the other program. Calling it again before a new local copy does
// nothing, so SyncWithSelection and the bridge may both report the same loss.
void SelectionLost() {
  ClipboardState& c = C();
  std::unique_lock<std::mutex> g(c.lock);
  if (!c.local) return;
  HWND owner = c.owner;
  // Changed before the owner is told, so a query made from its handler already sees that it no
  // longer owns the clipboard.
  c.local = false;
  c.owner = nullptr;
  ++c.sequence;
  g.unlock();
  if (owner && IsWindow(owner)) SendMessageTimeoutW(owner, WM_DESTROYCLIPBOARD, 0, 0, SMTO_NORMAL, kRenderTimeoutMs, nullptr);
  g.lock();
  // The owner may have copied something new while the lock was free, which makes the content local
  // again; that new data must not be freed.
  if (!c.local) FreeData(c);
  NotifyListeners(c);
}

// Builds a DROPFILES header, then the paths each with its null, then one more null to end the
// list. The caller owns the block.
HGLOBAL MakeDropFiles(const std::vector<std::wstring>& paths, POINT pt, bool nonClient) {
  // Starts at one for the closing null. Two paths of four characters need 1 + 5 + 5 = 11.
  size_t chars = 1;
  for (const std::wstring& p : paths) chars += p.size() + 1;
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(DROPFILES) + chars * sizeof(wchar_t));
  if (!h) return nullptr;
  auto* base = static_cast<char*>(GlobalLock(h));
  DROPFILES df{};
  df.pFiles = sizeof(DROPFILES);
  df.pt = pt;
  df.fNC = nonClient ? TRUE : FALSE;
  df.fWide = TRUE;
  std::memcpy(base, &df, sizeof df);
  auto* w = reinterpret_cast<wchar_t*>(base + sizeof(DROPFILES));
  for (const std::wstring& p : paths) {
    std::memcpy(w, p.c_str(), (p.size() + 1) * sizeof(wchar_t));
    w += p.size() + 1;
  }
  *w = L'\0';
  GlobalUnlock(h);
  return h;
}

// The reverse of MakeDropFiles, which also reads lists in the ANSI code page. A block too short
// for its header gives no paths.
std::vector<std::wstring> DropFilesPaths(HGLOBAL drop) {
  std::vector<std::wstring> out;
  std::string b = BlockBytes(drop);
  if (b.size() < sizeof(DROPFILES)) return out;
  DROPFILES df;
  std::memcpy(&df, b.data(), sizeof df);
  // The offset comes from the block itself, so it must lie after the header and within the data
  // before it is used.
  if (df.pFiles < sizeof(DROPFILES) || df.pFiles > b.size()) return out;
  if (df.fWide) {
    size_t n = (b.size() - df.pFiles) / sizeof(wchar_t);
    std::wstring all(n, L'\0');
    std::memcpy(all.data(), b.data() + df.pFiles, n * sizeof(wchar_t));
    // An empty string marks the end of the list. Entries read before an unterminated one are kept.
    for (size_t pos = 0; pos < all.size() && all[pos];) {
      size_t end = all.find(L'\0', pos);
      if (end == std::wstring::npos) break;  // unterminated: not a list
      out.push_back(all.substr(pos, end - pos));
      pos = end + 1;
    }
  } else {
    std::string all = b.substr(df.pFiles);
    for (size_t pos = 0; pos < all.size() && all[pos];) {
      size_t end = all.find('\0', pos);
      if (end == std::string::npos) break;
      out.push_back(NarrowToWide(CP_ACP, all.substr(pos, end - pos)));
      pos = end + 1;
    }
  }
  return out;
}

}  // namespace sonvera::win32::user

using namespace sonvera::win32::user;

// The backend and the selection are dealt with before locking, since both may take the clipboard
// lock themselves. A null owner is allowed, but promised formats are then refused after
// EmptyClipboard.
BOOL OpenClipboard(HWND owner) {
  EnsureBackend();
  SyncWithSelection();
  if (owner && !IsWindow(owner)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  ClipboardState& c = C();
  std::lock_guard<std::mutex> g(c.lock);
  // The thread that already has it open may open it again. Openings are not counted, so one
  // CloseClipboard ends them.
  if (c.open && !OpenedByCaller(c)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  c.open = true;
  c.openThread = std::this_thread::get_id();
  c.openWindow = owner;
  c.changed = false;
  c.foreignKnown = false;
  c.foreignFormats.clear();
  return TRUE;
}

BOOL CloseClipboard() {
  ClipboardState& c = C();
  std::unique_lock<std::mutex> g(c.lock);
  if (!OpenedByCaller(c)) {
    SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
    return FALSE;
  }
  c.open = false;
  c.openWindow = nullptr;
  if (!c.local) {
    // What was read from another program is not kept past this opening.
    for (auto& [f, h] : c.derived)
      if (h) GlobalFree(h);
    c.derived.clear();
  }
  // Taken while locked, so that a program which only read the clipboard neither notifies listeners
  // nor claims the selection.
  bool changed = c.changed;
  c.changed = false;
  SelectionBridge* bridge = c.bridge;
  if (changed) NotifyListeners(c);
  // The bridge is called without the lock, since the functions it uses to fetch content take it.
  g.unlock();
  if (changed && bridge) bridge->Claim();
  return TRUE;
}

BOOL EmptyClipboard() {
  ClipboardState& c = C();
  std::unique_lock<std::mutex> g(c.lock);
  if (!OpenedByCaller(c)) {
    SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
    return FALSE;
  }
  // The previous owner is told only about content that was its own; after a selection loss,
  // SelectionLost has already cleared the owner.
  HWND previous = c.local ? c.owner : nullptr;
  bool hadContent = !c.order.empty();
  if (previous && hadContent && IsWindow(previous)) {
    g.unlock();
    SendMessageTimeoutW(previous, WM_DESTROYCLIPBOARD, 0, 0, SMTO_NORMAL, kRenderTimeoutMs, nullptr);
    g.lock();
  }
  FreeData(c);
  // From here the content is this process's, even while still empty. Other programs learn of it
  // when CloseClipboard claims the selection.
  c.local = true;
  c.foreignKnown = false;
  c.owner = c.openWindow;
  c.changed = true;
  ++c.sequence;
  return TRUE;
}

// On success the clipboard owns the handle and the caller must not free it. A null handle promises
// the format, to be rendered when someone asks.
HANDLE SetClipboardData(UINT format, HANDLE data) {
  ClipboardState& c = C();
  std::lock_guard<std::mutex> g(c.lock);
  // Delivery of the format being rendered needs no opening. A null handle is not a delivery and
  // goes through the normal check.
  bool rendering = c.rendering != 0 && c.rendering == format && data;
  if (!rendering && !OpenedByCaller(c)) {
    SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
    return nullptr;
  }
  if (!format) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (!data && !c.owner) {
    // A promise needs an owner window to keep it.
    SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
    return nullptr;
  }
  // Setting data without EmptyClipboard first replaces another program's content outright, so the
  // two are never mixed.
  if (!c.local) {
    FreeData(c);
    c.local = true;
    c.owner = c.openWindow;
  }
  auto it = c.data.find(format);
  // A replaced block is freed here, but setting the same handle again must not free the block that
  // is being kept.
  if (it != c.data.end() && it->second && it->second != data && IsMemoryFormat(format)) GlobalFree(it->second);
  if (it == c.data.end()) c.order.push_back(format);
  c.data[format] = data;
  // Synthesised text was made from the earlier text and would no longer match, so it is discarded
  // and made again on request.
  if (IsText(format))
    for (auto d = c.derived.begin(); d != c.derived.end();) {
      GlobalFree(d->second);
      d = c.derived.erase(d);
    }
  // Delivering a promise completes content already announced, so it neither counts as a change nor
  // advances the sequence.
  if (!rendering) {
    c.changed = true;
    ++c.sequence;
  }
  return data;
}

// The returned handle still belongs to the clipboard. One read from another program lasts only
// until CloseClipboard, so the caller must copy what it needs before then.
HANDLE GetClipboardData(UINT format) {
  ClipboardState& c = C();
  std::unique_lock<std::mutex> g(c.lock);
  if (!OpenedByCaller(c)) {
    SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
    return nullptr;
  }
  if (!ContentIsForeign(c)) return LocalDataLocked(c, g, format);
  auto d = c.derived.find(format);
  if (d != c.derived.end()) return d->second;
  std::vector<std::string> targets;
  // Asked again even when the formats are already known, because ImportFormat needs the target
  // names and only the format numbers are remembered.
  std::vector<UINT> formats = ForeignFormats(c, g, &targets);
  if (std::find(formats.begin(), formats.end(), format) == formats.end()) return nullptr;
  SelectionBridge* b = c.bridge;
  g.unlock();
  HGLOBAL h = b ? ImportFormat(b, targets, format) : nullptr;
  g.lock();
  if (!h) return nullptr;
  if (!OpenedByCaller(c) || c.local) {  // the clipboard changed while we read
    GlobalFree(h);
    return nullptr;
  }
  // The same format may have been imported while the lock was free; the stored handle may be in
  // use, so the new copy is the one to give up.
  auto again = c.derived.find(format);
  if (again != c.derived.end()) {
    GlobalFree(h);
    return again->second;
  }
  c.derived[format] = h;
  return h;
}

namespace {
std::vector<UINT> CurrentFormats(ClipboardState& c, std::unique_lock<std::mutex>& g) {
  if (!ContentIsForeign(c)) return LocalFormatsLocked(c);
  // Only the thread with the clipboard open uses the remembered list; others ask the selection
  // owner each time.
  if (OpenedByCaller(c) && c.foreignKnown) return c.foreignFormats;
  return ForeignFormats(c, g, nullptr);
}
}  // namespace

BOOL IsClipboardFormatAvailable(UINT format) {
  EnsureBackend();
  SyncWithSelection();
  ClipboardState& c = C();
  std::unique_lock<std::mutex> g(c.lock);
  std::vector<UINT> f = CurrentFormats(c, g);
  return std::find(f.begin(), f.end(), format) != f.end() ? TRUE : FALSE;
}

int CountClipboardFormats() {
  EnsureBackend();
  SyncWithSelection();
  ClipboardState& c = C();
  std::unique_lock<std::mutex> g(c.lock);
  return static_cast<int>(CurrentFormats(c, g).size());
}

UINT EnumClipboardFormats(UINT format) {
  ClipboardState& c = C();
  std::unique_lock<std::mutex> g(c.lock);
  if (!OpenedByCaller(c)) {
    SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
    return 0;
  }
  std::vector<UINT> f = CurrentFormats(c, g);
  // Zero is both the end of the list and the error result, so the last error is cleared to let
  // callers tell them apart.
  SetLastError(ERROR_SUCCESS);
  if (!format) return f.empty() ? 0 : f.front();
  auto it = std::find(f.begin(), f.end(), format);
  // An unknown format ends the enumeration just as the last one does.
  if (it == f.end() || ++it == f.end()) return 0;
  return *it;
}

// Returns 0 for an empty clipboard and -1 when it has content but none of the requested formats.
// The caller's order decides, not the clipboard's.
int GetPriorityClipboardFormat(UINT* formats, int count) {
  if (!formats || count < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return -1;
  }
  ClipboardState& c = C();
  std::unique_lock<std::mutex> g(c.lock);
  std::vector<UINT> f = CurrentFormats(c, g);
  if (f.empty()) return 0;
  for (int i = 0; i < count; ++i)
    if (std::find(f.begin(), f.end(), formats[i]) != f.end()) return static_cast<int>(formats[i]);
  return -1;
}

HWND GetClipboardOwner() {
  EnsureBackend();
  SyncWithSelection();
  ClipboardState& c = C();
  std::lock_guard<std::mutex> g(c.lock);
  // An owner that has been destroyed is reported as none, though its data stays on the clipboard.
  return c.local && IsWindow(c.owner) ? c.owner : nullptr;
}

HWND GetOpenClipboardWindow() {
  ClipboardState& c = C();
  std::lock_guard<std::mutex> g(c.lock);
  return c.open ? c.openWindow : nullptr;
}

DWORD GetClipboardSequenceNumber() {
  EnsureBackend();
  ClipboardState& c = C();
  std::lock_guard<std::mutex> g(c.lock);
  return c.sequence;
}

int GetClipboardFormatNameW(UINT format, LPWSTR name, int maxCount) {
  if (!name || maxCount <= 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // Names are kept as RegisterClipboardFormatW folded them (lower case).
  std::wstring n = RegisteredName(format);
  if (n.empty()) {
    name[0] = L'\0';
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // One place is kept for the null: with maxCount 5, "html format" is cut to "html" and 4 is
  // returned.
  size_t len = std::min(n.size(), static_cast<size_t>(maxCount - 1));
  std::wmemcpy(name, n.data(), len);
  name[len] = L'\0';
  return static_cast<int>(len);
}

BOOL AddClipboardFormatListener(HWND hwnd) {
  if (!IsWindow(hwnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  ClipboardState& c = C();
  std::lock_guard<std::mutex> g(c.lock);
  // A set, so adding the same window twice still brings it one message per change.
  c.listeners.insert(hwnd);
  return TRUE;
}

BOOL RemoveClipboardFormatListener(HWND hwnd) {
  ClipboardState& c = C();
  std::lock_guard<std::mutex> g(c.lock);
  if (!c.listeners.erase(hwnd)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return TRUE;
}

void DragAcceptFiles(HWND hwnd, BOOL accept) {
  if (!IsWindow(hwnd)) return;
  LONG_PTR ex = GetWindowLongPtrW(hwnd, GWL_EXSTYLE);
  LONG_PTR next = accept ? (ex | WS_EX_ACCEPTFILES) : (ex & ~static_cast<LONG_PTR>(WS_EX_ACCEPTFILES));
  // The style is written only when it differs, which avoids needless style change messages.
  if (next != ex) SetWindowLongPtrW(hwnd, GWL_EXSTYLE, next);
}

UINT DragQueryFileW(HDROP drop, UINT index, LPWSTR buffer, UINT count) {
  HGLOBAL h = reinterpret_cast<HGLOBAL>(drop);
  if (!h || !GlobalSize(h)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  std::vector<std::wstring> paths = DropFilesPaths(h);
  // This index asks for the number of files instead of a name.
  if (index == 0xFFFFFFFFu) return static_cast<UINT>(paths.size());
  if (index >= paths.size()) return 0;
  const std::wstring& p = paths[index];
  // Without a buffer the length is returned without the null, so the caller must allocate one more
  // character.
  if (!buffer) return static_cast<UINT>(p.size());
  if (!count) return 0;
  size_t n = std::min(p.size(), static_cast<size_t>(count - 1));
  std::wmemcpy(buffer, p.data(), n);
  buffer[n] = L'\0';
  return static_cast<UINT>(n);
}

BOOL DragQueryPoint(HDROP drop, LPPOINT point) {
  HGLOBAL h = reinterpret_cast<HGLOBAL>(drop);
  if (!h || !point || GlobalSize(h) < sizeof(DROPFILES)) return FALSE;
  DROPFILES df;
  std::memcpy(&df, GlobalLock(h), sizeof df);
  GlobalUnlock(h);
  *point = df.pt;
  // The result tells whether the point is in the client area, the opposite of what fNC stores.
  return df.fNC ? FALSE : TRUE;
}

void DragFinish(HDROP drop) {
  if (drop) GlobalFree(reinterpret_cast<HGLOBAL>(drop));
}

std::wstring sonvera::win32::user::ClipboardText(HWND owner) {
  std::wstring out;
  if (!OpenClipboard(owner)) return out;
  // The text is copied before closing, because CloseClipboard frees a block that came from another
  // program.
  if (HANDLE h = GetClipboardData(CF_UNICODETEXT)) out = BlockWide(static_cast<HGLOBAL>(h));
  CloseClipboard();
  return out;
}

bool sonvera::win32::user::SetClipboardText(HWND owner, const std::wstring& text) {
  if (!OpenClipboard(owner)) return false;
  EmptyClipboard();
  HGLOBAL h = WideBlock(text);
  bool ok = h && SetClipboardData(CF_UNICODETEXT, h);
  CloseClipboard();
  return ok;
}

// Call while the window can still handle messages. If nothing is promised the data is complete and
// stays as it is.
void sonvera::win32::user::ClipboardOwnerDestroying(HWND hwnd) {
  ClipboardState& c = C();
  {
    std::lock_guard<std::mutex> g(c.lock);
    if (!hwnd || !c.local || c.owner != hwnd) return;
    bool promised = false;
    for (const auto& [f, h] : c.data) promised = promised || !h;
    if (!promised) return;
  }
  // Sent after the block above has released the lock, since the window answers by opening the
  // clipboard and setting its formats.
  SendMessageTimeoutW(hwnd, WM_RENDERALLFORMATS, 0, 0, SMTO_NORMAL, kRenderTimeoutMs, nullptr);
  std::lock_guard<std::mutex> g(c.lock);
  // The content may have passed to another owner meanwhile, and that owner's promises must be left
  // alone.
  if (c.owner != hwnd) return;
  // Promises still unfulfilled can no longer be kept, so they leave both data and order, which
  // must hold the same formats.
  for (auto it = c.data.begin(); it != c.data.end();) {
    if (it->second) {
      ++it;
      continue;
    }
    c.order.erase(std::remove(c.order.begin(), c.order.end(), it->first), c.order.end());
    it = c.data.erase(it);
  }
  c.owner = nullptr;
}

bool sonvera::win32::user::SetClipboardFiles(HWND owner, const std::vector<std::wstring>& paths) {
  if (!OpenClipboard(owner)) return false;
  // Emptying comes first so that formats from the earlier content do not remain beside the file
  // list, and so that the owner is set.
  EmptyClipboard();
  HGLOBAL h = MakeDropFiles(paths);
  bool ok = h && SetClipboardData(CF_HDROP, h);
  CloseClipboard();
  return ok;
}
