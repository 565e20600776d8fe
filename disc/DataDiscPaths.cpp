/*
 * Works out where each source file goes on a data disc. BuildDiscPaths enters a target per file,
 * NumberDiscFiles puts running numbers before the names, and ArrangeDiscFolders moves the targets
 * into their final folders and adds the playlist. All three share a DiscPathMap, which finds
 * entries by lower-cased source path, so the later steps need the map already filled.
 */
#include "disc/DataDiscPaths.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "foundation/OvPath.h"
#include "foundation/TextCase.h"
#include "platform/win32/files/FileSystem.h"

namespace datadisc {

const wchar_t kUnknownAlbum[] = L"unbekanntes Album";
// The escape yields the same letter whatever encoding the source file is read in.
const wchar_t kUnknownArtist[] = L"unbekannter K\u00fcnstler";

namespace {

using sonvera::text::Lower;

std::wstring FileName(const std::wstring& path) {
  const size_t slash = path.find_last_of(L'\\');
  return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

// The folder part with its closing back slash ("" for a bare name).
std::wstring FolderOf(const std::wstring& path) {
  const size_t slash = path.find_last_of(L'\\');
  return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash + 1);
}

// A drive root ("C:\"), a share ("\\server\...") or nothing is no name for
// a disc folder.
bool IsPlainName(const std::wstring& name) {
  if (name.empty()) return false;
  if (name.size() >= 2 && name[1] == L':') return false;
  return name.rfind(L"\\\\", 0) != 0;
}

// The last component of a folder ("C:\Music\Pop\" -> "Pop"); a root answers
// with itself ("C:\").
std::wstring LastComponent(const std::wstring& folder) {
  // One character is left at least, so a folder of back slashes alone ends as an empty name.
  std::wstring trimmed = folder;
  while (trimmed.size() > 1 && trimmed.back() == L'\\') trimmed.pop_back();
  if (trimmed.size() == 2 && trimmed[1] == L':') return trimmed + L"\\";
  const size_t slash = trimmed.find_last_of(L'\\');
  return slash == std::wstring::npos ? trimmed : trimmed.substr(slash + 1);
}

// "C:\Music\Pop\" gives "C:\Music\", while "C:\" has no parent and gives an empty text.
std::wstring ParentOf(const std::wstring& folder) {
  std::wstring trimmed = folder;
  while (!trimmed.empty() && trimmed.back() == L'\\') trimmed.pop_back();
  const size_t slash = trimmed.find_last_of(L'\\');
  return slash == std::wstring::npos ? std::wstring() : trimmed.substr(0, slash + 1);
}

std::wstring Join(const std::wstring& folder, const std::wstring& name) {
  std::wstring out = folder;
  if (out.empty() || out.back() != L'\\') out += L'\\';
  return out + name;
}

std::wstring TitleFolder(const std::wstring& title) {
  return title.empty() ? std::wstring(L"\\MyMusic\\") : L"\\" + title + L"\\";
}

// The album's folder name: its artist's " - " in front when it has one,
// valid as one name, 64 characters at most.
std::wstring AlbumFolderName(const std::wstring& artist, const std::wstring& album) {
  OvOSAL::OvString name((artist.empty() ? album : artist + L" - " + album).c_str());
  OvOSAL::OvPath::CorrectPathComponentForFileSystem(name);
  std::wstring text = static_cast<const wchar_t*>(name);
  // Cut after the correction, so the limit holds for the corrected name.
  if (text.size() > 64) text.resize(64);
  return text;
}

// A drive letter and its colon go; a share's two back slashes become one.
void StripDriveFromDiscPaths(DiscPathMap& map, const std::wstring& title) {
  // "C:\Pop\a.mp3" becomes "\Pop\a.mp3", and "\\server\share\a.mp3" becomes "\server\share\a.mp3".
  for (auto& [source, target] : map.Entries()) {
    if (target.size() >= 3 && target[1] == L':' && target[2] == L'\\') {
      target.erase(0, 2);
    } else if (target.rfind(L"\\\\", 0) == 0) {
      target.erase(0, 1);
    }
    if (target == L"\\") target = TitleFolder(title);
  }
}

}  // namespace

// The index stores each source's position in m_entries, so both must grow together. A source
// already known in another case keeps its place and first spelling; only its target changes.
bool DiscPathMap::Set(const std::wstring& source, const std::wstring& target) {
  if (source.empty()) return false;
  const auto [at, added] = m_index.emplace(Lower(source), m_entries.size());
  if (added)
    m_entries.emplace_back(source, target);
  else
    m_entries[at->second].second = target;
  return true;
}

// The result points into the entry itself, so a later Set of the same source changes the text
// behind it.
const std::wstring* DiscPathMap::Find(const std::wstring& source) const {
  const auto at = m_index.find(Lower(source));
  return at == m_index.end() ? nullptr : &m_entries[at->second].second;
}

// Outside the album layout the target is just the source path, which ArrangeDiscFolders reworks
// later. An empty source path ends the build with false, leaving the files before it in the map.
bool BuildDiscPaths(const std::vector<DiscSource>& files, int layout, DiscPathMap& map) {
  // The folder of each album, named when the album is first met (by its
  // artist when all its files agree on one), so that files whose album is
  // written in another case share it.
  std::map<std::wstring, std::wstring> albumFolders;
  // Per album (without regard to case): whether all its files name one
  // artist, the first one's.
  std::map<std::wstring, std::pair<std::wstring, bool>> albumArtists;
  if (layout == eLayoutAlbumFolders)
    for (const DiscSource& file : files) {
      // The first file of an album sets the artist to compare with; one that differs in more than
      // case clears the flag for good.
      const auto [at, first] = albumArtists.emplace(Lower(file.album), std::make_pair(Lower(file.artist), true));
      if (!first && at->second.first != Lower(file.artist)) at->second.second = false;
    }
  for (const DiscSource& file : files) {
    std::wstring target = file.path;
    if (layout == eLayoutAlbumFolders) {
      const std::wstring album = file.album.empty() ? std::wstring(kUnknownAlbum) : file.album;
      // The key uses the album as tagged, not its substitute name, so that it matches the keys of
      // the first pass.
      const std::wstring key = Lower(file.album);
      auto known = albumFolders.find(key);
      if (known == albumFolders.end()) {
        const bool agree = albumArtists[key].second;
        // An album with several artists is named by its title alone; one whose files all lack an
        // artist gets the substitute artist.
        const std::wstring artist = !agree ? std::wstring() : file.artist.empty() ? kUnknownArtist : file.artist;
        known = albumFolders.emplace(key, AlbumFolderName(artist, album)).first;
      }
      target = L"\\" + known->second + L"\\" + FileName(file.path);
    }
    if (!map.Set(file.path, target)) return false;
  }
  return true;
}

void NumberDiscFiles(const std::vector<DiscSource>& files, int layout, DiscPathMap& map) {
  const std::size_t n = files.size();
  // Two digits at least: 98 files give 2 and 99 already give 3, since log10(100) is 2. Folders in
  // the list count towards n though they get no number.
  const int width = std::max(2, static_cast<int>(std::floor(std::log10(static_cast<double>(n) + 1.0))) + 1);
  std::map<std::wstring, int> counters;
  for (const DiscSource& file : files) {
    if (file.folder) continue;
    const std::wstring* found = map.Find(file.path);
    if (found == nullptr) continue;
    // A copy, because Set below overwrites the text that found points to.
    const std::wstring target = *found;
    const std::wstring folder = FolderOf(target);
    // Numbering restarts in each target folder, except in the one-folder layout, where all files
    // share the counter under the empty key.
    int& counter = counters[layout == eLayoutOneFolder ? std::wstring() : Lower(folder)];
    ++counter;
    wchar_t prefix[32];
    std::swprintf(prefix, 32, L"%0*d ", width, counter);
    map.Set(file.path, folder + prefix + FileName(target));
  }
}

bool ArrangeDiscFolders(DiscPathMap& map, const std::wstring& playlistPath, int layout, const std::wstring& title,
                        bool useTitle) {
  auto& entries = map.Entries();
  if (layout == eLayoutOneFolder && !entries.empty()) {
    std::wstring folder;
    if (useTitle && !title.empty()) {
      folder = L"\\" + title + L"\\";
    } else {
      std::wstring shortest;
      // The disc folder is named after the parent of the shortest source folder: files in
      // "C:\Music\Pop\" and "C:\Music\Pop\Live\" go to "\Music\". Files in "C:\Music\" have the
      // drive root as parent, which is no usable name, so the title folder is taken.
      for (const auto& [source, target] : entries) {
        const std::wstring f = FolderOf(source);
        if (shortest.empty() || f.size() < shortest.size()) shortest = f;
      }
      const std::wstring parent = ParentOf(shortest);
      const std::wstring name = parent.empty() ? std::wstring() : LastComponent(parent);
      folder = IsPlainName(name) && name.find(L'\\') == std::wstring::npos ? L"\\" + name + L"\\" : TitleFolder(title);
    }
    for (auto& [source, target] : entries) target = Join(folder, FileName(target));
  } else if (layout == eLayoutKeepFolders && !entries.empty()) {
    // The files' common folder, component by component.
    std::wstring common = FolderOf(entries.front().second);
    for (const auto& [source, target] : entries) {
      const std::wstring f = Lower(FolderOf(target));
      std::size_t length = 0;
      const std::wstring c = Lower(common);
      // Only a matching back slash extends the length, so "C:\Music\Pop\" and "C:\Music\Pops\"
      // share "C:\Music\" and not "C:\Music\Pop".
      for (std::size_t i = 0; i < c.size() && i < f.size() && c[i] == f[i]; ++i) {
        if (c[i] == L'\\') length = i + 1;
      }
      common = common.substr(0, length);
    }
    if (!common.empty()) {
      const std::size_t last = common.size() - 1;  // its closing back slash
      // Cutting at the closing back slash keeps it as the target's first character: with
      // "C:\Music\" in common, "C:\Music\Pop\a.mp3" becomes "\Pop\a.mp3".
      for (auto& [source, target] : entries) target = target.substr(last);
    }
    // Files from different drives have no common folder and still carry their drive here.
    StripDriveFromDiscPaths(map, title);
  }
  // Runs for all layouts, but only for a playlist that exists on disk.
  if (!playlistPath.empty() && GetFileAttributesW(playlistPath.c_str()) != INVALID_FILE_ATTRIBUTES) {
    const std::wstring own = FolderOf(playlistPath);
    const std::wstring name = LastComponent(own);
    // "\\server\share\" has four back slashes, so a playlist there lies in the share's root; one
    // folder deeper makes five.
    const bool share = own.rfind(L"\\\\", 0) == 0 && std::count(own.begin(), own.end(), L'\\') <= 4;
    const bool root = ParentOf(own).empty() || !IsPlainName(name) || share;
    // "C:\Lists\a.m3u" goes to "\Lists\a.m3u", but "C:\a.m3u" has no folder name to keep and goes
    // to "\Playlisten\a.m3u".
    const std::wstring target =
        root ? L"\\Playlisten\\" + FileName(playlistPath) : L"\\" + name + L"\\" + FileName(playlistPath);
    if (!map.Set(playlistPath, target)) return false;
  }
  return true;
}

}  // namespace datadisc
