#pragma once
// Where each file of a data disc goes: the disc path map (a file's full
// path to its path on the disc, "\Album\01 Song.mp3"), built for one of
// three folder layouts, optionally numbered, and arranged below the disc
// root.

#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace datadisc {

// Folder layouts (the low two bits of a data disc's flags).
enum : int { eLayoutOneFolder = 0, eLayoutKeepFolders = 1, eLayoutAlbumFolders = 2 };

struct DiscSource {
  std::wstring path;  // the file's full (Windows) path
  std::wstring artist;
  std::wstring album;
  bool folder = false;
};

// Source path -> disc path, in the order of the files; a source path is
// there once (compared without regard to case).
class DiscPathMap {
 public:
  using Entry = std::pair<std::wstring, std::wstring>;
  // False for an empty source path; a path already there gets the target.
  bool Set(const std::wstring& source, const std::wstring& target);
  const std::wstring* Find(const std::wstring& source) const;
  // In the order they were set; callers may change the targets.
  std::vector<Entry>& Entries() { return m_entries; }
  const std::vector<Entry>& Entries() const { return m_entries; }

 private:
  std::vector<Entry> m_entries;
  // Each source's entry by its lower-case path (one disc may hold
  // thousands of files).
  std::unordered_map<std::wstring, std::size_t> m_index;
};

// Texts of the album layout: the album of records without one and the
// artist of an album whose records have none.
extern const wchar_t kUnknownAlbum[];
extern const wchar_t kUnknownArtist[];

// Layout 2: "\<artist - album>\<file name>" (the artist only when all files
// of the album agree on it); layouts 0 and 1: the full source path for now.
bool BuildDiscPaths(const std::vector<DiscSource>& files, int layout, DiscPathMap& map);
// Puts "01 " (at least two digits, more for 100 files and more) in front
// of each file's name: one count over the disc in layout 0, one per target
// folder otherwise. Folders and files not in the map keep their names.
void NumberDiscFiles(const std::vector<DiscSource>& files, int layout, DiscPathMap& map);
// Moves the targets below the disc root: layout 0 into one folder (the
// title with `useTitle`, else the name of the folder above the files'
// shortest folder, "\MyMusic\" or the title when that is no name), layout 1
// from the files' common folder on without drive letters, layout 2 as it
// is. A playlist file that exists goes beside them (`playlistPath`, empty
// for none): into the folder of its own folder's name, or "\Playlisten\"
// for one in a root.
bool ArrangeDiscFolders(DiscPathMap& map, const std::wstring& playlistPath, int layout, const std::wstring& title,
                        bool useTitle);

}  // namespace datadisc
