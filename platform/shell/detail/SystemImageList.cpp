/*
 * Turns icon names into indices of two parallel image lists, loading PNG files from the theme
 * folders on demand. SystemIconIndex looks up the whole list of names in the cache, then tries
 * each name through IndexOfNameLocked, which searches the disk, adds the pair of images and
 * remembers the result. The shared Lists object is built on first use and never freed. Functions
 * ending in Locked need its mutex held by the caller.
 */
#include "platform/shell/detail/SystemImageList.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <sstream>

namespace sonvera::shell::detail {

namespace {

constexpr int kSmall = 16;
constexpr int kLarge = 32;

// Roots come in order of preference: the user's own folders before those of the system. Folders
// that do not exist are dropped later, in FindPng.
std::vector<std::string> IconRoots() {
  std::vector<std::string> roots;
  const char* home = std::getenv("HOME");
  if (home && *home) roots.push_back(std::string(home) + "/.icons");
  const char* dataHome = std::getenv("XDG_DATA_HOME");
  if (dataHome && *dataHome)
    roots.push_back(std::string(dataHome) + "/icons");
  else if (home && *home)
    roots.push_back(std::string(home) + "/.local/share/icons");
  const char* list = std::getenv("XDG_DATA_DIRS");
  std::stringstream stream(list && *list ? list : "/usr/local/share/:/usr/share/");
  std::string dir;
  while (std::getline(stream, dir, ':'))
    if (!dir.empty()) roots.push_back(dir + "/icons");
  return roots;
}

// The PNG of `name` at `size` pixels, in any context folder of the themes.
std::string FindPng(const std::vector<std::string>& roots, const std::string& name, int size) {
  std::error_code ec;
  std::string sizeDir = std::to_string(size) + "x" + std::to_string(size);
  // The theme is the outer loop, so an Adwaita icon in the last root still wins over a hicolor
  // icon in the first. A file tried looks like <root>/Adwaita/16x16/<context>/folder.png.
  for (const char* theme : {"Adwaita", "hicolor"}) {
    for (const std::string& root : roots) {
      std::filesystem::path folder = std::filesystem::path(root) / theme / sizeDir;
      if (!std::filesystem::is_directory(folder, ec)) continue;
      for (const auto& context : std::filesystem::directory_iterator(folder, ec)) {
        std::filesystem::path file = context.path() / (name + ".png");
        if (std::filesystem::is_regular_file(file, ec)) return file.string();
      }
    }
  }
  return {};
}

HICON LoadPng(const std::string& file, int size) {
  std::ifstream in(file, std::ios::binary);
  std::vector<BYTE> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // A file that cannot be opened reads as no bytes and ends here as null, which sends
  // LoadThemeIcon on to its next size.
  if (bytes.empty()) return nullptr;
  return CreateIconFromResourceEx(bytes.data(), static_cast<DWORD>(bytes.size()), TRUE, 0x00030000, size, size,
                                  LR_DEFAULTCOLOR);
}

// The icon at `size`, from the file of that size or, failing that, the
// nearest other size scaled.
HICON LoadThemeIcon(const std::vector<std::string>& roots, const std::string& name, int size) {
  // Both orders start with the exact size and go on to larger files, so an icon is shrunk where
  // possible; the large list turns to files below 32 pixels only at its end.
  const int small[] = {16, 22, 24, 32, 48, 64, 256};
  const int large[] = {32, 48, 64, 256, 24, 22, 16};
  for (int candidate : size <= kSmall ? small : large) {
    std::string file = FindPng(roots, name, candidate);
    if (file.empty()) continue;
    if (HICON icon = LoadPng(file, size)) return icon;
  }
  return nullptr;
}

struct Lists {
  std::mutex lock;  // guards everything below; only the drawing layer's own locks are taken under it
  HIMAGELIST small = nullptr;
  HIMAGELIST large = nullptr;
  std::vector<std::string> roots;
  // Single names and joined keys share this map without clashing, because SystemIconIndex ends
  // every name in a joined key with '\n'. A value of -1 records a name the theme lacks.
  std::map<std::string, int> byName;  // icon name (or a joined list of names) -> index
  int fallback = -1;
};

// Both lists get the image at the same index; a list that refuses one gets
// a blank image so the indices stay in step.
int AddPair(Lists& lists, HICON small, HICON large) {
  // If the small list refuses (-1) and the large one returns 7, the small list is grown to 8
  // images so that index 7 exists in both. If both refuse, neither changes.
  int a = ImageList_AddIcon(lists.small, small);
  int b = ImageList_AddIcon(lists.large, large);
  if (a < 0 && b < 0) return -1;
  if (a < 0) {
    ImageList_SetImageCount(lists.small, static_cast<UINT>(b + 1));
    a = b;
  }
  if (b < 0) {
    ImageList_SetImageCount(lists.large, static_cast<UINT>(a + 1));
    b = a;
  }
  return a;
}

// The icon from LoadIconW is shared and must not be destroyed, unlike those LoadThemeIcon makes.
// Should adding it fail, `fallback` stays negative and the next call tries again.
int FallbackLocked(Lists& lists) {
  if (lists.fallback < 0) {
    HICON shared = LoadIconW(nullptr, IDI_APPLICATION);
    lists.fallback = AddPair(lists, shared, shared);
  }
  return lists.fallback;
}

int IndexOfNameLocked(Lists& lists, const std::string& name) {
  auto known = lists.byName.find(name);
  if (known != lists.byName.end()) return known->second;
  int index = -1;
  HICON small = LoadThemeIcon(lists.roots, name, kSmall);
  HICON large = LoadThemeIcon(lists.roots, name, kLarge);
  // When the theme has only one of the two sizes, that icon goes into both lists.
  if (small || large) index = AddPair(lists, small ? small : large, large ? large : small);
  // The image lists must hold their own copies by now, as ImageList_AddIcon makes on Windows.
  if (small) DestroyIcon(small);
  if (large) DestroyIcon(large);
  lists.byName.emplace(name, index);
  return index;
}

Lists& TheLists() {
  static Lists* lists = [] {
    auto* made = new Lists;  // lives as long as the process: callers keep the list handles
    made->small = ImageList_Create(kSmall, kSmall, ILC_COLOR32 | ILC_MASK, 16, 16);
    made->large = ImageList_Create(kLarge, kLarge, ILC_COLOR32 | ILC_MASK, 16, 16);
    made->roots = IconRoots();
    std::lock_guard<std::mutex> guard(made->lock);
    // The order of these names fixes indices 0 to 4; nothing may be added to the lists before this
    // loop.
    for (const char* name : {"application-x-generic", "text-x-generic", "application-x-executable", "folder",
                             "folder-open"}) {
      if (IndexOfNameLocked(*made, name) < 0) {
        // Keep the Windows positions even without a theme.
        HICON shared = LoadIconW(nullptr, IDI_APPLICATION);
        // Plain assignment is needed: IndexOfNameLocked has just cached -1 for this name, and
        // emplace would leave that in place.
        made->byName[name] = AddPair(*made, shared, shared);
      }
    }
    return made;
  }();
  return *lists;
}

}  // namespace

HIMAGELIST SystemImageList(bool small) {
  Lists& lists = TheLists();
  // Read without the lock, since the handles are set once before TheLists() first returns and do
  // not change afterwards.
  return small ? lists.small : lists.large;
}

int SystemIconIndex(const std::vector<std::string>& names) {
  Lists& lists = TheLists();
  std::string key;
  for (const std::string& name : names) key += name + "\n";
  std::lock_guard<std::mutex> guard(lists.lock);
  auto known = lists.byName.find(key);
  if (known != lists.byName.end()) return known->second;
  int index = -1;
  for (const std::string& name : names) {
    index = IndexOfNameLocked(lists, name);
    if (index >= 0) break;
  }
  if (index < 0) index = FallbackLocked(lists);
  // The fallback index is cached as well, so names the theme lacks are not searched for on disk
  // again. An empty `names` also ends at the fallback.
  lists.byName.emplace(key, index);
  return index;
}

}  // namespace sonvera::shell::detail
