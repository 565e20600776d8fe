// The slide slot's frames: the picture store's current picture scaled
// into the frame, the incoming picture blended in through the chosen
// picture crossfade, and the picture's colour values carried over.

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "foundation/TextCase.h"
#include "media/CRMIntMapFileExtensionTemplate.h"
#include "media/FileInfo.h"
#include "platform/win32/kernel/Sync.h"
#include "video/PixelRoutines.h"
#include "video/VideoEngine.h"
#include "video/VideoImageScaler.h"
#include "video/files/AviTracks.h"
#include "visuals/effects/VidEff.h"

namespace {

// Holds the picture store's lock for a slide frame.
class CPictureStoreHold {
 public:
  // Draws the slide show's frames and carries its settings between the callers, the picture store
  // and the slot's effect lists. Callers leave requests as flags and values; RenderSlide collects
  // them through FillRenderSettings into one record, gets the picture from the store or the
  // picture track, reads the record back, blends an incoming picture, and last writes the colour
  // values to the effect lists. The store stays locked while its bitmaps are in use. A new show
  // takes two steps: ShowSlideFolder posts the path, and TakeSlideFolderRequest later builds the
  // arrangement and sets source type 5, which several getters test.
  explicit CPictureStoreHold(IVideoPictureStore* store) : m_store(store) { m_store->Lock(); }
  ~CPictureStoreHold() { m_store->Unlock(); }
  CPictureStoreHold(const CPictureStoreHold&) = delete;
  CPictureStoreHold& operator=(const CPictureStoreHold&) = delete;

 private:
  IVideoPictureStore* m_store;
};

}  // namespace

void CVideoEngine::AddCrossfade(std::unique_ptr<IVideoCrossfade> crossfade) {
  if (crossfade != nullptr) m_crossfades.push_back(std::move(crossfade));
}

int CVideoEngine::ChooseCrossfade(int id) {
  const int count = static_cast<int>(m_crossfades.size());
  if (count == 0) return -1;
  // Id 0 asks for a random choice; another id is looked up, and the first entry stands in when it
  // is not found.
  if (id != 0) {
    m_currentCrossfade = 0;
    for (int i = 0; i < count; ++i) {
      if (m_crossfades[static_cast<size_t>(i)]->GetId() == id) {
        m_currentCrossfade = i;
        break;
      }
    }
  } else {
    // The draw is taken to 0..0x7FFF (the library's rand goes further),
    // so the product stays in range and the index in the list.
    const int64_t draw = std::rand() & 0x7FFF;
    // The draw moves on from the current index, wrapping at the end: with 5 entries, a draw of
    // 16384 and the current index 3, 81920 / 32767 is 2, and (2 + 3) % 5 gives 0.
    m_currentCrossfade = static_cast<int>((count * draw / 0x7FFF + m_currentCrossfade) % count);
  }
  return m_currentCrossfade;
}

void CVideoEngine::UpdatePictureGeometry(const SVideoPictureRecord& record, SVideoSlot* slot,
                                         const BITMAPINFOHEADER* picture) {
  if (slot == nullptr || picture == nullptr) return;
  const int width = picture->biWidth;
  const int height = picture->biHeight < 0 ? -picture->biHeight : picture->biHeight;
  if (record.pictureWidth == 0 || record.pictureHeight == 0) {
    slot->sourceWidth = width;
    slot->sourceHeight = height;
  } else {
    slot->sourceWidth = record.pictureWidth;
    slot->sourceHeight = record.pictureHeight;
    m_nativeWidth = record.pictureWidth;
    m_nativeHeight = record.pictureHeight;
  }
  if (record.frameWidth != 0 && record.frameHeight != 0) {
    // The frame is centred in the bitmap: 600 x 400 in 800 x 600 gives left 100, top 100, right
    // 700, bottom 500. With a side of 0 the slot keeps its earlier destination.
    const int left = (width - record.frameWidth) / 2;
    const int top = (height - record.frameHeight) / 2;
    slot->destination = RECT{left, top, left + record.frameWidth, top + record.frameHeight};
  }
}

