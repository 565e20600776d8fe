// What callers change on a held picture: the settings they hand over, the
// change request performed on the bitmap's own settings and edits, what
// they get back, and the commit of a requested file name.

#include <algorithm>
#include <atomic>

#include "foundation/OvPath.h"
#include "foundation/OvString.h"
#include "foundation/TextCase.h"
#include "platform/win32/files/FileSystem.h"
#include "video/VideoEngine.h"
#include "visuals/pictures/JpxFile.h"
#include "visuals/pictures/TzBitmap.h"

namespace {

std::atomic<PictureFileRenamer> g_renamer{nullptr};

// The folder part of a path, with its last separator.
std::wstring FolderOf(const std::wstring& path) {
  // Both kinds of separator count. A path without one gives an empty folder, so a new name put
  // after it stays relative.
  const size_t last = path.find_last_of(L"\\/");
  return last == std::wstring::npos ? std::wstring() : path.substr(0, last + 1);
}

// A path that ends in a separator names a folder; ReleaseAtDestruction uses this test to delete
// nothing in that case.
bool IsFilePath(const std::wstring& path) {
  return !path.empty() && path.back() != L'\\' && path.back() != L'/';
}

}  // namespace

PictureFileRenamer SetPictureFileRenamer(PictureFileRenamer renamer) { return g_renamer.exchange(renamer); }

// Only the change from unmodified to modified marks the rendering dirty; further calls with 1
// leave that mark alone. Setting 0 also clears changeMark.
void CTzBitmap::SetModified(int modified) {
  const int was = m_modified;
  m_modified = modified;
  if (modified == 0) {
    changeMark = 0;
  } else if (was == 0) {
    MarkRenderDirty();
  }
}

// Gives the file the requested name within its present folder: "D:\Pics\a.jpg" with the request
// "b.jpg" becomes "D:\Pics\b.jpg". Temporary pictures are never renamed, as their file is deleted
// at destruction.
void CTzBitmap::CommitChanges() {
  if (m_temporary != 0) return;
  std::wstring& requested = m_settings.changeRequest.fileName;
  if (requested.empty() || m_path.empty()) return;
  OvOSAL::OvString name(requested.c_str());
  OvOSAL::OvPath::CorrectPathComponentForFileSystem(name);
  const std::wstring newPath = FolderOf(m_path) + static_cast<const wchar_t*>(name);
  PictureFileRenamer renamer = g_renamer.load();
  // Without a renamer (no program) the request stays for a later commit.
  if (renamer == nullptr) return;
  // A path that differs at most in case needs no call of the renamer. When the renamer fails, path
  // and request both stay, so a later commit tries again.
  if (!sonvera::text::EqualsNoCase(newPath, m_path) && renamer(m_path.c_str(), newPath.c_str()) == 0) return;
  m_path = newPath;
  requested.clear();
}

// A given name equal to the current path is no rename and is dropped first. Then a name still
// pending from an earlier call is carried over, because the assignment below would otherwise lose
// it. The caller's settings receive the pending name too.
void CTzBitmap::TakeSettings(SPictureSettings& settings) {
  std::wstring& given = settings.changeRequest.fileName;
  if (!given.empty() && sonvera::text::EqualsNoCase(given, m_path)) given.clear();
  if (!m_settings.changeRequest.fileName.empty() && given.empty()) given = m_settings.changeRequest.fileName;
  m_settings = settings;
}

