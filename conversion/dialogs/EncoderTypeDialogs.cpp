/*
 * Builds the German option dialogs of six encoder types as in-memory templates, registers them as
 * dialog resources and runs the one that matches an encoder's settings. ShowEncoderTypeOptions is
 * the way in: it creates the dialog for the settings' type, runs it modally and reports whether OK
 * closed it. The dialogs translate between a raw parameter block, with values at fixed offsets,
 * and their controls. LAME and gogo edit a private copy and hand it back on OK, while the others
 * keep pending choices in their controls or in a few members. Bit rate, sample rate and limits
 * depend on one another, so a choice in one list can move the others. During such refreshes the
 * LAME, gogo and Ogg dialogs set m_bUpdating so that their own command handlers stand aside.
 */
#include "conversion/dialogs/EncoderTypeDialogs.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>

#include "conversion/EncsSetProc.h"
#include "conversion/FlacEncoder.h"
#include "conversion/GogoMP3Encoder.h"
#include "conversion/LameMP3Encoder.h"
#include "conversion/OggVorbisEncoder.h"
#include "conversion/detail/SettingsBytes.h"
#include "platform/lame/LameEnc.h"
#include "platform/win32/commctrl/Trackbar.h"
#include "platform/win32/controls/Controls.h"
#include "platform/win32/dialogs/Dialogs.h"
#include "platform/win32/resources/ResourceBuilders.h"
#include "platform/win32/resources/Resources.h"
#include "platform/win32/user/Messages.h"

namespace res = sonvera::win32::res;

