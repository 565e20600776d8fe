#pragma once
// The recording window: the capture device, the destination folder and file
// name, the output format, Record and Stop, the elapsed time and the time
// left on the disk. It owns the recorder, registers it with the play engine
// while it lives, switches the capture engine's input on, and tells its
// listeners when a recording starts, runs and stops. The window is modeless;
// "Schließen" only hides it (the owner hears of it by message 1349).

#include <cstdint>
#include <memory>
#include <vector>

#include "appgui/JorvoDialog.h"
#include "media/FileInfo.h"
#include "media/detail/AudioEncoder.h"

class CAudioRecorder;
class CAutoMixer;
class COV_UniButton;
class CFileProperties;
class CDSCaptureEngine;
class CPlayEngine;
class CRecordAudioDlg;

// Told on the GUI thread: a recording started, stopped, and every timer tick
// while it runs.
class IRecordAudioDlgListener {
 public:
  virtual void OnRecordingStarted(CRecordAudioDlg* dialog) = 0;
  virtual void OnRecordingStopped(CRecordAudioDlg* dialog) = 0;
  virtual void OnRecordingTick(CRecordAudioDlg* dialog) = 0;

 protected:
  ~IRecordAudioDlgListener() = default;
};

// Listeners that every recording window tells besides its own (the
// transport console's state, which shows the recording on "Rec"); for the
// process, any thread may add or remove one.
void AddRecordWindowListener(IRecordAudioDlgListener* listener);
void RemoveRecordWindowListener(IRecordAudioDlgListener* listener);

class CRecordAudioDlg : public COVJorvoDialog {
 public:
  enum : UINT {
    IDD = 24150,
    IDC_DEVICE = 1004, IDC_PATH_DESTINATION = 1835, IDC_DESTNAME_EDIT = 1844, IDC_FORMAT = 4451,
    IDC_RECORD_IN_FILE_BUTTON = 4506, IDC_STOP_BUTTON = 4672, IDC_TIMER_MSG_FIELD = 4669, IDC_RECORD_TIME = 4588,
    IDC_REC_REMAINTIME = 4710, IDC_STC_SRC_SELECTION = 5759, IDC_STC_FILENAME = 5403, IDC_STC_FOLDER = 5417,
    IDC_STC_MAX_TIME = 5411, IDC_STC_RECORDING = 5657, IDC_HIDE = 2, IDC_MIXER = 4593, IDC_AUTOMIXER = 4438,
    IDC_BROWSE = 1836, IDC_SONGINFO_BUTTON = 4675, IDC_DSINPUT_MONITOR = 5911, IDC_MAKE_PUBLIC = 6313
  };
  // The window's message to its owner when "Schließen" hides it.
  static constexpr UINT kHideMessage = 0x0400 + 325;

  CRecordAudioDlg(UINT id, CWnd* owner, CPlayEngine* engine, CDSCaptureEngine* capture);
  ~CRecordAudioDlg() override;

  UINT GetDialogId() const override { return m_nId; }
  const wchar_t* GetLayoutFileName() const override { return nullptr; }
  // The layout names of the window's controls.
  void MapLayoutControls() override;
  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;

  void AddListener(IRecordAudioDlgListener* listener);
  void RemoveListener(IRecordAudioDlgListener* listener);

  bool IsRecording() const;
  virtual void StartRecording();
  // The usage counter of a start (the stereo-mix window's "RecordInput").
  virtual void CountUse() {}
  void StopRecording();
  // Stops a running recording; the next default name is prepared.
  void StopIfRecording();
  // The Record command: starts when nothing records (the message text then
  // reads "Recording gestartet").
  void RecordCommand();
  // Today's default name in the folder, numbered "_002", "_003", ... while a
  // file of that name exists.
  void MakeDefaultName();
  // The record's type and extension follow the encoder type.
  void SetExtensionForFormat();
  // Before Record: while the destination exists, asks whether to overwrite
  // it, rename it (a new name in the same folder, asked again while that
  // exists too) or cancel; true when the recording may start.
  bool ConfirmDestination();
  // "...": the destination chosen in a save dialog.
  void Browse();
  // The title information of the recording (the file-properties dialog on
  // the destination record); once confirmed, the title no longer follows
  // the file name.
  void EditTitleInformation();
  bool AreTagsEdited() const { return m_bTagsEdited; }
  // The listen button: the captured input is heard only while it is pressed
  // (it is recorded either way).
  void ApplyListening();

