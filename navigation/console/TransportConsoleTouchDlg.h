#pragma once
// The reduced transport console of the touch view: transport, go-to-title,
// time and length, volume knob, output meter, title and position fader for
// large touch screens. The touch dialog of the 3D collection view embeds it
// as a child under the layout name IDD_TRANSPORT_CONSOLE_TOUCH.
//
// Its commands count no usage. The guided tour's element
// "TraCo_General_Touch" is registered by the tour manager's side, which
// does not exist yet.

#include "navigation/console/BaseTransportConsoleDlg.h"

class CTransportConsoleTouchDlg : public CBaseTransportConsoleDlg {
 public:
  enum : UINT {
    IDD = 2242,
    IDC_GOTO_PLAYING_SONG = 6832,
    IDC_RECORD_HIDDEN = 6844,
  };
  static constexpr const wchar_t* kTourElementName = L"TraCo_General_Touch";

  explicit CTransportConsoleTouchDlg(CWnd* parent);
  ~CTransportConsoleTouchDlg() override;

  UINT GetDialogId() const override { return IDD; }
  const wchar_t* GetLayoutFileName() const override { return L"Dialogs\\TransportConsoleTouchDlg.ini"; }
  void MapLayoutControls() override;
  BOOL OnInitDialog() override;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
};
