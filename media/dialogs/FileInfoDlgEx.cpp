/*
 * Runs the properties dialog for one file, one folder or a selection: a name and a folder field
 * above a tab strip whose pages edit the record. Show prepares the record, creates the window and
 * has LoadFileInfo fill the fields, and BuildTabs then decides which tabs exist and shows one
 * page. The page windows are created together, and the parameter of a tab item, not its position,
 * links it to its page. Buttons and page keys end the dialog through EndWith with a command id.
 * TakeValues reads the fields and pages, refuses an unusable name or folder, and only then changes
 * the record.
 */
#include "media/dialogs/FileInfoDlgEx.h"

#include <algorithm>
#include <atomic>
#include <cwchar>
#include <cwctype>
#include <iterator>
#include <mutex>
#include <string>

#include "appgui/TabCtrl.h"
#include "media/FileInfo.h"
#include "media/FileInfoArray.h"
#include "media/dialogs/CommonFileInfoPage.h"
#include "media/dialogs/ID3ExInfoPages.h"
#include "media/dialogs/ImageInfoPage.h"
#include "media/dialogs/MultiInfoPage.h"
#include "platform/shlwapi/Shlwapi.h"
#include "platform/win32/resources/ResourceBuilders.h"
#include "platform/win32/resources/Resources.h"
#include "platform/win32/resources/StringTable.h"
#include "skin/controls/Edit.h"

namespace res = sonvera::win32::res;

