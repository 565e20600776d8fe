#pragma once
// The skinned dialog base every dialog of the player derives from: its
// layout file and images below the skin folder, fading on a layered
// window, the process-wide list of open modal dialogs, the caption buttons
// with their keyboard commands, key routing to the keyboard handler,
// context help, saved window states, and typed access to the skinned
// controls by id.

#include <memory>
#include <vector>

#include "config/CRMTrackers.h"
#include "foundation/OvString.h"
#include "skin/drawing/BeautyDialog.h"

class COV_DIB;
class COV_Fader;
class COV_PeakMeterCtrl;
class COV_UniButton;
class CKeyboardHandlerBase;

// What the dialogs need of the application object and the main window.
// Without a host nothing is shown for help, no splash is closed, skin
// values come from the current skin's "Surface.ini" and there is no main
// keyboard handler.
class IJorvoDialogHost {
 public:
  virtual ~IJorvoDialogHost() = default;
  virtual void ShowHelpTopic(CCRMHelp& help, DWORD helpId, UINT command) = 0;
  virtual void CloseSplash() = 0;
  // Integers (comma-separated) of `key` in `section` of the current skin's
  // "Surface.ini"; false when the key is missing.
  virtual bool GetSkinIntValues(const wchar_t* section, const wchar_t* key, std::vector<int>& values) = 0;
  virtual CKeyboardHandlerBase* GetMainKeyboardHandler() = 0;
  // The program's display name (the default title of small dialogs).
  virtual OvOSAL::OvString GetProgramText() { return OvOSAL::OvString(); }
};
void SetJorvoDialogHost(IJorvoDialogHost* host);
IJorvoDialogHost* GetJorvoDialogHost();

// The program's tooltip of a dialog (made on the first tooltip request by
// the factory that the tooltip code installs; without one the dialogs show
// no tips of their own).
class IJorvoDialogToolTip {
 public:
  virtual ~IJorvoDialogToolTip() = default;
  virtual bool Create(CWnd* parent, DWORD classStyle) = 0;
  // The tip of control `id`; `window` and `handler` say where the tip looks
  // for the control and its shortcut keys.
  virtual void ShowControlTip(UINT id, CWnd* window, CKeyboardHandlerBase* handler) = 0;
  virtual void DestroyToolTipWindow() = 0;
};
using JorvoToolTipFactory = IJorvoDialogToolTip* (*)();
void SetJorvoToolTipFactory(JorvoToolTipFactory factory);

// A bitmap of the dialogs' image cache: it remembers the path it came from.
class COVJorvoImage;

// Position and state of a window: the normal-position rectangle, the
// visible flag and the show state (0 normal, 1 maximised, 2 minimised).
struct CWindowPosAndState {
  RECT rect = {0, 0, 0, 0};
  int visible = 1;
  int state = 0;
};

// A window's position record under `key` of `section`: the rectangle and
// the state from the skin's "surface.ini", then the rectangle, "<key>Visible"
// (default 1) and "<key>State" from the per-user program ini.
void ReadWindowPosAndState(const wchar_t* section, const wchar_t* key, CWindowPosAndState& out);
// Writes the record into the per-user program ini.
void WriteWindowPosAndState(const wchar_t* section, const wchar_t* key, const CWindowPosAndState& state);

// Timer of the fade.
constexpr UINT_PTR kJorvoDialogFadeTimer = 987;
// Control id whose rectangle CJorvoDlg frames etched on every erase.
constexpr UINT kJorvoDialogFrameMarker = 4673;

class COVJorvoDialog : public COV_BeautyDialog, public CCRMHelp {
 public:
  COVJorvoDialog(UINT nIDTemplate, CWnd* pParent);
  ~COVJorvoDialog() override;

  BOOL OnInitDialog() override;
  INT_PTR DoModal() override;
  void OnOK() override;
  void OnCancel() override;
  BOOL PreTranslateMessage(MSG* pMsg) override;
  void OnClicked(COV_Sender& sender, UINT flags, POINT point) override;

