/*
 * Shows what a CD recorder is and what it can do, for the one chosen in a combo box. Refresh asks
 * the burning support or falls back to the stored record, merges in what the audio support
 * reports, turns the result into texts and writes them to the controls. It runs when the dialog
 * opens, on a new choice or a reload, and when a device message reports changed media. One table
 * ties the capability bits to their check boxes and serves the template, the texts and the data
 * exchange alike.
 */
#include "disc/RecorderInfoDlg.h"

#include <cstdio>
#include <cwchar>
#include <cwctype>
#include <iterator>
#include <mutex>
#include <utility>

#include "appgui/InformationDlg.h"
#include "disc/BurnDiscInfoDlg.h"
#include "disc/BurnSupport.h"
#include "platform/mfc/DataExchange.h"
#include "platform/win32/dialogs/Dialogs.h"
#include "platform/win32/resources/ResourceBuilders.h"
#include "platform/win32/resources/Resources.h"

namespace res = sonvera::win32::res;

// A row holds the capability bit, the control id and the label. The order of the rows decides the
// place in the dialog and the index in the box arrays, so a row's index is not its bit: bit 7,
// CD-R, is row 6 because bit 1 has no row.
const std::array<RecorderCapabilityBox, kRecorderCapabilityBoxes> kRecorderCapabilityBoxTable = {{
    // "Funktionen:"
    {0, 4959, L"Simulation"},
    {2, 4960, L"Vor Puffer-Leerlauf sch\u00fctzen"},
    {3, 4961, L"Disc l\u00f6schen"},
    {4, 4962, L"Sessions l\u00f6schen"},
    {5, 4963, L"Einzelne Tracks l\u00f6schen"},
    {6, 4964, L"RW-Medien formatieren"},
    // "Medien:"
    {7, 4965, L"CD-R"},
    {8, 4966, L"CD-RW"},
    {9, 4967, L"DVD-R"},
    {10, 4968, L"DVD-RW"},
    {12, 4969, L"DVD+R"},
    {13, 4970, L"DVD+RW"},
    // below them
    {14, 1003, L"Disc-At-Once"},
    {15, 4974, L"Indizes"},
    {16, 4975, L"Second Generation Copies"},
    {17, 4976, L"Katalog-Nr."},
    {18, 1035, L"ISRC"},
    {19, 4363, L"CD-Text"},
}};

