#pragma once
// CVideoDlg: the modal dialog (202, "Videodialog") in which the user loads
// or removes the video of an arrangement track and edits the track's video
// block: eight frame regions, continuous or step-wise play, endless play,
// jumping into regions, velocity as brightness, the step width and the
// tempo. A preview at the left shows the loaded AVI's frames as the
// settings say. The caller copies GetTrackParams back on IDOK.
//
// Its layout comes from the skin's "Dialogs\VideoDlg.ini" (skinned buttons,
// check boxes, radio buttons, fields and spins on the skin's ground).
//
// The track itself is reached through IVideoDlgTrack (kind, tempo, notes,
// file slot, the AVI table), which the caller supplies.

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "appgui/JorvoDialog.h"
#include "video/files/AviTracks.h"

// The 1512-byte video block of an arrangement track, by byte offset.
struct SVideoTrackParams {
  static constexpr int kBytes = 1512;
  enum : int {
    kTrackIndex = 0, kFirstStream = 4, kLastStream = 8, kFirstFrame = 12, kLastFrame = 16, kByte20 = 20,
    kLoadedMark = 24, kStepWidth = 40, kPositionOverride = 44, kOverridePosition = 48, kRegionStart = 60,
    kRegionEnd = 92, kModeFlags = 128, kStateFlags = 132, kEffectFlags = 140, kVideoSlot = 236,
    kRegionEnabled = 240,
  };
  static constexpr int kRegions = 8;
  uint8_t bytes[kBytes] = {};

  int32_t Get(int offset) const {
    int32_t v;
    std::memcpy(&v, bytes + offset, 4);
    return v;
  }
  void Put(int offset, int32_t v) { std::memcpy(bytes + offset, &v, 4); }
  uint32_t Flags() const { return static_cast<uint32_t>(Get(kModeFlags)); }
  void SetFlags(uint32_t v) { Put(kModeFlags, static_cast<int32_t>(v)); }
  void SetFlag(uint32_t bit, bool on) { SetFlags(on ? (Flags() | bit) : (Flags() & ~bit)); }
};

// What the dialog asks of the track it edits.
class IVideoDlgTrack {
 public:
  virtual ~IVideoDlgTrack() = default;
  virtual int GetKind() = 0;  // 3: the track has a video
  virtual double GetTempo() = 0;
  virtual void SetTempo(double bpm) = 0;
  virtual int GetRootNote() = 0;
  virtual void SetRootNote(int note) = 0;
  virtual void SetNotes(int low, int high, int root) = 0;
  virtual void SetNoteMode(int mode) = 0;
  virtual int GetFirstStream() = 0;
  virtual int GetLastStream() = 0;
  // The title of the file in the track's content slot, empty without one.
  virtual std::wstring GetFileTitle() = 0;
  virtual void SetFile(const std::wstring& path) = 0;
  // The AVI streams of the arrangement and the track's share of them.
  virtual SAviTable& GetAviTable() = 0;
  virtual SAviTrackParams& GetAviTrack() = 0;
  // An MPEG file into the track through the video engine; false when it
  // cannot.
  virtual bool LoadMpeg(const std::wstring&) { return false; }
  virtual void ReleaseVideo() {}
  // The track's video block the dialog starts from, and the edited block
  // the main window's command hands back after OK (`loaded`: a file was
  // loaded in the dialog).
  virtual void ReadBlock(SVideoTrackParams&) {}
  virtual void WriteBlock(const SVideoTrackParams&, bool /*loaded*/) {}
};

// What the main window's command edits: the track of video slot `slot` of
// the deck the video engine follows, made by the program for one run of
// the dialog. Null, or a source that answers null (no deck), leaves the
// command with the program's own track.
using VideoDlgTrackSource = std::unique_ptr<IVideoDlgTrack> (*)(short slot);
VideoDlgTrackSource SetVideoDlgTrackSource(VideoDlgTrackSource source);

// A track of the dialog's own: the program's video track, which the main
// window's command edits while no deck is there to edit (its block,
// streams and file live for the process).
class CVideoDlgTrack : public IVideoDlgTrack {
 public:
  ~CVideoDlgTrack() override;
  int GetKind() override;
  double GetTempo() override { return m_tempo; }
  void SetTempo(double bpm) override { m_tempo = bpm; }
  int GetRootNote() override { return m_root; }
  void SetRootNote(int note) override { m_root = note; }
  void SetNotes(int low, int high, int root) override {
    m_low = low;
    m_high = high;
    m_root = root;
  }
  void SetNoteMode(int mode) override { m_noteMode = mode; }
  int GetFirstStream() override { return m_avi.firstStream; }
  int GetLastStream() override { return m_avi.endStream; }
  std::wstring GetFileTitle() override { return m_title; }
  void SetFile(const std::wstring& path) override;
  SAviTable& GetAviTable() override { return m_table; }
  SAviTrackParams& GetAviTrack() override { return m_avi; }
  void ReleaseVideo() override;
  void ReadBlock(SVideoTrackParams& out) override { out = m_block; }
  void WriteBlock(const SVideoTrackParams& in, bool) override { m_block = in; }
  SVideoTrackParams& Block() { return m_block; }
  int GetLowNote() const { return m_low; }
  int GetHighNote() const { return m_high; }

 private:
  SAviTable m_table;
  SAviTrackParams m_avi;
  SVideoTrackParams m_block;
  double m_tempo = 120.0;
  int m_low = 0, m_high = 127, m_root = 60, m_noteMode = 0;
  bool m_mpeg = false;
  std::wstring m_path, m_title;
};
CVideoDlgTrack& ProgramVideoTrack();
// The main window's video-track command: the dialog for the track the
// installed source gives (else the program's own); on OK the edited block
// goes back into the track (a tempo below 20 becomes 120).
INT_PTR RunVideoTrackDialog(const wchar_t* videoFolder, short videoSlot, CWnd* parent);

