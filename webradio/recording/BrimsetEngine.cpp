/*
 * Turns the chosen genre folders into recording jobs, starts a limited number of them through the
 * job list and gathers the files they finish. StartScan leads to CreateJobs, which builds and
 * configures the jobs first and only then takes m_EntriesLock to append and start them. StopScan
 * takes the entries out under the lock and stops them outside it. Finished files arrive through
 * CBrimsetJob::OnRecordingFinished in m_Results, which shares that lock and is kept across a stop.
 */
#include "webradio/recording/BrimsetEngine.h"

#include <ctime>

#include "appgui/SerializerDocument.h"
#include "config/ConfigurationManager.h"
#include "config/SettingsLibrary.h"
#include "conversion/JobList.h"
#include "foundation/OvPath.h"
#include "platform/win32/files/FileSystem.h"
#include "webradio/StationManager.h"
#include "webradio/recording/BrimsetWishList.h"

namespace {

constexpr const wchar_t* kFolderName = L"Orvel Brimset";

// A link stands for the station it names.
CRadioDef Resolve(const CRadioDef& entry) {
  // The link is followed one step only. A null link, a failed lookup and a link to a folder all
  // fall back to the entry itself, so the caller has a station to build its job from in every
  // case.
  CRadioDef target;
  if (!CStationManager::IsNullGuid(entry.link) && CStationManager::GetInstance()->FindEntry(entry.link, &target) &&
      target.kind != CRadioDef::eKindFolder)
    return target;
  return entry;
}

}  // namespace

CRegInt& CBrimsetEngine::MaxSimultaneousStations() { return g_regBrimset_MaxNumSimultaneousStations; }
CRegBOOL& CBrimsetEngine::UseWhiteList() { return g_regBrimset_UseWhiteList; }
CRegPath& CBrimsetEngine::RecordingPath() { return g_regBrimset_RecordingPath; }

std::wstring CBrimsetEngine::RecordingFolder() {
  return static_cast<const wchar_t*>(g_regBrimset_RecordingPath.ToString());
}

// The start time is taken here and not in StartScan, so the recordings of several scans pass the
// result list's time condition together.
CBrimsetEngine::CBrimsetEngine() : m_nStartTime(static_cast<int64_t>(std::time(nullptr))) {
  EnsureRecordingFolder();
  LoadWishList(WishListFilePath());
}

CBrimsetEngine::~CBrimsetEngine() {
  std::vector<Entry> entries;
  {
    std::lock_guard<std::mutex> hold(m_EntriesLock);
    entries.swap(m_Entries);
  }
  for (Entry& entry : entries) entry.job->Release();
}

std::wstring CBrimsetEngine::WishListFilePath() {
  OvConfigurationManager* configuration = OvConfigurationManager::GetInstance();
  if (configuration == nullptr) return L"";
  return static_cast<const wchar_t*>(
      configuration->GetUserFilePath(L"Brimset.xml", OvConfigurationManager::ePrepareNothing).ToString());
}

bool CBrimsetEngine::LoadWishList(const std::wstring& path) {
  // Cleared before the checks, so a failed load keeps nothing of an earlier list; ConfigureJob
  // then leaves the filter off.
  m_WishList.RemoveAll();
  if (path.empty()) return false;
  CSerializerDocument document;
  if (!document.Load(path.c_str(), false)) return false;
  return ReadBrimsetWishListXml(document.GetXml(), m_WishList);
}

bool CBrimsetEngine::SaveWishList() { return SaveWishList(WishListFilePath()); }

bool CBrimsetEngine::SaveWishList(const std::wstring& path) {
  if (path.empty()) return false;
  CSerializerDocument document;
  if (!document.CreateDocument()) return false;
  CSerializer::Node list = CSerializer::CreateElement(*document.document, CString(kBrimsetWishListElement));
  CSerializer::AppendChild(document.root, list);
  for (const CWebRadioMetaInfo& info : m_WishList.GetEntries()) SaveMetaInfo(info, *document.document, list);
  return document.Save(path.c_str(), false);
}

void CBrimsetEngine::EnsureRecordingFolder() {
  // A path that is already set is left alone and its folder is not looked at. CreateDirectoryW
  // makes the last level only, so the default needs an existing music folder.
  if (!RecordingFolder().empty()) return;
  const OvOSAL::OvPath folder(OvOSAL::OvPath::eMyMusic, kFolderName);
  const OvOSAL::OvString text = folder.ToString();
  if (text.IsEmpty()) return;
  g_regBrimset_RecordingPath = text;
  // A failure shows at the jobs' own check of their folder.
  if (::GetFileAttributesW(text) == INVALID_FILE_ATTRIBUTES) ::CreateDirectoryW(text, nullptr);
}

void CBrimsetEngine::ConfigureJob(CJobWebRadio& job, const std::wstring& genre) {
  if (RecordingFolder().empty()) EnsureRecordingFolder();
  CWebRadioOptions& options = job.GetOptions();
  options.RecordDir = RecordingFolder();
  options.IDTagCut = true;
  // The genre travels with the job: OnRecordingFinished reads it back as TargetFormatText, and the
  // result list's library query selects by the same code.
  options.SetTargetFormat(kTargetFormat, genre);
  // The scan's titles are files of their own, without a region mark; they
  // go into the library.
  options.TargetSwitch = false;
  options.TargetMode = 1;
  // An empty wish list wishes nothing in particular: everything is kept.
  options.UseRecordingLists = g_regBrimset_UseWhiteList != 0 && !m_WishList.IsEmpty();
  if (options.UseRecordingLists) {
    options.RecordingWhiteList = m_WishList;
    options.RecordingBlackList.RemoveAll();
  }
  job.UseTimer = false;
}