namespace {

enum : UINT {
  kStrContents = 62415,         // "Inhalte"
  kStrExtension1 = 59745,       // "ID3-Erweiterung"
  kStrExtension2 = 59746,       // "ID3-Erweiterung"
  kStrGeneral = 62419,          // "Allgemein"
  kStrFilesAndFolders = 62418,  // "%i Dateien, %i Ordner"
  kStrBadFileName = 60988,      // our own text
  kStrBadFolder = 60990,        // our own text
};

const sonvera::win32::StringResource kStrings[] = {
    {kStrContents, L"Inhalte"},
    {kStrExtension1, L"ID3-Erweiterung"},
    {kStrExtension2, L"ID3-Erweiterung"},
    {kStrGeneral, L"Allgemein"},
    {kStrFilesAndFolders, L"%i Dateien, %i Ordner"},
    {kStrBadFileName,
     L"Der Name ist als Dateiname nicht m\u00f6glich. Er darf nicht leer sein, nicht \".\" oder \"..\" lauten, "
     L"nicht auf Punkt oder Leerzeichen enden und keines der Zeichen \\ / : * ? \" < > | enthalten. Die Datei "
     L"beh\u00e4lt ihren Namen."},
    {kStrBadFolder,
     L"Der Ordner ist kein vollst\u00e4ndiger Pfad. Er muss mit einem Laufwerk (\"C:\\\") oder einer Freigabe "
     L"(\"\\\\Server\\\") beginnen und darf keines der Zeichen * ? \" < > | enthalten. Die Datei bleibt in ihrem "
     L"Ordner."},
};

// Whether `name` is one file name the file system takes: not empty, not
// "." or "..", no separator, none of the characters a Windows file system
// refuses, no trailing dot or blank, not a device name.
bool IsUsableFileName(const std::wstring& name) {
  if (name.empty() || name == L"." || name == L".." || name.size() > 255) return false;
  for (wchar_t c : name)
    if (c < 0x20 || std::wcschr(L"\\/:*?\"<>|", c) != nullptr) return false;
  if (name.back() == L'.' || name.back() == L' ') return false;
  // A device name stays reserved with an extension or blanks behind it: "con.txt" and "CON .txt"
  // both come down to the stem "CON" and are refused.
  std::wstring stem = name.substr(0, name.find(L'.'));
  while (!stem.empty() && stem.back() == L' ') stem.pop_back();
  for (wchar_t& c : stem) c = static_cast<wchar_t>(std::towupper(c));
  for (const wchar_t* device : {L"CON", L"PRN", L"AUX", L"NUL"})
    if (stem == device) return false;
  // Refuses COM1 to COM9 and LPT1 to LPT9. The stem must have exactly four characters, so "COM10"
  // or "COMET" passes.
  if (stem.size() == 4 && (stem.compare(0, 3, L"COM") == 0 || stem.compare(0, 3, L"LPT") == 0) && stem[3] >= L'1' &&
      stem[3] <= L'9')
    return false;
  return true;
}

// Whether `folder` names a folder by a full path: a drive ("C:\") or a
// share ("\\Server\") first, no character a Windows path refuses. A
// relative folder (an emptied field among them) would move the file into
// whatever the working folder is.
bool IsUsableFolder(const std::wstring& folder) {
  // The separator after the colon is required: "C:Music" is relative to the current folder of
  // drive C and fails here.
  const bool drive = folder.size() >= 3 && std::iswalpha(folder[0]) && folder[1] == L':' &&
                     (folder[2] == L'\\' || folder[2] == L'/');
  const bool share = folder.size() >= 3 && (folder[0] == L'\\' || folder[0] == L'/') &&
                     (folder[1] == L'\\' || folder[1] == L'/') && folder[2] != L'\\' && folder[2] != L'/';
  if (!drive && !share) return false;
  // A colon is taken only at index 1, behind the drive letter, so "C:\a:b" fails. The question
  // mark also keeps out paths with the "\\?\" prefix.
  for (size_t i = 0; i < folder.size(); ++i) {
    const wchar_t c = folder[i];
    if (c < 0x20 || std::wcschr(L"*?\"<>|", c) != nullptr || (c == L':' && i != 1)) return false;
  }
  return true;
}

// Counts the dialog objects that exist, not the visible windows: the constructor adds one and the
// destructor takes it away. Being atomic, it can be read through IsAnyOpen from another thread.
std::atomic<int> g_openDialogs{0};

// Called from the constructor, so that the template is there before Show creates the window and
// the strings before LoadText asks for them. The once flag lets later dialogs skip the work.
void RegisterResources() {
  static std::once_flag once;
  std::call_once(once, [] {
    sonvera::win32::RegisterMissingStrings(nullptr, std::data(kStrings), std::size(kStrings));
    using D = CFileInfoDlgEx;
    constexpr auto& Item = res::ChildControl;
    res::Dialog d;
    d.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
    d.cx = 285;
    d.cy = 300;
    d.title = L"Eigenschaften von ...";
    d.font = res::DialogFont{8, L"MS Sans Serif", 0, 0, 1};
    d.items = {
        Item(D::IDC_INFO_ICON, L"Static", L"", SS_ICON | WS_VISIBLE, 7, 7, 20, 20),
        Item(D::IDC_FILENAME, L"Edit", L"", ES_LEFT | ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP | WS_VISIBLE, 35, 7, 243,
             14),
        Item(D::IDC_PATH, L"Edit", L"", ES_LEFT | ES_MULTILINE | WS_BORDER | WS_TABSTOP | WS_VISIBLE, 35, 24, 243, 20),
        Item(D::IDC_TAB, L"SysTabControl32", L"", TCS_OWNERDRAWFIXED | WS_CLIPSIBLINGS | WS_TABSTOP | WS_VISIBLE, 4, 48, 277, 226),
        Item(D::IDC_PREV_FILE, L"Button", L"<< Vorheriger", BS_PUSHBUTTON | WS_TABSTOP | WS_VISIBLE, 4, 280, 55, 14),
        Item(D::IDC_NEXT_FILE, L"Button", L"N\u00e4chster >>", BS_PUSHBUTTON | WS_TABSTOP | WS_VISIBLE, 62, 280, 55,
             14),
        Item(IDOK, L"Button", L"OK", BS_DEFPUSHBUTTON | WS_TABSTOP | WS_VISIBLE, 170, 280, 50, 14),
        Item(IDCANCEL, L"Button", L"Abbrechen", BS_PUSHBUTTON | WS_TABSTOP | WS_VISIBLE, 228, 280, 50, 14),
    };
    sonvera::win32::RegisterResource(nullptr, RT_DIALOG, MAKEINTRESOURCEW(D::IDD), 0, res::BuildDialogTemplate(d));
  });
}

CString LoadText(UINT id) {
  CString text;
  text.LoadString(id);
  return text;
}

// Root and directory of a path: everything up to its last separator.
std::wstring FolderOf(const std::wstring& path) {
  // "C:\Music\a.mp3" gives "C:\Music\", with the separator kept so that a name can be appended
  // directly. A path without a separator gives an empty text.
  const size_t slash = path.find_last_of(L"\\/");
  return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash + 1);
}

// Stops at three characters so that the root "C:\" keeps its backslash; "C:" alone would mean the
// current folder of that drive.
std::wstring WithoutTrailingSeparator(std::wstring path) {
  while (path.size() > 3 && (path.back() == L'\\' || path.back() == L'/')) path.pop_back();
  return path;
}

// Compares character by character, which works only for equal lengths, hence the size test first.
// Two empty texts are the same.
bool SameTextIgnoringCase(const OvOSAL::OvString& a, const OvOSAL::OvString& b) {
  std::wstring x = static_cast<const wchar_t*>(a), y = static_cast<const wchar_t*>(b);
  if (x.size() != y.size()) return false;
  for (size_t i = 0; i < x.size(); ++i)
    if (std::towlower(x[i]) != std::towlower(y[i])) return false;
  return true;
}

}  // namespace

BEGIN_MESSAGE_MAP(CFileInfoDlgEx, CFilePropertiesBase)
  ON_MESSAGE(CFileProperties::kTrapMessage, OnTrapMessage)
END_MESSAGE_MAP()

