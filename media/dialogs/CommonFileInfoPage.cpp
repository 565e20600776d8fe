/*
 * Turns a record, or a selection of several files, into the size, time and type texts of one
 * dialog page. SetSelection is the entry: it ends any earlier folder count, rebuilds the text
 * members and has ShowValues copy them to the controls through DoDataExchange. For a folder of
 * unknown size it starts a background count, whose reports reach OnFolderContent and rewrite only
 * the size text. The dialog template and two strings are registered once, from the constructor.
 */
#include "media/dialogs/CommonFileInfoPage.h"

#include <clocale>
#include <iterator>
#include <mutex>
#include <string>

#include "foundation/OvAPCManager.h"
#include "foundation/OvFileSystemItem.h"
#include "media/FileInfo.h"
#include "media/FileInfoArray.h"
#include "media/dialogs/FileDataFormat.h"
#include "platform/win32/files/FileApi.h"
#include "platform/win32/kernel/Interlocked.h"
#include "platform/win32/resources/ResourceBuilders.h"
#include "platform/win32/resources/Resources.h"
#include "platform/win32/resources/StringTable.h"

namespace res = sonvera::win32::res;
using OvOSAL::OvString;

namespace {

enum : UINT {
  kStrFilesAndFolders = 62418,  // "%i Dateien, %i Ordner"
  kStrMixedTypes = 62420,       // "Verschiedene Dateitypen"
};

const sonvera::win32::StringResource kStrings[] = {
    {kStrFilesAndFolders, L"%i Dateien, %i Ordner"},
    {kStrMixedTypes, L"Verschiedene Dateitypen"},
};

void RegisterResources() {
  static std::once_flag once;
  // Any number of pages share one registration; a second thread waits here until the first has
  // finished.
  std::call_once(once, [] {
    sonvera::win32::RegisterMissingStrings(nullptr, std::data(kStrings), std::size(kStrings));
    using P = CCommonFileInfoPage;
    constexpr auto& Item = res::ChildControl;
    constexpr DWORD kLabel = SS_LEFT | WS_VISIBLE;
    constexpr DWORD kLine = SS_ETCHEDHORZ | WS_VISIBLE;
    res::Dialog d;
    d.style = WS_CHILD;
    d.cx = 233;
    d.cy = 229;
    d.font = res::DialogFont{8, L"MS Sans Serif", 0, 0, 1};
    // The value fields are 17 or 19 units high where a second line can appear: the end of a time
    // range, or the file and folder counts below the size.
    d.items = {
        Item(P::IDC_STC_SIZE, L"Static", L"Gr\u00f6\u00dfe:", kLabel, 11, 14, 48, 9),
        Item(P::IDC_FILE_SIZE, L"Static", L"", kLabel, 69, 14, 160, 19),
        Item(P::IDC_STC_LINE1, L"Static", L"", kLine, 7, 36, 219, 1),
        Item(P::IDC_STC_CREATED, L"Static", L"Erstellt:", kLabel, 11, 42, 48, 17),
        Item(P::IDC_CREATIONTIME, L"Static", L"Static", kLabel, 71, 42, 157, 17),
        Item(P::IDC_STC_LAST_CHANGE, L"Static", L"Ge\u00e4ndert am:", kLabel, 11, 62, 48, 17),
        Item(P::IDC_WRITE_TIME, L"Static", L"Static", kLabel, 71, 62, 157, 17),
        Item(P::IDC_STC_LAST_ACCESS, L"Static", L"Letzter Zugriff:", kLabel, 11, 82, 48, 17),
        Item(P::IDC_LAST_ACCESS_TIME, L"Static", L"Static", kLabel, 71, 82, 157, 17),
        Item(P::IDC_STC_LINE2, L"Static", L"", kLine, 7, 107, 219, 1),
        Item(P::IDC_STC_MEDIA_TYPE, L"Static", L"Medientyp:", kLabel, 11, 113, 48, 17),
        Item(P::IDC_MEDIATYPE, L"Static", L"Static", kLabel, 71, 113, 157, 9),
        Item(P::IDC_TYPE_REL_INFO, L"Static", L"", kLabel, 10, 142, 215, 32),
    };
    sonvera::win32::RegisterResource(nullptr, RT_DIALOG, MAKEINTRESOURCEW(P::IDD), 0, res::BuildDialogTemplate(d));
  });
}

// The user's locale for dates, times and the decimal separator while the
// page builds its texts; the previous one is put back after.
class UserLocaleScope {
 public:
  UserLocaleScope() {
    // setlocale with null only asks. The answer is copied at once, since the next setlocale call
    // may overwrite the string it points to.
    if (const char* t = std::setlocale(LC_TIME, nullptr)) time_ = t;
    if (const char* n = std::setlocale(LC_NUMERIC, nullptr)) numeric_ = n;
    std::setlocale(LC_TIME, "");
    std::setlocale(LC_NUMERIC, "");
  }
  ~UserLocaleScope() {
    std::setlocale(LC_TIME, time_.c_str());
    std::setlocale(LC_NUMERIC, numeric_.c_str());
  }
  UserLocaleScope(const UserLocaleScope&) = delete;
  UserLocaleScope& operator=(const UserLocaleScope&) = delete;

