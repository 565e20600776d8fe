// The audio page of the options: output devices of the master and the
// headphone output, and the play engine's three buffer sizes.
#include <atomic>
#include <cstring>

#include "app/OptionsPages.h"
#include "app/OptionsSheet.h"
#include "platform/mfc/CommonControls.h"
#include "platform/mfc/WinApp.h"

namespace {
std::atomic<DSDeviceDetailsOpener> g_detailsOpener{nullptr};
std::atomic<AudioOptionsEngineSource> g_engineSource{nullptr};
}  // namespace

void SetAudioOptionsEngineSource(AudioOptionsEngineSource source) { g_engineSource.store(source); }
IAudioOptionsEngine* GetAudioOptionsEngine() {
  const AudioOptionsEngineSource source = g_engineSource.load();
  return source != nullptr ? source() : nullptr;
}

void SetDSDeviceDetailsOpener(DSDeviceDetailsOpener opener) { g_detailsOpener.store(opener); }

BEGIN_MESSAGE_MAP(CPropPage_DS, CJorvoPropertyPage)
  ON_WM_HSCROLL()
END_MESSAGE_MAP()

CPropPage_DS::CPropPage_DS(IAudioOptionsEngine* engine) : CJorvoPropertyPage(IDD), m_engine(engine) {
  RegisterOptionsResources();
  SetHelpTopic(OvOSAL::OvString(L"PropertyPage_DirectSound"));
}

// An engine that reports 0 gets the default rate too, because BytesToMs divides by this value.
unsigned CPropPage_DS::BytesPerSecond() const {
  const unsigned bps = m_engine != nullptr ? m_engine->GetBytesPerSecond() : 0;
  return bps != 0 ? bps : kDefaultBytesPerSecond;
}

// The product is formed in 64 bits: times 1000, an int would overflow from about 2.1 million bytes
// on. At 176400 bytes a second, 17640 bytes are 100 ms. Both conversions round down, so at 44100
// bytes a second 5 ms become 220 bytes, which read back as 4 ms.
int CPropPage_DS::BytesToMs(int bytes) const {
  return static_cast<int>(static_cast<long long>(bytes) * 1000 / BytesPerSecond());
}
int CPropPage_DS::MsToBytes(int ms) const {
  return static_cast<int>(static_cast<long long>(ms) * BytesPerSecond() / 1000);
}

// Refresh also lowers the write length when it no longer fits into half of the smaller buffer.
void CPropPage_DS::BufferMinus() {
  m_bufferSize = std::max(m_bufferSize - kBufferStep, kBufferMin);
  m_changed = true;
  Refresh();
}
void CPropPage_DS::BufferPlus() {
  m_bufferSize = std::min(m_bufferSize + kBufferStep, kBufferMax);
  m_changed = true;
  Refresh();
}
// Both sizes are set before Refresh, which checks the write length against the buffer size; the
// other order would measure it against the old buffer.
void CPropPage_DS::Standard() {
  m_bufferSize = kStandardBuffer;
  m_writeLength = kStandardWriteLength;
  Refresh();
  m_fileBufferSize = kStandardFileBuffer;
  ShowFileBuffer(false);
  m_changed = true;
}
// Halves the size, then doubles it again while it is below the write length. With 65536 and a
// write length of 40000 it drops to 32768 and returns to 65536, so the button has no effect there.
void CPropPage_DS::FileBufferMinus() {
  m_fileBufferSize /= 2;
  // Doubling 0 gives 0, and the loop below would never end.
  if (m_fileBufferSize == 0) m_fileBufferSize = 1;
  while (m_fileBufferSize < static_cast<unsigned>(std::max(m_writeLength, 0))) m_fileBufferSize *= 2;
  if (m_fileBufferSize < kFileBufferMin) m_fileBufferSize = kFileBufferMin;
  ShowFileBuffer(true);
}
void CPropPage_DS::FileBufferPlus() {
  // From 0x80000000 on doubling would wrap to a small number, so the size stops at 0xFFFFFFFF.
  m_fileBufferSize = m_fileBufferSize > 0x7FFFFFFFu ? 0xFFFFFFFFu : m_fileBufferSize * 2;
  if (m_fileBufferSize < kFileBufferMin) m_fileBufferSize = kFileBufferMin;
  ShowFileBuffer(true);
}

// During a drag only the text and the write length follow the slider. The file buffer waits for
// the release, otherwise passing over a high value would enlarge it for good, as nothing here
// makes it smaller again.
void CPropPage_DS::SetLatencyMs(int ms, bool released) {
  CString text;
  text.Format(L"%d ms", ms);
  if (m_hWnd != nullptr) SetDlgItemText(IDC_LATENCY_TEXT, text);
  m_writeLength = MsToBytes(ms);
  m_changed = true;
  // The file buffer must hold at least one write length: 32768 with a write length of 100000 grows
  // to 131072.
  if (released && m_fileBufferSize < static_cast<unsigned>(std::max(m_writeLength, 0))) {
    while (m_fileBufferSize < static_cast<unsigned>(m_writeLength)) m_fileBufferSize *= 2;
    ShowFileBuffer(false);
  }
}

