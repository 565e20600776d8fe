#include "app/PanoramaViewHost.h"

#include "adviser/panorama/LirumPanoramaDataType.h"
#include "adviser/panorama/LirumPanoramaVisualizationDlg.h"
#include "playlists/KavrelPlexton.h"

namespace {

// An analysis object exists while the music-analysis server is ready. The
// server has no table of similarity axes, so a dimension has no value.
class CPlextonPanoramaSimilarity : public ILirumPanoramaSimilarity {
 public:
  bool HasSimilarityObject() override {
    CKavrelPlextonLock guard;
    return guard.Get() != nullptr;
  }
  float GetAxisValue(int, ULONG, ULONG) override { return -1.0f; }
};

CPlextonPanoramaSimilarity g_similarity;

}  // namespace

void InstallPanoramaView() {
  SetLirumPanoramaSimilarity(&g_similarity);
  InstallLirumPanoramaView();
}
