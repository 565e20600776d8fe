/*
 * Marks the cells of list rows whose file carries no title, artist or album with an icon, and
 * offers on a click there to fill the tags. RegisterWithList puts one controller per watched
 * column into a list; the controllers share one set of settings and one pair of pictures, read on
 * first need and dropped with the last controller. DrawCell and OnCellClick both go through
 * IsAcceptedList, IsCellEmpty and GetIconRect, so the icon's drawn place is also its click area. A
 * click copies the records and posts EmptyTagMenuCall, which shows the menu later and starts the
 * chosen action. Rows without a record of their own are described and loaded through the host set
 * with SetEmptyTagListHost.
 */
#include "tagtools/dialogs/EmptyTagColumnControl.h"

#include <algorithm>
#include <atomic>
#include <cwctype>

#include "appgui/JorvoDialog.h"
#include "appgui/MVJorvoItem.h"
#include "config/IniFile.h"
#include "foundation/TextCase.h"
#include "media/FileInfo.h"
#include "media/FileInfoArray.h"
#include "media/GuiThreadCalls.h"
#include "platform/crt/Strings.h"
#include "platform/win32/user/Menu.h"
#include "platform/win32/user/Messages.h"
#include "skin/drawing/DIB.h"
#include "skin/treelist/TreeListView.h"
#include "tagtools/dialogs/TagsFromFilenameDlg.h"

namespace {

// Not owned: nothing here deletes it, and it may be null, so users check it before calling.
IEmptyTagListHost* g_host = nullptr;
std::atomic<CEmptyID3TagColumnControl::MenuChooser> g_menuChooser{nullptr};
std::atomic<CEmptyID3TagColumnControl::DialogRunner> g_dialogRunner{nullptr};

// The settings and the two icon halves every controller shares.
struct SShared {
  // Counts the living controllers; at 0 the pictures are freed and `loaded` falls back to false.
  int controllers = 0;
  bool loaded = false;
  SEmptyTagSettings settings;
  std::unique_ptr<COV_DIB> hot, normal;
};
SShared& Shared() {
  static SShared shared;
  return shared;
}

// Blanks, tabs and line breaks at both ends go; a text made only of them becomes empty, so "  "
// counts as no tag at all.
std::wstring Trimmed(const OvOSAL::OvString& text) {
  std::wstring s = static_cast<const wchar_t*>(text);
  const size_t first = s.find_first_not_of(L" \t\r\n");
  if (first == std::wstring::npos) return std::wstring();
  const size_t last = s.find_last_not_of(L" \t\r\n");
  return s.substr(first, last - first + 1);
}

std::wstring DefaultIniPath() {
  OvOSAL::OvString folder = GetSkinSubPath(L"OVGUI\\");
  std::wstring path = static_cast<const wchar_t*>(folder);
  if (!path.empty() && path.back() != L'\\' && path.back() != L'/') path += L'\\';
  return path + L"EmptyTagColumn.ini";
}

// Both halves of the picture beside the ini file; none for a missing
// picture or an odd width.
void LoadPictures(SShared& shared, const std::wstring& iniPath) {
  // Both halves go first, so that each early return below leaves none and IsActive answers false.
  shared.hot.reset();
  shared.normal.reset();
  if (shared.settings.picture.empty()) return;
  const size_t slash = iniPath.find_last_of(L"\\/");
  // The folder keeps its trailing separator, so the picture's name can be appended directly; an
  // ini path without a folder leaves the name relative.
  const std::wstring folder = slash == std::wstring::npos ? std::wstring() : iniPath.substr(0, slash + 1);
  COV_DIB whole;
  if (!whole.LoadFromFile((folder + shared.settings.picture).c_str(), 2) || whole.IsEmpty()) return;
  const LONG width = whole.GetWidth(), height = whole.GetHeight();
  if (width < 2 || width % 2 != 0 || height < 1) return;
  auto hot = std::make_unique<COV_DIB>(), normal = std::make_unique<COV_DIB>();
  // The left half is the icon under the cursor, the right half the normal one: a picture of 32 x
  // 16 gives hot from x 0 to 16 and normal from 16 to 32.
  const RECT left{0, 0, width / 2, height}, right{width / 2, 0, width, height};
  if (!hot->CopyFrom(whole, left) || !normal->CopyFrom(whole, right)) return;
  // Both halves are blended by their alpha.
  if (hot->GetBitCount() != 32 || normal->GetBitCount() != 32) return;
  // Multiplying a second time would darken the half-transparent pixels, hence the test first.
  if (!hot->IsPremultiplied()) hot->PremultiplyAlpha();
  if (!normal->IsPremultiplied()) normal->PremultiplyAlpha();
  // Handed over only when both halves have passed all checks, so the shared pair is either
  // complete or absent.
  shared.hot = std::move(hot);
  shared.normal = std::move(normal);
}

void EnsureShared() {
  SShared& shared = Shared();
  if (shared.loaded) return;
  CEmptyID3TagColumnControl::ReloadSharedSettings(nullptr);
}

bool Contains(const std::vector<int>& ids, int id) { return std::find(ids.begin(), ids.end(), id) != ids.end(); }

bool SameTextIgnoringCase(const std::wstring& a, const std::wstring& b) {
  return sonvera::text::EqualsNoCase(a, b);
}

// Returns the chosen command id, or -1 when nothing was chosen or the menu could not be created. A
// set chooser replaces the menu completely.
int ChooseFromMenu(bool withAlbumLookup, HWND owner) {
  if (CEmptyID3TagColumnControl::MenuChooser chooser = g_menuChooser.load()) return chooser(withAlbumLookup);
  HMENU menu = ::CreatePopupMenu();
  if (menu == nullptr) return -1;
  if (withAlbumLookup)
    ::AppendMenuW(menu, MF_STRING, CEmptyID3TagColumnControl::ID_LOOKUP_ALBUM,
                  L"CD-Titel-Info in Online-Datenbank suchen (freeDB)...");
  ::AppendMenuW(menu, MF_STRING, CEmptyID3TagColumnControl::ID_TAGS_FROM_NAMES,
                L"Titel-Info aus Dateinamen erstellen...");
  POINT at{};
  ::GetCursorPos(&at);
  // With TPM_RETURNCMD the id comes back as the result instead of as a WM_COMMAND to the owner; 0
  // means the menu was closed without a choice.
  const int command = int(::TrackPopupMenu(menu, TPM_LEFTBUTTON | TPM_RETURNCMD, at.x, at.y, 0, owner, nullptr));
  ::DestroyMenu(menu);
  return command > 0 ? command : -1;
}

}  // namespace

