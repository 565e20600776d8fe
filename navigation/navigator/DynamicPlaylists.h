#pragma once
// The dynamic playlists of the navigator's "Playlisten" section: library
// queries that the playlist page shows as player playlists
// ("Lieblingstitel", "Zuletzt gespielte Titel", "Zuletzt hinzugefügte
// Titel", "Am meisten gespielte Titel", "Zuletzt heruntergeladene Titel").
//
// A filter is the query's description: its own condition (none for the
// last added titles) joined with the common ones (audio files in the
// library's folders on present volumes, not hidden), its sort keys (all
// descending) and its row limit. The player playlist runs it through
// IDynamicPlaylistSource. Values reach the statement as bound parameters
// only (the engine's conditions carry them beside their text).
//
// Filters are counted; they may be read on any thread, a query runs on the
// calling thread's connection (or the one SetConnection installed).

#include <atomic>
#include <string>
#include <vector>

#include "foundation/OvString.h"
#include "playback/DynamicPlaylist.h"

namespace ovdba {
class CDBAccess;
class IOVDBCondition;
}  // namespace ovdba

class CDynamicListboxFilter : public IDynamicPlaylistSource {
 public:
  enum : int { kListKind = 2963 };
  struct SortKey {
    int column;  // the library's column id
    bool descending;
  };

  void AddRef() override { ++m_refs; }
  void Release() override {
    if (--m_refs == 0) delete this;
  }
  OvOSAL::OvString GetTitle() override { return m_name; }
  int GetMaxCount() override { return m_maxCount; }
  // A new run of GetCondition with the sort keys and the row limit.
  IDynamicPlaylistRows* OpenQuery() override;

  int GetListKind() const { return kListKind; }
  UINT GetTextId() const { return m_textId; }
  const OvOSAL::OvString& GetName() const { return m_name; }
  // Null for none.
  const wchar_t* GetIconKey() const { return m_iconKey; }
  const std::vector<SortKey>& GetSortKeys() const { return m_sortKeys; }
  void AddSortKey(int column, bool descending) { m_sortKeys.push_back({column, descending}); }

  // The list's own condition: true with *out set (one reference) or null
  // (the list has none); false when it could not be built.
  virtual bool GetListCondition(ovdba::IOVDBCondition** out) = 0;
  // The list condition joined with the common conditions (one reference);
  // false (and null) when any part could not be built.
  bool GetCondition(ovdba::IOVDBCondition** out);

  // The connection the queries run on (counted); null: the calling
  // thread's connection of the library's access map.
  static void SetConnection(ovdba::CDBAccess* connection);
  // Whether a library connection can be had now (the library is logged in
  // some moments after the main window shows its pages).
  static bool IsLibraryConnected();

 protected:
  CDynamicListboxFilter(UINT textId, int maxCount, const wchar_t* iconKey);
  virtual ~CDynamicListboxFilter() = default;

 private:
  std::atomic<long> m_refs{0};
  UINT m_textId;
  int m_maxCount;
  const wchar_t* m_iconKey;
  OvOSAL::OvString m_name;
  std::vector<SortKey> m_sortKeys;
};

// The five lists, by their text ids.
enum EDynamicPlaylistText : UINT {
  kTextFavouriteSongs = 64804,
  kTextLastPlayedSongs = 64688,
  kTextLastAddedSongs = 64689,
  kTextMostPlayedSongs = 64565,
  kTextLastDownloadedSongs = 10275,
  kTextBestRatedSongs = 64687,
};

class CFavouriteSongs : public CDynamicListboxFilter {
 public:
  CFavouriteSongs();
  bool GetListCondition(ovdba::IOVDBCondition** out) override;
};
class CLastPlayedSongs : public CDynamicListboxFilter {
 public:
  CLastPlayedSongs();
  bool GetListCondition(ovdba::IOVDBCondition** out) override;
};
class CLastAddedSongs : public CDynamicListboxFilter {
 public:
  CLastAddedSongs();
  bool GetListCondition(ovdba::IOVDBCondition** out) override;
};
class CMostPlayedSongs : public CDynamicListboxFilter {
 public:
  CMostPlayedSongs();
  bool GetListCondition(ovdba::IOVDBCondition** out) override;
};
class CLastDownloadedSongs : public CDynamicListboxFilter {
 public:
  CLastDownloadedSongs();
  bool GetListCondition(ovdba::IOVDBCondition** out) override;
};

// Makes the library files of the paths favourites (the favourites list's
// drop): a file that is no library title or a favourite already (of any
// entry flags) is left as it is. The number of files made favourites.
int MakeLibraryFavourites(const std::vector<std::wstring>& paths);

// The five filters in their fixed order (favourites, last played, last
// added, most played, last downloaded), one reference each.
std::vector<CDynamicListboxFilter*> CreateDynamicFilters();
// The sibling order of a list by its text id in the "Playlisten" section
// (the favourites and the best rated 0, ... the last downloaded 4, "Meine
// Playlisten" 5, "Auto-Playlisten" 6); -1 for any other id.
int GetDynamicOrderIndex(UINT textId);
