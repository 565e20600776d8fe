/*
 * Lets the user choose an ACM codec and format for a source format held in a parameter block. The
 * constructor opens the installed drivers, FillCodecs lists the format tags that can be reached,
 * and FillFormats lists the formats of the chosen one. The enumeration callbacks get the dialog
 * through their instance argument and read the driver and the PCM flag from its members, so these
 * must be set before each enumeration. OnOK writes the driver's number and the format into the
 * block; the two line numbers are kept through CEncsSetProc for the next opening.
 */
#include "conversion/dialogs/ACMCodecDlg.h"

#include <cstring>
#include <mutex>

#include "conversion/AudioEncoder.h"
#include "conversion/EncsSetProc.h"
#include "foundation/TextCase.h"
#include "platform/win32/controls/Controls.h"
#include "platform/win32/dialogs/Dialogs.h"
#include "platform/win32/resources/ResourceBuilders.h"
#include "platform/win32/resources/Resources.h"
#include "platform/win32/user/Messages.h"

namespace res = sonvera::win32::res;

namespace {

using D = CACMCodecDlg;
// The room for one format with its extra bytes, used for the enumeration buffers and for copies to
// and from the block, which must therefore hold that many bytes at its destination format.
constexpr size_t kFormatRoom = 274;
constexpr const wchar_t* kUncompressed = L"Unkomprimiert";

// Neither the combo box nor the list box asks for sorting. The codec lines must stay in the order
// in which they were added, because m_LineDrivers and m_LineTags are indexed by them.
std::vector<BYTE> Template() {
  res::Dialog d;
  d.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
  d.cx = 260;
  d.cy = 214;
  d.title = L"ACM-/Wave-Optionen";
  d.font = res::DialogFont{8, L"MS Shell Dlg", 0, 0, 1};
  d.items.push_back(res::GroupBox(L"", D::IDC_FRAME, 7, 4, 246, 84));
  d.items.push_back(res::LText(L"Codec:", D::IDC_LBL_CODEC, 14, 17, 40, 10));
  d.items.push_back(res::ComboBox(D::IDC_CODEC_COMBO, 60, 15, 186, 140, CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP));
  d.items.push_back(res::LText(L"", D::IDC_NAME, 60, 32, 186, 30));
  d.items.push_back(res::LText(L"Beschreibung:", D::IDC_LBL_DESCR, 14, 66, 52, 10));
  d.items.push_back(res::LText(L"", D::IDC_INFO, 68, 66, 178, 18));
  d.items.push_back(res::LText(L"Format:", D::IDC_FRAME_FORMAT, 7, 94, 60, 10));
  d.items.push_back(
      res::ListBox(D::IDC_FORMAT_LIST, 7, 106, 246, 82, LBS_NOTIFY | WS_VSCROLL | WS_BORDER | WS_TABSTOP));
  d.items.push_back(res::PushButton(L"Zur\u00fccksetzen", D::IDC_RESET_ENCOPT, 7, 193, 60, 14, WS_TABSTOP));
  d.items.push_back(res::DefPushButton(L"OK", IDOK, 147, 193, 50, 14, WS_TABSTOP));
  d.items.push_back(res::PushButton(L"Abbrechen", IDCANCEL, 203, 193, 50, 14, WS_TABSTOP));
  return res::BuildDialogTemplate(d);
}


// A driver that does not open is left out, and TRUE lets the enumeration go on. Positions in
// m_Drivers thus count opened drivers only; the handles stay open until the destructor.
BOOL CALLBACK CollectDriver(HACMDRIVERID id, DWORD_PTR instance, DWORD) {
  auto* dialog = reinterpret_cast<D*>(instance);
  HACMDRIVER handle = nullptr;
  if (acmDriverOpen(&handle, id, 0) == MMSYSERR_NOERROR) dialog->m_Drivers.push_back({id, handle});
  return TRUE;
}

// Counts the formats that the source can reach, for CollectTag. Tag 1 is PCM, which is skipped
// unless the current pass includes it.
BOOL CALLBACK CountFormat(HACMDRIVERID, LPACMFORMATDETAILSW details, DWORD_PTR instance, DWORD) {
  auto* dialog = reinterpret_cast<D*>(instance);
  if (details->pwfx->wFormatTag == 1 && !dialog->m_bIncludePcm) return TRUE;
  if (dialog->Reachable(details->pwfx)) ++dialog->m_nUsableFormats;
  return TRUE;
}

// The lines the codec list gets: one per format tag with a format the
// source reaches.
struct CTagLines {
  D* dialog;
  std::vector<std::pair<DWORD, std::wstring>> tags;
};
// Runs a second enumeration inside the first: for each tag it counts the reachable formats of the
// same driver and keeps the tag only if there is at least one. This way the codec list gets no
// line whose format list would be empty.
BOOL CALLBACK CollectTag(HACMDRIVERID, LPACMFORMATTAGDETAILSW details, DWORD_PTR instance, DWORD) {
  auto* lines = reinterpret_cast<CTagLines*>(instance);
  D* dialog = lines->dialog;
  if (details->dwFormatTag == 1 && !dialog->m_bIncludePcm) return TRUE;
  std::vector<BYTE> buffer(kFormatRoom, 0);
  ACMFORMATDETAILSW fd{};
  fd.cbStruct = sizeof fd;
  fd.dwFormatTag = details->dwFormatTag;
  fd.pwfx = reinterpret_cast<LPWAVEFORMATEX>(buffer.data());
  fd.cbwfx = DWORD(buffer.size());
  // ACM_FORMATENUMF_WFORMATTAG limits the enumeration to the tag in this structure, which has to
  // agree with dwFormatTag.
  fd.pwfx->wFormatTag = WORD(details->dwFormatTag);
  // The counter is shared by all tags, so it has to start from 0 for each.
  dialog->m_nUsableFormats = 0;
  acmFormatEnumW(dialog->m_hEnumDriver, &fd, &CountFormat, reinterpret_cast<DWORD_PTR>(dialog), ACM_FORMATENUMF_WFORMATTAG);
  if (dialog->m_nUsableFormats > 0) lines->tags.emplace_back(details->dwFormatTag, details->szFormatTag);
  return TRUE;
}

// The format list of one codec line.
struct CFormatLines {
  D* dialog;
  struct SLine {
    std::wstring text;
    DWORD index;
    bool direct;
  };
  std::vector<SLine> lines;
};
// Collects the reachable formats and notes which of them the driver converts from the source
// format in one step. FillFormats prefers the first of those as its selection.
BOOL CALLBACK CollectFormat(HACMDRIVERID, LPACMFORMATDETAILSW details, DWORD_PTR instance, DWORD) {
  auto* list = reinterpret_cast<CFormatLines*>(instance);
  D* dialog = list->dialog;
  if (details->pwfx->wFormatTag == 1 && !dialog->m_bIncludePcm) return TRUE;
  if (!dialog->Reachable(details->pwfx)) return TRUE;
  HACMSTREAM stream = nullptr;
  // With ACM_STREAMOPENF_QUERY the driver only answers whether it could convert; no stream is
  // opened, so there is none to close.
  const bool direct = acmStreamOpen(&stream, dialog->m_hEnumDriver, dialog->SourceFormat(), details->pwfx, nullptr, 0,
                                    0, ACM_STREAMOPENF_QUERY) == MMSYSERR_NOERROR;
  list->lines.push_back({details->szFormat, details->dwFormatIndex, direct});
  return TRUE;
}

}  // namespace

