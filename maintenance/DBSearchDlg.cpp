/*
 * Turns a quick search text or up to three expert lines into a search description for the library,
 * and fills the same controls from an existing description. The column table drives the expert
 * lines: the chosen column decides which value control appears, which comparisons are offered and
 * how the condition is built. A column change runs UpdateLine, which resets the whole line; OnOK
 * runs ReadFields and then BuildDescription, which asks BuildLineCondition for each line.
 * FillFromDescription goes the opposite way and must write values after UpdateLine. The flag
 * m_filling marks changes made by the program, so that WindowProc does not treat them as input.
 */
#include "maintenance/DBSearchDlg.h"

#include <cwchar>
#include <iterator>
#include <mutex>

#include "appgui/ListColumnTable.h"
#include "database/Errors.h"
#include "database/Extension.h"
#include "maintenance/DatabaseHandler.h"
#include "media/dialogs/FileProperties.h"
#include "platform/win32/commctrl/DateTime.h"
#include "platform/win32/commctrl/UpDown.h"
#include "platform/win32/resources/ResourceBuilders.h"
#include "platform/win32/resources/Resources.h"
#include "platform/win32/resources/StringTable.h"
#include "platform/win32/system/Time.h"
#include "skin/controls/UniButton.h"

namespace res = sonvera::win32::res;
using ovdba::IOVDBCondition;
using ovdba::IOVDBRead;
using ovdba::TOVDBPtr;

