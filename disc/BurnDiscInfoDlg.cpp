/*
 * Reads the disc in a chosen recorder and shows its data as text in a modal dialog whose template
 * is built in memory. Opening the dialog, a choice in the recorder list, the reload button and a
 * media change lead to RefreshDiscInfo, which asks the burning support's recorder first, fills
 * gaps from the audio-CD support and turns the result into texts. The index of the recorder shown
 * is kept so that device messages can be matched to its drive letter. The template must be
 * registered before the dialog runs, which the constructor sees to.
 */
#include "disc/BurnDiscInfoDlg.h"

#include <cstdio>
#include <cwchar>
#include <cwctype>
#include <iterator>
#include <mutex>
#include <utility>

#include "appgui/InformationDlg.h"
#include "disc/BurnMessages.h"
#include "disc/BurnSupport.h"
#include "platform/win32/dialogs/Dialogs.h"
#include "platform/win32/resources/ResourceBuilders.h"
#include "platform/win32/resources/Resources.h"

namespace res = sonvera::win32::res;

namespace {

// Each constructor call comes here, but call_once builds and registers the template once per
// process, even when two threads open the dialog together.
void RegisterTemplate() {
  static std::once_flag once;
  std::call_once(once, [] {
    constexpr auto& Item = res::ChildControl;
    constexpr DWORD kText = SS_LEFT | SS_NOPREFIX | WS_VISIBLE;
    constexpr DWORD kButton = BS_PUSHBUTTON | WS_TABSTOP | WS_VISIBLE;
    using D = CBurnDiscInfoDlg;
    res::Dialog d;
    d.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
    d.cx = 260;
    d.cy = 184;
    d.title = L"Disc-Informationen";
    d.font = res::DialogFont{8, L"MS Shell Dlg", 0, 0, 1};
    d.items = {
        Item(0xFFFF, L"Static", L"Recorder:", kText, 7, 9, 60, 10),
        Item(D::IDC_RECORDER, L"ComboBox", L"", CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP | WS_VISIBLE, 70, 7, 183, 80),
        Item(0xFFFF, L"Static", L"Disc:", kText, 7, 28, 60, 10),
        Item(D::IDC_SUMMARY, L"Static", L"", kText, 70, 28, 183, 10),
    };
    const std::pair<UINT, const wchar_t*> rows[] = {
        {D::IDC_MEDIUM, L"Medium:"},          {D::IDC_DISCTYPE, L"Disctyp:"},   {D::IDC_FINALISATION, L"Finalisierung:"},
        {D::IDC_CAPACITY, L"Kapazit\u00e4t:"}, {D::IDC_FREE, L"Freier Platz:"}, {D::IDC_FIRSTTRACK, L"Erster Track:"},
        {D::IDC_LASTTRACK, L"Letzter Track:"}, {D::IDC_SESSIONS, L"Sessions:"},
    };
    // Eight rows, 13 units apart from 44, put the last one at 44 + 7 * 13 = 135, so it ends at
    // 145, above the buttons at 163. One more row would still fit (148 to 158); a second would run
    // into the buttons.
    short y = 44;
    for (const auto& [id, label] : rows) {
      d.items.push_back(Item(0xFFFF, L"Static", label, kText, 7, y, 60, 10));
      d.items.push_back(Item(id, L"Static", L"", kText, 70, y, 183, 10));
      y = static_cast<short>(y + 13);
    }
    d.items.push_back(Item(D::IDC_RELOAD, L"Button", L"Neu laden", kButton, 132, 163, 58, 14));
    d.items.push_back(Item(IDOK, L"Button", L"Beenden", kButton | BS_DEFPUSHBUTTON, 195, 163, 58, 14));
    sonvera::win32::RegisterResource(nullptr, RT_DIALOG, MAKEINTRESOURCEW(D::IDD), 0, res::BuildDialogTemplate(d));
  });
}

const wchar_t* MediumName(std::uint32_t type) {
  switch (type) {
    case 1: return L"CD-ROM";
    case 2: return L"CD-R";
    case 3: return L"CD-RW";
    case 4: return L"DVD-ROM";
    case 5: return L"DVD-R";
    case 6:
    case 7: return L"DVD-RW";
    case 8: return L"DVD+R";
    case 9: return L"DVD+RW";
    default: return L"Kein Rohling";
  }
}

std::wstring Megabytes(std::uint64_t bytes) {
  wchar_t out[64];
  // A megabyte is 1048576 bytes here: 737280000 bytes give "703.1 MB". Even the largest 64-bit
  // count has only 14 digits before the point, so 64 characters are enough.
  std::swprintf(out, std::size(out), L"%.1f MB", static_cast<double>(bytes) / 1048576.0);
  return out;
}

// "%.1f MB", on a CD followed by the audio time its sectors hold.
std::wstring SizeText(std::uint64_t bytes, std::uint32_t sectors, std::uint32_t medium) {
  std::wstring text = Megabytes(bytes);
  // Types 1 to 3 are the CDs. The time comes from the sectors and not from the bytes, because a CD
  // plays 75 sectors a second whatever they hold as data: 360000 sectors are 4800 seconds, or 80
  // minutes.
  if (medium >= 1 && medium <= 3 && bytes > 0) {
    text += L" (entspricht " + FormatCdFrames(sectors) + L" min Audio)";
  }
  return text;
}

void ShowWarning(CWnd* owner, const wchar_t* text) {
  CBaseInformationDlg<>::ShowFromAnyThread(text, 0, MB_OK | MB_ICONWARNING, -1, owner, nullptr);
}

}  // namespace

