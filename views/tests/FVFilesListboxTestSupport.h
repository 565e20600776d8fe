#pragma once
// What the file-view list box tests share: a view core over a fixed set of
// songs (library id, title, album).

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "views/core/FVCore.h"
#include "views/core/FTFVStringPool.h"
#include "views/lists/FVFileItem.h"

namespace fvlistbox_test {

struct Song {
  int id;  // 0: no library id
  const wchar_t* title;
  const wchar_t* album;
  std::uint64_t bytes = 0;      // 0: no size
  std::uint64_t hundredNs = 0;  // 0: no length
};

class SongCore : public CFVCore {
 public:
  explicit SongCore(std::vector<Song> songs) : m_songs(std::move(songs)) {}
  ~SongCore() override { StopWorker(); }

 protected:
  void LoadItems(CFTFVSortingState*) override {
    for (const Song& song : m_songs) {
      auto* item = new CFVFileItem();
      item->SetTitle(m_stringPool.Intern(song.title));
      item->SetAlbum(m_stringPool.Intern(song.album));
      item->SetFileName(m_stringPool.Intern((std::wstring(song.title) + L".mp3").c_str()));
      if (song.id != 0) item->SetFileId(song.id);
      if (song.bytes != 0) item->SetFileSize(&song.bytes);
      if (song.hundredNs != 0) item->SetLength(&song.hundredNs);
      IndexItem(item);
    }
  }
  int CollectChanges(CFVChangeMap&, CUpdateJob*) override { return 0; }

 private:
  std::vector<Song> m_songs;
};

}  // namespace fvlistbox_test
