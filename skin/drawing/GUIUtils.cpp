#include "skin/drawing/GUIUtils.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <cwchar>
#include <mutex>
#include <utility>

#include "config/IniFileReader.h"
#include "foundation/TextCase.h"
#include "platform/crt/Strings.h"
#include "platform/mfc/AfxWin.h"
#include "platform/win32/dialogs/Dialogs.h"
#include "platform/win32/nls/Locale.h"
#include "platform/win32/resources/Resources.h"
#include "platform/win32/user/WinUser.h"
#include "skin/drawing/DIB.h"
#include "skin/drawing/StringAndIntTable.h"
#include "skin/drawing/UILanguage.h"
#include "skin/treelist/TimerObject.h"

namespace {

std::atomic<int> g_alive{0};

struct ServiceHooks {
  std::mutex lock;
  std::vector<std::pair<void (*)(), void (*)()>> hooks;
};
ServiceHooks& Hooks() {
  static ServiceHooks hooks;
  return hooks;
}

struct Switches {
  std::atomic<bool> animated{false}, shaped{false}, resizeRebuild{false}, hoverHelp{false};
  std::atomic<int> hoverDelay{500};
};
Switches& State() {
  static Switches s;
  return s;
}

}  // namespace

// ---- lifetime -------------------------------------------------------------------

void RegisterGUIUtilsService(void (*create)(), void (*destroy)()) {
  if (create == nullptr && destroy == nullptr) return;
  std::lock_guard<std::mutex> lock(Hooks().lock);
  Hooks().hooks.emplace_back(create, destroy);
}

COVGUIUtils::COVGUIUtils() {
  if (COVStringAndIntTable::GetInstance() == nullptr) {
    COVStringAndIntTable::SetInstance(new COVStringAndIntTable());
    m_ownsTable = true;
  }
  try {
    m_timer = new COVTimerObject();
  } catch (const COVTextException&) {
    // A timer object exists already; it stays its maker's.
    m_timer = nullptr;
  }
  ServiceHooks& hooks = Hooks();
  std::lock_guard<std::mutex> lock(hooks.lock);
  for (size_t i = 0; i < hooks.hooks.size(); ++i) {
    try {
      if (hooks.hooks[i].first) hooks.hooks[i].first();
      m_created.push_back(i);
    } catch (...) {
      // The service exists already (a second timer object is refused).
    }
  }
  ++g_alive;
}

COVGUIUtils::~COVGUIUtils() {
  {
    ServiceHooks& hooks = Hooks();
    std::lock_guard<std::mutex> lock(hooks.lock);
    for (auto it = m_created.rbegin(); it != m_created.rend(); ++it)
      if (hooks.hooks[*it].second) hooks.hooks[*it].second();
    m_created.clear();
  }
  if (m_ownsTable) {
    COVStringAndIntTable* table = COVStringAndIntTable::GetInstance();
    COVStringAndIntTable::SetInstance(nullptr);
    delete table;
  }
  ReleaseUnusedTemplateFiles();
  ClearSharedIniReaders();
  delete m_timer;
  m_timer = nullptr;
  --g_alive;
}

bool COVGUIUtils::IsAlive() { return g_alive.load() > 0; }

// ---- caches ------------------------------------------------------------------------

COVIniFileReader* GetIniReader(const wchar_t* path, bool reload) {
  // The cache keeps its reference, so the pointer stays valid until the
  // reader is evicted (never while it is in use) or the cache is cleared.
  return OpenSharedIniReader(path, reload).get();
}

bool SetIniReaderInUse(COVIniFileReader* reader, bool inUse) { return PinSharedIniReader(reader, inUse); }

void ClearIniCache() { ClearSharedIniReaders(); }

COVTemplateFilePtr GetControlTemplate(const wchar_t* folder, const wchar_t* file, bool create,
                                      const std::vector<std::wstring>* searchFolders) {
  COVTemplateFilePtr out;
  if (folder == nullptr || file == nullptr) return out;
  static const std::vector<std::wstring> kNone;
  GetTemplateFileCache(&out, folder, file, create, searchFolders ? *searchFolders : kNone);
  return out;
}

bool PurgeTemplateCache() {
  if (!COVGUIUtils::IsAlive()) return false;
  ReleaseUnusedTemplateFiles();
  return true;
}

// ---- typed readers -----------------------------------------------------------------

COLORREF ReadIniColorValue(COVIniFileReader* reader, const wchar_t* section, const wchar_t* key, COLORREF def) {
  std::wstring text;
  if (!ReadIniText(reader, section, key, &text)) return def;
  COLORREF c = def;
  ParseColorValue(text.c_str(), &c);
  return c;
}