CFileInfoDlgEx::CFileInfoDlgEx(CFileInfo* record, UINT dialogId, CWnd* parent)
    : CFilePropertiesBase(dialogId, parent),
      m_pTab(std::make_unique<CJorvoTabCtrl>()),
      m_pNameEdit(std::make_unique<COV_Edit>()),
      m_pPathEdit(std::make_unique<COV_Edit>()),
      m_pImagePage(std::make_unique<CImageInfoPage>()),
      m_pID3Page(std::make_unique<CID3InfoPage>()),
      m_pCommonPage(std::make_unique<CCommonFileInfoPage>()),
      m_pMultiPage(std::make_unique<CMultiInfoPage>(nullptr, CMultiInfoPage::IDD)),
      m_pEx1Page(std::make_unique<CID3Ex1InfoPage>(nullptr, CID3Ex1InfoPage::IDD)),
      m_pEx2Page(std::make_unique<CID3Ex2InfoPage>(nullptr, CID3Ex2InfoPage::IDD)) {
  // Comes before anything that needs the template or the strings, such as the format text
  // LoadFileInfo uses for a selection.
  RegisterResources();
  ++g_openDialogs;
  SetHelpTopicName(L"FileInfoEx");
  // No window exists yet, so this sets only the state and the two field texts. OnInitDialog builds
  // the tabs for this record later.
  if (record != nullptr) LoadFileInfo(record, nullptr);
}

CFileInfoDlgEx::~CFileInfoDlgEx() { --g_openDialogs; }

bool CFileInfoDlgEx::IsAnyOpen() { return g_openDialogs.load() > 0; }

// Tells the replace buttons of the pages from other commands. OnCommand ends the dialog on them as
// it does on OK, so a new replace button has to be listed here to do the same.
bool CFileInfoDlgEx::IsReplaceCommand(UINT code) {
  static constexpr UINT kReplaceCommands[] = {
      CMultiInfoPage::IDC_ALL_ARTIST,  CMultiInfoPage::IDC_ALL_ALBUM,
      CMultiInfoPage::IDC_ALL_GENRE,   CMultiInfoPage::IDC_ALL_COMMENT,
      CMultiInfoPage::IDC_ALL_YEAR,    CImageInfoPage::IDC_ALL_DATE,
      CInfoPageWithCategoryListbox::IDC_REPLACE_CATEGORIES, CRatingDlgHandler::IDC_REPLACE_RATING,
      CMultiInfoPage::IDC_ALL_PICTURE,
  };
  return std::find(std::begin(kReplaceCommands), std::end(kReplaceCommands), code) != std::end(kReplaceCommands);
}

// Ties the control names of the layout to their ids. Only the two edit fields bring a control
// object along; the dialog keeps ownership of both through its unique pointers.
void CFileInfoDlgEx::MapLayoutControls() {
  RegisterControl(L"IDC_INFO_ICON", IDC_INFO_ICON, nullptr, nullptr);
  RegisterControl(L"IDC_FILENAME", IDC_FILENAME, m_pNameEdit.get(), nullptr);
  RegisterControl(L"IDC_PATH", IDC_PATH, m_pPathEdit.get(), nullptr);
  RegisterControl(L"IDC_TAB", IDC_TAB, nullptr, nullptr);
  RegisterControl(L"IDC_PREV_FILE", IDC_PREV_FILE, nullptr, nullptr);
  RegisterControl(L"IDC_NEXT_FILE", IDC_NEXT_FILE, nullptr, nullptr);
  RegisterControl(L"IDOK", IDOK, nullptr, nullptr);
  RegisterControl(L"IDCANCEL", IDCANCEL, nullptr, nullptr);
}

// The pointer stays owned by the dialog. The result is null for eTabNone and unknown values but
// never for the six tabs named here, which is why the loops over them use it unchecked.
CSubPageBase* CFileInfoDlgEx::GetPage(int tab) const {
  switch (tab) {
    case eTabImage: return m_pImagePage.get();
    case eTabID3: return m_pID3Page.get();
    case eTabCommon: return m_pCommonPage.get();
    case eTabMulti: return m_pMultiPage.get();
    case eTabEx1: return m_pEx1Page.get();
    case eTabEx2: return m_pEx2Page.get();
    default: return nullptr;
  }
}

BOOL CFileInfoDlgEx::OnInitDialog() {
  CFilePropertiesBase::OnInitDialog();
  HWND dialog = GetSafeHwnd();
  // The strip has to be subclassed before BuildTabs runs, which returns at once without it. The
  // handle test keeps an already attached strip from being subclassed a second time.
  if (HWND tab = ::GetDlgItem(dialog, IDC_TAB); tab != nullptr && m_pTab->GetSafeHwnd() == nullptr) {
    m_pTab->SubclassWindow(tab);
    m_pTab->LoadSkin(L"JorvoTabCtrl.ini");
  }
  BuildTabs();
  m_trap.SetReceiver(dialog, CFileProperties::kTrapMessage);
  // The trap watches the two fields of the dialog itself, so that Page Up and Page Down pressed in
  // them reach OnTrapMessage and change the file.
  for (UINT id : {IDC_FILENAME, IDC_PATH})
    if (HWND field = ::GetDlgItem(dialog, static_cast<int>(id))) m_trap.Attach(field);
  UpdateData(FALSE);
  return TRUE;
}

