/*
 * Lets the user edit bit rate, channels, quality and transport in an AAC parameter block that the
 * caller owns. InstallCodecOptionsDialogs hands the settings code an entry that ends in ShowFor,
 * which collects the presets of the type and runs the dialog modally. OnInitDialog loads the
 * controls from the block and OnOK writes them back. The type being edited is kept in one
 * process-wide variable, which the reset handler reads to choose the defaults.
 */
#include "conversion/dialogs/AACEncOptionsDlg.h"

#include <atomic>
#include <cstring>
#include <mutex>

#include "conversion/AACEncoder.h"
#include "conversion/AacAcmEncoders.h"
#include "conversion/EncsSetProc.h"
#include "conversion/dialogs/ACMCodecDlg.h"
#include "platform/win32/controls/Controls.h"
#include "platform/win32/dialogs/Dialogs.h"
#include "platform/win32/resources/ResourceBuilders.h"
#include "platform/win32/resources/Resources.h"
#include "platform/win32/user/Messages.h"

namespace res = sonvera::win32::res;

namespace {

using D = CAACEncOptionsDlg;

std::atomic<int> g_currentType{eEncAacLc};

// The position of a button in these arrays is the value stored in the block, so the order must not
// change: the second quality button stands for 1.
constexpr UINT kQualityIds[] = {D::IDC_AAC_QUAL_FAST, D::IDC_AAC_QUAL_MEDIUM, D::IDC_AAC_QUAL_HIGH};
constexpr UINT kTransportIds[] = {D::IDC_AAC_TRANSPORT_MP4, D::IDC_AAC_TRANSPORT_ADTS};

// Offsets count from the start of the settings record, while params points 4 bytes into it: record
// offset 12 is params + 8. The copy through memcpy avoids an unaligned access.
int32_t Field(const BYTE* params, int recordOffset) {
  int32_t v;
  std::memcpy(&v, params + (recordOffset - 4), 4);
  return v;
}
void SetField(BYTE* params, int recordOffset, int32_t v) { std::memcpy(params + (recordOffset - 4), &v, 4); }

std::vector<BYTE> Template() {
  res::Dialog d;
  d.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
  d.cx = 200;
  d.cy = 132;
  d.title = L"AAC-Optionen";
  d.font = res::DialogFont{8, L"MS Shell Dlg", 0, 0, 1};
  d.items.push_back(res::GroupBox(L"", D::IDC_FRAME, 7, 4, 186, 100));
  d.items.push_back(res::LText(L"Encoder-Setup:", D::IDC_LBL_PRESET, 14, 19, 60, 10));
  d.items.push_back(res::ComboBox(D::IDC_ENC_SETUPS, 76, 17, 110, 140, CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP));
  d.items.push_back(res::LText(L"Qualit\u00e4t:", D::IDC_LBL_QUALITY, 14, 38, 60, 10));
  // WS_GROUP on this button starts a radio group that runs up to the next control with that style,
  // the MPEG-4 button. Without it there, choosing a transport would clear the quality.
  d.items.push_back(
      res::AutoRadioButton(L"Schnell enkodieren", D::IDC_AAC_QUAL_FAST, 76, 37, 110, 10, WS_GROUP | WS_TABSTOP));
  d.items.push_back(res::AutoRadioButton(L"Ausgewogen", D::IDC_AAC_QUAL_MEDIUM, 76, 50, 110, 10));
  d.items.push_back(res::AutoRadioButton(L"Hohe Qualit\u00e4t", D::IDC_AAC_QUAL_HIGH, 76, 63, 110, 10));
  d.items.push_back(res::LText(L"Transportformat:", D::IDC_STATIC_TRNSPRT_FMT, 14, 83, 60, 10));
  d.items.push_back(
      res::AutoRadioButton(L"MPEG-4", D::IDC_AAC_TRANSPORT_MP4, 76, 82, 50, 10, WS_GROUP | WS_TABSTOP));
  d.items.push_back(res::AutoRadioButton(L"ADTS", D::IDC_AAC_TRANSPORT_ADTS, 130, 82, 50, 10));
  d.items.push_back(res::PushButton(L"Zur\u00fccksetzen", D::IDC_RESET_ENCOPT, 7, 111, 60, 14, WS_GROUP | WS_TABSTOP));
  d.items.push_back(res::DefPushButton(L"OK", IDOK, 87, 111, 50, 14, WS_TABSTOP));
  d.items.push_back(res::PushButton(L"Abbrechen", IDCANCEL, 143, 111, 50, 14, WS_TABSTOP));
  return res::BuildDialogTemplate(d);
}

BOOL ShowAacOptions(CWnd* parent, BYTE* params, int type) { return CAACEncOptionsDlg::ShowFor(parent, params, type); }
BOOL ShowAcmCodecs(CWnd* parent, BYTE* params, int) {
  CACMCodecDlg dialog(params, parent);
  dialog.DoModal();
  return TRUE;
}

}  // namespace

