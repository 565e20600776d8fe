#pragma once
// The mini player: a small captionless popup with the transport controls
// that stands in for the main window. The main window hides itself, runs
// it modally (RunMiniMode) and then shows itself again (IDOK, "Maximize")
// or ends the program (IDCANCEL, "Close" or Alt-F4). The window is moved
// by dragging its background; its rectangle is kept in the user's
// settings (MiniMode/Position) when it closes.

#include "appgui/KeyboardHandler.h"
#include "navigation/console/BaseTransportConsoleDlg.h"

class CKeyToCommandMap;

class CMiniModeDlg : public CBaseTransportConsoleDlg, public CKeyboardHandler<CMiniModeDlg> {
 public:
  enum : UINT {
    IDD = 2224,
    IDC_BTN_CLOSE = 5656,
    IDC_BTN_FORWARD = 6077,
    IDC_BTN_MAXIMIZE = 7020,
    IDC_BTN_MINIMIZE = 6181,
    IDC_BTN_PLAY = 5933,
    IDC_BTN_REWIND = 6076,
    IDC_BTN_STOP = 5252,
    IDC_KNOB_VOLUME = 7023,
  };
  // The routable commands' group.
  static constexpr UINT kCommandGroup = 10;

  CMiniModeDlg(bool topmost, CWnd* parent);
  ~CMiniModeDlg() override;

  // The mini player's commands and their default keys (set "MiniMode").
  static CKeyToCommandMap& GetStaticKeyToCommandMap();

  UINT GetDialogId() const override { return IDD; }
  const wchar_t* GetLayoutFileName() const override { return L"Dialogs\\MiniModeDlg.ini"; }
  void MapLayoutControls() override;
  BOOL OnInitDialog() override;
  const wchar_t* GetFaderTemplate() override { return L"FADER-MINIMODE"; }
  const wchar_t* GetFaderTrackImage() override { return L"track.png"; }
  const wchar_t* GetFaderThumbImage() override { return L"chunk.png"; }

  // A key's release runs no fader step: the volume keys move the knob once
  // per press.
  bool OnKeyUp(UINT key, UINT repeat, UINT flags) override;

  // Keeps the window rectangle in MiniMode/Position (stored at once).
  void StorePosition();
  bool IsDragging() const { return m_bDragging != 0; }
  bool IsTopmostWanted() const { return m_bTopmost != 0; }

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  bool OnMiniCommand(UINT id);
  void OnLeftButtonDown(POINT client);
  void OnDragMove(WPARAM keys, POINT client);
  void OnLeftButtonUp();

 private:
  BYTE m_bDragging = 0;
  BYTE m_bTopmost;
  POINT m_lastCursor{0, 0};  // screen coordinates
  RECT m_dragRect{0, 0, 0, 0};
};

// Runs the mini player modally over `parent` (the main window, which the
// caller hides before and shows again after IDOK); IDOK for "Maximize",
// IDCANCEL for "Close". The main window's mini-mode command calls it.
INT_PTR RunMiniMode(bool topmost, CWnd* parent);
