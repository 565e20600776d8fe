#include "app/VideoTrackDialogInstall.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <cwctype>
#include <vector>

#include "media/FileInfo.h"
#include "app/DeckContentRef.h"
#include "playback/JorvoSetup.h"
#include "playback/PlayerHost.h"
#include "playback/PlaylistPlayer.h"
#include "playback/SetupInfo.h"
#include "video/files/AviTracks.h"
#include "video/files/VideoFileProbes.h"

namespace {

// The words of the block the deck reads: its AVI source bit and its
// trigger state (note, velocity, state), which only the deck writes.
constexpr DWORD kDeckAviSource = 0x800;
constexpr int kDeckStateFrom = 4, kDeckStateTo = 16;

std::wstring LowerExtension(const std::wstring& path) {
  const size_t dot = path.find_last_of(L'.');
  const size_t sep = path.find_last_of(L"\\/");
  if (dot == std::wstring::npos || (sep != std::wstring::npos && dot < sep)) return {};
  std::wstring ext = path.substr(dot);
  for (wchar_t& c : ext) c = static_cast<wchar_t>(std::towlower(c));
  return ext;
}

std::wstring TitleOf(const std::wstring& path) {
  const size_t sep = path.find_last_of(L"\\/");
  return sep == std::wstring::npos ? path : path.substr(sep + 1);
}

// The preview's streams of an AVI file, quietly: a file that is no AVI
// (the deck may play it all the same) is not offered to the AVI library,
// which would answer with a message box.
void LoadPreview(const std::wstring& path, SAviTrackParams& avi, SAviTable& table) {
  SAviVideoInfo info;
  DWORD dv = 0;
  if (path.empty() || ReadAviVideoHeader(path.c_str(), &info, &dv) != 1) return;
  int first = avi.firstStream, last = avi.endStream;
  LoadAviFile(path.c_str(), first, last, avi, table);
}

}  // namespace

int CDeckVideoDlgTrack::TrackOfSlot(short slot) { return slot == 2 ? 17 : 16; }

CDeckVideoDlgTrack::CDeckVideoDlgTrack(CJorvoSetup& deck, int track) : m_deck(deck), m_track(track) {
  CDeckContentRef c(deck);
  if (!c) return;
  const int n = m_track;
  m_song = static_cast<const wchar_t*>(c->GetOwnPath());
  m_tempo = c->GetTrack<float>(n, CSetupInfo::tTempo);
  m_low = c->GetTrack<int32_t>(n, CSetupInfo::tKeyLow);
  m_high = c->GetTrack<int32_t>(n, CSetupInfo::tKeyHigh);
  m_root = c->GetTrack<int32_t>(n, CSetupInfo::tBaseNote);
  const DWORD flags = c->Get<DWORD>(CSetupInfo::TrackOffset(n, 0) + kBlockOffset + SVideoTrackParams::kModeFlags);
  if (c->GetTrack<int32_t>(n, CSetupInfo::tType) == CSetupInfo::eTypeVideo && deck.IsVideoTrackOpen(n)) {
    m_hadVideo = true;
    m_path = static_cast<const wchar_t*>(c->GetSlotPath(n));
    m_mpeg = (flags & CVideoDlg::kMpegSource) != 0 || LowerExtension(m_path) == L".mpg";
  } else if (n == TrackOfSlot(1) && deck.IsVideoMode()) {
    // The deck shows its file through the direct-video player: that file
    // is the first slot's clip.
    m_hadVideo = true;
    m_videoMode = true;
    m_path = static_cast<const wchar_t*>(c->GetOwnPath());
    m_mpeg = LowerExtension(m_path) != L".avi";
  }
  if (m_hadVideo && !m_mpeg) LoadPreview(m_path, m_avi, m_table);
}

CDeckVideoDlgTrack::~CDeckVideoDlgTrack() { ReleaseAviTable(m_table); }

int CDeckVideoDlgTrack::GetKind() {
  const bool has = m_avi.firstStream >= 0 || m_mpeg || (m_hadVideo && !m_released);
  return has ? SArrangementTrack::kAviKind : 0;
}

void CDeckVideoDlgTrack::SetNotes(int low, int high, int root) {
  m_low = low;
  m_high = high;
  m_root = root;
}

std::wstring CDeckVideoDlgTrack::GetFileTitle() {
  if (!m_chosen.empty()) return TitleOf(m_chosen);
  return m_released ? std::wstring() : TitleOf(m_path);
}

void CDeckVideoDlgTrack::SetFile(const std::wstring& path) {
  m_chosen = path;
  m_mpeg = false;
  SAviVideoInfo info;
  DWORD dv = 0;
  m_chosenIsAvi = LowerExtension(path) != L".mpg" && ReadAviVideoHeader(path.c_str(), &info, &dv) == 1;
}

bool CDeckVideoDlgTrack::LoadMpeg(const std::wstring& path) {
  MpegExamineContext context;
  if (ExamineMpeg(path.c_str(), &context) != 0 || !context.videoFound) return false;
  // The preview has no MPEG reader: the last clip's streams go.
  if (m_avi.firstStream >= 0) RemoveAviStreams(m_avi, m_avi.firstStream, m_avi.endStream, m_table);
  m_mpeg = true;
  return true;
}

