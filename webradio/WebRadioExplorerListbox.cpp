/*
 * Shows the station manager's entries one folder at a time and turns clicks, keys, menu commands
 * and drops into changes of the manager's data. m_folder holds the folder shown, with the null
 * GUID for the top level. Fill builds the rows, each with its own copy of an entry, so current
 * data is fetched from the manager by GUID and the selection is carried across a rebuild by GUID,
 * not by row pointer. Commands the list doesn't carry out itself go as WM_COMMAND to the root
 * window. The menu and the station dialog run through replaceable function pointers.
 */
#include "webradio/WebRadioExplorerListbox.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <cwctype>
#include <mutex>

#include "appgui/JorvoMenu.h"
#include "appgui/SkinImages.h"
#include "platform/mfc/ImageList.h"
#include "platform/mfc/Menu.h"
#include "platform/win32/gdi/Icons.h"
#include "platform/win32/gdi/ImageList.h"
#include "platform/win32/base/Text.h"
#include "platform/win32/kernel/Memory.h"
#include "platform/win32/user/Clipboard.h"
#include "platform/win32/user/Messages.h"
#include "skin/treelist/TreeListView.h"
#include "webradio/StationManager.h"
#include "webradio/WebradioServices.h"
#include "webradio/stations/RadioDef.h"
#include "webradio/stations/StationText.h"
#include "webradio/ui/WebRadioStationDlg.h"

namespace {

constexpr const wchar_t* kSettingsSection = L"WEBRADIOLISTVIEW";

// Compares the text forms, so each call builds two strings; keep that in mind inside loops over
// long lists.
bool Same(const GUID& a, const GUID& b) {
  return CStationManager::GuidToText(a) == CStationManager::GuidToText(b);
}

// The result tells whether there was text, not whether it fitted. With size 4, "Radio" becomes
// "Rad" and the result is true; an empty text still terminates the buffer but gives false. A null
// buffer or a size below 1 is refused untouched.
bool CopyColumn(const std::wstring& text, wchar_t* buffer, int size) {
  if (buffer == nullptr || size <= 0) return false;
  const size_t n = std::min(text.size(), static_cast<size_t>(size - 1));
  std::copy(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(n), buffer);
  buffer[n] = 0;
  return !text.empty();
}

// The two folders that deleting, cutting and the properties dialog refuse, and that are dropped
// when a list is read back from clipboard XML.
bool IsSpecialFolder(const GUID& guid) {
  return Same(guid, CStationManager::FavouritesFolder()) || Same(guid, CStationManager::SongScanFolder());
}

using webradio::Lower;

// Rates above 1000 are taken as bit/s, the others as kbit/s already: 128000 and 128 both give 128.
int KbitOf(int rate) { return rate > 1000 ? rate / 1000 : rate; }

// An entry with everything below it, the entry first, each folder before
// its contents.
void CollectTree(CStationManager* manager, const CRadioDef& entry, std::vector<CRadioDef>& out) {
  // PasteTree relies on this order, because it looks for a folder's contents only behind the
  // folder in the vector.
  out.push_back(entry);
  if (entry.kind != CRadioDef::eKindFolder) return;
  for (const CRadioDef& child : manager->GetEntries(entry.guid)) CollectTree(manager, child, out);
}

// The clipboard folder as the station-list file's XML: the entries at the
// top of a list of their own.
std::string ClipboardXml(const std::vector<CRadioDef>& entries) {
  // A scratch manager, separate from the shared instance, so building the XML leaves the user's
  // lists alone.
  CStationManager holder;
  for (const CRadioDef& entry : entries) holder.AddEntry(entry);
  return holder.GetXml();
}

// The entries of such a text (the favourites and song-scan folders every
// list has left out); false when it is no station list.
bool EntriesOfXml(const std::string& xml, std::vector<CRadioDef>& entries) {
  CStationManager holder;
  // When loading fails, `entries` keeps what it held, as it is cleared only afterwards.
  if (!holder.LoadStationListXml(xml, false)) return false;
  entries.clear();
  for (const CRadioDef& top : holder.GetEntries(GUID{}))
    if (!IsSpecialFolder(top.guid)) CollectTree(&holder, top, entries);
  return true;
}

// Null means the skin's own menu is used.
std::atomic<CWebRadioExplorerListbox::MenuRunner> g_menuRunner{nullptr};

UINT RunMenu(CMenu& menu, CWnd* owner, POINT screen) {
  // The pointer is loaded once, so the test and the call use the same runner even if another
  // thread exchanges it in between.
  if (CWebRadioExplorerListbox::MenuRunner runner = g_menuRunner.load()) return runner(menu, owner, screen);
  // The skin's menu, as the other lists' item menus.
  return TrackSkinnedCopy(&menu, TPM_LEFTALIGN | TPM_TOPALIGN | TPM_RIGHTBUTTON, screen, owner);
}

}  // namespace

const wchar_t* const kStationTipMeta =
    L"Der Sender \u00fcbermittelt Meta-Informationen (Titel-Info, wie z.B. Song-Titel, K\u00fcnstler etc).";
const wchar_t* const kStationTipNoMeta = L"Der Sender \u00fcbermittelt keine Meta-Informationen (Titel-Info).";
const wchar_t* const kStationTipWebsite =
    L"Beim Klick auf das Symbol k\u00f6nnen sie die Webseite des Senders aufrufen (falls vorhanden).";
const wchar_t* const kStationTipPin =
    L"Beim Klick in diese Spalte k\u00f6nnen sie den entsprechenden Sender so markieren, so dass er immer am "
    L"Anfang der aktuellen Liste steht. ";

// Without an image list manager the images are null, the icons stay null too, and Draw then
// returns false.
CPinFlagColumnButton::CPinFlagColumnButton()
    : CPinFlagColumnButton(CSkinImageListMgr::GetInstance() != nullptr
                               ? CSkinImageListMgr::GetInstance()->GetImageList(kImageList, false)
                               : nullptr) {}

CPinFlagColumnButton::CPinFlagColumnButton(CImageList* images) {
  HIMAGELIST list = images != nullptr ? images->GetSafeHandle() : nullptr;
  // A list with any other number of images is refused whole, so an icon index never points at a
  // picture meant for something else.
  if (list == nullptr || ::ImageList_GetImageCount(list) != kIconCount) return;
  for (int i = 0; i < kIconCount; ++i) m_icons[i] = ::ImageList_GetIcon(list, i, ILD_NORMAL);
  IMAGEINFO info{};
  if (::ImageList_GetImageInfo(list, 0, &info)) {
    // rcImage is the picture's place inside the list's bitmap. Moving it to the origin turns right
    // and bottom into width and height, which is how Draw reads them: 32..48 becomes 0..16.
    m_rcIcon = info.rcImage;
    ::OffsetRect(&m_rcIcon, -m_rcIcon.left, -m_rcIcon.top);
  }
}

CPinFlagColumnButton::~CPinFlagColumnButton() {
  // ImageList_GetIcon makes a new icon for each call, so these belong to the button and not to the
  // image list.
  for (HICON& icon : m_icons)
    if (icon != nullptr) ::DestroyIcon(icon);
}

bool CPinFlagColumnButton::Draw(HDC dc, int index, const RECT& cell) const {
  if (dc == nullptr || index < 0 || index >= kIconCount || m_icons[index] == nullptr) return false;
  const int w = m_rcIcon.right, h = m_rcIcon.bottom;
  // Centred in both directions: in a cell from 100 to 140, a 16-pixel icon starts at 100 + (40 -
  // 16) / 2 = 112.
  const int x = cell.left + (cell.right - cell.left - w) / 2, y = cell.top + (cell.bottom - cell.top - h) / 2;
  return ::DrawIconEx(dc, x, y, m_icons[index], w, h, 0, nullptr, DI_NORMAL) != FALSE;
}

// The row works on its own copy of the definition, so later changes in the manager don't reach it
// until the list is filled again. The list pointer may be null; the methods that use it test it.
CWebRadioExplorerListboxItem::CWebRadioExplorerListboxItem(const CRadioDef& definition,
                                                           CWebRadioExplorerListbox* list)
    : m_def(definition), m_list(list) {
  SetText(m_def.name.c_str());
}

CWebRadioExplorerListboxItem* CWebRadioExplorerListboxItem::MakeParentLink(const CRadioDef& folder,
                                                                           CWebRadioExplorerListbox* list) {
  // The ".." row carries the definition of the folder being shown, not of the parent it leads to.
  // Its GUID therefore equals m_folder, and the target is found in its `parent` field. Code that
  // searches rows by GUID has to skip this row.
  auto* row = new CWebRadioExplorerListboxItem(folder, list);
  row->m_parentLink = true;
  row->SetText(kParentLinkText);
  return row;
}

std::wstring CWebRadioExplorerListboxItem::RateText(int bitRate) {
  wchar_t text[32] = {};
  std::swprintf(text, 32, L"%i kBit", CRadioDef::NormalizeBitrate(bitRate));
  return text;
}