void CACMCodecDlg::RegisterResources() {
  static std::once_flag once;
  std::call_once(once, [] { sonvera::win32::RegisterResource(nullptr, RT_DIALOG, MAKEINTRESOURCEW(IDD), 0, Template()); });
}

CACMCodecDlg::CACMCodecDlg(BYTE* params, CWnd* parent) : CJorvoDlg(IDD, parent), m_pParams(params) {
  RegisterResources();
  SetHelpTopicName(L"CodecACM");
  // The flag also brings in drivers that are disabled.
  acmDriverEnum(&CollectDriver, reinterpret_cast<DWORD_PTR>(this), ACM_DRIVERENUMF_DISABLED);
  // The block names drivers by their place in the enumeration (1-based):
  // its fields are 32 bits wide, a handle here is not.
  for (size_t i = 0; i < m_Drivers.size(); ++i) {
    ACMDRIVERDETAILSW details{};
    details.cbStruct = sizeof details;
    if (acmDriverDetailsW(m_Drivers[i].id, &details, 0) == MMSYSERR_NOERROR &&
        sonvera::text::EqualsNoCase(details.szShortName, L"MS-PCM") && m_pParams != nullptr) {
      // The number is the place plus one, so the first driver is 1 and 0 stays free to mean no
      // driver, as OnOK uses it.
      const int32_t token = int32_t(i + 1);
      std::memcpy(m_pParams + (conversion::acm_block::kPcmDriver - 4), &token, 4);
    }
  }
  // The working copy starts as the block's present destination format. FillFormats replaces it for
  // the uncompressed line, and OnOK copies it back for that line only.
  if (m_pParams != nullptr)
    m_Working.assign(DestinationFormat(), DestinationFormat() + kFormatRoom);
}

