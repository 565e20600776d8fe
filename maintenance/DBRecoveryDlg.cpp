#include "maintenance/DBRecoveryDlg.h"

#include <iterator>
#include <mutex>

#include "database/ColumnIds.h"
#include "database/Condition.h"
#include "database/DataSet.h"
#include "database/Errors.h"
#include "database/Read.h"
#include "database/Write.h"
#include "foundation/OvFileSystemItem.h"
#include "maintenance/DBErrorDlg.h"
#include "maintenance/DatabaseHandler.h"
#include "media/FileInfo.h"
#include "media/WriteContentInfo.h"
#include "platform/win32/resources/ResourceBuilders.h"
#include "platform/win32/resources/Resources.h"
#include "scanning/OrvelFM.h"
#include "skin/controls/PeakMeter.h"

namespace res = sonvera::win32::res;
using ovdba::IOVDBCondition;
using ovdba::IOVDBDataSet;
using ovdba::IOVDBRead;
using ovdba::TOVDBPtr;

namespace {

constexpr UINT_PTR kStartTimer = 1;
// Files the library keeps as its own (its backup's companions) are no media.
constexpr DWORD kLibraryFileFlag = ovdba::ovdbffDBBackupable;

constexpr auto& Item = res::ChildControl;

ULONGLONG Ticks(const FILETIME& time) {
  return (static_cast<ULONGLONG>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

}  // namespace

void CDBRecoveryDlg::RegisterResources() {
  static std::once_flag once;
  std::call_once(once, [] {
    res::Dialog d;
    d.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
    d.cx = 300;
    d.cy = 190;
    d.title = L"Wiederherstellen eines fr\u00fcheren Datenbankstandes";
    d.font = res::DialogFont{8, L"MS Shell Dlg", 0, 0, 1};
    const DWORD radio = BS_AUTORADIOBUTTON | BS_MULTILINE | WS_VISIBLE | WS_DISABLED;
    d.items = {
        Item(IDC_STATIC2, L"Static",
             L"Einige Ihrer Mediendateien wurden nach der Datenbanksicherung ver\u00e4ndert. Daher ist es "
             L"m\u00f6glich, dass in den Dateien andere Metainformationen als in der Datenbank stehen.\n( z.B. "
             L"Titel-Info, die Infos zu Titel-, K\u00fcnstler- und Album in MP3-Dateien)",
             SS_LEFT | WS_VISIBLE | WS_DISABLED, 8, 8, 284, 42),
        Item(IDC_STATIC3, L"Static",
             L"Sie m\u00fcssen jetzt festlegen, welche Informationen im Konfliktfall den Vorrang haben:",
             SS_LEFT | WS_VISIBLE | WS_DISABLED, 8, 54, 284, 18),
        Item(IDC_RADIO1, L"Button",
             L"Die Informationen sollen aus den Dateien \u00fcbernommen werden.\nHinweis: Verwenden Sie diese "
             L"Option, wenn Sie die Datenbank nach einer Besch\u00e4digung oder Neuinstallation wiederhergestellt "
             L"haben.",
             radio | WS_GROUP | WS_TABSTOP, 14, 76, 278, 34),
        Item(IDC_RADIO2, L"Button",
             L"Die Informationen sollen aus der Datenbank in die Dateien geschrieben werden.\nHinweis: Verwenden "
             L"Sie diese Option, um versehentliche \u00c4nderungen an Metainformationen r\u00fcckgangig zu "
             L"machen.",
             radio, 14, 114, 278, 34),
        Item(IDOK, L"Button", L"OK", BS_DEFPUSHBUTTON | WS_TABSTOP | WS_VISIBLE | WS_DISABLED, 242, 170, 50, 14),
    };
    sonvera::win32::RegisterResource(nullptr, RT_DIALOG, MAKEINTRESOURCEW(IDD), 0, res::BuildDialogTemplate(d));
  });
}

CDBRecoveryDlg::CDBRecoveryDlg(CWnd* parent) : CJorvoDlg(IDD, parent) {
  RegisterResources();
  SetHelpTopicName(L"DB_Recovery");
  CDatabaseHandler::GetInstance().EnsureOpen();
}

CDBRecoveryDlg::~CDBRecoveryDlg() { ReleaseChanged(); }

void CDBRecoveryDlg::ReleaseChanged() {
  for (CFileInfo* record : m_changed) record->Release();
  m_changed.clear();
}

void CDBRecoveryDlg::MapLayoutControls() {
  RegisterControl(L"IDC_PROGRESS", IDC_PROGRESS, nullptr, this);
  RegisterControl(L"IDC_STATIC2", IDC_STATIC2, nullptr, this);
  RegisterControl(L"IDC_STATIC3", IDC_STATIC3, nullptr, this);
  RegisterControl(L"IDC_RADIO1", IDC_RADIO1, nullptr, this);
  RegisterControl(L"IDC_RADIO2", IDC_RADIO2, nullptr, this);
  RegisterControl(L"IDOK", IDOK, nullptr, this);
  RegisterControl(L"IDC_DLG_FRAME", IDC_DLG_FRAME, nullptr, this);
}

BOOL CDBRecoveryDlg::OnInitDialog() {
  CJorvoDlg::OnInitDialog();
  if (HWND first = ControlWindow(IDC_RADIO1)) ::SendMessageW(first, BM_SETCHECK, BST_CHECKED, 0);
  if (HWND second = ControlWindow(IDC_RADIO2)) ::SendMessageW(second, BM_SETCHECK, BST_UNCHECKED, 0);
  SetProgress(0);
  m_nStartTimer = ::SetTimer(m_hWnd, kStartTimer, 10, nullptr);
  return TRUE;
}

LRESULT CDBRecoveryDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_TIMER && wParam == kStartTimer) {
    ::KillTimer(m_hWnd, kStartTimer);
    m_nStartTimer = 0;
    if (!m_bCollected) CollectChangedFiles();
    return 0;
  }
  return CJorvoDlg::WindowProc(message, wParam, lParam);
}

