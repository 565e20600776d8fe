#include "maintenance/DBPrintExportDlg.h"

#include <iterator>
#include <mutex>

#include "appgui/ListColumnTable.h"
#include "foundation/BkgActivityController.h"
#include "maintenance/DBSearchDlg.h"
#include "maintenance/DatabaseHandler.h"
#include "platform/win32/commctrl/UpDown.h"
#include "platform/win32/commdlg/CommDlg.h"
#include "platform/win32/files/FileSystem.h"
#include "platform/win32/gdi/Icons.h"
#include "platform/win32/process/ShellExecute.h"
#include "platform/win32/resources/ResourceBuilders.h"
#include "platform/win32/resources/Resources.h"
#include "platform/win32/resources/StringTable.h"
#include "skin/controls/PeakMeter.h"
#include "skin/controls/UniButton.h"

namespace res = sonvera::win32::res;
using OvOSAL::OvString;

namespace {

constexpr auto& Item = res::ChildControl;

// The order choices, in the combo box's order.
constexpr UINT kOrders[] = {64057, 64053, 64052, 64055, 64054};
// The columns offered, in the list's order.
constexpr int kColumnKinds[] = {10, 2, 12, 5, 11, 13, 14, 16, 1, 28, 0, 3, 6, 4, 8, 9, 19, 20, 22, 35};

const sonvera::win32::StringResource kStrings[] = {
    {CDBPrintExportDlg::kStrAudio, L"Audio"},
    {CDBPrintExportDlg::kStrPhotos, L"Fotos"},
    {CDBPrintExportDlg::kStrVideos, L"Videos"},
    {CDBPrintExportDlg::kStrSaveFailed, L"Die Datei konnte nicht gespeichert werden:\n%s"},
    {CDBPrintExportDlg::kStrNoHits, L"Die Suche hat keine passenden Dateien gefunden!"},
};

const wchar_t kIntro[] =
    L"Die folgenden Optionen erm\u00f6glichen es aus den Inhalten Ihrer Datenbank ein formatiertes HTML-Dokument zu "
    L"erstellen. Verwenden Sie zum Abschluss die Schaltfl\u00e4chen unten rechts, um das Dokument zu speichern oder "
    L"auszudrucken.";

std::wstring Load(UINT id) {
  CString text;
  if (!text.LoadString(id)) return std::wstring();
  return std::wstring(static_cast<const wchar_t*>(text));
}

bool Checked(HWND control) { return control != nullptr && ::SendMessageW(control, BM_GETCHECK, 0, 0) == BST_CHECKED; }

}  // namespace

