/*
 * Builds an in-memory view core over four songs that can be filtered by genre, artist and album.
 * The constructor registers the filter definitions in column order, each with an accessor that
 * fetches its text from an item. LoadItems fills the core from the song table, with all texts
 * interned in the core's string pool.
 */
#pragma once
// What the filter panel's tests share: a small view core whose three
// filter columns carry the library's filter ids.

#include <string>
#include <vector>

#include "media/FileInfo.h"
#include "views/core/FTFVCore.h"
#include "views/core/FTFVFilter.h"
#include "views/lists/FVFileItem.h"

namespace filterdlg_test {

constexpr int kGenre = 59490;
constexpr int kArtist = 33452;
constexpr int kAlbum = 59488;

struct Song {
  const wchar_t* genre;
  const wchar_t* artist;
  const wchar_t* album;
  const wchar_t* title;
};

// Beatles and Help occur under both Rock and Pop, so a genre choice does not settle the artist.
// The table has two genres, three artists and three albums.
inline const std::vector<Song> kSongs = {
    {L"Rock", L"Beatles", L"Help", L"Yesterday"},
    {L"Rock", L"Stones", L"Sticky Fingers", L"Brown Sugar"},
    {L"Pop", L"Abba", L"Arrival", L"Dancing Queen"},
    {L"Pop", L"Beatles", L"Help", L"Ticket to Ride"},
};

// The cast is unchecked: it holds because LoadItems creates every item as a CFVFileItem.
inline TFTFVString* GenreOf(CFTFVItem* item) { return static_cast<CFVFileItem*>(item)->GetGenre(); }
inline TFTFVString* ArtistOf(CFTFVItem* item) { return static_cast<CFVFileItem*>(item)->GetArtist(); }
inline TFTFVString* AlbumOf(CFTFVItem* item) { return static_cast<CFVFileItem*>(item)->GetAlbum(); }

// A core with the three library columns, named by their text ids.
class SongCore : public CFTFVCore {
 public:
  explicit SongCore(size_t columns = 3) {
    CFTFVFilterDefinition* all[] = {
        new CStringFilterDefinition(kGenre, 0, &GenreOf, GetEmptyString(), L"Genre", L"Ohne Genre", L"Alle (%u Genres)"),
        new CStringFilterDefinition(kArtist, 0, &ArtistOf, GetEmptyString(), L"K\u00fcnstler", L"Ohne K\u00fcnstler",
                                    L"Alle (%u K\u00fcnstler)"),
        new CStringFilterDefinition(kAlbum, 0, &AlbumOf, GetEmptyString(), L"Album", L"Ohne Album", L"Alle (%u Alben)")};
    // All three definitions are created whatever the count, and the loop drops the creator's
    // reference to each. With columns = 2 the album definition is released without being added;
    // values above 3 act like 3.
    for (size_t i = 0; i < 3; ++i) {
      if (i < columns) AddFilterDefinition(all[i]);
      all[i]->Release();
    }
  }
  void LoadItems(CFTFVSortingState*) override {
    for (const Song& song : kSongs) {
      auto* item = new CFVFileItem();
      item->SetGenre(m_stringPool.Intern(song.genre));
      item->SetArtist(m_stringPool.Intern(song.artist));
      item->SetAlbum(m_stringPool.Intern(song.album));
      item->SetTitle(m_stringPool.Intern(song.title));
      item->SetFileName(m_stringPool.Intern((std::wstring(song.title) + L".mp3").c_str()));
      item->SetFileInfo(new CFileInfo());
      m_items.push_back(item);
    }
  }
};

}  // namespace filterdlg_test