void CFileInfoDlgEx::DoDataExchange(CDataExchange* pDX) {
  CFilePropertiesBase::DoDataExchange(pDX);
  DDX_Text(pDX, IDC_FILENAME, m_strName);
  DDX_Text(pDX, IDC_PATH, m_strFolder);
}

// A region or a virtual record has no file name of its own to edit here. No record at all counts
// as not read-only, so callers deal with null themselves.
bool CFileInfoDlgEx::IsReadOnlyRecord() const {
  return m_pCurrent != nullptr && (m_pCurrent->IsRegion() || m_pCurrent->IsVirtual());
}

// Makes `record` the current one and resets the change flags. `list` is the selection it stands
// for, or null for a single file or folder. Both pointers are kept, not copied, so the objects
// must live as long as the dialog works on them.
void CFileInfoDlgEx::LoadFileInfo(CFileInfo* record, CFileInfoArray* list) {
  m_bChanged = 0;
  m_bMultiMode = 0;
  m_bModified = 0;
  m_pCurrent = record;
  m_pList = list;
  if (record == nullptr) {
    m_strName.Empty();
    m_strFolder.Empty();
    return;
  }
  const std::wstring path = static_cast<const wchar_t*>(record->GetPath());
  if (list != nullptr) {
    int folders = 0, files = 0;
    // `same` holds while the audio records share one album. "Blue" and "blue" agree, but a single
    // audio record without an album breaks it. Other media are skipped, so a selection without
    // audio leaves it true.
    bool same = true, first = true;
    OvOSAL::OvString album;
    for (int i = 0; i < list->GetCount(); ++i) {
      const CFileInfo* r = list->GetAt(i);
      if (r == nullptr) continue;
      if (r->GetFileType() == CFileInfo::eTypeFolder)
        ++folders;
      else
        ++files;
      if (r->GetMediaClass() != CFileInfo::eMediaAudio) continue;
      if (!r->HasAlbum() || r->GetAlbum().IsEmpty()) {
        same = false;
      } else if (first) {
        album = r->GetAlbum();
        first = false;
      } else if (!SameTextIgnoringCase(album, r->GetAlbum())) {
        same = false;
      }
    }
    m_bSameAlbum = same ? 1 : 0;
    // The order of the arguments follows the format text: three files and one folder give "3
    // Dateien, 1 Ordner".
    m_strName.Format(kStrFilesAndFolders, files, folders);
    // A list with one file and no folder is still treated as a single file. A folder in the list
    // is enough for multi mode, as it stands for more than itself.
    m_bMultiMode = (folders > 0 || files > 1) ? 1 : 0;
    m_strFolder = FolderOf(path).c_str();
  } else if (record->IsFolder()) {
    // The trailing separator has to go first, or the name after the last one would be empty.
    // "C:\Music\Jazz\" gives the name "Jazz" and the folder "C:\Music\".
    const std::wstring folder = WithoutTrailingSeparator(path);
    const size_t slash = folder.find_last_of(L"\\/");
    m_strName = (slash == std::wstring::npos ? folder : folder.substr(slash + 1)).c_str();
    m_strFolder = FolderOf(folder).c_str();
  } else {
    const size_t slash = path.find_last_of(L"\\/");
    m_strName = (slash == std::wstring::npos ? path : path.substr(slash + 1)).c_str();
    m_strFolder = FolderOf(path).c_str();
  }
  // TakeValues compares the fields with these two texts to see whether the user changed them, so
  // they are taken after every branch that sets the fields.
  m_strLoadedName = m_strName;
  m_strLoadedFolder = m_strFolder;
  if (GetSafeHwnd() == nullptr) return;
  // Must follow the setting of m_bMultiMode, which decides the tabs, and come before the pages get
  // the record, because it creates their windows.
  BuildTabs();
  if (record->GetMediaClass() == CFileInfo::eMediaPicture) {
    m_pImagePage->SetFileInfo(record);
  } else if (m_bMultiMode) {
    // `list` cannot be null here: m_bMultiMode is cleared at the top and set only where a list was
    // given.
    m_pMultiPage->SetSelection(m_bSameAlbum != 0, *list);
    m_pMultiPage->SetFileInfo(record);
  } else {
    m_pID3Page->SetFileInfo(record);
    m_pEx1Page->SetFileInfo(record);
    m_pEx2Page->SetFileInfo(record);
  }
  m_pCommonPage->SetSelection(record, m_bMultiMode ? list : nullptr);
  if (HWND name = ::GetDlgItem(GetSafeHwnd(), IDC_FILENAME)) ::EnableWindow(name, IsReadOnlyRecord() ? FALSE : TRUE);
  if (IsReadOnlyRecord()) m_bPagesEditable = 0;
  m_pImagePage->EnableReplaceButtons(m_bPagesEditable != 0);
  m_pID3Page->EnableReplaceButtons(m_bPagesEditable != 0);
  m_pMultiPage->EnableReplaceButtons(m_bPagesEditable != 0);
  // Previous and next make sense only for a single file, so a selection hides them even where
  // navigation is allowed.
  ShowNavigationButtons(!m_bMultiMode && m_bNavigationAllowed);
  UpdateData(FALSE);
}

