#pragma once
// CJobWebRadio: the job of the job queue that records one station. Its
// start takes the station's stream from the stream pool in the recording
// job's command mode (sharing it with the player when that plays the same
// station) and records it through the stream's time shift, its target
// keyed by the job's ID, into the job's record folder: the time shift's
// title split writes one file per title (MP3 as received; the decoded
// sound of Ogg Vorbis and Windows Media stations as WMA) when the job cuts at title
// changes, else the time shift's own file is the recording, with a title
// mark at each change and the job's start and stop marks. With the
// recording lists in use a title the block list names, or one the wish list
// does not name, gets no file. A transfer limit stops the job at the next
// tick of the job list once the stream received more bytes than the limit;
// the schedule's end stops it as every job. Its stop lets the stream go.
// The job log tells "Aufnahme gestartet", "Aufnahme gestoppt", "Aufnahme-
// Stream beendet", a reached limit, a stream error and the failures of a
// start.

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "appgui/LevelMeter.h"
#include "conversion/Job.h"
#include "conversion/WebRadioStream.h"
#include "webradio/streams/TimeShiftKeptFile.h"
#include "webradio/ui/WebRadioOptions.h"

class CWebRadioStream;
class CJobWebRadio;

// A job listener (CJobListener) that is also one of these hears a
// recording job's start and stop before they happen (eStarting,
// eStopping) and each change they made to the job (a start that succeeded,
// every stop); the job's other listeners hear only its started and stopped
// calls.
class CJobWebRadioListener {
 public:
  enum : int { eStarting = 0, eStopping = 1 };
  virtual void OnWebRadioJobStartStop(CJobWebRadio* job, int phase) = 0;
  virtual void OnWebRadioJobChanged(CJobWebRadio* job) = 0;

 protected:
  ~CJobWebRadioListener() = default;
};

class CJobWebRadio : public CJob, private IWebRadioStreamDataConsumer {
 public:
  static constexpr int kJobType = 0;

  explicit CJobWebRadio(const CRadioDef& station);
  // A job read back from the job list (Read gives its station).
  CJobWebRadio();
  ~CJobWebRadio() override;

  // The options new jobs start with: the station manager's live options
  // (the record folder by default "Webradio-Aufnahmen" in the user's music
  // folder; one file with a title mark at each change unless cutting is
  // chosen); a confirmed dialog hands its lists, the cut and the folder
  // back there.
  static CWebRadioOptions GetLiveOptions();
  static void SetLiveOptions(const CWebRadioOptions& options);
  // The live options' record folder.
  static void SetRecordFolder(const std::wstring& folder);
  static std::wstring GetRecordFolder();

  const CRadioDef& GetStation() const { return m_Station; }
  // Takes the station (a link entry's target is looked up by the caller),
  // names the job after it and builds the description.
  void SetStation(const CRadioDef& station);
  CWebRadioOptions& GetOptions() { return m_Options; }
  // The stream's status for the job (Empty without a stream).
  int GetStreamStatus();
  std::vector<std::wstring> GetRecordedFiles() const;
  // The recording's file: the stream's recording name in the job's record
  // folder with the options' prefix; false without a stream.
  bool GetTargetFileName(std::wstring& path);
  // Bytes the stream received since the recording began counting.
  uint64_t GetTransferredBytes();
  bool HasError() const { return m_bError; }
  void ClearError() { m_bError = false; }
  bool IsStopRequested() const { return m_bStopRequested; }

  void StartJob() override;
  void StopJob() override;
  // A listener that is a CJobWebRadioListener hears the job's web-radio
  // notices too.
  void AddListener(CJobListener* listener) override;
  void RemoveListener(CJobListener* listener) override;
  void PauseJob() override {}
  bool IsRunning() override { return m_bRunning; }
  bool CanRemove() override { return !m_bEditOpen; }
  // The recording job's dialog; a job whose start was asked for (a manual
  // recording) starts when the dialog is confirmed.
  bool EditProperties(CWnd* parent) override;
  CString GetDisplayName() override;
  bool CanStart() override;
  void ShowLog(CWnd* parent) override;
  CString BuildDefaultName() override;
  // "Sender: <name> von <address>, <format>", the name cut to 32
  // characters.
  CString GetDescription();
  // The schedule, then the stop a reached limit asked for.
  void OnTick(const COleDateTime& now) override;
  // The job's element with the station as its child "Station" (name,
  // address, kind), the titles heard ("WebRadioMetaInfoList") and the
  // options ("WebRadioOption"); a missing child leaves its defaults.
  Node Write(Document& doc, const Node& parent) override;
  bool Read(const Node& element) override;

  // The dialogs of the job: the program's (the recording part's dialogs)
  // are installed at start-up; tests answer them. Each returns true for OK.
  using Dialog = bool (*)(CJobWebRadio* job, CWnd* parent);
  static void SetEditDialog(Dialog dialog);
  static void SetLogDialog(Dialog dialog);

  // Who takes each finished recording into the library (with the
  // registration code and text of the job's options, whether it is shared
  // with all users) and tells the views; the program installs it, null
  // removes it. A file cut off at a title change is handed on at the job
  // list's next tick, while the job goes on recording; the file the stop
  // ends, after the stop. Always outside the job's lock, on the ticking or
  // the stopping thread.
  using RecordingSink = void (*)(const std::wstring& path, int targetFormat, const std::wstring& targetText,
                                 bool makePublic);
  static void SetRecordingSink(RecordingSink sink);