// Returns the former host, so that a caller can put it back afterwards.
IEmptyTagListHost* SetEmptyTagListHost(IEmptyTagListHost* host) {
  IEmptyTagListHost* before = g_host;
  g_host = host;
  return before;
}

IEmptyTagListHost* GetEmptyTagListHost() { return g_host; }

// Reads decimal ids separated by commas or blanks, keeping order and duplicates; null gives an
// empty list. "4, x, 9" yields 4 and 9.
std::vector<int> ParseIdList(const wchar_t* text) {
  std::vector<int> ids;
  if (text == nullptr) return ids;
  const wchar_t* p = text;
  while (*p != 0) {
    while (*p == L',' || std::iswspace(*p)) ++p;
    if (*p == 0) break;
    wchar_t* end = nullptr;
    const long value = std::wcstol(p, &end, 10);
    if (end == p) {
      // Not a number: skipped up to the next separator.
      while (*p != 0 && *p != L',' && !std::iswspace(*p)) ++p;
      continue;
    }
    ids.push_back(int(value));
    // Goes on right behind the digits. In "12ab,5" the rest "ab" is then skipped as no number,
    // leaving 12 and 5.
    p = end;
  }
  return ids;
}

SEmptyTagSettings ReadEmptyTagSettings(const wchar_t* iniPath) {
  SEmptyTagSettings settings;
  COVIniFile ini(iniPath);
  // Without a readable ini file the defaults of the struct apply, not the fallback values given
  // below.
  if (!ini.IsLoaded()) return settings;
  const wchar_t* section = L"Placement";
  settings.site = ini.GetInt(section, L"site", 1);
  // GetIconRect knows 0 (left), 1 (right) and 2 (centred in a cell without text); other values
  // become 1.
  if (settings.site < 0 || settings.site > 2) settings.site = 1;
  settings.offset = ini.GetInt(section, L"offset", 0);
  settings.interspace = ini.GetInt(section, L"interspace", 0);
  settings.checkMouseOver = ini.GetInt(section, L"Check_MouseOver", 1) != 0;
  settings.checkSelectOnly = ini.GetInt(section, L"Check_SelectOnly", 0) != 0;
  settings.checkOnlyMouseOverColumn = ini.GetInt(section, L"Check_OnlyMOColumn", 1) != 0;
  settings.acceptedLists = ParseIdList(static_cast<const wchar_t*>(ini.GetString(section, L"AcceptedLBs", L"")));
  settings.columnsToDetect = ParseIdList(static_cast<const wchar_t*>(ini.GetString(section, L"Columns2Detect", L"")));
  settings.picture = static_cast<const wchar_t*>(ini.GetString(section, L"Dib", L""));
  return settings;
}