bool CWebRadioExplorerListboxItem::GetColumnText(int kind, wchar_t* buffer, int size) {
  // Uses the row's title rather than the definition's name, so the link row shows its own text and
  // not the folder's name.
  if (kind == eColName) return CopyColumn(GetTitle(), buffer, size);
  // A folder (and the ".." row) tells only its title.
  if (IsFolder()) return CopyColumn(std::wstring(), buffer, size);
  switch (kind) {
    case eColFormat:
      return CopyColumn(FormatToText(m_def.kind), buffer, size);
    case eColAddress:
      return CopyColumn(sonvera::win32::Utf8ToWide(m_def.address), buffer, size);
    case eColGenre:
      return CopyColumn(m_def.genre, buffer, size);
    case eColRate:
      return CopyColumn(RateText(m_def.bitRate), buffer, size);
    default:
      // The icon columns have no text.
      return CopyColumn(std::wstring(), buffer, size);
  }
}

bool CWebRadioExplorerListboxItem::GetSortKey(int kind, wchar_t* buffer, int size) {
  // A folder has a key only in the name column. Elsewhere the keys of two folders are equal and
  // CompareItems decides by name.
  if (IsFolder()) return CopyColumn(kind == eColName ? GetTitle() : std::wstring(), buffer, size);
  switch (kind) {
    case eColMeta:
      return CopyColumn(m_def.hasIdTags ? L"1" : L"0", buffer, size);
    case eColReliability: {
      wchar_t key[16] = {};
      // Keys are compared as text, so numbers are padded to five digits: "00064" sorts before
      // "00128", while "64" would come after "128". The clamp keeps negative or huge values from
      // breaking the fixed width.
      std::swprintf(key, 16, L"%05i", std::clamp(m_def.reliability, 0, 99999));
      return CopyColumn(key, buffer, size);
    }
    case eColRate: {
      wchar_t key[16] = {};
      // Normalized first, as for the displayed text, so the order agrees with what the column
      // shows.
      std::swprintf(key, 16, L"%05i", std::clamp(CRadioDef::NormalizeBitrate(m_def.bitRate), 0, 99999));
      return CopyColumn(key, buffer, size);
    }
    case eColWebsite:
      // The column shows only an icon, so the page address serves as the key; stations without a
      // page share the empty key and stay together.
      return CopyColumn(m_def.webPage, buffer, size);
    case eColPin:
      return CopyColumn(m_def.pinFlag != 0 ? L"1" : L"0", buffer, size);
    default:
      return GetColumnText(kind, buffer, size);
  }
}

BOOL CWebRadioExplorerListboxItem::DrawIcon(HDC dc, int left, int top, int right, int bottom, UINT flags,
                                            RECT* out) {
  HICON icon = nullptr;
  if (m_list != nullptr) {
    if (IsFolder()) {
      // The favourites always show their own icon; an index the list does
      // not hold, and 0, the default folder icon.
      const int index = m_parentLink                                              ? 0
                        : Same(m_def.guid, CStationManager::FavouritesFolder()) ? 1
                        : m_def.index > 0                                       ? m_def.index
                                                                                : 0;
      icon = m_list->GetSkinIcon(10, index > 0 && index < m_list->GetSkinIconCount(10) ? index : 0);
    } else {
      // Any kind other than OGG and WM uses icon 0 of the format list.
      const int format = m_def.kind == CRadioDef::eKindOGG ? 1 : m_def.kind == CRadioDef::eKindWM ? 2 : 0;
      icon = m_list->GetSkinIcon(3, format);
    }
  }
  // With no list, no skin icon or no device context, the base class draws its own icon.
  if (icon == nullptr || dc == nullptr) return CMVJorvoItem::DrawIcon(dc, left, top, right, bottom, flags, out);
  SIZE size{16, 16};
  GetIconSize(&size);
  const int x = left + (right - left - size.cx) / 2, y = top + (bottom - top - size.cy) / 2;
  ::DrawIconEx(dc, x, y, icon, size.cx, size.cy, 0, nullptr, DI_NORMAL);
  // Reports the area of the icon itself, not of the whole cell passed in.
  if (out != nullptr) *out = RECT{x, y, x + size.cx, y + size.cy};
  return TRUE;
}

bool CWebRadioExplorerListboxItem::GetTextColor(COLORREF* color) {
  // Only inactive stations have a colour of their own; folders are left to the base class even
  // when flagged inactive.
  if (IsFolder() || !m_def.inactive) return CMVJorvoItem::GetTextColor(color);
  if (color != nullptr) *color = kInactiveColor;
  return true;
}

bool CWebRadioExplorerListboxItem::GetToolTipText(wchar_t* buffer, int size) {
  // The list's hover column belongs to its hover row. For any other row it is ignored, and -1
  // leads to the plain title tip at the end.
  const int column = m_list != nullptr && m_list->GetHoverRow() == this ? m_list->GetHoverColumn() : -1;
  if (!IsFolder()) {
    if (column == eColMeta) return CopyColumn(m_def.hasIdTags ? kStationTipMeta : kStationTipNoMeta, buffer, size);
    if (column == eColWebsite) return CopyColumn(kStationTipWebsite, buffer, size);
    if (column == eColPin) return CopyColumn(kStationTipPin, buffer, size);
  }
  return CopyColumn((IsFolder() ? L"Ordner: " : L"Sender: ") + GetTitle(), buffer, size);
}

CWebRadioExplorerListbox::~CWebRadioExplorerListbox() {
  // The cache owns every icon it handed out through GetSkinIcon; callers must not destroy them.
  for (auto& [list, icons] : m_skinIcons)
    for (HICON icon : icons)
      if (icon != nullptr) ::DestroyIcon(icon);
}

// The first request for a list loads all its icons. A list that can't be found is stored as an
// empty vector, so it isn't looked for again and each of its indexes gives null. The handle
// returned stays valid until this list window object is destroyed.
HICON CWebRadioExplorerListbox::GetSkinIcon(int list, int index) {
  auto found = m_skinIcons.find(list);
  if (found == m_skinIcons.end()) {
    std::vector<HICON> icons;
    CSkinImageListMgr* manager = CSkinImageListMgr::GetInstance();
    CImageList* images = manager != nullptr ? manager->GetImageList(list, false) : nullptr;
    if (HIMAGELIST handle = images != nullptr ? images->GetSafeHandle() : nullptr)
      for (int i = 0; i < ::ImageList_GetImageCount(handle); ++i) icons.push_back(::ImageList_GetIcon(handle, i, ILD_NORMAL));
    found = m_skinIcons.emplace(list, std::move(icons)).first;
  }
  return index >= 0 && static_cast<size_t>(index) < found->second.size() ? found->second[static_cast<size_t>(index)]
                                                                         : nullptr;
}

int CWebRadioExplorerListbox::GetSkinIconCount(int list) {
  // The request with index -1 loads the list without asking for an icon. Without it, the
  // operator[] below would insert an empty vector, and GetSkinIcon would then take the list as
  // already loaded.
  GetSkinIcon(list, -1);
  return static_cast<int>(m_skinIcons[list].size());
}

namespace {

// The icon columns' cells, drawn by the list.
class CStationCellControl : public ILBColumnController {
 public:
  explicit CStationCellControl(int kind) : ILBColumnController(kind) {}
  bool DrawCell(HDC dc, const RECT& cell, CMVJorvoItem* item, CJorvoBaseListbox* list) override {
    auto* stations = dynamic_cast<CWebRadioExplorerListbox*>(list);
    auto* row = dynamic_cast<CWebRadioExplorerListboxItem*>(item);
    // The controller's parameter is the column kind it was made for. When the row is of another
    // type, or the list declines the cell, the base class draws it.
    if (stations != nullptr && row != nullptr && stations->DrawStationCell(dc, cell, GetParameter(), row)) return true;
    return ILBColumnController::DrawCell(dc, cell, item, list);
  }
};

}  // namespace