 private:
  std::string time_ = "C", numeric_ = "C";
};

// One 64-bit count of 100-nanosecond units, so that times can be compared and subtracted; high 1
// and low 2 give 0x100000002.
ULONGLONG ToValue(const FILETIME& t) { return (static_cast<ULONGLONG>(t.dwHighDateTime) << 32) | t.dwLowDateTime; }
FILETIME ToFileTime(ULONGLONG v) {
  FILETIME t;
  t.dwLowDateTime = static_cast<DWORD>(v);
  t.dwHighDateTime = static_cast<DWORD>(v >> 32);
  return t;
}

// The smallest and largest of one kind of time over a selection.
struct TimeRange {
  // The range starts inside out, so the first Add sets both ends. Text needs at least one Add
  // before it.
  ULONGLONG smallest = ~0ull;
  ULONGLONG largest = 0;
  void Add(const FILETIME& t) {
    const ULONGLONG v = ToValue(t);
    if (v < smallest) smallest = v;
    if (v > largest) largest = v;
  }
  // The smallest time in `format`; when the largest is more than a second
  // later, " - " and the largest in the long form on the next line.
  CString Text(const wchar_t* format) const {
    OvString text;
    if (!FormatLocalFileTime(ToFileTime(smallest), text, format)) return CString();
    const double seconds = static_cast<double>(largest - smallest) / 1e7;
    // The cast drops the fraction: 19000000 units are 1.9 s, become 1 and show one time, while
    // 20000000 units are 2 s and show both.
    if (static_cast<long long>(seconds) > 1) {
      OvString last;
      if (FormatLocalFileTime(ToFileTime(largest), last, nullptr)) {
        text += L" - \n";
        text += last;
      }
    }
    return CString(static_cast<const wchar_t*>(text));
  }
};

CString SizeText(ULONGLONG size) {
  OvString text;
  FormatSizeText(size, text, true);
  return CString(static_cast<const wchar_t*>(text));
}

}  // namespace

CCommonFileInfoPage::CCommonFileInfoPage(CWnd* pParent) : CSubPageBase(IDD, pParent) {
  RegisterResources();
  SetHelpTopicName(L"InfoPage_CommonFile");
}

// Stop has to run in this destructor: the count reports through the virtual OnFolderContent, and
// this class's override and text members are gone once it has ended.
CCommonFileInfoPage::~CCommonFileInfoPage() { Stop(); }

LONG CCommonFileInfoPage::AddRef() { return ::InterlockedIncrement(&m_lRefs); }

// The count starts at 0, so the creator must call AddRef before a matching Release can delete the
// page. Only a page made with new may be counted this way.
LONG CCommonFileInfoPage::Release() {
  const LONG count = ::InterlockedDecrement(&m_lRefs);
  if (count == 0) delete this;
  return count;
}

void CCommonFileInfoPage::MapLayoutControls() {
  static const struct {
    const wchar_t* name;
    UINT id;
  } kNames[] = {
      {L"IDC_STC_SIZE", IDC_STC_SIZE},
      {L"IDC_FILE_SIZE", IDC_FILE_SIZE},
      {L"IDC_STC_LINE1", IDC_STC_LINE1},
      {L"IDC_STC_CREATED", IDC_STC_CREATED},
      {L"IDC_CREATIONTIME", IDC_CREATIONTIME},
      {L"IDC_STC_LAST_CHANGE", IDC_STC_LAST_CHANGE},
      {L"IDC_WRITE_TIME", IDC_WRITE_TIME},
      {L"IDC_STC_LAST_ACCESS", IDC_STC_LAST_ACCESS},
      {L"IDC_LAST_ACCESS_TIME", IDC_LAST_ACCESS_TIME},
      {L"IDC_STC_LINE2", IDC_STC_LINE2},
      {L"IDC_STC_MEDIA_TYPE", IDC_STC_MEDIA_TYPE},
      {L"IDC_MEDIATYPE", IDC_MEDIATYPE},
      {L"IDC_TYPE_REL_INFO", IDC_TYPE_REL_INFO},
  };
  for (const auto& n : kNames) RegisterControl(n.name, static_cast<int>(n.id), nullptr, nullptr);
}

void CCommonFileInfoPage::DoDataExchange(CDataExchange* pDX) {
  CSubPageBase::DoDataExchange(pDX);
  DDX_Text(pDX, IDC_CREATIONTIME, m_strCreated);
  DDX_Text(pDX, IDC_LAST_ACCESS_TIME, m_strLastAccess);
  DDX_Text(pDX, IDC_MEDIATYPE, m_strMediaType);
  DDX_Text(pDX, IDC_FILE_SIZE, m_strSize);
  DDX_Text(pDX, IDC_TYPE_REL_INFO, m_strTypeInfo);
  DDX_Text(pDX, IDC_WRITE_TIME, m_strChanged);
}