int CVideoEngine::RenderSlide(BITMAPINFOHEADER* destination, int width, int height, SVideoSlot* slot) {
  // The picture store comes with the slide show's pictures; without one
  // there is nothing to show and the frame keeps what it had.
  if (m_pictureStore == nullptr || destination == nullptr || slot == nullptr) return 0;
  SVideoPictureRecord record;
  FillRenderSettings(&record);
  record.targetWindow = m_targetWindow;
  record.screenMode = m_targetScreenMode;
  record.width = width;
  record.height = height;
  // Reset after FillRenderSettings has passed the previous frame's value on in the record; a blend
  // further down sets it again.
  m_crossfadeRunning = 0;
  int apply = 0;
  int shown = 0;
  {
    // Held until the blend is done, because the bitmaps are read through pointers the store handed
    // out, not from copies.
    CPictureStoreHold hold(m_pictureStore);
    // With the slide show's picture source installed the slot is drawn as
    // a picture track (its pictures from the source); the store alone
    // gives the picture otherwise.
    const BITMAPINFOHEADER* picture = nullptr;
    int drawn = 0;
    if (GetPictureTrackSource() != nullptr) {
      SPictureTrackState track;
      track.slot = slot;
      track.pictureCount = slot->picture.picturePath.empty() ? 0 : 1;
      drawn = RenderPictureTrack(destination, width, height, track, &record);
      picture = track.picture;
    } else {
      picture = m_pictureStore->GetSlideShowFrame(&record, slot);
    }
    ReadBackRenderSettings(record);
    if (!record.path.empty() && record.path != m_shownPath) {
      m_shownPath = record.path;
      std::lock_guard<std::mutex> hold(m_visualListLock);
      m_shownPathCopy = record.path;
    }
    m_pictureRecord = record;
    if (HANDLE waiting = m_releaseWaitEvent.load()) SetEvent(waiting);
    if (std::memcmp(record.colourValues, m_slideColourValues, sizeof m_slideColourValues) != 0) {
      AddFlags(2);
      std::memcpy(m_slideColourValues, record.colourValues, sizeof m_slideColourValues);
      apply = 1;
    }
    if (std::memcmp(record.colourRecord, m_slideColourRecord, sizeof m_slideColourRecord) != 0) {
      std::memcpy(m_slideColourRecord, record.colourRecord, sizeof m_slideColourRecord);
    }
    if (picture != nullptr) {
      UpdatePictureGeometry(record, slot, picture);
      // A nonzero `drawn` means the picture track has filled the destination; scaling here as well
      // would overwrite its work.
      if (drawn == 0) {
        CVideoImageScaler scaler(destination, picture);
        scaler.Scale();
      }
      shown = 1;
    }
    if (slot->crossfade != 0) {
      int level = 0;
      int rightPart = 0;
      const BITMAPINFOHEADER* incoming = m_pictureStore->GetNextSlide(m_effectsBypassed.load(), &level, &rightPart);
      if (incoming != nullptr) {
        // Room for a header and one 24-bit frame. The destination's header is copied into it, so
        // the incoming picture is scaled to the same size and layout as the picture it is blended
        // with.
        const size_t bytes = static_cast<size_t>(Row24(width)) * height + sizeof(BITMAPINFOHEADER);
        BYTE* scratch = GetScratchBuffer(bytes);
        if (scratch != nullptr) {
          auto* header = reinterpret_cast<BITMAPINFOHEADER*>(scratch);
          std::memcpy(header, destination, sizeof(BITMAPINFOHEADER));
          CVideoImageScaler scaler(header, incoming);
          // Takes the right-hand part of a picture wider than the frame: 1600 pixels in a frame of
          // 800 are cropped to 800..1600.
          if (rightPart != 0 && incoming->biWidth > width) {
            const int h = incoming->biHeight < 0 ? -incoming->biHeight : incoming->biHeight;
            scaler.m_crop = RECT{incoming->biWidth - width, 0, incoming->biWidth, h};
          }
          scaler.Scale();
          if (!m_crossfades.empty()) {
            // An index outside the list falls back on the first crossfade; the cast turns a
            // negative one into a huge number, so the one test covers both ends.
            const size_t at = static_cast<size_t>(m_currentCrossfade) < m_crossfades.size()
                                  ? static_cast<size_t>(m_currentCrossfade)
                                  : 0;
            m_crossfades[at]->Blend(reinterpret_cast<BYTE*>(destination) + sizeof(BITMAPINFOHEADER),
                                    scratch + sizeof(BITMAPINFOHEADER), width, height, level);
          }
          RequestNewFrame();
        }
        const int l = level < 0 ? 0 : level > 255 ? 255 : level;
        for (int i = 0; i < 3; ++i) {
          m_slideColourRecord[i] = (record.colourRecord[i] * (255 - l) + l * m_slideColourRecord[i]) >> 8;
        }
        // The weights add up to 255 and the shift divides by 256: with level 128, 100 from the
        // record and 40 held so far, (127 * 100 + 128 * 40) >> 8 gives 69. The result is kept and
        // enters the next frame's mix.
        const int mixed18 = ((255 - l) * record.value18 + l * m_pictureValue18) >> 8;
        if (mixed18 != m_pictureValue18) m_pictureValue18 = mixed18;
        for (int i = 0; i < 8; ++i) {
          m_slideColourValues[i] = (m_slideColourValues[i] * l + record.colourValues[i] * (255 - l)) >> 8;
        }
        AddFlags(2);
        // Makes the next FillRenderSettings hand the mixed values to the store; m_crossfadeRunning
        // meanwhile holds back the mode's overlay in DrawOverlay.
        m_applyColourValues = 1;
        m_crossfadeRunning = 1;
        apply = 1;
      }
    }
  }
  // Runs with the store unlocked again. Colour values and pair are written when the values changed
  // or a blend is running; the two calls after this block run for each frame that gets this far.
  if (apply != 0) {
    ApplyColourValues();
    ApplyColourPair();
  }
  ApplySlideColourRecord();
  ApplyPictureValue18();
  return shown;
}