// Takes over just the groups whose bits are set. Extra effect, levels, palette and white balance
// are what ApplyPhotoCorrections writes into the pixels, so changing them needs freshly loaded
// pixels; tone, channel and extraTone are not used there and only mark the picture modified.
void CTzBitmap::ApplyRequestedChanges(const SPictureChangeRequest& request) {
  bool reload = false;
  {
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    m_editsTaken = 1;
    reload = request.Has(SPictureChangeRequest::eReload);
    const SPhotoEdits& want = request.edits;
    if (request.Has(SPictureChangeRequest::eExtraTone)) {
      m_edits.extraTone = want.extraTone;
      SetModified(1);
    }
    if (request.Has(SPictureChangeRequest::eExtraEffect)) {
      m_edits.extraEffectOn = want.extraEffectOn;
      m_edits.extraEffectValue = want.extraEffectValue;
      SetModified(1);
      reload = true;
    }
    if (request.Has(SPictureChangeRequest::eChannel)) {
      std::copy(std::begin(want.channel), std::end(want.channel), m_edits.channel);
      SetModified(1);
    }
    // The level values are taken as one group, so switches left at 0 in the request turn off the
    // matching correction set earlier.
    if (request.Has(SPictureChangeRequest::eLevels)) {
      m_edits.autoLevel = want.autoLevel;
      m_edits.autoContrast = want.autoContrast;
      m_edits.levelStretch = want.levelStretch;
      m_edits.levelLow = want.levelLow;
      m_edits.levelHigh = want.levelHigh;
      m_edits.perChannel = want.perChannel;
      std::copy(std::begin(want.channelLow), std::end(want.channelLow), m_edits.channelLow);
      std::copy(std::begin(want.channelHigh), std::end(want.channelHigh), m_edits.channelHigh);
      SetModified(1);
      reload = true;
    }
    if (request.Has(SPictureChangeRequest::ePalette)) {
      m_edits.paletteOn = want.paletteOn;
      m_edits.paletteMode = want.paletteMode;
      SetModified(1);
      reload = true;
    }
    if (request.Has(SPictureChangeRequest::eWhiteBalance)) {
      m_edits.whiteBalanceOn = want.whiteBalanceOn;
      m_edits.whiteBalanceTarget = want.whiteBalanceTarget;
      SetModified(1);
      reload = true;
    }
    if (request.Has(SPictureChangeRequest::eTone)) {
      std::copy(std::begin(want.tone), std::end(want.tone), m_edits.tone);
      SetModified(1);
    }
    if (request.Has(SPictureChangeRequest::eComment)) {
      const std::wstring comment = want.comment.substr(0, 255);
      // Only a first comment gets the default text options; changing an existing one keeps its
      // font and position.
      if (m_edits.comment.empty() && !comment.empty()) {
        // The font follows the held pixels when they are larger than shown.
        int heldWidth = 0;
        if (m_holder[0]) m_holder[0]->GetSize(&heldWidth, nullptr);
        const int shown = m_geometry.displayWidth;
        // With pixels 1600 wide shown at 800 the factor is 2.0, so the text keeps its apparent
        // size. A display width of 0 or missing pixels give 1.0.
        ResetTextOptions(shown >= 1 && shown < heldWidth ? static_cast<double>(heldWidth) / shown : 1.0);
      }
      m_edits.comment = comment;
      LayoutComment();
      SetModified(1);
    }
    if (request.Has(SPictureChangeRequest::eCommentPosition)) {
      m_textOptions.positionX = request.commentX;
      m_textOptions.positionY = request.commentY;
      LayoutComment();
      SetModified(1);
    }
    if (request.Has(SPictureChangeRequest::eTextOptions)) {
      // The position has its own request bit, so new text options must not move the comment,
      // including a position set by this same request just above.
      const double x = m_textOptions.positionX, y = m_textOptions.positionY;
      m_textOptions = request.textOptions;
      m_textOptions.positionX = x;
      m_textOptions.positionY = y;
      LayoutComment();
      SetModified(1);
    }
    if (request.Has(SPictureChangeRequest::eReload100)) reload = true;
    if (request.rotationStep != 0.0) {
      double rotation = m_edits.rotation + request.rotationStep;
      // One correction is enough while the stored angle lies in 0 to 360 and the step is less than
      // a whole turn: 350 + 20 gives 10, and 0 - 90 gives 270.
      if (rotation >= 360.0) rotation -= 360.0;
      else if (rotation < 0.0) rotation += 360.0;
      m_edits.rotation = rotation;
      // The requested crop aspect belonged to the old orientation and no longer holds after a
      // turn.
      m_edits.cropAspect = 0.0;
      SetModified(1);
      reload = true;
    }
    if (request.Has(SPictureChangeRequest::eReload10)) reload = true;
    if (request.Has(SPictureChangeRequest::eCropFromWindow)) {
      // Zoomed pixels show the new window as they are; a crop of the plain
      // picture needs new pixels.
      const bool zoomedVariant = m_zoomed != 0;
      RecomputeCrop(request.window, zoomedVariant);
      reload = !zoomedVariant;
    }
    const bool cropTaken = request.Has(SPictureChangeRequest::eCropRect);
    // Comes after the crop from the window, so an explicit rectangle wins when a request carries
    // both.
    if (cropTaken) {
      m_edits.cropLeft = want.cropLeft;
      m_edits.cropRight = want.cropRight;
      m_edits.cropTop = want.cropTop;
      m_edits.cropBottom = want.cropBottom;
      m_edits.cropAspect = want.cropAspect;
      SetModified(1);
      reload = true;
    }

    // Zoomed pixels of exactly the wanted zoom are kept and only the crop follows the view;
    // another zoom, or pixels not yet zoomed, needs a load. View geometry from the unzoomed state
    // is declared invalid first.
    if (m_settings.zoomMode != 0) {
      if (m_zoomed == 0) m_view.geometryValid = 0;
      if (m_zoomed != 0 && m_settings.zoom == m_pixelZoom) {
        if (!reload) UpdateCropFromZoom();
      } else {
        if (CVideoEngine* engine = GetVideoEngine()) engine->AddFlags(1);
        reload = true;
      }
      fittedByHeight = 0;
      m_geometry.fitted = 0;
    } else if (m_zoomed != 0) {
      // Leaving the zoom: the held pixels are still zoomed and must be replaced, and fit mode 2
      // goes back to fitting by height before that load.
      if (m_settings.fitMode == 2) fittedByHeight = 1;
      reload = true;
    }

    // Pixels that no longer match what is wanted of them load again. A
    // picture whose full-quality load is still on its way keeps the
    // preview: waiting for it here would stop the caller.
    if (!cropTaken && !reload && m_holder[0] && IsPublished() != 0) {
      int heldWidth = 0, heldHeight = 0;
      m_holder[0]->GetSize(&heldWidth, &heldHeight);
      // A picture fitted by height has a free width, so only its height is compared. A stretched
      // one must match both sides: 1280 x 720 pixels for a 1920 x 1080 target load again.
      if (fittedByHeight != 0) {
        reload = heldHeight != m_settings.targetHeight;
      } else if (m_settings.stretchToTarget != 0 && m_settings.targetWidth > 0 && m_settings.targetHeight > 0) {
        reload = heldWidth != m_settings.targetWidth || heldHeight != m_settings.targetHeight;
      }
    }
  }
  // Runs after the block above has given up its hold on the lock. A bitmap without a path has
  // nothing to load.
  if (reload && !m_path.empty()) LoadPath(m_path);
}

