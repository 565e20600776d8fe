#pragma once
// The video track dialog ("Fenster" > "Videospur bearbeiten...") edits a
// video track of the deck the video engine follows, the playlist player's
// active deck: video slot 1 is the deck's track 16 (where a video file
// loaded on the deck plays), slot 2 its track 17.
//
// The dialog works on a copy: its preview reads the track's clip through
// an AVI table of its own, and the deck's track changes only on OK (the
// block, tempo and notes; a clip chosen in the dialog is opened in the
// track; "AVI entfernen" releases the track's clip). Cancel leaves the
// deck as it was, and so does OK when another song came onto the deck
// meanwhile. MPEG files are checked with the MPEG examiner and play
// in the track through the deck's frame source, as AVI files do.

#include <memory>
#include <string>

#include "video/dialogs/VideoDlg.h"

class CJorvoSetup;

class CDeckVideoDlgTrack : public IVideoDlgTrack {
 public:
  // The deck's video track of a dialog slot: 17 for slot 2, else 16.
  static int TrackOfSlot(short slot);
  // The block's words the deck keeps its trigger state in (note, velocity,
  // state at 4, 8, 12); the dialog's stream and frame words there are the
  // preview's and never reach the deck.
  static constexpr int kBlockOffset = 1968;

  CDeckVideoDlgTrack(CJorvoSetup& deck, int track);
  ~CDeckVideoDlgTrack() override;
  CDeckVideoDlgTrack(const CDeckVideoDlgTrack&) = delete;
  CDeckVideoDlgTrack& operator=(const CDeckVideoDlgTrack&) = delete;

  int GetKind() override;
  double GetTempo() override { return m_tempo; }
  void SetTempo(double bpm) override { m_tempo = bpm; }
  int GetRootNote() override { return m_root; }
  void SetRootNote(int note) override { m_root = note; }
  void SetNotes(int low, int high, int root) override;
  void SetNoteMode(int) override {}
  int GetFirstStream() override { return m_avi.firstStream; }
  int GetLastStream() override { return m_avi.endStream; }
  std::wstring GetFileTitle() override;
  void SetFile(const std::wstring& path) override;
  SAviTable& GetAviTable() override { return m_table; }
  SAviTrackParams& GetAviTrack() override { return m_avi; }
  bool LoadMpeg(const std::wstring& path) override;
  void ReleaseVideo() override;
  void ReadBlock(SVideoTrackParams& out) override;
  void WriteBlock(const SVideoTrackParams& block, bool loaded) override;

  int Track() const { return m_track; }

 private:
  CJorvoSetup& m_deck;
  int m_track;
  SAviTable m_table;
  SAviTrackParams m_avi;
  double m_tempo = 120.0;
  int m_low = 0, m_high = 127, m_root = 60;
  // The track's clip when the dialog opened, and the one chosen in it.
  std::wstring m_path;
  std::wstring m_chosen;
  // The deck's song when the dialog opened.
  std::wstring m_song;
  bool m_hadVideo = false;
  bool m_chosenIsAvi = false;  // the chosen file has an AVI video stream
  bool m_mpeg = false;     // the clip shown is an MPEG file
  bool m_released = false;  // "AVI entfernen" (or a Cancel) gave the clip back
  bool m_videoMode = false;  // the clip is the deck's file in its direct-video player
};

// The track of `slot` on the deck the video engine follows; null without a
// player.
std::unique_ptr<IVideoDlgTrack> OpenDeckVideoDlgTrack(short slot);
// Makes the main window's video track command edit the deck's track.
void InstallVideoTrackDialog();