void InstallCodecOptionsDialogs() { conversion::SetCodecOptionsDialogs(&ShowAacOptions, &ShowAcmCodecs); }

int CAACEncOptionsDlg::GetCurrentType() { return g_currentType.load(); }
void CAACEncOptionsDlg::SetCurrentType(int type) { g_currentType = type; }

void CAACEncOptionsDlg::RegisterResources() {
  static std::once_flag once;
  // The constructor calls this for each dialog, so the template is registered before DoModal needs
  // it, and only once.
  std::call_once(once, [] { sonvera::win32::RegisterResource(nullptr, RT_DIALOG, MAKEINTRESOURCEW(IDD), 0, Template()); });
}

CString CAACEncOptionsDlg::PresetText(const SPreset& preset) {
  CString text;
  const wchar_t* mode = preset.channels == 1 ? L"mono" : (preset.channels == 2 ? L"stereo" : L"N/A");
  // A preset of 128000 bits per second with two channels reads "128 kBit - stereo".
  text.Format(L"%d kBit - %s", preset.bitRate / 1000, mode);
  return text;
}

BOOL CAACEncOptionsDlg::ShowFor(CWnd* parent, BYTE* params, int type) {
  // A null block or another type opens no dialog and gives the same FALSE as a cancelled one.
  if (params == nullptr || (type != eEncAacLc && type != eEncAacPlus)) return FALSE;
  std::vector<SPreset> presets;
  for (int i = 0; i < conversion::AacPresetCount(type); ++i) {
    SPreset p{};
    conversion::AacPresetAt(type, i, &p.bitRate, &p.channels);
    presets.push_back(p);
  }
  // Has to be set before the dialog runs, since OnReset picks the defaults by it.
  SetCurrentType(type);
  CAACEncOptionsDlg dialog(params, presets.data(), int(presets.size()), type == eEncAacLc, parent);
  return dialog.DoModal() == IDOK;
}

// The presets are copied, so the caller's array need not outlive the constructor; a null array or
// a count of 0 or less gives an empty list. The parameter block is kept as a pointer and must live
// as long as the dialog.
CAACEncOptionsDlg::CAACEncOptionsDlg(BYTE* params, const SPreset* presets, int count, bool transportChoice,
                                     CWnd* parent)
    : CJorvoDlg(IDD, parent),
      m_pParams(params),
      m_Presets(presets, presets + (presets != nullptr && count > 0 ? count : 0)),
      m_bTransportChoice(transportChoice) {
  RegisterResources();
  SetHelpTopicName(L"CodecAAC_Options");
}

HWND CAACEncOptionsDlg::Item(UINT id) const {
  // Gives null while there is no window, and the callers then skip the control.
  return GetSafeHwnd() != nullptr ? ::GetDlgItem(GetSafeHwnd(), int(id)) : nullptr;
}

// The two unnamed arguments are ignored. Each button is set explicitly because BM_SETCHECK does
// not clear the others of its group; an index outside the range, such as -1, leaves them all
// unchecked.
void CAACEncOptionsDlg::CheckGroup(UINT, UINT, int index, const UINT* ids, int count) {
  for (int i = 0; i < count; ++i)
    if (HWND button = Item(ids[i])) ::SendMessageW(button, BM_SETCHECK, i == index ? BST_CHECKED : BST_UNCHECKED, 0);
}

// Gives -1 when no button is checked, which OnOK takes as a sign to leave the field alone.
int CAACEncOptionsDlg::CheckedIndex(const UINT* ids, int count) const {
  for (int i = 0; i < count; ++i)
    if (HWND button = Item(ids[i]); button != nullptr && ::SendMessageW(button, BM_GETCHECK, 0, 0) == BST_CHECKED)
      return i;
  return -1;
}

