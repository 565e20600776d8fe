#pragma once
// The option dialogs of the encoder types, opened from the encoder settings
// dialog's "Optionen..." button: LAME (type 5), gogo (6), Fraunhofer MP3 (19), FLAC
// (18), Ogg Vorbis (9) and Windows Media (8). Each edits a copy of the
// type's parameter block and writes it back only on OK; "Zurücksetzen"
// forgets the type's stored block in the current settings set and shows
// the defaults.

#include <cstdint>
#include <vector>

#include "appgui/JorvoDialog.h"
#include "media/detail/AudioEncoder.h"

// The common part: a template of plain controls, the result, helpers.
class CEncoderTypeDlg : public COVJorvoDialog {
 public:
  CEncoderTypeDlg(UINT id, CWnd* parent);
  ~CEncoderTypeDlg() override;
  UINT GetDialogId() const override { return m_nId; }
  const wchar_t* GetLayoutFileName() const override { return nullptr; }
  void MapLayoutControls() override {}
  void OnCancel() override { Finish(IDCANCEL); }
  // The result the dialog ended with (0 while open).
  int GetResult() const { return m_nResult; }
  // Runs the dialog modally: true when the user confirmed.
  bool Run();

  HWND Item(UINT id) const;
  bool Checked(UINT id) const;
  void Check(UINT id, bool on);
  void Enable(UINT id, bool on);
  // Combo boxes: entries with item data; the selection by data (-1 none).
  void AddEntry(UINT id, const wchar_t* text, int data);
  void SelectData(UINT id, int data);
  int SelectedData(UINT id) const;
  int SelectedIndex(UINT id) const;
  void SelectIndex(UINT id, int index);
  void SetSlider(UINT id, int low, int high, int position);
  int SliderPos(UINT id) const;

 protected:
  void Finish(int result);
  UINT m_nId;
  int m_nResult = 0;
  bool m_bUpdating = false;
};

class CLameOptionsDlg : public CEncoderTypeDlg {
 public:
  enum : UINT {
    IDD = 770, IDC_VERSION = 5119, IDC_BITRATE = 4300, IDC_SAMPLERATE = 4301, IDC_MODE = 4302, IDC_PRIVATE = 4303,
    IDC_COPYRIGHT = 4304, IDC_ORIGINAL = 4305, IDC_CRC = 4306, IDC_CBR = 4308, IDC_VBR = 4309, IDC_ABR = 4200,
    IDC_LBL_MAX = 4316, IDC_MAXRATE = 4317, IDC_LBL_AVERAGE = 4315, IDC_AVERAGE = 4311, IDC_LBL_QUALITY = 4314,
    IDC_QUALITY = 4310, IDC_LBL_HIGH = 4318, IDC_LBL_LOW = 4319, IDC_VBR_HEADER = 4313, IDC_NO_RESERVOIR = 4312,
    IDC_RESET = 5143
  };
  CLameOptionsDlg(BYTE* params, CWnd* parent);
  BOOL OnInitDialog() override;
  void OnOK() override;
  // The working copy (52 bytes).
  const BYTE* GetCopy() const { return m_copy; }

  // A rate fitted to a family list: itself when listed, else the next
  // larger entry, else the list's largest.
  static int FitMpeg1(int rate);
  static int FitMpeg2(int rate);

 protected:
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

 private:
  void ShowCopy();
  void TakeSwitches();
  void ApplyRateMode();
  void OnBitRateChosen(int rate);
  void KeepOrder();
  void OnAverageChosen();
  void OnMaximumChosen();
  void OnSampleRateChosen();
  void OnReset();
  int RateMode() const;

  BYTE* m_pParams;
  BYTE m_copy[52] = {};
};

class CGogoOptionsDlg : public CEncoderTypeDlg {
 public:
  enum : UINT {
    IDD = 763, IDC_BITRATE = 4283, IDC_SAMPLERATE = 4284, IDC_MODE = 4278, IDC_PSYCHO = 4279, IDC_LOWPASS = 4280,
    IDC_EMPHASIS = 4281, IDC_VBR = 4285, IDC_QUALITY = 4282, IDC_RESET = 5143
  };
  CGogoOptionsDlg(BYTE* params, CWnd* parent);
  BOOL OnInitDialog() override;
  void OnOK() override;
  const BYTE* GetCopy() const { return m_copy; }
  static int FitMpeg1(int rate);
  static int FitMpeg2(int rate);

 protected:
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

