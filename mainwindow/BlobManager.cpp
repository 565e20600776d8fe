/*
 * Lays small layered marker windows, the blobs, over windows of the program and runs a guided tour
 * through them. RegisterWindow looks a name up in the settings read from Tour.ini, builds a tree
 * of reference-counted nodes from the top-level window down to the named one, and subclasses the
 * windows on that path. The hook procedure posts moves and state changes to the blobs, which then
 * place, show or hide themselves. A click selects a blob and opens its page, a ring links the
 * neighbours, and a timer fades the tour. ReleaseUnusedNodes has to follow the destruction of
 * blobs.
 */
#include "mainwindow/BlobManager.h"

#include "foundation/TextCase.h"
#include "platform/win32/gdi/Icons.h"
#include "platform/win32/gdi/WinGdi.h"
#include "platform/win32/user/WinUser.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cwchar>
#include <cwctype>
#include <fstream>
#include <limits>

#include "app/Raradado.h"
#include "config/CRMCounterTable.h"
#include "config/IniFile.h"
#include "config/SettingsPlayer.h"
#include "foundation/OvPath.h"
#include "mainwindow/RaradaDoDlg.h"
#include "appgui/JorvoMenu.h"
#include "platform/mfc/Menu.h"
#include "platform/win32/resources/ResourceBuilders.h"
#include "platform/win32/resources/Resources.h"
#include "platform/win32/files/PathMapping.h"
#include "platform/win32/process/Processes.h"
#include "skin/drawing/UILanguage.h"

namespace {

// Set and read through SetTourWindows and GetTourWindows and not deleted here. It may be null: the
// callers in this code test it first, and the tour then runs without bubble and ribbon.
ITourWindows* g_tourWindows = nullptr;

// Hooked windows whose hook could not be taken out because another subclass
// came on top of it: the hook procedure stays in their chain and forwards
// to the procedure it replaced.
std::map<HWND, WNDPROC>& OrphanProcs() {
  static std::map<HWND, WNDPROC> procs;
  return procs;
}
CWnd* g_tourMainWindow = nullptr;

using sonvera::text::Lower;

// Up to four numbers of an ini value "%i,%i,%i,%i" (decimal, 0x hexadecimal
// or 0 octal as %i reads them); answers how many were read.
int ReadNumbers(COVIniFile& ini, const wchar_t* section, const wchar_t* key, long (&out)[4]) {
  // Numbers that are not read leave the caller's array as it was, so the callers fill it with
  // zeros first. "12, 0x10,,5" gives 12 and 16 and the answer 2, because the empty third place
  // ends the reading.
  if (!ini.HasEntry(section, key)) return 0;
  const OvOSAL::OvString text = ini.GetString(section, key, L"");
  const wchar_t* p = static_cast<const wchar_t*>(text);
  int count = 0;
  while (count < 4) {
    while (*p == L' ' || *p == L'\t') ++p;
    wchar_t* end = nullptr;
    const long value = std::wcstol(p, &end, 0);
    // wcstol leaves end at p when it finds no number; this is what stops the loop on empty text
    // and after a trailing comma.
    if (end == p) break;
    out[count++] = value;
    p = end;
    while (*p == L' ' || *p == L'\t') ++p;
    if (*p != L',') break;
    ++p;
  }
  return count;
}

bool ReadPoint(COVIniFile& ini, const wchar_t* section, const wchar_t* key, POINT& point) {
  long n[4] = {0, 0, 0, 0};
  // With fewer than two numbers the point is left untouched, so a default set by the caller
  // survives a missing or broken entry.
  if (ReadNumbers(ini, section, key, n) < 2) return false;
  point = POINT{static_cast<LONG>(n[0]), static_cast<LONG>(n[1])};
  return true;
}

COLORREF ReadColour(COVIniFile& ini, const wchar_t* section, const wchar_t* key) {
  long n[4] = {0, 0, 0, 0};
  // A missing or short entry gives 0, which is black. Otherwise the low byte of a number counts:
  // 300 becomes 44.
  if (ReadNumbers(ini, section, key, n) < 3) return 0;
  return RGB(n[0] & 0xFF, n[1] & 0xFF, n[2] & 0xFF);
}

bool FileExists(const std::wstring& path) {
  if (path.empty()) return false;
  const DWORD attributes = ::GetFileAttributesW(path.c_str());
  // A directory of that name does not count as a file.
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

// A 32-bit .bmp file as a top-down DIB section (the rows of a bottom-up
// file are turned); null for every other depth or a damaged file.
// The part of a picture whose alpha is at least half: the marker's window
// shape, so that the picture's clear parts stay clear where no compositing
// manager draws the alpha.
HRGN OpaqueRegion(const unsigned char* topDown, int width, int rows) {
  // The region starts empty and grows by one rectangle for each run of opaque pixels in a row.
  // Alphas 0, 200, 255, 10 give the run from 1 up to but not including 4 - 1 = 3. The caller owns
  // the region it gets back.
  HRGN region = ::CreateRectRgn(0, 0, 0, 0);
  for (int y = 0; y < rows; ++y) {
    const unsigned char* row = topDown + static_cast<size_t>(y) * width * 4;
    for (int x = 0; x < width;) {
      while (x < width && row[x * 4 + 3] < 128) ++x;
      const int start = x;
      while (x < width && row[x * 4 + 3] >= 128) ++x;
      if (x > start) {
        HRGN run = ::CreateRectRgn(start, y, x, y + 1);
        ::CombineRgn(region, region, run, RGN_OR);
        ::DeleteObject(run);
      }
    }
  }
  return region;
}

// On success the caller owns both the bitmap and the region, which FreeBitmaps deletes later. On
// failure size and shape keep their old values.
HBITMAP LoadBitmap32(const std::wstring& path, SIZE& size, HRGN& shape) {
  std::string host;
  if (!sonvera::win32::MapToHostPath(path, sonvera::win32::MapPurpose::Existing, host)) return nullptr;
  std::ifstream in(host, std::ios::binary);
  if (!in) return nullptr;
  std::vector<unsigned char> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // 54 bytes are the file header and the basic info header together. The fixed offsets read below
  // end at byte 33, so this one test covers them.
  if (data.size() < 54 || data[0] != 'B' || data[1] != 'M') return nullptr;
  auto u32 = [&](size_t at) {
    return static_cast<uint32_t>(data[at]) | static_cast<uint32_t>(data[at + 1]) << 8 |
           static_cast<uint32_t>(data[at + 2]) << 16 | static_cast<uint32_t>(data[at + 3]) << 24;
  };
  const uint32_t offset = u32(10);
  const int32_t width = static_cast<int32_t>(u32(18));
  const int32_t height = static_cast<int32_t>(u32(22));
  const unsigned bits = static_cast<unsigned>(data[28]) | static_cast<unsigned>(data[29]) << 8;
  const uint32_t compression = u32(30);
  // The limit of 4096 a side keeps stride times rows at 64 MB or less, far from overflowing the
  // size arithmetic below.
  if (bits != 32 || (compression != 0 && compression != 3) || width <= 0 || height == 0 || width > 4096 ||
      std::abs(height) > 4096)
    return nullptr;
  const int rows = std::abs(height);
  const size_t stride = static_cast<size_t>(width) * 4;
  // The offset is compared with the size first, because the subtraction is unsigned and would wrap
  // round for an offset behind the end of the file.
  if (offset > data.size() || data.size() - offset < stride * static_cast<size_t>(rows)) return nullptr;
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  // A negative height asks for a top-down section, in which row 0 is the top one. OpaqueRegion
  // below relies on that order.
  info.bmiHeader.biHeight = -rows;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* pixels = nullptr;
  HBITMAP bitmap = ::CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &pixels, nullptr, 0);
  if (bitmap == nullptr || pixels == nullptr) return nullptr;
  auto* dst = static_cast<unsigned char*>(pixels);
  for (int y = 0; y < rows; ++y) {
    // A positive height in the file means that the bottom row comes first: with 3 rows, y = 0
    // takes row 2, y = 1 row 1 and y = 2 row 0. A negative height copies straight through.
    const int from = height > 0 ? rows - 1 - y : y;
    std::memcpy(dst + stride * static_cast<size_t>(y), data.data() + offset + stride * static_cast<size_t>(from),
                stride);
  }
  size = SIZE{width, rows};
  shape = OpaqueRegion(dst, width, rows);
  return bitmap;
}

bool IsOtherProcessWindow(HWND other) {
  // No window counts as another process, since an activation message may come without the handle
  // of the other window. For a handle that is no longer valid the process id stays 0, which also
  // differs from this process's own.
  if (other == nullptr) return true;
  DWORD process = 0;
  ::GetWindowThreadProcessId(other, &process);
  return process != ::GetCurrentProcessId();
}

HWND TourMainWindow() {
  // Three sources are tried in turn: the window set through SetTourMainWindow, the program's main
  // window handle while it is still a window, and last the framework's main window. The answer can
  // still be null, so callers test it.
  if (g_tourMainWindow != nullptr && g_tourMainWindow->GetSafeHwnd() != nullptr) return g_tourMainWindow->GetSafeHwnd();
  if (HWND main = GetMainWindowHandle(); main != nullptr && ::IsWindow(main)) return main;
  CWnd* app = AfxGetMainWnd();
  return app != nullptr ? app->GetSafeHwnd() : nullptr;
}

}  // namespace