namespace {

constexpr auto& Item = res::ChildControl;

// Names the control that supplies the comparand: Edit a plain text field, Spin a text field with
// arrows, Date the date picker, and the kinds from Genre on the combo box. None marks a line
// without a condition.
enum class Value { None, Edit, Spin, Date, Genre, Content, Type, Drive, Info, Rating };

struct Column {
  int text;  // string number, the line's column
  Value value;
  // The codes are stored as item data and later cast to the engine's comparator. Their order
  // matters: UpdateLine preselects the first one, although the combo box sorts the texts.
  std::initializer_list<int> comparisons;
  // Otherwise the list column kind that must be available in CListColumnTable for FillColumnList
  // to offer this entry.
  int requiredKind;  // -1: always offered
};

// The first entry has neither a value nor comparisons; a line set to it is disabled and adds
// nothing to the search. A new column needs a row here, and a new Spin column also needs its range
// in UpdateLine and its cases in SetValueFromSpin and BuildLineCondition.
const Column kColumns[] = {
    {59504, Value::None, {}, -1},
    {33452, Value::Edit, {0, 1, 3, 2, 6}, -1},
    {59512, Value::Edit, {0, 1, 3, 2, 6}, -1},
    {59488, Value::Edit, {0, 1, 3, 2, 6}, -1},
    {59558, Value::Edit, {0, 1, 3, 2, 6}, -1},
    {59562, Value::Edit, {0, 1, 3, 2, 6}, -1},
    {59557, Value::Edit, {0, 1, 3, 2, 6}, -1},
    {59563, Value::Edit, {0, 1, 3, 2}, -1},
    {59490, Value::Genre, {0, 1, 3, 2, 6}, -1},
    {59513, Value::Spin, {0, 1, 3, 2}, -1},
    {59489, Value::Spin, {0, 1, 3, 2}, -1},
    {59510, Value::Spin, {0, 1, 3, 2}, 16},
    {59568, Value::Spin, {0, 1, 3, 2}, 19},
    {59662, Value::Spin, {3, 2}, 20},
    {59560, Value::Date, {0, 3, 2}, -1},
    {59664, Value::Date, {0, 3, 2}, -1},
    {62858, Value::Date, {0, 3, 2}, -1},
    {59491, Value::Content, {6, 7}, -1},
    {59511, Value::Type, {6, 7}, -1},
    {59569, Value::Drive, {6, 7}, -1},
    {62595, Value::Info, {6, 7}, -1},
    {64006, Value::Rating, {0, 1, 3, 2}, -1},
};

// These repeat string numbers from the table for columns with special handling, so a number
// changed in one place has to be changed in the other.
enum : int {
  kArtist = 33452,
  kPath = 59557,
  kLength = 59513,
  kYear = 59489,
  kBitrate = 59510,
  kTempo = 59568,
  kSize = 59662,
  kContent = 59491,
  kType = 59511,
  kDrive = 59569,
  kInfo = 62595,
  kRating = 64006,
  kStrNoHits = 59514,
};

struct ListValue {
  int text;
  const wchar_t* fallback;
  int data;
};
// The data values are single bits. BuildDescription uses the same 1, 2 and 4 for audio, videos and
// photos when it makes a quick search.
const ListValue kContents[] = {{59661, L"Audio", 1}, {59660, L"Videos", 2}, {59658, L"Fotos", 4},
                               {12175, L"Playliste", 8}};
// Drive types and their location types in the library.
const ListValue kDrives[] = {{64015, L"Lokaler Datentr\u00e4ger", 3}, {64016, L"Wechseldatentr\u00e4ger", 2},
                             {64017, L"CD / DVD", 5}, {62346, L"unbekannt", 4}};
const ListValue kInfos[] = {{64018, L"Podcast", 0x200000}};

const sonvera::win32::StringResource kStrings[] = {
    {kStrNoHits, L"Die Suche hat keine passenden Dateien gefunden!"},
    {59661, L"Audio"}, {59660, L"Videos"}, {59658, L"Fotos"}, {12175, L"Playliste"},
    {64015, L"Lokaler Datentr\u00e4ger"}, {64016, L"Wechseldatentr\u00e4ger"}, {64017, L"CD / DVD"},
    {62346, L"unbekannt"}, {64018, L"Podcast"},
};

const Column* FindColumn(int text) {
  for (const Column& c : kColumns)
    if (c.text == text) return &c;
  return nullptr;
}

// The strings are registered first so that the lookup can find them. An unknown number gives an
// empty text, which callers answer with a fallback text or by leaving the entry out.
std::wstring Load(UINT id) {
  RegisterFileSearchStrings();
  CString text;
  if (!text.LoadString(id)) return std::wstring();
  return std::wstring(static_cast<const wchar_t*>(text));
}

// The engine column of a column name: the list column whose header has
// that string number gives its field code; without one, the number itself.
int EngineColumn(int text) {
  // The search covers the kinds 0 to 49 and the first matching header wins.
  const CListColumnTable& table = CListColumnTable::Instance();
  for (int kind = 0; kind < 50; ++kind)
    if (table.GetHeaderTextId(kind) == text) return table.GetCode(kind);
  return text;
}

// The drive list keeps Windows drive types as item data, and this translates them when the
// condition is built: a fixed drive, 3, becomes 1, and a CD drive, 5, becomes 3. Unknown values
// pass through unchanged.
int LocationOfDriveType(int driveType) {
  switch (driveType) {
    case 2: return 2;
    case 3: return 1;
    case 4: return 4;
    case 5: return 3;
    default: return driveType;
  }
}

std::wstring WindowText(HWND window) {
  if (window == nullptr) return std::wstring();
  const int length = ::GetWindowTextLengthW(window);
  // One more character leaves room for the terminating null. The reported length may exceed the
  // real one, so the text is cut at the first null afterwards.
  std::wstring text(static_cast<size_t>(length) + 1, L'\0');
  ::GetWindowTextW(window, text.data(), length + 1);
  text.resize(wcslen(text.c_str()));
  return text;
}

LRESULT AddItem(HWND list, const std::wstring& text, LPARAM data) {
  // In a sorted combo box the entry lands at its alphabetical place, so the data must be attached
  // at the returned index and not at the end.
  const LRESULT at = ::SendMessageW(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
  if (at >= 0) ::SendMessageW(list, CB_SETITEMDATA, static_cast<WPARAM>(at), data);
  return at;
}

// The fallback covers both a missing control and an empty selection. Callers choose it to suit: -1
// lets BuildLineCondition recognise that nothing was selected.
LRESULT SelectedData(HWND list, LPARAM fallback) {
  if (list == nullptr) return fallback;
  const LRESULT at = ::SendMessageW(list, CB_GETCURSEL, 0, 0);
  if (at < 0) return fallback;
  return ::SendMessageW(list, CB_GETITEMDATA, static_cast<WPARAM>(at), 0);
}

// Searches by item data because positions in a sorted list say nothing about the value. When
// nothing matches, the current selection stays.
bool SelectData(HWND list, LPARAM data) {
  const LRESULT count = ::SendMessageW(list, CB_GETCOUNT, 0, 0);
  for (LRESULT i = 0; i < count; ++i)
    if (::SendMessageW(list, CB_GETITEMDATA, static_cast<WPARAM>(i), 0) == data) {
      ::SendMessageW(list, CB_SETCURSEL, static_cast<WPARAM>(i), 0);
      return true;
    }
  return false;
}

// Compares the whole text without regard to case; starting at -1 covers the list from its first
// entry. When nothing matches, the selection is left alone and the caller can react.
bool SelectText(HWND list, const std::wstring& text) {
  const LRESULT at = ::SendMessageW(list, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                    reinterpret_cast<LPARAM>(text.c_str()));
  if (at < 0) return false;
  ::SendMessageW(list, CB_SETCURSEL, static_cast<WPARAM>(at), 0);
  return true;
}

std::wstring Stars(int value) {
  if (value == 0) return L"-";
  std::wstring text;
  // Ratings run from 0 to 255 in steps of 51, one star for each step: 153 / 51 gives three stars
  // and 255 gives five.
  for (int i = 0; i < value / 51; ++i) text += L" *";
  return text;
}

bool ReadSeconds(const std::wstring& text, int& seconds) {
  int h = 0, m = 0, s = 0;
  // The parts are read from the left, hours first: 00:03:30 gives 3 * 60 + 30 = 210 seconds, while
  // 3:30 is three hours and thirty minutes, or 12600. One readable number is enough for success.
  if (swscanf(text.c_str(), L"%i:%i:%i", &h, &m, &s) < 1) return false;
  seconds = h * 3600 + m * 60 + s;
  return true;
}

}  // namespace

// One row for each expert line. The index is also the line number passed to GetExpertLine and
// SetExpertLine, so the order of the rows must match that of the stored lines.
const CDBSearchDlg::LineControls CDBSearchDlg::kLines[3] = {
    {4597, 4598, 4599, 4600, 4639, 1913},
    {4601, 4602, 4604, 4603, 4609, 4243},
    {4605, 4606, 4608, 4607, 4616, 4255},
};

void CDBSearchDlg::RegisterResources() {
  static std::once_flag once;
  std::call_once(once, [] {
    RegisterFileSearchStrings();
    sonvera::win32::RegisterMissingStrings(nullptr, std::data(kStrings), std::size(kStrings));
    res::Dialog d;
    d.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
    d.cx = 330;
    d.cy = 236;
    d.title = L"Suche in der Datenbank";
    d.font = res::DialogFont{8, L"MS Shell Dlg", 0, 0, 1};
    const DWORD label = SS_LEFT | WS_VISIBLE;
    const DWORD group = BS_GROUPBOX | WS_VISIBLE;
    // CBS_SORT orders the entries by text, which is why the code identifies them by item data and
    // never by their position in the table.
    const DWORD drop = CBS_DROPDOWNLIST | CBS_SORT | WS_VSCROLL | WS_VISIBLE | WS_TABSTOP;
    const DWORD edit = ES_AUTOHSCROLL | WS_BORDER | WS_VISIBLE | WS_TABSTOP;
    // Visibility comes from each item's own style here. The three media check boxes lack
    // WS_VISIBLE, and so do the combo box, date picker and arrows for the values below, which
    // ShowLine reveals when a column needs them.
    d.items = {
        Item(0, L"Button", L"Schnellsuche", group, 7, 20, 316, 34),
        Item(IDC_QUICK, L"Edit", L"", edit | WS_GROUP, 14, 33, 302, 13),
        Item(IDC_AUDIO, L"Button", L"Audiodateien", BS_AUTOCHECKBOX | WS_TABSTOP, 14, 48, 70, 10),
        Item(IDC_IMAGE, L"Button", L"Fotos", BS_AUTOCHECKBOX | WS_TABSTOP, 90, 48, 50, 10),
        Item(IDC_VIDEO, L"Button", L"Videos", BS_AUTOCHECKBOX | WS_TABSTOP, 146, 48, 50, 10),
        Item(0, L"Button", L"Expertensuche", group, 7, 58, 316, 116),
        Item(0, L"Static", L"Spalte", label, 14, 70, 100, 8),
        Item(0, L"Static", L"Bedingung", label, 120, 70, 74, 8),
        Item(0, L"Static", L"Vergleichselement", label, 200, 70, 116, 8),
    };
    const int rows[3] = {81, 105, 129};
    // The edit field, value list and date picker of a line all start at x 200 and lie on top of
    // each other; ShowLine leaves one of them visible. The edit field ends at 304, which makes
    // room for the arrows at 305.
    for (int i = 0; i < 3; ++i) {
      const LineControls& c = kLines[i];
      const int y = rows[i];
      d.items.push_back(Item(c.column, L"ComboBox", L"", drop | WS_GROUP, 14, y, 100, 160));
      d.items.push_back(Item(c.comparison, L"ComboBox", L"", drop, 120, y, 74, 100));
      d.items.push_back(Item(c.edit, L"Edit", L"", edit, 200, y, 104, 13));
      // CBS_DROPDOWN leaves the text part editable, so a genre that is not in the list can be
      // typed.
      d.items.push_back(Item(c.list, L"ComboBox", L"", CBS_DROPDOWN | CBS_SORT | CBS_AUTOHSCROLL | WS_VSCROLL | WS_TABSTOP,
                             200, y, 116, 120));
      d.items.push_back(Item(c.date, DATETIMEPICK_CLASSW, L"", WS_TABSTOP, 200, y, 116, 13));
      d.items.push_back(Item(c.spin, UPDOWN_CLASSW, L"", UDS_ARROWKEYS | UDS_NOTHOUSANDS, 305, y, 11, 13));
    }
    d.items.push_back(Item(IDC_LINK2, L"Static", L"und", label, 14, 96, 60, 8));
    d.items.push_back(Item(IDC_LINK3, L"Static", L"und", label, 14, 120, 60, 8));
    d.items.push_back(Item(0, L"Static", L"Logische Verkn\u00fcpfung der Bedingungen", label, 14, 155, 150, 8));
    d.items.push_back(
        Item(IDC_AND, L"Button", L"Und", BS_AUTORADIOBUTTON | WS_VISIBLE | WS_GROUP | WS_TABSTOP, 170, 154, 40, 10));
    d.items.push_back(Item(IDC_OR, L"Button", L"Oder", BS_AUTORADIOBUTTON | WS_VISIBLE, 214, 154, 40, 10));
    d.items.push_back(Item(0, L"Button", L"Ergebnisse", group, 7, 178, 316, 30));
    d.items.push_back(Item(0, L"Static", L"Maximale Trefferzahl:", label, 14, 191, 90, 8));
    d.items.push_back(Item(IDC_MAXHITS, L"Edit", L"100", edit | ES_NUMBER | WS_GROUP, 106, 189, 40, 13));
    d.items.push_back(Item(IDOK, L"Button", L"OK", BS_DEFPUSHBUTTON | WS_VISIBLE | WS_TABSTOP | WS_GROUP, 218, 214, 50, 14));
    d.items.push_back(Item(IDCANCEL, L"Button", L"Abbrechen", BS_PUSHBUTTON | WS_VISIBLE | WS_TABSTOP, 273, 214, 50, 14));
    sonvera::win32::RegisterResource(nullptr, RT_DIALOG, MAKEINTRESOURCEW(IDD), 0, res::BuildDialogTemplate(d));
  });
}

CDBSearchDlg::CDBSearchDlg(CWnd* pParent) : CJorvoDlg(IDD, pParent) {
  RegisterResources();
  SetHelpTopicName(L"DB_Search");
}

CDBSearchDlg::~CDBSearchDlg() {
  if (m_description != nullptr) m_description->Release();
}

void CDBSearchDlg::MapLayoutControls() {
  for (auto [name, id] : {std::pair{L"IDOK", UINT(IDOK)}, std::pair{L"IDCANCEL", UINT(IDCANCEL)}})
    RegisterControl(name, id, nullptr, this);
}

// Descriptions of another type, and null, are ignored. The new reference is taken before the old
// one is released, so passing the description already held does not destroy it.
void CDBSearchDlg::SetDescription(CFileSearchDescription* description) {
  auto* library = dynamic_cast<CFileSearchDescriptionDB*>(description);
  if (library == nullptr) return;
  library->AddRef();
  if (m_description != nullptr) m_description->Release();
  m_description = library;
  if (m_hWnd != nullptr) FillFromDescription();
}

// The order matters: a column list must be filled before UpdateLine reads its selection, and
// WriteFields puts the defaults in place before a given description replaces them. OnLogicChanged
// comes last and sets the words between the lines to match the radio buttons.
BOOL CDBSearchDlg::OnInitDialog() {
  CJorvoDlg::OnInitDialog();
  for (UINT id : {UINT(IDOK), UINT(IDCANCEL)})
    if (COV_UniButton* button = GetUniButton(id); button != nullptr && button->GetSafeHwnd() != nullptr)
      button->ModifyOptionFlags(OVB_HANDLE_SHORTCUTS, 0, false);
  m_filling = true;
  for (int line = 0; line < 3; ++line) {
    FillColumnList(line);
    UpdateLine(line);
  }
  m_filling = false;
  m_logic = 0;
  // A quick search made here covers audio files only, unless the
  // description given says otherwise.
  m_audio = m_image = m_video = true;
  // Hidden boxes still carry the media kinds: WriteFields sets their check state and ReadFields
  // reads it back.
  for (UINT id : {UINT(IDC_AUDIO), UINT(IDC_IMAGE), UINT(IDC_VIDEO)})
    if (HWND box = ControlWindow(id)) ::ShowWindow(box, SW_HIDE);
  m_image = m_video = false;
  WriteFields();
  if (m_description != nullptr) FillFromDescription();
  OnLogicChanged();
  if (HWND quick = ControlWindow(IDC_QUICK)) {
    ::SetFocus(quick);
    // FALSE keeps the focus on the quick search field; TRUE would let the dialog manager choose
    // the control.
    return FALSE;
  }
  return TRUE;
}

void CDBSearchDlg::WriteFields() {
  // Setting the texts and checks below can raise change messages, which WindowProc passes over
  // while the flag is set.
  m_filling = true;
  auto check = [&](UINT id, bool on) {
    if (HWND box = ControlWindow(id)) ::SendMessageW(box, BM_SETCHECK, on ? BST_CHECKED : BST_UNCHECKED, 0);
  };
  check(IDC_AUDIO, m_audio);
  check(IDC_IMAGE, m_image);
  check(IDC_VIDEO, m_video);
  check(IDC_AND, m_logic == 0);
  check(IDC_OR, m_logic == 1);
  if (HWND quick = ControlWindow(IDC_QUICK)) ::SetWindowTextW(quick, m_quick.c_str());
  if (HWND hits = ControlWindow(IDC_MAXHITS)) ::SetWindowTextW(hits, std::to_wstring(m_maxHits).c_str());
  m_filling = false;
}

// Controls that do not exist leave their members as they are. The maximum is checked last, so the
// other fields have already been taken over when this returns false.
bool CDBSearchDlg::ReadFields() {
  auto checked = [&](UINT id, bool fallback) {
    HWND box = ControlWindow(id);
    return box != nullptr ? ::SendMessageW(box, BM_GETCHECK, 0, 0) == BST_CHECKED : fallback;
  };
  m_audio = checked(IDC_AUDIO, m_audio);
  m_image = checked(IDC_IMAGE, m_image);
  m_video = checked(IDC_VIDEO, m_video);
  if (ControlWindow(IDC_OR) != nullptr) m_logic = checked(IDC_OR, false) ? 1 : 0;
  if (HWND quick = ControlWindow(IDC_QUICK)) m_quick = WindowText(quick);
  if (HWND hits = ControlWindow(IDC_MAXHITS)) {
    const std::wstring text = WindowText(hits);
    wchar_t* end = nullptr;
    const long value = std::wcstol(text.c_str(), &end, 10);
    // The end pointer must stand at the end of the text, so 12a is refused as well as an empty
    // field, 0 or 10000. The earlier maximum is kept in those cases.
    if (text.empty() || *end != 0 || value < 1 || value > 9999) {
      ::MessageBoxW(m_hWnd, L"Geben Sie eine ganze Zahl zwischen 1 und 9999 ein.", L"Suche in der Datenbank",
                    MB_OK | MB_ICONEXCLAMATION);
      ::SetFocus(hits);
      return false;
    }
    m_maxHits = static_cast<int>(value);
  }
  return true;
}

void CDBSearchDlg::FillColumnList(int line) {
  HWND list = ControlWindow(kLines[line].column);
  if (list == nullptr) return;
  ::SendMessageW(list, CB_RESETCONTENT, 0, 0);
  CString ensure;
  CListColumnTable::Instance().GetHeaderText(ensure, 0);  // registers the header texts
  const CListColumnTable& table = CListColumnTable::Instance();
  for (const Column& column : kColumns) {
    // Some columns depend on a list column being available; the tempo entry, for example, is
    // offered only when kind 19 is.
    if (column.requiredKind >= 0 && !table.IsAvailable(column.requiredKind)) continue;
    const std::wstring text = Load(static_cast<UINT>(column.text));
    if (text.empty()) continue;
    // Two columns with the same header text would look identical in the list, so only the first
    // one in the table's order is added.
    if (::SendMessageW(list, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(text.c_str())) >= 0)
      continue;
    AddItem(list, text, column.text);
  }
  // Each line starts as unused, and with that it adds no condition until the user picks a column.
  SelectData(list, CExpertLine::kUnused);
}

int CDBSearchDlg::SelectedColumn(int line) const {
  return static_cast<int>(SelectedData(ControlWindow(kLines[line].column), CExpertLine::kUnused));
}

int CDBSearchDlg::SelectedComparison(int line) const {
  return static_cast<int>(SelectedData(ControlWindow(kLines[line].comparison), 0));
}

void CDBSearchDlg::ShowLine(int line, int column) {
  const LineControls& c = kLines[line];
  const Column* info = FindColumn(column);
  const Value value = info != nullptr ? info->value : Value::None;
  const bool edit = value == Value::Edit || value == Value::Spin;
  auto show = [&](UINT id, bool on, bool enable) {
    if (HWND window = ControlWindow(id)) {
      ::ShowWindow(window, on ? SW_SHOW : SW_HIDE);
      ::EnableWindow(window, enable ? TRUE : FALSE);
    }
  };
  // An unused line has nothing to compare: its value list is the control shown, but it is empty
  // and disabled, as is the comparison.
  const bool used = value != Value::None;
  show(c.edit, edit, used);
  show(c.spin, value == Value::Spin, used);
  show(c.date, value == Value::Date, used);
  show(c.list, !edit && value != Value::Date, used);
  if (HWND comparison = ControlWindow(c.comparison)) ::EnableWindow(comparison, used ? TRUE : FALSE);
}

// Offers only extensions that at least one library record refers to, which costs one count query
// for each extension. Any failure ends the loop, and the entries added up to then stay in the
// list.
void CDBSearchDlg::FillExtensionList(HWND list) {
  TOVDBPtr<ovdba::IOVDBExtensions> all;
  if (ovdba::IOVDBExtensions::Construct(&all) != 0 || !all || all->Execute() != 0) return;
  TOVDBPtr<ovdba::IOVDBExtension> extension;
  while (all->Fetch(&extension) == 0 && extension) {
    CString text;
    DWORD id = 0;
    if (extension->GetExtension(text) != 0 || extension->GetExtensionID(id) != 0) break;
    TOVDBPtr<IOVDBCondition> condition;
    if (IOVDBCondition::ConstructNumberColumn(&condition, ovdba::ovdbciRefExtensionID, static_cast<LONG>(id),
                                              ovdba::ovdbcmpEqual) != 0)
      break;
    TOVDBPtr<IOVDBRead> read;
    if (IOVDBRead::Construct(condition.Get(), &read) != 0 || !read) break;
    DWORD count = 0;
    if (read->Count(count) != 0) break;
    if (count > 0) AddItem(list, std::wstring(static_cast<const wchar_t*>(text)), static_cast<LPARAM>(id));
  }
}

void CDBSearchDlg::FillValueList(int line, int column) {
  HWND list = ControlWindow(kLines[line].list);
  if (list == nullptr) return;
  ::SendMessageW(list, CB_RESETCONTENT, 0, 0);
  const Column* info = FindColumn(column);
  // An unknown column leaves the list empty. For text, number and date columns the switch below
  // adds nothing either, since their list is not shown.
  if (info == nullptr) return;
  switch (info->value) {
    case Value::Genre: FillGenreComboBox(list, nullptr, nullptr); break;
    case Value::Content: FillContentList(list); break;
    case Value::Drive: FillDriveTypeList(list); break;
    case Value::Info:
      for (const ListValue& v : kInfos) AddListItem(list, static_cast<UINT>(v.text), v.fallback, v.data);
      break;
    case Value::Type: FillExtensionList(list); break;
    case Value::Rating: FillRatingList(list); break;
    default: break;
  }
  ::SendMessageW(list, CB_SETCURSEL, 0, 0);
}

void CDBSearchDlg::AddListItem(HWND list, UINT textId, const wchar_t* fallback, LPARAM data) {
  const std::wstring text = Load(textId);
  AddItem(list, text.empty() ? std::wstring(fallback) : text, data);
}

void CDBSearchDlg::FillContentList(HWND list) {
  for (const ListValue& v : kContents) AddListItem(list, static_cast<UINT>(v.text), v.fallback, v.data);
}

void CDBSearchDlg::FillDriveTypeList(HWND list) {
  for (const ListValue& v : kDrives) AddListItem(list, static_cast<UINT>(v.text), v.fallback, v.data);
}

void CDBSearchDlg::FillRatingList(HWND list) {
  for (int v : {0, 51, 102, 153, 204, 255}) AddItem(list, Stars(v), v);
}

// Rebuilds a line for its selected column and discards the former value, date and comparison. Code
// that restores saved values must therefore write them after this call and set m_filling again,
// because it is false on return.
void CDBSearchDlg::UpdateLine(int line) {
  const LineControls& c = kLines[line];
  const int column = SelectedColumn(line);
  m_filling = true;
  if (HWND edit = ControlWindow(c.edit)) ::SetWindowTextW(edit, L"");
  ShowLine(line, column);
  if (HWND date = ControlWindow(c.date)) {
    SYSTEMTIME now{};
    ::GetLocalTime(&now);
    ::SendMessageW(date, DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&now));
  }
  FillValueList(line, column);
  if (HWND comparison = ControlWindow(c.comparison)) {
    ::SendMessageW(comparison, CB_RESETCONTENT, 0, 0);
    if (const Column* info = FindColumn(column)) {
      const bool isList = info->value == Value::Content || info->value == Value::Type || info->value == Value::Drive ||
                          info->value == Value::Info;
      // Remembers the table's first code, because after sorting by text another comparison may
      // stand at the top of the list.
      int first = -1;
      for (int code : info->comparisons) {
        // The lists' "ist gleich" and "nicht gleich" are the bit tests 6 and 7.
        const int shown = isList ? (code == 6 ? 0 : 1) : code;
        AddItem(comparison, CExpertLine::GetComparisonText(shown), code);
        if (first < 0) first = code;
      }
      // The first comparison offered, not the first in the sorted list.
      if (first >= 0) SelectData(comparison, first);
    }
  }
  // Only the five columns named here get a range; for others high stays 0 and the arrows are not
  // set up. Lengths count in seconds, so the start value 210 appears as 00:03:30 and the limit
  // 32000 is 08:53:20.
  int low = 0, high = 0, position = 0;
  switch (column) {
    case kYear: low = 0, high = 3000, position = 2001; break;
    case kBitrate: low = 8, high = 320, position = 128; break;
    case kLength: low = 0, high = 32000, position = 210; break;
    case kSize: low = 0, high = 9999, position = 800; break;
    case kTempo: low = 40, high = 240, position = 120; break;
    default: break;
  }
  if (high > 0) {
    if (HWND spin = ControlWindow(c.spin)) {
      ::SendMessageW(spin, UDM_SETRANGE32, static_cast<WPARAM>(low), high);
      ::SendMessageW(spin, UDM_SETPOS32, 0, position);
    }
    // The arrows are created without a buddy style, so Windows does not write their position into
    // the edit field and it has to be done here.
    SetValueFromSpin(line, position);
  }
  // Choosing an expert column ends a quick search.
  if (column != CExpertLine::kUnused)
    if (HWND quick = ControlWindow(IDC_QUICK)) ::SetWindowTextW(quick, L"");
  m_filling = false;
}