int CBrimsetEngine::StartScan(const std::vector<CRadioDef>& genres) {
  if (genres.empty()) return 0;
  // Set before the jobs are made, so a return of 0 does not mean idle: one chosen genre without
  // stations gives 0 while IsRunning() is true.
  m_bRunning = true;
  return CreateJobs(genres);
}

void CBrimsetEngine::StopScan() {
  m_bRunning = false;
  StopJobs();
}

int CBrimsetEngine::CreateJobs(const std::vector<CRadioDef>& genres) {
  if (genres.empty()) return 0;
  CStationManager* manager = CStationManager::GetInstance();
  std::vector<Entry> made;
  for (const CRadioDef& genre : genres) {
    for (const CRadioDef& entry : manager->GetEntries(genre.guid)) {
      // Only stations directly in the genre folder count; a folder inside it is skipped, not
      // searched.
      if (entry.kind == CRadioDef::eKindFolder) continue;
      auto* job = new CBrimsetJob(Resolve(entry));
      job->AddRef();
      ConfigureJob(*job, genre.name);
      made.push_back(Entry{job, genre.name, eEntryCreated});
    }
  }
  std::lock_guard<std::mutex> hold(m_EntriesLock);
  // Marks where this call's entries begin. The count, the limit and the runs below cover these
  // alone, not entries left from an earlier start.
  const size_t first = m_Entries.size();
  for (Entry& entry : made) m_Entries.push_back(entry);
  const size_t count = m_Entries.size() - first;
  const int limit = g_regBrimset_MaxNumSimultaneousStations;
  // A negative limit is raised to 0 before the cast, which would otherwise turn it into a huge
  // number and start every job.
  if (count <= static_cast<size_t>(std::max(limit, 0))) {
    for (size_t at = first; at < m_Entries.size(); ++at) StartEntry(m_Entries[at]);
    return static_cast<int>(count);
  }
  // Runs of entries of one genre, visited in turn: each visit takes the
  // run's next entry, a run that has none left is passed over.
  struct Run {
    size_t next, end;
  };
  std::vector<Run> runs;
  for (size_t at = first; at < m_Entries.size(); ++at) {
    // No run has advanced yet, so next still names the run's first entry. Neighbouring genres of
    // the same name fall into one run.
    if (runs.empty() || m_Entries[at].genre != m_Entries[runs.back().next].genre) runs.push_back(Run{at, at});
    runs.back().end = at + 1;
  }
  int started = 0;
  size_t cursor = 0;
  // The cursor carries over from pick to pick. With A1 A2 A3 of one genre, B1 of another and a
  // limit of 3, the picks are A1, B1, A2; A3 stays eEntryCreated until the stop releases it.
  for (int pick = 0; pick < limit; ++pick) {
    bool found = false;
    for (size_t tries = 0; tries < runs.size() && !found; ++tries) {
      Run& run = runs[cursor];
      cursor = (cursor + 1) % runs.size();
      if (run.next < run.end) {
        StartEntry(m_Entries[run.next++]);
        found = true;
      }
    }
    if (!found) break;
    ++started;
  }
  return started;
}

void CBrimsetEngine::StartEntry(Entry& entry) {
  // Runs with m_EntriesLock held, so nothing called from here may enter AddResult or GetEntries on
  // this thread. The job joins the list first because the list's worker is what starts it.
  CJobList::GetInstance()->AddTail(entry.job);
  entry.state = eEntryStarted;
  // The job list's worker starts it at its next step.
  entry.job->StartNow();
}

void CBrimsetEngine::StopJobs() {
  std::vector<Entry> entries;
  {
    std::lock_guard<std::mutex> hold(m_EntriesLock);
    // Taken out first because stopping a job can finish a file, which comes back through
    // AddResult. That locks the same non-recursive mutex and would deadlock if it were still held
    // here.
    entries.swap(m_Entries);
  }
  for (Entry& entry : entries) {
    if (entry.state == eEntryStarted) {
      entry.job->LogManualStop();
      // A job the job list keeps (its dialog is open) goes on there. The
      // file the stop ends becomes a result through the job.
      if (CJobList::GetInstance()->RemoveJob(entry.job)) entry.job->StopJob();
      entry.state = eEntryStopped;
    }
    // The last reference stops the job and lets its stream go.
    entry.job->Release();
  }
}

void CBrimsetEngine::AddResult(const std::wstring& path, const std::wstring& genre) {
  if (path.empty()) return;
  std::lock_guard<std::mutex> hold(m_EntriesLock);
  // The comparison is exact, and the first genre given for a path stays.
  for (const Result& result : m_Results)
    if (result.path == path) return;
  m_Results.push_back(Result{path, genre});
}

void CBrimsetJob::OnRecordingFinished(const std::wstring& path) {
  if (CBrimsetEngine* engine = CBrimsetEngine::GetInstance()) engine->AddResult(path, GetOptions().TargetFormatText);
}

std::vector<CBrimsetEngine::Result> CBrimsetEngine::GetResults() {
  std::lock_guard<std::mutex> hold(m_EntriesLock);
  return m_Results;
}

std::vector<CBrimsetEngine::EntryInfo> CBrimsetEngine::GetEntries() {
  std::lock_guard<std::mutex> hold(m_EntriesLock);
  std::vector<EntryInfo> infos;
  for (const Entry& entry : m_Entries) infos.push_back(EntryInfo{entry.job, entry.genre, entry.state});
  return infos;
}
