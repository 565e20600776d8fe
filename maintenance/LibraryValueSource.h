#pragma once
// The library's known artists, albums and genres as the edit fields'
// auto-completion and the tag tools' pattern guess read them: one read of
// distinct values per list over the files the library shows, kept until
// the library changed (its file count or its newest write time moved).
// Installed by the program while its library is open.

#include <vector>

#include "appgui/AutoComplete.h"
#include "foundation/OvCriticalSection.h"
#include "platform/win32/base/Types.h"

class CLibraryValueSource final : public IOvACValueSource {
 public:
  // The lists in the view's order: 0 genres, 1 artists, 2 albums.
  enum { eGenres = 0, eArtists = 1, eAlbums = 2, eListCount = 3 };

  // False for an index beyond the lists and while the library is not open;
  // the values are sorted without regard to case, empty texts left out.
  bool CopyFilterValues(int filter, std::vector<COvACValue>& values) override;
  // The next copy reads the library again whatever its stamp says.
  void Invalidate();
  // How often the lists were read from the library (for tests).
  int GetReadCount() const { return m_nReads; }
  // How long a stamp is believed before the library is asked again.
  static constexpr DWORD kStampCheckMs = 1000;

 private:
  struct TStamp {
    DWORD count = 0;
    SYSTEMTIME newest{};
    bool valid = false;
    bool operator==(const TStamp& other) const;
  };
  static TStamp ReadStamp();
  bool ReadLists();

  OvOSAL::OvCriticalSection m_lock;
  std::vector<COvACValue> m_lists[eListCount];
  TStamp m_stamp;
  bool m_bLoaded = false;
  DWORD m_lastCheck = 0;
  int m_nReads = 0;
};

// The program's source, set in the auto-completion manager (and taken away
// again at the end).
void InstallLibraryValueSource();
void RemoveLibraryValueSource();
CLibraryValueSource& GetLibraryValueSource();
