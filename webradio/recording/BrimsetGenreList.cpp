/*
 * Shows genre folders as tiles in a list box the dialog owns, and follows the mouse by replacing
 * the box's window procedure. Attach enters the box in a map from window to object, by which the
 * static Procedure finds its object and the procedure to pass messages on to; Detach or the box's
 * destruction undoes this. Rows and m_Items are matched by index, so Fill rebuilds both together,
 * and the box must keep its strings and must not sort them.
 */
#include "webradio/recording/BrimsetGenreList.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <vector>

namespace {

// The lists by their list box (GUI thread only).
std::map<HWND, CBrimsetListbox*>& Owners() {
  static std::map<HWND, CBrimsetListbox*> owners;
  return owners;
}

CBrimsetListbox* OwnerOf(HWND window) {
  auto found = Owners().find(window);
  return found != Owners().end() ? found->second : nullptr;
}

}  // namespace

int CBrimsetListbox::ImageIndex(bool enabled, bool hot, bool selected) {
  // The order of the tests is the rank of the states: a disabled list ignores the mouse, and in an
  // enabled one the mouse hides the selection. Enabled, hot and selected gives eMouseOver;
  // disabled, hot and selected gives eSelectedInactive.
  if (!enabled) return selected ? eSelectedInactive : eNormalInactive;
  if (hot) return eMouseOver;
  return selected ? eSelected : eNormal;
}

CBrimsetListbox::Look CBrimsetListbox::DefaultLook(int image) {
  switch (image) {
    case eSelected:
      return Look{RGB(38, 104, 178), RGB(120, 176, 236), RGB(255, 255, 255)};
    case eMouseOver:
      return Look{RGB(78, 88, 108), RGB(150, 164, 190), RGB(255, 255, 255)};
    case eNormalInactive:
      return Look{RGB(92, 92, 92), RGB(112, 112, 112), RGB(170, 170, 170)};
    case eSelectedInactive:
      return Look{RGB(70, 88, 112), RGB(96, 112, 136), RGB(190, 198, 210)};
    case eNormal:
    default:
      return Look{RGB(50, 56, 68), RGB(84, 92, 108), RGB(228, 232, 240)};
  }
}

CBrimsetListbox::Look CBrimsetListbox::LookFor(int image, const std::wstring& key) const {
  // Three steps: the look set for this key, the one set for "Default", then the built-in colours,
  // which apply as long as SetLook has given neither.
  auto found = m_Looks.find({image, key});
  if (found == m_Looks.end()) found = m_Looks.find({image, L"Default"});
  return found != m_Looks.end() ? found->second : DefaultLook(image);
}

CBrimsetListbox::~CBrimsetListbox() { Detach(); }

void CBrimsetListbox::Attach(HWND list) {
  // Without this, attaching the same box twice would store Procedure as its own predecessor, and
  // each message would call it without end.
  Detach();
  if (list == nullptr) return;
  m_hList = list;
  ::SendMessageW(list, LB_SETITEMHEIGHT, 0, kTileHeight);
  Owners()[list] = this;
  m_pPrevious = reinterpret_cast<WNDPROC>(
      ::SetWindowLongPtrW(list, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&CBrimsetListbox::Procedure)));
}

void CBrimsetListbox::Detach() {
  if (m_hList == nullptr) return;
  if (::IsWindow(m_hList)) {
    // Put back only while Procedure is still the box's current one; if something else replaced it
    // later, writing the old pointer would cut that out of the chain.
    if (reinterpret_cast<WNDPROC>(::GetWindowLongPtrW(m_hList, GWLP_WNDPROC)) == &CBrimsetListbox::Procedure)
      ::SetWindowLongPtrW(m_hList, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_pPrevious));
  }
  Owners().erase(m_hList);
  m_hList = nullptr;
  m_pPrevious = nullptr;
  m_nHot = -1;
  m_bTracking = false;
}

void CBrimsetListbox::Enable(bool enable) {
  if (m_hList == nullptr) return;
  ::EnableWindow(m_hList, enable ? TRUE : FALSE);
  // Every tile takes its inactive or active image.
  ::InvalidateRect(m_hList, nullptr, TRUE);
}

void CBrimsetListbox::SetHot(int item) {
  if (item == m_nHot) return;
  const int before = m_nHot;
  m_nHot = item;
  // Only the tile left and the tile entered are repainted: from 2 to 5 both, from 2 to -1 just row
  // 2. A row that no longer exists after a refill answers LB_ERR and is skipped.
  for (int row : {before, item}) {
    if (row < 0) continue;
    RECT r{};
    if (::SendMessageW(m_hList, LB_GETITEMRECT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&r)) != LB_ERR)
      ::InvalidateRect(m_hList, &r, FALSE);
  }
}

