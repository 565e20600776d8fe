// Adding titles at once to a playlist shown in a playlist page's list (the
// tree list in its one-row-per-entry form, as the pages use it), headless:
// 1 000, 3 000 and 10 000 titles appended in one call, and the same titles
// inserted before the first entry of a list that already holds as many.
// Beside each, the playlist object alone (no list shown) taking the same
// titles: what the list adds on top is the difference. Last, appending to
// the list grouped by album.
// Run: build/bin/bench_playlistbox
// Read each PlaylistBox_* row against the Playlist_* row of the same size.

#include <benchmark/benchmark.h>

#include <string>

#include "appgui/SkinImages.h"
#include "bench/BenchTools.h"
#include "config/ConfigurationManager.h"
#include "config/IniFile.h"
#include "media/FileInfo.h"
#include "media/FileInfoArray.h"
#include "platform/mfc/AfxWin.h"
#include "platform/win32/files/PathMapping.h"
#include "playback/SetupPlaylist.h"
#include "playlists/views/PLBTree.h"

namespace {

struct Owner final : ISetupPlaylistOwner {
  int GetCrossfadeTime() override { return 0; }
  bool IsDeckPlaying(int) override { return false; }
};

// The list's settings go to an ini of its own in a temporary folder.
class IniManager : public OvConfigurationManager {
 public:
  explicit IniManager(std::wstring path) : m_path(std::move(path)) {}
  COVIniFile OpenUserProgramIni() override { return COVIniFile(m_path.c_str()); }

 private:
  std::wstring m_path;
};

class IniFactory : public OvConfigurationManagerFactory {
 public:
  OvConfigurationManager* GetConfigurationManager() override {
    static IniManager* manager =
        new IniManager(sonvera::win32::HostToMappedPath(bench::MakeTempFolder("bench_playlistbox") + "/Program.ini"));
    return manager;
  }
};

CWnd& Parent() {
  static CWnd parent;
  if (parent.GetSafeHwnd() == nullptr) {
    static IniFactory factory;
    OvConfigurationManager::SetFactory(&factory);
    CSkinImageListMgr::SetErrorReporter([](const wchar_t*) {});
    parent.CreateEx(0, AfxRegisterWndClass(0), L"bench", WS_POPUP | WS_VISIBLE, 0, 0, 420, 320, nullptr, nullptr);
  }
  return parent;
}

// n records of titles that need not exist (nothing checks them here).
void MakeRecords(CFileInfoArray& records, int n) {
  for (int i = 0; i < n; ++i) {
    auto* r = new CFileInfo;
    r->SetFileType(CFileInfo::eTypeMp3);
    r->SetPathText((L"C:\\Musik\\Album " + std::to_wstring(i / 12) + L"\\Titel " + std::to_wstring(i) + L".mp3").c_str());
    r->SetArtist((L"Interpret " + std::to_wstring(i / 40)).c_str());
    r->SetAlbum((L"Album " + std::to_wstring(i / 12)).c_str());
    records.Add(r);
  }
}

// A playlist already holding `before` titles, shown in a page list when `list` is set.
CSetupPlaylist* MakePlaylist(Owner& owner, CPLBTree* list, int before) {
  auto* playlist = new CSetupPlaylist(&owner, 2951);
  playlist->AddReference();
  CFileInfoArray first;
  MakeRecords(first, before);
  playlist->InsertFiles(-1, first, 0);
  if (list != nullptr) list->SetPlaylist(playlist);
  return playlist;
}

// Inserts n titles (at the front when the list already holds n, else at the end).
void Run(benchmark::State& state, bool shown, bool atFront, bool tree = false) {
  const int n = static_cast<int>(state.range(0));
  CFileInfoArray records;
  MakeRecords(records, n);
  Owner owner;
  CPLBTree* list = nullptr;
  if (shown) {
    CWnd& parent = Parent();
    list = new CPLBTree();
    list->AddRef();
    list->Create(&parent, 2951, 0, 0, 400, 300);
    list->SetViewType(2);
    list->SetTreeMode(tree);
  }
  for (auto _ : state) {
    state.PauseTiming();
    CSetupPlaylist* playlist = MakePlaylist(owner, list, atFront ? n : 0);
    state.ResumeTiming();
    playlist->InsertFiles(atFront ? 0 : -1, records, 0);
    state.PauseTiming();
    if (list != nullptr) list->SetPlaylist(nullptr);
    playlist->ReleaseReference();
    state.ResumeTiming();
  }
  if (list != nullptr) {
    list->DestroyWindow();
    list->Release();
  }
  state.counters["titles"] = n;
}

void PlaylistBox_Append(benchmark::State& state) { Run(state, true, false); }
void Playlist_Append(benchmark::State& state) { Run(state, false, false); }
void PlaylistBox_InsertAtFront(benchmark::State& state) { Run(state, true, true); }
void Playlist_InsertAtFront(benchmark::State& state) { Run(state, false, true); }
// The list grouped by album (twelve titles each).
void PlaylistBox_TreeAppend(benchmark::State& state) { Run(state, true, false, true); }

// Few runs: the list runs of the larger sizes take seconds each.
#define SIZES ->Arg(1000)->Arg(3000)->Arg(10000)->Iterations(2)->Unit(benchmark::kMillisecond)
BENCHMARK(PlaylistBox_Append) SIZES;
BENCHMARK(Playlist_Append) SIZES;
BENCHMARK(PlaylistBox_InsertAtFront) SIZES;
BENCHMARK(Playlist_InsertAtFront) SIZES;
BENCHMARK(PlaylistBox_TreeAppend) SIZES;

}  // namespace

BENCHMARK_MAIN();