namespace {

using conversion_detail::Get;
using conversion_detail::Put;

// A drop-down list takes no typed text, so a box holds either one of its entries or no selection.
// There is no CBS_SORT here: the entries must stay in the order they are added, because the LAME
// code uses a box's index directly as an index into kLameRates.
constexpr DWORD kDropList = CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP;
// The id of a label or frame that no code addresses.
constexpr DWORD kStaticId = 0xFFFF;

// Sizes and positions are dialog units, which Windows scales by the dialog's font. A change of the
// font or its size here therefore resizes every layout built below.
res::Dialog NewDialog(const wchar_t* title, short cx, short cy) {
  res::Dialog d;
  d.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
  d.cx = cx;
  d.cy = cy;
  d.title = title;
  d.font = res::DialogFont{8, L"MS Shell Dlg", 0, 0, 1};
  return d;
}

// The range is not part of a template: SetSlider sends it once the window exists. TBS_AUTOTICKS
// then draws the ticks for that range.
res::DialogItem Slider(DWORD id, short x, short y, short cx, short cy) {
  return res::Control(L"", id, TRACKBAR_CLASSW, WS_CHILD | WS_VISIBLE | WS_TABSTOP | TBS_HORZ | TBS_AUTOTICKS, x, y,
                      cx, cy);
}

std::vector<BYTE> LameTemplate() {
  using D = CLameOptionsDlg;
  res::Dialog d = NewDialog(L"Encoder-Optionen...", 330, 214);
  d.items.push_back(res::LText(L"", D::IDC_VERSION, 7, 7, 286, 20));
  d.items.push_back(res::LText(L"Bitrate:", kStaticId, 7, 32, 60, 10));
  // The height of a combo box in a template includes its opened list, so 140 is room for the
  // drop-down part and not the height of the closed box.
  d.items.push_back(res::ComboBox(D::IDC_BITRATE, 70, 30, 80, 140, kDropList));
  d.items.push_back(res::LText(L"Samplerate:", kStaticId, 7, 48, 60, 10));
  d.items.push_back(res::ComboBox(D::IDC_SAMPLERATE, 70, 46, 80, 140, kDropList));
  d.items.push_back(res::LText(L"Modus:", kStaticId, 7, 64, 60, 10));
  d.items.push_back(res::ComboBox(D::IDC_MODE, 70, 62, 80, 80, kDropList));
  d.items.push_back(res::AutoCheckBox(L"Datei als privat markieren", D::IDC_PRIVATE, 160, 30, 163, 10));
  d.items.push_back(res::AutoCheckBox(L"Datei als Copyright-gesch\u00fctzt markieren", D::IDC_COPYRIGHT, 160, 42, 163, 10));
  d.items.push_back(res::AutoCheckBox(L"Datei als Original markieren", D::IDC_ORIGINAL, 160, 54, 163, 10));
  d.items.push_back(res::AutoCheckBox(L"CRC-Checksumme nutzen", D::IDC_CRC, 160, 66, 163, 10, 0));
  // CRC, VBR header and bit reservoir have no visible switch, yet their boxes must stay in the
  // template. ShowCopy stores the block's values in them and TakeSwitches reads them back. Without
  // the boxes Checked would return false, and OK would overwrite those three values with 0.
  d.items.back().style &= ~static_cast<DWORD>(WS_VISIBLE);
  // WS_GROUP on the first button makes the three radio buttons one group, in which Windows clears
  // the others when one is clicked. RateMode relies on at most one being checked.
  d.items.push_back(res::AutoRadioButton(L"Konstante Bitrate", D::IDC_CBR, 7, 84, 90, 10, WS_GROUP));
  d.items.push_back(res::AutoRadioButton(L"Variable Bitrate", D::IDC_VBR, 100, 84, 90, 10));
  d.items.push_back(res::AutoRadioButton(L"Durchschnittliche Bitrate", D::IDC_ABR, 193, 84, 100, 10));
  d.items.push_back(res::LText(L"Maximale Bitrate:", D::IDC_LBL_MAX, 7, 102, 90, 10));
  d.items.push_back(res::ComboBox(D::IDC_MAXRATE, 100, 100, 80, 140, kDropList));
  d.items.push_back(res::LText(L"Durchschnittliche Bitrate:", D::IDC_LBL_AVERAGE, 7, 118, 90, 10));
  d.items.push_back(res::ComboBox(D::IDC_AVERAGE, 100, 116, 80, 140, kDropList));
  d.items.push_back(res::LText(L"VBR-Qualit\u00e4t:", D::IDC_LBL_QUALITY, 7, 138, 90, 10));
  d.items.push_back(res::LText(L"hoch", D::IDC_LBL_HIGH, 100, 138, 22, 10));
  d.items.push_back(Slider(D::IDC_QUALITY, 122, 134, 120, 18));
  d.items.push_back(res::LText(L"niedrig", D::IDC_LBL_LOW, 245, 138, 40, 10));
  d.items.push_back(res::AutoCheckBox(L"Xing VBR-Header schreiben", D::IDC_VBR_HEADER, 7, 156, 140, 10));
  d.items.back().style &= ~static_cast<DWORD>(WS_VISIBLE);
  d.items.push_back(res::AutoCheckBox(L"Bitreservoir ausschalten", D::IDC_NO_RESERVOIR, 150, 156, 140, 10));
  d.items.back().style &= ~static_cast<DWORD>(WS_VISIBLE);
  d.items.push_back(res::PushButton(L"Zur\u00fccksetzen", D::IDC_RESET, 7, 192, 70, 14));
  d.items.push_back(res::DefPushButton(L"OK", IDOK, 199, 192, 60, 14));
  d.items.push_back(res::PushButton(L"Abbrechen", IDCANCEL, 263, 192, 60, 14));
  return res::BuildDialogTemplate(d);
}

std::vector<BYTE> GogoTemplate() {
  using D = CGogoOptionsDlg;
  res::Dialog d = NewDialog(L"Encoder-Optionen...", 260, 170);
  d.items.push_back(res::LText(L"Bitrate:", kStaticId, 7, 9, 60, 10));
  d.items.push_back(res::ComboBox(D::IDC_BITRATE, 70, 7, 80, 140, kDropList));
  d.items.push_back(res::LText(L"Samplerate:", kStaticId, 7, 25, 60, 10));
  d.items.push_back(res::ComboBox(D::IDC_SAMPLERATE, 70, 23, 80, 140, kDropList));
  d.items.push_back(res::LText(L"Kanalmodus:", kStaticId, 7, 41, 60, 10));
  d.items.push_back(res::ComboBox(D::IDC_MODE, 70, 39, 80, 100, kDropList));
  d.items.push_back(res::LText(L"Emphasis:", kStaticId, 7, 57, 60, 10));
  d.items.push_back(res::ComboBox(D::IDC_EMPHASIS, 70, 55, 80, 80, kDropList));
  d.items.push_back(res::AutoCheckBox(L"Psychoakustisches Modell nutzen", D::IDC_PSYCHO, 7, 74, 246, 10));
  d.items.push_back(res::AutoCheckBox(L"Low Pass f\u00fcr Bitraten nutzen <= 128 KB", D::IDC_LOWPASS, 7, 86, 246, 10));
  d.items.push_back(res::GroupBox(L"VBR", kStaticId, 7, 100, 246, 46));
  d.items.push_back(res::AutoCheckBox(L"Variable Bitraten nutzen", D::IDC_VBR, 14, 112, 200, 10));
  d.items.push_back(res::LText(L"Qualit\u00e4t", kStaticId, 14, 128, 40, 10));
  d.items.push_back(Slider(D::IDC_QUALITY, 56, 124, 140, 18));
  d.items.push_back(res::LText(L"Kompression", kStaticId, 198, 128, 50, 10));
  d.items.push_back(res::PushButton(L"Zur\u00fccksetzen", D::IDC_RESET, 7, 150, 70, 14));
  d.items.push_back(res::DefPushButton(L"OK", IDOK, 129, 150, 60, 14));
  d.items.push_back(res::PushButton(L"Abbrechen", IDCANCEL, 193, 150, 60, 14));
  return res::BuildDialogTemplate(d);
}

std::vector<BYTE> FraunhoferTemplate() {
  using D = CFraunhofer2009EncOptionsDlg;
  // The smallest of the templates: one list holds both the constant mode and the variable-rate
  // grades, so no control has to be enabled or disabled.
  res::Dialog d = NewDialog(L"MP3-Optionen", 220, 70);
  d.items.push_back(res::GroupBox(L"Modus", D::IDC_FRAME, 7, 7, 206, 34));
  d.items.push_back(res::ComboBox(D::IDC_ENC_MODE, 14, 20, 192, 120, kDropList));
  d.items.push_back(res::DefPushButton(L"OK", IDOK, 89, 48, 60, 14));
  d.items.push_back(res::PushButton(L"Abbrechen", IDCANCEL, 153, 48, 60, 14));
  return res::BuildDialogTemplate(d);
}

std::vector<BYTE> FlacTemplate() {
  using D = CFlacEncoderDlg;
  res::Dialog d = NewDialog(L"FLAC-Optionen", 240, 104);
  d.items.push_back(res::GroupBox(L"Kompression", D::IDC_FRAME, 7, 7, 226, 70));
  d.items.push_back(res::LText(L"Schnell/\nGeringe Kompression", D::IDC_STC_LEVEL0, 14, 20, 80, 18));
  d.items.push_back(res::RText(L"Langsam/\nH\u00f6chste Kompression", D::IDC_STC_LEVEL8, 146, 20, 80, 18));
  // Levels 0 to 8 are the slider's positions; the labels 0, 4 and 8 below mark its left end,
  // middle and right end.
  d.items.push_back(Slider(D::IDC_SLIDER_QUALITY, 14, 40, 212, 18));
  d.items.push_back(res::LText(L"0", D::IDC_STC_LEVEL_NR0, 16, 60, 10, 10));
  d.items.push_back(res::CText(L"4", D::IDC_STC_LEVEL_NR4, 115, 60, 10, 10));
  d.items.push_back(res::RText(L"8", D::IDC_STC_LEVEL_NR8, 214, 60, 10, 10));
  d.items.push_back(res::PushButton(L"Zur\u00fccksetzen", D::IDRESET, 7, 84, 70, 14));
  d.items.push_back(res::DefPushButton(L"OK", IDOK, 109, 84, 60, 14));
  d.items.push_back(res::PushButton(L"Abbrechen", IDCANCEL, 173, 84, 60, 14));
  return res::BuildDialogTemplate(d);
}

std::vector<BYTE> OggTemplate() {
  using D = COggVorbisOptionsDlg;
  res::Dialog d = NewDialog(L"OggVorbis-Optionen", 260, 196);
  d.items.push_back(res::GroupBox(L"Encoder-Modus", D::IDC_OGG_FRAME_MODE, 7, 7, 246, 26));
  d.items.push_back(res::AutoRadioButton(L"Konstante Bitrate", D::IDC_OGG_CBR, 14, 18, 70, 10, WS_GROUP));
  d.items.push_back(res::AutoRadioButton(L"Durchschnittliche Bitrate", D::IDC_OGG_ABR, 86, 18, 96, 10));
  d.items.push_back(res::AutoRadioButton(L"Variable Bitrate", D::IDC_OGG_VBR, 184, 18, 66, 10));
  d.items.push_back(res::GroupBox(L"Bitraten", D::IDC_OGG_FRAME_ABR, 7, 38, 246, 64));
  // The four arrays run in parallel: position i gives the caption, label, list and unit of one
  // row. A new row needs an entry in each of them and a higher loop bound.
  const UINT labels[] = {D::IDC_LBL_BITRATE, D::IDC_LBL_MINIMUM, D::IDC_LBL_MAXIMUM};
  const wchar_t* texts[] = {L"Bitrate:", L"Minimum:", L"Maximum:"};
  const UINT lists[] = {D::IDC_LEAD_BITRATE, D::IDC_MIN_BITRATE, D::IDC_MAX_BITRATE};
  const UINT units[] = {D::IDC_LBL_KBIT_1, D::IDC_LBL_KBIT_2, D::IDC_LBL_KBIT_3};
  for (int i = 0; i < 3; ++i) {
    // The rows lie 16 units apart at y = 52, 68 and 84. The list sits 2 units higher than its
    // label so that the two texts line up.
    const short y = static_cast<short>(52 + 16 * i);
    d.items.push_back(res::LText(texts[i], labels[i], 14, y, 50, 10));
    d.items.push_back(res::ComboBox(lists[i], 66, y - 2, 70, 140, kDropList));
    d.items.push_back(res::LText(L"kBit", units[i], 140, y, 30, 10));
  }
  d.items.push_back(res::GroupBox(L"Variable Bit Rating - VBR", D::IDC_OGG_FRAME_VBR, 7, 106, 246, 46));
  d.items.push_back(res::LText(L"VBR-Qualit\u00e4t:", D::IDC_LBL_QUALITY, 14, 120, 60, 10));
  d.items.push_back(res::LText(L"0", D::IDC_OGG_QUALITY_VALUE, 76, 120, 24, 10));
  d.items.push_back(Slider(D::IDC_OGG_VBR_QUALITY, 100, 116, 146, 18));
  d.items.push_back(res::PushButton(L"Zur\u00fccksetzen", D::IDC_RESET_ENCOPT, 7, 174, 70, 14));
  d.items.push_back(res::DefPushButton(L"OK", IDOK, 129, 174, 60, 14));
  d.items.push_back(res::PushButton(L"Abbrechen", IDCANCEL, 193, 174, 60, 14));
  return res::BuildDialogTemplate(d);
}

std::vector<BYTE> WmaTemplate() {
  using D = CMSAudioOptionsDlg;
  res::Dialog d = NewDialog(L"MS Audio-/WMA-Optionen", 240, 64);
  d.items.push_back(res::LText(L"Verf\u00fcgbare Bitraten:", D::IDC_TXT_BITRATES, 7, 9, 70, 10));
  d.items.push_back(res::ComboBox(D::IDC_MSAUDIO_RATES, 80, 7, 153, 140, kDropList));
  d.items.push_back(res::PushButton(L"Zur\u00fccksetzen", D::IDC_RESET_ENCOPT, 7, 42, 70, 14));
  d.items.push_back(res::DefPushButton(L"OK", IDOK, 109, 42, 60, 14));
  d.items.push_back(res::PushButton(L"Abbrechen", IDCANCEL, 173, 42, 60, 14));
  return res::BuildDialogTemplate(d);
}

// The LAME combos' lists.
constexpr int kLameRates[] = {8000,   16000,  24000,  32000,  40000,  48000,  56000,  64000,  80000,
                              96000,  112000, 128000, 144000, 160000, 192000, 224000, 256000, 320000};
// 18 entries, so the last index is 17. The index of a rate here is also its index in the three
// LAME rate boxes, which are filled from this table in this order.
constexpr int kLameRateCount = static_cast<int>(sizeof kLameRates / sizeof kLameRates[0]);
constexpr int kLameSampleRates[] = {8000, 11025, 12000, 16000, 22050, 24000, 32000, 44100, 48000};
// Bit rates offered for sample rates of 32000 Hz and more. The values here and in kMpeg2 must also
// occur in kLameRates, or SelectData would find no entry for a fitted rate and clear the box.
constexpr int kMpeg1[] = {32000,  40000,  48000,  56000,  64000,  80000,  96000, 112000,
                          128000, 144000, 160000, 192000, 224000, 256000, 320000};
// Bit rates for sample rates below 32000 Hz. There is no 128000 here, so Fit turns 128000 into
// 160000.
constexpr int kMpeg2[] = {8000, 16000, 24000, 32000, 40000, 48000, 56000, 64000, 80000, 96000, 112000, 160000};

// Returns the first entry that is not below the rate, so the list must be in ascending order. With
// kMpeg2, 60000 gives 64000 and 8000 stays 8000.
template <size_t N>
int Fit(const int (&list)[N], int rate) {
  for (int entry : list)
    if (entry >= rate) return entry;
  // A rate above the whole list gets its highest entry: 320000 becomes 160000 with kMpeg2.
  return list[N - 1];
}

// Unlike the LAME table this one has no 144000, so that rate moves up to 160000 when the sample
// rate is 32000 Hz or more.
constexpr int kGogoMpeg1[] = {32000,  40000,  48000,  56000,  64000,  80000,  96000,
                              112000, 128000, 160000, 192000, 224000, 256000, 320000};
// Has 128000 and 144000, which the LAME table for low sample rates lacks: with gogo, 128000
// survives a change to 22050 Hz.
constexpr int kGogoMpeg2[] = {8000,  16000, 24000, 32000,  40000,  48000,  56000,
                              64000, 80000, 96000, 112000, 128000, 144000, 160000};

// Supplies the Windows Media formats. It is atomic because it may be set on one thread while
// another creates a dialog. As long as it is null, the Windows Media dialog starts with an empty
// list.
std::atomic<WmaFormatSource> g_wmaFormats{nullptr};

}  // namespace