// Hands back the previous object so that a caller can put it back later. Ownership does not change
// hands.
ITourWindows* SetTourWindows(ITourWindows* windows) {
  ITourWindows* old = g_tourWindows;
  g_tourWindows = windows;
  return old;
}
ITourWindows* GetTourWindows() { return g_tourWindows; }

CWnd* SetTourMainWindow(CWnd* window) {
  CWnd* old = g_tourMainWindow;
  g_tourMainWindow = window;
  return old;
}

// ---- the message window ----------------------------------------------------------------

class CBlobManager::CBlobMessageChain : public CWnd {
 public:
  // Receives what has to reach the manager through the message queue: navigation posted by
  // OnBubbleCommand and the ticks of the fade. It keeps a plain reference, so the manager destroys
  // it in its own destructor.
  explicit CBlobMessageChain(CBlobManager& manager) : m_manager(manager) {}

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == kMsgNavigate) {
      m_manager.Navigate(static_cast<int>(wParam));
      return 0;
    }
    if (message == WM_TIMER && wParam == kFadeTimer) {
      m_manager.OnFadeTimer();
      return 0;
    }
    return CWnd::WindowProc(message, wParam, lParam);
  }

 private:
  CBlobManager& m_manager;
};

// ---- nodes -------------------------------------------------------------------------------

CBlobNode::~CBlobNode() {
  // Gives back the reference a child took on its parent in RegisterWindow. It may delete the
  // parent in turn, and so on up the tree, so a parent outlives its children.
  if (m_pParent != nullptr) m_pParent->Release();
}

ULONG CBlobNode::Release() {
  const ULONG left = --m_nRefs;
  // The object may be gone after this line, which is why the count was copied to a local before
  // the test.
  if (left == 0) delete this;
  return left;
}

bool CBlobNode::AddBlob(int number, CBlobWindow* blob) {
  // A number stands for one blob in the whole tour: it is refused when this node has it already,
  // and below when another node owns it. Without this, m_blobNodes could not lead from a number to
  // a single node.
  if (blob == nullptr || m_blobs.count(number) != 0) return false;
  CBlobManager* manager = CBlobManager::GetInstance();
  auto owner = manager->m_blobNodes.find(number);
  if (owner != manager->m_blobNodes.end() && owner->second != this) return false;
  if (const CBlobManager::SBlobConfig* config = manager->GetBlobConfig(number); config && config->hasClientClip) {
    m_rcClientClip = config->clientClip;
    m_bClientClip = true;
  }
  m_blobs[number] = blob;
  // The use count rises after the blob is in the map. ForgetBlob calls Unhook just for a blob it
  // finds there, so the two stay balanced.
  Hook();
  return true;
}

void CBlobNode::Hook() {
  // The count goes up with each blob on this window or below it, and the window is subclassed on
  // the first one. Two blobs on a button inside a dialog give both nodes a count of 2, but the
  // procedure is put in once.
  if (m_nUse++ == 0 && m_pOldProc == nullptr && ::IsWindow(m_hWnd)) {
    auto orphan = OrphanProcs().find(m_hWnd);
    if (orphan != OrphanProcs().end()) {
      // The hook procedure is in the chain still: it serves this node.
      m_pOldProc = orphan->second;
      OrphanProcs().erase(orphan);
    } else {
      // The ancestors are hooked as well, because a marker has to follow when the dialog around
      // its window moves, is hidden or is disabled.
      m_pOldProc = reinterpret_cast<WNDPROC>(::SetWindowLongPtrW(
          m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&CBlobManager::BlobHookWndProc)));
    }
  }
  if (m_pParent != nullptr) m_pParent->Hook();
}

void CBlobNode::Unhook() {
  // This lowers the counts up to the top but leaves the procedure in place. Taking it out is the
  // work of ReleaseUnusedNodes, once the count is 0 and no child or blob is left.
  if (m_nUse > 0) --m_nUse;
  if (m_pParent != nullptr) m_pParent->Unhook();
}

void CBlobNode::DestroyBlobs() {
  // The pointers are copied first because DestroyWindow leads through WM_DESTROY to ForgetBlob,
  // which erases the blob from m_blobs; a loop over the map itself would lose its place. The
  // children are copied for the same kind of reason.
  std::vector<CBlobWindow*> blobs;
  for (auto& [number, blob] : m_blobs) blobs.push_back(blob);
  for (CBlobWindow* blob : blobs) {
    if (blob->GetSafeHwnd() != nullptr) {
      blob->ShowWindow(SW_HIDE);
      blob->DestroyWindow();
    }
  }
  std::vector<CBlobNode*> children;
  for (auto& [hwnd, child] : m_children) children.push_back(child);
  for (CBlobNode* child : children) child->DestroyBlobs();
}

// With self false the node's own blobs are left out and those of its descendants are told. Posting
// means the blobs look at their owner after the message that caused the change has been dealt
// with.
void CBlobNode::PostToBlobs(int kind, LPARAM value, bool self) {
  if (self)
    for (auto& [number, blob] : m_blobs)
      if (blob->GetSafeHwnd() != nullptr) ::PostMessageW(blob->GetSafeHwnd(), CBlobWindow::kMsgOwnerChange, kind, value);
  for (auto& [hwnd, child] : m_children) child->PostToBlobs(kind, value, true);
}

bool CBlobNode::HasBlobsBelow() const {
  // The node's own blobs count too, not just those of its children.
  if (!m_blobs.empty()) return true;
  for (auto& [hwnd, child] : m_children)
    if (child->HasBlobsBelow()) return true;
  return false;
}

// ---- blob windows ----------------------------------------------------------------------

HWND CBlobWindow::GetRegisteredWindow() const { return m_pNode != nullptr ? m_pNode->GetWindow() : nullptr; }

// Gives the screen point on a window's rectangle that a corner number names. For a window from
// 100,50 to 300,150, corner 0 gives 100,50, corner 4 the centre 200,100 and corner 9 the middle of
// the lower edge, 200,150. Corner 1 has no case of its own and takes the default, the upper right.
POINT CBlobWindow::AnchorOf(int corner, const RECT& r) {
  const LONG cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
  switch (corner) {
    case 0: return POINT{r.left, r.top};
    case 2: return POINT{r.right, r.bottom};
    case 3: return POINT{r.left, r.bottom};
    case 4: return POINT{cx, cy};
    case 5:
    case 7: return POINT{cx, r.top};
    case 6: return POINT{r.left, cy};
    case 8:
    case 10: return POINT{r.right, cy};
    case 9:
    case 11: return POINT{cx, r.bottom};
    // Only the bottom edge: the x stays 0, a screen coordinate (a marker
    // along the screen's left edge at the window's bottom).
    case 12: return POINT{0, r.bottom};
    default: return POINT{r.right, r.top};
  }
}

void CBlobWindow::SetAlpha(BYTE alpha) {
  // The same value twice draws nothing. UpdatePosition therefore sets m_nLastAlpha to -1, a value
  // no BYTE can equal, when the picture has to be drawn again.
  if (m_nLastAlpha == alpha || GetSafeHwnd() == nullptr) return;
  m_nLastAlpha = alpha;
  CBlobManager* manager = CBlobManager::GetInstance();
  HBITMAP bitmap = m_bTop ? manager->m_hBitmapTop : manager->m_hBitmap;
  if (bitmap == nullptr) return;
  HDC screen = ::GetDC(nullptr);
  HDC memory = ::CreateCompatibleDC(screen);
  HGDIOBJ old = ::SelectObject(memory, bitmap);
  RECT window;
  ::GetWindowRect(m_hWnd, &window);
  POINT at{window.left, window.top};
  SIZE size = manager->m_bitmapSize;
  POINT source{0, 0};
  // The constant alpha is multiplied with the alpha of each pixel, so clear parts of the picture
  // stay clear while the whole marker fades.
  BLENDFUNCTION blend{AC_SRC_OVER, 0, alpha, AC_SRC_ALPHA};
  ::UpdateLayeredWindow(m_hWnd, screen, &at, &size, memory, &source, 0, &blend, ULW_ALPHA);
  ::SelectObject(memory, old);
  ::DeleteDC(memory);
  ::ReleaseDC(nullptr, screen);
}

