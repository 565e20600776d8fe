/*
 * Shows database entries whose files or folders are displaced as a tree of rows, lets the user
 * check and alter what happens to each, and applies the checked ones. OnInitDialog creates the
 * list and fills it from the scanner's volumes through AddDirItem. Each row points at a folder or
 * file record of the scanner and asks it for state and paths, so a target set by a double-click
 * shows in the row. OnOK then walks the tree and calls Apply on the checked rows, while Pump keeps
 * the window responding; m_ended and the disabled buttons hold off a second ending.
 */
#include "maintenance/DBCleanUpDlg.h"

#include <algorithm>
#include <iterator>
#include <memory>
#include <mutex>
#include <vector>

#include "appgui/FolderBrowser.h"
#include "appgui/SkinImages.h"
#include "maintenance/DatabaseHandler.h"
#include "foundation/ResString.h"
#include "platform/shell/FileInfo.h"
#include "platform/win32/commdlg/CommDlg.h"
#include "platform/win32/gdi/ImageList.h"
#include "platform/win32/resources/ResourceBuilders.h"
#include "platform/win32/resources/Resources.h"
#include "platform/win32/resources/StringTable.h"
#include "skin/controls/PeakMeter.h"
#include "skin/controls/UniButton.h"
#include "skin/treelist/TreeListView.h"

namespace res = sonvera::win32::res;
using OvOSAL::OvString;
using CDBDir = CScanDisplacedDBFiles::CDBDir;
using CDBFile = CScanDisplacedDBFiles::CDBFile;

namespace {

constexpr const wchar_t* kCaption = L"Datenbankbereinigung";

const sonvera::win32::StringResource kStrings[] = {
    {CDBCleanUpDlg::kStrColumns, L"\"\",\"Datenbankeintrag\",\"Aktion\",\"Alter Pfad\",\"Neuer Pfad\""},
    {CDBCleanUpDlg::kStrActionRemove, L"Eintrag l\u00f6schen"},
    {CDBCleanUpDlg::kStrActionRepoint, L"Pfad \u00e4ndern"},
    {CDBCleanUpDlg::kStrRemoveQuestion, L"Soll %s aus der Datenbank entfernt werden?"},
    {CDBCleanUpDlg::kStrAllFiles, L"All Files (*.*)|*.*|"},
    {CDBCleanUpDlg::kStrChooseFolder, L"W\u00e4hlen Sie einen Ordner..."},
    {CDBCleanUpDlg::kStrSure, L"Sind Sie sicher? Der Vorgang kann nicht r\u00fcckg\u00e4ngig gemacht werden!"},
};

constexpr auto& Item = res::ChildControl;

// The skin's image lists: "Checkboxes" and "Parentbuttons".
constexpr int kCheckBoxImages = 0;
constexpr int kExpandButtonImages = 1;

// Two 16 x 16 images in the list's own colours for a skin that has none:
// `paint` draws the first (`first` true) and the second one with the fill
// it is given.
template <typename Paint>
std::unique_ptr<CImageList> MakeImages(Paint paint) {
  constexpr int n = 16;
  // The ground starts in this colour and the list masks it out, so whatever `paint` leaves
  // untouched is transparent.
  constexpr COLORREF kKey = RGB(255, 0, 255);
  auto list = std::make_unique<CImageList>();
  if (!list->Create(n, n, ILC_COLOR24 | ILC_MASK, 2, 0)) return nullptr;
  HDC screen = ::GetDC(nullptr);
  HDC dc = ::CreateCompatibleDC(screen);
  for (bool first : {true, false}) {
    // Made from the screen: a new memory device context holds a monochrome bitmap, and one
    // compatible with it would be monochrome too.
    HBITMAP bitmap = ::CreateCompatibleBitmap(screen, n, n);
    HGDIOBJ old = ::SelectObject(dc, bitmap);
    auto fill = [&](int x, int y, int cx, int cy, COLORREF colour) {
      HBRUSH brush = ::CreateSolidBrush(colour);
      RECT r{x, y, x + cx, y + cy};
      ::FillRect(dc, &r, brush);
      ::DeleteObject(brush);
    };
    fill(0, 0, n, n, kKey);
    paint(first, fill);
    ::SelectObject(dc, old);
    // A bitmap can be selected into only one device context at a time, so dc has given it up
    // before the list takes it.
    CBitmap image;
    image.Attach(bitmap);
    list->Add(&image, kKey);
  }
  ::DeleteDC(dc);
  ::ReleaseDC(nullptr, screen);
  return list;
}

// Check boxes: checked first, then unchecked, as the skin's strip has them.
std::unique_ptr<CImageList> MakeCheckBoxImages(COLORREF ink, COLORREF ground) {
  return MakeImages([&](bool checked, auto& fill) {
    // The ground is two pixels smaller each way than the ink under it, which leaves a frame one
    // pixel wide.
    fill(2, 2, 12, 12, ink);
    fill(3, 3, 10, 10, ground);
    if (!checked) return;
    // A tick: down-right from (4, 7), then up-right to (12, 4).
    for (int i = 0; i < 3; ++i) fill(4 + i, 7 + i, 2, 2, ink);
    // Five blocks from (7, 8) to (11, 4); the last is two pixels wide and ends at x = 12, still
    // inside the frame.
    for (int i = 0; i < 5; ++i) fill(7 + i, 8 - i, 2, 2, ink);
  });
}

// Expand buttons: collapsed ("+") first, then expanded ("-").
std::unique_ptr<CImageList> MakeExpandButtonImages(COLORREF ink, COLORREF ground) {
  return MakeImages([&](bool collapsed, auto& fill) {
    fill(3, 3, 10, 10, ink);
    fill(4, 4, 8, 8, ground);
    fill(5, 7, 6, 2, ink);
    // Columns 7 and 8 cross the bar of rows 7 and 8 in the middle, which makes the minus a plus.
    if (collapsed) fill(7, 5, 2, 6, ink);
  });
}

// Folder and file rows share these numbers: 2 and 3 remove the entry, 4 and 5 give it a new path.
// Other states offer nothing to decide.
bool HasDecision(int state) { return state >= 2 && state <= 5; }

// One character is always left, so a lone backslash stays; 'D:\Music\' gives 'D:\Music'.
std::wstring WithoutTrailingSeparator(std::wstring path) {
  while (path.size() > 1 && path.back() == L'\\') path.pop_back();
  return path;
}

int CompareNoCase(const std::wstring& a, const std::wstring& b) {
  // NoCaseLess only tells less from not less; names that are less in neither direction count as
  // equal.
  CScanDisplacedDBFiles::NoCaseLess less;
  if (less(a, b)) return -1;
  return less(b, a) ? 1 : 0;
}

}  // namespace