// May be called as often as wanted and from several threads: call_once builds and registers the
// templates a single time, and other callers wait until that is done. If the work throws, the next
// call tries again.
void RegisterEncoderTypeDialogs() {
  static std::once_flag once;
  std::call_once(once, [] {
    sonvera::win32::RegisterResource(nullptr, RT_DIALOG, MAKEINTRESOURCEW(CLameOptionsDlg::IDD), 0, LameTemplate());
    sonvera::win32::RegisterResource(nullptr, RT_DIALOG, MAKEINTRESOURCEW(CGogoOptionsDlg::IDD), 0, GogoTemplate());
    sonvera::win32::RegisterResource(nullptr, RT_DIALOG, MAKEINTRESOURCEW(CFraunhofer2009EncOptionsDlg::IDD), 0,
                                     FraunhoferTemplate());
    sonvera::win32::RegisterResource(nullptr, RT_DIALOG, MAKEINTRESOURCEW(CFlacEncoderDlg::IDD), 0, FlacTemplate());
    sonvera::win32::RegisterResource(nullptr, RT_DIALOG, MAKEINTRESOURCEW(COggVorbisOptionsDlg::IDD), 0, OggTemplate());
    sonvera::win32::RegisterResource(nullptr, RT_DIALOG, MAKEINTRESOURCEW(CMSAudioOptionsDlg::IDD), 0, WmaTemplate());
  });
}

// ---- the common part -----------------------------------------------------------------------

CEncoderTypeDlg::CEncoderTypeDlg(UINT id, CWnd* parent) : COVJorvoDialog(id, parent), m_nId(id) {
  // Dialogs are created from their resource id, so the template has to be registered before the
  // window is created. Doing it in the shared constructor covers all the derived dialogs.
  RegisterEncoderTypeDialogs();
}

CEncoderTypeDlg::~CEncoderTypeDlg() {
  // Destroys a window that is still open, such as one of a dialog that was not run modally. The
  // derived parts are already gone at this point, so messages sent during the destruction no
  // longer reach their overrides.
  if (GetSafeHwnd() != nullptr) DestroyWindow();
}

bool CEncoderTypeDlg::Run() { return DoModal() == IDOK; }

// Records the result in either case, but ends the dialog only when a modal loop is running. A
// dialog shown without DoModal keeps its window, and its owner can look at the recorded result.
void CEncoderTypeDlg::Finish(int result) {
  m_nResult = result;
  if (IsRunningModally()) EndDialog(result);
}

