#pragma once
// The search behind the missing-file window: on the thread
// "MissingFileDlgThread" it looks for files of the missing file's name
// (with extension, ignoring case), starting in the first existing folder
// on the way up from the file's old folder and widening to that folder's
// parents up to the root, without searching any folder twice. Matches and
// progress (the folder being searched, about every 50 ms) are queued as
// messages; a finished message ends the search. Each message wakes the
// owner through OnMessageQueued (on the search thread).

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

class COVJorvoThread;

class CMissingFileSearch {
 public:
  struct Message {
    enum EKind { eProgress = 0, eMatch = 1, eFinished = 2 } kind = eProgress;
    std::wstring path;  // the match's full path, or the folder being searched
    uint64_t scanned = 0;
  };

  CMissingFileSearch() = default;
  virtual ~CMissingFileSearch();
  CMissingFileSearch(const CMissingFileSearch&) = delete;
  CMissingFileSearch& operator=(const CMissingFileSearch&) = delete;

  // Prepares the search for a file's stored path (a Windows path): its name,
  // the search root and the used bytes of the root's drive, then starts the
  // thread. False when the path has no name or no thread could be made.
  bool Start(const std::wstring& missingPath);
  // Clears the running flag and waits for the thread.
  void Stop();
  bool IsRunning() const { return m_bRunning.load(); }

  const std::wstring& GetSearchName() const { return m_name; }
  const std::wstring& GetSearchRoot() const { return m_root; }
  uint64_t GetUsedBytes() const { return m_nUsed; }
  // The messages queued since the last call.
  std::vector<Message> TakeMessages();

  // The first existing folder on the way up from `folder` (no trailing
  // separator but for a drive root), empty when none exists.
  static std::wstring FirstExistingFolder(std::wstring folder);

 protected:
  virtual void OnMessageQueued() {}

 private:
  static unsigned int ThreadProc(void* self);
  void Run();
  void SearchFolder(const std::wstring& folder, const std::wstring& excluded);
  void Queue(Message::EKind kind, const std::wstring& path);

  std::wstring m_name, m_root;
  uint64_t m_nUsed = 0;
  std::atomic<uint64_t> m_nScanned{0};
  std::atomic<bool> m_bRunning{false};
  unsigned long m_nLastProgress = 0;
  COVJorvoThread* m_pThread = nullptr;
  std::mutex m_lock;
  std::vector<Message> m_messages;
};
