/*
 * Builds pop-up menus whose items each stand for a stored text such as a path or a device name. A
 * menu asks the installed sources for its entries and adds them through AddTarget, which gives
 * each the next command id; GetTarget turns a chosen id back into the text. Since an id is just
 * the first id plus an index, items and targets have to be added and cleared together. The sources
 * are shared by the menus and must be installed before a library menu is made, because that menu
 * reads them in its constructor.
 */
#include "views/NavigationMenus.h"

#include <iterator>
#include <mutex>

#include "foundation/OvFileSystemItem.h"
#include "foundation/OvPath.h"
#include "platform/win32/resources/ResourceBuilders.h"
#include "platform/win32/resources/Resources.h"
#include "platform/win32/resources/StringTable.h"
#include "platform/win32/user/WinUser.h"
#include "skin/controls/Menu.h"
#include "views/ContentViewFiles.h"

using OvOSAL::OvString;

namespace {

constexpr int kMaxPlaylistRows = 50;
constexpr int kMaxDevices = 19;

const sonvera::win32::StringResource kStrings[] = {
    {views::IDS_LAST_PLAYLIST, L"Zuletzt ge\u00f6ffnete Playliste"},
    {views::IDS_NO_DEVICE, L"Kein portables Ger\u00e4t vorhanden!"},
};

void EnsureResources() {
  static std::once_flag once;
  std::call_once(once, [] {
    // An empty menu: loading it takes no items, the skin gives the fonts
    // and colours.
    if (::FindResourceW(nullptr, MAKEINTRESOURCEW(views::IDR_MENU_NAVIGATION), RT_MENU) == nullptr)
      sonvera::win32::RegisterResource(nullptr, RT_MENU, MAKEINTRESOURCEW(views::IDR_MENU_NAVIGATION), 0,
                                       sonvera::win32::res::BuildMenuTemplate({}));
    sonvera::win32::RegisterMissingStrings(nullptr, std::data(kStrings), std::size(kStrings));
  });
}

OvString LoadText(UINT id) {
  EnsureResources();
  wchar_t* text = nullptr;
  // With a buffer size of 0 LoadStringW stores a pointer to the resource text itself. That text
  // need not end with a null, so the returned length has to go along with it.
  const int length = ::LoadStringW(nullptr, id, reinterpret_cast<LPWSTR>(&text), 0);
  return length > 0 ? OvString(text, length) : OvString();
}

// The file name of a stored path (either separator).
OvString FileNameOf(const OvString& path) {
  // "D:\Lists\Party.m3u" gives "Party.m3u"; a text without a separator is returned whole.
  const std::wstring text = static_cast<const wchar_t*>(path);
  const size_t slash = text.find_last_of(L"\\/");
  return OvString(slash == std::wstring::npos ? text.c_str() : text.c_str() + slash + 1);
}

INavigationMenuSources g_defaultSources;
// Borrowed, not owned: the installed object must stay alive until other sources, or null, are set.
INavigationMenuSources* g_sources = nullptr;

}  // namespace

std::vector<OvString> INavigationMenuSources::QueryPlaylists(int limit) {
  (void)limit;
  return {};
}

std::vector<INavigationMenuSources::Library> INavigationMenuSources::GetLibraries() {
  std::vector<Library> libraries;
  for (const OvOSAL::OvFileSystemItem& item : OvOSAL::OvFileSystemItem::GetLibraries())
    libraries.push_back({item.GetDisplayName(), item.GetFullPath().ToString()});
  return libraries;
}

std::vector<OvString> INavigationMenuSources::GetDevices() { return {}; }

// A null result means the defaults were in use; passing the result back in restores the earlier
// state.
INavigationMenuSources* SetNavigationMenuSources(INavigationMenuSources* sources) {
  INavigationMenuSources* previous = g_sources;
  g_sources = sources;
  return previous;
}

INavigationMenuSources& GetNavigationMenuSources() { return g_sources != nullptr ? *g_sources : g_defaultSources; }

// ---- CPathMenu ---------------------------------------------------------------------------------

CPathMenu::CPathMenu(UINT firstId, UINT lastId) : m_pMenu(new COV_Menu), m_nFirstId(firstId), m_nLastId(lastId) {
  // The resources come first, because the skin is applied with the id of the menu registered
  // there.
  EnsureResources();
  GetContentViewHost().ApplyMenuSkin(m_pMenu, views::IDR_MENU_NAVIGATION);
}

CPathMenu::~CPathMenu() { delete m_pMenu; }

LONG CPathMenu::AddRef() { return ++m_nRefs; }

LONG CPathMenu::Release() {
  // The count is kept in a local because no member may be read after delete this. It is a plain
  // counter, meant for use on one thread.
  const LONG left = --m_nRefs;
  if (left == 0) delete this;
  return left;
}

