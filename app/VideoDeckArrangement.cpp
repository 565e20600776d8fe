/*
 * Presents one playlist deck to the video engine as a set of picture slots. Queries look up the
 * deck's current setup, so they follow whatever is loaded and give zero, empty or null while no
 * setup is there. A slot's clip path decides whether its record is active, and a changed path
 * restarts the record and drops its picture. Frame requests come back through the address of that
 * record and keep one picture per slot.
 */
#include "app/VideoDeckArrangement.h"

#include <cmath>

#include "media/FileInfo.h"
#include "playback/EngineFormat.h"
#include "app/DeckContentRef.h"
#include "playback/JorvoSetup.h"
#include "playback/MidiSong.h"
#include "playback/PlayerHost.h"
#include "playback/PlaylistPlayer.h"
#include "playback/SetupInfo.h"
#include "video/PackedPicture.h"

namespace {

bool ValidSlot(int slot) { return slot >= 0 && slot < IVideoArrangement::kSlots; }

}  // namespace

CDeckVideoArrangement::~CDeckVideoArrangement() {
  for (BITMAPINFOHEADER*& picture : m_pictures) {
    ReleasePackedPicture(picture);
    picture = nullptr;
  }
}

// The setup given at construction wins over the player's deck. The result may be null and is
// fetched again on each call, since the player can come and go.
CJorvoSetup* CDeckVideoArrangement::Setup() {
  if (m_pSetup != nullptr) return m_pSetup;
  CPlaylistPlayer* player = GetPlaylistPlayer();
  return player != nullptr ? player->GetSetup(m_deck) : nullptr;
}

// A slot is recognised by the address of its record, so only pointers obtained from GetVideoSlot
// match; a copy of a record gives -1.
int CDeckVideoArrangement::SlotOf(const SVideoSlot* slot) const {
  if (slot == nullptr || slot < m_slots || slot >= m_slots + kSlots) return -1;
  return static_cast<int>(slot - m_slots);
}

int CDeckVideoArrangement::GetSlotKind(int slot) {
  CJorvoSetup* setup = Setup();
  if (!ValidSlot(slot) || setup == nullptr) return 0;
  CDeckContentRef content(setup);
  return content ? content->GetTrack<int32_t>(slot, CSetupInfo::tType) : 0;
}

int CDeckVideoArrangement::GetSlotUsed(int slot) {
  CJorvoSetup* setup = Setup();
  if (!ValidSlot(slot) || setup == nullptr) return 0;
  CDeckContentRef content(setup);
  if (!content || content->GetTrack<int32_t>(slot, CSetupInfo::tType) != CSetupInfo::eTypeVideo) return 0;
  // A video track counts only while its clip is open: one that could not
  // be opened has nothing to show.
  return content->GetTrack<int32_t>(slot, CSetupInfo::tUsed) != 0 && setup->IsVideoTrackOpen(slot) ? 1 : 0;
}

// Empty when the slot is out of range, is no video track, is unused or has no open clip, as
// GetSlotUsed tests all of these first.
std::wstring CDeckVideoArrangement::TrackPath(int slot) {
  CJorvoSetup* setup = Setup();
  if (setup == nullptr || GetSlotUsed(slot) == 0) return std::wstring();
  CDeckContentRef content(setup);
  CFileInfo file;
  if (!content || !content->GetSlotFileInfo(slot, file)) return std::wstring();
  return std::wstring(static_cast<const wchar_t*>(file.GetPath()));
}

// Null only for a slot out of range; a slot without a clip still gets its record, with the active
// flag cleared.
SVideoSlot* CDeckVideoArrangement::GetVideoSlot(int slot) {
  if (!ValidSlot(slot)) return nullptr;
  SVideoSlot& record = m_slots[slot];
  const std::wstring path = TrackPath(slot);
  if (path != m_paths[slot]) {
    // Another clip (or none): the record starts again, its length unknown,
    // and the last clip's picture goes.
    record = SVideoSlot();
    m_paths[slot] = path;
    ReleasePackedPicture(m_pictures[slot]);
    m_pictures[slot] = nullptr;
  }
  if (path.empty()) {
    record.flags2 &= ~kVideoSlotActive;
    return &record;
  }
  // Set on each call, because a change of clip replaces the whole record and wipes the flags.
  record.flags1 |= kVideoSlotAviFile | kVideoSlotStartSynchronous;
  record.flags2 |= kVideoSlotActive;
  record.framesPerSecond = kStepsPerSecond;
  return &record;
}