void CDBPrintExportDlg::RegisterResources() {
  static std::once_flag once;
  std::call_once(once, [] {
    res::Dialog d;
    d.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
    d.cx = 420;
    d.cy = 318;
    d.title = L"Datenbank ausdrucken / exportieren";
    d.font = res::DialogFont{8, L"MS Shell Dlg", 0, 0, 1};
    const DWORD radio = BS_AUTORADIOBUTTON | WS_VISIBLE;
    const DWORD label = SS_LEFT | WS_VISIBLE;
    const DWORD line = SS_ETCHEDHORZ | WS_VISIBLE;
    d.items = {
        Item(IDC_INFO_ICON, L"Static", L"", SS_ICON | WS_VISIBLE, 8, 22, 20, 20),
        Item(IDC_STATIC2, L"Static", kIntro, label, 34, 22, 378, 26),
        Item(IDC_STC_LINE1, L"Static", L"", line, 8, 52, 404, 1),
        Item(IDC_STATIC3, L"Static", L"1. Quelle:", label, 8, 60, 60, 10),
        Item(IDC_RADIO1, L"Button", L"Audio", radio | WS_GROUP | WS_TABSTOP, 72, 59, 56, 11),
        Item(IDC_RADIO2, L"Button", L"Foto", radio, 132, 59, 56, 11),
        Item(IDC_RADIO3, L"Button", L"Video", radio, 192, 59, 56, 11),
        Item(IDC_RADIO4, L"Button", L"Benutzerdefiniert:", radio, 252, 59, 80, 11),
        Item(IDC_STATIC4, L"Static", L"", label, 334, 60, 78, 10),
        Item(IDC_STC_LINE2, L"Static", L"", line, 8, 76, 404, 1),
        Item(IDC_STATIC6, L"Static", L"2. Ordnung:", label, 8, 86, 60, 10),
        Item(IDC_DROPDOWN, L"ComboBox", L"", CBS_DROPDOWNLIST | WS_VSCROLL | WS_VISIBLE | WS_TABSTOP | WS_GROUP, 72,
             84, 170, 90),
        Item(IDC_STC_LINE3, L"Static", L"", line, 8, 102, 404, 1),
        Item(IDC_STATIC7, L"Static", L"3. Format:", label, 8, 111, 60, 10),
        Item(IDC_RADIO5, L"Button", L"Keine Dateien anzeigen", radio | WS_GROUP | WS_TABSTOP, 72, 110, 200, 11),
        Item(IDC_RADIO6, L"Button", L"Dateien mit folgendenden Informationen anzeigen:", radio, 72, 123, 200, 11),
        Item(IDC_COLUMN, L"ListBox", L"",
             LBS_MULTIPLESEL | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT | WS_VSCROLL | WS_BORDER | WS_VISIBLE | WS_TABSTOP |
                 WS_GROUP,
             84, 137, 188, 72),
        Item(IDC_STATIC8, L"Static", L"4. Schriftgr\u00f6\u00dfe:", label, 292, 111, 70, 10),
        Item(IDC_EDIT1, L"Edit", L"100", ES_NUMBER | ES_AUTOHSCROLL | WS_BORDER | WS_VISIBLE | WS_TABSTOP | WS_GROUP,
             364, 109, 32, 13),
        Item(IDC_SPIN1, UPDOWN_CLASSW, L"",
             UDS_AUTOBUDDY | UDS_SETBUDDYINT | UDS_ALIGNRIGHT | UDS_ARROWKEYS | UDS_NOTHOUSANDS | WS_VISIBLE, 396,
             109, 10, 13),
        Item(IDC_STC_LINE4, L"Static", L"", line, 8, 216, 404, 1),
        Item(IDC_STATIC9, L"Static", L"Vorschau:", label, 8, 224, 60, 10),
        Item(IDC_EXPLORER, L"Static", L"", SS_LEFT | WS_VISIBLE | WS_BORDER, 72, 224, 340, 46),
        Item(IDC_PREVIEW, L"Button", L"Druckvorschau", BS_PUSHBUTTON | WS_TABSTOP | WS_VISIBLE | WS_GROUP, 196, 296,
             60, 14),
        Item(IDC_PRINT, L"Button", L"Drucken", BS_PUSHBUTTON | WS_TABSTOP | WS_VISIBLE, 260, 296, 48, 14),
        Item(IDOK, L"Button", L"Speichern", BS_DEFPUSHBUTTON | WS_TABSTOP | WS_VISIBLE, 312, 296, 48, 14),
        Item(IDCANCEL, L"Button", L"Beenden", BS_PUSHBUTTON | WS_TABSTOP | WS_VISIBLE, 364, 296, 48, 14),
    };
    sonvera::win32::RegisterResource(nullptr, RT_DIALOG, MAKEINTRESOURCEW(IDD), 0, res::BuildDialogTemplate(d));
    sonvera::win32::RegisterMissingStrings(nullptr, std::data(kStrings), std::size(kStrings));
  });
}

CDBPrintExportDlg::CDBPrintExportDlg(CWnd* pParent)
    : CJorvoDlg(IDD, pParent), CPrioQueuedThread<CDBPrintJob>(L"PrintExport") {
  RegisterResources();
  SetHelpTopicName(L"DB_ExportPrint");
  if (CBkgActivityController* controller = CBkgActivityController::GetInstance())
    m_bSuspended = controller->Suspend(TRUE);
  Start(THREAD_PRIORITY_BELOW_NORMAL);
  LoadExportTexts();
}