namespace {

// Leaves the bypass mode for a request that changes the picture; false
// when the engine stays in it.
bool LeaveBypass(CVideoEngine* engine) {
  CVideoEngineState* mode = engine->GetCurrentMode();
  if (mode == nullptr || mode->GetModeId() != 8) return true;
  return engine->SwitchMode(1) == 1;
}

}  // namespace

// Leaves entries 3 and 4 alone, as they belong to SetColourPair. The values are written before the
// flag is raised, so the frame that takes the flag finds them. The return value is entry 1, which
// may itself be 0.
int CVideoEngine::SetColourValues(const int values[8]) {
  if (values == nullptr || !LeaveBypass(this)) return 0;
  for (int i : {0, 1, 2, 5, 6, 7}) m_slideColourValues[i] = values[i];
  m_applyColourValues.store(1);
  RequestNewFrame();
  return values[1];
}

// Entry 4 switches the effect in ApplyColourPair and is also the return value, so 0 can mean
// either a refusal or a pair switched off.
int CVideoEngine::SetColourPair(int a, int b) {
  if (!LeaveBypass(this)) return 0;
  m_slideColourValues[3] = a;
  m_slideColourValues[4] = b;
  m_applyColourPair.store(1);
  RequestNewFrame();
  return b;
}

int CVideoEngine::RequestRotation(double degrees) {
  if (!LeaveBypass(this)) return 0;
  // Parameter 3 travels as the raw bytes of a double; FillRenderSettings takes it with the same
  // size and passes it on as the rotation step.
  const int result = m_parameters.RequestBytes(3, &degrees, sizeof degrees);
  RequestNewFrame();
  return result;
}

void CVideoEngine::RequestViewReset() {
  m_viewResetRequest.store(1);
  RequestNewFrame();
}

void CVideoEngine::RequestFrameFlag() {
  m_frameFlagRequest.store(1);
  RequestNewFrame();
  NotifySourceChanged();
}

int CVideoEngine::RequestResend() {
  AddFlags(3);
  m_resendRequest.store(1);
  RequestNewFrame();
  OnReset();
  return 1;
}

void CVideoEngine::NotifySourceChanged() {
  OnSourceChanged();
  AddFlags(3);
}

void CVideoEngine::FillRenderSettings(SVideoPictureRecord* record) {
  if (record == nullptr) return;
  record->effectsOn = m_effectsBypassed.load() == 0 ? 1 : 0;
  record->crossfadeRunning = m_crossfadeRunning;
  // These flags are read and cleared in one exchange, so a request is handed over once, and one
  // raised in the meantime waits for the next frame.
  if (m_applyColourValues.exchange(0) != 0) {
    std::memcpy(record->colourValues, m_slideColourValues, sizeof m_slideColourValues);
    record->requests |= kPictureRequestColourValues;
  }
  if (m_resendRequest.exchange(0) != 0) record->requests |= kPictureRequestResend;
  if (m_frameFlagRequest.exchange(0) != 0) record->requests |= kPictureRequestFrameFlag;
  double step = 0.0;
  if (m_parameters.TakeBytes(3, &step, sizeof step, 1) != 0) {
    record->rotationStep = step;
    AddFlags(3);
  }
  // The flag is cleared after the text has been copied; when the lock is not free within 50 ms it
  // stays set and the next frame tries again. Text beyond 256 characters is cut off.
  if (m_captionPending.load() != 0) {
    std::unique_lock<std::timed_mutex> hold(m_infoMutex, std::chrono::milliseconds(50));
    if (hold.owns_lock()) {
      record->captionText = m_infoText.substr(0, 256);
      record->requests |= kPictureRequestCaption;
      m_captionPending.store(0);
    }
  }
  if (m_viewResetRequest.exchange(0) != 0) record->requests |= kPictureRequestViewReset;
}

