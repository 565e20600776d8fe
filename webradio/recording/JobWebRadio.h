#pragma once
// CJobWebRadio: the job of the job queue that records one station. Its
// start takes the station's stream from the stream pool in the recording
// job's command mode (sharing it with the player when that plays the same
// station) and writes what the stream receives into one MP3 file per title
// in the recording folder (CStreamRecorder); its stop lets the stream go.
// The job log tells "Aufnahme gestartet", "Aufnahme gestoppt" and the
// failures of a start.

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "conversion/Job.h"
#include "conversion/WebRadioStream.h"
#include "webradio/recording/StreamRecorder.h"

class CWebRadioStream;

class CJobWebRadio : public CJob {
 public:
  static constexpr int kJobType = 0;

  explicit CJobWebRadio(const CRadioDef& station);
  // A job read back from the job list (Read gives its station).
  CJobWebRadio();
  ~CJobWebRadio() override;

  // The folder recordings go to; by default "Webradio-Aufnahmen" in the
  // user's music folder.
  static void SetRecordFolder(const std::wstring& folder);
  static std::wstring GetRecordFolder();

  const CRadioDef& GetStation() const { return m_Station; }
  // The stream's status for the job (Empty without a stream).
  int GetStreamStatus();
  std::vector<std::wstring> GetRecordedFiles() const;

  void StartJob() override;
  void StopJob() override;
  void PauseJob() override {}
  bool IsRunning() override { return m_bRunning; }
  // There is no recording dialog: confirming a job whose start was asked
  // for (a manual recording) starts it at once.
  bool EditProperties(CWnd* parent) override;
  CString GetDisplayName() override;
  bool CanStart() override { return !m_bError && !m_Station.address.empty(); }
  void ShowLog(CWnd*) override {}
  CString BuildDefaultName() override;
  // The job's element with the station as its child "Station" (name,
  // address, kind).
  Node Write(Document& doc, const Node& parent) override;
  bool Read(const Node& element) override;

 private:
  void LogStatus(const wchar_t* text);

  CRadioDef m_Station;
  CWebRadioStream* m_pStream = nullptr;
  std::unique_ptr<CStreamRecorder> m_pRecorder;
  std::vector<std::wstring> m_Recorded;
  std::atomic<bool> m_bRunning{false};
  std::atomic<bool> m_bError{false};
};

// Lets the program make web-radio recording jobs (timer and manual).
void InstallWebradioJobs();
void RemoveWebradioJobs();