// Tells whether the anchor lies inside the owner and inside its ancestors, so that a marker
// disappears when its place is scrolled or cut out of view. The bits of m_nClipSides choose the
// edges tested: 1 bottom, 2 right, 4 top, 8 left.
bool CBlobWindow::ComputeClipVisible(POINT anchor) const {
  if (m_bNoClip) return true;
  const CBlobNode* margins = m_pNode;
  for (const CBlobNode* node = m_pNode; node != nullptr; node = node->GetParent()) {
    RECT r;
    if (!::GetWindowRect(node->GetWindow(), &r)) return false;
    // The registered window's margins are its node's; every ancestor is
    // reduced by its own.
    const CBlobNode* own = node == m_pNode ? margins : node;
    // Margins shrink the rectangle before the test: a window ending at 400 with a bottom margin of
    // 20 ends at 380 here, so an anchor at 385 is outside.
    if (own->HasClientClip()) {
      const RECT& m = own->GetClientClip();
      r.left += m.left;
      r.top += m.top;
      r.right -= m.right;
      r.bottom -= m.bottom;
    }
    // Right and bottom edges are exclusive, as in a Windows rectangle: an anchor exactly on one of
    // them counts as outside when its bit is set, while one on the left or top edge is inside.
    if ((m_nClipSides & 0x1) && anchor.y >= r.bottom) return false;
    if ((m_nClipSides & 0x2) && anchor.x >= r.right) return false;
    if ((m_nClipSides & 0x4) && anchor.y < r.top) return false;
    if ((m_nClipSides & 0x8) && anchor.x < r.left) return false;
  }
  return true;
}

// Shows without activating, so the window being worked in keeps the focus. The alpha passes
// through NormalAlpha before it is drawn.
void CBlobWindow::ShowAs(bool show, BYTE alpha) {
  if (GetSafeHwnd() == nullptr) return;
  if (show) {
    ::ShowWindow(m_hWnd, SW_SHOWNOACTIVATE);
    SetAlpha(NormalAlpha(alpha));
  } else {
    ::ShowWindow(m_hWnd, SW_HIDE);
  }
}

// Computes the marker's place anew from its owner, moves the window when that differs, and then
// shows or hides it if its clipping has changed. It runs on registration, on MoveBlob and on
// position messages.
void CBlobWindow::UpdatePosition() {
  if (GetSafeHwnd() == nullptr || m_pNode == nullptr) return;
  CBlobManager* manager = CBlobManager::GetInstance();
  RECT r;
  if (!::GetWindowRect(m_pNode->GetWindow(), &r)) return;
  POINT anchor = AnchorOf(m_nCorner, r);
  anchor.x += m_dx;
  anchor.y += m_dy;
  const SIZE size = manager->m_bitmapSize;
  // The hot spot is measured from the upper left of the picture for a top marker and from the
  // lower left for a normal one. With an anchor y of 200, a hot spot y of 5 and a height of 40, a
  // top marker starts at 195 and a normal one at 155.
  const POINT hot = m_bTop ? manager->m_general.hotSpotTop : manager->m_general.hotSpot;
  RECT placed;
  placed.left = anchor.x - hot.x;
  if (m_bTop) {
    placed.top = anchor.y - hot.y;
  } else {
    placed.top = anchor.y - hot.y - size.cy;
  }
  placed.right = placed.left + size.cx;
  placed.bottom = placed.top + size.cy;
  const bool moved = !::EqualRect(&placed, &m_rcPlaced);
  if (moved) {
    m_rcPlaced = placed;
    ::SetWindowPos(m_hWnd, nullptr, placed.left, placed.top, size.cx, size.cy,
                   SWP_NOZORDER | SWP_NOACTIVATE);
    // The layered picture goes again at the new place.
    const int last = m_nLastAlpha;
    // The last alpha is kept aside and the member set to -1, since SetAlpha would otherwise take
    // the value as already drawn. A marker that has not been drawn yet has nothing to repeat.
    m_nLastAlpha = -1;
    if (last >= 0) SetAlpha(static_cast<BYTE>(last));
  }
  const bool visible = ComputeClipVisible(anchor);
  const bool changed = visible != m_bVisibleByClip;
  // The first call must settle the visibility even when the clip result equals the member's start
  // value. Later calls touch the window just on a change, so one hidden for another reason stays
  // hidden.
  if (!m_bInitialised || changed) {
    m_bVisibleByClip = visible;
    // Being unclipped is not enough: the owner must be on screen and the tour switched on.
    // m_bVisibleByClip holds the clip result alone, so that ShowVisibleBlobs can use it later.
    const bool show = visible && ::IsWindowVisible(m_pNode->GetWindow()) && manager->IsTourShown();
    ShowAs(show, manager->GetAlpha());
  }
  // RegisterWindow sets m_bInitialised after its first UpdatePosition, so placing a new marker
  // neither closes a bubble nor resets the ring. Afterwards a moved selection closes its bubble,
  // which would point at the old place.
  if (m_bInitialised) {
    if (moved && manager->GetSelectedBlob() == this)
      manager->CloseBubble(false, false);
    else if (changed)
      manager->ResetRing();
  }
}

void CBlobWindow::OnOwnerChange(int kind, LPARAM value) {
  CBlobManager* manager = CBlobManager::GetInstance();
  const bool selected = manager->GetSelectedBlob() == this;
  switch (kind) {
    case eVisibility: {
      // The real state of both windows is read here and value is ignored. The message was posted,
      // so several quick changes of the owner end in the state it has by now.
      const bool ownerVisible = m_pNode != nullptr && ::IsWindowVisible(m_pNode->GetWindow());
      const bool blobVisible = GetSafeHwnd() != nullptr && ::IsWindowVisible(m_hWnd);
      if (ownerVisible != blobVisible && manager->IsTourShown() && m_bVisibleByClip) {
        ShowAs(ownerVisible, manager->GetAlpha());
        if (selected) {
          manager->CloseBubble(false, false);
          return;
        }
      }
      break;
    }
    case eEnabled: {
      const bool enabled = value != 0;
      if (enabled != m_bEnabled) {
        m_bEnabled = enabled;
        m_bDisabledLook = !enabled;
        EnableWindow(enabled ? TRUE : FALSE);
        // A disabled marker stays on screen but is drawn at the fixed alpha 90, and WindowProc
        // ignores clicks on it while m_bEnabled is false.
        SetAlpha(enabled ? manager->GetAlpha() : 90);
        if (selected) {
          manager->CloseBubble(false, false);
          return;
        }
      }
      break;
    }
    case ePosition:
      UpdatePosition();
      break;
    default:
      return;
  }
  CBlobWindow* current = manager->GetSelectedBlob();
  const CBlobManager::SBlobConfig* config = current ? manager->GetBlobConfig(current->GetBlobNumber()) : nullptr;
  // The choice between the two pages is made in GetBlobContent at the time the bubble opens. A
  // change among the owners may alter that choice, so the bubble is closed rather than left with a
  // page chosen earlier.
  if (config != nullptr && !config->subContent.empty())
    manager->CloseBubble(false, false);
  else if (kind == eVisibility || kind == eEnabled)
    manager->ResetRing();
}

void CBlobWindow::OpenMenu() {
  // Menu resource 2276: the pop-up "GUIDE" with its one item.
  constexpr UINT kMenuResource = 2276;
  // The menu is registered once, on the first opening; later calls find the resource and skip
  // this.
  if (::FindResourceW(nullptr, MAKEINTRESOURCEW(kMenuResource), RT_MENU) == nullptr) {
    namespace res = sonvera::win32::res;
    sonvera::win32::RegisterResource(
        nullptr, RT_MENU, MAKEINTRESOURCEW(kMenuResource), 0,
        res::BuildMenuTemplate({res::Popup(L"GUIDE", {res::Item(L"Wegweiser schlie\u00dfen", 32842)})}));
  }
  HWND main = TourMainWindow();
  COV_Menu menu;
  ApplySkinToMenu(&menu, kMenuResource, L"MAINMENU");
  RECT r;
  ::GetWindowRect(m_hWnd, &r);
  // The main window owns the menu and so receives command 32842 when the item is chosen. Without a
  // main window the command goes to the marker itself.
  menu.TrackPopupMenu(TPM_LEFTBUTTON, r.left + 3, r.top + 3, main != nullptr ? CWnd::FromHandle(main) : this);
}

