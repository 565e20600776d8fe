/*
 * Gives the photo print layouts a drawing callback that forwards to CTzBitmap::DrawFile.
 */
#include "app/PicturePrintInstall.h"

#include "images/PhotoPrintLayout.h"
#include "visuals/pictures/PictureExport.h"
#include "visuals/pictures/TzBitmap.h"

namespace {

// In proportion, centred in the target.
bool DrawEditedPicture(HDC dc, const wchar_t* path, const RECT& target) {
  // A null path yields false without reaching DrawFile.
  return path != nullptr && CTzBitmap::DrawFile(dc, target, path, nullptr) != 0;
}

}  // namespace

void InstallPicturePrintDrawer() { SetPhotoPictureDrawer(&DrawEditedPicture); }