LRESULT CALLBACK CBrimsetListbox::Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  CBrimsetListbox* self = OwnerOf(window);
  if (self == nullptr || self->m_pPrevious == nullptr) return ::DefWindowProcW(window, message, wParam, lParam);
  WNDPROC previous = self->m_pPrevious;
  switch (message) {
    case WM_MOUSEMOVE: {
      // Asked of the previous procedure directly. WM_MOUSEMOVE and LB_ITEMFROMPOINT pack client
      // coordinates alike, so lParam passes unchanged.
      const LRESULT hit = ::CallWindowProcW(previous, window, LB_ITEMFROMPOINT, 0, lParam);
      // The high word says the point lies below the last row.
      const int row = HIWORD(hit) != 0 ? -1 : static_cast<int>(LOWORD(hit));
      self->SetHot(row);
      // One request yields one WM_MOUSELEAVE, which clears the flag so that the next move asks
      // again. If the request fails, the flag stays false and the next move retries.
      if (!self->m_bTracking) {
        TRACKMOUSEEVENT track{};
        track.cbSize = sizeof(track);
        track.dwFlags = TME_LEAVE;
        track.hwndTrack = window;
        self->m_bTracking = ::TrackMouseEvent(&track) != FALSE;
      }
      break;
    }
    case WM_MOUSELEAVE:
      self->m_bTracking = false;
      self->SetHot(-1);
      break;
    case WM_NCDESTROY: {
      // The previous procedure must see this message while its pointer is still known. Clearing
      // m_hList afterwards makes a later Detach return at once.
      const LRESULT result = ::CallWindowProcW(previous, window, message, wParam, lParam);
      self->m_hList = nullptr;
      self->m_pPrevious = nullptr;
      Owners().erase(window);
      return result;
    }
    default:
      break;
  }
  return ::CallWindowProcW(previous, window, message, wParam, lParam);
}

void CBrimsetListbox::Draw(const DRAWITEMSTRUCT& item, const std::wstring& key) {
  // An empty list box can ask for item -1 to show its focus; there is no tile to draw then.
  if (item.itemID == static_cast<UINT>(-1) || item.hDC == nullptr) return;
  const bool enabled = m_hList == nullptr || ::IsWindowEnabled(m_hList) != FALSE;
  const bool selected = (item.itemState & ODS_SELECTED) != 0;
  const bool hot = static_cast<int>(item.itemID) == m_nHot;
  const Look look = LookFor(ImageIndex(enabled, hot, selected), key);
  HDC dc = item.hDC;
  RECT cell = item.rcItem;
  // The list's ground between the tiles.
  HBRUSH gap = ::CreateSolidBrush(RGB(34, 38, 46));
  ::FillRect(dc, &cell, gap);
  ::DeleteObject(gap);
  // Two pixels are left on each side: a cell from 0 to 34 holds a tile from 2 to 32, and the next
  // tile starts at 36, four pixels further down.
  RECT tile{cell.left + 2, cell.top + 2, cell.right - 2, cell.bottom - 2};
  HBRUSH ground = ::CreateSolidBrush(look.ground);
  ::FillRect(dc, &tile, ground);
  ::DeleteObject(ground);
  HBRUSH frame = ::CreateSolidBrush(look.frame);
  ::FrameRect(dc, &tile, frame);
  ::DeleteObject(frame);
  std::wstring title;
  if (m_hList != nullptr) {
    const LRESULT length = ::SendMessageW(m_hList, LB_GETTEXTLEN, item.itemID, 0);
    if (length > 0) {
      // LB_GETTEXTLEN does not count the terminating null, hence the extra character.
      std::vector<wchar_t> text(static_cast<size_t>(length) + 1, L'\0');
      ::SendMessageW(m_hList, LB_GETTEXT, item.itemID, reinterpret_cast<LPARAM>(text.data()));
      title = text.data();
    }
  }
  HFONT font = ::CreateFontW(-14, 0, 0, 0, FW_BOLD, 0, 0, 0, DEFAULT_CHARSET, 0, 0, ANTIALIASED_QUALITY, 0, L"Arial");
  // The old font is kept to be selected again before the new one is deleted; a GDI font must not
  // be deleted while a device context holds it.
  HGDIOBJ old = ::SelectObject(dc, font);
  ::SetBkMode(dc, TRANSPARENT);
  ::SetTextColor(dc, look.text);
  RECT text{tile.left + 10, tile.top, tile.right - 6, tile.bottom};
  ::DrawTextW(dc, title.c_str(), -1, &text, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOPREFIX);
  ::SelectObject(dc, old);
  ::DeleteObject(font);
}

void CBrimsetListbox::Fill(const std::vector<CRadioDef>& entries) {
  // The choice must be read before m_Items is cleared, since it is found by row index in the old
  // items. With Jazz chosen in Rock, Jazz and a new order Jazz, Pop, Rock, row 0 is selected
  // afterwards.
  std::vector<GUID> chosen;
  for (const CRadioDef& genre : GetChosenGenres()) chosen.push_back(genre.guid);
  m_Items.clear();
  for (const CRadioDef& entry : entries)
    if (entry.kind == CRadioDef::eKindFolder) m_Items.push_back({entry, entry.name});
  if (m_hList == nullptr) return;
  ::SendMessageW(m_hList, LB_RESETCONTENT, 0, 0);
  for (size_t i = 0; i < m_Items.size(); ++i) {
    ::SendMessageW(m_hList, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(m_Items[i].title.c_str()));
    const GUID& guid = m_Items[i].folder.guid;
    if (std::any_of(chosen.begin(), chosen.end(), [&](const GUID& g) { return std::memcmp(&g, &guid, sizeof g) == 0; }))
      ::SendMessageW(m_hList, LB_SETSEL, TRUE, static_cast<LPARAM>(i));
  }
}

std::vector<CRadioDef> CBrimsetListbox::GetChosenGenres() const {
  std::vector<CRadioDef> genres;
  if (m_hList == nullptr) return genres;
  // Greater than 0 means selected; LB_ERR is negative and so counts as not chosen.
  for (size_t i = 0; i < m_Items.size(); ++i)
    if (::SendMessageW(m_hList, LB_GETSEL, i, 0) > 0) genres.push_back(m_Items[i].folder);
  return genres;
}
