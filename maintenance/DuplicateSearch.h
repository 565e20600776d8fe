#pragma once
// The duplicate search ("Doppelte Titel suchen"): enumerates the audio
// records of the library that the user sees and hands every file that
// exists to a new duplicate result (DuplicateFinder.h).

#include <memory>
#include <string>

#include "maintenance/DuplicateFinder.h"
#include "platform/win32/base/Types.h"

// The progress dialog the search keeps responsive.
class IDoubletSearchProgress {
 public:
  virtual ~IDoubletSearchProgress() = default;
  virtual void SetText(const wchar_t* text) = 0;
  virtual void SetInfoText(const wchar_t* text) = 0;
  virtual void SetPos(int percent) = 0;
  virtual void PumpMessages() = 0;
  virtual bool IsCancelled() = 0;
};

class CFileSearchDescriptionDoublet {
 public:
  static constexpr int kAim = 4;
  static constexpr UINT kTypeId = 1423;
  static const wchar_t* const kTitle;         // "Suche nach doppelten Titeln"
  static const wchar_t* const kProgressText;  // the progress dialog's text

  CFileSearchDescriptionDoublet();
  ~CFileSearchDescriptionDoublet();
  CFileSearchDescriptionDoublet(const CFileSearchDescriptionDoublet&) = delete;
  CFileSearchDescriptionDoublet& operator=(const CFileSearchDescriptionDoublet&) = delete;

  void SetMethod(int mask) { m_method = mask; }
  // 1 walks the disk (not built: finds nothing); any other value
  // enumerates the library.
  void SetSearchOnDisk(BYTE onDisk) { m_searchOnDisk = onDisk; }
  void SetOption(BYTE option) { m_option = option; }
  void SetMaxResults(int count) { m_maxResults = count; }
  void StartClock();
  // The search into a new result (the previous one is deleted first).
  void Run(IDoubletSearchProgress* progress);
  CFileSearchResultDoublet* GetResult() const { return m_result.get(); }
  const wchar_t* GetTitle() const { return kTitle; }
  const wchar_t* GetName() const { return kTitle; }
  UINT GetType() const { return kTypeId; }

 private:
  void EnumerateLibrary();
  bool OnProgress(const wchar_t* path, int percent);
  void OnFound(const wchar_t* path);

  BYTE m_option = 1;
  BYTE m_searchOnDisk = 1;
  IDoubletSearchProgress* m_progress = nullptr;
  std::unique_ptr<CFileSearchResultDoublet> m_result;
  int m_method = 1;
  int m_maxResults = 50;
  DWORD m_start = 0;
  DWORD m_lastDisplay = 0;
  bool m_displayed = false;
};
