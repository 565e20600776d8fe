/*
 * Counts drags by where they come from and where they end, and turns dropped paths and links into
 * file records or a message. The window classes involved are unknown here: other code registers
 * test functions in one shared registry, and CountDropStatistics asks them kind by kind, using
 * tables that give each kind its counter and its word in the trace. Without registrations, sources
 * and targets count as unknown. The path functions all start from TypedRecord, which drops paths
 * whose file type cannot be derived.
 */
#include "appgui/DropStatistics.h"

#include <algorithm>
#include <utility>

#include "appgui/InformationDlg.h"
#include "appgui/OvDragDrop.h"
#include "appgui/OvDropTarget.h"
#include "config/CRMCounterMaps.h"
#include "config/CRMCounterTable.h"
#include "media/FileInfo.h"
#include "media/FileInfoArray.h"
#include "media/detail/OrvelFM.h"
#include "media/detail/UserInterfaceCallback.h"

namespace {

using media_detail::COrvelFM;

// What a match adds to: the counter goes up by one and the word is appended to the trace.
struct SourceEntry {
  OvCRM::CJorvoCrmInt* counter;
  const wchar_t* word;
};

// In the order of EDropSourceKind.
const SourceEntry kSources[] = {
    {&g_crmDRAG_DROP_Source_Intern_DB, L"DB"},
    {&g_crmDRAG_DROP_Source_Intern_Playlist, L"Playlist"},
    {&g_crmDRAG_DROP_Source_Intern_Portable, L"Portable"},
    {&g_crmDRAG_DROP_Source_Intern_CD, L"CD"},
    {&g_crmDRAG_DROP_Source_Intern_Panorama, L"Panorama"},
    {&g_crmDRAG_DROP_Source_Intern_Online, L"Online"},
    {&g_crmDRAG_DROP_Source_Intern_Explorer, L"Explorer"},
    {&g_crmDRAG_DROP_Source_Intern_WebRadioStations, L"WebRadioSenderList"},
};
// Catches a kind added without a table entry, but not two entries in the wrong order; those would
// count under each other's names, as the enum value is the index.
static_assert(std::size(kSources) == static_cast<size_t>(EDropSourceKind::Count));

// In the order of EDropTargetKind.
const SourceEntry kTargets[] = {
    {&g_crmDRAG_DROP_Target_DB, L"_To_DB"},
    {&g_crmDRAG_DROP_Target_Burner, L"_To_Burner"},
    {&g_crmDRAG_DROP_Target_Playlist, L"_To_Playlist"},
    {&g_crmDRAG_DROP_Target_Portable, L"_To_Portable"},
    {&g_crmDRAG_DROP_Target_Explorer, L"_To_Explorer"},
    {&g_crmDRAG_DROP_Target_TransportConsole, L"_To_TransportConsole"},
    {&g_crmDRAG_DROP_Target_CoverControl, L"_To_CoverControl"},
    {&g_crmDRAG_DROP_Target_LirumDrive, L"_To_LirumDrive"},
};
static_assert(std::size(kTargets) == static_cast<size_t>(EDropTargetKind::Count));

// The navigator tree's nodes, in the order they are tested.
const std::pair<unsigned, SourceEntry> kNodes[] = {
    {kDropNodeBurner, {&g_crmDRAG_DROP_Target_Burner, L"_To_Burner"}},
    {kDropNodeDB, {&g_crmDRAG_DROP_Target_DB, L"_To_DB"}},
    {kDropNodePlaylist, {&g_crmDRAG_DROP_Target_Playlist, L"_To_Playlist"}},
    {kDropNodePortable, {&g_crmDRAG_DROP_Target_Portable, L"_To_Portable"}},
};

// Everything that other code registers. A null function or type means that nobody has registered
// it, and the functions that use it check for that.
struct Tests {
  std::vector<std::pair<EDropSourceKind, appgui_detail::SourceTest>> sources;
  std::vector<std::pair<EDropTargetKind, appgui_detail::TargetTest>> targets;
  DropTreeNodeQuery treeQuery = nullptr;
  appgui_detail::SourceTest filterListTest = nullptr;
  FilterListRecords filterListRecords = nullptr;
  const std::type_info* linkType = nullptr;
};

Tests& Registered() {
  // Created at the first use and never deleted, so it is ready for registrations made during
  // static initialisation and still there for calls during program exit.
  static auto* tests = new Tests;
  return *tests;
}

// A kind may have several tests, and one hit is enough; a kind without tests never matches. The
// provider goes to the test unchecked, so callers rule out null first.
bool IsSource(COvDataSourceProvider* p, EDropSourceKind kind) {
  for (const auto& [k, test] : Registered().sources)
    if (k == kind && test(p)) return true;
  return false;
}

bool IsTarget(COvDropTarget* t, EDropTargetKind kind) {
  for (const auto& [k, test] : Registered().targets)
    if (k == kind && test(t)) return true;
  return false;
}

// From this process: the source record says so, or the dragged object is
// one of the player's own (those carry no record when a list fills them
// itself).
bool IsOwnDrag(COvDataObject* data) {
  return data->IsFromThisProcess() || COvDataObject_Jorvo::FromDataObject(data->GetOleData().GetIDataObject(FALSE));
}

// A record of the path with its type, or null when no type can be derived.
CFileInfo* TypedRecord(const std::wstring& path) {
  auto* record = new CFileInfo();
  // This reference passes to the caller, who must release the record. On failure it is given back
  // here.
  record->AddRef();
  record->SetPathText(path.c_str());
  if (!COrvelFM::GetInstance().UpdateFileType(*record)) {
    record->Release();
    return nullptr;
  }
  return record;
}

}  // namespace