CACMCodecDlg::~CACMCodecDlg() {
  // The window goes first, while the driver handles that its message handlers use are still open.
  if (GetSafeHwnd() != nullptr) DestroyWindow();
  // The encoder opens its stream without a particular driver: none stays
  // open for it.
  for (const SDriver& d : m_Drivers) acmDriverClose(d.handle, 0);
}

// The offset counts from the start of the record, and the parameter block begins 4 bytes into it.
WAVEFORMATEX* CACMCodecDlg::SourceFormat() const {
  return reinterpret_cast<WAVEFORMATEX*>(m_pParams + (conversion::acm_block::kSourceFormat - 4));
}
BYTE* CACMCodecDlg::DestinationFormat() const { return m_pParams + (conversion::acm_block::kDestinationFormat - 4); }

// Asks the driver for a format with the source's tag that suits the candidate, then whether it
// converts from that one. The source's rate and channels play no part, so a candidate can pass
// that would first need the source resampled; the direct test in CollectFormat covers the source
// itself. m_hEnumDriver must be set by the caller.
bool CACMCodecDlg::Reachable(WAVEFORMATEX* candidate) const {
  WAVEFORMATEX pcm{};
  pcm.wFormatTag = SourceFormat()->wFormatTag;
  if (acmFormatSuggest(m_hEnumDriver, candidate, &pcm, sizeof pcm, ACM_FORMATSUGGESTF_WFORMATTAG) != MMSYSERR_NOERROR)
    return false;
  HACMSTREAM stream = nullptr;
  return acmStreamOpen(&stream, m_hEnumDriver, &pcm, candidate, nullptr, 0, 0, ACM_STREAMOPENF_QUERY) ==
         MMSYSERR_NOERROR;
}

HWND CACMCodecDlg::Item(UINT id) const {
  return GetSafeHwnd() != nullptr ? ::GetDlgItem(GetSafeHwnd(), int(id)) : nullptr;
}

void CACMCodecDlg::FillCodecs() {
  HWND combo = Item(IDC_CODEC_COMBO);
  if (combo == nullptr) return;
  ::SendMessageW(combo, CB_RESETCONTENT, 0, 0);
  ::SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(kUncompressed));
  m_LineDrivers.clear();
  m_LineTags.clear();
  for (size_t i = 0; i < m_Drivers.size(); ++i) {
    m_hEnumDriver = m_Drivers[i].handle;
    m_nEnumDriver = i;
    CTagLines lines{this, {}};
    // The first pass leaves PCM out. A driver that yields a tag there never gets the second pass,
    // so its PCM formats are not offered.
    for (bool pcm : {false, true}) {
      m_bIncludePcm = pcm;
      ACMFORMATTAGDETAILSW details{};
      details.cbStruct = sizeof details;
      acmFormatTagEnumW(m_hEnumDriver, &details, &CollectTag, reinterpret_cast<DWORD_PTR>(&lines), 0);
      // A driver that offers nothing else is asked once more with PCM.
      if (!lines.tags.empty()) break;
    }
    for (const auto& [tag, name] : lines.tags) {
      ::SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
      m_LineDrivers.push_back(i);
      m_LineTags.push_back(tag);
    }
  }
  // Driver and flag are only valid during an enumeration and are cleared after it.
  m_hEnumDriver = nullptr;
  m_bIncludePcm = false;
}

void CACMCodecDlg::AddFormatLine(const wchar_t* text, DWORD index, bool selectIt) {
  HWND list = Item(IDC_FORMAT_LIST);
  if (list == nullptr) return;
  const LRESULT at = ::SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
  ::SendMessageW(list, LB_SETITEMDATA, WPARAM(at), LPARAM(index));
  if (selectIt) ::SendMessageW(list, LB_SETCURSEL, WPARAM(at), 0);
}