DWORD ReadIniFlagsValue(COVIniFileReader* reader, const wchar_t* section, const wchar_t* key, DWORD def) {
  const COVStringAndIntTable* table = COVStringAndIntTable::GetInstance();
  std::wstring text;
  if (table == nullptr || !ReadIniText(reader, section, key, &text)) return def;
  DWORD v = 0;
  table->ParseFlags(text.c_str(), &v);
  return v;
}

DWORD ReadIniOptionsValue(COVIniFileReader* reader, const wchar_t* section, const wchar_t* baseKey,
                          const wchar_t* addKey, const wchar_t* removeKey, DWORD def) {
  if (COVStringAndIntTable::GetInstance() == nullptr) return def;
  DWORD v = baseKey ? ReadIniFlagsValue(reader, section, baseKey, def) : def;
  if (addKey) v |= ReadIniFlagsValue(reader, section, addKey, 0);
  if (removeKey) v &= ~ReadIniFlagsValue(reader, section, removeKey, 0);
  return v;
}

bool ReadIniPointValue(COVIniFileReader* reader, const wchar_t* section, const wchar_t* key, POINT* out,
                       const POINT& def) {
  return ReadPair(reader, section, key, out, def);
}

bool ReadIniStringValue(COVIniFileReader* reader, const wchar_t* section, const wchar_t* key, std::wstring* out,
                        const wchar_t* def) {
  if (out == nullptr) return false;
  if (ReadIniText(reader, section, key, out)) return true;
  out->assign(def ? def : L"");
  return false;
}

// ---- parsers --------------------------------------------------------------------------

namespace {
// The parsers' working copy holds 255 characters; the rest of a longer value
// is not looked at.
std::wstring WorkingCopy(const wchar_t* text) {
  size_t n = 0;
  while (n < 255 && text[n] != 0) ++n;
  return std::wstring(text, n);
}
}  // namespace

bool ParseColorValue(const wchar_t* text, COLORREF* out) {
  if (text == nullptr || out == nullptr) return false;
  return ParseColor(WorkingCopy(text).c_str(), out);
}

bool ParseRectValue(const wchar_t* text, RECT* out) {
  if (text == nullptr || out == nullptr) return false;
  return ParseRect(WorkingCopy(text).c_str(), out);
}

bool GetToken(const wchar_t* text, wchar_t* out, size_t outSize, const wchar_t* delimiter, int n) {
  if (out == nullptr || outSize == 0) return false;
  out[0] = 0;
  if (text == nullptr || delimiter == nullptr || *delimiter == 0 || n < 1) return false;
  const size_t dl = std::wcslen(delimiter);
  if (std::wcsstr(text, delimiter) == nullptr) return false;
  const wchar_t* start = text;
  for (int i = 1; i < n; ++i) {
    const wchar_t* next = std::wcsstr(start, delimiter);
    if (next == nullptr) return false;
    start = next + dl;
  }
  const wchar_t* end = std::wcsstr(start, delimiter);
  size_t length = end ? static_cast<size_t>(end - start) : std::wcslen(start);
  length = std::min(length, outSize - 1);
  std::wmemcpy(out, start, length);
  out[length] = 0;
  return true;
}

bool GetTokenInt(const wchar_t* text, int* out, const wchar_t* delimiter, int n) {
  wchar_t part[512] = {};
  if (out == nullptr || !GetToken(text, part, std::size(part), delimiter, n)) return false;
  *out = ParseDecimal(part);
  return true;
}

void GetLongestToken(std::wstring* out, const wchar_t* text, const wchar_t* delimiters) {
  if (out == nullptr) return;
  out->clear();
  if (text == nullptr) return;
  const wchar_t* d = delimiters ? delimiters : L"";
  const wchar_t* p = text;
  while (*p != 0) {
    const size_t len = std::wcscspn(p, d);
    if (len > out->size()) out->assign(p, len);
    p += len;
    if (*p != 0) ++p;
  }
}

int BuildPolygonPoints(std::vector<POINT>* holder, const std::vector<OVPointEntry>& records, const RECT& rect) {
  if (holder == nullptr || records.empty()) return 0;
  return MakePolygonPoints(holder, records, rect);
}

// ---- files and pictures ------------------------------------------------------------------

std::wstring LocateFile(const wchar_t* folder, const wchar_t* file, const std::vector<std::wstring>& searchFolders) {
  OvOSAL::OvPath path = ResolveFilePath(folder, file, searchFolders);
  return static_cast<const wchar_t*>(path);
}

namespace {
constexpr int kSkinLoadOption = 6;
}

bool LoadBitmapFile(const wchar_t* path, COV_DIB** out) {
  if (out == nullptr) return false;
  *out = nullptr;
  if (path == nullptr) return false;
  auto* dib = new COV_DIB();
  if (!dib->LoadFromFile(path, kSkinLoadOption)) {
    delete dib;
    return false;
  }
  *out = dib;
  return true;
}