bool CDBRecoveryDlg::CollectChangedFiles() {
  if (m_bCollected) return true;
  m_bCollected = true;
  // Plain folders on local fixed drives only: removable, optical and
  // network media may be other media than at the backup.
  TOVDBPtr<IOVDBCondition> location;
  HRESULT r = IOVDBCondition::ConstructLocation(&location, 0, 1);
  TOVDBPtr<IOVDBRead> read;
  if (r == 0) r = IOVDBRead::Construct(location.Get(), &read);
  DWORD total = 0;
  if (r == 0) r = read->Count(total);
  if (r == 0) r = read->AddColumnOfInterest(CDatabaseHandler::GetFileColumns(), FALSE);
  if (r >= 0) r = read->Execute(-1);
  if (r < 0 || !read) {
    ReportLibraryError(r < 0 ? r : ovdba::OVDB_E_OUTOFMEMORY, nullptr, nullptr);
    return false;
  }
  HCURSOR cursor = ::SetCursor(::LoadCursorW(nullptr, IDC_WAIT));
  bool quit = false;
  for (DWORD i = 0;; ++i) {
    TOVDBPtr<IOVDBDataSet> row;
    r = read->Fetch(&row);
    if (r == ovdba::OVDB_E_NO_MORE_ROWS) break;
    if (r < 0 || !row) {
      ReportLibraryError(r < 0 ? r : ovdba::OVDB_E_OUTOFMEMORY, nullptr, nullptr);
      break;
    }
    DWORD flags = 0;
    if (row->GetFileFlags(flags) == 0 && !(flags & kLibraryFileFlag)) {
      CFileInfo* record = new CFileInfo;
      record->AddRef();
      if (CDatabaseHandler::FillFileInfo(*record, *row)) {
        OvOSAL::OvFileSystemItem item{OvOSAL::OvPath(record->GetItemPath())};
        if (item.IsValid() && !item.IsDirectory() &&
            (Ticks(item.GetLastWriteTime()) != Ticks(record->GetModified()) ||
             !record->CheckUpToDateAgainst(item))) {
          record->AddRef();
          m_changed.push_back(record);
        }
      }
      record->Release();
    }
    if (i % 5 == 0 && m_hWnd != nullptr) {
      SetProgress(total > 0 ? static_cast<int>((static_cast<ULONGLONG>(i) + 1) * 1000 / total) : 1000);
      if (!PumpMessages()) {
        quit = true;
        break;
      }
    }
  }
  ::SetCursor(cursor);
  if (quit || m_hWnd == nullptr) return true;
  if (!m_changed.empty()) {
    for (UINT id : {UINT(IDOK), UINT(IDC_RADIO1), UINT(IDC_RADIO2), UINT(IDC_STATIC2), UINT(IDC_STATIC3)})
      EnableControl(id, true);
    if (HWND ok = ControlWindow(IDOK)) ::SetFocus(ok);
  } else {
    EndDialog(IDCANCEL);
  }
  return true;
}