CDBPrintExportDlg::~CDBPrintExportDlg() {
  // The worker goes first: it must not write a page for a dialog that is
  // being taken down, and the page it is writing is not waited for.
  if (m_job) m_job->Cancel();
  Stop(true, true);
  if (CBkgActivityController* controller = CBkgActivityController::PeekInstance()) controller->Resume();
}

void CDBPrintExportDlg::MapLayoutControls() {
  RegisterControl(L"IDC_PROGRESS1", IDC_PROGRESS1, nullptr, this);
  for (auto [name, id] : {std::pair{L"IDC_PREVIEW", UINT(IDC_PREVIEW)}, std::pair{L"IDC_PRINT", UINT(IDC_PRINT)},
                          std::pair{L"IDOK", UINT(IDOK)}, std::pair{L"IDCANCEL", UINT(IDCANCEL)}})
    RegisterControl(name, id, nullptr, this);
}

BOOL CDBPrintExportDlg::OnInitDialog() {
  CJorvoDlg::OnInitDialog();
  for (UINT id : {UINT(IDC_PREVIEW), UINT(IDC_PRINT), UINT(IDOK), UINT(IDCANCEL)})
    if (COV_UniButton* button = GetUniButton(id); button != nullptr && button->GetSafeHwnd() != nullptr)
      button->ModifyOptionFlags(OVB_HANDLE_SHORTCUTS, 0, false);
  if (COV_PeakMeterCtrl* bar = GetPeakMeterCtrl(IDC_PROGRESS1)) bar->SetLevelOffset(100);
  if (HWND icon = ControlWindow(IDC_INFO_ICON))
    ::SendMessageW(icon, STM_SETICON, reinterpret_cast<WPARAM>(::LoadIconW(nullptr, IDI_INFORMATION)), 0);

  if (HWND list = ControlWindow(IDC_COLUMN)) {
    const CListColumnTable& table = CListColumnTable::Instance();
    for (int kind : kColumnKinds) {
      CString header;
      if (!table.IsAvailable(kind) || !table.GetHeaderText(header, kind) || header.IsEmpty()) continue;
      const LRESULT at = ::SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(static_cast<LPCWSTR>(header)));
      if (at >= 0) ::SendMessageW(list, LB_SETITEMDATA, static_cast<WPARAM>(at), static_cast<LPARAM>(kind));
    }
  }
  if (HWND combo = ControlWindow(IDC_DROPDOWN)) {
    CreateExportElement(kOrders[0]);  // registers the order texts
    for (UINT id : kOrders) AddOrderChoice(id);
    ::SendMessageW(combo, CB_SETCURSEL, 0, 0);
  }
  if (HWND spin = ControlWindow(IDC_SPIN1)) {
    UDACCEL steps[] = {{0, 1}, {1, 5}, {2, 10}, {3, 20}};
    ::SendMessageW(spin, UDM_SETACCEL, std::size(steps), reinterpret_cast<LPARAM>(steps));
    ::SendMessageW(spin, UDM_SETRANGE32, 50, 200);
    ::SendMessageW(spin, UDM_SETPOS32, 0, m_nFontSize);
  }
  WriteControls();
  // The page's buttons wait for the first finished page.
  EnablePageButtons(false);
  m_bInitialised = true;
  RebuildPreview();
  if (!m_bSuspended) EndDialog(IDCANCEL);
  return TRUE;
}