  // Who hears that the job's stream plays, before the job marks the
  // recording's start (on the starting thread, under the job's lock; the
  // stream's receiving goes on meanwhile); null, the default, removes it.
  // Tests hold the job there to be late with its start mark.
  using StreamPlaying = void (*)(CWebRadioStream* stream);
  static void SetStreamPlayingHook(StreamPlaying hook);

  // The loudest sample of the sound received since the last call, in
  // percent of full scale (0 to 100); 0 while the job does not record.
  int TakePeakLevel();

 protected:
  // A start and a stop mark go into the recording ("Aufnahme Start",
  // "Aufnahme Stopp"); the stop mark is set whatever this says.
  virtual bool WantsRecordingMarkers() const { return true; }
  // A recording of the job is whole (before the sink gets it).
  virtual void OnRecordingFinished(const std::wstring& path) { (void)path; }
  // The job's dialog; true for OK.
  virtual bool RunEditDialog(CWnd* parent);

 private:
  // Every CJobWebRadioListener among the listeners: the start or stop to
  // come (phase), else the change made.
  void NotifyStartStop(int phase);
  void NotifyChanged();
  // The files the recorder ended since the last time, to the sink.
  void HandOnFinishedFiles();
  using KeptFile = std::pair<std::wstring, TimeShiftKeptFile>;
  void HandOn(const std::vector<KeptFile>& files, int targetFormat, const std::wstring& targetText, bool registered);
 public:
  // Whether the library takes a kept file of a target registering with
  // `targetFormat`: format 103 (the song scan's) takes only whole songs,
  // none cut off by the recording's end and none shorter than 70 seconds.
  static bool TakesIntoLibrary(int targetFormat, const TimeShiftKeptFile& file);
 private:
  void LogStatus(const wchar_t* text);
  void ResetState();
  // The options' record folder, else the live options' one.
  std::wstring RecordFolder() const;
  // Lets the stream go: the job leaves its consumers, the reference goes.
  void DestroyStream();
  void StartLocked();

  void OnRawDataReceived(int value, const BYTE* data, DWORD length) override;
  void OnNewMetaInfoRecord(const CWebRadioMetaInfo& info) override;
  void OnNewStationInfoRecord(const CWebRadioStationInfo& info) override;
  void OnStatusChanged(int status, int mode) override;

  CRadioDef m_Station;
  CWebRadioOptions m_Options;
  CWebRadioStream* m_pStream = nullptr;
  // Hears the stream's decoded sound while the job records: each block's
  // peak (the largest magnitude, 0 to 32768) goes into the level queue the
  // meter takes it from.
  class CLevelMeter : public IWebRadioStreamConsumer {
   public:
    void OnSamplesReceived(int value, const BYTE* data, DWORD length) override;
    void OnStatusChanged(int, int) override {}
    void OnNewMetaInfo(const std::wstring&) override {}
    void OnNewStationInfo(const WebRadioStationInfo&) override {}
    CPeakmeterData m_Levels;  // without a position source: every level is due at once
  };
  CLevelMeter m_Level;
  // The time shift's target of this job in the stream.
  uintptr_t TargetId() const { return uintptr_t(ID); }
  void OnFileKept(const std::wstring& path, const TimeShiftKeptFile& file);
  // Takes the job's target out of the stream's time shift.
  void CloseTarget();
  mutable std::mutex m_RecordedLock;
  std::recursive_mutex m_WebRadioListenerLock;
  std::vector<CJobWebRadioListener*> m_WebRadioListeners;
  std::vector<std::wstring> m_Recorded;  // under m_RecordedLock
  std::vector<KeptFile> m_Finished;  // kept, not handed on yet; under m_RecordedLock
  CWebRadioMetaInfo m_LastMetaInfo;
  bool m_bHasMetaInfo = false;
  CWebRadioMetaInfoList m_Titles;
  std::wstring m_strLastStatus;
  std::atomic<uint64_t> m_nStartBytes{0};
  std::atomic<uint64_t> m_nTransferred{0};
  std::mutex m_InfoLock;
  std::atomic<bool> m_bRunning{false};
  std::atomic<bool> m_bError{false};
  std::atomic<bool> m_bStopRequested{false};
  std::atomic<bool> m_bEditOpen{false};
};

// The recording the user makes by hand of the playing or the chosen
// station: no schedule unless its dialog asks for a length, deleted from
// the job list when done, one file with a title mark per title unless
// cutting is chosen, no recording lists, the library code 104. Its dialog
// is the manual recording's ("Webradioaufnahme"). It counts as running
// from the moment its start begins.
class CWebradioManualRecordJob : public CJobWebRadio {
 public:
  explicit CWebradioManualRecordJob(const CRadioDef& station);
  void StartJob() override;
  bool IsRunning() override { return m_bStarting.load() || CJobWebRadio::IsRunning(); }
  // The manual recording's dialog: the program's is installed at start-up
  // (the default runs CWebRadioRecordOptionsDlg); tests answer it.
  static void SetManualDialog(Dialog dialog);

 protected:
  bool RunEditDialog(CWnd* parent) override;

 private:
  std::atomic<bool> m_bStarting{false};
};

// Lets the program make web-radio recording jobs (timer and manual).
void InstallWebradioJobs();
void RemoveWebradioJobs();