// Gathers from the record what IsEmptyTagRow needs, so that the decision itself works without a
// record. Null, folder items and folder records give back the row as constructed.
SEmptyTagRow DescribeEmptyTagRow(const CFileInfo* record, bool folderItem) {
  SEmptyTagRow row;
  if (record == nullptr || folderItem || record->IsFolder()) return row;
  row.isFile = true;
  row.isLibraryRow = record->HasFileID();
  row.isStream = record->IsStreamType();
  row.writeBlocked = (record->GetStateFlags() & MVItemRecordBits::kTagWriteBlocked) != 0;
  row.fileName = static_cast<const wchar_t*>(record->GetPath().GetFileNameAndExt());
  row.title = Trimmed(record->GetTitle());
  row.artist = Trimmed(record->GetArtist());
  row.album = Trimmed(record->GetAlbum());
  row.hasTitle = record->HasTitle();
  row.hasArtist = record->HasArtist();
  row.hasAlbum = record->HasAlbum();
  // A year of 0 counts as no year, even when the record says it has a date.
  row.hasYear = record->HasDate() && record->GetYear() != 0;
  row.hasGenre = record->HasGenre() && !Trimmed(record->GetGenre()).empty();
  row.hasComment = record->HasComment() && !Trimmed(record->GetComment()).empty();
  return row;
}

// Decides whether the cell in `column` gets the icon. Title, artist and album must all be empty;
// in a column listed in `columnsToDetect`, the year (4), genre (6) or comment (9) must be missing
// too. So a row without the three texts but with a genre is marked in column 1, yet not in a
// listed column 6.
bool IsEmptyTagRow(const SEmptyTagRow& row, int column, const std::vector<int>& columnsToDetect) {
  if (!row.isFile || row.writeBlocked) return false;
  // A library stream row is neither a library file nor another file row.
  if (row.isLibraryRow && row.isStream) return false;
  std::wstring title, artist, album;
  // A library row's text counts as it is; another row's text counts only if the record really has
  // that tag.
  if (row.isLibraryRow || row.hasTitle) title = row.title;
  if (row.isLibraryRow || row.hasArtist) artist = row.artist;
  if (row.isLibraryRow || row.hasAlbum) album = row.album;
  // A title that only repeats the file's name is no tag.
  if (!title.empty()) {
    // For "Song.mp3" both "song.mp3" and "SONG" are such titles. Only the last dot is cut, so
    // "a.b.mp3" compares as "a.b".
    std::wstring bare = row.fileName;
    const size_t dot = bare.find_last_of(L'.');
    if (dot != std::wstring::npos) bare.erase(dot);
    if (SameTextIgnoringCase(title, row.fileName) || SameTextIgnoringCase(title, bare)) title.clear();
  }
  if (!title.empty() || !artist.empty() || !album.empty()) return false;
  if (!Contains(columnsToDetect, column)) return true;
  switch (column) {
    case 4: return !row.hasYear;
    case 6: return !row.hasGenre;
    case 9: return !row.hasComment;
    default: return true;
  }
}

// ---- the controller ----

CEmptyID3TagColumnControl::CEmptyID3TagColumnControl(int column) : m_nColumn(column) {
  // Counted before loading; the destructor takes the same count back.
  ++Shared().controllers;
  EnsureShared();
}