LRESULT CBlobWindow::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case kMsgOwnerChange:
      OnOwnerChange(static_cast<int>(wParam), lParam);
      return 0;
    case WM_LBUTTONUP:
      if (m_bEnabled) CBlobManager::GetInstance()->GetBlobContent(this);
      return 0;
    case WM_RBUTTONUP:
      if (m_bEnabled) OpenMenu();
      return 0;
    case WM_SETCURSOR:
      if (m_bEnabled) {
        ::SetCursor(::LoadCursorW(nullptr, IDC_HAND));
        return TRUE;
      }
      break;
    case WM_ACTIVATE:
      if (LOWORD(wParam) == WA_INACTIVE && IsOtherProcessWindow(reinterpret_cast<HWND>(lParam)))
        CBlobManager::GetInstance()->CloseBubble(false, false);
      break;
    case WM_DESTROY:
      // Runs while the window still exists, so the manager drops its pointers before PostNcDestroy
      // deletes the object. Without a manager there is nothing to take the blob out of.
      if (CBlobManager* manager = CBlobManager::PeekInstance()) manager->ForgetBlob(this);
      break;
    default:
      break;
  }
  return CWnd::WindowProc(message, wParam, lParam);
}

void CBlobWindow::PostNcDestroy() {
  // The node pointer is copied out because the object is gone after delete this. The release
  // matches the AddRef in RegisterWindow and may delete the node.
  CBlobNode* node = m_pNode;
  m_pNode = nullptr;
  delete this;
  if (node != nullptr) node->Release();
}

// ---- the manager -------------------------------------------------------------------------

CBlobManager::CBlobManager() {
  // Takes the InfoTour folder below the application's folder; reading its settings waits until the
  // first RegisterWindow.
  std::wstring folder = static_cast<const wchar_t*>(OvOSAL::OvPath(OvOSAL::OvPath::eApplicationFolder));
  if (!folder.empty() && folder.back() != L'\\') folder += L'\\';
  m_folder = folder + L"InfoTour\\";
}

// The order matters: bubble and ribbon go first, then the blobs, then the nodes, whose removal
// puts the original window procedures back. The bitmaps go last, after the markers drawn from
// them.
CBlobManager::~CBlobManager() {
  if (m_pSelected != nullptr) CloseBubble(true, true);
  DestroyBanner();
  DestroyAllBlobs();
  ReleaseUnusedNodes();
  if (m_pMessageWnd != nullptr) {
    if (m_pMessageWnd->GetSafeHwnd() != nullptr) m_pMessageWnd->DestroyWindow();
    // The message window does not delete itself on destruction as the blobs do, so it is deleted
    // here.
    delete m_pMessageWnd;
  }
  FreeBitmaps();
}

void CBlobManager::SetTourFolder(const wchar_t* folder) {
  // The present blobs and nodes go before the settings they were made from. Clearing m_bLoaded
  // makes the next RegisterWindow read the Tour.ini of the new folder.
  DestroyAllBlobs();
  ReleaseUnusedNodes();
  m_folder = folder != nullptr ? folder : L"";
  if (!m_folder.empty() && m_folder.back() != L'\\' && m_folder.back() != L'/') m_folder += L'\\';
  m_bLoaded = false;
  m_blobConfig.clear();
  m_names.clear();
  m_general = SGeneral();
  FreeBitmaps();
}

void CBlobManager::FreeBitmaps() {
  for (HGDIOBJ* object : {reinterpret_cast<HGDIOBJ*>(&m_hBitmap), reinterpret_cast<HGDIOBJ*>(&m_hBitmapTop),
                          reinterpret_cast<HGDIOBJ*>(&m_hShape), reinterpret_cast<HGDIOBJ*>(&m_hShapeTop)}) {
    // The regions can be deleted while markers exist, because RegisterWindow gives each window a
    // copy of its own.
    if (*object != nullptr) ::DeleteObject(*object);
    *object = nullptr;
  }
  m_bitmapSize = SIZE{0, 0};
}

const CBlobManager::SBlobConfig* CBlobManager::GetBlobConfig(int number) const {
  auto it = m_blobConfig.find(number);
  return it != m_blobConfig.end() ? &it->second : nullptr;
}

bool CBlobManager::LoadConfiguration() {
  // Set before the reading, so a missing Tour.ini is looked for once and not again with each
  // registration. SetTourFolder clears it.
  m_bLoaded = true;
  std::wstring path = m_folder + L"Tour.ini";
  FindLocalizedFile(&path, GetUILanguage());
  COVIniFile ini(path.c_str());
  SGeneral& g = m_general;
  g = SGeneral();
  g.banderoleFont.lfHeight = -16;
  g.banderoleFont.lfWeight = 700;
  g.banderoleFont.lfQuality = 5;
  g.banderoleFont.lfCharSet = DEFAULT_CHARSET;
  // The maker's font library is not on this system: its face is never
  // installed, so the alternative face stands in ("Tahoma").
  std::wcscpy(g.banderoleFont.lfFaceName, L"Tahoma");
  // The general values and the font have their defaults by now, so they are usable even without a
  // file.
  if (!ini.IsLoaded()) return false;
  const wchar_t* general = L"general";
  g.bmp = static_cast<const wchar_t*>(ini.GetString(general, L"BMP", L""));
  g.bmpTop = static_cast<const wchar_t*>(ini.GetString(general, L"BMP_top", L""));
  ReadPoint(ini, general, L"HotSpot", g.hotSpot);
  ReadPoint(ini, general, L"HotSpot_Top", g.hotSpotTop);
  g.navigationGeographic = ini.GetInt(general, L"NavigationGeographic", 1);
  g.banderoleBk = ReadColour(ini, general, L"Banderole_bk");
  g.banderoleText = ReadColour(ini, general, L"Banderole_text");
  g.banderoleOutside = ReadColour(ini, general, L"Banderole_Outside");
  g.banderoleInside = ReadColour(ini, general, L"Banderole_Inside");
  g.infoBkTop = ReadColour(ini, general, L"Info_bk_top");
  g.infoBkBottom = ReadColour(ini, general, L"Info_bk_bottom");
  POINT infoSize{100, 100};
  if (ReadPoint(ini, general, L"Info_size", infoSize)) g.infoSize = SIZE{infoSize.x, infoSize.y};
  g.banderoleCorner = ini.GetInt(general, L"Banderole_corner", 3);
  // A corner outside 0 to 3 falls back to 3, the same value a missing entry gives.
  if (g.banderoleCorner < 0 || g.banderoleCorner > 3) g.banderoleCorner = 3;
  ini.GetLogFont(general, L"banderole.font", &g.banderoleFont, nullptr);
  g.banderoleClick = ini.GetInt(general, L"banderole_click", 0);
  g.helpId = ini.GetInt(general, L"HelpID", 0);
  g.banderoleButtons = static_cast<const wchar_t*>(ini.GetString(general, L"BanderoleButtons", L""));
  g.bbLeft = ini.GetUInt(general, L"bbLeft", 0);
  g.bbRight = ini.GetUInt(general, L"bbRight", 0);
  g.alphaSelectBlob = ini.GetInt(general, L"AlphaSelectBlob", 1);

  IniStringArray sections;
  ini.GetSectionNames(sections);
  // Starts at the largest int so that the first accepted number becomes the minimum; when no
  // section is accepted both limits are set to 0 below.
  m_nMinBlob = std::numeric_limits<int>::max();
  m_nMaxBlob = 0;
  for (const auto& sectionName : sections) {
    const std::wstring section = static_cast<const wchar_t*>(sectionName);
    if (section.size() < 5 || Lower(section.substr(0, 4)) != L"blob") continue;
    wchar_t* end = nullptr;
    const long number = std::wcstol(section.c_str() + 4, &end, 10);
    // The rest of the section name must be a number from 1 to 100000: "Blob12" gives 12, while
    // "Blob0", "Blob12a" and "Blobs" are passed over.
    if (number < 1 || end == section.c_str() + 4 || *end != 0 || number > 100000) continue;
    SBlobConfig c;
    c.content = static_cast<const wchar_t*>(ini.GetString(section.c_str(), L"Content", L""));
    // A blob without an existing content file is left out altogether, and its name then cannot be
    // registered. A missing second page merely leaves subContent empty.
    if (c.content.empty() || !FileExists(m_folder + c.content)) continue;
    c.content = m_folder + c.content;
    const std::wstring sub = static_cast<const wchar_t*>(ini.GetString(section.c_str(), L"SubContent", L""));
    if (!sub.empty() && FileExists(m_folder + sub)) c.subContent = m_folder + sub;
    c.name = static_cast<const wchar_t*>(ini.GetString(section.c_str(), L"Name", L""));
    POINT offset{0, 0};
    const bool hasOffset = ReadPoint(ini, section.c_str(), L"offset", offset);
    const int corner = ini.GetInt(section.c_str(), L"corner", -1);
    // The position counts when both the offset and a corner from 0 to 12 are given. Otherwise a
    // RegisterWindow call with corner -1 is refused for this blob.
    if (hasOffset && corner >= 0 && corner <= 12) {
      c.hasPos = true;
      c.corner = corner;
      c.dx = offset.x;
      c.dy = offset.y;
    }
    if (ini.HasEntry(section.c_str(), L"NoClip")) {
      c.hasClip = true;
      // The low four bits choose the clipped sides and 0x10 turns clipping off; RegisterWindow
      // takes them apart. 0x05, for example, clips at the bottom and the top.
      c.clip = static_cast<BYTE>(ini.GetInt64Hex(section.c_str(), L"NoClip", 0) & 0xFF);
    }
    c.top = ini.GetInt(section.c_str(), L"Top", 0) != 0;
    long m[4] = {0, 0, 0, 0};
    // The four margins are left, top, right and bottom, and three or fewer are ignored. AddBlob
    // copies them to the node, so blobs sharing a window share the margins set last.
    if (ReadNumbers(ini, section.c_str(), L"ClientClip", m) == 4) {
      c.hasClientClip = true;
      c.clientClip = RECT{static_cast<LONG>(m[0]), static_cast<LONG>(m[1]), static_cast<LONG>(m[2]),
                          static_cast<LONG>(m[3])};
    }
    // Names are stored in lower case and looked up the same way. When two sections carry one name,
    // the later one in the list takes it over.
    if (!c.name.empty()) m_names[Lower(c.name)] = static_cast<int>(number);
    m_blobConfig[static_cast<int>(number)] = c;
    m_nMinBlob = std::min(m_nMinBlob, static_cast<int>(number));
    m_nMaxBlob = std::max(m_nMaxBlob, static_cast<int>(number));
  }
  if (m_blobConfig.empty()) m_nMinBlob = m_nMaxBlob = 0;
  return !m_blobConfig.empty();
}