bool MergeDiscInfo(BurnDiscInfo* record, const BurnDiscInfo* other) {
  if (record == nullptr || other == nullptr) return false;
  // Zero stands for "not filled in", so a value the first source has read wins over the second.
  // The lambda is generic because the fields are 8, 32 and 64 bits wide.
  const auto take = [](auto& field, auto value) {
    if (field == 0) field = value;
  };
  take(record->mediumType, other->mediumType);
  take(record->discType, other->discType);
  take(record->finalisation, other->finalisation);
  take(record->capacityBytes, other->capacityBytes);
  take(record->capacitySectors, other->capacitySectors);
  take(record->freeBytes, other->freeBytes);
  take(record->freeSectors, other->freeSectors);
  take(record->firstTrack, other->firstTrack);
  take(record->lastTrack, other->lastTrack);
  take(record->sessions, other->sessions);
  return true;
}

bool ReadRecorderDisc(const CdRecorderRecord& recorder, BurnDiscInfo& info, std::wstring& summary) {
  // Both results are reset before the first return, so a caller that gets false doesn't keep the
  // data of an earlier disc.
  info = BurnDiscInfo{};
  summary.clear();
  const CdRecorderConfig& c = recorder.config;
  // The image recorder holds a CD-R; a disc of no room and no tracks is
  // no disc at all.
  if (c.roomFrames == 0 && c.lastTrack == 0) return false;
  info.mediumType = 2;
  // The recorder's numbering is translated into that of BurnDiscInfo: its 2 becomes 4, "Multi
  // Session". A number not listed becomes 0, which shows as an empty text.
  switch (c.discType) {
    case 0: info.discType = 1; break;
    case 1: info.discType = 2; break;
    case 2: info.discType = 4; break;
    default: info.discType = 0; break;
  }
  info.finalisation = c.closed ? 1 : 0;
  // A closed or write-protected disc has nothing free, whatever room the recorder reports.
  const std::uint32_t free = c.closed || !c.writable ? 0 : c.roomFrames;
  // The capacity is what is written plus what is left.
  info.capacitySectors = c.roomFrames;
  // The count is widened before it is multiplied; a 32-bit product would overflow from 2097152
  // sectors on.
  info.capacityBytes = std::uint64_t(info.capacitySectors) * 2048;
  info.freeSectors = free;
  info.freeBytes = std::uint64_t(free) * 2048;
  info.firstTrack = c.firstTrack;
  info.lastTrack = c.lastTrack;
  // Both ends count: sessions 1 to 3 give 3. Without a track there is no session to count.
  info.sessions = static_cast<std::uint8_t>(c.lastTrack == 0 ? 0 : c.lastSession - c.firstSession + 1);
  const std::wstring medium = MediumName(info.mediumType);
  summary = c.discType == 0 ? medium + L": " + Megabytes(info.capacityBytes) + L" frei"
                            : medium + L": " + Megabytes(info.freeBytes) + L" von " + Megabytes(info.capacityBytes) +
                                  L" frei";
  return true;
}

BurnDiscInfoTexts MakeBurnDiscInfoTexts(const BurnDiscInfo& info) {
  static const wchar_t* const kDiscTypes[] = {L"",       L"Unbeschriebene Disc", L"Single Session",
                                              L"Multi Track", L"Multi Session",   L"Bridge",
                                              L"CD-I",   L"Audio-CD",            L"Multi Track/Bridge",
                                              L"XA"};
  static const wchar_t* const kFinalisations[] = {L"Nicht finalisiert", L"Finalisiert", L"Abgeschlossen"};
  BurnDiscInfoTexts t;
  t.medium = MediumName(info.mediumType);
  // Numbers beyond the table give an empty text instead of a read past its end. A default
  // BurnDiscInfo therefore shows "Kein Rohling", an empty disc type, "Nicht finalisiert", "0.0 MB"
  // twice and three zeros.
  t.discType = info.discType < std::size(kDiscTypes) ? kDiscTypes[info.discType] : L"";
  t.finalisation = info.finalisation < std::size(kFinalisations) ? kFinalisations[info.finalisation] : L"";
  t.capacity = SizeText(info.capacityBytes, info.capacitySectors, info.mediumType);
  t.free = SizeText(info.freeBytes, info.freeSectors, info.mediumType);
  t.firstTrack = std::to_wstring(info.firstTrack);
  t.lastTrack = std::to_wstring(info.lastTrack);
  t.sessions = std::to_wstring(info.sessions);
  return t;
}

CBurnDiscInfoDlg::CBurnDiscInfoDlg(CWnd* owner) : CBurnDiscInfoDlg(owner, LoadBurnSupportRecorders()) {}