void CCommonFileInfoPage::ShowValues() {
  // SetSelection may come before the window exists; the texts then wait in the members, since
  // UpdateData needs a window.
  if (GetSafeHwnd() != nullptr) UpdateData(FALSE);
}

// A list takes precedence: times and sizes then come from the files on disk, and the merged record
// only supplies the media class. Without a list, the record's own values are used.
void CCommonFileInfoPage::SetSelection(CFileInfo* record, CFileInfoArray* list) {
  m_bChanged = 0;
  // A count still running for the previous folder would report into this
  // selection's size, and so would the last report of one that has ended
  // while the GUI thread has not run it yet: it is withdrawn.
  if (IsRunning()) Stop();
  // Withdrawn after Stop, so that no running count can queue another report behind it.
  if (COvAPCManagerBase* calls = GetGuiCallManager()) calls->Withdraw(static_cast<CThreadSynchronizer*>(this));
  UserLocaleScope locale;
  m_strCreated.Empty();
  m_strLastAccess.Empty();
  // A media type from an earlier selection does not describe this one.
  m_strMediaType.Empty();
  ULONGLONG size = 0;
  if (list != nullptr) {
    TimeRange created, accessed, written;
    int opened = 0;
    for (int i = 0; i < list->GetCount(); ++i) {
      const CFileInfo* entry = list->GetAt(i);
      if (entry == nullptr) continue;
      // Shared, so that a file another program holds open still counts and
      // that program is not kept from it while we read.
      HANDLE file = ::CreateFileW(static_cast<const wchar_t*>(entry->GetPath()), GENERIC_READ,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, 0,
                                  nullptr);
      // A file that can't be opened adds neither time nor size. That includes folders, which
      // CreateFileW opens only with FILE_FLAG_BACKUP_SEMANTICS.
      if (file == INVALID_HANDLE_VALUE) continue;
      FILETIME c{}, a{}, w{};
      if (::GetFileTime(file, &c, &a, &w)) {
        created.Add(c);
        accessed.Add(a);
        written.Add(w);
        ++opened;
      }
      // GetFileSize returns 0xFFFFFFFF both on failure and as the low half of a valid size, such
      // as 4294967295 bytes. The last error, cleared beforehand, tells them apart.
      DWORD high = 0;
      ::SetLastError(0);
      const DWORD low = ::GetFileSize(file, &high);
      if (low != INVALID_FILE_SIZE || ::GetLastError() == 0) size += (static_cast<ULONGLONG>(high) << 32) | low;
      ::CloseHandle(file);
    }
    // Without one readable time the ranges are still inside out, so they must not be formatted.
    if (opened > 0) {
      m_strCreated = created.Text(nullptr);
      m_strLastAccess = accessed.Text(L"%#x");
      m_strChanged = written.Text(nullptr);
    } else {
      m_strChanged.Empty();
    }
    if (record != nullptr && record->GetMediaClass() == CFileInfo::eMediaOther) m_strMediaType.LoadString(kStrMixedTypes);
  } else if (record != nullptr) {
    OvString text;
    m_strChanged.Empty();
    if (FormatLocalFileTime(record->GetModified(), text, nullptr)) m_strChanged = static_cast<const wchar_t*>(text);
    if (record->HasCreated()) {
      if (FormatLocalFileTime(record->GetCreated(), text, nullptr)) m_strCreated = static_cast<const wchar_t*>(text);
    } else if (record->GetFileType() == CFileInfo::eTypeCDTrack) {
      // A CD track without a creation time shows its modification time in both fields.
      m_strCreated = m_strChanged;
    }
    if (record->HasFileSize()) {
      size = record->GetFileSize();
    } else if (record->IsFolder()) {
      // The count runs on its own while this call goes on: size is still 0 here and is shown as
      // such until OnFolderContent reports.
      Start(static_cast<const wchar_t*>(record->GetPath()));
    }
    OvOSAL::OvFileSystemItem item{OvOSAL::OvPath(static_cast<const wchar_t*>(record->GetItemPath()))};
    if (item.IsValid()) {
      const FILETIME access = item.GetLastAccessTime();
      if (ToValue(access) != 0 && FormatLocalFileTime(access, text, nullptr))
        m_strLastAccess = static_cast<const wchar_t*>(text);
    }
  }
  m_strSize = SizeText(size);
  ShowValues();
}

void CCommonFileInfoPage::OnFolderContent(DWORD sizeLow, DWORD sizeHigh, DWORD folders, DWORD files, BOOL final) {
  // The reports come after SetSelection's locale scope has ended, so the texts need a scope of
  // their own.
  UserLocaleScope locale;
  const CString total = SizeText((static_cast<ULONGLONG>(sizeHigh) << 32) | sizeLow);
  // Parentheses mark a running total; the final report drops them.
  m_strSize = final ? total : L"(" + total + L")";
  CString counts;
  // The format names files first, the parameters folders first: 3 folders and 12 files give "12
  // Dateien, 3 Ordner".
  counts.Format(kStrFilesAndFolders, static_cast<int>(files), static_cast<int>(folders));
  m_strSize += L"\n";
  m_strSize += counts;
  ShowValues();
}