void CACMCodecDlg::FillFormats(int line, bool reset) {
  HWND list = Item(IDC_FORMAT_LIST);
  if (list == nullptr) return;
  ::SendMessageW(list, LB_RESETCONTENT, 0, 0);
  m_bFormatSelected = false;
  // Covers the uncompressed line, a missing selection (-1) and a line beyond the codecs; all of
  // them show the source's own format.
  if (line <= 0 || size_t(line) > m_LineDrivers.size()) {
    const WAVEFORMATEX* source = SourceFormat();
    if (reset) {
      std::fill(m_Working.begin(), m_Working.end(), BYTE(0));
      // Copies just the 18 bytes of a WAVEFORMATEX into a cleared buffer and sets the extra size
      // to 0, so nothing of an earlier, longer format remains behind it.
      std::memcpy(m_Working.data(), source, 18);
      reinterpret_cast<WAVEFORMATEX*>(m_Working.data())->cbSize = 0;
    }
    ::SetWindowTextW(Item(IDC_NAME), L"");
    ::SetWindowTextW(Item(IDC_INFO), L"");
    CString text;
    text.Format(L"%d Hz; %d Bit; %s", int(source->nSamplesPerSec), int(source->wBitsPerSample),
                source->nChannels == 1 ? L"Mono" : L"Stereo");
    AddFormatLine(text, 0, true);
    return;
  }
  const SDriver& driver = m_Drivers[m_LineDrivers[size_t(line - 1)]];
  const DWORD tag = m_LineTags[size_t(line - 1)];
  m_hEnumDriver = driver.handle;
  CFormatLines formats{this, {}};
  // Uses the same two passes as FillCodecs, so a driver listed for PCM alone also gets its formats
  // here.
  for (bool pcm : {false, true}) {
    m_bIncludePcm = pcm;
    // The candidates are enumerated into a buffer of the dialog's own: the
    // block changes only on OK.
    std::vector<BYTE> buffer(kFormatRoom, 0);
    ACMFORMATDETAILSW fd{};
    fd.cbStruct = sizeof fd;
    fd.dwFormatTag = tag;
    fd.pwfx = reinterpret_cast<LPWAVEFORMATEX>(buffer.data());
    fd.cbwfx = DWORD(buffer.size());
    fd.pwfx->wFormatTag = WORD(tag);
    acmFormatEnumW(m_hEnumDriver, &fd, &CollectFormat, reinterpret_cast<DWORD_PTR>(&formats),
                   ACM_FORMATENUMF_WFORMATTAG);
    if (!formats.lines.empty()) break;
  }
  m_hEnumDriver = nullptr;
  m_bIncludePcm = false;
  for (const auto& f : formats.lines) {
    // Only the first direct format is selected while the lines are added; if none is direct, the
    // first line is taken below.
    const bool selectIt = f.direct && !m_bFormatSelected;
    if (selectIt) m_bFormatSelected = true;
    AddFormatLine(f.text.c_str(), f.index, selectIt);
  }
  if (!m_bFormatSelected && !formats.lines.empty()) ::SendMessageW(list, LB_SETCURSEL, 0, 0);

  ACMDRIVERDETAILSW details{};
  details.cbStruct = sizeof details;
  if (acmDriverDetailsW(driver.id, &details, 0) == MMSYSERR_NOERROR) {
    CString name;
    const DWORD v = details.vdwDriver;
    // The version packs major and minor into the top two bytes and the build into the lower 16
    // bits: 0x04010002 reads "4.01.002".
    name.Format(L"%s\nVersion %d.%02d.%03d\n\n%s", details.szLongName, int(v >> 24), int((v >> 16) & 0xFF),
                int(v & 0xFFFF), details.szCopyright);
    ::SetWindowTextW(Item(IDC_NAME), name);
    ::SetWindowTextW(Item(IDC_INFO), details.szFeatures);
  }
}

BOOL CACMCodecDlg::OnInitDialog() {
  CJorvoDlg::OnInitDialog();
  FillCodecs();
  HWND combo = Item(IDC_CODEC_COMBO);
  int32_t pair[2];
  CEncsSetProc::GetAcmPair(pair);
  const LRESULT count = combo != nullptr ? ::SendMessageW(combo, CB_GETCOUNT, 0, 0) : 0;
  if (pair[0] < 0 || pair[0] >= count) {
    const LRESULT current = combo != nullptr ? ::SendMessageW(combo, CB_GETCURSEL, 0, 0) : -1;
    pair[0] = current >= 0 ? int32_t(current) : 0;
    CEncsSetProc::SetAcmPair(pair);
  }
  if (combo != nullptr) ::SendMessageW(combo, CB_SETCURSEL, WPARAM(pair[0]), 0);
  // The formats must be filled before the remembered format line is applied, as filling empties
  // the list and makes its own selection. That selection stands if the remembered line is out of
  // range.
  FillFormats(pair[0], true);
  HWND list = Item(IDC_FORMAT_LIST);
  if (list != nullptr && pair[1] >= 0 && pair[1] < ::SendMessageW(list, LB_GETCOUNT, 0, 0))
    ::SendMessageW(list, LB_SETCURSEL, WPARAM(pair[1]), 0);
  return TRUE;
}