  // --- own virtuals -------------------------------------------------------
  virtual bool OnInitDone() { return true; }
  virtual bool OnBeforeDestroy() { return true; }
  virtual UINT GetDialogId() const = 0;
  // Folder below the skin folder that holds the layout files and images.
  virtual const wchar_t* GetSkinSubFolder() const { return L"OVGUI\\"; }
  // The dialog-layout file below that folder (e.g. "Dialogs\\X.ini"); null
  // for a dialog without one.
  virtual const wchar_t* GetLayoutFileName() const = 0;
  virtual const wchar_t* GetBackgroundImageName() const { return nullptr; }
  virtual const wchar_t* GetImageName2() const { return nullptr; }
  virtual const wchar_t* GetImageName3() const { return nullptr; }
  virtual const wchar_t* GetImageName4() const { return nullptr; }
  virtual bool SetFaderValue(UINT id, int value, bool notify, bool redraw);
  virtual int GetFaderValue(UINT id);
  virtual CKeyboardHandlerBase* GetKeyboardHandler();
  virtual bool FadeIn(int duration) { return StartFade(duration, 1); }
  virtual bool FadeOutAndEnd(int duration, int result);
  virtual const wchar_t* GetBackgroundSection() const { return nullptr; }
  virtual const wchar_t* GetBackgroundSourceKey() const { return nullptr; }
  virtual const wchar_t* GetBackgroundRectKey() const { return nullptr; }
  virtual const wchar_t* GetBackgroundColorKey() const { return nullptr; }
  virtual bool SizeToBackground() const { return false; }
  virtual bool CanCloseOnEscape() const { return true; }
  // Routes a key message; true when it was consumed.
  virtual bool HandleKeyMessage(const MSG* msg);
  // Tells the designer which layout names are which resource ids and
  // control objects, before the layout file is applied.
  virtual void MapLayoutControls() = 0;
  virtual void LoadWindowState();
  virtual void SaveWindowState();
  virtual void ApplyWindowState();
  virtual void GetWindowStateKeys(OvOSAL::OvString& section, OvOSAL::OvString& key) const;
  virtual bool IsTextInputFocused() const;
  virtual bool StartFade(int duration, int direction);
  virtual void OnFadeFinished(int direction);

  // The most recently opened modal dialog that is still open, or null.
  static COVJorvoDialog* GetTopModalDialog();
  static long GetLiveDialogCount();
  bool IsRunningModally() const { return m_bModal; }

  void SetHelpId(int id);
  void SetDarkenOwner(bool darken) { m_bDarkenOwner = darken; }
  bool GetDarkenOwner() const { return m_bDarkenOwner; }
  void SetKeyboardHandler(CKeyboardHandlerBase* handler) { m_pKeyboardHandler = handler; }
  void EnableFade(bool enable) { m_bFadeEnabled = enable; }
  void EnableSaveWindowState(bool save, bool centreWhenUnplaced) {
    m_bSaveWindowState = save;
    m_bCentreWhenUnplaced = centreWhenUnplaced;
  }
  void SetStateOverride(bool on, int state) {
    m_bStateOverride = on;
    m_nStateOverride = state;
  }
  const CWindowPosAndState& GetWindowState() const { return m_windowState; }
  IJorvoDialogToolTip* GetToolTip() const { return m_pToolTip.get(); }
  // Fade state, for the fade's own timer and for tests.
  bool IsFading() const { return m_nFadeTimer != 0; }
  int GetFadeDirection() const { return m_nFadeDirection; }
  int GetFadeDuration() const { return m_nFadeDuration; }
  // The alpha of a fade `elapsed` ms into `duration` in `direction`.
  static BYTE FadeAlpha(DWORD elapsed, int duration, int direction);
  // Image slot 1 to 4 (1 the background); null when not loaded.
  const COV_DIB* GetImage(int slot) const;
  // Loads image `slot` (1..4) by name through the cache; an empty name
  // counts as success.
  bool LoadImage(int slot, const wchar_t* name);

  // Typed access by control id; null (or 0) when the id names no control
  // of that kind.
  COV_UniButton* GetUniButton(UINT id) const;
  int GetUniButtonCheck(UINT id) const;
  bool SetUniButtonCheck(UINT id, int check, bool redraw);
  COV_Fader* GetFader(UINT id) const;
  COV_PeakMeterCtrl* GetPeakMeterCtrl(UINT id) const;

  // Whether layered windows can be faded (SetLayeredWindowAttributes of
  // user32, looked up once).
  static bool LayeredWindowsAvailable();
  // The setting "OVJorvoDialog"/"AllowAnimation" (default on).
  static bool AnimationAllowed();
  static void SetAnimationAllowed(bool allowed);