OvString CPathMenu::GetTarget(UINT id) {
  // An id below the range is refused before the subtraction, which would wrap around in unsigned
  // arithmetic.
  if (id < m_nFirstId || id - m_nFirstId >= m_paths.size()) return OvString();
  return m_paths[id - m_nFirstId];
}

void CPathMenu::Clear() {
  m_pMenu->RemoveAllItems();
  m_paths.clear();
}

bool CPathMenu::AddTarget(const OvString& text, const OvString& target) {
  // A range of [100, 103) hands out 100, 101 and 102; the fourth call returns false and adds
  // nothing.
  const UINT id = m_nFirstId + static_cast<UINT>(m_paths.size());
  if (id >= m_nLastId) return false;
  m_paths.push_back(target);
  m_pMenu->AppendItem(MF_STRING, id, static_cast<const wchar_t*>(text));
  return true;
}

// ---- the three menus ---------------------------------------------------------------------------

CMyPlaylistsMenu::CMyPlaylistsMenu() : CPathMenu(ID_MYPLAYLISTS_FIRST, ID_MYPLAYLISTS_LAST) {}

void CMyPlaylistsMenu::Refresh() {
  Clear();
  // This item goes straight into the menu under a fixed id and has no entry in m_paths, so it does
  // not shift the ids of the playlists below it.
  if (!GetContentViewHost().GetLastLoadedPlaylist().IsEmpty()) {
    GetMenu()->AppendItem(MF_STRING, ID_LAST_PLAYLIST, static_cast<const wchar_t*>(LoadText(views::IDS_LAST_PLAYLIST)));
    GetMenu()->AppendItem(MF_SEPARATOR, 0, nullptr);
  }
  for (const OvString& path : GetNavigationMenuSources().QueryPlaylists(kMaxPlaylistRows)) {
    if (path.IsEmpty()) continue;
    if (!AddTarget(FileNameOf(path), path)) break;
  }
}

CLibraryMenu::CLibraryMenu()
    : CPathMenu(ID_LIBRARIES_FIRST, ID_LIBRARIES_LAST), m_libraries(GetNavigationMenuSources().GetLibraries()) {}

void CLibraryMenu::Refresh() {
  // There is no Clear() here, so a second pass would append the same libraries again.
  if (m_bFilled) return;
  m_bFilled = true;
  for (const INavigationMenuSources::Library& library : m_libraries)
    if (!AddTarget(library.name, library.folder)) break;
}

CPortableDevicesMenu::CPortableDevicesMenu() : CPathMenu(ID_DEVICES_FIRST, ID_DEVICES_LAST) {}

OvString CPortableDevicesMenu::DisplayName(const OvString& deviceName) {
  const std::wstring name = static_cast<const wchar_t*>(deviceName);
  // In "WPD: Player" the colon is at 3 and the name starts at 5. "WPD:" alone has only 4
  // characters and gives an empty text, while "My: Player" carries neither mark and is returned
  // whole.
  const size_t colon = name.find(L':');
  if (colon == std::wstring::npos || (name.find(L"WPD") == std::wstring::npos && name.find(L"WMD") == std::wstring::npos))
    return deviceName;
  // The colon and the character after it go with the prefix.
  return OvString(colon + 2 <= name.size() ? name.c_str() + colon + 2 : L"");
}

void CPortableDevicesMenu::Refresh() {
  Clear();
  int added = 0;
  for (const OvString& device : GetNavigationMenuSources().GetDevices()) {
    if (added == kMaxDevices) break;
    // The item shows the short name, but its target is the full device name, which
    // SendSelectionToDevice passes on.
    if (!AddTarget(DisplayName(device), device)) break;
    ++added;
  }
  // The entry borrows the first id while m_paths is empty, so GetTarget returns an empty text and
  // choosing it sends nothing.
  if (added == 0)
    GetMenu()->AppendItem(MF_STRING, GetFirstId(), static_cast<const wchar_t*>(LoadText(views::IDS_NO_DEVICE)));
}

IContentViewNavigationMenu* CreateContentViewNavigationMenu(EContentViewNavigationMenu kind) {
  CPathMenu* menu = nullptr;
  switch (kind) {
    case EContentViewNavigationMenu::eMyPlaylists: menu = new CMyPlaylistsMenu; break;
    case EContentViewNavigationMenu::eLibraries: menu = new CLibraryMenu; break;
    case EContentViewNavigationMenu::ePortableDevices: menu = new CPortableDevicesMenu; break;
  }
  // A menu is constructed with a count of 0, so this is the caller's reference, and the matching
  // Release deletes the menu. A kind outside the switch gives null.
  if (menu != nullptr) menu->AddRef();
  return menu;
}