bool CWebRadioExplorerListbox::DrawStationCell(HDC dc, const RECT& cell, int kind, CWebRadioExplorerListboxItem* row) {
  using Item = CWebRadioExplorerListboxItem;
  // True means the cell is finished, even when it stays blank as for folders; false passes it on
  // to the default drawing.
  if (dc == nullptr || row == nullptr) return false;
  const CRadioDef& def = row->GetDefinition();
  auto draw = [&](HICON icon, int x, int w, int h) {
    if (icon == nullptr) return;
    ::DrawIconEx(dc, x, cell.top + (cell.bottom - cell.top - h) / 2, icon, w, h, 0, nullptr, DI_NORMAL);
  };
  const int side = std::min<int>(16, cell.bottom - cell.top);
  switch (kind) {
    case Item::eColMeta:
      if (row->IsFolder()) return true;
      if (def.hasIdTags) draw(GetSkinIcon(3, 8), cell.left, 16, 16);
      // Drawn at the same place as the icon above and after it, so for a new station with title
      // info this one lies on top.
      if (def.isNewStation) draw(GetSkinIcon(3, 18), cell.left, 16, 16);
      return true;
    case Item::eColReliability: {
      if (row->IsFolder()) return true;
      // n+1 icons: 0 for an inactive station, else one step of n.
      const int n = GetSkinIconCount(9) - 1;
      // Needs at least two images, one for inactive stations and one step; with fewer the cell
      // stays blank.
      if (n < 1) return true;
      int icon = 0;
      // With six images n is 5: reliability 0 gives 1, 40 gives 1 + 2 = 3, and 100 gives 1 + 5 =
      // 6, which the clamp brings back to 5. Image 0 is thus never used for an active station.
      if (!def.inactive) icon = std::clamp(1 + std::clamp(def.reliability, 0, 100) * n / 100, 1, n);
      draw(GetSkinIcon(9, icon), cell.left, 32, 16);
      return true;
    }
    case Item::eColWebsite:
      if (row->IsFolder() || def.webPage.empty()) return true;
      // Shrinks with rows lower than 16 pixels. OnCellClick computes the same side length for its
      // hit area, so the two must be changed together.
      draw(GetSkinIcon(3, row == m_hoverRow && m_hoverKind == Item::eColWebsite ? 11 : 10), cell.left, side, side);
      return true;
    case Item::eColPin: {
      // Created at the first painted pin cell and kept for the later ones.
      if (m_pinButton == nullptr) m_pinButton = std::make_unique<CPinFlagColumnButton>();
      // A pinned station keeps its pinned icon under the mouse; the hover icon appears only on
      // unpinned stations. Folders show the unpinned icon in either case.
      int icon = CPinFlagColumnButton::eNotPinned;
      if (!row->IsFolder() && def.pinFlag != 0)
        icon = CPinFlagColumnButton::ePinned;
      else if (!row->IsFolder() && row == m_hoverRow && m_hoverKind == Item::eColPin)
        icon = CPinFlagColumnButton::eHover;
      m_pinButton->Draw(dc, icon, cell);
      return true;
    }
    default:
      return false;
  }
}

bool CWebRadioExplorerListbox::TogglePin(CWebRadioExplorerListboxItem* row) {
  if (row == nullptr || row->IsFolder()) return false;
  CRadioDef& def = row->Definition();
  // Any non-zero flag is cleared to 0 and 0 becomes 1, so a second click undoes the first.
  def.pinFlag = def.pinFlag != 0 ? 0 : 1;
  CRadioDef stored;
  // The station keeps its flag in the lists (a link's station too).
  CStationManager* manager = CStationManager::GetInstance();
  if (manager->FindEntry(def.guid, &stored)) {
    // The manager's entry is fetched afresh and only its pin is changed. Storing the row's whole
    // copy would overwrite whatever else changed since the list was filled.
    stored.pinFlag = def.pinFlag;
    manager->ReplaceEntry(stored, false);
  }
  // The pin takes part in the sort order, so the row has to move at once; the rows themselves are
  // kept.
  SortChildren(nullptr);
  if (GetSafeHwnd() != nullptr) Invalidate(FALSE);
  return true;
}

void CWebRadioExplorerListbox::OnCellClick(POINT point, COV_OVTLCViewItem* item) {
  int kind = -1;
  RECT cell{};
  auto* row = dynamic_cast<CWebRadioExplorerListboxItem*>(item);
  if (row != nullptr && HitTestCell(point, item, &kind, &cell)) {
    // A click anywhere in the pin cell counts, while for the web page only the icon's square at
    // the left does. Everything else, folders included, goes on to the base class.
    if (kind == CWebRadioExplorerListboxItem::eColPin && TogglePin(row)) return;
    const int side = std::min<int>(16, cell.bottom - cell.top);
    if (kind == CWebRadioExplorerListboxItem::eColWebsite && !row->IsFolder() && !row->GetDefinition().webPage.empty() &&
        point.x >= cell.left && point.x < cell.left + side) {
      // "Webseite aufrufen" of the main window, for this station.
      SelectAll(false);
      // The command sent below carries no station, so this row has to be the only selected one and
      // the current one before the message goes out.
      SelectItem(row, true, false);
      SetCurrentItem(row);
      HWND top = GetSafeHwnd() != nullptr ? ::GetAncestor(GetSafeHwnd(), GA_ROOT) : nullptr;
      // SendMessageW returns only when the command has been handled. The comparison keeps the list
      // from sending to itself when it is its own root window.
      if (top != nullptr && top != GetSafeHwnd()) ::SendMessageW(top, WM_COMMAND, MAKEWPARAM(kCmdOpenWebsite, 0), 0);
      return;
    }
  }
  CJorvoBaseListbox::OnCellClick(point, item);
}

void CWebRadioExplorerListbox::OnCellHover(POINT point, COV_OVTLCViewItem* item) {
  int kind = -1;
  RECT cell{};
  auto* row = dynamic_cast<CWebRadioExplorerListboxItem*>(item);
  // A miss counts as no column, and the row is then forgotten as well, so a hover row is never
  // held without a hover column.
  if (row == nullptr || !HitTestCell(point, item, &kind, &cell)) kind = -1;
  // Has to be compared before the two members are overwritten; the repaint moves the hover icon
  // from the old cell to the new one.
  const bool changed = row != m_hoverRow || kind != m_hoverKind;
  m_hoverRow = kind >= 0 ? row : nullptr;
  m_hoverKind = kind;
  if (changed && GetSafeHwnd() != nullptr) Invalidate(FALSE);
  CJorvoBaseListbox::OnCellHover(point, item);
}

// The caller's section name is ignored; loading and saving both use the list's fixed section, so
// they meet at the same place. Only the prefix is passed on.
void CWebRadioExplorerListbox::LoadListSettings(const wchar_t*, const wchar_t* prefix) {
  CJorvoBaseListbox::LoadListSettings(kSettingsSection, prefix);
}

void CWebRadioExplorerListbox::SaveListSettings(const wchar_t*, const wchar_t* prefix) {
  CJorvoBaseListbox::SaveListSettings(kSettingsSection, prefix);
}

int CWebRadioExplorerListbox::Create(CWnd* parent, int id, int left, int top, int right, int bottom) {
  const int result = CJorvoBaseListbox::Create(parent, id, left, top, right, bottom);
  // Zero is success. Any other result is returned as it came, before settings, columns or rows are
  // touched.
  if (result != 0) return result;
  LoadListSettings();
  SetViewMode(eModeDetails);
  // The icon columns' cells are drawn and hit by their controllers; which
  // columns the list shows is the derived list's layout (AddColumns).
  using Item = CWebRadioExplorerListboxItem;
  for (const int kind : {Item::eColMeta, Item::eColReliability, Item::eColWebsite, Item::eColPin}) {
    ILBColumnController* existing = nullptr;
    // A controller that is already set stays in use. The query hands out a reference, which is
    // given back here.
    if (GetColumnController(static_cast<UINT>(kind), &existing)) {
      if (existing != nullptr) existing->Release();
      continue;
    }
    auto* control = new CStationCellControl(kind);
    SetColumnController(static_cast<UINT>(kind), control, true);
  }
  // Columns come after their controllers and rows after the columns, so the first fill meets a
  // complete layout.
  AddColumns();
  ShowTopLevel();
  return 0;
}

// Folders pass in any case, so stations inside them stay reachable. A limit of 0 or less is
// switched off, and an empty format list admits every format. The limits are inclusive: with a
// minimum of 128, a rate of 128000 counts as 128 and passes, 96 fails, and so does an unknown rate
// of 0.
bool CWebRadioExplorerListbox::PassesFilter(const CRadioDef& entry, const CWebRadioOptions& options) {
  if (entry.kind == CRadioDef::eKindFolder) return true;
  if (entry.inactive && !options.DeadStations) return false;
  const int rate = entry.bitRate > 1000 ? entry.bitRate / 1000 : entry.bitRate;
  if (options.MinimumRate > 0 && rate < options.MinimumRate) return false;
  if (options.MaximumRate > 0 && rate > options.MaximumRate) return false;
  if (!options.RadioFormatList.IsEmpty() && !options.RadioFormatList.Contains(entry.kind)) return false;
  return true;
}

void CWebRadioExplorerListbox::Fill(const GUID& focus) {
  // The old rows go first, so callers must not use a row pointer from before the call.
  DeleteAllItems();
  CWebRadioExplorerListboxItem* chosen = nullptr;
  CStationManager* manager = CStationManager::GetInstance();
  const CWebRadioOptions options = manager->GetOptions();
  // Every folder but the top level leads up through its ".." row, first.
  CRadioDef shown;
  if (!CStationManager::IsNullGuid(m_folder) && manager->FindEntry(m_folder, &shown)) {
    CWebRadioExplorerListboxItem* up = CWebRadioExplorerListboxItem::MakeParentLink(shown, this);
    // A row the list didn't take still belongs to this method and is released here; the entries'
    // rows below follow the same rule.
    if (!AddItem(up)) up->Release();
  }
  for (const CRadioDef& entry : manager->GetEntries(m_folder)) {
    // The favourites and the played stations' folders are always there.
    const bool fixed = IsSpecialFolder(entry.guid) || Same(entry.guid, CStationManager::LastVisitedFolder()) ||
                       Same(entry.guid, CStationManager::MostVisitedFolder());
    // The fixed folders are exempt from the level limit, but PassesFilter and FoldersOnly are
    // applied to them like to the rest.
    if (entry.level < MinimumLevel && !fixed) continue;
    if (!PassesFilter(entry, options)) continue;
    if (FoldersOnly && entry.kind != CRadioDef::eKindFolder) continue;
    auto* item = new CWebRadioExplorerListboxItem(entry, this);
    if (!AddItem(item)) {
      item->Release();
      continue;
    }
    // A null focus selects nothing. A focus that was filtered out leaves `chosen` null, with the
    // same effect.
    if (!CStationManager::IsNullGuid(focus) && Same(entry.guid, focus)) chosen = item;
  }
  if (chosen != nullptr) {
    SelectItem(chosen, true, false);
    SetCurrentItem(chosen);
    if (GetView() != nullptr) GetView()->EnsureItemVisible(chosen);
  }
}