// Formats a position for the line's column: 3661 seconds become 01:01:01, while years, bit rates,
// tempos and sizes are shown as plain numbers. Any other column leaves the field untouched.
void CDBSearchDlg::SetValueFromSpin(int line, int position) {
  HWND edit = ControlWindow(kLines[line].edit);
  if (edit == nullptr) return;
  const int column = SelectedColumn(line);
  wchar_t text[32] = {};
  if (column == kLength)
    swprintf(text, 32, L"%02i:%02i:%02i", position / 3600, position / 60 % 60, position % 60);
  else if (column == kYear || column == kBitrate || column == kTempo || column == kSize)
    swprintf(text, 32, L"%i", position);
  else
    return;
  // The former state is saved because this is called both from UpdateLine, where the flag is
  // already set, and from an arrow click, where it is not. Without the flag the change of text
  // would run SyncSpinFromEdit and set the arrows again.
  const bool filling = m_filling;
  m_filling = true;
  ::SetWindowTextW(edit, text);
  m_filling = filling;
}

// Makes the arrows continue from a typed year or length. A value outside the range moves only the
// arrows, to 2001 or to 61 seconds: typing 3500 as a year leaves 3500 in the field. Other columns
// and an empty field change nothing.
void CDBSearchDlg::SyncSpinFromEdit(int line) {
  const std::wstring text = WindowText(ControlWindow(kLines[line].edit));
  HWND spin = ControlWindow(kLines[line].spin);
  if (text.empty() || spin == nullptr) return;
  const int column = SelectedColumn(line);
  if (column == kYear) {
    const int year = static_cast<int>(std::wcstol(text.c_str(), nullptr, 10));
    ::SendMessageW(spin, UDM_SETPOS32, 0, year >= 1 && year <= 2999 ? year : 2001);
  } else if (column == kLength) {
    int seconds = 0;
    const bool read = ReadSeconds(text, seconds);
    ::SendMessageW(spin, UDM_SETPOS32, 0, read && seconds >= 1 && seconds <= 31999 ? seconds : 61);
  }
}