void CPropPage_DS::ShowFileBuffer(bool unsignedFormat) {
  if (m_hWnd == nullptr) return;
  CString text;
  if (unsignedFormat) text.Format(L"%u", m_fileBufferSize);
  else text.Format(L"%d", static_cast<int>(m_fileBufferSize));
  SetDlgItemText(IDC_FILE_BUFFER, text);
}

// Brings the members in line first and the controls second. The limit, a write length of at most
// half the buffer, therefore holds even while the page has no window.
void CPropPage_DS::Refresh() {
  if (m_writeLength > m_bufferSize / 2) m_writeLength = m_bufferSize / 2;
  if (m_hWnd == nullptr) return;
  // The slider ends at half the buffer: 176400 bytes at 176400 bytes a second give a maximum of
  // 500 ms and a page step of 25.
  const int maxMs = BytesToMs(m_bufferSize / 2);
  HWND slider = ::GetDlgItem(m_hWnd, IDC_LATENCY);
  ::SendMessageW(slider, TBM_SETRANGE, TRUE, MAKELPARAM(5, maxMs));
  ::SendMessageW(slider, TBM_SETPAGESIZE, 0, maxMs / 20);
  const int position = BytesToMs(m_writeLength);
  ::SendMessageW(slider, TBM_SETPOS, TRUE, position);
  CString text;
  text.Format(L"%d ms", position);
  SetDlgItemText(IDC_LATENCY_TEXT, text);
  text.Format(L"%d", BytesToMs(m_bufferSize));
  SetDlgItemText(IDC_BUFFER_MS, text);
}

BOOL CPropPage_DS::OnInitDialog() {
  CJorvoPropertyPage::OnInitDialog();
  // A second output needs a second play unit; with fewer the headphone controls are disabled and
  // its check box starts cleared.
  const bool twoUnits = m_engine != nullptr && m_engine->GetPlayUnitCount() >= 2;
  m_headphonesActive = twoUnits;
  for (int id : {IDC_HEADPHONE, IDC_DETAILS_HEADPHONE, IDC_HEADPHONE_GROUP})
    if (CWnd* item = GetDlgItem(id)) item->EnableWindow(twoUnits);
  if (m_engine != nullptr) m_devices = m_engine->GetOutputDevices();
  bool filled = false;
  struct Combo {
    int id;
    GUID* chosen;
  };
  // A null device pointer stands for the default device and matches no entry by GUID.
  for (const Combo& c : {Combo{IDC_MASTER, m_masterDevice}, Combo{IDC_HEADPHONE, m_headphoneDevice}}) {
    CComboBox* combo = static_cast<CComboBox*>(GetDlgItem(c.id));
    if (combo == nullptr) continue;
    for (size_t i = 0; i < m_devices.size(); ++i) {
      const int index = combo->AddString(m_devices[i].name.c_str());
      // The item data holds the index into m_devices, since a sorted box may insert the name at
      // another position. OnOK relies on it to find the device again.
      combo->SetItemData(index, i);
      if (c.chosen != nullptr && m_devices[i].hasGuid && std::memcmp(&m_devices[i].guid, c.chosen, sizeof(GUID)) == 0)
        combo->SetCurSel(index);
    }
    // No entry matched, because the default device was chosen or the stored one is gone: the first
    // entry is taken.
    if (combo->GetCurSel() == CB_ERR && combo->GetCount() > 0) combo->SetCurSel(0);
    filled = filled || combo->GetCount() > 0;
  }
  if (m_engine != nullptr && !filled) {
    // An engine without an output device cannot play: the sheet closes.
    m_masterDevice = nullptr;
    AfxMessageBox(kStrNoDriver, MB_ICONSTOP);
    if (CPropertySheet* sheet = GetParentSheet()) sheet->PressButton(PSBTN_CANCEL);
    return FALSE;
  }
  if (m_engine == nullptr) {
    // Without the play engine the page edits the stored sizes only.
    for (int id : {IDC_MASTER, IDC_HEADPHONE, IDC_DETAILS_MASTER, IDC_DETAILS_HEADPHONE, IDC_HEADPHONES_ACTIVE})
      if (CWnd* item = GetDlgItem(id)) item->EnableWindow(FALSE);
    SetDlgItemText(IDC_DEVICE_NOTE,
                   L"Die Wiedergabeger\u00e4te sind nicht verf\u00fcgbar; die Puffergr\u00f6\u00dfen werden beim "
                   L"n\u00e4chsten Start verwendet.");
  } else {
    // With an engine its current sizes replace those in the members; without one the members keep
    // what they held. This has to come before Refresh, which limits and shows them.
    m_bufferSize = m_engine->GetBufferSize();
    m_writeLength = m_engine->GetWriteLength();
  }
  Refresh();
  ShowFileBuffer(false);
  if (CWnd* automatic = GetDlgItem(IDC_AUTOMATIC)) automatic->ShowWindow(SW_HIDE);
  // Needed for m_headphonesActive, which was set after the base class had initialised the dialog.
  UpdateData(FALSE);
  return TRUE;
}

