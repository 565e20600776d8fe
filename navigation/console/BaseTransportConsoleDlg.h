#pragma once
// The common base of the transport consoles (the normal console of the
// main window, the touch console, the mini player): the controls all of
// them share, clicks, fader moves, media keys and drops turned into calls
// of the console state, and what the state reports shown in the controls.
//
// Threads: every handler runs on the dialog's (GUI) thread. The state's
// notifications may come from the player's and the streams' threads: they
// only post console messages (WM_USER+1, code in wParam, deck in lParam) to
// the window, at most one position message at a time. Track, cleared-track
// and title notices from another thread keep their text under m_textLock
// and post a message as well, so that controls are only touched on the
// dialog's thread.

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "appgui/JorvoDialog.h"
#include "appgui/KeyListener.h"
#include "appgui/LinkCtrl.h"
#include "appgui/OvDropTarget.h"
#include "navigation/console/TransportConsoleState.h"
#include "skin/controls/Fader.h"
#include "skin/controls/Knob.h"
#include "skin/controls/PeakMeter.h"
#include "skin/controls/Static.h"
#include "skin/controls/UniButton.h"

class CFileInfoArray;
class COvDataSourceProvider;

class CBaseTransportConsoleDlg : public COVJorvoDialog,
                                 public COV_FaderListener,
                                 public COV_StaticListener,
                                 public COVPropertyChangedListener,
                                 public ITransportConsoleDlg,
                                 public COvDropTarget_Jorvo,
                                 public CKeyListener {
 public:
  enum : UINT {
    IDD = 2225,
    IDC_MAIN_PEAK = 6221,
    IDC_FAVOURITE_SONG = 32814,
    IDC_SONGLIST_LOOP = 2303,
    IDC_SONGLIST_LOOP_FIRST = 7251,
    IDC_SONGLIST_LOOP_SECOND = 7252,
    IDC_PLAY = 6186,
    IDC_SONGLIST_SHUFFLE = 2304,
    IDC_STOP = 6185,
    IDC_MAINVOLUME_SLIDER = 2312,
    IDC_SONGPOS_SLIDER = 6262,
    IDC_DISP_TIME = 6315,
    IDC_DISP_LENGTH = 2300,
    IDC_TXT_TITLE = 6933,
    IDC_DISCOVER_SONG = 6921,
    IDC_TB_SKIP_BACK = 6559,
    IDC_TB_SKIP_FOR = 6560,
    IDM_LOOP_BUTTON = 2288,
    ID_LOOP_OFF = 32996,
    ID_LOOP_TITLE = 32997,
    ID_LOOP_LIST = 32998,
  };
  static constexpr UINT kConsoleMessage = WM_USER + 1;
  enum EConsoleCode {
    eCodePosition = 0,
    eCodeRange = 1,
    eCodePaused = 2,
    eCodeStopped = 3,
    eCodePlaying = 4,
    eCodeRecordStarted = 5,
    eCodeRecordRunning = 6,
    eCodeRecordStopped = 7,
    eCodeTrackCleared = 8,
    // The base's own: a title or favourite mark that another thread set.
    eCodeTitleText = 9,
    // The base's own: control changes that another thread asked for.
    eCodeControlChanges = 10,
  };
  enum : UINT_PTR { kMeterTimer = 1 };
  // Play, stop, previous and next command ids of a form.
  struct CTransportIds {
    UINT play, stop, previous, next;
  };
  static constexpr CTransportIds kConsoleTransportIds{IDC_PLAY, IDC_STOP, IDC_TB_SKIP_BACK, IDC_TB_SKIP_FOR};

  CBaseTransportConsoleDlg(UINT templateId, CWnd* parent, CTransportIds transport = kConsoleTransportIds);
  ~CBaseTransportConsoleDlg() override;

  UINT GetDialogId() const override { return m_nTemplateId; }
  const wchar_t* GetLayoutFileName() const override { return nullptr; }
  // Binds the shared controls by their layout names; forms with other ids
  // bind their own.
  void MapLayoutControls() override;
  BOOL OnInitDialog() override;

  // ---- own virtual operations ----
  virtual OvOSAL::OvString GetTimeText();
  virtual void SetTimeText(const wchar_t* text);
  virtual OvOSAL::OvString GetLengthText();
  virtual void SetLengthText(const wchar_t* text);
  virtual void OnConsoleMessage(int code, int deck);
  virtual const wchar_t* GetFaderTemplate() { return L"FADER"; }
  virtual const wchar_t* GetFaderTrackImage() { return L"TransFader1.png"; }
  virtual const wchar_t* GetFaderThumbImage() { return L"TransFader2.png"; }
  virtual void SetTitleText(const wchar_t* text);

  // ---- ITransportConsoleDlg ----
  void TrackChanged(const CFileInfo& record, int deck) override;
  void TrackCleared(int deck) override;
  void PositionChanged(int deck) override;
  void PlayStateChanged(int state, int deck) override;
  void RangeChanged(int deck) override;
  void TitleChanged(const wchar_t* text) override;
  void RefreshControls() override;

  // ---- controls' listeners ----
  void OnFaderChanged(COV_Sender& sender, int value, int horizontal) override;
  void OnFaderReleased(COV_Sender& sender, int value, int horizontal) override;
  void OnStaticDrawn(COV_Sender&, CDC*) override {}
  bool OnStaticDrawText(COV_Sender&, COVStaticTextDrawInfo&) override { return false; }
  void OnStaticButtonDown(COV_Sender&, UINT, POINT*) override {}
  void OnStaticButtonUp(COV_Sender& sender, UINT keyFlags, POINT* pt) override;
  void OnStaticDoubleClick(COV_Sender&, UINT, POINT*) override {}
  void OnStaticMouseMove(COV_Sender& sender, POINT* pt) override;
  void OnPropertyChanged(COV_Sender& sender, int code) override;

  // ---- drops and keys ----
  HRESULT OnDropTargetDrop(IDataObject* data, DROPEFFECT* effect, POINT pt) override;
  HRESULT OnDropTargetDragOver(IDataObject* data, DWORD keyState, POINT pt, DROPEFFECT* effect) override;
  bool OnKey(UINT virtualKey, UINT repeat, UINT keyFlags, bool down) override;

  // The drop's records, in order: true when every one is an audio file that
  // can be seeked; `records` may then be opened. A list of this process
  // other than 2950, 2951 and 2972 gives none.
  // The list id of a list of this process that started a drag, -1 when the
  // provider is no list; the list boxes' side installs it (their provider
  // base is not the drag layer's). Without it every drag counts as one from
  // elsewhere: its file paths are taken.
  using ListIdResolver = int (*)(COvDataSourceProvider* provider);
  static void SetListIdResolver(ListIdResolver resolver);
  static bool CollectDropRecords(IDataObject* data, CFileInfoArray& records, bool& accepted);
  // Opens the records in order up to the first that is no seekable audio
  // file; false when one did not qualify or there were none.
  bool OpenDropRecords(CFileInfoArray& records);

  // ---- texts ----
  // Whole seconds of a sample count as the clock text ("03 : 25",
  // "01 : 02 : 03"; a day count in front past one day).
  static OvOSAL::OvString FormatTime(LONGLONG samples);
  // The record's title (else its name) with " - " and the artist.
  static OvOSAL::OvString BuildTitleText(const CFileInfo& record);
  // The look bits of the two loop buttons for a loop mode (1, 3 or 12).
  static int LoopLookOf(int mode);
  // The press and release notices a skinned button sends beside its click
  // (0x9002, 0x9003): no command of their own.
  static bool IsPressOrReleaseNotice(UINT notifyCode) { return notifyCode == 0x9002 || notifyCode == 0x9003; }

  // ---- for the forms and the tests ----
  bool IsPositionMessagePending() const { return m_bPositionPending.load(); }
  bool IsFollowingPosition() const { return m_bFollowPosition != 0; }
  int GetFaderValue() const { return m_nFaderValue; }
  int GetFaderMaximum() const { return m_nFaderMaximum; }
  COV_UniButton& GetPlayButton() { return m_btnPlay; }
  COV_UniButton& GetFavouriteButton() { return m_btnFavourite; }
  COV_KnobFader* GetPositionFader() const { return m_pPositionFader.get(); }
  COV_Knob& GetVolumeKnob() { return m_volumeKnob; }
  UINT_PTR GetMeterTimerId() const { return m_nTimerId; }

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  // The loop command (2303, 7251, 7252) and the shuffle command (2304).
  void OnLoopCommand();
  void OnShuffleCommand();
  // 0 play, 1 stop, 2 previous, 3 next.
  void OnTransportCommand(int which);
  void RefreshLoopButtons();
  void RefreshShuffleButton();
  // The loop menu at `at` (screen) with the mode's item checked; the
  // command chosen, 0 when dismissed.
  virtual UINT RunLoopMenu(int mode, POINT at);
  // Whether the main controller has a setup for the deck.
  virtual bool HasDeckSetup(int deck);
  // Opens one dropped record in the player, as a record (never as a
  // command line: its name is not parsed).
  virtual bool OpenDroppedRecord(CFileInfo& record);
  // Seeks the main window's deck to a percentage after a released fader.
  virtual void SeekCurrentDeck(float percent);
  void OnMeterTimer();
  // Whether the user holds the position fader's thumb.
  bool IsPositionFaderDragged() const;
  void SetPositionFaderValue(int seconds);
  void SetPositionFaderRange(int seconds);
  bool IsOnWindowThread() const;
  void PostConsoleCode(int code, int deck);
  void ShowPendingTitle();
  // Runs a change of controls at once on the dialog's thread, else queues
  // it (in order) for a console message.
  void RunOnDialogThread(std::function<void()> change);
  void RunPendingChanges();
  bool PassesActiveDeckFilter(int deck);

  COV_PeakMeterCtrl m_peakMeter;
  COV_UniButton m_btnFavourite;
  COV_UniButton m_btnLoop;
  COV_UniButton m_btnLoopFirst;
  COV_UniButton m_btnLoopSecond;
  int m_nLoopLook = 1;
  COV_UniButton m_btnPlay;
  COV_UniButton m_btnShuffle;
  COV_UniButton m_btnStop;
  COV_Knob m_volumeKnob;
  std::unique_ptr<COV_KnobFader> m_pPositionFader;
  COV_Static m_timeDisplay;
  COV_Static m_lengthDisplay;
  CStaticLinkButton m_title;
  BYTE m_bFollowPosition = 1;
  std::atomic<bool> m_bPositionPending{false};
  UINT_PTR m_nTimerId = 0;

 private:
  class CFaderCreator;
  bool CreatePositionFader(const RECT& rect, CWnd** window);

  UINT m_nTemplateId;
  CTransportIds m_transportIds;
  // Kept beside the fader so that texts and seeks work while the layout
  // placed none.
  int m_nFaderValue = 0;
  int m_nFaderMaximum = 0;
  bool m_bHoverTracked = false;
  bool m_bShowingVolume = false;
  std::unique_ptr<CFaderCreator> m_pFaderCreator;
  std::unique_ptr<COV_DIB> m_faderImages[2];
  std::mutex m_textLock;  // guards the two fields below
  OvOSAL::OvString m_pendingTitle;
  int m_nPendingFavourite = -1;  // -1 none, 0 released, 1 pressed
  bool m_bTitlePending = false;
  std::vector<std::function<void()>> m_pendingChanges;  // guarded by m_textLock
};