  const CFileInfo& GetDestination() const { return m_destination; }
  const EncoderSettings& GetSettings() const { return m_settings; }
  CAudioRecorder* GetRecorder() const { return m_pRecorder.get(); }

  // "Soundkarte": runs the input mixer modally.
  void RunInputMixer();
  // The input mixer while it is open, else null.
  CAutoMixer* GetOpenInputMixer() const { return m_pMixer; }
  // Selects capture-device entry `index` and makes it the program's device.
  bool SelectCaptureDevice(int index);

  // The "%02i : %02i : %02i" text of a number of seconds.
  static CString FormatSeconds(uint64_t seconds);

  // Record (the button, its press notice 36866, or message 36866): when the
  // destination may be written, the Record-button ticks start again and a
  // recording starts unless one runs.
  void OnRecord();
  // Every timer tick: a Record button that shows pressed while nothing
  // records (a start that failed) is released after two ticks, with the
  // destination controls editable again.
  void TickRecordButton();
  bool IsRecordButtonPressed() const { return m_bRecordPressed; }
  // The Record button and the destination's controls (folder, name, "...",
  // "Format") enabled (on) or disabled.
  void EnableDestinationControls(bool on);
  // The finished files are shared with all users of the library (check box
  // 6313, "MakeRecordedPublic"); always off, and the box hidden, while the
  // users keep their configuration and data apart.
  bool IsMakePublic() const { return m_bMakePublic != 0; }
  // The file-properties dialog while "Titel-Info (ID)" shows it, else null.
  CFileProperties* GetOpenFileProperties() const { return m_pFileProperties; }
  // The level meter's bar for a level of the recorder's queue: 0 below 1,
  // else ln(level) x 140 - 450 (of the meter's 1000).
  static float MeterLevel(int peak);
  // "Closing" (WM_CLOSE): a running recording stops; the window closes once
  // no writer of a recording is left finishing its file (the wait cursor
  // shows meanwhile, a 100 ms timer looks again).
  void OnCloseWindow();
  bool IsClosePending() const { return m_bClosePending; }
  // The message that starts a recording as Record does (WM_APP + 4098).
  static constexpr UINT kRecordMessage = 0x8000 + 4098;
  // The skinned button's notice that it is pressed down.
  static constexpr UINT kButtonPressedNotice = 36866;

 protected:
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  void ReadFields();
  void ShowFields();
  // The destination of the last session ("LastRecordingSession"/"Path"),
  // shown in the fields.
  void LoadDestination();
  void SyncDestination(int toRecord);
  virtual void SetRecordingControls(bool on);
  virtual void ChooseFormat();
  virtual void OnTick();
  // The record of cut file `index`: "<name>_%03i" in the destination's
  // folder with the format's extension, titled as its file name.
  void NameFileAt(CFileInfo& record, int index) const;
  // The destination record takes the name of the current file number.
  void NameNextFile();
  // The first number from `index` on whose cut file does not exist yet: a
  // cut never opens (and so empties) a file of an earlier recording.
  int FreeNameIndexFrom(int index) const;
  void SetText(UINT id, const wchar_t* text);
  CString GetText(UINT id) const;
  // Its own listeners, then the process's.
  template <class F>
  void TellListeners(F tell);