// Returns null without a window or without such a control. The helpers below check for this, so a
// control missing from a layout reads as a neutral value and ignores writes.
HWND CEncoderTypeDlg::Item(UINT id) const {
  return GetSafeHwnd() != nullptr ? ::GetDlgItem(GetSafeHwnd(), static_cast<int>(id)) : nullptr;
}
bool CEncoderTypeDlg::Checked(UINT id) const {
  HWND item = Item(id);
  // A missing box counts as not checked.
  return item != nullptr && ::SendMessageW(item, BM_GETCHECK, 0, 0) == BST_CHECKED;
}
void CEncoderTypeDlg::Check(UINT id, bool on) {
  if (HWND item = Item(id)) ::SendMessageW(item, BM_SETCHECK, on ? BST_CHECKED : BST_UNCHECKED, 0);
}
void CEncoderTypeDlg::Enable(UINT id, bool on) {
  if (HWND item = Item(id)) ::EnableWindow(item, on ? TRUE : FALSE);
}
// The number a choice stands for travels as the entry's item data, so the selection can be read
// back without parsing its text.
void CEncoderTypeDlg::AddEntry(UINT id, const wchar_t* text, int data) {
  HWND item = Item(id);
  if (item == nullptr) return;
  const LRESULT index = ::SendMessageW(item, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
  // A negative index is an error from the box (CB_ERR or CB_ERRSPACE); there is then no entry to
  // attach the number to.
  if (index >= 0) ::SendMessageW(item, CB_SETITEMDATA, static_cast<WPARAM>(index), static_cast<LPARAM>(data));
}
// Selects the first entry that carries this number. When none does, the selection is cleared and
// not left on an old entry, so SelectedData returns -1 and callers can tell that the block holds a
// value the list does not offer.
void CEncoderTypeDlg::SelectData(UINT id, int data) {
  HWND item = Item(id);
  if (item == nullptr) return;
  const LRESULT count = ::SendMessageW(item, CB_GETCOUNT, 0, 0);
  for (LRESULT i = 0; i < count; ++i)
    if (static_cast<int>(::SendMessageW(item, CB_GETITEMDATA, static_cast<WPARAM>(i), 0)) == data) {
      ::SendMessageW(item, CB_SETCURSEL, static_cast<WPARAM>(i), 0);
      return;
    }
  ::SendMessageW(item, CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
}
// Returns -1 for a missing control as well as for no selection. This stays unambiguous because the
// numbers attached to entries in these dialogs are rates or indices from 0 up.
int CEncoderTypeDlg::SelectedData(UINT id) const {
  HWND item = Item(id);
  if (item == nullptr) return -1;
  const LRESULT index = ::SendMessageW(item, CB_GETCURSEL, 0, 0);
  if (index < 0) return -1;  // CB_ERR
  return static_cast<int>(::SendMessageW(item, CB_GETITEMDATA, static_cast<WPARAM>(index), 0));
}
int CEncoderTypeDlg::SelectedIndex(UINT id) const {
  HWND item = Item(id);
  return item != nullptr ? static_cast<int>(::SendMessageW(item, CB_GETCURSEL, 0, 0)) : -1;
}
// An index of -1 clears the selection. Setting it by message raises no CBN_SELENDOK, so a caller
// that wants the dependent lists adjusted must do that itself.
void CEncoderTypeDlg::SelectIndex(UINT id, int index) {
  if (HWND item = Item(id)) ::SendMessageW(item, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
}
// The range goes first and without a redraw, because a trackbar holds a position to its current
// range; the position message then paints once. MAKELPARAM packs both ends into 16 bits each.
void CEncoderTypeDlg::SetSlider(UINT id, int low, int high, int position) {
  HWND item = Item(id);
  if (item == nullptr) return;
  ::SendMessageW(item, TBM_SETRANGE, FALSE, MAKELPARAM(low, high));
  ::SendMessageW(item, TBM_SETPOS, TRUE, position);
}
int CEncoderTypeDlg::SliderPos(UINT id) const {
  HWND item = Item(id);
  return item != nullptr ? static_cast<int>(::SendMessageW(item, TBM_GETPOS, 0, 0)) : 0;
}

// ---- LAME ----------------------------------------------------------------------------------

int CLameOptionsDlg::FitMpeg1(int rate) { return Fit(kMpeg1, rate); }
int CLameOptionsDlg::FitMpeg2(int rate) { return Fit(kMpeg2, rate); }

// The dialog edits m_copy and touches the caller's block only in OnOK, so cancelling leaves that
// block as it was. A block that is passed in must have at least as many bytes as m_copy.
CLameOptionsDlg::CLameOptionsDlg(BYTE* params, CWnd* parent) : CEncoderTypeDlg(IDD, parent), m_pParams(params) {
  if (params != nullptr) std::memcpy(m_copy, params, sizeof m_copy);
  SetHelpTopic(L"Lame_EncoderSettings");
}

BOOL CLameOptionsDlg::OnInitDialog() {
  COVJorvoDialog::OnInitDialog();
  // Filling the lists and setting the controls may send notifications; while this is set,
  // OnCommand does not treat them as choices of the user.
  m_bUpdating = true;
  wchar_t text[64];
  for (int rate : kLameSampleRates) {
    std::swprintf(text, 64, L"%d Hz", rate);
    AddEntry(IDC_SAMPLERATE, text, rate);
  }
  // The three boxes get the same rates in the same order, so their indices can be compared with
  // one another. KeepOrder, OnAverageChosen and OnMaximumChosen depend on that.
  for (UINT id : {IDC_BITRATE, IDC_AVERAGE, IDC_MAXRATE})
    for (int rate : kLameRates) {
      // A kBit is 1000 bits here: 128000 is shown as "128 kBit", while the entry keeps the full
      // number.
      std::swprintf(text, 64, L"%d kBit", rate / 1000);
      AddEntry(id, text, rate);
    }
  // The position in this array is the mode number stored in the block, so the order must not
  // change.
  const wchar_t* modes[] = {L"Mono", L"Stereo", L"Joint Stereo", L"Dual channel"};
  for (int i = 0; i < 4; ++i) AddEntry(IDC_MODE, modes[i], i);
  SetSlider(IDC_QUALITY, 0, 9, 0);
  // The version comes from the library an encoder object loads.
  BE_VERSION version{};
  {
    // The inner block keeps the encoder object alive during the query and releases it right after.
    // The record was zeroed before, so fields that the query does not fill are shown as 0.
    CLameMP3Encoder probe;
    CLameMP3Encoder::GetLibraryVersion(&version);
  }
  CString line;
  line.Format(L"L.A.M.E. DLL-Version: %d.%d", version.byDLLMajorVersion, version.byDLLMinorVersion);
  CString part;
  part.Format(L"\t\tEngine-Version: %d.%d\n", version.byMajorVersion, version.byMinorVersion);
  line += part;
  part.Format(L"\t%d/%d/%d", version.byMonth, version.byDay, version.wYear);
  line += part;
  // The address is a fixed-size character field that need not end in a zero. The last byte is
  // forced to 0 because %S reads up to the terminator.
  version.zHomepage[sizeof version.zHomepage - 1] = 0;
  if (version.zHomepage[0] != 0) {
    part.Format(L"\t\tInfo: \"%S\"", version.zHomepage);
    line += part;
  }
  ::SetWindowTextW(Item(IDC_VERSION), line.GetString());
  // Comes after the lists are filled, since a selection can only be set on an entry that exists.
  ShowCopy();
  m_bUpdating = false;
  return TRUE;
}

// Gives the number stored as the block's rate mode: 1 variable, 2 average, 0 constant. With no
// button checked it falls back to constant.
int CLameOptionsDlg::RateMode() const {
  if (Checked(IDC_VBR)) return 1;
  if (Checked(IDC_ABR)) return 2;
  return 0;
}

void CLameOptionsDlg::ShowCopy() {
  // The previous state is restored at the end, not simply cleared, because OnInitDialog and
  // OnBitRateChosen call this while they hold the flag themselves.
  const bool was = m_bUpdating;
  m_bUpdating = true;
  SelectData(IDC_SAMPLERATE, Get(m_copy, lame_block::kSampleRate));
  SelectData(IDC_BITRATE, Get(m_copy, lame_block::kBitRate));
  SelectData(IDC_AVERAGE, Get(m_copy, lame_block::kAverageBitRate));
  SelectData(IDC_MAXRATE, Get(m_copy, lame_block::kMaxBitRate));
  SelectData(IDC_MODE, Get(m_copy, lame_block::kMode));
  Check(IDC_PRIVATE, Get(m_copy, lame_block::kPrivate) != 0);
  Check(IDC_COPYRIGHT, Get(m_copy, lame_block::kCopyright) != 0);
  Check(IDC_ORIGINAL, Get(m_copy, lame_block::kOriginal) != 0);
  Check(IDC_CRC, Get(m_copy, lame_block::kCrc) != 0);
  Check(IDC_VBR_HEADER, Get(m_copy, lame_block::kWriteVbrHeader) != 0);
  Check(IDC_NO_RESERVOIR, Get(m_copy, lame_block::kNoReservoir) != 0);
  const int mode = Get(m_copy, lame_block::kRateMode);
  // Any number other than 1 or 2 is shown as constant bit rate, and TakeSwitches later stores it
  // as 0.
  Check(IDC_CBR, mode != 1 && mode != 2);
  Check(IDC_VBR, mode == 1);
  Check(IDC_ABR, mode == 2);
  ::SendMessageW(Item(IDC_QUALITY), TBM_SETPOS, TRUE, std::clamp(Get(m_copy, lame_block::kVbrQuality), 0, 9));
  // Reads the radio buttons and not the copy, so it has to follow the three checks above.
  ApplyRateMode();
  m_bUpdating = was;
}

// Changes just which controls can be used. The lists and the slider keep their values when
// disabled, and these still go into the block on OK. The maximum applies to both variable and
// average mode.
void CLameOptionsDlg::ApplyRateMode() {
  const int mode = RateMode();
  const bool variable = mode == 1, average = mode == 2;
  for (UINT id : {IDC_LBL_MAX, IDC_MAXRATE, IDC_VBR_HEADER}) Enable(id, variable || average);
  for (UINT id : {IDC_LBL_AVERAGE, IDC_AVERAGE}) Enable(id, average);
  for (UINT id : {IDC_LBL_QUALITY, IDC_QUALITY, IDC_LBL_HIGH, IDC_LBL_LOW}) Enable(id, variable);
}

// Puts the average at least one list step above the bit rate and the maximum one step above the
// average. With the bit rate at 128000 (index 11), the average at 96000 and the maximum at 112000,
// the average becomes 144000 and the maximum 160000. At the end of the list there is no step left:
// with 320000 all three are equal.
void CLameOptionsDlg::KeepOrder() {
  int bitIndex = SelectedIndex(IDC_BITRATE);
  int averageIndex = SelectedIndex(IDC_AVERAGE);
  int maxIndex = SelectedIndex(IDC_MAXRATE);
  if (bitIndex < 0) bitIndex = 0;
  if (averageIndex <= bitIndex) averageIndex = std::min(bitIndex + 1, kLameRateCount - 1);
  if (maxIndex <= averageIndex) maxIndex = std::min(averageIndex + 1, kLameRateCount - 1);
  // Writes to the copy alone; the lists show the new values with the next ShowCopy.
  Put(m_copy, lame_block::kAverageBitRate, kLameRates[averageIndex]);
  Put(m_copy, lame_block::kMaxBitRate, kLameRates[maxIndex]);
}

// The controls other than the rate lists, into the copy before the lists
// are shown again from it.
void CLameOptionsDlg::TakeSwitches() {
  const int mode = SelectedData(IDC_MODE);
  // Without a selection the mode already in the copy stays.
  if (mode >= 0) Put(m_copy, lame_block::kMode, mode);
  Put(m_copy, lame_block::kPrivate, Checked(IDC_PRIVATE) ? 1 : 0);
  Put(m_copy, lame_block::kCopyright, Checked(IDC_COPYRIGHT) ? 1 : 0);
  Put(m_copy, lame_block::kOriginal, Checked(IDC_ORIGINAL) ? 1 : 0);
  Put(m_copy, lame_block::kCrc, Checked(IDC_CRC) ? 1 : 0);
  Put(m_copy, lame_block::kWriteVbrHeader, Checked(IDC_VBR_HEADER) ? 1 : 0);
  Put(m_copy, lame_block::kNoReservoir, Checked(IDC_NO_RESERVOIR) ? 1 : 0);
  Put(m_copy, lame_block::kRateMode, RateMode());
  Put(m_copy, lame_block::kVbrQuality, SliderPos(IDC_QUALITY));
}

// Brings a bit rate and the sample rate into one family. Below 32000 the low sample rates are
// forced and above 160000 the high ones; in between, the current sample rate decides. So 24000 at
// 44100 Hz becomes 24000 at 22050 Hz, and 320000 at 11025 Hz becomes 320000 at 44100 Hz.
void CLameOptionsDlg::OnBitRateChosen(int rate) {
  // ShowCopy at the end sets the controls from the copy, so switches the user has changed must be
  // stored there first or they would jump back.
  TakeSwitches();
  int sampleRate = SelectedData(IDC_SAMPLERATE);
  if (sampleRate <= 0) sampleRate = Get(m_copy, lame_block::kSampleRate);
  // Leads to a sample rate from 16000 to 24000: 44100 is halved to 22050, 11025 is doubled to
  // 22050, and 24000 stays.
  auto lowFamily = [&] {
    rate = FitMpeg2(rate);
    if (sampleRate >= 32000) sampleRate /= 2;
    else if (sampleRate <= 12000) sampleRate *= 2;
  };
  // Doubles until the sample rate reaches at least 32000: 22050 needs one step to 44100, 8000
  // needs two to 32000.
  auto highFamily = [&] {
    rate = FitMpeg1(rate);
    while (sampleRate < 32000) sampleRate *= 2;
  };
  if (rate < 32000) {
    lowFamily();
  } else if (rate > 160000) {
    highFamily();
  } else if (sampleRate >= 8000 && sampleRate <= 12000) {
    rate = FitMpeg2(rate);
    while (sampleRate > 12000) sampleRate /= 2;
  } else if (sampleRate >= 32000 && sampleRate <= 48000) {
    highFamily();
  } else if (sampleRate >= 16000 && sampleRate <= 24000) {
    lowFamily();
  }
  Put(m_copy, lame_block::kBitRate, rate);
  Put(m_copy, lame_block::kSampleRate, sampleRate);
  const bool was = m_bUpdating;
  m_bUpdating = true;
  // KeepOrder takes its starting index from this list, so the fitted rate must be selected before
  // it runs.
  SelectData(IDC_BITRATE, rate);
  KeepOrder();
  Put(m_copy, lame_block::kBitRate, SelectedData(IDC_BITRATE));
  ShowCopy();
  m_bUpdating = was;
}

// Makes room around the chosen average: a higher bit rate drops to one step below it and a lower
// maximum rises to one step above. Choosing 96000 (index 9) with a bit rate of 128000 and a
// maximum of 80000 gives 80000 and 112000. OnBitRateChosen then fits the families and stores the
// result.
void CLameOptionsDlg::OnAverageChosen() {
  const int averageIndex = SelectedIndex(IDC_AVERAGE);
  if (averageIndex < 0) return;
  if (SelectedIndex(IDC_BITRATE) > averageIndex) SelectIndex(IDC_BITRATE, std::max(averageIndex - 1, 0));
  if (SelectedIndex(IDC_MAXRATE) < averageIndex) SelectIndex(IDC_MAXRATE, std::min(averageIndex + 1, kLameRateCount - 1));
  OnBitRateChosen(SelectedData(IDC_BITRATE));
}

// Works downwards from the maximum: the average gives way first, then the bit rate is compared
// with the average's new place. A maximum of 64000 with an average of 128000 and a bit rate of
// 112000 leads to 56000 and 48000.
void CLameOptionsDlg::OnMaximumChosen() {
  const int maxIndex = SelectedIndex(IDC_MAXRATE);
  if (maxIndex < 0) return;
  if (SelectedIndex(IDC_AVERAGE) > maxIndex) SelectIndex(IDC_AVERAGE, std::max(maxIndex - 1, 0));
  // Read again because the line above may just have moved it.
  const int averageIndex = SelectedIndex(IDC_AVERAGE);
  if (SelectedIndex(IDC_BITRATE) > averageIndex) SelectIndex(IDC_BITRATE, std::max(averageIndex - 1, 0));
  OnBitRateChosen(SelectedData(IDC_BITRATE));
}

// Here the sample rate is fixed and the bit rate gives way. Choosing 22050 Hz with 192000 lowers
// the rate to 160000, while 128000 rises to 160000. The average and maximum are shown again from
// the copy, unchanged.
void CLameOptionsDlg::OnSampleRateChosen() {
  const int sampleRate = SelectedData(IDC_SAMPLERATE);
  if (sampleRate <= 0) return;
  TakeSwitches();
  const int rate = Get(m_copy, lame_block::kBitRate);
  Put(m_copy, lame_block::kBitRate, sampleRate >= 32000 ? FitMpeg1(rate) : FitMpeg2(rate));
  Put(m_copy, lame_block::kSampleRate, sampleRate);
  ShowCopy();
}

void CLameOptionsDlg::OnReset() {
  CEncsSetProc::Reset(eEncLame);
  // The defaults go into the working copy; the caller's block receives them when OK is pressed.
  CLameMP3Encoder::InitDefaults(m_copy);
  ShowCopy();
}

void CLameOptionsDlg::OnOK() {
  // A list without a selection leaves the copy's number alone, so a value the list does not offer
  // survives opening the dialog and pressing OK.
  auto take = [this](UINT id, int offset) {
    const int value = SelectedData(id);
    if (value >= 0) Put(m_copy, offset, value);
  };
  take(IDC_SAMPLERATE, lame_block::kSampleRate);
  take(IDC_BITRATE, lame_block::kBitRate);
  take(IDC_MAXRATE, lame_block::kMaxBitRate);
  take(IDC_AVERAGE, lame_block::kAverageBitRate);
  TakeSwitches();
  if (m_pParams != nullptr) std::memcpy(m_pParams, m_copy, sizeof m_copy);
  Finish(IDOK);
}

BOOL CLameOptionsDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
  const UINT id = LOWORD(wParam), code = HIWORD(wParam);
  // Leaves early so that the handlers below do not answer changes the dialog makes itself. They
  // rewrite lists and the copy, and would work on half-updated controls.
  if (m_bUpdating) return CEncoderTypeDlg::OnCommand(wParam, lParam);
  switch (id) {
    case IDC_BITRATE:
      // CBN_SELENDOK reports a choice the user has confirmed; merely opening the list or leaving
      // it with Escape does not start the adjustment.
      if (code == CBN_SELENDOK) OnBitRateChosen(SelectedData(IDC_BITRATE));
      return TRUE;
    case IDC_AVERAGE:
      if (code == CBN_SELENDOK) OnAverageChosen();
      return TRUE;
    case IDC_MAXRATE:
      if (code == CBN_SELENDOK) OnMaximumChosen();
      return TRUE;
    case IDC_SAMPLERATE:
      if (code == CBN_SELENDOK) OnSampleRateChosen();
      return TRUE;
    case IDC_CBR:
    case IDC_VBR:
    case IDC_ABR:
      // The auto radio buttons have already changed their checks when this arrives. The mode
      // itself is stored later by TakeSwitches.
      if (code == BN_CLICKED) ApplyRateMode();
      return TRUE;
    case IDC_RESET:
      if (code == BN_CLICKED) OnReset();
      return TRUE;
    default:
      return CEncoderTypeDlg::OnCommand(wParam, lParam);
  }
}

// ---- gogo ----------------------------------------------------------------------------------

int CGogoOptionsDlg::FitMpeg1(int rate) { return Fit(kGogoMpeg1, rate); }
int CGogoOptionsDlg::FitMpeg2(int rate) { return Fit(kGogoMpeg2, rate); }

CGogoOptionsDlg::CGogoOptionsDlg(BYTE* params, CWnd* parent) : CEncoderTypeDlg(IDD, parent), m_pParams(params) {
  // As with LAME, the caller's block is copied here and written back in OnOK.
  if (params != nullptr) std::memcpy(m_copy, params, sizeof m_copy);
  SetHelpTopic(L"GoGo_EncoderSettings");
}

BOOL CGogoOptionsDlg::OnInitDialog() {
  COVJorvoDialog::OnInitDialog();
  m_bUpdating = true;
  wchar_t text[64];
  // Bit rates and sample rates come from the encoder's own tables, so the dialog offers what the
  // encoder class lists. The entries carry the full numbers and not the indices.
  for (int i = 0; i < CGogoMP3Encoder::GetBitrateCount(); ++i) {
    std::swprintf(text, 64, L"%d kBit", CGogoMP3Encoder::GetBitrateAt(i) / 1000);
    AddEntry(IDC_BITRATE, text, CGogoMP3Encoder::GetBitrateAt(i));
  }
  for (int i = 0; i < CGogoMP3Encoder::GetSampleRateCount(); ++i) {
    std::swprintf(text, 64, L"%d Hz", CGogoMP3Encoder::GetSampleRateAt(i));
    AddEntry(IDC_SAMPLERATE, text, CGogoMP3Encoder::GetSampleRateAt(i));
  }
  const wchar_t* modes[] = {L"Mono", L"Stereo", L"MidSize Stereo", L"Joint Stereo", L"Dual Channel"};
  for (int i = 0; i < 5; ++i) AddEntry(IDC_MODE, modes[i], i);
  const wchar_t* emphasis[] = {L"Keine", L"50/15 ms", L"CCITT"};
  for (int i = 0; i < 3; ++i) AddEntry(IDC_EMPHASIS, emphasis[i], i);
  SetSlider(IDC_QUALITY, 0, 9, 0);
  ShowCopy();
  m_bUpdating = false;
  return TRUE;
}

void CGogoOptionsDlg::ShowCopy() {
  const bool was = m_bUpdating;
  m_bUpdating = true;
  SelectData(IDC_BITRATE, Get(m_copy, gogo_block::kBitRate));
  SelectData(IDC_SAMPLERATE, Get(m_copy, gogo_block::kSampleRate));
  SelectData(IDC_MODE, Get(m_copy, gogo_block::kMode));
  SelectData(IDC_EMPHASIS, Get(m_copy, gogo_block::kEmphasis));
  Check(IDC_PSYCHO, Get(m_copy, gogo_block::kPsychoAcoustic) != 0);
  Check(IDC_LOWPASS, Get(m_copy, gogo_block::kLowPass) != 0);
  Check(IDC_VBR, Get(m_copy, gogo_block::kVbr) != 0);
  ::SendMessageW(Item(IDC_QUALITY), TBM_SETPOS, TRUE, std::clamp(static_cast<int>(static_cast<signed char>(m_copy[gogo_block::kVbrQuality])), 0, 9));
  // Follows the check of the box it depends on. The quality slider is usable with variable bit
  // rate alone.
  Enable(IDC_QUALITY, Checked(IDC_VBR));
  m_bUpdating = was;
}

// Reads the rate lists as well as the switches, so it must run before a handler adjusts the copy;
// run afterwards it would put the unadjusted list values back.
void CGogoOptionsDlg::TakeControls() {
  auto take = [this](UINT id, int offset) {
    const int value = SelectedData(id);
    if (value >= 0) Put(m_copy, offset, value);
  };
  take(IDC_BITRATE, gogo_block::kBitRate);
  take(IDC_SAMPLERATE, gogo_block::kSampleRate);
  take(IDC_MODE, gogo_block::kMode);
  take(IDC_EMPHASIS, gogo_block::kEmphasis);
  Put(m_copy, gogo_block::kPsychoAcoustic, Checked(IDC_PSYCHO) ? 1 : 0);
  Put(m_copy, gogo_block::kLowPass, Checked(IDC_LOWPASS) ? 1 : 0);
  Put(m_copy, gogo_block::kVbr, Checked(IDC_VBR) ? 1 : 0);
  // One signed byte, the next three stay 0.
  Put(m_copy, gogo_block::kVbrQuality, 0);
  // Must follow the Put above, which clears the whole four-byte field; in the other order the
  // quality would be lost.
  m_copy[gogo_block::kVbrQuality] = static_cast<BYTE>(static_cast<signed char>(SliderPos(IDC_QUALITY)));
}

void CGogoOptionsDlg::OnOK() {
  TakeControls();
  if (m_pParams != nullptr) std::memcpy(m_pParams, m_copy, sizeof m_copy);
  Finish(IDOK);
}

BOOL CGogoOptionsDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
  const UINT id = LOWORD(wParam), code = HIWORD(wParam);
  if (m_bUpdating) return CEncoderTypeDlg::OnCommand(wParam, lParam);
  switch (id) {
    case IDC_BITRATE:
      if (code == CBN_SELENDOK) {
        TakeControls();
        int rate = Get(m_copy, gogo_block::kBitRate);
        int sampleRate = Get(m_copy, gogo_block::kSampleRate);
        const bool lowFamily = sampleRate == 16000 || sampleRate == 22050 || sampleRate == 24000;
        // Low bit rates force a low sample rate, and rates up to 160000 keep one that is already
        // set. So 128000 at 22050 Hz stays as it is, 24000 at 44100 Hz goes to 22050 Hz, and
        // 192000 at 22050 Hz goes to 44100 Hz.
        if (rate < 32000 || (rate <= 160000 && lowFamily)) {
          rate = FitMpeg2(rate);
          if (sampleRate >= 32000) sampleRate /= 2;
        } else {
          rate = FitMpeg1(rate);
          // One doubling takes 16000, 22050 and 24000 to 32000, 44100 and 48000.
          if (sampleRate < 32000) sampleRate *= 2;
        }
        Put(m_copy, gogo_block::kBitRate, rate);
        Put(m_copy, gogo_block::kSampleRate, sampleRate);
        ShowCopy();
      }
      return TRUE;
    case IDC_SAMPLERATE:
      if (code == CBN_SELENDOK) {
        TakeControls();
        const int sampleRate = Get(m_copy, gogo_block::kSampleRate);
        const int rate = Get(m_copy, gogo_block::kBitRate);
        // The chosen sample rate stands and the bit rate is fitted to it: 320000 becomes 160000
        // when 22050 Hz is chosen.
        Put(m_copy, gogo_block::kBitRate, sampleRate >= 32000 ? FitMpeg1(rate) : FitMpeg2(rate));
        ShowCopy();
      }
      return TRUE;
    case IDC_VBR:
      if (code == BN_CLICKED) Enable(IDC_QUALITY, Checked(IDC_VBR));
      return TRUE;
    case IDC_RESET:
      if (code == BN_CLICKED) {
        CEncsSetProc::Reset(eEncGogo);
        CGogoMP3Encoder::InitDefaults(m_copy);
        ShowCopy();
      }
      return TRUE;
    default:
      return CEncoderTypeDlg::OnCommand(wParam, lParam);
  }
}

// ---- Fraunhofer ----------------------------------------------------------------------------

CFraunhofer2009EncOptionsDlg::CFraunhofer2009EncOptionsDlg(int mode, CWnd* parent)
    : CEncoderTypeDlg(IDD, parent), m_nMode(mode) {}

BOOL CFraunhofer2009EncOptionsDlg::OnInitDialog() {
  COVJorvoDialog::OnInitDialog();
  // The position in this array is the rate mode exchanged with the caller: 0 is constant, 1 to 5
  // are variable from the highest quality down to the lowest bit rate.
  const wchar_t* texts[] = {L"Konstante Bitrate",
                            L"Variable Bitrate, h\u00f6chste Qualit\u00e4t",
                            L"Variable Bitrate, hohe Qualit\u00e4t",
                            L"Variable Bitrate, mittlere Qualit\u00e4t",
                            L"Variable Bitrate, mittlere Bitrate",
                            L"Variable Bitrate, niedrige Bitrate"};
  for (int i = 0; i < 6; ++i) AddEntry(IDC_ENC_MODE, texts[i], i);
  SelectData(IDC_ENC_MODE, m_nMode);
  return TRUE;
}

// Keeps the mode in the dialog object. This class never sees the parameter block;
// ShowEncoderTypeOptions fetches the mode with GetMode after OK and stores it there.
void CFraunhofer2009EncOptionsDlg::OnOK() {
  m_nMode = SelectedData(IDC_ENC_MODE);
  Finish(IDOK);
}

// ---- FLAC ----------------------------------------------------------------------------------

CFlacEncoderDlg::CFlacEncoderDlg(BYTE* params, CWnd* parent) : CEncoderTypeDlg(IDD, parent), m_pParams(params) {
  SetHelpTopic(L"FLAC_EncoderSettings");
}

BOOL CFlacEncoderDlg::OnInitDialog() {
  COVJorvoDialog::OnInitDialog();
  // There is no working copy: the slider itself holds the pending level until OK. Without a block
  // it starts at 5, the level the reset button also sets.
  const int level = m_pParams != nullptr ? Get(m_pParams, flac_block::kCompression) : 5;
  // A stored level outside 0 to 8 is moved to the nearer end, and OK then stores that value.
  SetSlider(IDC_SLIDER_QUALITY, 0, 8, std::clamp(level, 0, 8));
  ::SendMessageW(Item(IDC_SLIDER_QUALITY), TBM_SETPAGESIZE, 0, 1);
  return TRUE;
}

void CFlacEncoderDlg::OnOK() {
  if (m_pParams != nullptr) Put(m_pParams, flac_block::kCompression, SliderPos(IDC_SLIDER_QUALITY));
  Finish(IDOK);
}

BOOL CFlacEncoderDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
  // Moves just the slider; the block keeps its old level unless OK follows.
  if (LOWORD(wParam) == IDRESET && HIWORD(wParam) == BN_CLICKED) {
    ::SendMessageW(Item(IDC_SLIDER_QUALITY), TBM_SETPOS, TRUE, 5);
    return TRUE;
  }
  return CEncoderTypeDlg::OnCommand(wParam, lParam);
}