void CDBSearchDlg::OnLogicChanged() {
  // The state is read from the "Oder" button alone, since the two radio buttons exclude each
  // other. One operator applies to all lines, so both link words change together.
  if (HWND orButton = ControlWindow(IDC_OR)) m_logic = ::SendMessageW(orButton, BM_GETCHECK, 0, 0) == BST_CHECKED ? 1 : 0;
  const std::wstring word = Load(m_logic == 0 ? 59502 : 59503);
  for (UINT id : {UINT(IDC_LINK2), UINT(IDC_LINK3)})
    if (HWND link = ControlWindow(id)) ::SetWindowTextW(link, word.c_str());
}

// An empty result means that the line takes no part in the search, be it unused, unreadable or
// refused by the engine. The record is filled only when a condition was made, so it can be stored
// as the line's description.
TOVDBPtr<IOVDBCondition> CDBSearchDlg::BuildLineCondition(int line, CExpertLine& record) {
  const LineControls& c = kLines[line];
  TOVDBPtr<IOVDBCondition> condition;
  const int column = SelectedColumn(line);
  const Column* info = FindColumn(column);
  if (info == nullptr || info->value == Value::None) return condition;
  if (ControlWindow(c.column) == nullptr || ControlWindow(c.comparison) == nullptr) return condition;
  const auto comparison = static_cast<ovdba::TComparator>(SelectedComparison(line));
  const std::wstring editText = WindowText(ControlWindow(c.edit));
  HWND list = ControlWindow(c.list);
  std::wstring value = editText;
  HRESULT r = ovdba::OVDB_E_FAIL;
  switch (info->value) {
    case Value::Edit:
      if (column == kPath)
        r = IOVDBCondition::ConstructPathCompare(&condition, editText.c_str(), comparison);
      else
        r = IOVDBCondition::ConstructTextColumn(&condition, EngineColumn(column), editText.c_str(), comparison, FALSE);
      break;
    case Value::Genre:
      // Reads the text and not the selection, which covers both a genre picked from the list and
      // one typed in.
      value = WindowText(list);
      r = IOVDBCondition::ConstructTextColumn(&condition, EngineColumn(column), value.c_str(), comparison, FALSE);
      break;
    case Value::Spin: {
      if (column == kYear) {
        SYSTEMTIME year{};
        year.wYear = static_cast<WORD>(std::wcstol(editText.c_str(), nullptr, 10));
        // Month and day are filled in because a SYSTEMTIME with zeros there is not a valid date;
        // the comparison itself is made at year resolution.
        year.wMonth = 1;
        year.wDay = 1;
        r = IOVDBCondition::ConstructTimeColumn(&condition, EngineColumn(column), &year, comparison, ovdba::ovdbtresYear);
      } else if (column == kBitrate || column == kTempo) {
        float number = 0;
        if (swscanf(editText.c_str(), L"%f", &number) != 1) return condition;
        // The field shows thousands of bits per second and the condition uses bits, so 128 becomes
        // 128000. The tempo goes in as typed.
        if (column == kBitrate) number *= 1000;
        r = IOVDBCondition::ConstructFloatColumn(&condition, EngineColumn(column), number, comparison);
      } else if (column == kLength) {
        int seconds = 0;
        if (!ReadSeconds(editText, seconds)) return condition;
        // Lengths are compared in units of 100 nanoseconds, so 210 seconds become 2100000000. The
        // product needs 64 bits, because a 32-bit value would overflow from 215 seconds on.
        const LONGLONG units = static_cast<LONGLONG>(seconds) * 10000000;
        r = IOVDBCondition::ConstructInt64Column(&condition, EngineColumn(column), &units, comparison);
      } else if (column == kSize) {
        const LONG number = std::wcstol(editText.c_str(), nullptr, 10);
        // A size matches when either the width or the height does: with "greater than 800" a
        // picture of 1024 x 600 is found through its width.
        TOVDBPtr<IOVDBCondition> width, height;
        if (IOVDBCondition::ConstructNumberColumn(&width, ovdba::ovdbciHRes, number, comparison) != 0 ||
            IOVDBCondition::ConstructNumberColumn(&height, ovdba::ovdbciVRes, number, comparison) != 0)
          return condition;
        condition = CDatabaseHandler::CombineConditions(width.Get(), height.Get(), ovdba::ovdbopOr);
        r = condition ? 0 : ovdba::OVDB_E_FAIL;
      }
      break;
    }
    case Value::Date: {
      SYSTEMTIME date{};
      HWND picker = ControlWindow(c.date);
      if (picker == nullptr || ::SendMessageW(picker, DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&date)) != GDT_VALID)
        return condition;
      r = IOVDBCondition::ConstructTimeColumn(&condition, EngineColumn(column), &date, comparison, ovdba::ovdbtresDay);
      if (r == 0 && condition) record.SetDate(column, comparison, date);
      // Leaves here because SetDate has already filled the record; the common end would store the
      // hidden edit field's text in its place.
      return r == 0 ? condition : TOVDBPtr<IOVDBCondition>();
    }
    case Value::Content: {
      value = WindowText(list);
      // The media-type test has no negated form: the comparison is kept
      // in the line only.
      r = IOVDBCondition::ConstructMediatype(&condition, static_cast<int>(SelectedData(list, 1)));
      break;
    }
    case Value::Type:
    case Value::Drive:
    case Value::Info: {
      value = WindowText(list);
      LONG data = static_cast<LONG>(SelectedData(list, -1));
      // Without a selected entry the fallback of -1 arrives here, and the line is dropped instead
      // of searching for a meaningless number.
      if (data < 0) return condition;
      // File types compare the extension's number, which FillExtensionList stored as item data.
      // Drives and infos replace both column and value as they need.
      int engine = ovdba::ovdbciRefExtensionID;
      if (info->value == Value::Drive) {
        engine = ovdba::ovdbciLocation;
        data = LocationOfDriveType(data);
      } else if (info->value == Value::Info) {
        engine = EngineColumn(column);
      }
      // The lists' own test is equality; "nicht gleich" its negation.
      const auto test = info->value == Value::Info ? comparison
                        : comparison == 7          ? ovdba::ovdbcmpNotEqual
                                                   : ovdba::ovdbcmpEqual;
      // For types and drives code 7 has become "not equal" and everything else "equal". Infos keep
      // 6 or 7 as a bit test, because their value 0x200000 is a single flag within a number.
      r = IOVDBCondition::ConstructNumberColumn(&condition, engine, data, test);
      break;
    }
    case Value::Rating: {
      const LONG v = static_cast<LONG>(SelectedData(list, 0));
      // The number is recorded, not the stars, because FillFromDescription finds the entry again
      // through its item data.
      value = std::to_wstring(v);
      const int rating = EngineColumn(column);
      TOVDBPtr<IOVDBCondition> first, second;
      switch (comparison) {
        case ovdba::ovdbcmpEqual:
        case ovdba::ovdbcmpNotEqual: {
          // One star level covers 51 values. For two stars, v = 102, "equal" means 102 to 152, and
          // "not equal" means from 153 up or below 102, which is why the first pair is joined with
          // And and the second with Or.
          const bool equal = comparison == ovdba::ovdbcmpEqual;
          // Equal: v <= rating < v + 51; not equal: rating >= v + 51 or rating < v.
          if (IOVDBCondition::ConstructNumberColumn(&first, rating, equal ? v : v + 51, ovdba::ovdbcmpGreaterEqual) != 0 ||
              IOVDBCondition::ConstructNumberColumn(&second, rating, equal ? v + 51 : v, ovdba::ovdbcmpLess) != 0)
            return condition;
          condition = CDatabaseHandler::CombineConditions(first.Get(), second.Get(),
                                                          equal ? ovdba::ovdbopAnd : ovdba::ovdbopOr);
          r = condition ? 0 : ovdba::OVDB_E_FAIL;
          break;
        }
        case ovdba::ovdbcmpLess: r = IOVDBCondition::ConstructNumberColumn(&condition, rating, v, ovdba::ovdbcmpLess); break;
        // Greater must skip the whole level of the chosen stars: with 102 it tests for more than
        // 152, so the first match is 153, three stars.
        default: r = IOVDBCondition::ConstructNumberColumn(&condition, rating, v + 50, ovdba::ovdbcmpGreater); break;
      }
      break;
    }
    default: break;
  }
  if (r != 0 || !condition) return TOVDBPtr<IOVDBCondition>();
  record.Set(column, comparison, value.c_str());
  return condition;
}

