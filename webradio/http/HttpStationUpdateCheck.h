#pragma once
// The station list over HTTP: the version check of the list's version file
// and the download of the list itself for the station manager.
//
// Version file (text): "Orvel Version Webradio-File", one line break, then
// "<major>-<minor>"; anything after the digits is ignored. It lies beside
// the list: "http://host/dir/Stations.xml" has "http://host/dir/Stations_ver.txt".
// http and https are taken (certificates verified by the internet layer).

#include <atomic>
#include <mutex>
#include <string>

#include "platform/win32/kernel/Sync.h"
#include "webradio/StationManager.h"
#include "foundation/HttpDownloadSession.h"

class CHTTPStationUpdateCheck : public IHttpDownloadSessionListener {
 public:
  static constexpr DWORD kWaitMs = 20000;
  static constexpr DWORD kMaxBytes = 4096;
  static constexpr const char* kHeader = "Orvel Version Webradio-File";

  // The session goes through the station manager's connection choice.
  CHTTPStationUpdateCheck();
  ~CHTTPStationUpdateCheck() override;

  // Reads the version file; major and minor stay as they were on failure
  // (no header, a failed or timed-out transfer). Blocks up to 20 s.
  bool Check(const std::wstring& address, int& major, int& minor);
  // The numbers of a version file's text; false without the header.
  static bool ReadVersion(const std::wstring& text, int& major, int& minor);

  void OnDownloadFinished(CHttpDownloadSession* session, bool success, std::wstring message) override;
  void OnDataReceived(CHttpDownloadSession* session, const BYTE* data, DWORD count, DWORD total,
                      DWORD contentLength) override;

 private:
  std::unique_ptr<CHttpDownloadSession> m_session;
  std::mutex m_lock;
  HANDLE m_finished = nullptr;
  bool m_transferOk = false;
  std::wstring m_text;
};

// The version file's address beside a station list's; empty for what is
// no http(s) address with a file name.
std::wstring StationVersionFileAddress(const std::wstring& listAddress);

// The station manager's source of new lists: the list at the manager's
// station-list address, read whole (at most kMaxBytes) before the manager
// merges it. Progress goes to the manager's listeners (OnUpdateStatus).
class CHttpStationListSource : public IStationListSource, private IHttpDownloadSessionListener {
 public:
  static constexpr DWORD kMaxBytes = 32u << 20;
  bool Fetch(const std::atomic<bool>& cancel, std::string& xml, std::wstring& error) override;

 private:
  void OnDownloadFinished(CHttpDownloadSession* session, bool success, std::wstring message) override;
  void OnDataReceived(CHttpDownloadSession* session, const BYTE* data, DWORD count, DWORD total,
                      DWORD contentLength) override;
  std::mutex m_lock;
  std::string m_body;
  bool m_ended = false;
  bool m_ok = false;
  std::wstring m_message;
};