// Looks for the first preset that matches both rate and channels. If there is none, the index
// stays -1, which CB_SETCURSEL takes as a request to clear the selection, so that OnOK does not
// replace values the list cannot show.
void CAACEncOptionsDlg::SelectPresetOfBlock() {
  const int rate = Field(m_pParams, conversion::aac_block::kBitRate);
  const int channels = Field(m_pParams, conversion::aac_block::kChannels);
  m_nPreset = -1;
  for (size_t i = 0; i < m_Presets.size(); ++i)
    if (m_Presets[i].bitRate == rate && m_Presets[i].channels == channels) {
      m_nPreset = int(i);
      break;
    }
  if (HWND combo = Item(IDC_ENC_SETUPS)) ::SendMessageW(combo, CB_SETCURSEL, WPARAM(m_nPreset), 0);
}

BOOL CAACEncOptionsDlg::OnInitDialog() {
  CJorvoDlg::OnInitDialog();
  if (HWND combo = Item(IDC_ENC_SETUPS)) {
    ::SendMessageW(combo, CB_RESETCONTENT, 0, 0);
    // The combo box has no sort style, so its line numbers equal the indexes in m_Presets; OnOK
    // relies on that.
    for (const SPreset& p : m_Presets) {
      const CString text = PresetText(p);
      ::SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(static_cast<const wchar_t*>(text)));
    }
  }
  SelectPresetOfBlock();
  m_nQuality = Field(m_pParams, conversion::aac_block::kQuality);
  m_nTransport = Field(m_pParams, conversion::aac_block::kTransport);
  CheckGroup(0, 0, m_nQuality, kQualityIds, 3);
  CheckGroup(0, 0, m_nTransport, kTransportIds, 2);
  // The disabled buttons still show the transport of the block, and OnOK reads it back from them
  // unchanged.
  if (!m_bTransportChoice)
    for (UINT id : {UINT(IDC_STATIC_TRNSPRT_FMT), UINT(IDC_AAC_TRANSPORT_MP4), UINT(IDC_AAC_TRANSPORT_ADTS)})
      if (HWND item = Item(id)) ::EnableWindow(item, FALSE);
  return TRUE;
}

void CAACEncOptionsDlg::OnReset() {
  const int type = GetCurrentType();
  CEncsSetProc::Reset(type);
  // The defaults go straight into the block, and the preset and quality controls are then loaded
  // again from it.
  if (type == eEncAacPlus)
    CAACPlusEncoder::InitDefaultSettings(m_pParams);
  else
    CAACLcEncoder::InitDefaultSettings(m_pParams);
  SelectPresetOfBlock();
  m_nQuality = Field(m_pParams, conversion::aac_block::kQuality);
  CheckGroup(0, 0, m_nQuality, kQualityIds, 3);
  // The transport buttons keep what they show.
}

void CAACEncOptionsDlg::Finish(int result) {
  m_nResult = result;
  // The result is kept for GetResult in either case, but EndDialog is only for a dialog that runs
  // modally.
  if (IsRunningModally()) EndDialog(result);
}

void CAACEncOptionsDlg::OnOK() {
  HWND combo = Item(IDC_ENC_SETUPS);
  // With no line selected CB_GETCURSEL returns CB_ERR, which is -1 and fails the range test below.
  m_nPreset = combo != nullptr ? int(::SendMessageW(combo, CB_GETCURSEL, 0, 0)) : -1;
  // Without a selected preset the block keeps its rate and channels.
  if (m_nPreset >= 0 && m_nPreset < int(m_Presets.size())) {
    SetField(m_pParams, conversion::aac_block::kBitRate, m_Presets[size_t(m_nPreset)].bitRate);
    SetField(m_pParams, conversion::aac_block::kChannels, m_Presets[size_t(m_nPreset)].channels);
  }
  const int quality = CheckedIndex(kQualityIds, 3);
  // Quality and transport are written on their own, so a group without a checked button keeps its
  // old value while the rest is saved.
  if (quality >= 0) SetField(m_pParams, conversion::aac_block::kQuality, quality);
  const int transport = CheckedIndex(kTransportIds, 2);
  if (transport >= 0) SetField(m_pParams, conversion::aac_block::kTransport, transport);
  Finish(IDOK);
}

void CAACEncOptionsDlg::OnCancel() { Finish(IDCANCEL); }

BOOL CAACEncOptionsDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
  const UINT id = LOWORD(wParam);
  const UINT code = HIWORD(wParam);
  // Only a click on the reset button is handled here; other commands go to the base class.
  if (id == IDC_RESET_ENCOPT && code == BN_CLICKED) {
    OnReset();
    return TRUE;
  }
  return CJorvoDlg::OnCommand(wParam, lParam);
}