CEmptyID3TagColumnControl::~CEmptyID3TagColumnControl() {
  SShared& shared = Shared();
  if (--shared.controllers == 0) {
    // The last controller lets the pictures go; the next one reads again.
    shared.hot.reset();
    shared.normal.reset();
    shared.loaded = false;
  }
}

void CEmptyID3TagColumnControl::RegisterWithList(CJorvoBaseListbox* list) {
  if (list == nullptr) return;
  // The column list is read below before the first controller exists, so the settings must be
  // loaded here.
  EnsureShared();
  // These three columns are always watched; configured ones are added once each, so "3,4" leads to
  // 1, 0, 3, 4. A double entry would put two controllers on one column.
  std::vector<int> columns{1, 0, 3};
  for (int column : Shared().settings.columnsToDetect)
    if (!Contains(columns, column)) columns.push_back(column);
  // In front, so that the marker sees the cell before the list's own
  // controllers of the column.
  for (int column : columns) list->SetColumnController(UINT(column), new CEmptyID3TagColumnControl(column), true);
}

// Replaces settings and pictures for all controllers at once; null takes the default ini file. The
// picture is looked for in the folder of the same path.
void CEmptyID3TagColumnControl::ReloadSharedSettings(const wchar_t* iniPath) {
  SShared& shared = Shared();
  const std::wstring path = iniPath != nullptr ? std::wstring(iniPath) : DefaultIniPath();
  shared.settings = ReadEmptyTagSettings(path.c_str());
  LoadPictures(shared, path);
  // Set even if the file or picture could not be read, so that drawing does not try the disk again
  // for each cell.
  shared.loaded = true;
}

const SEmptyTagSettings& CEmptyID3TagColumnControl::GetSharedSettings() {
  EnsureShared();
  return Shared().settings;
}

// True only with both pictures present; otherwise IsAcceptedList refuses every list and the
// controllers just pass drawing and clicks on.
bool CEmptyID3TagColumnControl::IsActive() {
  EnsureShared();
  return Shared().hot != nullptr && Shared().normal != nullptr;
}

// The list's control id must appear in the ini file's accepted ids; an empty id list accepts no
// list.
bool CEmptyID3TagColumnControl::IsAcceptedList(CJorvoBaseListbox* list) const {
  return list != nullptr && IsActive() && Contains(Shared().settings.acceptedLists, list->GetControlId());
}

bool CEmptyID3TagColumnControl::IsCellEmpty(CMVJorvoItem* item) const {
  if (item == nullptr) return false;
  // A library list's rows carry the row's texts, not a record: the program
  // describes them.
  SEmptyTagRow row;
  IEmptyTagListHost* host = GetEmptyTagListHost();
  // The item's own record comes first, the host's description second. If the host is missing or
  // declines, the null record gives a row as constructed.
  if (item->GetFileInfo() != nullptr || host == nullptr || !host->DescribeRow(item, row))
    row = DescribeEmptyTagRow(item->GetFileInfo(), item->IsFolder());
  return IsEmptyTagRow(row, m_nColumn, Shared().settings.columnsToDetect);
}

// Places the icon, centred vertically, and gives the rest of the cell to `textArea`, which may be
// null. For a cell 100 wide and 20 high, a 16 x 16 icon, offset 2 and interspace 3, the icon's top
// is 2; site 0 puts it at x 2 to 18 with text from 21, site 1 at 82 to 98 with text up to 79. Site
// 2 centres it at 42 to 58 if there is no text, and otherwise acts like site 1.
RECT CEmptyID3TagColumnControl::GetIconRect(const RECT& cell, bool hasText, RECT* textArea) const {
  const SEmptyTagSettings& s = Shared().settings;
  const LONG w = Shared().normal != nullptr ? Shared().normal->GetWidth() : 0;
  const LONG h = Shared().normal != nullptr ? Shared().normal->GetHeight() : 0;
  RECT text = cell;
  RECT icon{};
  const LONG top = cell.top + ((cell.bottom - cell.top) - h) / 2;
  if (s.site == 2 && !hasText) {
    const LONG left = cell.left + ((cell.right - cell.left) - w) / 2;
    icon = RECT{left, top, left + w, top + h};
  } else if (s.site == 0) {
    text.left += s.offset + s.interspace + w;
    icon = RECT{cell.left + s.offset, top, cell.left + s.offset + w, top + h};
  } else {
    text.right -= s.offset + s.interspace + w;
    icon = RECT{cell.right - s.offset - w, top, cell.right - s.offset, top + h};
  }
  if (textArea != nullptr) *textArea = text;
  return icon;
}