void CBlobManager::LoadBitmaps() {
  if (m_hBitmap != nullptr && m_hBitmapTop != nullptr) return;
  const std::wstring normal = m_folder + m_general.bmp, top = m_folder + m_general.bmpTop;
  // Both files must exist before either is loaded, so a tour with one picture missing has no
  // pictures.
  if (m_general.bmp.empty() || m_general.bmpTop.empty() || !FileExists(normal) || !FileExists(top)) return;
  SIZE a{0, 0}, b{0, 0};
  if (m_hBitmap == nullptr) m_hBitmap = LoadBitmap32(normal, a, m_hShape);
  if (m_hBitmap == nullptr) return;
  // When the first bitmap is still there from an earlier call, a stays 0 by 0 and the known size
  // must not be overwritten.
  if (a.cx != 0) m_bitmapSize = a;
  if (m_hBitmapTop == nullptr) m_hBitmapTop = LoadBitmap32(top, b, m_hShapeTop);
  if (m_hBitmapTop != nullptr && (b.cx != m_bitmapSize.cx || b.cy != m_bitmapSize.cy)) {
    // Both pictures share one window size: a second of another size
    // leaves the first unused as well.
    FreeBitmaps();
  }
}

CBlobNode* CBlobManager::FindNode(HWND window) const {
  auto it = m_hooked.find(window);
  return it != m_hooked.end() ? it->second : nullptr;
}

// Goes from the number to its node and from there to the blob. The answer is null for a number
// that is configured but has no window at present.
CBlobWindow* CBlobManager::GetBlob(int number) const {
  auto it = m_blobNodes.find(number);
  if (it == m_blobNodes.end()) return nullptr;
  auto blob = it->second->m_blobs.find(number);
  return blob != it->second->m_blobs.end() ? blob->second : nullptr;
}

CBlobWindow* CBlobManager::FindBlob(const wchar_t* name) const {
  if (name == nullptr) return nullptr;
  auto it = m_names.find(Lower(name));
  return it != m_names.end() ? GetBlob(it->second) : nullptr;
}

// Puts the marker called name on a window and answers whether it is there. Most early returns
// change nothing; once the tree has been touched, a failure sweeps unused nodes and sets
// m_bRebuild, which makes the next Refresh(true) build the tour anew.
bool CBlobManager::RegisterWindow(HWND window, const wchar_t* name, int corner, int dx, int dy, BYTE clip) {
  if (!m_bEnabled) {
    // While the tour is suspended the request is not stored. The flag makes Refresh(true) ask the
    // listeners to register again.
    m_bRebuild = true;
    return false;
  }
  if (!m_bLoaded) LoadConfiguration();
  if (name == nullptr) return false;
  auto named = m_names.find(Lower(name));
  if (named == m_names.end()) return false;
  const int number = named->second;
  if (m_blobNodes.count(number) != 0 || window == nullptr || !::IsWindow(window)) return false;
  const SBlobConfig& config = m_blobConfig[number];
  // A corner of -1 means that position and offset come from the settings. The clip bits of the
  // settings win over the caller's in either case.
  if (corner == -1) {
    if (!config.hasPos) return false;
    corner = config.corner;
    dx = config.dx;
    dy = config.dy;
  }
  if (config.hasClip) clip = config.clip;
  // The ring's links no longer cover the set of blobs once one is added, so they are cleared here
  // and built again on the next step.
  ResetRing();
  LoadBitmaps();

  CBlobNode* node = FindNode(window);
  HWND top = nullptr;
  if (node != nullptr) {
    const CBlobNode* chain = node;
    while (chain->GetParent() != nullptr) chain = chain->GetParent();
    // The top-level window is needed in both branches: it becomes the owner of the marker created
    // below.
    top = chain->GetWindow();
    m_registered[window] = node;
  } else {
    std::vector<HWND> chain;  // from the window up to the top-level one
    for (HWND w = window; w != nullptr; w = ::GetParent(w)) {
      chain.push_back(w);
      // The climb ends at the first window that is not a child. GetParent would answer the owner
      // of a pop-up, and the tree would run on into a window that does not contain this one.
      if ((::GetWindowLongW(w, GWL_STYLE) & WS_CHILD) == 0) break;
    }
    if (chain.empty() || (::GetWindowLongW(chain.back(), GWL_STYLE) & WS_CHILD) != 0) return false;
    top = chain.back();
    CBlobNode* parent = nullptr;
    // The chain is walked from its top end, so that a parent node exists before its child. For a
    // button on a page in a dialog the order is dialog, page, button, and nodes already in the
    // tree are reused.
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
      const HWND w = *it;
      CBlobNode* existing = nullptr;
      if (parent == nullptr) {
        for (CBlobNode* t : m_topNodes)
          if (t->GetWindow() == w) existing = t;
      } else {
        auto child = parent->m_children.find(w);
        if (child != parent->m_children.end()) existing = child->second;
      }
      if (existing == nullptr) {
        if (m_hooked.count(w) != 0) {
          // Hooked at another place of the tree: the windows were
          // re-parented since, the tour has to be built anew.
          DestroyAllBlobs();
          ReleaseUnusedNodes();
          m_bRebuild = true;
          return false;
        }
        existing = new CBlobNode(w);
        if (parent == nullptr) {
          m_topNodes.push_back(existing);
        } else {
          existing->m_pParent = parent;
          // The child's reference on its parent, given back in the child's destructor.
          parent->AddRef();
          parent->m_children[w] = existing;
        }
        m_hooked[w] = existing;
      }
      parent = existing;
    }
    node = parent;
    m_registered[window] = node;
  }

  auto* blob = new CBlobWindow();
  // Without loaded pictures the marker is made 1 by 1 pixel, since the bitmap size is then 0 by 0.
  const SIZE size = m_bitmapSize.cx > 0 ? m_bitmapSize : SIZE{1, 1};
  bool added = false;
  // An owned pop-up stays above its owner and is destroyed with it, but is not cut off at the
  // owner's edges as a child window would be.
  if (blob->CreateEx(WS_EX_LAYERED, AfxRegisterWndClass(0), L"", WS_POPUP, 0, 0, size.cx, size.cy, top, nullptr)) {
    blob->m_pNode = node;
    // The blob's reference on its node, released in PostNcDestroy. Both ways out below pass there,
    // as each of them ends in the destruction of the window.
    node->AddRef();
    blob->m_nBlob = number;
    blob->m_name = name;
    blob->m_nCorner = corner;
    blob->m_dx = dx;
    blob->m_dy = dy;
    blob->m_nClipSides = clip & 0x0F;
    blob->m_bNoClip = (clip & 0x10) != 0;
    blob->m_bTop = config.top;
    if (HRGN shape = config.top ? m_hShapeTop : m_hShape) {
      // SetWindowRgn takes over the region it is given, so the window gets a copy and the shared
      // shape stays with the manager.
      HRGN own = ::CreateRectRgn(0, 0, 0, 0);
      ::CombineRgn(own, shape, nullptr, RGN_COPY);
      ::SetWindowRgn(blob->GetSafeHwnd(), own, FALSE);
    }
    if (node->AddBlob(number, blob)) {
      m_blobNodes[number] = node;
      // Placed before m_bInitialised is set: this call decides whether the marker is shown at
      // first, without touching bubble or ring.
      blob->UpdatePosition();
      blob->m_bInitialised = true;
      added = true;
    } else {
      blob->DestroyWindow();
    }
  } else {
    delete blob;
  }
  if (!added) {
    ReleaseUnusedNodes();
    m_bRebuild = true;
    return false;
  }
  return true;
}