void CVideoEngine::ReadBackRenderSettings(const SVideoPictureRecord& record) {
  // The visible width and height in whole percent, each edge cut separately: 0.25 and 0.75 give
  // -25 - (-75) = 50.
  m_visibleX = static_cast<int>(-100 * record.visibleLeft) - static_cast<int>(-100 * record.visibleRight);
  m_visibleY = static_cast<int>(-100 * record.visibleTop) - static_cast<int>(-100 * record.visibleBottom);
  std::unique_lock<std::timed_mutex> hold(m_infoMutex, std::chrono::milliseconds(50));
  // Replaces the text FillRenderSettings may have sent out earlier in the frame, so a pending
  // caption has to go out before this line; without the lock the old text stays until a later
  // frame.
  if (hold.owns_lock()) m_infoText = record.caption;
}

std::wstring CVideoEngine::GetSlidePath() {
  if (m_sourceType != 5) return std::wstring();
  std::lock_guard<std::mutex> hold(m_visualListLock);
  return m_shownPathCopy;
}

bool CVideoEngine::IsSlideShowOwnPictureShown() {
  if (m_sourceType != 5) return false;
  std::lock_guard<std::mutex> hold(m_visualListLock);
  return !m_shownPathCopy.empty() && sonvera::text::EqualsNoCase(m_shownPathCopy, m_slideShowFile);
}

int CVideoEngine::SetPictureCaption(const std::wstring& text, const wchar_t* path) {
  if (m_pictureStore == nullptr) return 0;
  const std::wstring target = path != nullptr ? std::wstring(path) : GetSlidePath();
  const int taken = target.empty() ? 0 : m_pictureStore->SetComment(target, text.c_str());
  RequestNewFrame();
  return taken;
}

void CVideoEngine::AnnounceNextPicture(const std::wstring& path) {
  if (m_pictureStore != nullptr && !path.empty()) m_pictureStore->SetPreloadFile(path);
}

int CVideoEngine::ShowPicture(const CFileInfo& picture, const CSlideshowParameter* values) {
  const std::wstring path = static_cast<const wchar_t*>(picture.GetPath().ToString());
  if (path.empty()) return 0;
  // The values go in before the path is posted, since TakeSlideFolderRequest reads the timing when
  // it builds the arrangement.
  if (values != nullptr) SetSlideShowValues(*values);
  AnnounceNextPicture(path);
  const int posted = ShowSlideFolder(path);
  if (posted == 1) g_crmMapPlayedTypes.AddForFile(&picture);
  return posted;
}

int CVideoEngine::GetPictureInfo(const SVideoPictureRecord** record) {
  const bool valid = m_sourceType == 5;
  // The pointer leads to the engine's own record, which RenderSlide overwrites with each frame, so
  // it is no lasting copy.
  if (record != nullptr) *record = valid ? &m_pictureRecord : nullptr;
  return valid ? 1 : 0;
}

std::wstring CVideoEngine::GetSlideFileName() {
  if (m_sourceType != 5) return std::wstring();
  const size_t cut = m_shownPath.find_last_of(L"\\/");
  return cut == std::wstring::npos ? m_shownPath : m_shownPath.substr(cut + 1);
}