// ---- Ogg Vorbis ----------------------------------------------------------------------------

COggVorbisOptionsDlg::COggVorbisOptionsDlg(BYTE* params, CWnd* parent)
    : CEncoderTypeDlg(IDD, parent), m_pParams(params) {
  SetHelpTopic(L"OGG_EncoderSettings");
}

// Turns the block's bit rates into list indices, its quality into a percentage and the combination
// of values into a mode. OnOK is the way back.
void COggVorbisOptionsDlg::FromBlock(const BYTE* block) {
  auto indexOf = [](int rate, int none) {
    for (int i = 0; i < COggVorbisEncoder::GetBitrateCount(); ++i)
      if (COggVorbisEncoder::GetBitrateAt(i) == rate) return i;
    return none;
  };
  // A nominal rate missing from the list falls back to index 7, because this list must have a
  // rate. An unknown minimum or maximum becomes 8, the mark for no limit; this includes the -1
  // that OnOK writes for it.
  m_nNominal = indexOf(Get(block, ogg_block::kNominalBitRate), 7);
  m_nMinimum = indexOf(Get(block, ogg_block::kMinBitRate), 8);
  m_nMaximum = indexOf(Get(block, ogg_block::kMaxBitRate), 8);
  float quality = 0;
  std::memcpy(&quality, block + ogg_block::kQuality, 4);
  // The cast cuts off decimals, so half a unit is added in the direction of the sign to round:
  // 0.426 gives 42.6, then 43.1 and finally 43. Results outside 0 to 100 are moved to the nearer
  // end.
  m_nQuality = std::clamp(static_cast<int>(quality * 100.0f + (quality >= 0 ? 0.5f : -0.5f)), 0, 100);
  // The block has a flag for variable mode but none to tell constant from average. Three equal
  // indices mean constant, anything else average: 128000 with a minimum of -1 is average.
  if (block[ogg_block::kVbrFlag] != 0) m_nMode = 2;
  else if (m_nNominal == m_nMinimum && m_nNominal == m_nMaximum) m_nMode = 0;
  else m_nMode = 1;
}