// ---- the items -------------------------------------------------------------------------------

std::wstring CDBCleanUpDlg::CBaseItem::GetAction() const {
  const int state = GetState();
  if (state == 2 || state == 3) return static_cast<const wchar_t*>(Text(kStrActionRemove));
  if (state == 4 || state == 5) return static_cast<const wchar_t*>(Text(kStrActionRepoint));
  return std::wstring();
}

bool CDBCleanUpDlg::CBaseItem::ShowsCheckBox() { return HasDecision(GetState()); }

// The pointer leads into m_columnText, which the next call for this item may overwrite, so the
// caller must use it before asking for another column. Column 0 has no text.
LPCWSTR CDBCleanUpDlg::CBaseItem::GetColumnTextPtr(int column) {
  switch (column) {
    case 1: m_columnText = GetName(); break;
    case 2: m_columnText = GetAction(); break;
    case 3: m_columnText = GetOldPath(); break;
    case 4: m_columnText = GetNewPath(); break;
    default: return nullptr;
  }
  return m_columnText.c_str();
}

BOOL CDBCleanUpDlg::CBaseItem::DrawIcon(HDC dc, int left, int top, int right, int bottom, UINT, RECT* out) {
  const bool folder = IsFolder();
  // SHGFI_USEFILEATTRIBUTES makes the shell pick the icon from name and attribute alone, without
  // looking at the disk, where the old path may no longer exist.
  UINT flags = SHGFI_SYSICONINDEX | SHGFI_SMALLICON | SHGFI_USEFILEATTRIBUTES;
  if (folder && m_hElement != nullptr)
    if (auto* list = dynamic_cast<CDBCleanUpList*>(CWnd::FromHandlePermanent(m_hOwner));
        list != nullptr && list->GetView() != nullptr && list->GetView()->IsItemExpanded(this))
      flags |= SHGFI_OPENICON;
  SHFILEINFOW info{};
  const std::wstring path = WithoutTrailingSeparator(GetOldPath());
  auto images = reinterpret_cast<HIMAGELIST>(::SHGetFileInfoW(
      path.c_str(), folder ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_NORMAL, &info, sizeof(info), flags));
  if (images == nullptr) return FALSE;
  // At most 16 pixels, fewer in a tight cell and never negative: a cell 40 wide and 20 high gives
  // 16, moved in by 12 and 2.
  const int size = std::max(0, std::min({16, bottom - top, right - left}));
  const int x = left + (right - left - size) / 2, y = top + (bottom - top - size) / 2;
  const int state = GetState();
  // States 3 and 5 share their action text with 2 and 4; the half-blended icon tells the rows
  // apart.
  const UINT style = ILD_TRANSPARENT | (state == 3 || state == 5 ? ILD_BLEND50 : 0);
  ::ImageList_DrawEx(images, info.iIcon, dc, x, y, size, size, CLR_NONE, CLR_NONE, style);
  if (out != nullptr) *out = RECT{x, y, x + size, y + size};
  return TRUE;
}