// Chooses the file "AVI laden..." loads (the open dialog by default); an
// empty answer loads nothing. Null puts the open dialog back.
using VideoDlgFileChooser = std::wstring (*)(HWND owner, const std::wstring& folder);
VideoDlgFileChooser SetVideoDlgFileChooser(VideoDlgFileChooser chooser);

// Set while a video dialog is open (the AVI reader looks at it).
bool IsVideoDlgOpen();

class CVideoDlg : public CJorvoDlg {
 public:
  static constexpr UINT IDD = 202;
  enum : UINT {
    kLoad = 1197, kResetFx = 1213, kRemove = 1232, kJump = 1148, kDivide = 1544, kPreview = 1187, kStop = 1208,
    kPlay = 1209, kReset = 1211, kFader = 1191, kContinuous = 1158, kStepwise = 1159, kEndless = 1146,
    kStepEdit = 1189, kStepSpin = 1188, kVelocity = 1243, kTempoEdit = 1190, kTempoSpin = 1192, kRootSpin = 1524,
    kRootLabel = 1234, kProperties = 1241, kHelp = 1543, kSwap = 4485, kStartEdit = 1445, kStartSpin = 1437,
    kEndEdit = 1453, kEndSpin = 1461, kRegionCheck = 1534,
  };
  static constexpr uint32_t kStepwiseBit = 1u << 0, kEndlessBit = 1u << 1, kVelocityBit = 1u << 2,
                            kJumpBit = 1u << 3, kEffectsOffBit = 1u << 5, kBit10 = 1u << 10, kAviSource = 0x800,
                            kMpegSource = 0x8000, kLoadKeeps = 0xFFF0004Fu;
  static constexpr uint32_t kAnimating = 1u;
  static constexpr int32_t kEffectsReset = 0x4000000;
  static constexpr UINT kMsgAnimate = 1226, kMsgStopAnimate = 1227;

  CVideoDlg(const SVideoTrackParams& params, const wchar_t* videoFolder, short videoSlot, IVideoDlgTrack* track,
            CWnd* parent);
  ~CVideoDlg() override;

  void GetTrackParams(SVideoTrackParams& out) const { out = m_params; }
  const SVideoTrackParams& Params() const { return m_params; }
  const std::wstring& GetVideoFolder() const { return m_folder; }

  // The steps behind the buttons (also for tests).
  void LoadVideoFile(const std::wstring& path);
  void RemoveVideo();
  void DivideRegions();
  void ResetEffects();
  // The frame the preview shows.
  LONG GetPreviewFrame() const { return m_previewFrame; }
  // A file was loaded into the track while the dialog was open.
  bool LoadedVideo() const { return m_loadedVideo; }
  bool IsAnimating() const { return (static_cast<uint32_t>(m_params.Get(SVideoTrackParams::kStateFlags)) & kAnimating) != 0; }
  // The root note's text: " C" … " B" with the octave (note / 12 − 2).
  static std::wstring RootNoteText(int note);
  // A region edit's text: "." separators removed, then the integer.
  static int ParseFrameText(const std::wstring& text);

 protected:
  const wchar_t* GetLayoutFileName() const override { return L"Dialogs\\VideoDlg.ini"; }
  void MapLayoutControls() override;
  BOOL OnInitDialog() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  void OnOK() override;
  void OnCancel() override;

 private:
  HWND Item(UINT id) const;
  void SetSpin(UINT id, int low, int high, int pos);
  void SetCheck(UINT id, bool on);
  bool IsChecked(UINT id) const;
  void UpdateTitle();
  void ShowRootNote();
  void RefreshOptionChecks();
  void RefreshRegionChecks();
  void UpdateRegionControls(bool enable);
  void EnableJumpIntoRegion();
  void SetPlaybackPosition(LONG frame);
  void Tick();
  void PaintPreview(HDC dc);
  static LRESULT CALLBACK PreviewProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

  SVideoTrackParams m_params;
  std::wstring m_folder;
  short m_slot;
  IVideoDlgTrack* m_track;
  int m_hadVideo = 0;
  int m_rangesPending = 1;
  int m_hasVideo = 0;
  int m_bit10 = 0;
  int m_jump = 0;
  int m_effectsOff = 0;
  int m_aviLoaded = 0;
  int m_endless = 0;
  int m_stepMode = 0;
  int m_velocity = 0;
  int m_initialising = 1;
  int m_redrawTicks = 0;
  bool m_loadedVideo = false;
  // The skin's layout took the controls: the skin's ground, not the
  // dialog's own grey, stands behind them.
  bool m_skinned = false;
  HWND m_preview = nullptr;
  LONG m_previewFrame = 0;
  BITMAPINFOHEADER* m_picture = nullptr;
};

// The streaming configuration (734, "Konfiguration des Internet Video
// Streamings"): the address of the internet video stream.
class CVideoConfigStreamingDlg : public CJorvoDlg {
 public:
  static constexpr UINT IDD = 734;
  static constexpr UINT kUrlEdit = 4187;
  explicit CVideoConfigStreamingDlg(CWnd* parent = nullptr);
  CString m_url;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
};

// Shows the streaming configuration with `url`; takes its address back only
// on OK. True when it was taken.
bool EditStreamAddress(std::wstring& url, CWnd* parent = nullptr);
// The engine's internet video stream address and its configuration
// command. The address is the user's setting "VideoEngine"/"StreamURL"
// (empty by default): a confirmed address is stored at once and shown
// again at the next start.
std::wstring GetVideoStreamUrl();
void SetVideoStreamUrl(const std::wstring& url);
bool EditVideoStreamAddress(CWnd* parent);
