#pragma once
// CBurnModeDlg ("CD/DVD brennen"): which kind of disc a burn makes. Each of
// the three mode buttons shows, while the pointer is on it, how the project
// fits that kind of disc (playing time, or discs and the room left on them)
// with a description; a click chooses the mode and ends the dialog.

#include <vector>

#include "appgui/JorvoDialog.h"
#include "disc/SplittedBurnList.h"
#include "skin/controls/UniButton.h"

// The burn projects handed to the dialog (the first one is estimated).
using TAryOfBurnArrays = std::vector<IBurnFilesIface*>;

// The dialog base is already a listener of skinned buttons.
class CBurnModeDlg : public CJorvoDlg {
 public:
  enum : UINT {
    IDD = 1021,
    IDC_CD_AUDIO = 5055,
    IDC_CD_DATA = 5056,
    IDC_DVD_DATA = 5057,
    IDC_CD_COPY = 5058,
    IDC_CD_DATA_TEXT = 5615,
    IDC_BURNSIZE_TEXT = 5617,
    IDC_DESCRIPTION_TEXT = 5618,
    IDC_STATIC_INFO = 6083,
    IDC_STATIC_PC = 6084,
  };

  // Sets `*mode` to eBurnNone; a chosen mode is stored there.
  CBurnModeDlg(int* mode, TAryOfBurnArrays* projects, UINT templateId = IDD, CWnd* parent = nullptr);
  ~CBurnModeDlg() override;

  const wchar_t* GetLayoutFileName() const override { return L"Dialogs\\ChooseBurnMode.ini"; }
  void MapLayoutControls() override;
  BOOL OnInitDialog() override;

  // The three texts of a mode (only with a project).
  void UpdateModeTexts(int mode);
  int GetShownMode() const { return m_nShownMode; }

  // How sizes are written (the program's size formatter); none: megabytes.
  static void SetSizeFormatter(BurnSizeFormatter formatter);

  // COV_UniButtonListener: the pointer on a mode button shows its texts.
  void OnMouseEnter(COV_Sender& sender, POINT point, UINT flags) override;

 protected:
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  // The buttons are told to forget the dialog before they go with it.
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  static int ModeOfButton(UINT id);
  void ChooseMode(int mode);
  void Listen(bool on);

  int* m_pMode;
  TAryOfBurnArrays* m_pProjects;
  int m_nShownMode = eBurnNone;
  bool m_bListening = false;
};