void CWebRadioExplorerListbox::ShowFolder(const GUID& folder) {
  CRadioDef entry;
  // A GUID that is unknown, or that belongs to a station, shows the top level instead.
  const bool isFolder = CStationManager::IsNullGuid(folder) ||
                        (CStationManager::GetInstance()->FindEntry(folder, &entry) && entry.kind == CRadioDef::eKindFolder);
  m_folder = isFolder ? folder : GUID{};
  Fill(GUID{});
  // Taken as a copy so that every listener hears of the same folder, even if one of them navigates
  // on during its call.
  const GUID shown = m_folder;
  // Runs over a copy of the vector, because a listener may remove itself or add another while
  // being called.
  for (IWebRadioExplorerListbox* listener : std::vector<IWebRadioExplorerListbox*>(m_listeners))
    listener->OnFolderShown(shown);
}

void CWebRadioExplorerListbox::ShowFolderOrTop(const GUID& folder) {
  if (CStationManager::IsNullGuid(folder)) {
    ShowTopLevel();
    return;
  }
  DeleteAllItems();
  ShowFolder(folder);
}

CWebRadioExplorerListboxItem* CWebRadioExplorerListbox::GetParentLinkRow() {
  // The rows are all children of the null root item, so one walk along the siblings reaches each
  // of them.
  for (COV_OVTLCViewItem* c = GetChildItem(nullptr); c != nullptr; c = GetNextSiblingItem(c)) {
    auto* row = dynamic_cast<CWebRadioExplorerListboxItem*>(c);
    if (row != nullptr && row->IsParentLink()) return row;
  }
  return nullptr;
}

CWebRadioExplorerListboxItem* CWebRadioExplorerListbox::FindRowByTitle(const std::wstring& title) {
  for (COV_OVTLCViewItem* c = GetChildItem(nullptr); c != nullptr; c = GetNextSiblingItem(c)) {
    auto* row = dynamic_cast<CWebRadioExplorerListboxItem*>(c);
    // The first exact match wins, with upper and lower case distinguished. The link row is not
    // skipped here, so its title can be found too.
    if (row != nullptr && row->GetTitle() == title) return row;
  }
  return nullptr;
}

