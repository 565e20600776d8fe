#pragma once
// CACMCodecDlg: the choice of an Audio Compression Manager codec and one
// of its formats for the ACM encoder. It writes the chosen driver and
// destination format into the ACM parameter block and sets the process-wide
// current ACM bit rate.

#include <vector>

#include "appgui/JorvoDialog.h"
#include "platform/msacm/MsAcm.h"

class CACMCodecDlg : public CJorvoDlg {
 public:
  enum : UINT { IDD = 505 };
  enum : UINT {
    IDC_LBL_CODEC = 7199, IDC_CODEC_COMBO = 483, IDC_NAME = 252, IDC_LBL_DESCR = 7200, IDC_INFO = 3,
    IDC_FRAME = 5409, IDC_FRAME_FORMAT = 7201, IDC_FORMAT_LIST = 565, IDC_RESET_ENCOPT = 5143
  };

  // `params` is the parameter block (offset 4 of the record).
  CACMCodecDlg(BYTE* params, CWnd* parent);
  ~CACMCodecDlg() override;
  static void RegisterResources();

  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;
  int GetResult() const { return m_nResult; }

 protected:
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

 public:
  // Enumeration state (used by the enumeration callbacks).
  struct SDriver {
    HACMDRIVERID id;
    HACMDRIVER handle;
  };
  std::vector<SDriver> m_Drivers;
  std::vector<size_t> m_LineDrivers;  // per codec line after the first
  std::vector<DWORD> m_LineTags;
  HACMDRIVER m_hEnumDriver = nullptr;
  DWORD m_dwEnumTag = 0;
  size_t m_nEnumDriver = 0;
  int m_nUsableFormats = 0;
  bool m_bIncludePcm = false;
  bool m_bCountOnly = false;
  bool m_bFormatSelected = false;
  WAVEFORMATEX* SourceFormat() const;
  BYTE* DestinationFormat() const;
  // Whether a PCM source suggested for `candidate` converts to it.
  bool Reachable(WAVEFORMATEX* candidate) const;

 private:
  HWND Item(UINT id) const;
  void FillCodecs();
  void FillFormats(int line, bool reset);
  void AddFormatLine(const wchar_t* text, DWORD index, bool selectIt);
  void OnReset();
  void Finish(int result);

  BYTE* m_pParams;
  // The destination format the list stands for (the block changes on OK).
  std::vector<BYTE> m_Working;
  int m_nResult = 0;
};