// Can be called for every record: a page window is created only once, while its owner and
// notification message are set again each time.
void CFileInfoDlgEx::CreatePages() {
  for (int tab : {eTabImage, eTabID3, eTabCommon, eTabMulti, eTabEx1, eTabEx2}) {
    CSubPageBase* page = GetPage(tab);
    if (page->GetSafeHwnd() == nullptr) page->Create(page->GetDialogId(), this);
    page->SetOwnerWindow(GetSafeHwnd());
    page->SetOwnerNotification(kPageOwnerNotification);
  }
}

// The pages are children of the dialog and not of the strip, so the strip's rectangle is mapped
// from screen to dialog coordinates before AdjustRect reduces it to the area below the tabs.
// HWND_TOP puts the pages above the strip, which would otherwise cover them.
void CFileInfoDlgEx::PlacePages() {
  if (m_pTab->GetSafeHwnd() == nullptr) return;
  RECT area{};
  ::GetWindowRect(m_pTab->GetSafeHwnd(), &area);
  ::MapWindowPoints(nullptr, GetSafeHwnd(), reinterpret_cast<POINT*>(&area), 2);
  m_pTab->AdjustRect(FALSE, &area);
  for (int tab : {eTabImage, eTabID3, eTabCommon, eTabMulti, eTabEx1, eTabEx2})
    if (CSubPageBase* page = GetPage(tab); page->GetSafeHwnd() != nullptr)
      ::SetWindowPos(page->GetSafeHwnd(), HWND_TOP, area.left, area.top, area.right - area.left,
                     area.bottom - area.top, SWP_NOACTIVATE);
}

// Positions shift as tabs come and go, so a tab is looked up by the parameter stored with it. The
// result is -1 when the record has no such tab or the strip does not exist yet.
int CFileInfoDlgEx::FindTab(int tab) const {
  if (m_pTab->GetSafeHwnd() == nullptr) return -1;
  for (int i = 0; i < m_pTab->GetItemCount(); ++i) {
    TCITEMW item{};
    item.mask = TCIF_PARAM;
    if (m_pTab->GetItem(i, &item) && static_cast<int>(item.lParam) == tab) return i;
  }
  return -1;
}

std::vector<int> CFileInfoDlgEx::GetTabs() const {
  std::vector<int> tabs;
  if (m_pTab->GetSafeHwnd() == nullptr) return tabs;
  for (int i = 0; i < m_pTab->GetItemCount(); ++i) {
    TCITEMW item{};
    item.mask = TCIF_PARAM;
    if (m_pTab->GetItem(i, &item)) tabs.push_back(static_cast<int>(item.lParam));
  }
  return tabs;
}

// An absent tab gives an empty text. The buffer takes 63 characters and the null; a longer text is
// cut.
CString CFileInfoDlgEx::GetTabText(int tab) const {
  const int at = FindTab(tab);
  if (at < 0) return CString();
  wchar_t text[64] = {};
  TCITEMW item{};
  item.mask = TCIF_TEXT;
  item.pszText = text;
  item.cchTextMax = 64;
  m_pTab->GetItem(at, &item);
  return CString(text);
}

