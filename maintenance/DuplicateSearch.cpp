/*
 * Fills one result object with the audio files of the library that still exist on disk, so that
 * their duplicates can be grouped. Run builds the result from the stored settings;
 * EnumerateLibrary then reads the visible audio records row by row, and each path passes
 * OnProgress, a disk check and OnFound. The result takes over a reference to each accepted file.
 * StartClock belongs before Run, because the times shown are counted from m_start and Run leaves
 * that untouched.
 */
#include "maintenance/DuplicateSearch.h"

#include "database/Condition.h"
#include "database/DataSet.h"
#include "database/Errors.h"
#include "database/Read.h"
#include "maintenance/DatabaseHandler.h"
#include "platform/mfc/String.h"
#include "platform/win32/Windows.h"
#include "platform/win32/files/FileSystem.h"
#include "platform/win32/user/Input.h"
#include "scanning/OrvelFM.h"

namespace {

using ovdba::IOVDBCondition;
using ovdba::IOVDBDataSet;
using ovdba::IOVDBRead;
using ovdba::TOVDBPtr;

// In milliseconds, the unit of GetTickCount.
constexpr DWORD kDisplayInterval = 500;

// 3725 seconds give 01:02:05. The hours are not cut at 24, so 90000 seconds give 25:00:00.
CString Clock(DWORD seconds) {
  CString text;
  text.Format(L"%02u:%02u:%02u", seconds / 3600, seconds / 60 % 60, seconds % 60);
  return text;
}

}  // namespace

const wchar_t* const CFileSearchDescriptionDoublet::kTitle = L"Suche nach doppelten Titeln";
const wchar_t* const CFileSearchDescriptionDoublet::kProgressText = L"Suche nach doppelten Titeln";

CFileSearchDescriptionDoublet::CFileSearchDescriptionDoublet() = default;
CFileSearchDescriptionDoublet::~CFileSearchDescriptionDoublet() = default;

// Clearing m_displayed makes the next OnProgress paint at once instead of waiting for the
// interval.
void CFileSearchDescriptionDoublet::StartClock() {
  m_start = GetTickCount();
  m_displayed = false;
}

void CFileSearchDescriptionDoublet::Run(IDoubletSearchProgress* progress) {
  // The old result is destroyed before the new one is built, so a pointer from an earlier
  // GetResult is invalid from here on.
  m_result.reset();
  m_result = std::make_unique<CFileSearchResultDoublet>();
  m_result->SetMethod(m_method);
  m_result->SetMaxResults(m_maxResults);
  m_result->SetOption(m_option);
  m_progress = progress;
  if (m_searchOnDisk != 1) EnumerateLibrary();
  m_progress = nullptr;
}

void CFileSearchDescriptionDoublet::EnumerateLibrary() {
  if (!CDatabaseHandler::GetInstance().EnsureOpen()) return;
  TOVDBPtr<IOVDBCondition> location, audio;
  if (IOVDBCondition::ConstructLocation(&location, 0, 4) != 0 || !location) return;
  if (IOVDBCondition::ConstructMediatype(&audio, 1) != 0 || !audio) return;
  if (!CDatabaseHandler::AddVisibilityCondition(audio, true, true)) return;
  TOVDBPtr<IOVDBCondition> condition = CDatabaseHandler::CombineConditions(location.Get(), audio.Get(), ovdba::ovdbopAnd);
  if (!condition) return;
  TOVDBPtr<IOVDBRead> read;
  if (IOVDBRead::Construct(condition.Get(), &read) != 0 || !read) return;
  if (read->AddColumnOfInterest(CDatabaseHandler::GetFileColumns(), FALSE) < 0 || read->Execute(-1) < 0) return;
  DWORD total = 0;
  // An empty library ends here, which also keeps the division by total below from dividing by
  // zero.
  if (read->Count(total) != 0 || total == 0) return;
  DWORD counter = 0;
  for (;;) {
    TOVDBPtr<IOVDBDataSet> row;
    const HRESULT r = read->Fetch(&row);
    if (r < 0 || !row) break;
    CFileInfo* record = new CFileInfo;
    record->AddRef();
    if (CDatabaseHandler::FillFileInfo(*record, *row)) {
      // Steps of 100 turn counter / total into a percentage: the third of 8 records gives 300 / 8
      // = 37.
      counter += 100;
      const std::wstring path = static_cast<const wchar_t*>(record->GetPath().ToString());
      if (!OnProgress(path.c_str(), static_cast<int>(counter / total))) {
        record->Release();
        break;
      }
      // A record whose file is gone, or whose path is a folder, is left out.
      const DWORD attributes = GetFileAttributesW(path.c_str());
      if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
        OnFound(path.c_str());
    }
    record->Release();
  }
}

bool CFileSearchDescriptionDoublet::OnProgress(const wchar_t* path, int percent) {
  if (!m_progress) return true;
  const DWORD now = GetTickCount();
  // The unsigned difference stays right when the tick counter wraps to 0.
  if (!m_displayed || now - m_lastDisplay > kDisplayInterval) {
    const DWORD elapsed = (now - m_start) / 1000;
    // The whole time is projected from the share done: 30 s at 25 percent give 120 s, so 90 s
    // remain. At 0 percent the elapsed time counts as one percent, which avoids a division by
    // zero.
    const DWORD whole = percent > 0 ? elapsed * 100 / static_cast<DWORD>(percent) : elapsed * 100;
    CString info;
    info.Format(L"\t\tVergangene Zeit:\t%s\n\t\tVerbleibende Zeit:\t%s\n\t\tGesamt:\t\t%s",
                static_cast<const wchar_t*>(Clock(elapsed)), static_cast<const wchar_t*>(Clock(whole - elapsed)),
                static_cast<const wchar_t*>(Clock(whole)));
    m_progress->PumpMessages();
    m_progress->SetText(path);
    m_progress->PumpMessages();
    m_progress->SetInfoText(info);
    m_progress->PumpMessages();
    m_progress->SetPos(percent);
    m_lastDisplay = now;
    m_displayed = true;
  }
  m_progress->PumpMessages();
  GetAsyncKeyState(VK_ESCAPE);
  // The high bit means Escape is down at this moment.
  if (GetAsyncKeyState(VK_ESCAPE) & 0x8000) return false;
  return !m_progress->IsCancelled();
}

void CFileSearchDescriptionDoublet::OnFound(const wchar_t* path) {
  const int type = COrvelFM::GetFileTypeOfItem(path);
  if (type == 0 || type == CFileInfo::eTypeUnknownExt || type == CFileInfo::eTypeFolder) return;
  COrvelFM* manager = COrvelFM::GetInstance();
  if (!manager) return;
  auto* file = new CSearchFileInfo;
  // This reference is the function's own and is given back at the end, whether or not the result
  // keeps the file.
  file->AddRef();
  if (manager->GetFileInfo(path, *file, 0, nullptr, 0, 1) != COrvelFM::eInfoNotFilled &&
      file->GetMediaClass() == CFileInfo::eMediaAudio) {
    file->AddRef();
    m_result->Add(file);  // takes the reference just added
  }
  file->Release();
}