// Gives the cursor in the view's client coordinates; false without a list, a view window or a
// readable cursor, and the point must then not be used.
bool CEmptyID3TagColumnControl::GetCursorInView(CJorvoBaseListbox* list, POINT* point) const {
  HWND view = list != nullptr ? list->GetViewHwnd() : nullptr;
  return view != nullptr && ::GetCursorPos(point) && ::ScreenToClient(view, point);
}

bool CEmptyID3TagColumnControl::DrawCell(HDC dc, const RECT& cell, CMVJorvoItem* item, CJorvoBaseListbox* list) {
  if (!IsAcceptedList(list) || item == nullptr) return ILBColumnController::DrawCell(dc, cell, item, list);
  const SEmptyTagSettings& s = Shared().settings;
  POINT cursor{-1, -1};
  const bool haveCursor = GetCursorInView(list, &cursor);
  COV_OVTLCView* view = list->GetView();
  bool overRow = false;
  if (haveCursor && view != nullptr) overRow = view->HitTest(cursor.x, cursor.y) == item;
  const bool selected = view != nullptr && view->IsItemSelected(item);
  const bool inCell = haveCursor && ::PtInRect(&cell, cursor) != FALSE;
  // Each enabled setting must be met, or the cell is drawn as if there were no marker. The
  // emptiness test comes last, because it may have to ask the host for the row.
  if ((s.checkMouseOver && !overRow) || (s.checkSelectOnly && !selected) || (s.checkOnlyMouseOverColumn && !inCell) ||
      !IsCellEmpty(item))
    return ILBColumnController::DrawCell(dc, cell, item, list);

  wchar_t buffer[257] = {};
  item->GetColumnText(m_nColumn, buffer, 257);
  const bool hasText = !Trimmed(buffer).empty();
  RECT textArea{};
  const RECT icon = GetIconRect(cell, hasText, &textArea);
  // Only the icon centred in a textless cell needs no text drawn. In the other cases the next
  // controller gets the narrowed area first, and the list draws the column itself if there is none
  // or it declines.
  if (!(s.site == 2 && !hasText)) {
    // The row's own text in what the icon leaves.
    if (!(m_pNext != nullptr && m_pNext->DrawCell(dc, textArea, item, list)))
      list->COvBaseListbox_Jorvo::DrawColumn(dc, textArea, m_nColumn, item, 0);
  }
  const LONG w = icon.right - icon.left, h = icon.bottom - icon.top;
  // In a column narrower than the icon the picture is left out, so it cannot spill into the
  // neighbouring cell.
  if (cell.right - cell.left >= w) {
    const bool hot = haveCursor && ::PtInRect(&icon, cursor) != FALSE;
    COV_DIB* picture = hot ? Shared().hot.get() : Shared().normal.get();
    if (picture != nullptr) picture->DrawAlpha(dc, icon.left, icon.top, w, h, 0, 0, w, h, 255);
  }
  return true;
}

// Adds copies of the selected rows' records and, last, the clicked row's, so later work does not
// depend on the rows staying alive. The clicked row counts even when it is not selected.
void CEmptyID3TagColumnControl::CollectClickRecords(CJorvoBaseListbox* list, CMVJorvoItem* clicked,
                                                    CFileInfoArray& records) {
  // The item's own record if it has one, otherwise what the host loads for it; null when neither
  // yields one, and the row is then left out.
  auto recordOf = [](CMVJorvoItem* item) -> CFileInfo* {
    if (item == nullptr) return nullptr;
    if (CFileInfo* record = item->GetFileInfo()) return record;
    IEmptyTagListHost* host = GetEmptyTagListHost();
    return host != nullptr ? host->LoadRecord(item) : nullptr;
  };
  if (list != nullptr) {
    for (COV_OVTLCViewItem* other = list->GetFirstSelectedItem(); other != nullptr;
         other = list->GetNextSelectedItem(other)) {
      auto* item = dynamic_cast<CMVJorvoItem*>(other);
      // The clicked row is added after the loop; without this it would appear twice when it is
      // selected.
      if (item == clicked) continue;
      if (CFileInfo* record = recordOf(item)) records.Add(new CFileInfo(*record));
    }
  }
  if (CFileInfo* record = recordOf(clicked)) records.Add(new CFileInfo(*record));
}