// Brings the strip in line with the current record: tabs that no longer fit are deleted, kept ones
// get their text again and missing ones are inserted. Tabs are not rebuilt from nothing, so
// calling it again for the same record changes nothing on the strip.
void CFileInfoDlgEx::BuildTabs() {
  if (GetSafeHwnd() == nullptr || m_pTab->GetSafeHwnd() == nullptr || m_pCurrent == nullptr) return;
  CreatePages();
  const CFileInfo& r = *m_pCurrent;
  const bool picture = r.GetMediaClass() == CFileInfo::eMediaPicture;
  // The extension pages are only for a whole MP3 file: one that is a region, or that is divided
  // into regions, does not get them.
  const bool plainMp3 = !m_bMultiMode && r.GetFileType() == CFileInfo::eTypeMp3 &&
                        (r.GetKindFlags() & (CFileInfo::eKindRegion | CFileInfo::eKindHasRegions)) == 0;
  struct Want {
    int tab;
    bool present;
    UINT text;
  } wants[] = {
      {eTabImage, picture, kStrContents},
      {eTabID3, !picture && !m_bMultiMode && !r.IsFolder(), kStrContents},
      {eTabCommon, true, kStrGeneral},
      {eTabMulti, !picture && m_bMultiMode, kStrContents},
      {eTabEx1, !picture && plainMp3, kStrExtension1},
      {eTabEx2, !picture && plainMp3, kStrExtension2},
  };
  for (const Want& w : wants) {
    const int at = FindTab(w.tab);
    CString text = LoadText(w.text);
    if (!w.present) {
      if (at >= 0) m_pTab->DeleteItem(at);
      continue;
    }
    TCITEMW item{};
    item.mask = TCIF_TEXT | TCIF_PARAM;
    // The structure wants a writable pointer, but setting or inserting an item only reads the
    // text. `text` has to live until that call is done.
    item.pszText = const_cast<LPWSTR>(static_cast<LPCWSTR>(text));
    item.lParam = w.tab;
    if (at >= 0) {
      m_pTab->SetItem(at, &item);
      continue;
    }
    // After the last tab with a smaller parameter.
    int insertAt = 0;
    // Keeps the strip sorted by parameter whatever was there before. With parameters 2 and 6 on
    // the strip, a new 4 goes to position 1, between them.
    const std::vector<int> tabs = GetTabs();
    for (size_t i = 0; i < tabs.size(); ++i)
      if (tabs[i] < w.tab) insertAt = static_cast<int>(i) + 1;
    m_pTab->InsertItem(insertAt, &item);
  }
  PlacePages();
  // The tab to select: a previous "Allgemein" stays, an extension page
  // stays when the record has it, anything else gives the default.
  const int fallback = picture ? eTabImage : r.GetMediaClass() != CFileInfo::eMediaOther ? eTabID3 : eTabNone;
  int wanted = fallback;
  if (m_nSelectedTab == eTabCommon)
    wanted = eTabCommon;
  else if ((m_nSelectedTab == eTabEx1 || m_nSelectedTab == eTabEx2) && FindTab(m_nSelectedTab) >= 0)
    wanted = m_nSelectedTab;
  // In multi mode the contents tab is eTabMulti and eTabID3 has been removed, so the default is
  // redirected to the tab that exists.
  if (wanted == eTabID3 && m_bMultiMode) wanted = eTabMulti;
  // When the wanted tab is not on the strip, as with eTabNone, the strip's own selection stands
  // and ShowSelectedPage follows it.
  if (const int at = FindTab(wanted); at >= 0) m_pTab->SetCurSel(at);
  ShowSelectedPage();
}

void CFileInfoDlgEx::SelectTab(int tab) {
  if (const int at = FindTab(tab); at >= 0) {
    m_pTab->SetCurSel(at);
    ShowSelectedPage();
  }
}

// The strip is the source of truth: m_nSelectedTab is read back from it, and with nothing selected
// it becomes eTabNone and every page is hidden. Setting the selection from code sends no
// TCN_SELCHANGE, so BuildTabs and SelectTab call this themselves.
void CFileInfoDlgEx::ShowSelectedPage() {
  const int at = m_pTab->GetSafeHwnd() != nullptr ? m_pTab->GetCurSel() : -1;
  m_nSelectedTab = eTabNone;
  if (at >= 0) {
    TCITEMW item{};
    item.mask = TCIF_PARAM;
    if (m_pTab->GetItem(at, &item)) m_nSelectedTab = static_cast<int>(item.lParam);
  }
  for (int tab : {eTabImage, eTabID3, eTabCommon, eTabMulti, eTabEx1, eTabEx2})
    if (CSubPageBase* page = GetPage(tab); page->GetSafeHwnd() != nullptr)
      page->ShowWindow(tab == m_nSelectedTab ? SW_SHOW : SW_HIDE);
}

BOOL CFileInfoDlgEx::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  const auto* header = reinterpret_cast<const NMHDR*>(lParam);
  if (header != nullptr && header->idFrom == IDC_TAB && header->code == TCN_SELCHANGE) {
    ShowSelectedPage();
    if (pResult != nullptr) *pResult = 0;
    return TRUE;
  }
  return CFilePropertiesBase::OnNotify(wParam, lParam, pResult);
}