namespace appgui_detail {
void AddDropSourceTest(EDropSourceKind kind, SourceTest test) { Registered().sources.emplace_back(kind, test); }
void AddDropTargetTest(EDropTargetKind kind, TargetTest test) { Registered().targets.emplace_back(kind, test); }
}  // namespace appgui_detail

void appgui_detail::SetFilterListTest(SourceTest test, FilterListRecords collect) {
  Registered().filterListTest = test;
  Registered().filterListRecords = collect;
}
void appgui_detail::SetDragLinkType(const std::type_info* type) { Registered().linkType = type; }

void SetDropTreeNodeQuery(DropTreeNodeQuery query) { Registered().treeQuery = query; }

void ClearDropClasses() {
  Tests& tests = Registered();
  tests.sources.clear();
  tests.targets.clear();
  tests.treeQuery = nullptr;
  tests.filterListTest = nullptr;
  tests.filterListRecords = nullptr;
  tests.linkType = nullptr;
}

bool IsFilterList(COvDataSourceProvider* provider) {
  const appgui_detail::SourceTest test = Registered().filterListTest;
  return provider != nullptr && test != nullptr && test(provider);
}

// Without a provider that passes the filter-list test, or without a registered collector, the
// answer is false and the output array is not touched.
bool CollectFilterListRecords(COvDataSourceProvider* provider, CFileInfoArray& out, CUserInterfaceCallback* progress) {
  const FilterListRecords collect = Registered().filterListRecords;
  return IsFilterList(provider) && collect != nullptr && collect(provider, out, progress);
}

const std::type_info* GetDragLinkType() { return Registered().linkType; }

// Builds the trace from left to right, source first: a drag from the database to the playlist
// gives "Trace_DB_To_Playlist", one from another program to an unregistered target
// "Trace_Extern_To_unknown". The parts raise their own counters, while the finished trace is the
// key under which the combination is counted.
std::wstring CountDropStatistics(COvDataObject* data, COvDropTarget* target, POINT screen) {
  if (!data) return {};
  std::wstring trace = L"Trace_";

  if (IsOwnDrag(data)) {
    ++g_crmDRAG_DROP_Source_Intern;
    COvDataSourceProvider* provider = nullptr;
    data->GetSourceProvider(&provider);
    bool matched = false;
    // No stop at the first hit: a provider that passes the tests of two kinds raises both counters
    // and adds both words, unlike the target loop further down.
    for (int k = 0; k < static_cast<int>(EDropSourceKind::Count); ++k) {
      if (!provider || !IsSource(provider, static_cast<EDropSourceKind>(k))) continue;
      ++*kSources[k].counter;
      trace += kSources[k].word;
      matched = true;
    }
    if (!matched) trace += L"unknown";
  } else {
    ++g_crmDRAG_DROP_Source_Extern;
    trace += L"Extern";
  }

  const DropTreeNodeQuery treeQuery = Registered().treeQuery;
  // The navigator tree is one window with many destinations, so the node at the screen position
  // decides, not the window. If the node is none of the known kinds, the general target loop below
  // takes over.
  if (target && treeQuery && IsTarget(target, EDropTargetKind::NavigatorTree)) {
    const unsigned kinds = treeQuery(target, screen);
    bool matched = false;
    // The node kinds are bits, and more than one may be set. Burner and playlist together give
    // "_To_Burner_To_Playlist", in the order of the table.
    for (const auto& [bit, entry] : kNodes) {
      if (!(kinds & bit)) continue;
      ++*entry.counter;
      trace += entry.word;
      matched = true;
    }
    if (kinds & kDropNodeWebRadioTimer) {
      ++g_crmDRAG_DROP_Target_WebRadioTimer;
      trace += L"_To_WebRadioTimer";
      matched = true;
    }
    if (matched) {
      // Counted and returned here, so that the general loop cannot add a second target or count
      // the same drop again.
      g_crmMapDropTarget.Add(OvOSAL::OvString(trace.c_str()), 1);
      return trace;
    }
  }

  bool counted = false;
  for (int k = 0; target && k < static_cast<int>(EDropTargetKind::Count); ++k) {
    if (!IsTarget(target, static_cast<EDropTargetKind>(k))) continue;
    ++*kTargets[k].counter;
    trace += kTargets[k].word;
    counted = true;
    // Only the first matching kind counts, so the enum's order decides when a target passes the
    // tests of several.
    break;
  }
  if (!counted) trace += L"_To_unknown";
  g_crmMapDropTarget.Add(OvOSAL::OvString(trace.c_str()), 1);
  return trace;
}