// Only a click on the icon itself is taken; all others go the usual way. The hover and selection
// settings that DrawCell checks are not asked here.
bool CEmptyID3TagColumnControl::OnCellClick(POINT point, CMVJorvoItem* item, const RECT& cell,
                                            CJorvoBaseListbox* list) {
  if (!IsAcceptedList(list) || !IsCellEmpty(item)) return ILBColumnController::OnCellClick(point, item, cell, list);
  wchar_t buffer[257] = {};
  item->GetColumnText(m_nColumn, buffer, 257);
  const RECT icon = GetIconRect(cell, !Trimmed(buffer).empty(), nullptr);
  if (::PtInRect(&icon, point) == FALSE) return ILBColumnController::OnCellClick(point, item, cell, list);
  // Belongs to the posted call, which deletes it at its end; if posting fails it is deleted below.
  auto* records = new CFileInfoArray();
  CollectClickRecords(list, item, *records);
  IGuiThreadCalls* calls = GetGuiThreadCalls();
  // The posted call holds the controller; the list is looked for among the
  // live ones when it runs.
  AddRef();
  CEmptyID3TagColumnControl* self = this;
  if (calls == nullptr || !calls->Post([self, records, list] { EmptyTagMenuCall(self, records, list); })) {
    // No call will run, so the reference and the records meant for it are given back here.
    Release();
    delete records;
    return false;
  }
  return true;
}

// Runs after the click has been handled, and owns both `records` and one reference to the
// controller; every path must reach the end, where both are released.
void EmptyTagMenuCall(CEmptyID3TagColumnControl* controller, CFileInfoArray* records, CJorvoBaseListbox* list) {
  // The list went meanwhile: only the posted call holds the controller.
  const auto& live = CJorvoBaseListbox::GetLiveListboxes();
  // A count of 1 is the posted call's own reference. `list` is only compared with the live lists
  // here and must not be used before this test has passed.
  const bool listGone =
      controller->GetRefCount() <= 1 || std::find(live.begin(), live.end(), list) == live.end();
  if (!listGone && records->GetCount() > 0) {
    // Folders and playlists are replaced by their files first, so that the test for audio and the
    // count for the menu see the files themselves.
    records->ExpandFolders(nullptr);
    records->ExpandPlaylists();
    if (records->ContainsMediaClass(CFileInfo::eMediaAudio)) {
      IEmptyTagListHost* host = GetEmptyTagListHost();
      // A set menu chooser takes the place of the host's check; otherwise, without a host or in
      // another kind of list, no menu appears.
      const bool filesList = g_menuChooser.load() != nullptr || (host != nullptr && host->IsFilesContentList(list));
      if (filesList) {
        // The album lookup is offered only for more than one record, and its command has an effect
        // only with a host.
        const int command = ChooseFromMenu(records->GetCount() > 1, list->GetSafeHwnd());
        if (command == int(CEmptyID3TagColumnControl::ID_LOOKUP_ALBUM) && host != nullptr) {
          host->LookUpAlbum(list);
        } else if (command == int(CEmptyID3TagColumnControl::ID_TAGS_FROM_NAMES)) {
          CWnd* parent = list;
          if (CEmptyID3TagColumnControl::DialogRunner runner = g_dialogRunner.load())
            runner(*records, parent);
          else
            RunTagsFromFilenameDialogForEmptyTags(*records, parent);
        }
      }
    }
  }
  delete records;
  // Comes last: if the list has let the controller go meanwhile, this is the final reference.
  controller->Release();
}

// Null brings back the real menu, as the pointer is read anew at each call.
void CEmptyID3TagColumnControl::SetMenuChooser(MenuChooser chooser) { g_menuChooser = chooser; }
void CEmptyID3TagColumnControl::SetDialogRunner(DialogRunner runner) { g_dialogRunner = runner; }