std::wstring CDBCleanUpDlg::CDirItem::GetName() const {
  // A top folder shows its full path, since no row above it supplies the rest. One further down
  // shows its last part: 'D:\Music\Rock\' gives 'Rock'. The closing separator has to go first, or
  // the part behind the last backslash would be empty.
  if (m_dir->parent == nullptr) return m_dir->GetFullPath();
  const std::wstring trimmed = WithoutTrailingSeparator(m_dir->path);
  const size_t at = trimmed.rfind(L'\\');
  return at == std::wstring::npos ? trimmed : trimmed.substr(at + 1);
}

std::wstring CDBCleanUpDlg::CDirItem::GetNewPath() const {
  // Empty without a target, which OnItemDoubleClick takes as the sign to start from the old path.
  return m_dir->target != nullptr ? m_dir->target->GetFullPath() : std::wstring();
}

std::wstring CDBCleanUpDlg::CFileItem::GetNewPath() const {
  CDBFile* best = nullptr;
  // GetState hands back a best match through the pointer. It counts only in the two states that
  // give a new path, and may be null even then.
  const int state = m_file->GetState(&best);
  return (state == CDBFile::kRepoint || state == CDBFile::kRepointWithFolder) && best != nullptr
             ? best->GetFullPath()
             : std::wstring();
}

// ---- the list --------------------------------------------------------------------------------

int CDBCleanUpList::CompareItems(COV_OVTLCViewItem* a, COV_OVTLCViewItem* b, int, bool) {
  auto* first = dynamic_cast<CDBCleanUpDlg::CBaseItem*>(a);
  auto* second = dynamic_cast<CDBCleanUpDlg::CBaseItem*>(b);
  // 0 leaves rows of another type unordered. Folders stand ahead of files, and names decide within
  // each kind.
  if (first == nullptr || second == nullptr) return 0;
  if (first->IsFolder() != second->IsFolder()) return first->IsFolder() ? -1 : 1;
  return CompareNoCase(first->GetName(), second->GetName());
}

BOOL CDBCleanUpList::DrawColumn(HDC dc, const RECT& rect, int column, COV_OVTLCViewItem* item, UINT) {
  // The cells are the items' own texts; no column controller of the
  // program's file lists draws here.
  return item != nullptr ? item->DrawColumn(dc, rect, column) : FALSE;
}

void CDBCleanUpList::SortFolder(COV_OVTLCViewItem* parent) {
  if (m_pView == nullptr || m_pView->GetControl() == nullptr) return;
  // Only a null parent means the top level; a parent that has no element in the tree has no level
  // to sort.
  if (parent != nullptr && parent->m_hElement == nullptr) return;
  SortLevel(parent != nullptr ? parent->m_hElement : TLI_ROOT);
}

void CDBCleanUpList::OnItemDblClick(COV_OVTLCViewItem* item, POINT point) {
  // The base class has the click first; the dialog may then open a chooser or a question, which
  // blocks until it is answered.
  CJorvoBaseListbox::OnItemDblClick(item, point);
  if (m_pDialog != nullptr)
    if (auto* own = dynamic_cast<CDBCleanUpDlg::CBaseItem*>(item)) m_pDialog->OnItemDoubleClick(own);
}

// ---- the dialog ------------------------------------------------------------------------------

void CDBCleanUpDlg::RegisterResources() {
  // The constructor and Text both come through here; the flag makes one registration serve the
  // whole process, also when two threads arrive together.
  static std::once_flag once;
  std::call_once(once, [] {
    res::Dialog d;
    d.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | DS_MODALFRAME;
    // The sizes are dialog units and hold only until Arrange places these controls in pixels. The
    // list and the progress bar have no entry: CreateList makes the one, MapLayoutControls
    // registers the other.
    d.cx = 420;
    d.cy = 240;
    d.title = kCaption;
    d.font = res::DialogFont{8, L"MS Shell Dlg", 0, 0, 1};
    d.items = {
        Item(IDC_STATIC2, L"Static",
             L"Die Liste zeigt alle Dateien in der Datenbank, die auf ung\u00fcltige Pfade verweisen. Durch "
             L"Doppelklick k\u00f6nnen Sie den Eintr\u00e4gen einen neuen Pfad zuweisen.",
             SS_LEFT | WS_VISIBLE, 8, 22, 404, 18),
        Item(IDC_STATIC3, L"Static",
             L"Markieren Sie alle \u00c4nderungen, die Sie ausf\u00fchren wollen, mit einem H\u00e4kchen und "
             L"klicken Sie dann auf \"OK\".",
             SS_LEFT | WS_VISIBLE, 8, 42, 404, 10),
        Item(IDC_STC_LINE1, L"Static", L"", SS_ETCHEDHORZ | WS_VISIBLE, 8, 196, 404, 1),
        Item(IDC_STATIC4, L"Static", L"Markierung setzten f\u00fcr...", SS_LEFT | WS_VISIBLE, 8, 204, 90, 10),
        Item(IDC_SEL_ALL, L"Button", L"Alle", BS_PUSHBUTTON | WS_TABSTOP | WS_VISIBLE, 8, 218, 44, 14),
        Item(IDC_SEL_NO, L"Button", L"Keine", BS_PUSHBUTTON | WS_TABSTOP | WS_VISIBLE, 56, 218, 44, 14),
        Item(IDC_SEL_DELONLY, L"Button", L"Nur l\u00f6schen", BS_PUSHBUTTON | WS_TABSTOP | WS_VISIBLE, 104, 218,
             56, 14),
        Item(IDC_SELCHANGEONLY, L"Button", L"Nur \u00e4ndern", BS_PUSHBUTTON | WS_TABSTOP | WS_VISIBLE, 164, 218,
             56, 14),
        Item(IDOK, L"Button", L"OK", BS_DEFPUSHBUTTON | WS_TABSTOP | WS_VISIBLE, 308, 218, 50, 14),
        Item(IDCANCEL, L"Button", L"Abbrechen", BS_PUSHBUTTON | WS_TABSTOP | WS_VISIBLE, 362, 218, 50, 14),
    };
    sonvera::win32::RegisterResource(nullptr, RT_DIALOG, MAKEINTRESOURCEW(IDD), 0, res::BuildDialogTemplate(d));
    sonvera::win32::RegisterMissingStrings(nullptr, std::data(kStrings), std::size(kStrings));
  });
}