// Shows the dialog modally and returns the result of RunModal. For a selection of more than one
// entry `record` is rewritten to stand for all of them, so it must not be a record whose path is
// still needed.
int CFileInfoDlgEx::Show(CFileInfo* record, CWnd* owner, CFileInfoArray* list) {
  if (record != nullptr && list != nullptr && list->GetCount() > 1) {
    SetHelpId(CMultiInfoPage::IDD);
    std::wstring common = static_cast<const wchar_t*>(record->GetPath());
    for (int i = 0; i < list->GetCount(); ++i) {
      const CFileInfo* r = list->GetAt(i);
      if (r == nullptr || r->GetMediaClass() == record->GetMediaClass()) continue;
      record->SetFileType(CFileInfo::eTypeNone);
      const std::wstring other = static_cast<const wchar_t*>(r->GetPath());
      // Shortens the path to the part both share. "C:\Music\cover.mp3" and "C:\Music\cover.jpg"
      // leave "C:\Music\cover."; the rest of a name does no harm, as LoadFileInfo cuts back to the
      // last separator.
      size_t n = 0;
      while (n < common.size() && n < other.size() && common[n] == other[n]) ++n;
      common.resize(n);
    }
    record->SetPathString(OvOSAL::OvString(common.c_str()));
    if (record->GetMediaClass() != CFileInfo::eMediaOther)
      for (int i = 0; i < list->GetCount(); ++i)
        if (const CFileInfo* r = list->GetAt(i)) record->KeepCommonValues(*r);
  } else {
    SetHelpId(CSubPageBase::kHelpId);
  }
  // An existing window is used again. If none can be created, the caller sees the same result as
  // after a cancel.
  if (GetSafeHwnd() == nullptr && !Create(IDD, owner)) return IDCANCEL;
  // Comes after Create, because without a window LoadFileInfo returns before it fills the pages.
  LoadFileInfo(record, list);
  UpdateData(FALSE);
  return RunModal(owner);
}

// Writes the page values into `record`, which may be another one than the current record; the mode
// and the media class choose the page. A null or virtual record is refused. The metadata source
// becomes the user only when a page reports a change, so storing untouched values leaves it as it
// was.
BOOL CFileInfoDlgEx::ApplyToFileInfo(CFileInfo* record, UINT command) {
  if (record == nullptr || record->IsVirtual()) return FALSE;
  if (record->GetMediaClass() == CFileInfo::eMediaPicture)
    return m_pImagePage->ApplyToFileInfo(record, command);
  if (m_bMultiMode) {
    const int result = m_pMultiPage->ApplyToFileInfo(record, command);
    if (m_pMultiPage->IsChanged()) record->SetMetaDataSource(CContentInfo::kMetaDataSourceUser);
    return result;
  }
  const int result = m_pID3Page->ApplyToFileInfo(record, command);
  // The ID3 page decides: when it applies nothing, the two extension pages are not asked either.
  if (result == 0) return FALSE;
  m_pEx1Page->ApplyToFileInfo(record, command);
  m_pEx2Page->ApplyToFileInfo(record, command);
  if (m_pID3Page->IsChanged() || m_pEx1Page->IsChanged() || m_pEx2Page->IsChanged()) record->SetMetaDataSource(CContentInfo::kMetaDataSourceUser);
  return result;
}

// Moves the user's input into the record. False means that a field could not be read or was
// refused, and the record is then unchanged, because every check comes before ApplyToFileInfo.
bool CFileInfoDlgEx::TakeValues(UINT command) {
  if (GetSafeHwnd() != nullptr && !UpdateData(TRUE)) return false;
  for (int tab : {eTabImage, eTabID3, eTabCommon, eTabMulti, eTabEx1, eTabEx2})
    if (CSubPageBase* page = GetPage(tab); page->GetSafeHwnd() != nullptr && !page->UpdateData(TRUE)) return false;
  if (m_pCurrent == nullptr) return true;
  // A name that cannot be one file name, or a folder that is no full
  // path, is refused before anything is taken: the dialog stays open on it
  // and the record keeps every field.
  const bool editable = !IsReadOnlyRecord() && !m_bMultiMode;
  // Only an edited name is checked. A file whose existing name would fail the test can still have
  // its other values stored.
  const bool nameChanged = editable && m_strName != m_strLoadedName;
  const bool folderChanged = editable && m_strFolder != m_strLoadedFolder;
  const bool renaming = nameChanged || folderChanged;
  if (nameChanged && !IsUsableFileName(static_cast<LPCWSTR>(m_strName))) {
    RefuseField(kStrBadFileName, m_pNameEdit.get());
    return false;
  }
  // The folder is checked even if only the name was edited, since the new path is built from both
  // fields.
  if (renaming && !IsUsableFolder(static_cast<LPCWSTR>(m_strFolder))) {
    RefuseField(kStrBadFolder, m_pPathEdit.get());
    return false;
  }
  ApplyToFileInfo(m_pCurrent, command);
  if (renaming) {
    std::wstring path = static_cast<LPCWSTR>(m_strFolder);
    if (!path.empty() && path.back() != L'\\') path += L'\\';
    // A folder record's path ends with a backslash, and it has no extension to restore.
    if (m_pCurrent->IsFolder()) {
      path += static_cast<LPCWSTR>(m_strName);
      path += L'\\';
    } else {
      // The name with the record's own extension put back.
      const std::wstring current = static_cast<const wchar_t*>(m_pCurrent->GetPath());
      // The type of the file must not change with its name: for "a.mp3" both "Live" and "Live.wav"
      // become "Live.mp3".
      const std::wstring extension = ::PathFindExtensionW(current.c_str());
      // PathRenameExtensionW works in place and may lengthen the name, so the buffer has room for
      // the extension and the terminating null.
      std::vector<wchar_t> name(static_cast<size_t>(m_strName.GetLength()) + extension.size() + 8, 0);
      std::wcscpy(name.data(), static_cast<LPCWSTR>(m_strName));
      ::PathRenameExtensionW(name.data(), extension.c_str());
      path += name.data();
    }
    const std::wstring old = static_cast<const wchar_t*>(m_pCurrent->GetPath());
    // The old path of a folder may lack the closing separator the new one has just been given.
    // That difference alone is not a rename.
    const bool folderSame = m_pCurrent->IsFolder() && WithoutTrailingSeparator(old) == WithoutTrailingSeparator(path);
    if (!folderSame && path != old) {
      m_bChanged = 1;
      // Changes the path in the record only; nothing is moved on disk at this point.
      m_pCurrent->SetPathString(OvOSAL::OvString(path.c_str()));
    }
  }
  UpdateModifiedFlag();
  return true;
}

