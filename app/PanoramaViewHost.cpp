#include "app/PanoramaViewHost.h"

#include "adviser/panorama/LirumPanoramaDataType.h"
#include "adviser/panorama/LirumPanoramaIntermissionDlg.h"
#include "adviser/panorama/LirumPanoramaPlayingProgress.h"
#include "adviser/panorama/LirumPanoramaTour.h"
#include "adviser/panorama/LirumPanoramaVisualizationDlg.h"
#include "adviser/panorama/LirumPanoramaWelcomeDlg.h"
#include "mainwindow/BlobManager.h"
#include "mainwindow/JorvoMain.h"
#include "media/FileInfo.h"
#include "navigation/tabs/TabViewIntermission.h"
#include "navigation/tabs/TabViewVisualization.h"
#include "playback/JorvoSetup.h"
#include "playback/PlayerHost.h"
#include "playback/PlaylistPlayer.h"
#include "playlists/KavrelPlexton.h"

#include <map>
#include <memory>
#include <mutex>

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

// The 3D view's dialogs in the main window's guided tour: each joined
// dialog is one participant of the tour manager, whose registration request
// becomes the dialog's RegisterTourTargets.
class CMainPanoramaTour final : public ILirumPanoramaTour {
 public:
  void AddTourTargets(ILirumPanoramaTourTargets* targets) override {
    CBlobManager* tour = CBlobManager::GetInstance();
    if (tour == nullptr || targets == nullptr) return;
    std::lock_guard<std::mutex> guard(m_lock);
    auto& participant = m_participants[targets];
    if (participant) return;
    participant = std::make_unique<CParticipant>(targets);
    tour->AddListener(participant.get());
  }
  void RemoveTourTargets(ILirumPanoramaTourTargets* targets) override {
    std::unique_ptr<CParticipant> gone;
    {
      std::lock_guard<std::mutex> guard(m_lock);
      auto at = m_participants.find(targets);
      if (at == m_participants.end()) return;
      gone = std::move(at->second);
      m_participants.erase(at);
    }
    if (CBlobManager* tour = CBlobManager::PeekInstance()) tour->RemoveListener(gone.get());
  }
  bool RegisterWindow(HWND window, const wchar_t* name, int corner, int dx, int dy, BYTE clip) override {
    CBlobManager* tour = CBlobManager::PeekInstance();
    return tour != nullptr && tour->RegisterWindow(window, name, corner, dx, dy, clip);
  }

 private:
  class CParticipant final : public ITourRegistering {
   public:
    explicit CParticipant(ILirumPanoramaTourTargets* targets) : m_targets(targets) {}
    void RegisterForTour() override { m_targets->RegisterTourTargets(); }

   private:
    ILirumPanoramaTourTargets* m_targets;
  };
  std::mutex m_lock;
  std::map<ILirumPanoramaTourTargets*, std::unique_ptr<CParticipant>> m_participants;
};

CMainPanoramaTour g_tour;

}  // namespace

void InstallPanoramaView() {
  SetLirumPanoramaTour(&g_tour);
  SetLirumPanoramaSimilarity(&g_similarity);
  SetLirumPanoramaPlayer(&g_player);
  // The date axes reach back to the library's oldest title.
  SetLirumPanoramaReferenceSource(&QueryLibraryReferenceTime);
  InstallLirumPanoramaView();
  SetTabViewIntermissionFactory(&MakePanoramaIntermission);
  // The greeting before the view's first use asks whether to analyse first.
  SetPanoramaWelcomeQuestion(&AskLirumPanoramaWelcome);
}