void CWebRadioExplorerListbox::OpenRow(CWebRadioExplorerListboxItem* row) {
  if (row == nullptr) return;
  if (row->IsParentLink()) {
    FolderUp();
    return;
  }
  if (row->IsFolder()) {
    ShowFolder(row->GetDefinition().guid);
    return;
  }
  RECT rect{};
  if (GetView() != nullptr) GetView()->GetItemRect(row, &rect);
  // Goes straight to the base class, since this class's own double-click handler has nothing to
  // add for a station. The point is the middle of the row, or 0,0 when there is no view to ask.
  CJorvoBaseListbox::OnItemDblClick(row, POINT{(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2});
}

void CWebRadioExplorerListbox::Refresh() {
  CWebRadioExplorerListboxItem* focused = GetFocusedEntry();
  // The link row's GUID is that of the folder itself, which has no row to return to, so nothing is
  // kept for it.
  const GUID keep = focused != nullptr && !focused->IsParentLink() ? focused->GetDefinition().guid : GUID{};
  CRadioDef entry;
  // The folder shown may have been deleted in the meantime; the list then goes back to the top
  // level and gives up the focus.
  if (!CStationManager::IsNullGuid(m_folder) && !CStationManager::GetInstance()->FindEntry(m_folder, &entry)) {
    ShowTopLevel();
    return;
  }
  Fill(keep);
  if (GetSafeHwnd() != nullptr) Invalidate(FALSE);
}

bool CWebRadioExplorerListbox::FolderUp() {
  if (CStationManager::IsNullGuid(m_folder)) return false;
  CRadioDef folder;
  // The old folder and its parent are both read before ShowFolder overwrites m_folder. The old one
  // is needed to select the folder just left, and a folder that no longer exists leads to the top
  // level.
  const GUID from = m_folder;
  const GUID parent = CStationManager::GetInstance()->FindEntry(m_folder, &folder) ? folder.parent : GUID{};
  ShowFolder(parent);
  if (CWebRadioExplorerListboxItem* row = FindRow(from)) {
    SelectAll(false);
    SelectItem(row, true, false);
    SetCurrentItem(row);
  }
  return true;
}

CWebRadioExplorerListboxItem* CWebRadioExplorerListbox::FindRowOf(const GUID& guid) {
  for (COV_OVTLCViewItem* c = GetChildItem(nullptr); c != nullptr; c = GetNextSiblingItem(c)) {
    auto* row = dynamic_cast<CWebRadioExplorerListboxItem*>(c);
    // Skipping the link row means that a search for the folder shown finds nothing, rather than
    // the way out of it.
    if (row != nullptr && !row->IsParentLink() && Same(row->GetDefinition().guid, guid)) return row;
  }
  return nullptr;
}

std::vector<CWebRadioExplorerListboxItem*> CWebRadioExplorerListbox::Rows() {
  std::vector<CWebRadioExplorerListboxItem*> rows;
  for (COV_OVTLCViewItem* c = GetChildItem(nullptr); c != nullptr; c = GetNextSiblingItem(c))
    if (auto* row = dynamic_cast<CWebRadioExplorerListboxItem*>(c)) rows.push_back(row);
  return rows;
}

// Replaces the whole selection with this row. When the row is missing, the selection stays as it
// was.
bool CWebRadioExplorerListbox::SelectRowOf(const GUID& guid) {
  CWebRadioExplorerListboxItem* row = FindRowOf(guid);
  if (row == nullptr) return false;
  SelectAll(false);
  SelectItem(row, true, false);
  SetCurrentItem(row);
  if (GetView() != nullptr) GetView()->EnsureItemVisible(row);
  return true;
}
bool CWebRadioExplorerListbox::SelectStation(const GUID& station) {
  CRadioDef entry;
  if (!CStationManager::GetInstance()->FindEntry(station, &entry)) return false;
  return SelectStationInFolder(station, entry.parent);
}

bool CWebRadioExplorerListbox::SelectStationInFolder(const GUID& station, const GUID& folder) {
  CRadioDef entry;
  // The station has to lie directly in the folder; one in a subfolder is refused, and then the
  // display doesn't change.
  if (!CStationManager::GetInstance()->FindEntry(station, &entry) || !Same(entry.parent, folder)) return false;
  ShowFolder(folder);
  CWebRadioExplorerListboxItem* row = FindRow(station);
  // An entry that exists can still lack a row, because Fill leaves out what the options or the
  // minimum level exclude. The folder has been opened by then all the same.
  if (row == nullptr) return false;
  SelectAll(false);
  SelectItem(row, true, false);
  SetCurrentItem(row);
  if (GetView() != nullptr) GetView()->EnsureItemVisible(row);
  return true;
}

bool CWebRadioExplorerListbox::SelectStationByName(const wchar_t* name) {
  if (name == nullptr) return false;
  CRadioDef found;
  if (!CStationManager::GetInstance()->FindStation(name, GUID{}, &found)) return false;
  return SelectStation(found.guid);
}

CWebRadioExplorerListboxItem* CWebRadioExplorerListbox::GetFocusedEntry() {
  // The current row takes precedence over the selection, so the result need not be a selected row.
  if (auto* current = dynamic_cast<CWebRadioExplorerListboxItem*>(GetCurrentItem())) return current;
  return dynamic_cast<CWebRadioExplorerListboxItem*>(GetFirstSelectedItem());
}

std::vector<CWebRadioExplorerListboxItem*> CWebRadioExplorerListbox::GetSelectedEntries() {
  std::vector<CWebRadioExplorerListboxItem*> rows;
  for (COV_OVTLCViewItem* c = GetFirstSelectedItem(); c != nullptr; c = GetNextSelectedItem(c))
    if (auto* row = dynamic_cast<CWebRadioExplorerListboxItem*>(c)) rows.push_back(row);
  return rows;
}

bool CWebRadioExplorerListbox::IsFavouritesFolder(const GUID& guid) {
  return CStationManager::GetInstance()->IsInFavourites(guid);
}

// With fromTree the entries are deleted in the manager and the list is rebuilt; without it the
// rows are taken out through DeleteItem and the manager is not called here. Afterwards a neighbour
// is selected so that repeated deleting can go on. The result is 0 when nothing deletable was
// selected.
int CWebRadioExplorerListbox::DeleteSelected(bool fromTree) {
  std::vector<CWebRadioExplorerListboxItem*> rows = Rows();
  std::vector<CWebRadioExplorerListboxItem*> selected;
  // The favourites folder and the ".." row are never deleted.
  for (CWebRadioExplorerListboxItem* row : GetSelectedEntries()) {
    if (row->IsParentLink() || IsSpecialFolder(row->GetDefinition().guid))
      SelectItem(row, false, true);
    else
      selected.push_back(row);
  }
  auto isSelected = [&](CWebRadioExplorerListboxItem* row) {
    return std::find(selected.begin(), selected.end(), row) != selected.end();
  };
  int first = -1;
  std::vector<GUID> guids;
  std::vector<CWebRadioExplorerListboxItem*> doomed;
  // Walked in display order, so `first` becomes the topmost selected row, from which the neighbour
  // is searched.
  for (size_t i = 0; i < rows.size(); ++i) {
    if (!isSelected(rows[i])) continue;
    if (first < 0) first = static_cast<int>(i);
    guids.push_back(rows[i]->GetDefinition().guid);
    doomed.push_back(rows[i]);
  }
  if (guids.empty()) return 0;
  // The neighbour that takes the selection, chosen before anything goes.
  GUID neighbour{};
  bool haveNeighbour = false;
  // The first candidate that fits wins and later calls do nothing. With station A, selected B,
  // folder C and station D in this order, D is chosen: stations below come first, then stations
  // above from near to far, and last a folder below.
  auto pick = [&](size_t i, bool folder) {
    if (haveNeighbour || isSelected(rows[i]) || rows[i]->IsParentLink() || rows[i]->IsFolder() != folder) return;
    // Kept as a GUID, since the rebuild after the deletion destroys the row.
    neighbour = rows[i]->GetDefinition().guid;
    haveNeighbour = true;
  };
  for (size_t i = static_cast<size_t>(first) + 1; i < rows.size(); ++i) pick(i, false);
  for (int i = first - 1; i >= 0; --i) pick(static_cast<size_t>(i), false);
  for (size_t i = static_cast<size_t>(first) + 1; i < rows.size(); ++i) pick(i, true);
  // Stays set only while the deletion runs, so code called from within can tell which of the two
  // kinds it is; it must be reset on the way out.
  DeleteFromTree = fromTree;
  int taken = 0;
  if (fromTree) {
    CStationManager::GetInstance()->DeleteEntries(guids);
    // Counts the entries handed over, not those the manager reports as gone.
    taken = static_cast<int>(guids.size());
    Refresh();
  } else {
    for (CWebRadioExplorerListboxItem* row : doomed)
      if (DeleteItem(row, false)) ++taken;
  }
  DeleteFromTree = false;
  SelectAll(false);
  if (haveNeighbour) SelectRowOf(neighbour);
  if (GetSafeHwnd() != nullptr) Invalidate(FALSE);
  return taken;
}
bool CWebRadioExplorerListbox::AddToFavourites() {
  CWebRadioExplorerListboxItem* row = GetFocusedEntry();
  if (row == nullptr || row->IsFolder()) return false;
  CRadioDef copy = row->GetDefinition();
  // A link's copy stands for the same station, not for the link.
  if (CStationManager::IsNullGuid(copy.link)) copy.link = copy.guid;
  // The original stays in its folder under its own GUID, so the copy needs another one.
  copy.guid = CStationManager::NewGuid();
  copy.parent = CStationManager::FavouritesFolder();
  return CStationManager::GetInstance()->AddEntry(copy);
}

void CWebRadioExplorerListbox::AddListboxListener(IWebRadioExplorerListbox* listener) {
  // Null and repeated registrations are ignored. The list doesn't own its listeners, so one has to
  // be removed before it is destroyed.
  if (listener != nullptr && std::find(m_listeners.begin(), m_listeners.end(), listener) == m_listeners.end())
    m_listeners.push_back(listener);
}

void CWebRadioExplorerListbox::RemoveListboxListener(IWebRadioExplorerListbox* listener) {
  m_listeners.erase(std::remove(m_listeners.begin(), m_listeners.end(), listener), m_listeners.end());
}

void CWebRadioExplorerListbox::OnItemDblClick(COV_OVTLCViewItem* item, POINT point) {
  auto* row = dynamic_cast<CWebRadioExplorerListboxItem*>(item);
  if (row != nullptr && row->IsFolder()) {
    OpenRow(row);
    return;
  }
  CJorvoBaseListbox::OnItemDblClick(item, point);
}

namespace {
// Declared ahead because NewFolder runs the dialog; both are defined further down in the same
// unnamed namespace.
int RunStationDialog(CRadioDef& station, IWebRadioStationDlg* list, CWnd* parent);
extern std::atomic<CWebRadioExplorerListbox::StationDialogRunner> g_stationDialog;
}  // namespace

bool CWebRadioExplorerListbox::NewFolder() {
  // The station dialog in its folder form asks the name (an empty one it
  // refuses), proposing "Neuer Ordner", numbered when the folder shown has
  // one of that name; nothing is made after "Abbrechen".
  CRadioDef folder;
  folder.kind = CRadioDef::eKindFolder;
  folder.format = L"Folder";
  const std::vector<CRadioDef> siblings = CStationManager::GetInstance()->GetEntries(m_folder);
  folder.name = L"Neuer Ordner";
  // With "Neuer Ordner" and "Neuer Ordner (2)" taken, the loop tries 2, then 3, and stops at
  // "Neuer Ordner (3)". The comparison distinguishes upper and lower case.
  for (int n = 2; std::any_of(siblings.begin(), siblings.end(), [&](const CRadioDef& e) { return e.name == folder.name; });
       ++n)
    folder.name = L"Neuer Ordner (" + std::to_wstring(n) + L")";
  if (g_stationDialog.load()(folder, nullptr, GetParent()) != IDOK || folder.name.empty()) return false;
  // The dialog works on the entry by reference and may have changed any field, so the ones that
  // make it a folder at this place are set after it.
  folder.kind = CRadioDef::eKindFolder;
  folder.guid = CStationManager::NewGuid();
  folder.parent = m_folder;
  folder.link = GUID{};
  if (!CStationManager::GetInstance()->AddEntry(folder)) return false;
  // Fills with the new folder as focus, which selects it and scrolls to it.
  Fill(folder.guid);
  return true;
}

COvDataSource* CWebRadioExplorerListbox::MakeDragSource() {
  std::vector<CWebRadioExplorerListboxItem*> rows;
  for (CWebRadioExplorerListboxItem* row : GetSelectedEntries())
    if (!row->IsFolder()) rows.push_back(row);
  // A selection of folders alone starts no drag.
  if (rows.empty()) return nullptr;
  // The list names itself as the source, and GetDropEffect compares that with itself to accept
  // only its own drags.
  auto* source = new COvDataSource(this, L"Sender");
  int index = 0;
  // Each station goes in as a copy on the heap, so the drag doesn't depend on rows that a refresh
  // may destroy.
  for (CWebRadioExplorerListboxItem* row : rows)
    source->AddObjectElement(new CRadioDef(row->GetDefinition()), row->GetDefinition().name, index++);
  source->SetPreferredDropEffect(DROPEFFECT_LINK);
  source->CacheFormats();
  return source;
}

namespace {

// The drag's data object: renders the live source's formats on demand and
// keeps the source alive as long as the drag holds it.
class CStationDragData : public COvDataObject_Jorvo {
 public:
  explicit CStationDragData(COvDataSource* source) : m_pSource(source) {
    IEnumFORMATETC* formats = nullptr;
    // Announces each format the source offers without producing its data; OnRenderData fetches it
    // when a drop target asks.
    if (SUCCEEDED(m_pSource->GetInterface()->EnumFormatEtc(DATADIR_GET, &formats)) && formats != nullptr) {
      FORMATETC format{};
      while (formats->Next(1, &format, nullptr) == S_OK) DelayRenderData(format.cfFormat, &format);
      formats->Release();
    }
  }
  // Gives back the reference taken over from GetDragDataObject, which therefore must not release
  // the source itself.
  ~CStationDragData() override { m_pSource->ExternalRelease(); }
  BOOL OnRenderData(LPFORMATETC format, LPSTGMEDIUM medium) override {
    return SUCCEEDED(m_pSource->GetInterface()->GetData(format, medium)) ? TRUE : FALSE;
  }

 private:
  COvDataSource* m_pSource;
};

}  // namespace

bool CWebRadioExplorerListbox::GetDragDataObject(COvDataObject_Jorvo** data, int) {
  if (data == nullptr) return false;
  *data = nullptr;
  COvDataSource* source = MakeDragSource();
  if (source == nullptr) return false;
  *data = new CStationDragData(source);
  return true;
}

// ---- going to entries ----

bool CWebRadioExplorerListbox::GoToFolder(const GUID& folder, const GUID& item) {
  CRadioDef entry;
  CStationManager* manager = CStationManager::GetInstance();
  const bool isFolder = !CStationManager::IsNullGuid(folder) && manager->FindEntry(folder, &entry) &&
                        entry.kind == CRadioDef::eKindFolder;
  ShowFolder(isFolder ? folder : GUID{});
  // The folder has been shown in any case; the result only tells whether the item was found in it
  // and selected.
  return SelectRowOf(item);
}

bool CWebRadioExplorerListbox::GoToStation(const GUID& guid) {
  CRadioDef entry;
  if (!CStationManager::GetInstance()->FindEntry(guid, &entry)) return false;
  // A folder is opened itself, whereas for a station its parent is opened and the station's row
  // selected. The second fails when the options hide the station.
  if (entry.kind == CRadioDef::eKindFolder) {
    ShowFolder(guid);
    return true;
  }
  ShowFolder(entry.parent);
  return SelectRowOf(guid);
}

namespace {

// Quotes keep a slash inside a name from being read as a separator: station X in folder Rock/Pop
// gets the path /"Rock/Pop"/X, which GoToPath splits into two names again.
std::wstring PathPart(const std::wstring& name) {
  return name.find(L'/') != std::wstring::npos ? L"\"" + name + L"\"" : name;
}

}  // namespace

std::wstring CWebRadioExplorerListbox::GetPath(const GUID& guid) {
  CStationManager* manager = CStationManager::GetInstance();
  CRadioDef entry;
  // An unknown entry gives an empty path, which GoToPath answers with false.
  if (!manager->FindEntry(guid, &entry)) return {};
  std::wstring path;
  if (!CStationManager::IsNullGuid(entry.parent))
    for (const std::wstring& name : manager->GetFolderPath(entry.parent)) path += L"/" + PathPart(name);
  return path + L"/" + PathPart(entry.name);
}

bool CWebRadioExplorerListbox::GoToPath(const std::wstring& path) {
  CStationManager* manager = CStationManager::GetInstance();
  CRadioDef favourites;
  std::wstring favouritesName = L"Favoriten";
  // The folder's stored name is used when it has one, otherwise the default name.
  if (manager->FindEntry(CStationManager::FavouritesFolder(), &favourites) && !favourites.name.empty())
    favouritesName = favourites.name;
  std::wstring text = path;
  GUID folder{};
  // A path through the favourites has that part cut out and is searched from the favourites
  // folder: "/Favoriten/Jazz/X" becomes "/Jazz/X".
  if (text.find(favouritesName) != std::wstring::npos) {
    const std::wstring cut = L"/" + favouritesName;
    for (size_t at; (at = text.find(cut)) != std::wstring::npos;) text.erase(at, cut.size());
    folder = CStationManager::FavouritesFolder();
  }
  // Split at every "/"; a name quoted because it holds "/" is put back.
  std::vector<std::wstring> parts;
  std::wstring part;
  bool quoted = false;
  for (wchar_t c : text) {
    if (c == L'"') {
      // The quotes only switch the splitting off and on, and are not part of the name.
      quoted = !quoted;
      continue;
    }
    if (c == L'/' && !quoted) {
      // Empty parts are dropped, so a leading, trailing or doubled slash makes no difference.
      if (!part.empty()) parts.push_back(part);
      part.clear();
      continue;
    }
    part += c;
  }
  if (!part.empty()) parts.push_back(part);
  if (parts.empty()) return false;
  CRadioDef found;
  GUID parent = folder;
  for (size_t i = 0; i < parts.size(); ++i) {
    const std::vector<CRadioDef> children = manager->GetEntries(parent);
    auto it = std::find_if(children.begin(), children.end(), [&](const CRadioDef& e) {
      // Every part but the last has to be a folder. In "/Jazz/X" a station called Jazz is passed
      // over in favour of the folder of that name, while X may be either.
      return e.name == parts[i] && (i + 1 == parts.size() || e.kind == CRadioDef::eKindFolder);
    });
    // Nothing has been shown yet, so a wrong path leaves the list as it is.
    if (it == children.end()) return false;
    found = *it;
    // `parent` stays one step behind, so at the end it is the folder that holds the last part.
    if (i + 1 < parts.size()) parent = it->guid;
  }
  // The rebuild is spared when the folder is already shown with the entry among its rows.
  if (!Same(m_folder, parent) || FindRowOf(found.guid) == nullptr) ShowFolder(parent);
  return SelectRowOf(found.guid);
}

// ---- the clipboard ----

UINT CWebRadioExplorerListbox::ClipboardFormat() {
  // Registered once, at the first call. Windows gives the same number for the same name in every
  // program, so two running instances can exchange entries.
  static const UINT format = ::RegisterClipboardFormatW(kClipboardFormatName);
  return format;
}

std::vector<CRadioDef> CWebRadioExplorerListbox::GetClipboardFolder() {
  return CStationManager::GetInstance()->GetClipboard();
}

void CWebRadioExplorerListbox::ClearClipboardFolder() {
  CStationManager::GetInstance()->ClearClipboard();
}

// Puts the selection on two clipboards: as definitions in the manager and as XML on the system's.
// True is returned only when the system's took the data. From the opening on, each way out has to
// close the clipboard.
bool CWebRadioExplorerListbox::CutOrCopy(UINT format, bool cut) {
  HWND owner = GetSafeHwnd();
  if (!::OpenClipboard(owner)) {
    WebradioMessage(L"Cannot open the Clipboard", MB_OK | MB_ICONWARNING);
    return false;
  }
  // Emptying also makes this window the clipboard's owner, which SetClipboardData below requires.
  if (!::EmptyClipboard()) {
    ::CloseClipboard();
    WebradioMessage(L"Cannot empty the Clipboard", MB_OK | MB_ICONWARNING);
    return false;
  }
  CStationManager* manager = CStationManager::GetInstance();
  std::vector<CRadioDef> entries;
  std::vector<GUID> taken;
  for (CWebRadioExplorerListboxItem* row : GetSelectedEntries()) {
    if (row->IsParentLink()) continue;
    CRadioDef entry;
    // The entry as the manager has it now (with its contents).
    if (!manager->FindEntry(row->GetDefinition().guid, &entry)) continue;
    // The favourites and the song scan's folders have no parent to leave.
    if (cut && IsSpecialFolder(entry.guid)) continue;
    std::vector<CRadioDef> tree;
    CollectTree(manager, entry, tree);
    // The null parent marks the top of a copied tree, and Paste starts only from such entries. The
    // contents keep their parent GUIDs, by which PasteTree finds them.
    tree.front().parent = GUID{};
    entries.insert(entries.end(), tree.begin(), tree.end());
    if (cut) taken.push_back(entry.guid);
  }
  // The manager's copy is stored before the cut entries are deleted, so they are held there even
  // if the system's clipboard fails later.
  manager->SetClipboard(entries);
  if (!taken.empty()) {
    manager->DeleteEntries(taken);
    Refresh();
  }
  const std::string xml = ClipboardXml(entries);
  bool placed = false;
  // SetClipboardData needs movable global memory; the extra byte is for the terminating NUL.
  if (HGLOBAL memory = ::GlobalAlloc(GMEM_MOVEABLE, xml.size() + 1)) {
    if (void* bytes = ::GlobalLock(memory)) {
      std::memcpy(bytes, xml.c_str(), xml.size() + 1);
      ::GlobalUnlock(memory);
      placed = ::SetClipboardData(format, memory) != nullptr;
    }
    // Once SetClipboardData has succeeded the block belongs to the system and must not be freed
    // here; only after a failure is it still ours.
    if (!placed) ::GlobalFree(memory);
  }
  ::CloseClipboard();
  // A cut has already taken place by now, but Paste can still get the entries from the manager's
  // clipboard.
  if (!placed) {
    WebradioMessage(L"Unable to set Clipboard data", MB_OK | MB_ICONWARNING);
    return false;
  }
  return true;
}

namespace {

// The stations and folders the clipboard holds in our format; false when
// it holds none (or another program put something else there).
bool ClipboardEntries(HWND owner, std::vector<CRadioDef>& entries) {
  const UINT format = CWebRadioExplorerListbox::ClipboardFormat();
  if (!::IsClipboardFormatAvailable(format) || !::OpenClipboard(owner)) return false;
  std::string xml;
  if (HANDLE data = ::GetClipboardData(format)) {
    const SIZE_T size = ::GlobalSize(data);
    if (const char* bytes = static_cast<const char*>(::GlobalLock(data))) {
      // The length is bounded by the block's size, which may exceed what was asked for and says
      // nothing about a terminator.
      xml.assign(bytes, strnlen(bytes, size));
      ::GlobalUnlock(data);
    }
  }
  ::CloseClipboard();
  return !xml.empty() && EntriesOfXml(xml, entries);
}

// Adds the entry and its contents (listed after it in `entries`, from
// `at` on) below `parent`; an identifier that is taken gets a new one, and
// a station copied so is linked to the station it copies.
bool PasteTree(CStationManager* manager, const std::vector<CRadioDef>& entries, size_t at, const GUID& parent,
               GUID* added = nullptr) {
  CRadioDef entry = entries[at];
  CRadioDef existing;
  // Remembered before a new GUID may replace it, because the contents in `entries` still name the
  // old one as their parent.
  const GUID original = entry.guid;
  // Example: copying folder F with station S while both exist makes F' and S', where S' lies in F'
  // and links to S. After a cut the GUIDs are normally free again, so the entries keep them and no
  // link is made.
  if (manager->FindEntry(original, &existing)) {
    entry.guid = CStationManager::NewGuid();
    if (entry.kind != CRadioDef::eKindFolder && CStationManager::IsNullGuid(entry.link)) entry.link = original;
  }
  entry.parent = parent;
  // If a folder can't be added, its contents are not tried. A failure further down, however,
  // doesn't change the result for the entry above it.
  if (!manager->AddEntry(entry)) return false;
  if (added != nullptr) *added = entry.guid;
  if (entry.kind == CRadioDef::eKindFolder)
    for (size_t i = at + 1; i < entries.size(); ++i)
      if (Same(entries[i].parent, original)) PasteTree(manager, entries, i, entry.guid);
  return true;
}

}  // namespace

int CWebRadioExplorerListbox::Paste() {
  std::vector<CRadioDef> entries;
  // The system's clipboard comes first, so entries from another instance can be pasted; the
  // manager's own is the reserve when that holds no station list.
  if (!ClipboardEntries(GetSafeHwnd(), entries)) entries = GetClipboardFolder();
  if (entries.empty()) return 0;
  CStationManager* manager = CStationManager::GetInstance();
  const GUID target = m_folder;
  // Read before anything is added, so entries of the same paste are not taken for namesakes of
  // each other.
  const std::vector<CRadioDef> present = manager->GetEntries(target);
  std::vector<GUID> pasted;
  for (size_t i = 0; i < entries.size(); ++i) {
    const CRadioDef& entry = entries[i];
    // Entries with a parent are contents and are added by PasteTree together with their folder.
    if (!CStationManager::IsNullGuid(entry.parent)) continue;
    // A namesake in the folder itself keeps the entry out.
    const bool namesake = std::any_of(present.begin(), present.end(), [&](const CRadioDef& e) {
      // Name without regard to case, and rate in kbit/s, must both agree: "Rock FM" at 128 matches
      // "rock fm" at 128000 but not the same name at 64. Pasting a copy into the folder it came
      // from therefore adds nothing.
      return Lower(e.name) == Lower(entry.name) && KbitOf(e.bitRate) == KbitOf(entry.bitRate);
    });
    if (namesake) continue;
    GUID added{};
    if (PasteTree(manager, entries, i, target, &added)) pasted.push_back(added);
  }
  Refresh();
  if (!pasted.empty()) {
    // Selected only after the refresh, which has replaced all rows. An entry hidden by the options
    // has no row and is passed over.
    SelectAll(false);
    for (const GUID& guid : pasted)
      if (CWebRadioExplorerListboxItem* row = FindRowOf(guid)) SelectItem(row, true, true);
    if (CWebRadioExplorerListboxItem* row = FindRowOf(pasted.front())) {
      SetCurrentItem(row);
      if (GetView() != nullptr) GetView()->EnsureItemVisible(row);
    }
  }
  // Counts the pasted tops only; a folder with ten stations counts as one.
  return static_cast<int>(pasted.size());
}

// ---- the station dialog's neighbours ----

bool CWebRadioExplorerListbox::GetNeighbourStation(bool next, CRadioDef* station) {
  std::vector<CWebRadioExplorerListboxItem*> rows = Rows();
  CWebRadioExplorerListboxItem* current = GetFocusedEntry();
  auto it = std::find(rows.begin(), rows.end(), current);
  // Also the way out when no row has the focus, as a null pointer is not found among the rows.
  if (it == rows.end()) return false;
  // Steps in the displayed order and doesn't wrap around: before the first row and after the last
  // one the result is false and the selection stays.
  const std::ptrdiff_t at = (it - rows.begin()) + (next ? 1 : -1);
  if (at < 0 || at >= static_cast<std::ptrdiff_t>(rows.size())) return false;
  CWebRadioExplorerListboxItem* row = rows[static_cast<size_t>(at)];
  // The ".." row holds no station to step to.
  if (row->IsParentLink()) return false;
  SelectRowOf(row->GetDefinition().guid);
  if (station != nullptr) *station = row->GetDefinition();
  return true;
}

// ---- keys and the context menu ----

bool CWebRadioExplorerListbox::OnTargetAction(UINT key, UINT repeat, UINT flags, BOOL pressed, int action) {
  switch (action) {
    case eCut:
    case eCopy:
      // The key's release is consumed too, by returning true, but only the press acts.
      if (pressed) CutOrCopy(ClipboardFormat(), action == eCut);
      return true;
    case ePaste:
      if (pressed) Paste();
      return true;
    case eDelete:
    case eDestroy:
      // The key asks first, as "Löschen..." does: the main window's command.
      if (pressed) {
        HWND top = GetSafeHwnd() != nullptr ? ::GetAncestor(GetSafeHwnd(), GA_ROOT) : nullptr;
        // The list deletes nothing here itself; the command goes to the root window, as it does
        // from the menu.
        if (top != nullptr && top != GetSafeHwnd()) ::SendMessageW(top, WM_COMMAND, MAKEWPARAM(kCmdDelete, 0), 0);
      }
      return true;
    default:
      return CJorvoBaseListbox::OnTargetAction(key, repeat, flags, pressed, action);
  }
}

void CWebRadioExplorerListbox::SetMenuRunner(MenuRunner runner) { g_menuRunner = runner; }

void CWebRadioExplorerListbox::BuildContextMenu(CMenu& menu, CWebRadioExplorerListboxItem* clicked) {
  const GUID clickedGuid = clicked != nullptr ? clicked->GetDefinition().guid : GUID{};
  // True when either the clicked row or the folder shown lies in the favourites; adding to the
  // favourites and making a folder are then left out of the menu.
  const bool inFavourites =
      (clicked != nullptr && IsFavouritesFolder(clickedGuid)) || IsFavouritesFolder(m_folder);
  // No row at all counts as special too, so the delete command is missing over an empty list.
  const bool special = clicked == nullptr || clicked->IsParentLink() || IsSpecialFolder(clickedGuid);
  const bool folder = clicked != nullptr && clicked->IsFolder();
  const bool selection = !GetSelectedEntries().empty();
  const bool noWebsite = clicked != nullptr && clicked->GetDefinition().webPage.empty();
  // Asks both places that Paste reads from, so the command is enabled whenever one of them has
  // something to offer.
  const bool canPaste = ::IsClipboardFormatAvailable(ClipboardFormat()) || !GetClipboardFolder().empty();
  auto add = [&](UINT id, const wchar_t* text, bool grey = false) {
    menu.AppendMenu(MF_STRING | (grey ? MF_GRAYED : 0), id, text);
  };
  auto separator = [&] { menu.AppendMenu(MF_SEPARATOR, 0, static_cast<LPCWSTR>(nullptr)); };
  add(35194, L"Eigenschaften...", !selection);
  if (!inFavourites) add(35203, L"Zu Favoriten hinzuf\u00fcgen");
  if (!folder) {
    // Greyed without a selection or when the row has no web page. For a folder the command is
    // missing altogether.
    add(32606, L"Webseite aufrufen", !selection || noWebsite);
    add(32614, L"Station an Orvel senden...", !selection);
  }
  separator();
  add(kCmdCut, L"Ausschneiden", !selection);
  add(kCmdCopy, L"Kopieren", !selection);
  add(kCmdPaste, L"Einf\u00fcgen", !canPaste);
  add(kCmdSelectAll, L"Alles markieren");
  separator();
  add(35195, L"Neue Station...");
  if (!inFavourites) add(35197, L"Neuer Ordner...");
  if (!special) add(35196, L"L\u00f6schen...");
  separator();
  add(35198, L"Senderliste speichern...");
  add(5774, L"Update Senderliste...");
  add(35201, L"Suche...");
}

bool CWebRadioExplorerListbox::OnContextMenu(POINT point) {
  // Makes this list the target of the key actions before the menu opens.
  if (CActiveKeyTragetAggregator* aggregator = GetAggregator()) aggregator->SetActiveTarget(this);
  CMenu menu;
  if (!menu.CreatePopupMenu()) return false;
  // The menu is built for the focused entry; `point` only decides where it appears.
  BuildContextMenu(menu, GetFocusedEntry());
  const UINT chosen = RunMenu(menu, this, point);
  // Zero means the menu was closed without a choice. A command that RunCommand doesn't know falls
  // through to the root window.
  if (chosen == 0 || RunCommand(chosen)) return true;
  // The station commands are the main window's.
  HWND top = GetSafeHwnd() != nullptr ? ::GetAncestor(GetSafeHwnd(), GA_ROOT) : nullptr;
  if (top != nullptr && top != GetSafeHwnd()) ::SendMessageW(top, WM_COMMAND, MAKEWPARAM(chosen, 0), 0);
  return true;
}

// False tells the caller that the command isn't one of the list's own and has to be passed on.
bool CWebRadioExplorerListbox::RunCommand(UINT command) {
  switch (command) {
    case kCmdCut:
    case kCmdCopy:
      CutOrCopy(ClipboardFormat(), command == kCmdCut);
      return true;
    case kCmdPaste:
      Paste();
      return true;
    case kCmdSelectAll:
      SelectAll(true);
      return true;
    default:
      return false;
  }
}

// ---- the station dialog ----

namespace {

int RunStationDialog(CRadioDef& station, IWebRadioStationDlg* list, CWnd* parent) {
  CWebRadioStationDlg dialog(station, parent);
  // The list is null for a new station or folder, which has no neighbours to step to.
  dialog.AddStationDlgListener(list);
  const int result = static_cast<int>(dialog.DoModal());
  // Copied back whatever the result, since stepping may have left the dialog on another station.
  // Callers therefore have to look at the result before they use the fields.
  station = dialog.GetStation();
  return result;
}

std::atomic<CWebRadioExplorerListbox::StationDialogRunner> g_stationDialog{&RunStationDialog};

const wchar_t* const kOfferNewStation =
    L"Sie haben einen neuen Sender in die Radioliste eingetragen.\nM\u00f6chten Sie diesen allen %s Nutzern zur "
    L"Verf\u00fcgung stellen?";

}  // namespace

void CWebRadioExplorerListbox::SetStationDialogRunner(StationDialogRunner runner) {
  // Null brings the built-in dialog back, so the pointer is never null and callers use it without
  // a test.
  g_stationDialog = runner != nullptr ? runner : &RunStationDialog;
}

bool CWebRadioExplorerListbox::ShowProperties() {
  CWebRadioExplorerListboxItem* row = GetFocusedEntry();
  if (row == nullptr || row->IsParentLink() || IsSpecialFolder(row->GetDefinition().guid)) return false;
  CRadioDef station;
  // The dialog gets the manager's current entry and not the row's copy, which may be older.
  if (!CStationManager::GetInstance()->FindEntry(row->GetDefinition().guid, &station)) return false;
  const int result = g_stationDialog.load()(station, this, GetParent());
  // "<<" and ">>" stored what they left, whatever the end.
  Refresh();
  // The GUID is that of the station the dialog ended on, which after stepping isn't the one it
  // began with.
  SelectRowOf(station.guid);
  return result == IDOK;
}

bool CWebRadioExplorerListbox::NewStation() {
  CRadioDef station;
  station.kind = CRadioDef::eKindMP3;
  station.format = L"MP3";
  // Not in the lists yet: nothing to step through.
  if (g_stationDialog.load()(station, nullptr, GetParent()) != IDOK) return false;
  // Identity and place are set only after the dialog was confirmed, and override whatever it left
  // in these fields.
  station.guid = CStationManager::NewGuid();
  station.parent = m_folder;
  station.link = GUID{};
  if (!CStationManager::GetInstance()->AddEntry(station)) return false;
  Refresh();
  // Selects the new station for the offer below as well: the command sent there carries no
  // station.
  SelectRowOf(station.guid);
  CString question;
  question.Format(kOfferNewStation, AfxGetAppName() != nullptr ? AfxGetAppName() : L"Sonvera");
  if (WebradioMessage(question, MB_YESNO | MB_ICONQUESTION) == IDYES) {
    HWND top = GetSafeHwnd() != nullptr ? ::GetAncestor(GetSafeHwnd(), GA_ROOT) : nullptr;
    if (top != nullptr && top != GetSafeHwnd()) ::SendMessageW(top, WM_COMMAND, MAKEWPARAM(32614, 0), 0);
  }
  return true;
}

// ---- sorting ----

int CWebRadioExplorerListbox::CompareItems(COV_OVTLCViewItem* a, COV_OVTLCViewItem* b, int kind, bool reverse) {
  auto* first = dynamic_cast<CWebRadioExplorerListboxItem*>(a);
  auto* second = dynamic_cast<CWebRadioExplorerListboxItem*>(b);
  if (first == nullptr || second == nullptr) return CJorvoBaseListbox::CompareItems(a, b, kind, reverse);
  // Turns the sign of a result for the descending direction. The ranks are turned as well; the
  // title comparison of equally pinned rows is not.
  const int turn = reverse ? -1 : 1;
  if (first->IsParentLink() != second->IsParentLink()) return (first->IsParentLink() ? -1 : 1) * turn;
  const bool fav1 = Same(first->GetDefinition().guid, CStationManager::FavouritesFolder());
  const bool fav2 = Same(second->GetDefinition().guid, CStationManager::FavouritesFolder());
  if (fav1 != fav2) return (fav1 ? -1 : 1) * turn;
  if (first->IsFolder() != second->IsFolder()) return (first->IsFolder() ? -1 : 1) * turn;
  // Pinned rows first (the recently and most played folders carry 100 and
  // 99, so the higher first); two of the same pin by title, whatever the
  // direction.
  const int pin1 = first->GetDefinition().pinFlag, pin2 = second->GetDefinition().pinFlag;
  if ((pin1 != 0) != (pin2 != 0)) return (pin1 != 0 ? -1 : 1) * turn;
  // Both rows are pinned here, with different values: 100 goes before 99, and 99 before a
  // station's 1.
  if (pin1 != pin2) return (pin1 > pin2 ? -1 : 1) * turn;
  if (pin1 != 0) {
    const int byTitle = Lower(first->GetDefinition().name).compare(Lower(second->GetDefinition().name));
    // Equal pins with equal titles fall through to the column's key.
    if (byTitle != 0) return byTitle < 0 ? -1 : 1;
  }
  // The column's sort keys (the rate and the icon columns have keys of
  // their own, the other columns sort by their text).
  wchar_t k1[512] = {}, k2[512] = {};
  first->GetSortKey(kind, k1, 512);
  second->GetSortKey(kind, k2, 512);
  int result = Lower(k1).compare(Lower(k2));
  // Rows with the same key are ordered by name, so the order doesn't depend on how they stood
  // before.
  if (result == 0) result = Lower(first->GetDefinition().name).compare(Lower(second->GetDefinition().name));
  return (result < 0 ? -1 : result > 0 ? 1 : 0) * turn;
}

// ---- dropping the list's own stations onto its folders ----

HRESULT CWebRadioExplorerListbox::GetDropEffect(IDataObject* data, POINT, COV_OVTLCViewItem* item, DWORD, int,
                                                DROPEFFECT* effect) {
  // Set first, so that every early return leaves a refusal behind.
  if (effect != nullptr) *effect = DROPEFFECT_NONE;
  if (data == nullptr) return E_FAIL;
  CWebRadioExplorerListbox* source = nullptr;
  {
    COvDataObject reader(data);
    // Only drags that began in this very list are accepted, since OnDropData works on this list's
    // selection and not on the data carried.
    if (!reader.GetSourceAs(&source) || source != this) return E_FAIL;
  }
  auto* row = dynamic_cast<CWebRadioExplorerListboxItem*>(item);
  if (row == nullptr || !row->IsFolder() || Same(row->GetDefinition().guid, CStationManager::SongScanFolder()))
    return E_FAIL;
  // Onto the ".." row: up into the parent of the folder shown; the
  // favourites' and the played stations' rows are links that belong there.
  if (row->IsParentLink() && (IsFavouritesFolder(m_folder) || Same(m_folder, CStationManager::LastVisitedFolder()) ||
                              Same(m_folder, CStationManager::MostVisitedFolder())))
    return E_FAIL;
  // The answer is a move, although the drag source names a link as its preferred effect.
  if (effect != nullptr) *effect = DROPEFFECT_MOVE;
  return S_OK;
}

int CWebRadioExplorerListbox::OnDropData(IDataObject* data, POINT pt, COV_OVTLCViewItem* item) {
  DROPEFFECT effect = DROPEFFECT_NONE;
  // Repeats the test made during the drag. It also guarantees that the item is a folder row of
  // this class, which the static_cast below needs.
  if (FAILED(GetDropEffect(data, pt, item, 0, 0, &effect)) || effect == DROPEFFECT_NONE) return 0;
  auto* onto = static_cast<CWebRadioExplorerListboxItem*>(item);
  // The link row holds the folder shown, so its parent is the target; any other folder row is the
  // target itself.
  const GUID target = onto->IsParentLink() ? onto->GetDefinition().parent : onto->GetDefinition().guid;
  CStationManager* manager = CStationManager::GetInstance();
  int moved = 0;
  // The drag carried the selected stations (folders stay where they are):
  // each moves as it is, keeping its identity, its favourites and its place
  // among the recently played.
  for (CWebRadioExplorerListboxItem* row : GetSelectedEntries()) {
    CRadioDef entry;
    if (row->IsFolder() || !manager->FindEntry(row->GetDefinition().guid, &entry)) continue;
    // A station that already lies in the target isn't moved and doesn't count.
    if (Same(entry.parent, target) || Same(entry.guid, target)) continue;
    if (manager->MoveEntry(entry.guid, target)) ++moved;
  }
  // Only after the loop, because the refresh destroys the rows that the loop runs over.
  Refresh();
  return moved;
}