void CPropPage_DS::DoDataExchange(CDataExchange* pDX) {
  CJorvoPropertyPage::DoDataExchange(pDX);
  DDX_Check(pDX, IDC_SYNC_MIDI, m_syncMidi);
  DDX_Check(pDX, IDC_HEADPHONES_ACTIVE, m_headphonesActive);
}

BOOL CPropPage_DS::OnCommand(WPARAM wParam, LPARAM lParam) {
  if (HIWORD(wParam) == BN_CLICKED) {
    switch (LOWORD(wParam)) {
      case IDC_BUFFER_MINUS: BufferMinus(); return TRUE;
      case IDC_BUFFER_PLUS: BufferPlus(); return TRUE;
      case IDC_STANDARD: Standard(); return TRUE;
      case IDC_FILE_MINUS: FileBufferMinus(); return TRUE;
      case IDC_FILE_PLUS: FileBufferPlus(); return TRUE;
      case IDC_HEADPHONES_ACTIVE: {
        // The member still has the old state of the box until the data is fetched, and the loop
        // below depends on the new one.
        UpdateData(TRUE);
        for (int id : {IDC_HEADPHONE, IDC_DETAILS_HEADPHONE, IDC_HEADPHONE_GROUP})
          if (CWnd* item = GetDlgItem(id)) item->EnableWindow(m_headphonesActive != 0);
        m_changed = true;
        return TRUE;
      }
      // Unit 0 is the master, unit 1 the headphone output. With no opener installed the click is
      // consumed without effect.
      case IDC_DETAILS_MASTER:
      case IDC_DETAILS_HEADPHONE:
        // The properties of the unit's device, while the engine runs.
        if (DSDeviceDetailsOpener opener = g_detailsOpener.load())
          opener(LOWORD(wParam) == IDC_DETAILS_MASTER ? 0 : 1, this);
        return TRUE;
      default: break;
    }
  }
  return CJorvoPropertyPage::OnCommand(wParam, lParam);
}

// The position is asked from the slider, as the message carries one for the thumb codes only.
// TB_THUMBPOSITION marks the end of a mouse drag.
void CPropPage_DS::OnHScroll(UINT code, UINT pos, CScrollBar* bar) {
  HWND slider = ::GetDlgItem(m_hWnd, IDC_LATENCY);
  if (bar == nullptr || bar->GetSafeHwnd() != slider) return;
  const int position = static_cast<int>(::SendMessageW(slider, TBM_GETPOS, 0, 0));
  (void)pos;
  SetLatencyMs(position, code == TB_THUMBPOSITION);
}

void CPropPage_DS::OnOK() {
  // A page that was never opened has no controls to read and leaves the devices as they are.
  if (m_hWnd != nullptr) {
    struct Combo {
      int id;
      GUID** chosen;
      GUID* buffer;
      CString* name;
    };
    for (const Combo& c : {Combo{IDC_MASTER, &m_masterDevice, &m_masterBuffer, &m_masterName},
                           Combo{IDC_HEADPHONE, &m_headphoneDevice, &m_headphoneBuffer, &m_headphoneName}}) {
      CComboBox* combo = static_cast<CComboBox*>(GetDlgItem(c.id));
      const int sel = combo != nullptr ? combo->GetCurSel() : CB_ERR;
      // No selection keeps the earlier device and name.
      if (sel == CB_ERR) continue;
      const size_t i = static_cast<size_t>(combo->GetItemData(sel));
      if (i >= m_devices.size()) continue;
      // A device with a GUID is written to where the pointer already leads, or to the page's own
      // buffer if it was null. A device without one sets the pointer to null, the mark of the
      // default device.
      if (m_devices[i].hasGuid) {
        // A default device before: there is no buffer to copy into yet.
        if (*c.chosen == nullptr) *c.chosen = c.buffer;
        std::memcpy(*c.chosen, &m_devices[i].guid, sizeof(GUID));
      } else {
        *c.chosen = nullptr;
      }
      // The stored name is limited to 255 characters.
      CString text;
      combo->GetLBText(sel, text);
      *c.name = text.Left(255);
    }
  }
  CJorvoPropertyPage::OnOK();
}