// Goes back to the uncompressed line. CB_SETCURSEL sent from code raises no CBN_SELCHANGE, so the
// format list has to be filled here explicitly.
void CACMCodecDlg::OnReset() {
  HWND combo = Item(IDC_CODEC_COMBO);
  if (combo == nullptr || ::SendMessageW(combo, CB_GETCOUNT, 0, 0) <= 0) return;
  const int32_t pair[2] = {0, 0};
  CEncsSetProc::SetAcmPair(pair);
  ::SendMessageW(combo, CB_SETCURSEL, 0, 0);
  FillFormats(0, true);
  if (HWND list = Item(IDC_FORMAT_LIST)) ::SendMessageW(list, LB_SETCURSEL, 0, 0);
}

void CACMCodecDlg::Finish(int result) {
  m_nResult = result;
  // Outside a modal run only the result is recorded.
  if (IsRunningModally()) EndDialog(result);
}

void CACMCodecDlg::OnOK() {
  HWND combo = Item(IDC_CODEC_COMBO);
  HWND list = Item(IDC_FORMAT_LIST);
  const int line = combo != nullptr ? int(::SendMessageW(combo, CB_GETCURSEL, 0, 0)) : 0;
  const int formatLine = list != nullptr ? int(::SendMessageW(list, LB_GETCURSEL, 0, 0)) : -1;
  const int32_t pair[2] = {line, formatLine};
  // The pair holds line numbers and not driver numbers, since OnInitDialog uses it to restore the
  // two selections.
  CEncsSetProc::SetAcmPair(pair);
  const int32_t none = 0;
  // Clears the driver first, so the block names none for the uncompressed line or when the format
  // cannot be fetched; in the latter case the destination format also stays as it was.
  std::memcpy(m_pParams + (conversion::acm_block::kDriver - 4), &none, 4);
  if (line > 0 && size_t(line) <= m_LineDrivers.size() && formatLine >= 0) {
    const size_t driver = m_LineDrivers[size_t(line - 1)];
    std::vector<BYTE> buffer(kFormatRoom, 0);
    ACMFORMATDETAILSW fd{};
    fd.cbStruct = sizeof fd;
    fd.dwFormatIndex = DWORD(::SendMessageW(list, LB_GETITEMDATA, WPARAM(formatLine), 0));
    fd.dwFormatTag = m_LineTags[size_t(line - 1)];
    fd.pwfx = reinterpret_cast<LPWAVEFORMATEX>(buffer.data());
    fd.cbwfx = DWORD(buffer.size());
    // The list keeps only the index, so the full format with its extra bytes is fetched from the
    // driver again. It goes through a local buffer, and the block changes only if the call
    // succeeds.
    if (acmFormatDetailsW(m_Drivers[driver].handle, &fd, ACM_FORMATDETAILSF_INDEX) == MMSYSERR_NOERROR) {
      const int32_t token = int32_t(driver + 1);
      std::memcpy(m_pParams + (conversion::acm_block::kDriver - 4), &token, 4);
      std::memcpy(DestinationFormat(), buffer.data(), kFormatRoom);
      // The block's own rate is the settings dialog's, from its list.
      conversion::AcmSetBitrate(int(fd.pwfx->nAvgBytesPerSec * 8), nullptr);
    }
  } else if (line == 0) {
    // Uncompressed: the source's format, as the list showed it.
    std::memcpy(DestinationFormat(), m_Working.data(), kFormatRoom);
  }
  Finish(IDOK);
}

void CACMCodecDlg::OnCancel() { Finish(IDCANCEL); }

BOOL CACMCodecDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
  const UINT id = LOWORD(wParam);
  const UINT code = HIWORD(wParam);
  if (id == IDC_CODEC_COMBO) {
    // Both notifications rebuild the format list, since its lines and their item data belong to
    // one driver and tag only.
    if (code == CBN_SELCHANGE || code == CBN_SELENDOK) {
      const LRESULT line = ::SendMessageW(Item(IDC_CODEC_COMBO), CB_GETCURSEL, 0, 0);
      FillFormats(int(line), true);
    }
    // The combo box's other notifications end here too and do not reach the base class.
    return TRUE;
  }
  if (id == IDC_RESET_ENCOPT && code == BN_CLICKED) {
    OnReset();
    return TRUE;
  }
  return CJorvoDlg::OnCommand(wParam, lParam);
}