OvString CDBCleanUpDlg::Text(UINT id) {
  // The rows call this too, without a dialog at hand, so registration does not depend on the
  // constructor having run.
  RegisterResources();
  return LoadResString(id);
}

// `scanner` may be null; the list then stays empty and double-clicks are ignored.
CDBCleanUpDlg::CDBCleanUpDlg(CScanDisplacedDBFiles* scanner, CWnd* pParent)
    : CJorvoDlg(IDD, pParent), m_scanner(scanner) {
  RegisterResources();
  SetHelpTopicName(L"DB_CleanUp");
  CDatabaseHandler::GetInstance().EnsureOpen();
  m_pList = new CDBCleanUpList(this);
  // This reference belongs to the dialog, which gives it back in the destructor. The list's window
  // is not made until CreateList.
  m_pList->AddRef();
}

CDBCleanUpDlg::~CDBCleanUpDlg() {
  if (m_pList != nullptr) {
    // Release gives up only the dialog's own reference, so the list can outlive it; Forget
    // therefore comes first. m_pList is null before the release, so a late WM_SIZE finds no list
    // to arrange.
    m_pList->Forget();
    CDBCleanUpList* list = m_pList;
    m_pList = nullptr;
    list->Release();
  }
}

void CDBCleanUpDlg::MapLayoutControls() {
  // IDC_LIST is not among these names, as CreateList passes it to ApplyLayoutLook itself.
  RegisterControl(L"IDC_PROGRESS", IDC_PROGRESS, nullptr, this);
  RegisterControl(L"IDOK", IDOK, nullptr, this);
  RegisterControl(L"IDCANCEL", IDCANCEL, nullptr, this);
  RegisterControl(L"IDC_SEL_ALL", IDC_SEL_ALL, nullptr, this);
  RegisterControl(L"IDC_SEL_NO", IDC_SEL_NO, nullptr, this);
  RegisterControl(L"IDC_SEL_DELONLY", IDC_SEL_DELONLY, nullptr, this);
  RegisterControl(L"IDC_SELCHANGEONLY", IDC_SELCHANGEONLY, nullptr, this);
}

void CDBCleanUpDlg::CreateList() {
  RECT client{};
  ::GetClientRect(m_hWnd, &client);
  // A result other than 0 means failure. The dialog then goes on without a view, which is why
  // other methods test GetView. 10 by 10 is only a start; Arrange sets the real size.
  if (m_pList->Create(this, IDC_LIST, 0, 0, 10, 10) != 0) return;
  COV_OVTLCView* view = m_pList->GetView();
  if (view == nullptr) return;
  // A client width of 900 gives 880, and (880 - 130) / 2 = 375 for each of the two path columns;
  // the floor of 400 keeps them at 135 or more. OnInitDialog enlarges the window only after this.
  const int width = std::max<int>(400, client.right - 20);
  const int w = (width - 130) / 2;
  OvString widths;
  widths.Format(L"0,%i,%i,%i,%i", 150, 100, w, w);
  // The ids match the cases of GetColumnTextPtr and the order of the captions in kStrColumns;
  // column 0 has neither text nor width.
  view->SetColumns(L"0,1,2,3,4", static_cast<const wchar_t*>(widths), static_cast<const wchar_t*>(Text(kStrColumns)));
  m_pList->ApplyLayoutLook(*this, L"IDC_LIST");
  view->HideHeader(FALSE);
  // The skin's expand buttons, and its check boxes as the rows' state
  // icon, bottom-aligned in the view's mode.
  CSkinImageListMgr* images = CSkinImageListMgr::GetInstance();
  // Without them in the skin, images in the list's colours stand in (the
  // view keeps icons of its own made from them).
  const COLORREF ink = view->GetColor(OVTLCV_COL_TEXT), ground = view->GetColor(OVTLCV_COL_BKG);
  CImageList* buttons = images->GetImageList(kExpandButtonImages, false);
  // Holds the images drawn here until the method ends, and stays empty when the skin supplies
  // them.
  std::unique_ptr<CImageList> ownButtons;
  if (buttons == nullptr) buttons = (ownButtons = MakeExpandButtonImages(ink, ground)).get();
  if (buttons != nullptr) view->SetExpandButtonImages(TRUE, buttons);
  CImageList* boxes = images->GetImageList(kCheckBoxImages, false);
  std::unique_ptr<CImageList> ownBoxes;
  if (boxes == nullptr) boxes = (ownBoxes = MakeCheckBoxImages(ink, ground)).get();
  if (boxes != nullptr) view->SetStateIcon(1, boxes, 1, 0, 0, 2);
  m_pList->ShowWindow(SW_SHOW);
}

