#pragma once
// CAACEncOptionsDlg: the AAC encoder's options: the preset (bit rate and
// channels), the encoding quality and, for AAC low complexity only, the
// transport (MP4 file or ADTS stream). It edits the AAC parameter block of
// a settings record.

#include <vector>

#include "appgui/JorvoDialog.h"

class CAACEncOptionsDlg : public CJorvoDlg {
 public:
  enum : UINT { IDD = 1078 };
  enum : UINT {
    IDC_FRAME = 5409, IDC_LBL_PRESET = 7197, IDC_ENC_SETUPS = 5120, IDC_LBL_QUALITY = 4087,
    IDC_AAC_QUAL_FAST = 5150, IDC_AAC_QUAL_MEDIUM = 5151, IDC_AAC_QUAL_HIGH = 4199, IDC_STATIC_TRNSPRT_FMT = 5156,
    IDC_AAC_TRANSPORT_MP4 = 5152, IDC_AAC_TRANSPORT_ADTS = 5153, IDC_RESET_ENCOPT = 5143
  };
  struct SPreset {
    int bitRate;
    int channels;
  };

  // `params` is the parameter block (offset 4 of the record).
  CAACEncOptionsDlg(BYTE* params, const SPreset* presets, int count, bool transportChoice, CWnd* parent);

  // The dispatch's entry for types 15 and 17: runs the dialog modally on
  // the block with the type's presets; true on OK.
  static BOOL ShowFor(CWnd* parent, BYTE* params, int type);
  // The type whose dialog is open (15 or 17), for the reset button.
  static int GetCurrentType();
  static void SetCurrentType(int type);
  static void RegisterResources();
  // The text of a preset line ("128 kBit - stereo").
  static CString PresetText(const SPreset& preset);

  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;
  int GetResult() const { return m_nResult; }

 protected:
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

 private:
  HWND Item(UINT id) const;
  void SelectPresetOfBlock();
  void CheckGroup(UINT first, UINT last, int index, const UINT* ids, int count);
  int CheckedIndex(const UINT* ids, int count) const;
  void OnReset();
  void Finish(int result);

  BYTE* m_pParams;
  std::vector<SPreset> m_Presets;
  bool m_bTransportChoice;
  int m_nPreset = -1;
  int m_nQuality = -1;
  int m_nTransport = -1;
  int m_nResult = 0;
};

// Installs the AAC options dialog and the ACM codec dialog as the option
// dialogs of their encoder types.
void InstallCodecOptionsDialogs();