// The slide slot's effect lists belong to the effect chain, which the
// engine does not have yet: the values are kept, not applied.
VidEffParamList* CVideoEngine::GetSlideEffectLists(const std::vector<int>& keys, int add) {
  if (m_sourceType != 5 || UsesOwnSetup() == 0) return nullptr;
  IVideoArrangement* own = GetOwnArrangement();
  if (own == nullptr) return nullptr;
  SVideoSlot* slot = nullptr;
  for (int n = 0; n < IVideoArrangement::kSlots && slot == nullptr; ++n) {
    if (own->GetSlotKind(n) != IVideoArrangement::kVideoKind) continue;
    SVideoSlot* candidate = own->GetVideoSlot(n);
    if (candidate != nullptr && (candidate->flags1 & kVideoSlotSlideShow) != 0) slot = candidate;
  }
  if (slot == nullptr) return nullptr;
  // The list is made on first use and stays the engine's; the slot gets a plain pointer, set again
  // on each call because a new arrangement brings a new slot.
  if (!m_slideEffectParameters) m_slideEffectParameters = std::make_unique<VidEffParamList>();
  slot->effectParameters = m_slideEffectParameters.get();
  for (int key : keys) {
    if (key < 0 || key >= 32 * SVideoSlot::kKeyWords) continue;
    // Keys are bits in 32-bit words: key 130 is bit 2 of word 4. Both sets are changed alike, and
    // after clearing a bit the list is still returned, so the callers go on to write their
    // entries.
    const DWORD bit = DWORD(1) << (key % 32);
    for (DWORD* chain : {slot->effectKeys, slot->heldKeys}) {
      if (add != 0)
        chain[key / 32] |= bit;
      else
        chain[key / 32] &= ~bit;
    }
  }
  return m_slideEffectParameters.get();
}

namespace {

// An entry of a slide slot's list: the one key, the entry number, an int.
void PutSlideEntry(VidEffParamList* list, int key, int id, int value) {
  VidEffParam entry;
  entry.keys = VidEffKeySet::Bit(key);
  entry.id = id;
  entry.kind = kVidEffParamInt;
  entry.SetInt(value);
  list->Add(entry);
}

}  // namespace

int CVideoEngine::ApplyColourValues() {
  const int* v = m_slideColourValues;
  // Entries 3 and 4 are left out, as ApplyColourPair handles them. With the other six at 0 the
  // keys are switched off, yet the zeros are still written.
  const bool any = v[0] != 0 || v[1] != 0 || v[2] != 0 || v[5] != 0 || v[6] != 0 || v[7] != 0;
  VidEffParamList* list = GetSlideEffectLists({130, 129, 128, 14, 13, 12}, any ? 1 : 0);
  if (list == nullptr) return 0;
  const int entries[][2] = {{12, v[0]}, {130, v[7]}, {129, v[6]}, {128, v[5]}, {13, v[2]}, {14, v[1]}};
  for (const auto& e : entries) PutSlideEntry(list, e[0], 0, e[1]);
  return 1;
}

int CVideoEngine::ApplyColourPair() {
  // Entry 4 alone decides whether key 118 is on; entry 3 is carried along under entry number 1.
  VidEffParamList* list = GetSlideEffectLists({118}, m_slideColourValues[4] != 0 ? 1 : 0);
  if (list == nullptr) return 0;
  PutSlideEntry(list, 118, 1, m_slideColourValues[3]);
  PutSlideEntry(list, 118, 0, m_slideColourValues[4]);
  return 1;
}

int CVideoEngine::ApplySlideColourRecord() {
  const int* r = m_slideColourRecord;
  VidEffParamList* list = GetSlideEffectLists({131}, r[0] != 0 || r[1] != 0 || r[2] != 0 || r[3] != 0 ? 1 : 0);
  if (list == nullptr) return 0;
  for (int i = 0; i < 4; ++i) PutSlideEntry(list, 131, i, r[i]);
  return 1;
}

int CVideoEngine::ApplyPictureValue18() {
  VidEffParamList* list = GetSlideEffectLists({132}, m_pictureValue18 != 0 ? 1 : 0);
  if (list == nullptr) return 0;
  PutSlideEntry(list, 132, 0, m_pictureValue18);
  return 1;
}