 protected:
  afx_msg void OnTimer(UINT_PTR nIDEvent);
  afx_msg void OnSize(UINT nType, int cx, int cy);
  afx_msg void OnDestroy();
  afx_msg void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
  afx_msg void OnKeyUp(UINT nChar, UINT nRepCnt, UINT nFlags);
  afx_msg void OnSysKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
  afx_msg void OnSysKeyUp(UINT nChar, UINT nRepCnt, UINT nFlags);
  afx_msg LRESULT OnCommandHelp(WPARAM wParam, LPARAM lParam);
  afx_msg BOOL OnJorvoToolTipNeedText(UINT id, NMHDR* pNMHDR, LRESULT* pResult);
  afx_msg HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);
  DECLARE_MESSAGE_MAP()
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  void SetHelpTopicName(const wchar_t* topic) { SetHelpTopic(OvOSAL::OvString(topic)); }

  // Off for a dialog that places its controls below the skin's caption bar
  // itself (the message boxes).
  bool m_bClearCaptionBar = true;

 private:
  bool RouteKey(bool down, UINT key, UINT repeat, UINT flags);
  // Moves a template's controls below the skin's caption bar where they
  // start under it and no layout places them; the window grows by as much.
  void ClearCaptionBar();
  void LoadImages();
  void ApplyBackground();
  void SetUpCaptionButtons();
  void KillFadeTimer();
  void SetLayeredAlpha(BYTE alpha);
  HBRUSH LabelGround(HDC dc, HWND label);
  void ReleaseLabelGround();

  bool m_bModal = false;
  bool m_bFadeEnabled = false;
  bool m_bLayered = false;
  UINT_PTR m_nFadeTimer = 0;
  int m_nFadeDirection = 1;
  int m_nFadeDuration = 0;
  DWORD m_nFadeElapsed = 0;
  DWORD m_nFadeStart = 0;
  int m_nCloseResult = IDCANCEL;
  bool m_bDarkenOwner = false;
  bool m_bFirstPaintSeen = false;
  bool m_bSaveWindowState = false;
  bool m_bCentreWhenUnplaced = false;
  bool m_bStateOverride = false;
  int m_nStateOverride = 0;
  CWindowPosAndState m_windowState;
  int m_nHelpIdOverride = -1;
  COVJorvoImage* m_images[4] = {nullptr, nullptr, nullptr, nullptr};
  COV_UniButton* m_pMaximize = nullptr;
  COV_UniButton* m_pRestore = nullptr;
  COV_UniButton* m_pMinimize = nullptr;
  CKeyboardHandlerBase* m_pKeyboardHandler = nullptr;
  std::unique_ptr<IJorvoDialogToolTip> m_pToolTip;
  // The dialog's own ground as a brush for the plain labels on it, with a
  // copy to read its colours from; made again after the dialog erased its
  // ground (its picture may have changed) or when its size changed.
  HBRUSH m_hLabelGround = nullptr;
  HDC m_hLabelGroundDC = nullptr;
  HBITMAP m_hLabelGroundBitmap = nullptr;
  HGDIOBJ m_hLabelGroundOld = nullptr;
  SIZE m_labelGroundSize = {0, 0};
  const COV_DIB* m_pLabelGroundSource = nullptr;
  bool m_bLabelGroundStale = false;
};

// The dialog base of dialogs that are also made modeless from their
// template id.
class CJorvoDlg : public COVJorvoDialog {
 public:
  CJorvoDlg(UINT nIDTemplate, CWnd* pParent);
  BOOL Create(UINT nIDTemplate, CWnd* pParent) override;
  UINT GetDialogId() const override { return m_nTemplateId; }
  const wchar_t* GetLayoutFileName() const override { return nullptr; }
  void MapLayoutControls() override {}
  // Copies a control's window text; false when the control is missing.
  bool GetControlText(UINT id, OvOSAL::OvString& text) const;
  // A control's window text; empty when the control is missing.
  OvOSAL::OvString GetControlText(UINT id) const;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  // A control's window; null while the dialog has no window or when the id
  // names no control.
  HWND ControlWindow(UINT id) const;
  // Ends the dialog with `result` when it runs modally; a modeless one
  // stays open.
  void EndIfModal(int result);

 private:
  UINT m_nTemplateId;
};

// Draws the etched frame of CJorvoDlg around `rect` on `dc`.
void DrawEtchedFrame(HDC dc, const RECT& rect);

// The current skin folder with a trailing backslash: the application's
// default skin (program folder + "Skins\\Default\\") until the application
// object chooses another. With a sub-folder, that is appended.
OvOSAL::OvString GetSkinSubPath(const wchar_t* subFolder);
void SetCurrentSkinFolder(const wchar_t* folder);
// The integers of `key` in `section` of the current skin's "Surface.ini",
// through the host when there is one.
bool ReadSkinIntValues(const wchar_t* section, const wchar_t* key, std::vector<int>& values);