void CDBPrintExportDlg::ReadControls() {
  const UINT sources[] = {IDC_RADIO1, IDC_RADIO2, IDC_RADIO3, IDC_RADIO4};
  for (int i = 0; i < 4; ++i)
    if (Checked(ControlWindow(sources[i]))) m_nSource = i;
  m_nFiles = Checked(ControlWindow(IDC_RADIO6)) ? 1 : 0;
  if (HWND edit = ControlWindow(IDC_EDIT1)) {
    wchar_t text[16] = {};
    ::GetWindowTextW(edit, text, 16);
    wchar_t* end = nullptr;
    const long value = std::wcstol(text, &end, 10);
    // Sizes outside 10 to 250 are refused; the previous one stays.
    if (end != text && *end == 0 && value >= 10 && value <= 250) m_nFontSize = static_cast<int>(value);
  }
}

void CDBPrintExportDlg::WriteControls() {
  m_bUpdating = true;
  const UINT sources[] = {IDC_RADIO1, IDC_RADIO2, IDC_RADIO3, IDC_RADIO4};
  for (int i = 0; i < 4; ++i)
    if (HWND radio = ControlWindow(sources[i]))
      ::SendMessageW(radio, BM_SETCHECK, i == m_nSource ? BST_CHECKED : BST_UNCHECKED, 0);
  if (HWND none = ControlWindow(IDC_RADIO5)) ::SendMessageW(none, BM_SETCHECK, m_nFiles == 0 ? BST_CHECKED : 0, 0);
  if (HWND files = ControlWindow(IDC_RADIO6)) ::SendMessageW(files, BM_SETCHECK, m_nFiles == 1 ? BST_CHECKED : 0, 0);
  if (HWND custom = ControlWindow(IDC_STATIC4)) ::SetWindowTextW(custom, m_customText.c_str());
  if (HWND edit = ControlWindow(IDC_EDIT1)) {
    wchar_t current[16] = {};
    ::GetWindowTextW(edit, current, 16);
    if (std::wcstol(current, nullptr, 10) != m_nFontSize)
      ::SetWindowTextW(edit, std::to_wstring(m_nFontSize).c_str());
  }
  m_bUpdating = false;
}

void CDBPrintExportDlg::ShowProgress(bool show) {
  if (HWND bar = ControlWindow(IDC_PROGRESS1)) ::ShowWindow(bar, show ? SW_SHOW : SW_HIDE);
}

void CDBPrintExportDlg::RebuildPreview() {
  if (!m_bInitialised) return;
  OnProgress(0);
  ShowProgress(true);
  ReadControls();
  int mediatype = 0;
  std::wstring source;
  ovdba::TOVDBPtr<ovdba::IOVDBCondition> searchCondition;
  switch (m_nSource) {
    case 0: mediatype = 1; source = Load(kStrAudio); break;
    case 1: mediatype = 4; source = Load(kStrPhotos); break;
    case 2: mediatype = 2; source = Load(kStrVideos); break;
    default:
      if (auto* library = dynamic_cast<CFileSearchDescriptionDB*>(m_search.Get())) {
        searchCondition = library->GetCondition();
        source = static_cast<const wchar_t*>(library->GetDisplayName());
      }
      if (!searchCondition) {
        m_nSource = 0;
        WriteControls();
        return;
      }
      break;
  }
  ovdba::TOVDBPtr<ovdba::IOVDBCondition> condition =
      searchCondition ? CreateExportSearchCondition(searchCondition.Get()) : CreateExportSourceCondition(mediatype);
  if (!condition) return;
  UINT order = kOrders[0];
  if (HWND combo = ControlWindow(IDC_DROPDOWN)) {
    const LRESULT at = ::SendMessageW(combo, CB_GETCURSEL, 0, 0);
    if (at >= 0) order = static_cast<UINT>(::SendMessageW(combo, CB_GETITEMDATA, static_cast<WPARAM>(at), 0));
  }
  std::shared_ptr<CDBTSDistinctElement> element = CreateExportElement(order);
  element->SetCondition(condition.Get());

  if (m_job) m_job->Cancel();
  m_job = new CDBPrintResult(m_hWnd, element, source, element->GetTitle());

  ovdba::TOVDBColumnsOfInterest columns;
  for (int column : {ovdba::ovdbciLastWriteTime, ovdba::ovdbciLocation, ovdba::ovdbciVolumeName,
                     ovdba::ovdbciFilename, ovdba::ovdbciDirectory, ovdba::ovdbciDrive, ovdba::ovdbciVolumeSerial})
    columns.set(static_cast<size_t>(column));
  m_job->SetFontSize(m_nFontSize);
  if (m_nFiles == 1) {
    m_job->SetShowFiles(true);
    if (HWND list = ControlWindow(IDC_COLUMN)) {
      const LRESULT count = ::SendMessageW(list, LB_GETCOUNT, 0, 0);
      for (LRESULT i = 0; i < count; ++i) {
        if (::SendMessageW(list, LB_GETSEL, static_cast<WPARAM>(i), 0) <= 0) continue;
        const int kind = static_cast<int>(::SendMessageW(list, LB_GETITEMDATA, static_cast<WPARAM>(i), 0));
        m_job->AddColumn(kind);
        const int code = CListColumnTable::Instance().GetCode(kind);
        if (code >= 0) columns.set(static_cast<size_t>(code));
      }
    }
  }
  element->SetColumns(columns);
  AddJob(m_job, 10);
}