CBurnDiscInfoDlg::CBurnDiscInfoDlg(CWnd* owner, std::vector<CdRecorderRecord> recorders)
    : CJorvoDlg(IDD, owner), m_pOwner(owner), m_recorders(std::move(recorders)) {
  RegisterTemplate();
  SetHelpTopicName(L"Burning_DiscInfo");
}

INT_PTR CBurnDiscInfoDlg::DoModal() {
  // Because an empty list ends here, OnInitDialog can count on recorder 0 being there.
  if (m_recorders.empty()) {
    ShowWarning(m_pOwner, L"Kein Brennerlaufwerk gefunden.");
    return IDCANCEL;
  }
  return CJorvoDlg::DoModal();
}

BOOL CBurnDiscInfoDlg::OnInitDialog() {
  CJorvoDlg::OnInitDialog();
  HWND self = GetSafeHwnd();
  HWND combo = ::GetDlgItem(self, IDC_RECORDER);
  FillRecorderCombo(combo, m_recorders);
  ::SendMessageW(combo, CB_SETCURSEL, 0, 0);
  // CB_SETCURSEL sends no notification to the dialog, so the first disc has to be read by an
  // explicit call.
  RefreshDiscInfo(0);
  return TRUE;
}

void CBurnDiscInfoDlg::RefreshDiscInfo(int index) {
  HWND self = GetSafeHwnd();
  if (index < 0 || index >= static_cast<int>(m_recorders.size())) return;
  // Set before the disc is read, so that WindowProc knows the drive letter even if the drive is
  // empty and a disc is put in later.
  m_nShown = index;
  ++m_nRefreshes;
  ::SetDlgItemTextW(self, IDC_SUMMARY, L"");
  // The burning support's recorder opens the chosen recorder's disc.
  BurnDiscInfo info;
  CBurnDvdSupport support([this] { return m_recorders; });
  const std::unique_ptr<CBurnRecorder> recorder = support.LoadSupport() == 0 ? support.CreateRecorder() : nullptr;
  // The steps depend on one another and stop at the first failure; the summary then stays empty,
  // as cleared above.
  if (recorder != nullptr && recorder->OpenDisc(index) && recorder->GetDiscInfo(info))
    ::SetDlgItemTextW(self, IDC_SUMMARY, recorder->GetDiscDescription().c_str());
  // The audio-CD burning support fills what the recorder left at 0.
  if (info.mediumType != 0) {
    BurnDiscInfo audio;
    if (CAudioBurnSupport(&support).GetDiscInfo(index, &audio)) MergeDiscInfo(&info, &audio);
  }
  const BurnDiscInfoTexts t = MakeBurnDiscInfoTexts(info);
  const std::pair<UINT, const std::wstring*> texts[] = {
      {IDC_MEDIUM, &t.medium},     {IDC_DISCTYPE, &t.discType},     {IDC_FINALISATION, &t.finalisation},
      {IDC_CAPACITY, &t.capacity}, {IDC_FREE, &t.free},             {IDC_FIRSTTRACK, &t.firstTrack},
      {IDC_LASTTRACK, &t.lastTrack}, {IDC_SESSIONS, &t.sessions},
  };
  for (const auto& [id, text] : texts) ::SetDlgItemTextW(self, static_cast<int>(id), text->c_str());
}

void CBurnDiscInfoDlg::RefreshSelection() {
  // With no entry selected the answer is CB_ERR, which is -1, and the display stays as it is.
  const LRESULT sel = ::SendDlgItemMessageW(GetSafeHwnd(), IDC_RECORDER, CB_GETCURSEL, 0, 0);
  if (sel >= 0) RefreshDiscInfo(static_cast<int>(sel));
}

BOOL CBurnDiscInfoDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
  if (LOWORD(wParam) == IDC_RELOAD && HIWORD(wParam) == BN_CLICKED) {
    RefreshSelection();
    return TRUE;
  }
  if (LOWORD(wParam) == IDC_RECORDER && HIWORD(wParam) == CBN_SELENDOK) {
    RefreshSelection();
    return TRUE;
  }
  return CJorvoDlg::OnCommand(wParam, lParam);
}

LRESULT CBurnDiscInfoDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // Messages arrive while the window is still being created, before any disc has been shown.
  // m_nShown is -1 then and must not be used as an index, so the letter is 0.
  const char letter = m_nShown >= 0 ? m_recorders[static_cast<std::size_t>(m_nShown)].driveLetter : 0;
  bool mediaChanged = false;
  if (HandleRecorderDeviceMessage(GetSafeHwnd(), message, wParam, lParam, letter, mediaChanged)) {
    // The disc is read again only for a media change; other messages the helper has handled end
    // here without a refresh.
    if (mediaChanged) RefreshSelection();
    return TRUE;
  }
  return CJorvoDlg::WindowProc(message, wParam, lParam);
}

void ShowBurnDiscInfo(CWnd* owner) {
  CBurnDiscInfoDlg dialog(owner);
  dialog.DoModal();
}