void CDBCleanUpDlg::Arrange() {
  RECT client{};
  ::GetClientRect(m_hWnd, &client);
  const int w = client.right, h = client.bottom;
  auto place = [&](UINT id, int x, int y, int cx, int cy) {
    // Controls that do not exist are passed over.
    if (HWND control = ::GetDlgItem(m_hWnd, static_cast<int>(id))) ::MoveWindow(control, x, y, cx, cy, TRUE);
  };
  // At 900 by 560 the button row starts at 526 and the list runs from 96 to 496.
  const int margin = 10, button = 24, bottom = h - margin - button;
  // The skin draws the dialog's name in its top left corner; each text has
  // room for two lines at the least width.
  place(IDC_STATIC2, margin, 34, w - 2 * margin, 30);
  place(IDC_STATIC3, margin, 66, w - 2 * margin, 28);
  // The list keeps at least 20 pixels of height; the 30 below it hold the line and the label.
  const int listTop = 96, listBottom = std::max(listTop + 20, bottom - 30);
  if (m_pList != nullptr && m_pList->GetSafeHwnd() != nullptr)
    ::MoveWindow(m_pList->GetViewHwnd(), margin, listTop, w - 2 * margin, listBottom - listTop, TRUE);
  place(IDC_STC_LINE1, margin, listBottom + 4, w - 2 * margin, 2);
  place(IDC_STATIC4, margin, listBottom + 8, 200, 16);
  // The bar lies in the same row as the four selection buttons, so OnOK hides them before it shows
  // the bar. The 200 pixels left free are for OK and Cancel, which start at w - 196.
  place(IDC_PROGRESS, margin, bottom + 6, std::max(40, w - 2 * margin - 200), 12);
  // The buttons start at 10, 76, 142 and 238, each one behind the last by its width and a gap of
  // 6.
  int x = margin;
  for (auto [id, cx] : {std::pair<UINT, int>{IDC_SEL_ALL, 60}, {IDC_SEL_NO, 60}, {IDC_SEL_DELONLY, 90},
                        {IDC_SELCHANGEONLY, 90}}) {
    place(id, x, bottom, cx, button);
    x += cx + 6;
  }
  place(IDCANCEL, w - margin - 90, bottom, 90, button);
  place(IDOK, w - margin - 186, bottom, 90, button);
}

BOOL CDBCleanUpDlg::OnInitDialog() {
  CJorvoDlg::OnInitDialog();
  for (UINT id : {UINT(IDOK), UINT(IDCANCEL), UINT(IDC_SEL_ALL), UINT(IDC_SEL_NO), UINT(IDC_SEL_DELONLY),
                  UINT(IDC_SELCHANGEONLY)})
    if (COV_UniButton* button = GetUniButton(id); button != nullptr && button->GetSafeHwnd() != nullptr)
      button->ModifyOptionFlags(OVB_HANDLE_SHORTCUTS, 0, false);
  if (COV_PeakMeterCtrl* bar = GetPeakMeterCtrl(IDC_PROGRESS)) bar->SetLevelOffset(100);
  ShowControl(IDC_PROGRESS, false);
  CreateList();
  // Grows the window to 900 by 560 where it is smaller. The call to Arrange after it is still
  // needed, as no WM_SIZE comes when the size stays the same.
  RECT window{};
  ::GetWindowRect(m_hWnd, &window);
  ::MoveWindow(m_hWnd, window.left, window.top, std::max<int>(900, window.right - window.left),
               std::max<int>(560, window.bottom - window.top), TRUE);
  Arrange();
  if (m_scanner != nullptr)
    for (auto& [volume, top] : *m_scanner) AddDirItem(top.get(), nullptr);
  m_pList->SortFolder(nullptr);
  // Has to wait until all rows are in, since it marks only those it finds.
  Select(Selection::All);
  if (m_pList->GetSafeHwnd() != nullptr)
    if (HWND view = m_pList->GetViewHwnd()) ::SetFocus(view);
  // FALSE, because the focus is set here and Windows must not move it to the first control.
  return FALSE;
}

