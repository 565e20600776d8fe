#include "app/PanoramaViewHost.h"

#include "adviser/panorama/LirumPanoramaDataType.h"
#include "adviser/panorama/LirumPanoramaIntermissionDlg.h"
#include "adviser/panorama/LirumPanoramaPlayingProgress.h"
#include "adviser/panorama/LirumPanoramaVisualizationDlg.h"
#include "adviser/panorama/LirumPanoramaWelcomeDlg.h"
#include "mainwindow/JorvoMain.h"
#include "media/FileInfo.h"
#include "navigation/tabs/TabViewIntermission.h"
#include "navigation/tabs/TabViewVisualization.h"
#include "playback/JorvoSetup.h"
#include "playback/PlayerHost.h"
#include "playback/PlaylistPlayer.h"
#include "playlists/KavrelPlexton.h"

namespace {

// An analysis object exists while the music-analysis server is ready. The
// dimensions offered as axes are the generator's visual attribute axes
// (its axis table), a song's value on one comes from its cache.
class CPlextonPanoramaSimilarity : public ILirumPanoramaSimilarity {
 public:
  bool HasSimilarityObject() override {
    CKavrelPlextonLock guard;
    return guard.Get() != nullptr;
  }
  float GetAxisValue(int dimension, ULONG songLow, ULONG songHigh) override {
    CKavrelPlextonLock guard;
    if (guard.Get() == nullptr) return -1.0f;
    return guard.Get()->GetKavrelAxisValue(dimension, (static_cast<ULONGLONG>(songHigh) << 32) | songLow);
  }
  std::vector<int> GetAxisDimensions() override {
    std::vector<int> dimensions;
    for (int id = CKavrelPlextonImpl::NextKavrelAxis(-1, true); id >= 0; id = CKavrelPlextonImpl::NextKavrelAxis(id, true))
      dimensions.push_back(id);
    return dimensions;
  }
  bool GetAxisTexts(int dimension, std::wstring& name, std::wstring& low, std::wstring& high) override {
    OvOSAL::OvString n, l, h;
    if (!CKavrelPlextonImpl::GetKavrelAxisName(dimension, n) || !CKavrelPlextonImpl::GetKavrelAxisLabels(dimension, l, h))
      return false;
    name = static_cast<const wchar_t*>(n);
    low = static_cast<const wchar_t*>(l);
    high = static_cast<const wchar_t*>(h);
    return true;
  }
};

CPlextonPanoramaSimilarity g_similarity;

// The 3D view's dial: the library file of the deck that plays, its length
// and position from that deck of the connected player.
class CMainPanoramaPlayer : public ILirumPanoramaPlayer {
 public:
  bool GetPlayingFile(int& fileId, double& lengthMs, double& positionMs) override {
    CFileInfo info;
    const int deck = CJorvoMain::GetInstance()->GetPlayingFileInfo(info);
    CPlaylistPlayer* player = GetPlaylistPlayer();
    CJorvoSetup* setup = deck >= 0 && player != nullptr ? player->GetSetup(deck) : nullptr;
    if (setup == nullptr || info.GetFileID() <= 0) return false;
    fileId = info.GetFileID();
    lengthMs = setup->GetPlayLengthMs();
    positionMs = setup->GetPlayPositionMs();
    return true;
  }
};

CMainPanoramaPlayer g_player;

// The library page covers its files with "Starte panorama..." and the
// turning ring while the 3D view starts.
std::unique_ptr<ITabViewIntermission> MakePanoramaIntermission() {
  return MakeTabViewIntermissionOverlay(std::make_unique<CLirumPanoramaIntermissionDlg>(),
                                        CLirumPanoramaIntermissionDlg::IDD, &CLirumPanoramaIntermissionDlg::Run);
}

}  // namespace

void InstallPanoramaView() {
  SetLirumPanoramaSimilarity(&g_similarity);
  SetLirumPanoramaPlayer(&g_player);
  InstallLirumPanoramaView();
  SetTabViewIntermissionFactory(&MakePanoramaIntermission);
  // The greeting before the view's first use asks whether to analyse first.
  SetPanoramaWelcomeQuestion(&AskLirumPanoramaWelcome);
}