// The focus is set after the message box has closed, so the user lands in the field that has to be
// corrected.
void CFileInfoDlgEx::RefuseField(UINT message, COV_Edit* field) {
  AfxMessageBox(LoadText(message), MB_ICONEXCLAMATION);
  if (field != nullptr && field->GetSafeHwnd() != nullptr) field->SetFocus();
}

// Only ever raises the flag; LoadFileInfo clears it. After a rename it is already set and the
// pages need not be asked.
void CFileInfoDlgEx::UpdateModifiedFlag() {
  if (m_bChanged) return;
  for (CSubPageBase* page : {static_cast<CSubPageBase*>(m_pImagePage.get()), static_cast<CSubPageBase*>(m_pID3Page.get()),
                             static_cast<CSubPageBase*>(m_pEx1Page.get()), static_cast<CSubPageBase*>(m_pEx2Page.get()),
                             static_cast<CSubPageBase*>(m_pMultiPage.get()),
                             static_cast<CSubPageBase*>(m_pCommonPage.get())})
    if (page->IsChanged()) {
      m_bChanged = 1;
      return;
    }
}

void CFileInfoDlgEx::OnOK() { EndWith(IDOK); }

void CFileInfoDlgEx::OnCancel() { EndWith(IDCANCEL); }

BOOL CFileInfoDlgEx::OnCommand(WPARAM wParam, LPARAM lParam) {
  const UINT id = LOWORD(wParam), code = HIWORD(wParam);
  const bool ends = id == IDOK || id == IDCANCEL || id == IDC_PREV_FILE || id == IDC_NEXT_FILE || IsReplaceCommand(id);
  // BN_CLICKED is 0, so the commands the dialog manager sends for Enter and Escape pass this test
  // like real button clicks.
  if (code == BN_CLICKED && ends) {
    EndWith(id);
    return TRUE;
  }
  return CFilePropertiesBase::OnCommand(wParam, lParam);
}

LRESULT CFileInfoDlgEx::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_COMMAND && lParam != 0) {
    const UINT code = HIWORD(wParam);
    // Remembers the field that lost the focus. A non-zero lParam marks a notification from a
    // control, whose handle it is; menu and accelerator commands carry 0 there.
    if (code == EN_KILLFOCUS || code == CBN_KILLFOCUS) {
      m_hLastFocused = reinterpret_cast<HWND>(lParam);
      return 0;
    }
  }
  return CFilePropertiesBase::DefWindowProc(message, wParam, lParam);
}

LRESULT CFileInfoDlgEx::OnTrapMessage(WPARAM wParam, LPARAM lParam) {
  // A trap sends the message record with wParam 0; a page's Page Up or Down
  // comes with the key as wParam and the MSG as lParam.
  const auto* record = reinterpret_cast<const OvOSAL::CMsgTrap::TrapRecord*>(lParam);
  if (record == nullptr || record->message != WM_KEYDOWN) return E_FAIL;
  if (record->wParam != VK_PRIOR && record->wParam != VK_NEXT) return E_FAIL;
  // Taken before EndWith, while the focus is still in the field where the key was pressed.
  m_hLastFocused = ::GetFocus();
  EndWith(record->wParam == VK_PRIOR ? IDC_PREV_FILE : IDC_NEXT_FILE);
  // The sender is told apart by wParam once more: a page, which passes the key, gets TRUE, and a
  // trap gets 0.
  return wParam != 0 ? TRUE : 0;
}