void CollectFileInfosFromPaths(const std::vector<std::wstring>& paths, bool check, CUserInterfaceCallback* progress,
                               CFileInfoArray& out) {
  const size_t n = paths.size();
  if (n == 0) return;
  // With 200 paths the step is 10; below 40 paths it is 1. It is compared with the number of
  // accepted records, not with the position in the list.
  const size_t step = std::max<size_t>(1, n / 20);
  size_t count = 0;
  bool goOn = true;
  COrvelFM& fm = COrvelFM::GetInstance();
  for (size_t i = 0; i < n && goOn; ++i) {
    if (CFileInfo* record = TypedRecord(paths[i])) {
      // The full lookup: the library's record of a file it knows (title,
      // length, file id), else the file's own tags.
      if (fm.GetFileInfoWithLength(OvOSAL::OvPath(paths[i].c_str()), *record)) {
        if (progress && count % step == 0) goOn = progress->GoOn();
        if (goOn) {
          if (!check) {
            out.Add(record);
            ++count;
          } else {
            BOOL cancel = FALSE;
            // A file that is not available is merely left out, and the run goes on; only a cancel
            // reported by the call ends it.
            if (fm.EnsureFileAvailableEx(*record, FALSE, &cancel)) {
              out.Add(record);
              ++count;
            } else if (cancel) {
              goOn = false;
            }
          }
        }
      }
      // Gives back the reference from TypedRecord on every way through, whether the record was
      // added or not.
      record->Release();
    }
    if (goOn && progress && n > 1) {
      // The percentage follows the accepted records: 50 of them from 200 paths show 25. A single
      // path reports no position.
      progress->SetPosition(static_cast<int>(static_cast<double>(count) / static_cast<double>(n) * 100.0));
      goOn = progress->GoOn();
    }
  }
  // All or nothing: a cancelled run empties the whole array, including records that were in it
  // before the call.
  if (!goOn) out.RemoveAll();
}

bool PathsContainMediaClass(const std::vector<std::wstring>& paths, int mediaClass) {
  for (const std::wstring& path : paths) {
    CFileInfo* record = TypedRecord(path);
    if (!record) continue;
    // Read before the release, because the record may be gone afterwards.
    const bool match = record->GetMediaClass() == mediaClass;
    record->Release();
    if (match) return true;
  }
  return false;
}

// The first path whose type can be derived settles the answer, without its tags being read; an
// empty list gives false.
bool PathsHaveMediaFiles(const std::vector<std::wstring>& paths) {
  for (const std::wstring& path : paths) {
    if (CFileInfo* record = TypedRecord(path)) {
      record->Release();
      return true;
    }
  }
  return false;
}

std::wstring FormatLinksToDownload(const std::vector<COvElementPtr>& elements, const std::type_info& linkType) {
  std::wstring links;
  for (const COvElementPtr& e : elements)
    if (e->m_value && e->IsOfType(linkType)) links += L" - \"" + e->m_text + L"\"\r\n";
  if (links.empty()) return {};
  // String 64881 with its %s.
  return L"Sie m\u00fcssen die folgenden Dateien herunterladen, bevor Sie sie verwenden k\u00f6nnen:\n" + links;
}

bool ShowLinksToDownload(COvDataObject* data, const std::type_info& linkType) {
  if (!data) return false;
  COvDataSourceProvider* provider = nullptr;
  // The order matters: the provider is tested only after it was obtained, since IsSource does not
  // check for null. Drags from other sources than the online one end here without a message.
  if (!data->GetSourceProvider(&provider) || !IsSource(provider, EDropSourceKind::Online)) return false;
  const std::wstring text = FormatLinksToDownload(data->GetElements(), linkType);
  if (text.empty()) return false;
  CBaseInformationDlg<>::ShowFromAnyThread(text.c_str(), 64881, MB_OK | MB_ICONINFORMATION, -1, nullptr, nullptr);
  return true;
}