// Adds a row for `dir` and, below it, its files and subfolders. The result tells the caller
// whether the subtree holds a decision that does not merely follow the folder above, and so
// whether to expand its own row. A folder with nothing but kRemoveWithFolder files stays collapsed
// and returns false; one kRepoint file among them opens it and the rows above.
bool CDBCleanUpDlg::AddDirItem(CDBDir* dir, CBaseItem* parent) {
  if (dir == nullptr || m_pList->GetView() == nullptr) return false;
  auto* item = new CDirItem(dir);
  // The row goes in before it is known to be needed, as its children need a parent; an empty one
  // is taken out again below.
  m_pList->InsertItem(item, parent, nullptr);
  bool relevant = false;
  // The engine keeps the files by name already.
  for (auto& [name, file] : dir->files) {
    const int state = file.GetState();
    if (state == CDBFile::kPresent) continue;
    // The row keeps the address of the scanner's own record, so that record must stay in place as
    // long as the row is used.
    m_pList->InsertItem(new CFileItem(&file), item, nullptr);
    if (state != CDBFile::kRemoveWithFolder && state != CDBFile::kRepointWithFolder) relevant = true;
  }
  for (auto& [name, sub] : dir->subDirs) {
    const bool subRelevant = AddDirItem(sub.get(), item);
    if (subRelevant || (sub->state != CDBDir::kRemoveWithParent && sub->state != CDBDir::kMovedWithParent))
      relevant = true;
  }
  // Sorting and expanding wait for the children. A folder with none listed keeps its row only if
  // its own state is not kPresent.
  if (m_pList->GetChildItem(item) != nullptr) {
    m_pList->SortFolder(item);
    m_pList->GetView()->ExpandItem(item, relevant, false);
  } else if (dir->state == CDBDir::kPresent) {
    m_pList->DeleteItem(item, false);
  }
  return relevant;
}

bool CDBCleanUpDlg::IsChecked(COV_OVTLCViewItem* item) const {
  // The marks live in the view, not in the scanner's records; without a view nothing counts as
  // checked.
  return item != nullptr && m_pList->GetView() != nullptr && m_pList->GetView()->IsItemStateBit20(item);
}

void CDBCleanUpDlg::SetChecked(COV_OVTLCViewItem* item, bool checked) {
  if (item == nullptr || m_pList->GetView() == nullptr) return;
  m_pList->SetItemCheckOne(item, checked, false);
  m_pList->InvalidateItem(item);
}

// Sets each row anew, so earlier marks do not survive: ChangeOnly after RemoveOnly leaves just
// states 4 and 5 checked.
void CDBCleanUpDlg::Select(Selection which) {
  for (COV_OVTLCViewItem* item = m_pList->GetChildItem(nullptr); item != nullptr; item = m_pList->GetNextItem(item)) {
    auto* own = dynamic_cast<CBaseItem*>(item);
    const int state = own != nullptr ? own->GetState() : 0;
    bool checked = false;
    switch (which) {
      case Selection::All: checked = true; break;
      case Selection::None: checked = false; break;
      case Selection::RemoveOnly: checked = state == 2 || state == 3; break;
      case Selection::ChangeOnly: checked = state == 4 || state == 5; break;
    }
    SetChecked(item, checked);
  }
}