namespace {

// How many leading table rows go under each of the two headings; the remaining rows go below.
// Adding a row to a group means changing its count too.
constexpr std::size_t kFunctions = 6, kMedia = 6;

void RegisterTemplate() {
  static std::once_flag once;
  std::call_once(once, [] {
    constexpr auto& Item = res::ChildControl;
    constexpr DWORD kText = SS_LEFT | SS_NOPREFIX | WS_VISIBLE;
    constexpr DWORD kButton = BS_PUSHBUTTON | WS_TABSTOP | WS_VISIBLE;
    // Check boxes that only show: a click does not change them.
    constexpr DWORD kCheck = BS_CHECKBOX | WS_VISIBLE;
    using D = CRecorderInfoDlg;
    res::Dialog d;
    d.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
    d.cx = 300;
    d.cy = 316;
    d.title = L"Recorder-Information";
    d.font = res::DialogFont{8, L"MS Shell Dlg", 0, 0, 1};
    d.items = {
        Item(0xFFFF, L"Static", L"Brenner:", kText, 7, 9, 66, 10),
        Item(D::IDC_RECORDER, L"ComboBox", L"", CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP | WS_VISIBLE, 75, 7, 218, 80),
    };
    const std::pair<UINT, const wchar_t*> rows[] = {
        {D::IDC_MAKER, L"Hersteller:"},          {D::IDC_MODEL, L"Ger\u00e4t:"},  {D::IDC_FIRMWARE, L"Firmware:"},
        {D::IDC_CACHE, L"Gr\u00f6\u00dfe des Caches:"}, {D::IDC_DRIVE, L"Laufwerk:"},  {D::IDC_ADAPTER, L"Adapter:"},
        {D::IDC_ID, L"ID:"},                     {D::IDC_LUN, L"LUN:"},           {D::IDC_DISC, L"Disc:"},
    };
    // Nine rows at a distance of 12 run from 26 to 122 and end at 132, just above the headings at
    // 140. A tenth would run into them.
    short y = 26;
    for (const auto& [id, label] : rows) {
      d.items.push_back(Item(0xFFFF, L"Static", label, kText, 7, y, 66, 10));
      d.items.push_back(Item(id, L"Static", L"", kText, 75, y, 218, 10));
      y = static_cast<short>(y + 12);
    }
    d.items.push_back(Item(0xFFFF, L"Static", L"Funktionen:", kText, 7, 140, 140, 10));
    d.items.push_back(Item(0xFFFF, L"Static", L"Medien:", kText, 155, 140, 138, 10));
    for (std::size_t i = 0; i < kRecorderCapabilityBoxes; ++i) {
      const RecorderCapabilityBox& box = kRecorderCapabilityBoxTable[i];
      short x = 0, top = 0;
      if (i < kFunctions) {
        x = 12;
        top = static_cast<short>(152 + 11 * i);
      } else if (i < kFunctions + kMedia) {
        x = 160;
        top = static_cast<short>(152 + 11 * (i - kFunctions));
      } else {
        // The remaining rows fill two columns of three: row 12 lands at x 12, y 224, and row 15
        // starts the right column at the same height. The last line ends at 256, above the note at
        // 262, and a seventh entry would cover the fourth.
        const std::size_t rest = i - kFunctions - kMedia;
        x = rest < 3 ? 12 : 160;
        top = static_cast<short>(224 + 11 * (rest % 3));
      }
      d.items.push_back(Item(box.control, L"Button", box.text, kCheck, x, top, 133, 10));
    }
    d.items.push_back(Item(0xFFFF, L"Static",
                           L"Die Verf\u00fcgbarkeit der einzelnen Funktionen ist vom Recorder und dem eingelegten "
                           L"Rohling abh\u00e4ngig. Dr\u00fccken Sie auf \"Neu laden\", um die Anzeige f\u00fcr den "
                           L"gerade eingelegten Rohling zu aktualisieren.",
                           kText, 7, 262, 286, 30));
    d.items.push_back(Item(D::IDC_RELOAD, L"Button", L"Neu laden", kButton, 172, 295, 58, 14));
    d.items.push_back(Item(D::IDC_CLOSE, L"Button", L"Schlie\u00dfen", kButton | BS_DEFPUSHBUTTON, 235, 295, 58, 14));
    sonvera::win32::RegisterResource(nullptr, RT_DIALOG, MAKEINTRESOURCEW(D::IDD), 0, res::BuildDialogTemplate(d));
  });
}

std::wstring Wide(const std::string& text) {
  std::wstring out;
  // Each byte becomes the character of the same number. Reading it as unsigned keeps bytes from
  // 0x80 up in the range to 0xFF instead of turning them negative.
  for (unsigned char c : text) out += static_cast<wchar_t>(c);
  return out;
}

wint_t UpperLetter(char letter) { return static_cast<wint_t>(std::towupper(static_cast<unsigned char>(letter))); }

}  // namespace

// Describes the recorder from its record alone. The output is cleared first, so a refusal leaves
// an empty description and not older data. The drive letter may come in either case and is stored
// in lower case: 'D' becomes 'd', while 0 or a digit is refused.
bool ReadRecorderInfo(const CdRecorderRecord& recorder, BurnRecorderInfo& info) {
  info = BurnRecorderInfo{};
  const wint_t letter = UpperLetter(recorder.driveLetter);
  if (letter < L'A' || letter > L'Z') return false;
  info.vendor = Wide(recorder.vendor);
  info.product = Wide(recorder.product);
  info.revision = Wide(recorder.revision);
  info.cacheBytes = recorder.cacheBytes;
  info.driveLetter = static_cast<char>(std::towlower(letter));
  info.adapter = recorder.hostAdapter;
  info.scsiId = recorder.targetId;
  info.lun = recorder.lun;
  info.capabilities = recorder.capabilities;
  return true;
}