void CDeckVideoDlgTrack::ReleaseVideo() {
  if (m_avi.firstStream >= 0) RemoveAviStreams(m_avi, m_avi.firstStream, m_avi.endStream, m_table);
  m_mpeg = false;
  m_released = true;
  m_chosen.clear();
  m_chosenIsAvi = false;
}

void CDeckVideoDlgTrack::ReadBlock(SVideoTrackParams& out) {
  CDeckContentRef c(m_deck);
  if (!c) return;
  std::memcpy(out.bytes, c->Record() + CSetupInfo::TrackOffset(m_track, 0) + kBlockOffset, SVideoTrackParams::kBytes);
  // The deck's trigger state is no part of what the dialog edits: there the
  // block holds the preview's streams and first frame.
  out.Put(SVideoTrackParams::kTrackIndex, m_track);
  out.Put(SVideoTrackParams::kFirstStream, m_avi.firstStream);
  out.Put(SVideoTrackParams::kLastStream, m_avi.endStream);
  out.Put(SVideoTrackParams::kFirstFrame, m_avi.firstStream >= 0 ? m_avi.firstFrame : 0);
  if (m_avi.firstStream >= 0 && out.Get(SVideoTrackParams::kLastFrame) <= m_avi.firstFrame)
    out.Put(SVideoTrackParams::kLastFrame, m_avi.lastFrame);
}

void CDeckVideoDlgTrack::WriteBlock(const SVideoTrackParams& block, bool loaded) {
  CDeckContentRef c(m_deck);
  if (!c) return;
  // Another song came onto the deck while the dialog was open (the player
  // goes on meanwhile): the edits were of the track that is gone.
  if (std::wstring(static_cast<const wchar_t*>(c->GetOwnPath())) != m_song) {
    std::fprintf(stderr, "video track dialog: the deck's song changed, the edited track is not written\n");
    return;
  }
  const int n = m_track;
  uint8_t* at = c->Record() + CSetupInfo::TrackOffset(n, 0);
  std::vector<uint8_t> record(at, at + CSetupInfo::kTrackBytes);
  uint8_t* edited = record.data() + kBlockOffset;
  std::memcpy(edited, block.bytes, kDeckStateFrom);
  std::memcpy(edited + kDeckStateTo, block.bytes + kDeckStateTo, SVideoTrackParams::kBytes - kDeckStateTo);
  const int32_t index = n;
  std::memcpy(edited + SVideoTrackParams::kTrackIndex, &index, 4);
  auto put = [&](int field, auto value) { std::memcpy(record.data() + field, &value, sizeof value); };
  put(CSetupInfo::tTempo, static_cast<float>(m_tempo));
  put(CSetupInfo::tKeyLow, static_cast<int32_t>(m_low));
  put(CSetupInfo::tKeyHigh, static_cast<int32_t>(m_high));
  put(CSetupInfo::tBaseNote, static_cast<int32_t>(m_root));

  // A clip that the preview or the MPEG examiner took is opened in the
  // track; one they refused leaves the track's clip as it was.
  const bool open = loaded && !m_chosen.empty() && (m_mpeg || (m_chosenIsAvi && m_avi.firstStream >= 0));
  const bool remove = !open && m_released && m_hadVideo;
  // The direct-video player gives way to the track the dialog changed.
  if (m_videoMode && (open || remove)) m_deck.EndVideoMode();
  if (open) {
    put(CSetupInfo::tUsed, int32_t{1});
    put(CSetupInfo::tType, int32_t{CSetupInfo::eTypeVideo});
    // The deck reads MPEG pictures with the same frame source as AVI ones.
    DWORD flags;
    std::memcpy(&flags, edited + SVideoTrackParams::kModeFlags, 4);
    flags |= kDeckAviSource;
    std::memcpy(edited + SVideoTrackParams::kModeFlags, &flags, 4);
    m_deck.SetTrack(n, record.data(), m_chosen.c_str());
    return;
  }
  // The track plays on: only the edited fields are written, so that what
  // the deck wrote into the record meanwhile stays.
  std::memcpy(at + kBlockOffset, edited, kDeckStateFrom);
  std::memcpy(at + kBlockOffset + kDeckStateTo, edited + kDeckStateTo, SVideoTrackParams::kBytes - kDeckStateTo);
  for (const int field : {int(CSetupInfo::tTempo), int(CSetupInfo::tKeyLow), int(CSetupInfo::tKeyHigh),
                          int(CSetupInfo::tBaseNote)})
    std::memcpy(at + field, record.data() + field, 4);
  if (remove && !m_videoMode) {
    m_deck.ClearVideoSlots(n, n);
    c->ReleaseSlots(n, n);
  }
}

std::unique_ptr<IVideoDlgTrack> OpenDeckVideoDlgTrack(short slot) {
  CPlaylistPlayer* player = GetPlaylistPlayer();
  CJorvoSetup* deck = player != nullptr ? player->GetSetup(player->GetActiveDeck()) : nullptr;
  if (deck == nullptr) return nullptr;
  return std::make_unique<CDeckVideoDlgTrack>(*deck, CDeckVideoDlgTrack::TrackOfSlot(slot));
}

void InstallVideoTrackDialog() { SetVideoDlgTrackSource(&OpenDeckVideoDlgTrack); }