BOOL COggVorbisOptionsDlg::OnInitDialog() {
  COVJorvoDialog::OnInitDialog();
  m_bUpdating = true;
  wchar_t text[32];
  for (UINT id : {IDC_LEAD_BITRATE, IDC_MIN_BITRATE, IDC_MAX_BITRATE}) {
    for (int i = 0; i < COggVorbisEncoder::GetBitrateCount(); ++i) {
      std::swprintf(text, 32, L"%d", COggVorbisEncoder::GetBitrateAt(i) / 1000);
      AddEntry(id, text, i);
    }
    // The nominal rate gets no "Keine" entry, since it always needs a value.
    if (id != IDC_LEAD_BITRATE) AddEntry(id, L"Keine", 8);
  }
  // The zeroed block stands in when no parameters were passed, so the same conversion gives usable
  // starting indices.
  BYTE block[ogg_block::kSize] = {};
  if (m_pParams != nullptr) std::memcpy(block, m_pParams, sizeof block);
  FromBlock(block);
  SetSlider(IDC_OGG_VBR_QUALITY, 0, 100, m_nQuality);
  ::SendMessageW(Item(IDC_OGG_VBR_QUALITY), TBM_SETTICFREQ, 10, 0);
  std::swprintf(text, 32, L"%d", m_nQuality);
  ::SetWindowTextW(Item(IDC_OGG_QUALITY_VALUE), text);
  // Also selects the list entries and radio buttons through ShowIndices, so FromBlock must have
  // run before.
  ApplyMode();
  m_bUpdating = false;
  return TRUE;
}