void CDBRecoveryDlg::OnOK() {
  if (m_bApplied || !m_bCollected || m_changed.empty()) return;
  if (HWND ok = ControlWindow(IDOK); ok != nullptr && !::IsWindowEnabled(ok)) return;
  HWND second = ControlWindow(IDC_RADIO2);
  m_nChoice = second != nullptr && ::SendMessageW(second, BM_GETCHECK, 0, 0) == BST_CHECKED ? eWriteIntoFiles
                                                                                          : eTakeFromFiles;
  EnableControl(IDOK, false);
  ApplyChoice(m_nChoice);
  if (m_changed.empty()) EndDialog(IDOK);
}

void CDBRecoveryDlg::ApplyChoice(int choice) {
  m_bApplied = true;
  const size_t total = m_changed.size();
  COrvelFM* files = COrvelFM::GetInstance();
  CWriteContentInfo writer(total > 1, true);
  for (size_t i = 0; !m_changed.empty(); ++i) {
    CFileInfo* record = m_changed.back();
    const OvOSAL::OvString path = record->GetItemPath();
    if (files != nullptr) {
      if (choice == eTakeFromFiles) {
        // The reading mode of the central lookup: the library's record is
        // out of date, so the record is filled from the file.
        CFileInfo* fresh = new CFileInfo;
        fresh->AddRef();
        files->GetFileInfo(path, *fresh, 0, nullptr, 0, 1);
        fresh->Release();
      } else {
        CFileInfo* current = new CFileInfo;
        current->AddRef();
        if (files->ReadFileInfoFromPath(path, *current, 0) == 1) {
          current->CopyContent(record);
          writer.WriteTags(current, true, true, true);
        }
        current->Release();
      }
    }
    record->Release();
    m_changed.pop_back();
    if (i % 10 == 0 && m_hWnd != nullptr) {
      SetProgress(total > 0 ? static_cast<int>(i * 1000 / total) : 1000);
      if (!PumpMessages()) return;
    }
  }
}

void CDBRecoveryDlg::SetProgress(int permille) {
  if (COV_PeakMeterCtrl* bar = GetPeakMeterCtrl(IDC_PROGRESS))
    bar->SetLevel(static_cast<float>(permille) / 10.0f, false, 0, true);
}

bool CDBRecoveryDlg::PumpMessages() {
  MSG msg;
  while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) {
      ::PostQuitMessage(static_cast<int>(msg.wParam));
      return false;
    }
    if (!::IsDialogMessageW(m_hWnd, &msg)) {
      ::TranslateMessage(&msg);
      ::DispatchMessageW(&msg);
    }
  }
  return true;
}

void CDBRecoveryDlg::EnableControl(UINT id, bool enable) {
  if (HWND control = ControlWindow(id)) ::EnableWindow(control, enable ? TRUE : FALSE);
}

int RunLibraryRecovery() {
  CDBRecoveryDlg dialog(nullptr);
  return static_cast<int>(dialog.DoModal());
}