// A quick search text takes precedence, and the expert lines are then not evaluated. With neither
// a text nor a usable line, a description set earlier is kept and gets just the new limit and
// logic. False means that conditions could not be joined or the visibility condition could not be
// added.
bool CDBSearchDlg::BuildDescription() {
  if (m_quick.empty() && ControlWindow(IDC_QUICK) != nullptr) m_quick = WindowText(ControlWindow(IDC_QUICK));
  if (!m_quick.empty()) {
    const int kinds = (m_audio ? 1 : 0) | (m_image ? 4 : 0) | (m_video ? 2 : 0);
    CFileSearchDescriptionDB* made = CreateEasySearchDescription(m_quick.c_str(), kinds);
    // The new reference is taken before the old description is released, so m_description holds a
    // reference of its own at the end of both branches.
    if (made != nullptr) made->AddRef();
    if (m_description != nullptr) m_description->Release();
    m_description = made;
  } else {
    TOVDBPtr<IOVDBCondition> condition;
    CExpertLine lines[3];
    for (int line = 0; line < 3; ++line) {
      TOVDBPtr<IOVDBCondition> part = BuildLineCondition(line, lines[line]);
      if (!part) {
        // The cleared record is stored with the description, so a line that gave no condition
        // shows as unused when the description is opened again.
        lines[line].Clear();
        continue;
      }
      // The lines are joined from the left with a single operator: (first op second) op third.
      // Lines without a condition are passed over, so the search may begin with the second or
      // third line.
      condition = condition ? CDatabaseHandler::CombineConditions(condition.Get(), part.Get(),
                                                                  m_logic == 1 ? ovdba::ovdbopOr : ovdba::ovdbopAnd)
                            : part;
      if (!condition) return false;
    }
    if (condition) {
      // Added after the lines are joined, so it works on the complete condition and not on one
      // alternative of an "Oder" search.
      if (!CDatabaseHandler::AddVisibilityCondition(condition, false, true)) return false;
      auto* made = new CFileSearchDescriptionDB(condition.Get());
      made->AddRef();
      for (int i = 0; i < 3; ++i) made->SetExpertLine(i, lines[i]);
      if (m_description != nullptr) m_description->Release();
      m_description = made;
    }
  }
  if (m_description != nullptr) {
    m_description->SetMaxResults(m_maxHits);
    m_description->m_logic = m_logic;
  }
  return true;
}