void CBlobManager::ForgetBlob(CBlobWindow* blob) {
  CBlobNode* node = blob->m_pNode;
  if (node != nullptr) {
    auto it = node->m_blobs.find(blob->m_nBlob);
    // The pointer is compared as well as the number. A blob refused by AddBlob also comes through
    // here when it is destroyed, and must not take out the entry of another with its number.
    if (it != node->m_blobs.end() && it->second == blob) {
      node->m_blobs.erase(it);
      m_blobNodes.erase(blob->m_nBlob);
      node->Unhook();
    }
  }
  if (m_pSelected == blob) m_pSelected = nullptr;
  // The neighbours may still point to this blob, so the links are cleared before the object is
  // deleted.
  ResetRing();
  CloseBubble(false, false);
}

void CBlobManager::DestroyAllBlobs() {
  // Works on a copy with a reference on each top node, so that the nodes and the list stay valid
  // whatever the destruction of the windows sets off. The nodes themselves stay until
  // ReleaseUnusedNodes.
  std::vector<CBlobNode*> tops = m_topNodes;
  for (CBlobNode* t : tops) t->AddRef();
  for (CBlobNode* t : tops) t->DestroyBlobs();
  for (CBlobNode* t : tops) t->Release();
}

// Takes out nodes without use, children and blobs, and restores their window procedures. Removing
// a leaf can make its parent unused, so the search starts anew after each removal: a bare chain of
// three goes in three rounds, and a fourth finds nothing.
void CBlobManager::ReleaseUnusedNodes() {
  bool changed = true;
  while (changed) {
    changed = false;
    for (auto it = m_hooked.begin(); it != m_hooked.end(); ++it) {
      CBlobNode* node = it->second;
      if (node->m_nUse > 0 || !node->m_children.empty() || !node->m_blobs.empty()) continue;
      if (node->m_pOldProc != nullptr && ::IsWindow(node->m_hWnd)) {
        if (reinterpret_cast<WNDPROC>(::GetWindowLongPtrW(node->m_hWnd, GWLP_WNDPROC)) == &BlobHookWndProc)
          ::SetWindowLongPtrW(node->m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(node->m_pOldProc));
        else
          OrphanProcs()[node->m_hWnd] = node->m_pOldProc;
      }
      node->m_pOldProc = nullptr;
      m_hooked.erase(it);
      // Entries of m_registered pointing to the node go before the release, which may delete it.
      for (auto r = m_registered.begin(); r != m_registered.end();)
        r = r->second == node ? m_registered.erase(r) : std::next(r);
      if (CBlobNode* parent = node->m_pParent) {
        parent->m_children.erase(node->m_hWnd);
      } else {
        m_topNodes.erase(std::remove(m_topNodes.begin(), m_topNodes.end(), node), m_topNodes.end());
      }
      node->Release();
      changed = true;
      // The iterator was erased and the parent may be free now, so the loop over the map ends and
      // starts again.
      break;
    }
  }
  // When the last window leaves, for example because its dialog was closed or its blob removed,
  // the tour counts as switched off. Callers that need the old state, such as Refresh, save
  // m_bShown first.
  if (m_topNodes.empty() && m_bShown) {
    m_bShown = false;
    TellState(false);
  }
}

std::vector<CBlobWindow*> CBlobManager::AllBlobs() const {
  std::vector<CBlobWindow*> blobs;
  for (auto& [number, node] : m_blobNodes) {
    auto it = node->m_blobs.find(number);
    if (it != node->m_blobs.end() && it->second->GetSafeHwnd() != nullptr) blobs.push_back(it->second);
  }
  return blobs;
}

void CBlobManager::ResetRing() {
  for (CBlobWindow* blob : AllBlobs()) blob->m_pForward = blob->m_pBack = nullptr;
}

// Links the usable blobs into a closed ring for the steps forward and back. The links are made on
// demand in Navigate and cleared whenever blobs come, go, move or change state.
void CBlobManager::BuildNavigationRing() {
  ResetRing();
  std::vector<CBlobWindow*> candidates;
  // The selected blob is kept out here and put in separately below, so that it is not linked twice
  // and stays in the ring even when it is disabled or hidden.
  for (CBlobWindow* blob : AllBlobs())
    if (blob != m_pSelected && blob->m_bEnabled && ::IsWindowVisible(blob->GetSafeHwnd())) candidates.push_back(blob);
  CBlobWindow* start = nullptr;
  CBlobWindow* current = nullptr;
  auto link = [&](CBlobWindow* taken) {
    current->m_pForward = taken;
    taken->m_pBack = current;
    current = taken;
  };
  if (m_general.navigationGeographic != 0) {
    if (m_pSelected != nullptr) {
      start = m_pSelected;
    } else {
      if (candidates.empty()) return;
      start = candidates.front();
      candidates.erase(candidates.begin());
    }
    current = start;
    auto topLeft = [](CBlobWindow* blob) {
      RECT r;
      ::GetWindowRect(blob->GetSafeHwnd(), &r);
      return POINT{r.left, r.top};
    };
    // From the current blob the ring goes on to the nearest one left, measured between upper left
    // corners. In a row at x 0, 100 and 30, starting at 0, the order is 0, 30, 100 and back to 0.
    while (!candidates.empty()) {
      const POINT from = topLeft(current);
      size_t best = 0;
      double bestDistance = std::numeric_limits<double>::max();
      for (size_t i = 0; i < candidates.size(); ++i) {
        const POINT to = topLeft(candidates[i]);
        const double d = std::hypot(static_cast<double>(to.x - from.x), static_cast<double>(to.y - from.y));
        // With equal distances the candidate found first stays, because a later one must be
        // strictly nearer.
        if (d < bestDistance) {
          bestDistance = d;
          best = i;
        }
      }
      CBlobWindow* taken = candidates[best];
      candidates.erase(candidates.begin() + static_cast<long>(best));
      link(taken);
    }
  } else {
    if (m_pSelected != nullptr) candidates.push_back(m_pSelected);
    if (candidates.empty()) return;
    // The other order is by number: 12, 3 and 7 become 3, 7, 12, and 12 leads back to 3.
    std::sort(candidates.begin(), candidates.end(),
              [](CBlobWindow* a, CBlobWindow* b) { return a->m_nBlob < b->m_nBlob; });
    start = current = candidates.front();
    for (size_t i = 1; i < candidates.size(); ++i) {
      if (candidates[i]->m_nBlob > m_nMaxBlob) {
        ResetRing();
        return;
      }
      link(candidates[i]);
    }
  }
  // Closes the ring. A single blob becomes its own neighbour on both sides, so a step from it
  // opens it again.
  current->m_pForward = start;
  start->m_pBack = current;
}

void CBlobManager::Navigate(int code) {
  switch (code) {
    case eForward:
    case eBack: {
      if (m_pSelected == nullptr) return;
      CBlobWindow* next = code == eForward ? m_pSelected->m_pForward : m_pSelected->m_pBack;
      // A null link means that the ring was reset since the last step, so it is built now around
      // the selected blob.
      if (next == nullptr) {
        BuildNavigationRing();
        if (m_pSelected == nullptr) return;
        next = code == eForward ? m_pSelected->m_pForward : m_pSelected->m_pBack;
      }
      if (next != nullptr) GetBlobContent(next);
      return;
    }
    case eDeselect:
      // Drops the selection without calling CloseBubble.
      m_pSelected = nullptr;
      ResetRing();
      return;
    case eExit:
      ShowTour(false);
      return;
    default:
      return;
  }
}

void CBlobManager::OnBubbleCommand(const wchar_t* command) {
  if (command == nullptr) return;
  int code = -1;
  if (std::wcscmp(command, L"exit.tour") == 0)
    code = eExit;
  else if (std::wcscmp(command, L"back") == 0)
    code = eBack;
  else if (std::wcscmp(command, L"for") == 0)
    code = eForward;
  else if (std::wcscmp(command, L"close") == 0)
    code = eDeselect;
  if (code < 0 || !EnsureMessageWindow()) return;
  // Posted and not called directly, so that the bubble's command handler has returned before the
  // bubble gets another page or is torn down.
  m_pMessageWnd->PostMessage(kMsgNavigate, static_cast<WPARAM>(code), 0);
}