int64_t CDeckVideoArrangement::GetPlayPositionSamples() {
  CJorvoSetup* setup = Setup();
  // The deck counts its song in frames of 44,100 per second, as the engine does.
  return setup != nullptr ? setup->GetPlayPosition() : 0;
}

int CDeckVideoArrangement::GetPlayState() {
  CJorvoSetup* setup = Setup();
  return setup != nullptr && setup->GetPlayState() == CMidiSong::ePlaying ? 1 : 0;
}

// The first slot with an open clip names the arrangement's file.
std::wstring CDeckVideoArrangement::GetFilePath() {
  for (int slot = 0; slot < kSlots; ++slot) {
    std::wstring path = TrackPath(slot);
    if (!path.empty()) return path;
  }
  return std::wstring();
}

// The length comes from the deck's song, not from the single clip, and is rounded up so that a
// part step counts: 1234 ms give 123.4, so 124 steps.
int CDeckVideoArrangement::GetAviStreamLength(const SVideoSlot* slot) {
  CJorvoSetup* setup = Setup();
  if (SlotOf(slot) < 0 || setup == nullptr) return 0;
  CDeckContentRef content(setup);
  if (!content) return 0;
  const double ms = setup->GetPlayLengthMs();
  return ms > 0.0 ? static_cast<int>(std::ceil(ms * kStepsPerSecond / 1000.0)) : 0;
}

// The picture returned stays owned here and is valid until a later call for the same slot brings
// another one, or the slot's clip changes.
const BITMAPINFOHEADER* CDeckVideoArrangement::GetAviFrame(const SVideoSlot* slot, int index) {
  CJorvoSetup* setup = Setup();
  const int n = SlotOf(slot);
  if (n < 0 || setup == nullptr || index < 0) return nullptr;
  // The same step again (the engine asks at every frame): the picture kept.
  if (m_pictures[n] != nullptr && m_pictureSteps[n] == index) return m_pictures[n];
  // The middle of the step, so that a picture boundary on the step's edge
  // does not show the one before. The clip's picture is ours to free.
  const double ms = (index + 0.5) * 1000.0 / kStepsPerSecond;
  // Step 7 covers 70 to 80 ms and asks for the picture at 75 ms, converted to engine frames and
  // cut to a whole one.
  BITMAPINFOHEADER* picture = setup->GetVideoTrackFrame(n, static_cast<int64_t>(ms * kEngineFramesPerMs));
  // Without a new picture the last one stays up. Its step number is left alone, so the next call
  // for this index tries again.
  if (picture == nullptr) return m_pictures[n];
  ReleasePackedPicture(m_pictures[n]);
  m_pictures[n] = picture;
  m_pictureSteps[n] = index;
  return picture;
}

IVideoArrangement* GetDeckVideoArrangement(int deck) {
  // Both arrangements are made together at the first call, which the language guards against
  // concurrent callers, and are not deleted afterwards.
  static CDeckVideoArrangement* decks[2] = {new CDeckVideoArrangement(0), new CDeckVideoArrangement(1)};
  return deck == 0 || deck == 1 ? decks[deck] : nullptr;
}

std::wstring GetDeckSongPath(int deck) {
  CPlaylistPlayer* player = GetPlaylistPlayer();
  // The deck number is checked before the player is asked, so other numbers end in an empty path.
  CJorvoSetup* setup = player != nullptr && (deck == 0 || deck == 1) ? player->GetSetup(deck) : nullptr;
  if (setup == nullptr) return std::wstring();
  CDeckContentRef content(setup);
  if (!content) return std::wstring();
  CFileInfo file;
  content->GetFileInfo(file);
  return std::wstring(static_cast<const wchar_t*>(file.GetPath()));
}