RecorderInfoTexts MakeRecorderInfoTexts(const BurnRecorderInfo& info) {
  RecorderInfoTexts t;
  t.maker = info.vendor;
  t.model = info.product;
  t.firmware = info.revision;
  wchar_t text[64];
  // Bytes to KB with one decimal: 2097152 becomes 2048.0 and 1536 becomes 1.5.
  std::swprintf(text, std::size(text), L"%.1f KB", static_cast<double>(info.cacheBytes) / 1024.0);
  t.cache = text;
  // "%c:" of no letter is the empty text its zero ends.
  if (info.driveLetter != 0) {
    std::swprintf(text, std::size(text), L"%lc:", UpperLetter(info.driveLetter));
    t.drive = text;
  }
  t.adapter = std::to_wstring(info.adapter);
  t.id = std::to_wstring(info.scsiId);
  t.lun = std::to_wstring(info.lun);
  // Moves the box's bit down to position 0 and keeps only that one. Capabilities of 0x81, for
  // example, tick rows 0 and 6, Simulation and CD-R.
  for (std::size_t i = 0; i < kRecorderCapabilityBoxes; ++i)
    t.boxes[i] = (info.capabilities >> kRecorderCapabilityBoxTable[i].bit) & 1u ? 1 : 0;
  return t;
}

CRecorderInfoDlg::CRecorderInfoDlg(CWnd* parent) : CRecorderInfoDlg(parent, LoadBurnSupportRecorders()) {}

// Takes the list by value and moves it in, so the dialog works on its own copy. The parent is
// remembered separately because DoModal may need it for a message before any dialog window exists.
CRecorderInfoDlg::CRecorderInfoDlg(CWnd* parent, std::vector<CdRecorderRecord> recorders)
    : CJorvoDlg(IDD, parent), m_pParent(parent), m_recorders(std::move(recorders)) {
  RegisterTemplate();
  SetHelpTopicName(L"Burning_RecorderInfo");
}

INT_PTR CRecorderInfoDlg::DoModal() {
  // The burning support here is the program's own and always there; a
  // list without a recorder is all that can stop the dialog.
  if (m_recorders.empty()) {
    CBaseInformationDlg<>::ShowFromAnyThread(L"Kein Brennerlaufwerk gefunden.", 0, MB_OK | MB_ICONWARNING, -1,
                                             m_pParent, nullptr);
    // The same value MFC returns when a dialog cannot be created.
    return -1;
  }
  return CJorvoDlg::DoModal();
}

void CRecorderInfoDlg::DoDataExchange(CDataExchange* pDX) {
  CJorvoDlg::DoDataExchange(pDX);
  DDX_CBIndex(pDX, IDC_RECORDER, m_nSelected);
  DDX_Text(pDX, IDC_MAKER, m_maker);
  DDX_Text(pDX, IDC_MODEL, m_model);
  DDX_Text(pDX, IDC_FIRMWARE, m_firmware);
  DDX_Text(pDX, IDC_CACHE, m_cache);
  DDX_Text(pDX, IDC_DRIVE, m_drive);
  DDX_Text(pDX, IDC_ADAPTER, m_adapter);
  DDX_Text(pDX, IDC_ID, m_id);
  DDX_Text(pDX, IDC_LUN, m_lun);
  DDX_Text(pDX, IDC_DISC, m_disc);
  for (std::size_t i = 0; i < kRecorderCapabilityBoxes; ++i)
    DDX_Check(pDX, static_cast<int>(kRecorderCapabilityBoxTable[i].control), m_boxes[i]);
}

BOOL CRecorderInfoDlg::OnInitDialog() {
  CJorvoDlg::OnInitDialog();
  // The combo must be filled before Refresh, whose exchange selects an entry in it by index. Index
  // 0 exists, as DoModal does not open the dialog with an empty list.
  FillRecorderCombo(::GetDlgItem(GetSafeHwnd(), IDC_RECORDER), m_recorders);
  Refresh(0);
  return TRUE;
}