void CTzBitmap::CopySettingsOut(SPictureSettings& settings, SPictureGeometry* geometry, SPhotoEdits* edits) {
  std::lock_guard<std::recursive_mutex> hold(m_lock);
  // The view centre is worked out only while zoomed; otherwise the caller's values stay untouched.
  if (m_settings.zoomMode != 0) {
    ComputeViewCentre();
    settings.viewCentreX = m_settings.viewCentreX;
    settings.viewCentreY = m_settings.viewCentreY;
  }
  if (geometry != nullptr) {
    *geometry = m_geometry;
    // The current fit state is kept in fittedByHeight, so it replaces the copied field.
    geometry->fitted = fittedByHeight;
  }
  if (edits != nullptr) *edits = m_edits;
}

// The settings must be taken first, because the request is judged against the new zoom, fit and
// target size. Values are copied out after a possible reload, and the rename comes last. The
// returned header belongs to the held bitmap and is null while slot 0 is not loaded.
const BITMAPINFOHEADER* CTzBitmap::ApplySettings(SPictureSettings& settings, SPictureGeometry* geometry,
                                                 SPhotoEdits* edits) {
  TakeSettings(settings);
  ApplyRequestedChanges(settings.changeRequest);
  // The request is done: what the bitmap keeps of it is the pending name.
  m_settings.changeRequest.bits = 0;
  m_settings.changeRequest.rotationStep = 0.0;
  CopySettingsOut(settings, geometry, edits);
  if (settings.changeRequest.commit != 0) CommitChanges();
  CTzBitmapWrapper* holder = m_holder[0].Get();
  return holder != nullptr && m_loaded[0] != 0 ? holder->GetPackedDIB() : nullptr;
}

const BITMAPINFOHEADER* CTzBitmap::ApplySettings(const SPictureSettings& settings) {
  // The other overload writes the view centre and a pending name back, so it works on a copy here.
  SPictureSettings copy = settings;
  return ApplySettings(copy, nullptr, nullptr);
}

// The pixels are released before the file is touched. A lasting picture gets its pending rename
// now, the last chance for it; a temporary one loses its file and side-car.
void CTzBitmap::ReleaseAtDestruction() {
  m_holder[0].Reset(nullptr);
  m_holder[1].Reset(nullptr);
  if (m_temporary == 0) {
    CommitChanges();
  } else if (IsFilePath(m_path)) {
    DeleteFileW(m_path.c_str());
    DeleteJpxFile(m_path);
  }
}
