#pragma once
// The worker that meets new volumes. A hidden top-level window on the GUI
// thread receives the system's volume broadcasts (WM_DEVICECHANGE,
// DBT_DEVICEARRIVAL of a DEV_BROADCAST_VOLUME) and hands each arrived drive
// letter to the worker's thread, which looks at it: a CD or DVD (the
// broadcast's DBTF_MEDIA, or a CD-ROM drive) or a network share (DBTF_NET,
// or a remote drive) that holds music and that neither this run nor the
// library met before is offered to the library: the library's question runs
// on the GUI thread while the worker waits for the answer. A share the user
// takes is scanned into the library. Removable sticks and fixed disks are
// not asked about; audio CD tracks (".cda") count as no music here (the CD
// import takes those discs).

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

#include "media/FileInfo.h"
#include "platform/win32/base/Types.h"

// The library side of the worker (the database handler in the program).
class IVolumeArrivalHost {
 public:
  virtual ~IVolumeArrivalHost() = default;
  // True the first time the volume is met (neither in this run nor by the
  // library); it counts as met from then on.
  virtual bool NoteNewVolume(const CFileInfo& volume) = 0;
  // The question whether the library is to keep the folder, asked on the
  // GUI thread; false when nobody answered (or `cancel` became true).
  virtual bool RequestIncludeFolder(const CFileInfo& folder, bool& include, const std::atomic<bool>* cancel) = 0;
  // The volume counts as not met again (its question was not answered).
  virtual void ForgetVolume(const CFileInfo& volume) = 0;
};

class CVolumeArrivalWorker {
 public:
  // What became of one arrival.
  enum EOutcome {
    eNotOffered = 0,  // neither a disc nor a share
    eKnown,           // met before
    eNoMusic,         // nothing the library plays on it
    eNotAnswered,     // the question could not be asked
    eDeclined,        // the user keeps it out of the library
    eTaken,           // kept; a share is queued for the scan
  };
  // Where an included share's root goes to be scanned; by default the
  // media scan engine's path job with its import options.
  using ScanStarter = bool (*)(const wchar_t* root);
  // Told after each arrival was dealt with (the drive's root, the outcome).
  using OutcomeNotice = void (*)(const wchar_t* root, EOutcome outcome);

  static CVolumeArrivalWorker& GetInstance();

  // On the GUI thread: the receiver window and the worker's thread. False
  // when either could not be made or it runs already.
  bool Start(IVolumeArrivalHost* host);
  // Ends the worker (a question it waits for is given up) and the window.
  void Stop();
  bool IsRunning() const { return m_thread.joinable(); }

  // An arrival: the drive (0 for A) and the broadcast's volume flags.
  void OnVolumeArrived(int drive, WORD flags);
  // Waits until every arrival handed in so far was dealt with; false on
  // time-out.
  bool WaitUntilIdle(DWORD timeoutMs);

  static ScanStarter SetScanStarter(ScanStarter starter);
  static OutcomeNotice SetOutcomeNotice(OutcomeNotice notice);

  // Whether the drive holds a file the library plays (audio, not ".cda"),
  // looked for breadth first over at most `maxEntries` entries.
  static bool HoldsMusic(const std::wstring& root, size_t maxEntries = 5000);
  // The record the library is asked about for the drive: the root folder
  // with its volume (a share under its UNC name when the network layer
  // knows it), or false when the drive is neither a disc nor a share.
  static bool MakeVolumeRecord(int drive, WORD flags, CFileInfo& record);

 private:
  CVolumeArrivalWorker() = default;
  void Run();
  EOutcome Handle(int drive, WORD flags);

  IVolumeArrivalHost* m_host = nullptr;
  HWND m_window = nullptr;
  std::thread m_thread;
  std::atomic<bool> m_stop{false};
  std::mutex m_lock;  // guards m_queue and m_busy
  std::condition_variable m_changed;
  std::deque<std::pair<int, WORD>> m_queue;
  bool m_busy = false;
};
