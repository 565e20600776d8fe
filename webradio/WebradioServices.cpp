/*
 * Turns a station entry into a record a deck can play, and holds the hooks through which other
 * parts answer messages, make recording jobs and read a job's station. Each hook is an atomic
 * function pointer that a setter exchanges for the earlier one; its user loads it once, then tests
 * and calls that copy. Without a handler a message goes to the dialog; without a factory or reader
 * the answer is null or false.
 */
#include "webradio/WebradioServices.h"

#include <atomic>
#include <deque>
#include <mutex>

#include "appgui/InformationDlg.h"
#include "media/FileInfo.h"
#include "platform/win32/base/Text.h"
#include "webradio/StationManager.h"

const wchar_t* const kWebradioRecordingNotAvailable =
    L"Die Aufnahme von Webradio-Sendern ist in dieser Version nicht verf\u00fcgbar.";

namespace {
std::atomic<WebradioJobFactory> g_factory{nullptr};
std::atomic<WebradioMessageHandler> g_messages{nullptr};

// Records point to their station without owning it: the played
// definitions are kept for the process, one per station and address.
std::mutex g_playedLock;
std::deque<CRadioDef> g_played;

CRadioDef* KeepForPlaying(const CRadioDef& station) {
  std::lock_guard<std::mutex> hold(g_playedLock);
  for (CRadioDef& kept : g_played)
    if (CStationManager::GuidToText(kept.guid) == CStationManager::GuidToText(station.guid) &&
        kept.address == station.address && kept.name == station.name)
      return &kept;
  // A deque keeps its elements in place when it grows at the end, so pointers already given to
  // records stay valid; a vector could move them.
  g_played.push_back(station);
  return &g_played.back();
}
}  // namespace

bool BuildStationRecord(const CRadioDef& station, CFileInfo& record) {
  if (station.kind == CRadioDef::eKindFolder) return false;
  // Only one link is followed. If the manager is missing, or the target is unknown or a folder,
  // the entry's own data stays in use.
  CRadioDef played = station;
  CRadioDef linked;
  if (!CStationManager::IsNullGuid(station.link) && CStationManager::Exists() &&
      CStationManager::GetInstance()->FindEntry(station.link, &linked) && linked.kind != CRadioDef::eKindFolder)
    played = linked;
  if (played.address.empty()) return false;
  record.SetFileType(CFileInfo::eTypeRadio);
  record.SetStation(KeepForPlaying(played));
  record.SetPathText(sonvera::win32::Utf8ToWide(played.address).c_str());
  record.SetName(played.name.c_str());
  return true;
}

WebradioMessageHandler SetWebradioMessageHandler(WebradioMessageHandler handler) { return g_messages.exchange(handler); }

int WebradioMessage(const wchar_t* text, UINT style) {
  if (WebradioMessageHandler handler = g_messages.load()) return handler(text, style);
  return CBaseInformationDlg<>::ShowFromAnyThread(text, 0, style, -1, nullptr, nullptr);
}

WebradioJobFactory SetWebradioJobFactory(WebradioJobFactory factory) { return g_factory.exchange(factory); }

CJob* MakeWebradioJob(EWebradioJobKind kind, const CRadioDef* station) {
  WebradioJobFactory factory = g_factory.load();
  return factory != nullptr ? factory(kind, station) : nullptr;
}

bool CanMakeWebradioJobs() { return g_factory.load() != nullptr; }

namespace {
std::atomic<WebradioJobStationReader> g_stationReader{nullptr};
}

WebradioJobStationReader SetWebradioJobStationReader(WebradioJobStationReader reader) {
  return g_stationReader.exchange(reader);
}

bool GetWebradioJobStation(CJob* job, CRadioDef* station) {
  WebradioJobStationReader reader = g_stationReader.load();
  // The tests run left to right: null is ruled out before JobType is read, and station is left
  // alone unless the reader runs.
  return job != nullptr && job->JobType == 0 && reader != nullptr && reader(job, station);
}