namespace {

// The engine's own arrangement of a slide-show folder: one slide slot.
class CSlideFolderArrangement : public IVideoArrangement {
 public:
  CSlideFolderArrangement(const std::wstring& path, int displaySeconds, int fadeMilliseconds, int fadeOn)
      : m_path(path) {
    m_slot.flags1 = kVideoSlotSlideShow;
    m_slot.flags2 = kVideoSlotActive;
    // RenderSlide tests this field before it asks the store for an incoming picture, so without a
    // fade no blend takes place.
    m_slot.crossfade = fadeOn != 0 ? 1 : 0;
    m_slot.picture.slideShowOn = 1;
    m_slot.picture.fadeOn = fadeOn != 0 ? 1 : 0;
    m_slot.picture.displaySeconds = displaySeconds;
    m_slot.picture.fadeMilliseconds = fadeMilliseconds;
    m_slot.picture.picturePath = path;
  }
  int GetSlotKind(int slot) override { return slot == 0 ? kVideoKind : 0; }
  int GetSlotUsed(int slot) override { return slot == 0 ? 1 : 0; }
  SVideoSlot* GetVideoSlot(int slot) override { return slot == 0 ? &m_slot : nullptr; }
  int64_t GetPlayPositionSamples() override { return 0; }
  int GetPlayState() override { return 0; }
  std::wstring GetFilePath() override { return m_path; }

 private:
  std::wstring m_path;
  SVideoSlot m_slot;
};

}  // namespace

int CVideoEngine::ShowSlideFolder(const std::wstring& path) {
  // One size for every request: the store keeps a value's first size.
  std::vector<wchar_t> block(kSlideFolderBytes / sizeof(wchar_t), L'\0');
  // Leaves the block's last character at zero, so a path that is too long is cut but still ends.
  const size_t length = std::min(path.size(), block.size() - 1);
  std::copy(path.begin(), path.begin() + static_cast<ptrdiff_t>(length), block.begin());
  const int result = m_parameters.RequestBytes(7, block.data(), kSlideFolderBytes);
  m_parameters.SetStateInt(4, 0);
  RequestNewFrame();
  RequestRedraw();
  return result;
}

void CVideoEngine::SetSlideShowTiming(int displaySeconds, int fadeMilliseconds, int fadeOn, int crossfadeId) {
  // Keeps the display time at 1 second or more and the fade at 0 or more. The values count for the
  // next arrangement built, not for the one showing.
  m_slideDisplaySeconds.store(std::max(1, displaySeconds));
  m_slideFadeMilliseconds.store(std::max(0, fadeMilliseconds));
  m_slideFadeOn.store(fadeOn != 0 ? 1 : 0);
  m_slideCrossfadeId.store(crossfadeId);
}

void CVideoEngine::SetSlideShowValues(const CSlideshowParameter& values) {
  {
    std::lock_guard<std::mutex> hold(m_slideValuesLock);
    m_slideValues = values;
  }
  SetSlideShowTiming(values.DisplaySeconds(), values.fadeTime, values.fadeTime > 0 ? 1 : 0,
                     values.selectedCrossfadeId);
}

CSlideshowParameter CVideoEngine::GetSlideShowValues() {
  std::lock_guard<std::mutex> hold(m_slideValuesLock);
  return m_slideValues;
}

void CVideoEngine::TakeSlideFolderRequest() {
  if (m_parameters.IsPending(7) == 0) return;
  std::vector<wchar_t> block(kSlideFolderBytes / sizeof(wchar_t), L'\0');
  if (m_parameters.TakeBytes(7, block.data(), kSlideFolderBytes, 1) == 0) return;
  block.back() = L'\0';
  const std::wstring path(block.data());
  std::lock_guard<std::recursive_mutex> hold(m_stateLock);
  {
    std::lock_guard<std::mutex> names(m_visualListLock);
    m_slideShowFile = path;
  }
  // The slide show shown so far is let go.
  if (m_pictureStore != nullptr && m_ownArrangement != nullptr) {
    // Has to come before the arrangement is replaced, since the ids to release are kept in its
    // slots.
    for (int n = 0; n < IVideoArrangement::kSlots; ++n) {
      SVideoSlot* slot = m_ownArrangement->GetVideoSlot(n);
      if (slot != nullptr && slot->picture.slideShowId != 0) m_pictureStore->ReleaseSlideShow(slot->picture, 0);
    }
  }
  // The assignment below destroys the old arrangement; a follower pointer still aimed at it would
  // dangle.
  if (m_followed.load() == m_ownArrangement.get()) m_followed.store(nullptr);
  CloseOwnSources();
  m_ownArrangement = std::make_unique<CSlideFolderArrangement>(
      path, m_slideDisplaySeconds.load(), m_slideFadeMilliseconds.load(), m_slideFadeOn.load());
  m_sourceType = 5;
  // The slide show stays until the user chooses otherwise: no new song or
  // half hour replaces it by a visual.
  m_autoChange.store(0);
  ChooseCrossfade(m_slideCrossfadeId.load());
  AddFlags(3);
  RequestNewFrame();
}