bool LoadBitmapFromFolder(const wchar_t* file, const wchar_t* folder, COV_DIB** out) {
  if (file == nullptr || folder == nullptr) {
    if (out) *out = nullptr;
    return false;
  }
  std::wstring path = folder;
  if (!path.empty() && path.back() != L'\\' && path.back() != L'/') path += L'\\';
  return LoadBitmapFile((path + file).c_str(), out);
}

bool LoadSkinBitmap(const wchar_t* name, const wchar_t* primaryFolder, const wchar_t* fallbackFolder,
                    const wchar_t* extension, COV_DIB** out) {
  if (out == nullptr || name == nullptr || extension == nullptr) return false;
  *out = nullptr;
  const std::wstring fileName = std::wstring(name) + L"." + extension;
  // The name comes from a skin: it must stay inside the folder it is looked up in.
  std::wstring path;
  for (const wchar_t* folder : {primaryFolder, fallbackFolder}) {
    if (folder == nullptr || *folder == 0) continue;
    std::wstring candidate = LocateFile(folder, fileName.c_str(), {});
    if (!candidate.empty() && SkinFileExists(candidate.c_str())) {
      path = candidate;
      break;
    }
  }
  if (path.empty()) return false;
  if (sonvera::text::EqualsNoCase(extension, L"bmp")) {
    // The picture object is handed out even when loading fails.
    *out = new COV_DIB();
    return (*out)->LoadFromFile(path.c_str(), kSkinLoadOption);
  }
  const size_t slash = path.find_last_of(L"\\/");
  return LoadBitmapFromFolder(path.substr(slash + 1).c_str(), path.substr(0, slash + 1).c_str(), out);
}

bool IsRectInBitmap(const COV_DIBBase* bitmap, const RECT* rect) {
  if (bitmap == nullptr || rect == nullptr) return false;
  if (rect->right <= rect->left || rect->bottom <= rect->top) return false;
  const COV_DIB* dib = dynamic_cast<const COV_DIB*>(bitmap);
  if (dib == nullptr) return false;
  const LONG width = dib->GetWidth(), height = std::abs(dib->GetHeight());
  return rect->left >= 0 && rect->top >= 0 && rect->right <= width && rect->bottom <= height;
}

bool ResolveDrawRect(RECT* destination, const COV_DIBBase* bitmap, const RECT* source) {
  if (destination == nullptr) return false;
  const RECT candidate = source ? *source : *destination;
  if (!IsRectInBitmap(bitmap, &candidate)) return false;
  *destination = candidate;
  return true;
}

// ---- window utilities ----------------------------------------------------------------------

void AlignWindowToWindow(HWND window, HWND reference, int referenceEdges, int windowEdges, bool resize, int dx,
                         int dy) {
  if (window == nullptr || reference == nullptr) return;
  RECT w, f;
  if (!GetWindowRect(window, &w) || !GetWindowRect(reference, &f)) return;
  auto step = [&](LONG& edge, LONG& opposite, LONG target) {
    const LONG delta = target - edge;
    edge = target;
    if (!resize) opposite += delta;
  };
  auto both = [&](int windowBit, int referenceBit) {
    return (windowEdges & windowBit) != 0 && (referenceEdges & referenceBit) != 0;
  };
  if (both(OVALIGN_LEFT, OVALIGN_LEFT)) step(w.left, w.right, f.left + dx);
  if (both(OVALIGN_LEFT, OVALIGN_RIGHT)) step(w.left, w.right, f.right + dx);
  if (both(OVALIGN_RIGHT, OVALIGN_LEFT)) step(w.right, w.left, f.left - dx);
  if (both(OVALIGN_RIGHT, OVALIGN_RIGHT)) step(w.right, w.left, f.right - dx);
  if (both(OVALIGN_TOP, OVALIGN_TOP)) step(w.top, w.bottom, f.top + dy);
  if (both(OVALIGN_TOP, OVALIGN_BOTTOM)) step(w.top, w.bottom, f.bottom + dy);
  if (both(OVALIGN_BOTTOM, OVALIGN_TOP)) step(w.bottom, w.top, f.top - dy);
  if (both(OVALIGN_BOTTOM, OVALIGN_BOTTOM)) step(w.bottom, w.top, f.bottom - dy);
  if ((GetWindowLongW(window, GWL_STYLE) & WS_CHILD) != 0) {
    HWND parent = GetParent(window);
    if (parent) MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&w), 2);
  }
  UINT flags = SWP_NOZORDER | SWP_NOACTIVATE;
  if (!resize) flags |= SWP_NOSIZE;
  SetWindowPos(window, nullptr, w.left, w.top, w.right - w.left, w.bottom - w.top, flags);
}