void CDBPrintExportDlg::OnCustomSource() {
  ReadControls();
  CDBSearchDlg search(this);
  if (m_search) search.SetDescription(m_search.Get());
  if (search.DoModal() == IDOK && search.GetDescription() != nullptr) {
    m_search = search.GetDescription();
    // The program keeps the last library search (saved when it closes).
    SetLastLibrarySearch(m_search.Get());
    DWORD count = 0;
    if (m_search->GetCount(count) && count > 0) {
      m_customText = static_cast<const wchar_t*>(m_search->GetDisplayName());
      m_nSource = 3;
    } else {
      ::MessageBoxW(m_hWnd, Load(kStrNoHits).c_str(), L"Datenbank ausdrucken / exportieren", MB_OK | MB_ICONQUESTION);
      m_nSource = 0;
      m_customText.clear();
    }
  } else {
    m_nSource = 0;
  }
  WriteControls();
  RebuildPreview();
}

void CDBPrintExportDlg::OnColumnsChanged() {
  ReadControls();
  HWND list = ControlWindow(IDC_COLUMN);
  if (list != nullptr && ::SendMessageW(list, LB_GETCOUNT, 0, 0) > 0 && m_nFiles != 1) {
    m_nFiles = 1;
    WriteControls();
  }
  RebuildPreview();
}

void CDBPrintExportDlg::ProcessJob(CDBPrintJob& job) {
  if (!job) return;
  if (job->WritePage() && job->GetWindow() != nullptr)
    ::SendMessageW(job->GetWindow(), CDBPrintResult::WM_PAGE_READY, 0, reinterpret_cast<LPARAM>(job.Get()));
}

void CDBPrintExportDlg::OnPageReady(CDBPrintResult* job) {
  // Only the page of the current choices is shown; an older page that got
  // finished before its cancel was seen is not.
  if (job == nullptr || job != m_job.Get() || !job->IsFinished()) return;
  m_shown = m_job;
  if (HWND preview = ControlWindow(IDC_EXPLORER)) ::SetWindowTextW(preview, job->GetSummary().c_str());
  ShowProgress(false);
  EnablePageButtons(true);
}

void CDBPrintExportDlg::EnablePageButtons(bool enable) {
  for (UINT id : {UINT(IDC_PREVIEW), UINT(IDC_PRINT), UINT(IDOK)})
    if (HWND button = ControlWindow(id)) ::EnableWindow(button, enable ? TRUE : FALSE);
}

void CDBPrintExportDlg::OnProgress(int value) {
  if (COV_PeakMeterCtrl* bar = GetPeakMeterCtrl(IDC_PROGRESS1))
    bar->SetLevel(static_cast<float>(value) / 10.0f, false, 0, true);
}