void CRecorderInfoDlg::Refresh(int index) {
  // A combo without a selection reports -1; the display then stays as it was.
  if (index < 0 || index >= static_cast<int>(m_recorders.size())) return;
  ++m_nRefreshes;
  m_disc.Empty();
  // The burning support's recorder describes the recorder and its disc;
  // one that cannot open its disc is described without it.
  BurnRecorderInfo info;
  // The support gets the dialog's own list, so `index` means the same recorder there as in the
  // combo.
  CBurnDvdSupport support([this] { return m_recorders; });
  const std::unique_ptr<CBurnRecorder> opened = support.LoadSupport() == 0 ? support.CreateRecorder() : nullptr;
  // The steps run in this order and stop at the first that fails. Whatever a failed attempt has
  // left in `info` is wiped, because ReadRecorderInfo starts by clearing it.
  if (opened != nullptr && opened->OpenDisc(index) && opened->FillRecorderInfo(info))
    m_disc = opened->GetDiscDescription().c_str();
  else
    ReadRecorderInfo(m_recorders[static_cast<std::size_t>(index)], info);
  // The audio-CD burning support completes it (or describes it alone).
  BurnRecorderInfo audio;
  if (CAudioBurnSupport(&support).GetRecorderInfo(index, &audio)) MergeRecorderInfo(&info, &audio);
  // Has to be set before the UpdateData below, which writes this index to the combo as well.
  m_nSelected = index;
  const RecorderInfoTexts t = MakeRecorderInfoTexts(info);
  m_maker = t.maker.c_str();
  m_model = t.model.c_str();
  m_firmware = t.firmware.c_str();
  m_cache = t.cache.c_str();
  m_drive = t.drive.c_str();
  m_adapter = t.adapter.c_str();
  m_id = t.id.c_str();
  m_lun = t.lun.c_str();
  m_boxes = t.boxes;
  UpdateData(FALSE);
}

void CRecorderInfoDlg::RefreshSelected() {
  // Fetches the combo's index into m_nSelected. The texts and boxes are read back too, but a
  // successful Refresh overwrites them.
  UpdateData(TRUE);
  Refresh(m_nSelected);
}

BOOL CRecorderInfoDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
  const UINT id = LOWORD(wParam), code = HIWORD(wParam);
  // The notification code is tested along with the id, because a combo sends other notifications,
  // such as its list dropping down, under the same id.
  if ((id == IDC_RELOAD && code == BN_CLICKED) || (id == IDC_RECORDER && code == CBN_SELENDOK)) {
    RefreshSelected();
    return TRUE;
  }
  if (id == IDC_CLOSE && code == BN_CLICKED) {
    EndDialog(IDOK);
    return TRUE;
  }
  return CJorvoDlg::OnCommand(wParam, lParam);
}

LRESULT CRecorderInfoDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // Messages can arrive before a recorder has been shown, so the index is checked before it is
  // used; without a valid one the drive letter is passed as 0.
  const bool shown = m_nSelected >= 0 && m_nSelected < static_cast<int>(m_recorders.size());
  const char letter = shown ? m_recorders[static_cast<std::size_t>(m_nSelected)].driveLetter : 0;
  bool mediaChanged = false;
  if (HandleRecorderDeviceMessage(GetSafeHwnd(), message, wParam, lParam, letter, mediaChanged)) {
    // A device message can be handled without a change of media; it then ends here with no
    // refresh.
    if (mediaChanged) RefreshSelected();
    return TRUE;
  }
  return CJorvoDlg::WindowProc(message, wParam, lParam);
}

// Returns only after the dialog is closed. An empty recorder list needs no handling here, since
// DoModal reports it to the user itself.
void ShowRecorderInfo(CWnd* owner) {
  CRecorderInfoDlg dialog(owner);
  dialog.DoModal();
}