  UINT m_nId;
  CWnd* m_pOwner;
  CPlayEngine* m_pEngine;
  CDSCaptureEngine* m_pCapture;
  std::unique_ptr<CAudioRecorder> m_pRecorder;
  EncoderSettings m_settings{};
  CFileInfo m_destination;
  CString m_folder;
  CString m_name;
  unsigned m_nTicks = 0;
  uint64_t m_nRemainingSeconds = 0;
  std::vector<IRecordAudioDlgListener*> m_listeners;
  std::vector<GUID> m_captureGuids;
  CAutoMixer* m_pMixer = nullptr;
  // The file of a recording's cuts, 1 at each start, and the name they follow.
  int m_nFileIndex = 1;
  // The number in the name of the file being written, and of the file after
  // a coming pause (0: none named yet); they pass numbers whose files exist.
  int m_nNameIndex = 1;
  int m_nComingNameIndex = 0;
  CString m_baseStem;
  bool m_bTagsEdited = false;
  int m_bMakePublic = 0;
  CFileProperties* m_pFileProperties = nullptr;
  // Timer ticks the Record button has shown pressed while nothing records.
  int m_nRecordButtonTicks = 0;
  bool m_bRecordPressed = false;
  // A press notice started this click: the click that follows adds nothing.
  bool m_bRecordPressSeen = false;
  bool m_bClosePending = false;
  HCURSOR m_hCursorBeforeWait = nullptr;
};

// The recording window the program shows (dialog 24157, caption "Aufnahme").
class CRecordAudioStereoMixDlg : public CRecordAudioDlg {
 public:
  enum : UINT {
    IDD = 24157, IDC_CUT = 4586, IDC_STC_MIN_BREAK = 5761, IDC_MIN_PAUSE_LENGHT = 4591,
    IDC_RAD_RECORD_NORMAL = 5172, IDC_RAD_RECORD_AUTOCUT = 5173, IDC_RAD_RECORD_AUTOMARKER = 5174,
    IDC_STC_FOUND_BREAKS = 5766, IDC_DONT_SHOW = 7128, IDC_STC_MANUAL = 5412
  };
  CRecordAudioStereoMixDlg(CWnd* owner, CPlayEngine* engine, CDSCaptureEngine* capture);
  const wchar_t* GetLayoutFileName() const override { return L"Dialogs\\RecordAudioStereoMixDlg.ini"; }
  // Its own layout names, then the base window's.
  void MapLayoutControls() override;
  // Creates the modeless window (hidden).
  bool CreateWindowOnce();
  BOOL OnInitDialog() override;
  // Every start counts "RecordInput".
  void CountUse() override;
  void StartRecording() override;
  void ChooseFormat() override;
  // The cut by hand (4586): the file being written ends one frame ahead.
  void OnCut();
  // After every cut the pause detector placed.
  virtual void OnSplit();
  // Marker mode with a format that holds no marks: message 64134, and the
  // mode falls back to continuous.
  void CheckMarkerFormat();
  int GetFileIndex() const { return m_nFileIndex; }
  int GetMinPause() const { return m_nMinPause; }
  // The Cut button shows its marked look from a found pause for three
  // timer ticks; false when it does not (or is no skinned button).
  bool IsCutMarked();

 protected:
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  void SetRecordingControls(bool on) override;
  void OnTick() override;
  // The mode radios to and from "AutoCut".
  void ReadMode();
  void ShowMode();
  // The Cut button as the skin made it (null for a plain button).
  COV_UniButton* CutButton();

  int m_nMinPause = 1000;
  int m_nTicksSinceSplit = 10;
};

// The program's capture engine as the recording windows find it: the
// application installs where it keeps it (null: none, no input).
using RecordCaptureSource = CDSCaptureEngine* (*)();
void SetRecordCaptureSource(RecordCaptureSource source);
CDSCaptureEngine* GetRecordCaptureEngine();

// Registers the templates of the recording windows (once).
void RegisterRecordAudioDialogs();