bool RescaleDialogUnits(CWnd* dialog) {
  if (dialog == nullptr || dialog->GetSafeHwnd() == nullptr) return false;
  HWND hwnd = dialog->GetSafeHwnd();
  RECT mapped = {1000, 1000, 10000, 10000};
  if (!MapDialogRect(hwnd, &mapped) || mapped.right == 0 || mapped.bottom == 0) return false;
  if (mapped.right == 15000 && mapped.bottom == 16250) return true;
  const double sx = 15000.0 / mapped.right, sy = 16250.0 / mapped.bottom;
  auto X = [sx](LONG v) { return static_cast<LONG>(std::trunc(v * sx)); };
  auto Y = [sy](LONG v) { return static_cast<LONG>(std::trunc(v * sy)); };

  RECT client, window;
  GetClientRect(hwnd, &client);
  GetWindowRect(hwnd, &window);
  const LONG growX = (X(client.right) - X(client.left)) - (client.right - client.left);
  const LONG growY = (Y(client.bottom) - Y(client.top)) - (client.bottom - client.top);
  SetWindowPos(hwnd, nullptr, 0, 0, window.right - window.left + growX, window.bottom - window.top + growY,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);

  for (HWND child = GetWindow(hwnd, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
    RECT r;
    GetWindowRect(child, &r);
    MapWindowPoints(nullptr, hwnd, reinterpret_cast<POINT*>(&r), 2);
    UINT flags = SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOSENDCHANGING;
    wchar_t cls[32] = {};
    GetClassNameW(child, cls, 32);
    if (std::wcscmp(cls, L"Static") == 0 && (GetWindowLongW(child, GWL_STYLE) & SS_REALSIZEIMAGE) != 0)
      flags |= SWP_NOSIZE;
    SetWindowPos(child, nullptr, X(r.left), Y(r.top), X(r.right) - X(r.left), Y(r.bottom) - Y(r.top), flags);
  }
  return true;
}

int GetFreeControlId(HWND window) {
  if (window == nullptr) return 0;
  for (int id = 101; id <= 0xE000; ++id)
    if (GetDlgItem(window, id) == nullptr) return id;
  return 0;
}

bool OverrideDialogTemplateFont(const wchar_t** templateName, HGLOBAL* templateOut, const DLGTEMPLATE* templateIn,
                                const void** dlgInitData, HGLOBAL* dlgInitResource) {
  if (templateName == nullptr || *templateName == nullptr || templateOut == nullptr) return false;
  HINSTANCE module = AfxGetResourceHandle();
  if (module == nullptr) return false;
  const unsigned primary = GetSystemDefaultLCID() & 0x3FFu;
  if (primary != 0x04 && primary != 0x11 && primary != 0x12) return false;
  try {
    CDialogTemplate dialogTemplate;
    if (!dialogTemplate.Load(*templateName)) {
      if (templateIn == nullptr ||
          !dialogTemplate.SetTemplate(templateIn, CDialogTemplate::GetTemplateSize(templateIn)))
        return false;
    }
    if (!dialogTemplate.SetFont(L"Tahoma", 8)) return false;
    *templateOut = dialogTemplate.Detach();
    const void* data = nullptr;
    HGLOBAL resource = nullptr;
    if (HRSRC found = FindResourceW(module, *templateName, MAKEINTRESOURCEW(240))) {
      resource = LoadResource(module, found);
      data = resource ? LockResource(resource) : nullptr;
    }
    if (dlgInitData) *dlgInitData = data;
    if (dlgInitResource) *dlgInitResource = resource;
    *templateName = nullptr;
    return true;
  } catch (...) {
    return false;
  }
}

// ---- switches -----------------------------------------------------------------------------------

bool EnableAnimatedControls(bool on) { return State().animated.exchange(on); }
bool EnableShapedControls(bool on) { return State().shaped.exchange(on); }
bool EnableResizeRebuild(bool on) { return State().resizeRebuild.exchange(on); }
bool EnableHoverHelp(bool on, int delayMs) {
  State().hoverDelay = delayMs;
  return State().hoverHelp.exchange(on);
}
bool AreAnimatedControlsEnabled() { return State().animated; }
bool AreShapedControlsEnabled() { return State().shaped; }
bool IsResizeRebuildEnabled() { return State().resizeRebuild; }
bool IsHoverHelpEnabled(int* delayMs) {
  if (delayMs) *delayMs = State().hoverDelay;
  return State().hoverHelp;
}

void GetDefaultLogFont(LOGFONTW* font) {
  if (font == nullptr) return;
  *font = LOGFONTW{};
  font->lfHeight = 10;
  font->lfWeight = 400;
  font->lfCharSet = 0;
  font->lfQuality = 4;
  std::wcscpy(font->lfFaceName, L"Arial");
}