void CDBCleanUpDlg::OnItemDoubleClick(CBaseItem* item) {
  // The choosers and questions run message loops of their own, so a second double-click can arrive
  // while the first is being handled; m_inDoubleClick turns it away.
  if (item == nullptr || m_inDoubleClick || m_scanner == nullptr || !HasDecision(item->GetState())) return;
  m_inDoubleClick = true;
  const std::wstring newPath = item->GetNewPath();
  const std::wstring start = newPath.empty() ? item->GetOldPath() : newPath;
  OvString question;
  if (auto* folder = dynamic_cast<CDirItem*>(item)) {
    std::wstring chosen;
    if (ChooseFolder(start, chosen)) {
      // Without a folder record for the chosen path, target and check mark remain as they were.
      if (CDBDir* target = m_scanner->GetDirForPath(chosen)) {
        folder->GetDir()->SetTarget(target, false);
        SetChecked(item, true);
      }
    } else {
      // A cancelled chooser leads to the offer to remove the entry. A null target stands for
      // removal; any answer but Yes changes nothing.
      question.Format(static_cast<const wchar_t*>(Text(kStrRemoveQuestion)), start.c_str());
      if (Ask(question, MB_YESNO | MB_ICONQUESTION) == IDYES) {
        folder->GetDir()->SetTarget(nullptr, false);
        SetChecked(item, true);
      }
    }
  } else if (auto* file = dynamic_cast<CFileItem*>(item)) {
    const size_t slash = start.rfind(L'\\');
    const std::wstring fileName = slash == std::wstring::npos ? start : start.substr(slash + 1);
    const size_t dot = fileName.rfind(L'.');
    // Keeps the dot: 'song.mp3' gives '.mp3' and the filter 'Original (.mp3)|*.mp3|All Files
    // (*.*)|*.*||'.
    const std::wstring extension = dot == std::wstring::npos ? std::wstring() : fileName.substr(dot);
    OvString filter;
    filter.Format(L"Original (%s)|*%s|%s|", extension.c_str(), extension.c_str(),
                  static_cast<const wchar_t*>(Text(kStrAllFiles)));
    std::wstring filterText(static_cast<const wchar_t*>(filter));
    // Windows wants each part of the filter ended by a null character and the whole by a second
    // one. Format works on null-terminated text, so the parts are split by bars until here.
    std::replace(filterText.begin(), filterText.end(), L'|', L'\0');
    filterText.push_back(L'\0');
    // Goes in holding the record's name and comes back with the chosen path.
    std::vector<wchar_t> buffer(32768, L'\0');
    const std::wstring recordName = file->GetFile()->name;
    // One place less than the buffer has, so that a null character always ends the name.
    std::copy_n(recordName.begin(), std::min(recordName.size(), buffer.size() - 1), buffer.begin());
    const std::wstring folderOfStart = slash == std::wstring::npos ? std::wstring() : start.substr(0, slash + 1);
    const std::wstring defaultExtension = extension.empty() ? std::wstring() : extension.substr(1);
    // The request only points at the local strings and the buffer, which must live until
    // ChooseFile returns.
    OPENFILENAMEW request{};
    request.lStructSize = sizeof(request);
    request.hwndOwner = m_pList->GetViewHwnd();
    request.lpstrFilter = filterText.c_str();
    request.nFilterIndex = 1;
    request.lpstrFile = buffer.data();
    request.nMaxFile = static_cast<DWORD>(buffer.size());
    request.lpstrInitialDir = folderOfStart.empty() ? nullptr : folderOfStart.c_str();
    request.lpstrDefExt = defaultExtension.empty() ? nullptr : defaultExtension.c_str();
    request.Flags = kOpenFileFlags;
    if (ChooseFile(request)) {
      if (CDBFile* target = m_scanner->GetFileForPath(buffer.data())) {
        file->GetFile()->SetTarget(target, false);
        SetChecked(item, true);
      }
    } else {
      question.Format(static_cast<const wchar_t*>(Text(kStrRemoveQuestion)), fileName.c_str());
      if (Ask(question, MB_YESNO | MB_ICONQUESTION) == IDYES) {
        file->GetFile()->SetTarget(nullptr, false);
        SetChecked(item, true);
      }
    }
  }
  // A folder's new target can also affect the entries that go along with it, so the redraw is not
  // limited to `item`.
  if (m_pList->GetView() != nullptr) m_pList->GetView()->InvalidateItem(nullptr);
  m_inDoubleClick = false;
}

int CDBCleanUpDlg::Ask(const wchar_t* text, UINT type) { return ::MessageBoxW(m_hWnd, text, kCaption, type); }

bool CDBCleanUpDlg::ChooseFolder(const std::wstring& start, std::wstring& chosen) {
  const OvString title = Text(kStrChooseFolder);
  HWND owner = m_pList->GetViewHwnd() != nullptr ? m_pList->GetViewHwnd() : m_hWnd;
  CBrowseForFolder browser(owner, title, 0x50);
  browser.SetStartFolder(start.c_str());
  // `chosen` is written only on success.
  if (browser.Browse() != IDOK) return false;
  chosen = static_cast<const wchar_t*>(browser.GetPath());
  return true;
}

// FALSE stands for a failed dialog as well as a cancelled one; the caller asks about removal in
// both cases.
bool CDBCleanUpDlg::ChooseFile(OPENFILENAMEW& request) { return ::GetOpenFileNameW(&request) != FALSE; }

int CDBCleanUpDlg::CountChecked(COV_OVTLCViewItem* first) const {
  int count = 0;
  for (COV_OVTLCViewItem* item = first; item != nullptr; item = m_pList->GetNextItem(item))
    if (IsChecked(item)) ++count;
  return count;
}

void CDBCleanUpDlg::OnOK() {
  if (m_ended) return;
  // Enter can ask for OK again while the rows are being written, since Pump handles dialog keys;
  // the disabled button marks that time.
  if (HWND ok = ControlWindow(IDOK); ok != nullptr && !::IsWindowEnabled(ok)) return;
  const int checked = CountChecked(m_pList->GetChildItem(nullptr));
  // With a view and nothing checked, the dialog closes with IDOK and asks nothing.
  if (checked > 0 || m_pList->GetView() == nullptr) {
    if (Ask(Text(kStrSure), MB_YESNO | MB_ICONQUESTION) != IDYES) return;
    EnableControl(IDOK, false);
    EnableControl(IDCANCEL, false);
    for (UINT id : {UINT(IDC_STATIC4), UINT(IDC_SEL_ALL), UINT(IDC_SEL_NO), UINT(IDC_SEL_DELONLY),
                    UINT(IDC_SELCHANGEONLY)})
      ShowControl(id, false);
    ShowControl(IDC_PROGRESS, true);
    // At least 1, as ApplyTree divides by it.
    m_total = std::max(1, checked);
    m_applied = 0;
    std::wstring errors;
    const bool finished = ApplyCheckedItems(&errors);
    // Pump may have ended the dialog on WM_QUIT; no message box and no second EndDialog may
    // follow.
    if (m_ended) return;
    if (finished && m_scanner != nullptr) m_scanner->RemoveVolumesToRemove(&errors);
    // Every failure at once, after the writing went on past it.
    if (!errors.empty()) ::MessageBoxW(m_hWnd, errors.c_str(), kCaption, MB_OK | MB_ICONINFORMATION);
  }
  m_ended = true;
  EndDialog(IDOK);
}