void CDBSearchDlg::FillFromDescription() {
  if (m_description == nullptr) return;
  m_filling = true;
  for (int line = 0; line < 3; ++line) {
    const CExpertLine& expert = m_description->GetExpertLine(line);
    const LineControls& c = kLines[line];
    HWND columns = ControlWindow(c.column);
    if (columns == nullptr) continue;
    if (!expert.IsUsed()) {
      SelectData(columns, CExpertLine::kUnused);
      UpdateLine(line);
      continue;
    }
    // The column must be selected before UpdateLine, which derives the visible control, the value
    // list and the comparisons from it.
    SelectData(columns, expert.m_column);
    UpdateLine(line);
    // UpdateLine has cleared the flag, and the values written below must not count as input.
    m_filling = true;
    const Column* info = FindColumn(expert.m_column);
    HWND list = ControlWindow(c.list);
    switch (info != nullptr ? info->value : Value::None) {
      case Value::Edit:
      case Value::Spin:
        if (HWND edit = ControlWindow(c.edit)) ::SetWindowTextW(edit, expert.m_comparand.c_str());
        break;
      case Value::Genre:
        // A genre missing from the list is put into the editable part as text, so it is not lost
        // when the search is repeated.
        if (list != nullptr && !SelectText(list, expert.m_comparand)) ::SetWindowTextW(list, expert.m_comparand.c_str());
        break;
      case Value::Content:
      case Value::Type:
      case Value::Drive:
      case Value::Info:
        // These lines store the text that was shown, not the item data, so the entry is looked up
        // by its text.
        if (list != nullptr) SelectText(list, expert.m_comparand);
        break;
      case Value::Date: {
        SYSTEMTIME date{};
        if (HWND picker = ControlWindow(c.date); picker != nullptr && expert.GetDate(date))
          ::SendMessageW(picker, DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&date));
        break;
      }
      case Value::Rating:
        if (list != nullptr) SelectData(list, std::wcstol(expert.m_comparand.c_str(), nullptr, 10));
        break;
      default: break;
    }
    // UpdateLine has preselected the first comparison for the column; this replaces it with the
    // stored one.
    if (HWND comparison = ControlWindow(c.comparison)) SelectData(comparison, expert.m_comparison);
  }
  m_audio = m_description->m_easyAudio;
  m_image = m_description->m_easyImage;
  m_video = m_description->m_easyVideo;
  m_logic = m_description->m_logic;
  m_maxHits = m_description->GetMaxResults();
  m_quick = m_description->m_easyText;
  // Has to come after the loop, because UpdateLine empties the quick search field for each line
  // with a column.
  WriteFields();
  OnLogicChanged();
  if (!m_quick.empty())
    if (HWND quick = ControlWindow(IDC_QUICK)) ::SendMessageW(quick, EM_SETSEL, 0, -1);
  m_filling = false;
}