void CDBPrintExportDlg::AddOrderChoice(UINT stringId) {
  HWND combo = ControlWindow(IDC_DROPDOWN);
  if (combo == nullptr) return;
  const std::wstring text = Load(stringId);
  const LRESULT at = ::SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
  if (at >= 0) ::SendMessageW(combo, CB_SETITEMDATA, static_cast<WPARAM>(at), static_cast<LPARAM>(stringId));
}

void CDBPrintExportDlg::OnPrintPreview() { OpenShownPage(); }

void CDBPrintExportDlg::OnPrint() { OpenShownPage(); }

void CDBPrintExportDlg::OpenShownPage() {
  if (!m_shown) return;
  ::ShellExecuteW(m_hWnd, L"open", m_shown->GetFilePath().c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

LRESULT CDBPrintExportDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case CDBPrintResult::WM_PAGE_PROGRESS:
      if (reinterpret_cast<CDBPrintResult*>(lParam) == m_job.Get()) OnProgress(static_cast<int>(wParam));
      return 0;
    case CDBPrintResult::WM_PAGE_READY:
      OnPageReady(reinterpret_cast<CDBPrintResult*>(lParam));
      return 0;
    case WM_COMMAND: {
      const UINT id = LOWORD(wParam);
      const UINT code = HIWORD(wParam);
      if (m_bUpdating) break;
      switch (id) {
        case IDC_RADIO4:
          if (code == BN_CLICKED) OnCustomSource();
          return 0;
        case IDC_RADIO1:
        case IDC_RADIO2:
        case IDC_RADIO3:
        case IDC_RADIO5:
        case IDC_RADIO6:
          if (code == BN_CLICKED) RebuildPreview();
          return 0;
        case IDC_DROPDOWN:
          if (code == CBN_SELENDOK || code == CBN_SELCHANGE) RebuildPreview();
          return 0;
        case IDC_COLUMN:
          if (code == LBN_SELCHANGE) OnColumnsChanged();
          return 0;
        case IDC_EDIT1:
          if (code == EN_CHANGE) RebuildPreview();
          return 0;
        case IDC_PREVIEW:
          if (code == BN_CLICKED) OnPrintPreview();
          return 0;
        case IDC_PRINT:
          if (code == BN_CLICKED) OnPrint();
          return 0;
        default:
          break;
      }
      break;
    }
    default:
      break;
  }
  return CJorvoDlg::WindowProc(message, wParam, lParam);
}

void CDBPrintExportDlg::OnOK() {
  // Nothing to save before a page was finished.
  if (!m_shown) return;
  wchar_t file[MAX_PATH * 2] = L"Datenbank.html";
  OPENFILENAMEW ofn{};
  ofn.lStructSize = sizeof(ofn);
  ofn.hwndOwner = m_hWnd;
  ofn.lpstrFilter = L"HTML-Dokument (*.html)\0*.html;*.htm\0Alle Dateien (*.*)\0*.*\0\0";
  ofn.lpstrFile = file;
  ofn.nMaxFile = static_cast<DWORD>(std::size(file));
  ofn.lpstrDefExt = L"html";
  ofn.Flags = OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY;
  if (!::GetSaveFileNameW(&ofn)) return;
  if (!::CopyFileW(m_shown->GetFilePath().c_str(), file, FALSE)) {
    OvString text;
    text.Format(Load(kStrSaveFailed).c_str(), file);
    ::MessageBoxW(m_hWnd, text, L"Datenbank ausdrucken / exportieren", MB_OK | MB_ICONERROR);
    return;
  }
  EndDialog(IDOK);
}

void CDBPrintExportDlg::OnCancel() { EndDialog(IDCANCEL); }

int RunLibraryPrintExport(CWnd* parent) {
  CDBPrintExportDlg dialog(parent);
  return static_cast<int>(dialog.DoModal());
}