void CBlobManager::GetBlobContent(CBlobWindow* blob) {
  if (blob == nullptr) return;
  const SBlobConfig* config = GetBlobConfig(blob->m_nBlob);
  if (config == nullptr || config->content.empty()) return;
  std::wstring page = config->content;
  if (!config->subContent.empty()) {
    // The listeners are asked only for a blob with two pages. The flag goes from one to the next,
    // and its value after the last one decides: false takes the second page.
    bool useMain = true;
    const OvOSAL::OvString content(config->content.c_str()), sub(config->subContent.c_str());
    CGuardedWalk walk(*this);
    for (ITourRegistering* listener : walk) listener->OnBlobContent(blob->m_name.c_str(), useMain, content, sub);
    if (!useMain) page = config->subContent;
  }
  // The selection is set before the bubble opens, so code reached from ShowBubble already finds
  // the new blob selected.
  m_pSelected = blob;
  if (ITourWindows* windows = GetTourWindows()) windows->ShowBubble((L"file://" + page).c_str(), blob);
}

void CBlobManager::OpenBlobNear(int blob, bool forward) {
  if (m_pSelected != nullptr) {
    // With a bubble open the number itself is not used: zero or more steps inside the bubble, a
    // negative one moves to the neighbouring blob.
    if (blob >= 0) {
      if (ITourWindows* windows = GetTourWindows()) windows->StepBubble(forward);
    } else {
      Navigate(forward ? eForward : eBack);
    }
    return;
  }
  if (m_nMaxBlob < 1) return;
  const int start = blob >= 0 ? blob : m_nMinBlob;
  auto usable = [&](int n) {
    CBlobWindow* b = GetBlob(n);
    return b != nullptr && b->m_bEnabled && ::IsWindowVisible(b->GetSafeHwnd());
  };
  if (start >= m_nMinBlob && start <= m_nMaxBlob && usable(start)) {
    GetBlobContent(GetBlob(start));
    return;
  }
  // Searches outwards from the start, the higher number first. With limits 1 and 10 and a start of
  // 4 the order is 4, 5, 3, 6, 2, 7, 1 and then 8 to 10.
  for (int step = 1;; ++step) {
    const int up = start + step, down = start - step;
    const bool upIn = up >= m_nMinBlob && up <= m_nMaxBlob;
    const bool downIn = down >= m_nMinBlob && down <= m_nMaxBlob;
    // The search ends when both directions have passed the limits. Being out of range alone is not
    // enough: a start of 50 with a maximum of 10 reaches the first valid number, 10, at step 40.
    if (!upIn && !downIn && (up > m_nMaxBlob && down < m_nMinBlob)) return;
    if (upIn && usable(up)) {
      GetBlobContent(GetBlob(up));
      return;
    }
    if (downIn && usable(down)) {
      GetBlobContent(GetBlob(down));
      return;
    }
  }
}

bool CBlobManager::GetHelpIdOfSelection(int& helpId) {
  if (m_pSelected == nullptr) return false;
  helpId = m_general.helpId;
  // Asking for the help id also closes the bubble, as the selection's page gives way to the help.
  CloseBubble(false, false);
  return true;
}

bool CBlobManager::MoveBlob(const wchar_t* name, int x, int y, bool relative) {
  CBlobWindow* blob = FindBlob(name);
  if (blob == nullptr) return false;
  // With an offset of 10 and x = 5, a relative move gives 15 and an absolute one 5. The new offset
  // lasts as long as this blob; a blob registered later starts from its own values again.
  blob->m_dx = relative ? blob->m_dx + x : x;
  blob->m_dy = relative ? blob->m_dy + y : y;
  blob->UpdatePosition();
  ResetRing();
  return true;
}

bool CBlobManager::RemoveBlob(const wchar_t* name) {
  if (name != nullptr) {
    CBlobWindow* blob = FindBlob(name);
    if (blob == nullptr) return false;
    blob->ShowWindow(SW_HIDE);
    blob->DestroyWindow();
    ReleaseUnusedNodes();
    return true;
  }
  // Without a name the whole tour goes. Whether there was something to remove has to be found out
  // before the lists are emptied.
  const bool any = !m_blobNodes.empty() || !m_topNodes.empty();
  DestroyAllBlobs();
  ReleaseUnusedNodes();
  m_bShown = false;
  TellState(false);
  return any;
}

void CBlobManager::TellState(bool shown) {
  CGuardedWalk walk(*this);
  for (ITourRegistering* listener : walk) listener->OnTourStateChanged(shown);
}

void CBlobManager::RegisterAll() {
  CGuardedWalk walk(*this);
  for (ITourRegistering* listener : walk) listener->RegisterForTour();
}

int CBlobManager::ShowVisibleBlobs(BYTE alpha, bool hideAtEnd) {
  int shown = 0;
  for (CBlobWindow* blob : AllBlobs()) {
    // Blobs that are clipped or whose owner is hidden are skipped and not counted. ShowTour takes
    // a count of 0 to mean that there is nothing to fade.
    if (!blob->m_bVisibleByClip || blob->m_pNode == nullptr || !::IsWindowVisible(blob->m_pNode->GetWindow()))
      continue;
    if (hideAtEnd) {
      blob->ShowWindow(SW_HIDE);
      continue;
    }
    if (!::IsWindowVisible(blob->GetSafeHwnd())) ::ShowWindow(blob->GetSafeHwnd(), SW_SHOWNOACTIVATE);
    blob->SetAlpha(blob->NormalAlpha(alpha));
    ++shown;
  }
  return shown;
}

void CBlobManager::CloseBubble(bool immediately, bool destroy) {
  if (ITourWindows* windows = GetTourWindows()) windows->CloseBubble(immediately, destroy);
}

bool CBlobManager::EnsureMessageWindow() {
  if (m_pMessageWnd != nullptr && m_pMessageWnd->GetSafeHwnd() != nullptr) return true;
  // The object is kept when just its window is gone, and gets a new window below. HWND_MESSAGE
  // makes a window that is not shown and still receives messages and timers.
  if (m_pMessageWnd == nullptr) m_pMessageWnd = new CBlobMessageChain(*this);
  return m_pMessageWnd->CreateEx(0, AfxRegisterWndClass(0), L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr) != FALSE;
}

void CBlobManager::ShowBanner() {
  ITourWindows* windows = GetTourWindows();
  HWND main = TourMainWindow();
  if (windows == nullptr || main == nullptr) return;
  // The picture buttons need the file name and both margins; with one of them missing the ribbon
  // gets no picture and the other pair of numbers.
  const bool buttons = !m_general.banderoleButtons.empty() && m_general.bbLeft != 0 && m_general.bbRight != 0;
  const std::wstring picture = buttons ? m_folder + m_general.banderoleButtons : std::wstring();
  const RECT margins{static_cast<LONG>(m_general.bbLeft), -1, static_cast<LONG>(m_general.bbRight), 0};
  if (windows->ShowRibbon(m_general.banderoleCorner, CWnd::FromHandle(main), buttons ? 60234 : 60164,
                          buttons ? 60235 : 60166, buttons ? picture.c_str() : nullptr, margins,
                          m_general.banderoleBk, m_general.banderoleText))
    m_bBannerShown = true;
}

void CBlobManager::DestroyBanner() {
  m_bBannerShown = false;
  if (ITourWindows* windows = GetTourWindows()) windows->DestroyRibbon();
}

int CBlobManager::NextFadeAlpha(int alpha, bool fadeIn, bool& ended) {
  ended = false;
  if (fadeIn) {
    // 230 is the last value that can take 25 more and still fit a BYTE. Fading in from 0 goes 25,
    // 50 up to 250 and ends at 255 in the eleventh step; fading out from 255 goes 230 down to 5
    // and ends at 0, also in the eleventh.
    if (alpha <= 230) return alpha + 25;
    ended = true;
    return 255;
  }
  if (alpha >= 25) return alpha - 25;
  ended = true;
  return 0;
}