void COggVorbisOptionsDlg::ShowIndices() {
  const bool was = m_bUpdating;
  m_bUpdating = true;
  SelectData(IDC_LEAD_BITRATE, m_nNominal);
  SelectData(IDC_MIN_BITRATE, m_nMinimum);
  SelectData(IDC_MAX_BITRATE, m_nMaximum);
  Check(IDC_OGG_CBR, m_nMode == 0);
  Check(IDC_OGG_ABR, m_nMode == 1);
  Check(IDC_OGG_VBR, m_nMode == 2);
  m_bUpdating = was;
}

void COggVorbisOptionsDlg::ReadIndices() {
  // A list without a selection leaves the index it belongs to unchanged, so the members stay
  // usable as indices.
  if (SelectedData(IDC_LEAD_BITRATE) >= 0) m_nNominal = SelectedData(IDC_LEAD_BITRATE);
  if (SelectedData(IDC_MIN_BITRATE) >= 0) m_nMinimum = SelectedData(IDC_MIN_BITRATE);
  if (SelectedData(IDC_MAX_BITRATE) >= 0) m_nMaximum = SelectedData(IDC_MAX_BITRATE);
}

void COggVorbisOptionsDlg::Correct() {
  // Index 8 ("Keine") is no bit rate: a minimum above the nominal rate and
  // a maximum below it give up their limit.
  if (m_nMinimum != 8 && m_nMinimum > m_nNominal) m_nMinimum = 8;
  // Comparing indices instead of rates requires the encoder's table to be in ascending order. With
  // the nominal rate at index 3, a minimum at 5 becomes 8, while a maximum at 3 is equal and
  // stays.
  if (m_nMaximum != 8 && m_nMaximum < m_nNominal) m_nMaximum = 8;
}

// Enables the controls of the current mode, makes the three indices fit it and shows them. In
// variable mode the indices are left alone, so the rates are still there on return to another
// mode.
void COggVorbisOptionsDlg::ApplyMode() {
  const bool fixed = m_nMode == 0, average = m_nMode == 1, variable = m_nMode == 2;
  for (UINT id : {IDC_LEAD_BITRATE, IDC_LBL_BITRATE, IDC_LBL_KBIT_1}) Enable(id, !variable);
  for (UINT id : {IDC_MIN_BITRATE, IDC_MAX_BITRATE, IDC_LBL_MINIMUM, IDC_LBL_MAXIMUM, IDC_LBL_KBIT_2, IDC_LBL_KBIT_3,
                  IDC_OGG_FRAME_ABR})
    Enable(id, average);
  for (UINT id : {IDC_OGG_FRAME_VBR, IDC_LBL_QUALITY, IDC_OGG_QUALITY_VALUE, IDC_OGG_VBR_QUALITY}) Enable(id, variable);
  // Constant mode is expressed by three equal rates, which is also how FromBlock recognises it.
  if (fixed) m_nMinimum = m_nMaximum = m_nNominal;
  if (average) Correct();
  ShowIndices();
}

void COggVorbisOptionsDlg::OnOK() {
  ReadIndices();
  if (m_pParams != nullptr) {
    Put(m_pParams, ogg_block::kNominalBitRate, COggVorbisEncoder::GetBitrateAt(m_nNominal));
    // Index 8 has no bit rate behind it and must not be used to look one up; -1 is stored as no
    // limit.
    Put(m_pParams, ogg_block::kMinBitRate, m_nMinimum == 8 ? -1 : COggVorbisEncoder::GetBitrateAt(m_nMinimum));
    Put(m_pParams, ogg_block::kMaxBitRate, m_nMaximum == 8 ? -1 : COggVorbisEncoder::GetBitrateAt(m_nMaximum));
    // The reverse of the conversion in FromBlock: position 35 is stored as 0.35. Quality and rates
    // are both written in every mode, and the flag below tells variable mode apart.
    const float quality = static_cast<float>(SliderPos(IDC_OGG_VBR_QUALITY)) / 100.0f;
    std::memcpy(m_pParams + ogg_block::kQuality, &quality, 4);
    Put(m_pParams, ogg_block::kVbrFlag, m_nMode == 2 ? 1 : 0);
  }
  Finish(IDOK);
}