 private:
  void ShowCopy();
  void TakeControls();

  BYTE* m_pParams;
  BYTE m_copy[36] = {};
};

class CFraunhofer2009EncOptionsDlg : public CEncoderTypeDlg {
 public:
  enum : UINT { IDD = 2261, IDC_ENC_MODE = 4278, IDC_FRAME = 5409 };
  CFraunhofer2009EncOptionsDlg(int mode, CWnd* parent);
  BOOL OnInitDialog() override;
  void OnOK() override;
  // The chosen mode after OK (-1 when nothing was chosen).
  int GetMode() const { return m_nMode; }

 private:
  int m_nMode;
};

class CFlacEncoderDlg : public CEncoderTypeDlg {
 public:
  enum : UINT {
    IDD = 1436, IDRESET = 3, IDC_FRAME = 5409, IDC_STC_LEVEL0 = 6373, IDC_STC_LEVEL8 = 6374, IDC_STC_LEVEL_NR0 = 6375,
    IDC_STC_LEVEL_NR4 = 6377, IDC_STC_LEVEL_NR8 = 6376, IDC_SLIDER_QUALITY = 513
  };
  CFlacEncoderDlg(BYTE* params, CWnd* parent);
  BOOL OnInitDialog() override;
  void OnOK() override;

 protected:
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

 private:
  BYTE* m_pParams;
};

class COggVorbisOptionsDlg : public CEncoderTypeDlg {
 public:
  enum : UINT {
    IDD = 1054, IDC_OGG_FRAME_MODE = 7196, IDC_OGG_CBR = 4078, IDC_OGG_ABR = 4079, IDC_OGG_VBR = 4080,
    IDC_OGG_FRAME_ABR = 4086, IDC_LBL_BITRATE = 4090, IDC_LBL_MINIMUM = 4089, IDC_LBL_MAXIMUM = 4088,
    IDC_LEAD_BITRATE = 4082, IDC_MIN_BITRATE = 4083, IDC_MAX_BITRATE = 4084, IDC_LBL_KBIT_1 = 4091,
    IDC_LBL_KBIT_2 = 4092, IDC_LBL_KBIT_3 = 4093, IDC_OGG_FRAME_VBR = 4085, IDC_LBL_QUALITY = 4087,
    IDC_OGG_QUALITY_VALUE = 4081, IDC_OGG_VBR_QUALITY = 513, IDC_RESET_ENCOPT = 5143
  };
  COggVorbisOptionsDlg(BYTE* params, CWnd* parent);
  BOOL OnInitDialog() override;
  void OnOK() override;
  int GetMode() const { return m_nMode; }

 protected:
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  void FromBlock(const BYTE* block);
  void ApplyMode();
  void Correct();
  void ShowIndices();
  void ReadIndices();

  BYTE* m_pParams;
  int m_nNominal = 7, m_nMinimum = 8, m_nMaximum = 8;
  int m_nMode = 0;
  int m_nQuality = 0;
};

// One format the Windows Media codecs offer.
struct WmaFormatEntry {
  int bitRate;
  int sampleRate;
  int channels;
};

class CMSAudioOptionsDlg : public CEncoderTypeDlg {
 public:
  enum : UINT { IDD = 762, IDC_MSAUDIO_RATES = 4273, IDC_TXT_BITRATES = 7194, IDC_RESET_ENCOPT = 5143 };
  CMSAudioOptionsDlg(BYTE* params, std::vector<WmaFormatEntry> formats, CWnd* parent);
  BOOL OnInitDialog() override;
  void OnOK() override;

 protected:
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

 private:
  BYTE* m_pParams;
  std::vector<WmaFormatEntry> m_formats;
};

// The Windows Media codecs' formats; without a source (no codecs here) the
// dialog's list is empty.
using WmaFormatSource = std::vector<WmaFormatEntry> (*)();
void SetWmaFormatSource(WmaFormatSource source);

// The options button's dispatch by encoder type: the type's dialog when
// this folder has one (true, the settings changed only on OK), else false
// and the caller falls back to the type's own routine.
bool ShowEncoderTypeOptions(CWnd* parent, EncoderSettings& settings, bool* confirmed = nullptr);
// The dialog that the dispatch creates for a type (null for none); the
// caller runs or creates it (tests create it without a message loop).
CEncoderTypeDlg* CreateEncoderTypeDialog(int type, BYTE* params, CWnd* parent);
// The templates (idempotent).
void RegisterEncoderTypeDialogs();