void CBlobManager::ShowTour(bool on) {
  if (!EnsureMessageWindow()) return;
  // Switching on starts from an empty tree and has the listeners register again. During a running
  // fade the blobs are there already and are kept.
  if (on && !m_bFading) {
    DestroyAllBlobs();
    ReleaseUnusedNodes();
    m_nAlpha = 0;
    RegisterAll();
  }
  if (on == m_bShown) return;
  m_bShown = on;
  m_nAlpha = on ? 0 : 255;
  g_regFirstStart_InfoTour = on ? 1 : 0;
  if (m_bFading) {
    // The timer is running, so it is enough to turn the direction; the next tick goes on from the
    // alpha set above.
    m_bFadeIn = on;
    return;
  }
  // Without animation the blobs are drawn at the end alpha at once.
  if (g_regOVJorvoDialog_AllowAnimation == 0) m_nAlpha = on ? 255 : 0;
  if (ShowVisibleBlobs(static_cast<BYTE>(m_nAlpha), false) == 0) {
    // Nothing to fade: a tour switched off goes at once, so that no ribbon
    // stays behind without blobs.
    if (!on) {
      DestroyBanner();
      DestroyAllBlobs();
      ReleaseUnusedNodes();
      TellState(false);
    }
    return;
  }
  if (on) ShowBanner();
  m_bFading = true;
  m_bFadeIn = on;
  // The timer also starts without animation. Its first tick finds the end value reached and does
  // the closing work in OnFadeTimer, so both ways finish in one place.
  m_pMessageWnd->SetTimer(kFadeTimer, 30, nullptr);
}

void CBlobManager::OnFadeTimer() {
  // A tick may still be waiting in the queue after the fade was stopped elsewhere.
  if (!m_bFading) {
    if (m_pMessageWnd != nullptr) m_pMessageWnd->KillTimer(kFadeTimer);
    return;
  }
  bool ended = false;
  m_nAlpha = NextFadeAlpha(m_nAlpha, m_bFadeIn, ended);
  if (ended) {
    m_bFading = false;
    m_pMessageWnd->KillTimer(kFadeTimer);
  }
  if (ITourWindows* windows = GetTourWindows()) windows->SetRibbonAlpha(static_cast<BYTE>(m_nAlpha), false);
  // The last step of a fade out hides the blobs instead of drawing them at alpha 0.
  ShowVisibleBlobs(static_cast<BYTE>(m_nAlpha), ended && !m_bFadeIn);
  if (!ended) return;
  // The tree is torn down after the fade and not at the switch, because the blobs have to exist
  // while they fade. m_bShown is false by then, so the sweep does not tell the listeners and the
  // line below does.
  if (!m_bFadeIn) {
    CloseBubble(true, true);
    DestroyBanner();
    DestroyAllBlobs();
    ReleaseUnusedNodes();
  }
  TellState(m_bShown);
}

// With false the tour is suspended and its state remembered; with true it is built anew, without a
// fade, if it was shown or a registration failed meanwhile.
void CBlobManager::Refresh(bool enable) {
  if (!enable) {
    m_bEnabled = false;
    if (m_bShown) {
      DestroyBanner();
      DestroyAllBlobs();
      ReleaseUnusedNodes();
      m_bShown = false;
      m_bFading = false;
      if (m_pMessageWnd != nullptr) m_pMessageWnd->KillTimer(kFadeTimer);
      // Both flags are needed: m_bRebuild gets the next Refresh(true) past its early return
      // although m_bShown is false, and m_bSuspendedShown tells it to show the tour again.
      m_bRebuild = true;
      m_bSuspendedShown = true;
    }
    return;
  }
  m_bEnabled = true;
  if (!m_bShown && !m_bRebuild) return;
  // Read before the teardown, since ReleaseUnusedNodes clears m_bShown once no window is left.
  const bool wasShown = m_bShown || m_bSuspendedShown;
  DestroyBanner();
  DestroyAllBlobs();
  ReleaseUnusedNodes();
  m_bShown = wasShown;
  m_bRebuild = false;
  m_bSuspendedShown = false;
  if (!m_bShown) return;
  m_nAlpha = 255;
  RegisterAll();
  if (!m_topNodes.empty()) {
    ShowVisibleBlobs(255, false);
    ShowBanner();
    if (ITourWindows* windows = GetTourWindows()) windows->SetRibbonAlpha(255, false);
    TellState(true);
  } else {
    // No window has registered yet, so the flag stays set and the next Refresh(true) tries again.
    m_bRebuild = true;
  }
}

void CBlobManager::StartTourIfEnabled() {
  // The setting is the one ShowTour writes, so the tour starts if it was left switched on.
  if (g_regFirstStart_InfoTour == 0) {
    ++g_crmHELP_Bobbels_Start_Off;
    return;
  }
  ++g_crmHELP_Bobbels_Start_On;
  ShowTour(true);
}

void CBlobManager::CountTourSwitchOff() {
  // The display time is counted at the first switch-off alone, as the Toggle_Off counter is raised
  // at the end. 60 seconds fall into the first class, 61 into the second and 301 into the last.
  if (g_crmHELP_Bobbels_Start_On.GetValue() > 0 && g_crmHELP_Bobbels_Toggle_Off.GetValue() == 0) {
    DWORD seconds = 0;
    // The subtraction is unsigned, so it stays right when the tick counter wraps round once
    // between start and now. Without an application object the time counts as 0.
    if (CRaradaDoApp* app = CRaradaDoApp::Get()) seconds = (::GetTickCount() - app->GetStartTime()) / 1000;
    if (seconds <= 60)
      ++g_crmHELP_Bobbels_Show_01;
    else if (seconds <= 300)
      ++g_crmHELP_Bobbels_Show_05;
    else
      ++g_crmHELP_Bobbels_Show_Infinite;
  }
  ++g_crmHELP_Bobbels_Toggle_Off;
}

void CBlobManager::CountTourSwitchOn() { ++g_crmHELP_Bobbels_Toggle_On; }

LRESULT CALLBACK CBlobManager::BlobHookWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  CBlobManager* manager = CBlobManager::PeekInstance();
  CBlobNode* node = manager != nullptr ? manager->FindNode(hwnd) : nullptr;
  // Reached when the manager is gone or the node has let go of the window. The call is then
  // forwarded to the procedure remembered for it, or to the default one if there is none.
  if (node == nullptr || node->m_pOldProc == nullptr) {
    auto orphan = OrphanProcs().find(hwnd);
    if (orphan == OrphanProcs().end()) return ::DefWindowProcW(hwnd, message, wParam, lParam);
    const WNDPROC forward = orphan->second;
    // WM_NCDESTROY is the last message of a window, and its handle may be given out again, so the
    // entry goes. The procedure was copied out before.
    if (message == WM_NCDESTROY) OrphanProcs().erase(orphan);
    return ::CallWindowProcW(forward, hwnd, message, wParam, lParam);
  }
  // Copied because the node may be deleted while the message is handled, and the call at the end
  // still needs the procedure.
  const WNDPROC previous = node->m_pOldProc;
  switch (message) {
    case WM_DESTROY: {
      // Holds the node while its blobs are destroyed, since each of them gives up a reference on
      // it.
      node->AddRef();
      node->DestroyBlobs();
      node->Release();
      manager->ReleaseUnusedNodes();
      // A node still in use (its blobs are there yet) keeps its hook until
      // the window is gone: it lets go of the window now.
      if (CBlobNode* still = manager->FindNode(hwnd)) {
        if (reinterpret_cast<WNDPROC>(::GetWindowLongPtrW(hwnd, GWLP_WNDPROC)) == &BlobHookWndProc)
          ::SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previous));
        else
          OrphanProcs()[hwnd] = previous;
        still->m_pOldProc = nullptr;
      }
      return ::CallWindowProcW(previous, hwnd, message, wParam, lParam);
    }
    case WM_MOVE:
    case WM_SIZE:
      node->PostToBlobs(CBlobWindow::ePosition, 0, true);
      break;
    case WM_ACTIVATE:
      // Just the top-level window closes the bubble, and just when the activation goes to another
      // process. Moving between the program's own windows leaves it open.
      if (LOWORD(wParam) == WA_INACTIVE && node->GetParent() == nullptr &&
          IsOtherProcessWindow(reinterpret_cast<HWND>(lParam)))
        manager->CloseBubble(false, false);
      break;
    case WM_ENABLE:
      // The window's own blobs are left out; those on windows below it take over the state.
      node->PostToBlobs(CBlobWindow::eEnabled, wParam != 0 ? 1 : 0, false);
      break;
    case WM_SHOWWINDOW: {
      const LRESULT result = ::CallWindowProcW(previous, hwnd, message, wParam, lParam);
      // The node is looked up again because the previous procedure may have destroyed the window.
      // The blobs get the message posted, as WM_SHOWWINDOW arrives before the visible state has
      // changed.
      if (CBlobNode* still = manager->FindNode(hwnd)) still->PostToBlobs(CBlobWindow::eVisibility, 0, true);
      return result;
    }
    default:
      break;
  }
  return ::CallWindowProcW(previous, hwnd, message, wParam, lParam);
}