BOOL COggVorbisOptionsDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
  const UINT id = LOWORD(wParam), code = HIWORD(wParam);
  if (m_bUpdating) return CEncoderTypeDlg::OnCommand(wParam, lParam);
  switch (id) {
    case IDC_OGG_CBR:
    case IDC_OGG_ABR:
    case IDC_OGG_VBR:
      if (code == BN_CLICKED) {
        // Takes over the lists before the mode changes, because ApplyMode shows them again from
        // the indices.
        ReadIndices();
        m_nMode = id == IDC_OGG_CBR ? 0 : id == IDC_OGG_ABR ? 1 : 2;
        ApplyMode();
      }
      return TRUE;
    case IDC_LEAD_BITRATE:
    case IDC_MIN_BITRATE:
    case IDC_MAX_BITRATE:
      if (code == CBN_SELENDOK) {
        ReadIndices();
        // In constant mode the limits follow the nominal rate. In the other modes a limit that no
        // longer fits the new choice is dropped.
        if (m_nMode == 0) m_nMinimum = m_nMaximum = m_nNominal;
        else Correct();
        ShowIndices();
      }
      return TRUE;
    case IDC_RESET_ENCOPT:
      if (code == BN_CLICKED) {
        CEncsSetProc::Reset(eEncOggVorbis);
        BYTE block[ogg_block::kSize] = {};
        COggVorbisEncoder::InitDefaults(block);
        FromBlock(block);
        // Reset sets the quality to 0 whatever the default block contains. The slider and its
        // number are set here because ApplyMode refreshes just the lists and radio buttons.
        m_nQuality = 0;
        ::SendMessageW(Item(IDC_OGG_VBR_QUALITY), TBM_SETPOS, TRUE, 0);
        ::SetWindowTextW(Item(IDC_OGG_QUALITY_VALUE), L"0");
        ApplyMode();
      }
      return TRUE;
    default:
      return CEncoderTypeDlg::OnCommand(wParam, lParam);
  }
}

LRESULT COggVorbisOptionsDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // A trackbar sends WM_HSCROLL to its parent with its own handle in lParam. The number beside the
  // slider follows while it is dragged, and the message still goes on to the base class.
  if (message == WM_HSCROLL && reinterpret_cast<HWND>(lParam) == Item(IDC_OGG_VBR_QUALITY)) {
    wchar_t text[16];
    // Asks the control for its position, since wParam carries one just for some of the scroll
    // codes.
    std::swprintf(text, 16, L"%d", SliderPos(IDC_OGG_VBR_QUALITY));
    ::SetWindowTextW(Item(IDC_OGG_QUALITY_VALUE), text);
  }
  return CEncoderTypeDlg::WindowProc(message, wParam, lParam);
}

// ---- Windows Media -------------------------------------------------------------------------

void SetWmaFormatSource(WmaFormatSource source) { g_wmaFormats = source; }

CMSAudioOptionsDlg::CMSAudioOptionsDlg(BYTE* params, std::vector<WmaFormatEntry> formats, CWnd* parent)
    : CEncoderTypeDlg(IDD, parent), m_pParams(params), m_formats(std::move(formats)) {
  SetHelpTopic(L"WMA_EncoderSettings");
}

BOOL CMSAudioOptionsDlg::OnInitDialog() {
  COVJorvoDialog::OnInitDialog();
  wchar_t text[64];
  for (size_t i = 0; i < m_formats.size(); ++i) {
    // The position in m_formats becomes the entry's data, so a choice leads back to the whole
    // format. Several formats can share a bit rate, which alone would not identify one.
    const WmaFormatEntry& f = m_formats[i];
    std::swprintf(text, 64, L"%d kBit, %d Hz, %ls", f.bitRate / 1000, f.sampleRate, f.channels == 2 ? L"stereo" : L"mono");
    AddEntry(IDC_MSAUDIO_RATES, text, static_cast<int>(i));
  }
  // CB_ADDSTRING keeps the list's order (the box is not sorted).
  if (m_pParams != nullptr) {
    // This block starts with the sample rate at offset 0, followed by the bit rate at 4 and the
    // channel count at 8.
    const int rate = Get(m_pParams, 4), sampleRate = Get(m_pParams, 0), channels = Get(m_pParams, 8);
    for (size_t i = 0; i < m_formats.size(); ++i) {
      const WmaFormatEntry& f = m_formats[i];
      // Bit rates are compared in whole kBit, so a stored 128000 finds a format of 128016. Sample
      // rate and channels must match exactly.
      if (f.bitRate / 1000 == rate / 1000 && f.sampleRate == sampleRate && f.channels == channels) {
        SelectIndex(IDC_MSAUDIO_RATES, static_cast<int>(i));
        // The matching format's exact numbers replace the stored ones as soon as the dialog opens,
        // before OK is pressed.
        Put(m_pParams, 0, f.sampleRate);
        Put(m_pParams, 4, f.bitRate);
        Put(m_pParams, 8, f.channels);
        break;
      }
    }
  }
  return TRUE;
}

void CMSAudioOptionsDlg::OnOK() {
  // With an empty list there is nothing to take: the settings stay.
  if (!m_formats.empty() && m_pParams != nullptr) {
    int index = SelectedData(IDC_MSAUDIO_RATES);
    // Without a valid selection the last format of the list is taken. The check for an empty list
    // above keeps this index from becoming -1.
    if (index < 0 || static_cast<size_t>(index) >= m_formats.size()) index = static_cast<int>(m_formats.size()) - 1;
    const WmaFormatEntry& f = m_formats[static_cast<size_t>(index)];
    Put(m_pParams, 0, f.sampleRate);
    Put(m_pParams, 4, f.bitRate);
    Put(m_pParams, 8, f.channels);
  }
  Finish(IDOK);
}

BOOL CMSAudioOptionsDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
  if (LOWORD(wParam) == IDC_RESET_ENCOPT && HIWORD(wParam) == BN_CLICKED) {
    CEncsSetProc::Reset(eEncWma);
    // The defaults: the first format of 128 kbit/s.
    for (size_t i = 0; i < m_formats.size(); ++i)
      if (m_formats[i].bitRate / 1000 == 128) {
        // Moves the selection and leaves the block alone until OK. If no format has 128 kBit, the
        // current selection stays.
        SelectIndex(IDC_MSAUDIO_RATES, static_cast<int>(i));
        break;
      }
    return TRUE;
  }
  return CEncoderTypeDlg::OnCommand(wParam, lParam);
}

// ---- the dispatch --------------------------------------------------------------------------

namespace {
// The Fraunhofer block's rate mode.
constexpr int kFraunhoferRateMode = 12;
}  // namespace

// The caller owns the returned dialog and must delete it. A type without an options dialog gives
// null.
CEncoderTypeDlg* CreateEncoderTypeDialog(int type, BYTE* params, CWnd* parent) {
  switch (type) {
    case eEncLame: return new CLameOptionsDlg(params, parent);
    case eEncGogo: return new CGogoOptionsDlg(params, parent);
    case eEncFlac: return new CFlacEncoderDlg(params, parent);
    case eEncOggVorbis: return new COggVorbisOptionsDlg(params, parent);
    // This dialog receives the mode as a number instead of the block, so whoever creates it has to
    // store the result. Without a block it starts at constant bit rate.
    case eEncFraunhofer: return new CFraunhofer2009EncOptionsDlg(params != nullptr ? Get(params, kFraunhoferRateMode) : 0, parent);
    case eEncWma: {
      // Loaded once into a local variable, so the pointer tested is the pointer called even if
      // another thread replaces the source. The list is fetched anew for each dialog.
      WmaFormatSource source = g_wmaFormats.load();
      return new CMSAudioOptionsDlg(params, source != nullptr ? source() : std::vector<WmaFormatEntry>(), parent);
    }
    default: return nullptr;
  }
}

// The return value says whether the type has a dialog, not whether the user agreed; that is
// reported through confirmed. When it returns false, confirmed is not written.
bool ShowEncoderTypeOptions(CWnd* parent, EncoderSettings& settings, bool* confirmed) {
  CEncoderTypeDlg* dialog = CreateEncoderTypeDialog(settings.type, settings.params, parent);
  if (dialog == nullptr) return false;
  const bool ok = dialog->Run();
  // The other dialogs write to the block themselves in OnOK. This mode has to be fetched before
  // the dialog is deleted, and the cast relies on the factory creating exactly this class for the
  // type.
  if (ok && settings.type == eEncFraunhofer)
    Put(settings.params, kFraunhoferRateMode, static_cast<CFraunhofer2009EncOptionsDlg*>(dialog)->GetMode());
  delete dialog;
  if (confirmed != nullptr) *confirmed = ok;
  return true;
}