void CDBSearchDlg::OnOK() {
  if (!ReadFields()) {
    EndDialog(IDCANCEL);
    return;
  }
  EndDialog(BuildDescription() ? IDOK : IDCANCEL);
}

void CDBSearchDlg::OnCancel() { EndDialog(IDCANCEL); }

LRESULT CDBSearchDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // Ignored while the program itself fills the controls; otherwise each written text or rebuilt
  // list could start another update.
  if (message == WM_COMMAND && !m_filling) {
    const UINT id = LOWORD(wParam);
    const UINT code = HIWORD(wParam);
    for (int line = 0; line < 3; ++line) {
      if (id == kLines[line].column && code == CBN_SELCHANGE) {
        UpdateLine(line);
        return 0;
      }
      // The arrows follow on every change and once more when the field loses the focus.
      if (id == kLines[line].edit && (code == EN_CHANGE || code == EN_KILLFOCUS)) {
        SyncSpinFromEdit(line);
        return 0;
      }
    }
    if ((id == IDC_AND || id == IDC_OR) && code == BN_CLICKED) {
      OnLogicChanged();
      return 0;
    }
  }
  if (message == WM_NOTIFY) {
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    if (header != nullptr && header->code == UDN_DELTAPOS)
      for (int line = 0; line < 3; ++line)
        if (header->idFrom == kLines[line].spin) {
          const auto* step = reinterpret_cast<const NMUPDOWN*>(lParam);
          // The notification arrives before the arrows take their new position, so the value to
          // show is the old position plus the step: 128 with a step of 1 writes 129. The message
          // then still goes to the base class.
          SetValueFromSpin(line, step->iPos + step->iDelta);
          break;
        }
  }
  return CJorvoDlg::WindowProc(message, wParam, lParam);
}