void CDBCleanUpDlg::OnCancel() {
  if (m_ended) return;
  // Without this, Escape during the writing would set m_ended, and OnOK would then skip the
  // volumes and the error text.
  if (HWND cancel = ControlWindow(IDCANCEL); cancel != nullptr && !::IsWindowEnabled(cancel)) return;
  m_ended = true;
  EndDialog(IDCANCEL);
}

// False only when WM_QUIT stopped the work; a row that fails does not end the walk.
bool CDBCleanUpDlg::ApplyCheckedItems(std::wstring* errors) {
  m_applied = 0;
  return ApplyTree(m_pList->GetChildItem(nullptr), errors);
}

bool CDBCleanUpDlg::ApplyTree(COV_OVTLCViewItem* first, std::wstring* errors) {
  for (COV_OVTLCViewItem* item = first; item != nullptr; item = m_pList->GetNextSiblingItem(item)) {
    // Children first: a folder's contents are applied before the folder itself, and also when the
    // folder is not checked.
    if (!ApplyTree(m_pList->GetChildItem(item), errors)) return false;
    if (!IsChecked(item)) continue;
    // The loop goes on from `item` afterwards, so Apply must leave the row in the list.
    if (auto* own = dynamic_cast<CBaseItem*>(item)) own->Apply(errors);
    ++m_applied;
    // Every tenth row, beginning with the first: with 25 checked rows the bar moves at 1, 11 and
    // 21, to 4, 44 and 84 percent.
    if (m_applied % 10 == 1) {
      if (COV_PeakMeterCtrl* bar = GetPeakMeterCtrl(IDC_PROGRESS))
        bar->SetLevel(static_cast<float>(m_applied) * 100.0f / static_cast<float>(m_total), false, 0, true);
      if (!Pump()) return false;
    }
  }
  return true;
}

bool CDBCleanUpDlg::Pump() {
  MSG msg;
  // Takes only what is waiting, so the writing goes on at once when the queue is empty.
  while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    // PeekMessageW has removed the WM_QUIT, so it is posted again for the message loop outside,
    // which would otherwise miss it.
    if (msg.message == WM_QUIT) {
      ::PostQuitMessage(static_cast<int>(msg.wParam));
      if (!m_ended) EndDialog(IDOK);
      m_ended = true;
      return false;
    }
    // Messages IsDialogMessageW has handled, such as Tab, must not be dispatched a second time.
    if (!::IsDialogMessageW(m_hWnd, &msg)) {
      ::TranslateMessage(&msg);
      ::DispatchMessageW(&msg);
    }
  }
  return true;
}

LRESULT CDBCleanUpDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_GETMINMAXINFO) {
    auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
    // The selection buttons end at 328 and OK starts at w - 196, so below 524 pixels of client
    // width the two groups would overlap.
    info->ptMinTrackSize.x = kMinimumSize.cx;
    info->ptMinTrackSize.y = kMinimumSize.cy;
    return 0;
  }
  // WM_SIZE can come before the list has a window or after the destructor has let go of it, hence
  // both tests. The message still goes on to the base class.
  if (message == WM_SIZE && m_pList != nullptr && m_pList->GetSafeHwnd() != nullptr) Arrange();
  if (message == WM_COMMAND && HIWORD(wParam) == BN_CLICKED) {
    switch (LOWORD(wParam)) {
      case IDC_SEL_ALL: Select(Selection::All); return 0;
      case IDC_SEL_NO: Select(Selection::None); return 0;
      case IDC_SEL_DELONLY: Select(Selection::RemoveOnly); return 0;
      case IDC_SELCHANGEONLY: Select(Selection::ChangeOnly); return 0;
      // Other buttons, OK and Cancel among them, are left to the base class.
      default: break;
    }
  }
  return CJorvoDlg::WindowProc(message, wParam, lParam);
}

void CDBCleanUpDlg::ShowControl(UINT id, bool show) {
  // Does nothing for a control that has no window.
  if (HWND control = ControlWindow(id)) ::ShowWindow(control, show ? SW_SHOW : SW_HIDE);
}

void CDBCleanUpDlg::EnableControl(UINT id, bool enable) {
  if (HWND control = ControlWindow(id)) ::EnableWindow(control, enable ? TRUE : FALSE);
}
