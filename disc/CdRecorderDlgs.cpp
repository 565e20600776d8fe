/*
 * Builds the list of recorders a burn can go to, lets the user pick one and describes the disc in
 * it. ListCdRecorders applies the device options once per process, asks the installed source for
 * folders, and passes the records through the device layer's byte list before adding what that
 * list can't hold. The resulting vector feeds the combo boxes, ChooseCdRecorder and CSelDrv, which
 * identify a recorder by its index, while CCdInfo shows texts computed by MakeCdInfoTexts. The
 * folder source, the settings writer and the device parameters are process-wide, guarded by two
 * mutexes. Both callbacks should be installed before the first listing, since the options are
 * written out just then.
 */
#include "disc/CdRecorderDlgs.h"

#include <algorithm>
#include <cstring>
#include <cwchar>
#include <cwctype>
#include <iterator>
#include <mutex>

#include "config/Registrations.h"
#include "disc/AudioCdImageWriter.h"
#include "disc/BurnMessages.h"
#include "disc/ResultWnd.h"
#include "platform/win32/dialogs/Dialogs.h"
#include "platform/win32/profile/Profile.h"
#include "platform/win32/resources/ResourceBuilders.h"
#include "platform/win32/resources/Resources.h"
#include "platform/win32/system/Dbt.h"

namespace res = sonvera::win32::res;

namespace {

// Both dialog constructors call this, so the templates exist before either dialog is shown; the
// once flag keeps a second dialog from registering them again.
void RegisterTemplates() {
  static std::once_flag once;
  std::call_once(once, [] {
    constexpr auto& Item = res::ChildControl;
    constexpr DWORD kText = SS_LEFT | SS_NOPREFIX | WS_VISIBLE;
    constexpr DWORD kButton = BS_PUSHBUTTON | WS_TABSTOP | WS_VISIBLE;
    res::Dialog info;
    info.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
    info.cx = 250;
    info.cy = 150;
    info.title = L"Brennerinformation";
    info.font = res::DialogFont{8, L"MS Shell Dlg", 0, 0, 1};
    using D = CCdInfo;
    // Captions carry the id 0xFFFF because no code addresses them. The items with an id of their
    // own start empty and are filled in CCdInfo::OnInitDialog.
    info.items = {
        Item(D::IDC_HEADING, L"Static", L"", kText, 7, 7, 236, 10),
        Item(0xFFFF, L"Static", L"Typ:", kText, 7, 24, 90, 10),
        Item(D::IDC_TYPE, L"Static", L"", kText, 100, 24, 143, 10),
        Item(0xFFFF, L"Static", L"Anzahl der Tracks:", kText, 7, 36, 90, 10),
        Item(D::IDC_TRACKS, L"Static", L"", kText, 100, 36, 143, 10),
        Item(0xFFFF, L"Static", L"Anzahl der Sessions:", kText, 7, 48, 90, 10),
        Item(D::IDC_SESSIONS, L"Static", L"", kText, 100, 48, 143, 10),
        Item(0xFFFF, L"Static", L"Gesamtspeicher:", kText, 7, 60, 90, 10),
        Item(D::IDC_TOTAL, L"Static", L"", kText, 100, 60, 143, 20),
        Item(0xFFFF, L"Static", L"Freier Speicher:", kText, 7, 82, 90, 10),
        Item(D::IDC_FREE, L"Static", L"", kText, 100, 82, 143, 20),
        Item(0xFFFF, L"Static", L"Status:", kText, 7, 104, 90, 10),
        Item(D::IDC_STATUS, L"Static", L"", kText, 100, 104, 143, 20),
        Item(IDOK, L"Button", L"&OK", kButton | BS_DEFPUSHBUTTON, 96, 130, 58, 14),
    };
    sonvera::win32::RegisterResource(nullptr, RT_DIALOG, MAKEINTRESOURCEW(D::IDD), 0, res::BuildDialogTemplate(info));
    res::Dialog sel;
    sel.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
    sel.cx = 250;
    sel.cy = 130;
    sel.title = L"Auswahl CD-R-Laufwerk";
    sel.font = info.font;
    // The list box styles matter to CSelDrv: LBS_USETABSTOPS expands the tabs of
    // FormatRecorderEntry, and LBS_NOTIFY sends the double click that OnCommand waits for.
    // LBS_SORT must stay out, because the selected row is used directly as the index into the
    // recorders.
    sel.items = {
        Item(0xFFFF, L"Static",
             L"Bitte legen Sie erst eine CD-R in das gew\u00fcnschte Laufwerk. W\u00e4hlen Sie dann das Laufwerk aus "
             L"der Liste aus.",
             kText, 7, 7, 236, 20),
        Item(CSelDrv::IDC_LIST, L"ListBox", L"",
             LBS_NOTIFY | LBS_USETABSTOPS | WS_VSCROLL | WS_BORDER | WS_TABSTOP | WS_VISIBLE, 7, 30, 236, 72),
        Item(IDOK, L"Button", L"&OK", kButton | BS_DEFPUSHBUTTON, 124, 108, 58, 14),
        Item(IDCANCEL, L"Button", L"&Abbruch", kButton, 185, 108, 58, 14),
    };
    sonvera::win32::RegisterResource(nullptr, RT_DIALOG, MAKEINTRESOURCEW(CSelDrv::IDD), 0,
                                     res::BuildDialogTemplate(sel));
  });
}

// Widens byte by byte, so a byte becomes the character of the same number. The loop variable is
// unsigned so that 0xFC gives U+00FC instead of a sign-extended value.
std::wstring Wide(const std::string& text) {
  std::wstring out;
  for (unsigned char c : text) out += static_cast<wchar_t>(c);
  return out;
}

// Passes the frame count and its minutes, seconds and frames, at 75 frames a second and 4500 a
// minute. 20000 frames give 4 minutes with 2000 left over, which are 26 seconds and 50 frames.
std::wstring FramesText(unsigned id, std::uint32_t frames) {
  return FormatTypedMessage(id, {frames, (frames / 4500) & 0xFF, (frames % 4500) / 75, (frames % 4500) % 75});
}

}  // namespace

// Heading, tracks and sessions are filled for any disc; the remaining texts depend on its type and
// state. A text that doesn't apply stays empty, and the dialog then shows a blank field.
CdInfoTexts MakeCdInfoTexts(const CdRecorderRecord& recorder, std::uint32_t framesNeeded) {
  const CdRecorderConfig& c = recorder.config;
  CdInfoTexts t;
  t.heading = FormatTypedMessage(kMsgCdInfoHeading, {static_cast<unsigned>(static_cast<unsigned char>(recorder.driveLetter))});
  switch (c.discType) {
    case 0: t.type = BurnMessageEntry(kMsgEmptyCd); break;
    case 1:
      // Without a track list the control byte means nothing, so this test comes first. Control
      // values 0x10 to 0x13 count as audio; a value such as 0x14, with the data bit set, goes to
      // the last branch.
      if (!recorder.hasTrackList) t.type = BurnMessageEntry(kMsgEmptyCd);
      else if (recorder.firstTrackControl >= 0x10 && recorder.firstTrackControl <= 0x13)
        t.type = BurnMessageEntry(kMsgAudioCd);
      else t.type = BurnMessageEntry(kMsgDataCdUnknown);
      break;
    case 2: t.type = BurnMessageEntry(kMsgMultisession); break;
    case 3: t.type = BurnMessageEntry(kMsgCdBridge); break;
    case 4: t.type = BurnMessageEntry(kMsgCdI); break;
    default: break;
  }
  // A last track of 0 stands for a disc without tracks; otherwise both ends count, so tracks 1 to
  // 12 give 12.
  const int tracks = c.lastTrack == 0 ? 0 : c.lastTrack - c.firstTrack + 1;
  t.tracks = std::to_wstring(tracks);
  // The disc's last track lies in its last session: that session is open.
  const bool lastInLast = c.lastTrackInLastSession;
  // The last session counts only if the last track lies in it: sessions 1 to 3 give 3 with the
  // flag set and 2 without.
  t.sessions = std::to_wstring(c.lastSession - c.firstSession + (lastInLast ? 1 : 0));
  const std::uint32_t room = c.roomFrames;
  // A disc that can't be written leaves here with its status alone, so the total and free texts
  // stay empty.
  if (!c.writable || c.closed) {
    t.status = FormatTypedMessage(kMsgNotWritable, {0u});
    return t;
  }
  // The condition groups as (type above 6 or last track in last session), and that whole result
  // picks the message.
  t.status = FormatTypedMessage(c.discType > 6 || lastInLast ? kMsgWritableOpen : kMsgWritableEmpty,
                                {static_cast<unsigned>(c.lastSession)});
  if (room > 0) t.total = FramesText(kMsgAudioFrames, room);
  // The comparison comes before the subtraction because the counts are unsigned and a negative
  // difference would wrap. With room for 360000 frames and 300000 needed, 60000 remain, shown as
  // 13 minutes 20 seconds. When no frames are needed, just the total is shown.
  if (room > 0 && framesNeeded > 0)
    t.free = framesNeeded >= room ? FramesText(kMsgMissingFrames, framesNeeded - room)
                                  : FramesText(kMsgAudioFrames, room - framesNeeded);
  return t;
}

// The two tabs line up with the two stops set in CSelDrv::OnInitDialog. Cutting the names to 8 and
// 16 characters bounds the line, so it fits the buffer whatever the record's texts hold.
std::wstring FormatRecorderEntry(const CdRecorderRecord& r) {
  wchar_t out[128];
  std::swprintf(out, std::size(out), L"%.2d/%.2d/%.2d\t%lc:\t%ls %ls", r.hostAdapter, r.targetId, r.lun,
                static_cast<wint_t>(static_cast<unsigned char>(r.driveLetter)), Wide(r.vendor.substr(0, 8)).c_str(),
                Wide(r.product.substr(0, 16)).c_str());
  return out;
}

namespace {

// The field sizes include the ending zero, so PutField stores at most 8 vendor and 16 product
// characters.
constexpr std::size_t kVendorAt = 4, kVendorBytes = 9, kProductAt = 13, kProductBytes = 17, kLetterAt = 35;

// Stops at the zero or at the field's end, so a field filled to its last byte doesn't run on into
// the next one.
std::string FieldText(const std::uint8_t* field, std::size_t bytes) {
  std::size_t n = 0;
  while (n < bytes && field[n] != 0) ++n;
  return std::string(reinterpret_cast<const char*>(field), n);
}

// `bytes` must be at least 1. No zero is written here: the caller's buffer has to be zeroed
// beforehand, as MakeCdRecorderList does.
void PutField(std::uint8_t* field, std::size_t bytes, const std::string& text) {
  // The text and its zero within the field.
  const std::size_t n = std::min(text.size(), bytes - 1);
  std::memcpy(field, text.data(), n);
}

}  // namespace

std::vector<CdRecorderRecord> ReadCdRecorderList(const std::uint8_t* list, std::size_t bytes) {
  std::vector<CdRecorderRecord> recorders;
  // Besides an absent list this turns away one too short for its count, which also keeps the
  // unsigned `bytes - 4` below from wrapping.
  if (list == nullptr || bytes < 4) return recorders;
  const std::uint32_t count = std::uint32_t(list[0]) | std::uint32_t(list[1]) << 8 | std::uint32_t(list[2]) << 16 |
                              std::uint32_t(list[3]) << 24;
  const std::size_t whole = (bytes - 4) / kCdRecorderRecordBytes;
  // The smallest of three limits wins. A count of 9 in a full 208-byte list yields 4 records; in a
  // list of 100 bytes it yields 1, since 96 / 51 is 1.
  const std::size_t n = std::min<std::size_t>({count, kCdRecorderListMax, whole});
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint8_t* record = list + 4 + i * kCdRecorderRecordBytes;
    // The list has no place for revision, buffer, capabilities, configuration or folder, so these
    // keep their defaults until ListCdRecorders sets them.
    CdRecorderRecord r;
    r.hostAdapter = record[0];
    r.targetId = record[1];
    r.lun = record[2];
    r.vendor = FieldText(record + kVendorAt, kVendorBytes);
    r.product = FieldText(record + kProductAt, kProductBytes);
    r.driveLetter = static_cast<char>(record[kLetterAt]);
    recorders.push_back(std::move(r));
  }
  return recorders;
}

std::vector<std::uint8_t> MakeCdRecorderList(const std::vector<CdRecorderRecord>& recorders) {
  // The size is fixed, however few recorders there are. The zero fill ends the texts PutField
  // writes and leaves unused records blank.
  std::vector<std::uint8_t> list(kCdRecorderListBytes, 0);
  const std::size_t n = std::min(recorders.size(), kCdRecorderListMax);
  // Writes the count that was actually stored, lowest byte first, matching how ReadCdRecorderList
  // puts it together.
  for (int b = 0; b < 4; ++b) list[static_cast<std::size_t>(b)] = static_cast<std::uint8_t>(n >> (8 * b));
  for (std::size_t i = 0; i < n; ++i) {
    const CdRecorderRecord& r = recorders[i];
    std::uint8_t* record = list.data() + 4 + i * kCdRecorderRecordBytes;
    record[0] = r.hostAdapter;
    record[1] = r.targetId;
    record[2] = r.lun;
    PutField(record + kVendorAt, kVendorBytes, r.vendor);
    PutField(record + kProductAt, kProductBytes, r.product);
    record[kLetterAt] = static_cast<std::uint8_t>(r.driveLetter);
  }
  return list;
}

// The names aren't cut here. Those coming from ReadCdRecorderList have at most 9 and 17
// characters, well within the buffer.
std::wstring RecorderListEntry(const CdRecorderRecord& recorder) {
  wchar_t entry[160];
  const auto letter = static_cast<wint_t>(std::towupper(static_cast<unsigned char>(recorder.driveLetter)));
  std::swprintf(entry, std::size(entry), L"%lc: %ls - %ls", letter, Wide(recorder.vendor).c_str(),
                Wide(recorder.product).c_str());
  return entry;
}

void FillRecorderCombo(HWND combo, const std::vector<CdRecorderRecord>& recorders) {
  for (const CdRecorderRecord& r : recorders) {
    const std::wstring entry = RecorderListEntry(r);
    const auto letter = static_cast<wint_t>(std::towupper(static_cast<unsigned char>(r.driveLetter)));
    // The combo box may sort its entries, so the letter is attached at the row this call answers,
    // not at the loop's position. The letter in the item data then identifies the recorder
    // whatever its row.
    const LRESULT at = ::SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(entry.c_str()));
    ::SendMessageW(combo, CB_SETITEMDATA, static_cast<WPARAM>(at), static_cast<LPARAM>(letter));
  }
}

// A device change is reported as handled even when it concerns another drive, so callers must look
// at `mediaChanged` before refreshing anything.
bool HandleRecorderDeviceMessage(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam, char driveLetter,
                                 bool& mediaChanged) {
  mediaChanged = false;
  // A message number of 0 means the message was never registered; without the second test WM_NULL,
  // which is also 0, would be taken for the AutoPlay query.
  if (message == OvRegistrations::g_msgQueryCancelAutoPlay && OvRegistrations::g_msgQueryCancelAutoPlay != 0) {
    ::SetWindowLongPtrW(dialog, DWLP_MSGRESULT, 1);
    // For a dialog the answer travels through DWLP_MSGRESULT, and it counts only if the procedure
    // returns true. The 1 set there cancels AutoPlay.
    return true;
  }
  if (message != WM_DEVICECHANGE) return false;
  const auto* header = reinterpret_cast<const DEV_BROADCAST_HDR*>(lParam);
  // The event is checked before the header is read, because lParam points to a broadcast header
  // just for certain events. The volume structure is read only once the header names that type.
  if ((wParam == DBT_DEVICEARRIVAL || wParam == DBT_DEVICEREMOVECOMPLETE) && header != nullptr &&
      header->dbch_devicetype == DBT_DEVTYP_VOLUME && driveLetter != 0) {
    const auto* volume = reinterpret_cast<const DEV_BROADCAST_VOLUME*>(lParam);
    const auto letter = static_cast<wint_t>(std::towupper(static_cast<unsigned char>(driveLetter)));
    // DBTF_MEDIA tells a disc change from a drive coming or going. Bit 0 of the mask is drive A,
    // so J is bit 9; the range check keeps the shift between 0 and 25.
    mediaChanged = (volume->dbcv_flags & DBTF_MEDIA) != 0 && letter >= L'A' && letter <= L'Z' &&
                   (volume->dbcv_unitmask & (1u << (letter - L'A'))) != 0;
  }
  // The main window hears of it from the broadcast itself.
  return true;
}

// Keeps the pointer and reads the record when the dialog opens, so the recorder must live at least
// until then.
CCdInfo::CCdInfo(const CdRecorderRecord* recorder, std::uint32_t framesNeeded, CWnd* owner)
    : CJorvoDlg(IDD, owner), m_pRecorder(recorder), m_frames(framesNeeded) {
  RegisterTemplates();
  SetHelpTopicName(L"CDInfo");
}

// The texts are computed here, not in the constructor, so Texts() is empty before the dialog has
// been opened.
BOOL CCdInfo::OnInitDialog() {
  CJorvoDlg::OnInitDialog();
  if (m_pRecorder != nullptr) m_texts = MakeCdInfoTexts(*m_pRecorder, m_frames);
  HWND self = GetSafeHwnd();
  const std::pair<UINT, const std::wstring*> texts[] = {
      {IDC_HEADING, &m_texts.heading}, {IDC_TYPE, &m_texts.type},   {IDC_TRACKS, &m_texts.tracks},
      {IDC_SESSIONS, &m_texts.sessions}, {IDC_TOTAL, &m_texts.total}, {IDC_FREE, &m_texts.free},
      {IDC_STATUS, &m_texts.status},
  };
  for (const auto& [id, text] : texts) ::SetDlgItemTextW(self, static_cast<int>(id), text->c_str());
  return TRUE;
}

// The vector is held by reference and must outlive the dialog.
CSelDrv::CSelDrv(const std::vector<CdRecorderRecord>& recorders, CWnd* owner)
    : CJorvoDlg(IDD, owner), m_recorders(recorders) {
  RegisterTemplates();
  SetHelpTopicName(L"BurningSelectDrive");
}

BOOL CSelDrv::OnInitDialog() {
  CJorvoDlg::OnInitDialog();
  HWND list = ::GetDlgItem(GetSafeHwnd(), IDC_LIST);
  const int unit = LOWORD(::GetDialogBaseUnits());
  // The stops are in dialog units and must ascend. With a base unit of 8 they are 40 and 54: the
  // first for the drive letter, the second for the names.
  INT stops[2] = {5 * unit, 27 * unit / 4};
  ::SendMessageW(list, LB_SETTABSTOPS, 2, reinterpret_cast<LPARAM>(stops));
  // Rows are added in vector order, which is what makes the row number a valid recorder index in
  // OnOK.
  for (const CdRecorderRecord& r : m_recorders) {
    const std::wstring entry = FormatRecorderEntry(r);
    ::SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(entry.c_str()));
  }
  return TRUE;
}

// OK without a selection still closes the dialog: LB_GETCURSEL then answers a negative value,
// stored as -1, and ChooseCdRecorder treats it like a cancel.
void CSelDrv::OnOK() {
  const LRESULT sel = ::SendDlgItemMessageW(GetSafeHwnd(), IDC_LIST, LB_GETCURSEL, 0, 0);
  m_nChosen = sel >= 0 ? static_cast<int>(sel) : -1;
  EndDialog(IDOK);
}

BOOL CSelDrv::OnCommand(WPARAM wParam, LPARAM lParam) {
  // A double click on a row acts as OK; everything else goes on to the base class.
  if (LOWORD(wParam) == IDC_LIST && HIWORD(wParam) == LBN_DBLCLK) {
    OnOK();
    return TRUE;
  }
  return CJorvoDlg::OnCommand(wParam, lParam);
}

// The message box and the selection dialog belong to the interactive case. With -1 or a positive
// letter the function answers silently, so such callers have to report a missing recorder
// themselves.
int ChooseCdRecorder(CWnd* owner, const std::vector<CdRecorderRecord>& recorders, int letter) {
  if (letter == -1) return recorders.empty() ? -1 : 0;
  if (letter > 0) {
    // Compares exactly, without folding case: 'j' does not find 'J'. The letters ListCdRecorders
    // gives out are upper case.
    for (std::size_t i = 0; i < recorders.size(); ++i)
      if (static_cast<unsigned char>(recorders[i].driveLetter) == static_cast<unsigned>(letter)) return static_cast<int>(i);
    return -1;
  }
  if (recorders.size() == 1) return 0;
  if (recorders.empty()) {
    ShowTypedMessageBox(owner, MB_OK | MB_ICONWARNING, kMsgNote, kMsgNoRecorder, 1);
    return -1;
  }
  CSelDrv dialog(recorders, owner);
  if (dialog.DoModal() != IDOK) return -1;
  const int chosen = dialog.Chosen();
  // The index is checked against the vector, so callers can use any answer other than -1 directly.
  return chosen >= 0 && chosen < static_cast<int>(recorders.size()) ? chosen : -1;
}

namespace {

std::mutex g_folderSourceMutex;
ImageRecorderFolderSource g_folderSource;

// The further image recorders' folders: absolute Windows paths only
// ("X:\\..."), at most three.
std::vector<std::wstring> FurtherImageFolders() {
  // The source is copied under the lock and called after its release. It is foreign code, and if
  // it called SetImageRecorderFolderSource with the mutex held, it would deadlock.
  ImageRecorderFolderSource source;
  {
    std::lock_guard<std::mutex> lock(g_folderSourceMutex);
    source = g_folderSource;
  }
  std::vector<std::wstring> folders;
  if (!source) return folders;
  // Trailing separators go, but three characters always stay, so the root "D:\" isn't reduced to
  // "D:", which means the drive's current folder.
  for (std::wstring folder : source()) {
    while (folder.size() > 3 && (folder.back() == L'\\' || folder.back() == L'/')) folder.pop_back();
    // The length is tested first so that the three characters exist. "D:x" and network paths
    // beginning with two backslashes are refused.
    const bool absolute = folder.size() >= 3 && std::iswalpha(folder[0]) && folder[1] == L':' &&
                          (folder[2] == L'\\' || folder[2] == L'/');
    // One of the list's four places belongs to the burn's own folder, hence the + 1. Folders past
    // the third are dropped without notice.
    if (absolute && folders.size() + 1 < kCdRecorderListMax) folders.push_back(folder);
  }
  return folders;
}

}  // namespace

ImageRecorderFolderSource SetImageRecorderFolderSource(ImageRecorderFolderSource source) {
  std::lock_guard<std::mutex> lock(g_folderSourceMutex);
  // After the swap the parameter holds the former source, which lets a caller put it back later.
  std::swap(g_folderSource, source);
  return source;
}

namespace {

// Guards both the writer and the parameters below.
std::mutex g_deviceIoMutex;
DeviceIoSettingsWriter g_deviceIoWriter;
DeviceIoParms g_deviceIoParms;

// Copies the writer under the lock and calls it outside, as FurtherImageFolders does with its
// source. Without a writer the value is simply not stored.
void WriteDeviceIo(const wchar_t* key, int value) {
  DeviceIoSettingsWriter writer;
  {
    std::lock_guard<std::mutex> lock(g_deviceIoMutex);
    writer = g_deviceIoWriter;
  }
  if (writer) writer(key, value);
}

}  // namespace

DeviceIoSettingsWriter SetDeviceIoSettingsWriter(DeviceIoSettingsWriter writer) {
  std::lock_guard<std::mutex> lock(g_deviceIoMutex);
  std::swap(g_deviceIoWriter, writer);
  return writer;
}

DeviceIoParms ApplyDeviceIoOptions() {
  (void)::GetProfileIntW(L"DeviceIO", L"UseAspiWin", 1);
  const int polled = static_cast<int>(::GetProfileIntW(L"DeviceIO", L"PolledScsiIO", 0));
  int kilobytes = static_cast<int>(::GetProfileIntW(L"DeviceIO", L"MaxBufferMemKB", 0));
  // Zero, negative values and anything above 1048576 KB fall back to 3072 KB, or 3145728 bytes.
  // The upper limit also keeps the product with 1024 within 32 bits: at most 2^30.
  if (kilobytes <= 0 || kilobytes > 1024 * 1024) kilobytes = 3072;
  DeviceIoParms parms;
  parms.polled = polled != 0;
  parms.bufferBytes = static_cast<std::uint32_t>(kilobytes) * 1024u;
  // "UseAspiWin" is stored as 1 whatever the profile says; the other two are stored as adjusted
  // above.
  WriteDeviceIo(L"UseAspiWin", 1);
  WriteDeviceIo(L"PolledScsiIO", parms.polled ? 1 : 0);
  WriteDeviceIo(L"MaxBufferMemKB", kilobytes);
  // The lock is taken only after the three writes, because WriteDeviceIo locks the same
  // non-recursive mutex.
  std::lock_guard<std::mutex> lock(g_deviceIoMutex);
  g_deviceIoParms = parms;
  return parms;
}

// Answers a copy. Before the options have been applied it holds the defaults: not polled, 3072 KB.
DeviceIoParms CurrentDeviceIoParms() {
  std::lock_guard<std::mutex> lock(g_deviceIoMutex);
  return g_deviceIoParms;
}

// Separate from ApplyDeviceIoOptions: listing the recorders doesn't run it, and the value isn't
// kept in the device parameters.
int ApplyTrackAtOnceOption() {
  const int allow = static_cast<int>(::GetProfileIntW(L"DeviceIO", L"AllowTaoRecording", 0));
  WriteDeviceIo(L"AllowTaoRecording", allow);
  return allow;
}

void ScanCdRecorders() {
  static std::once_flag once;
  // Later listings skip this, so a changed profile takes effect only through a direct call of
  // ApplyDeviceIoOptions.
  std::call_once(once, [] { ApplyDeviceIoOptions(); });
}

std::vector<CdRecorderRecord> ListCdRecorders() {
  ScanCdRecorders();
  // The device layer lists the image recorders: the burn's own folder
  // first, then the further ones.
  const std::vector<std::wstring> further = FurtherImageFolders();
  // One place for the burn's own folder plus at most three further ones, so the list's limit of
  // four is never exceeded and no device is lost on the way through it.
  std::vector<CdRecorderRecord> devices(1 + further.size());
  for (std::size_t i = 0; i < devices.size(); ++i) {
    devices[i].vendor = "Sonvera";
    devices[i].product = i == 0 ? std::string("CD-Abbild") : "CD-Abbild " + std::to_string(i + 1);
    devices[i].driveLetter = static_cast<char>('I' + i);
    devices[i].targetId = static_cast<std::uint8_t>(i);
  }
  const std::vector<std::uint8_t> list = MakeCdRecorderList(devices);
  std::vector<CdRecorderRecord> recorders = ReadCdRecorderList(list.data(), list.size());
  // The round trip keeps the order, so recorder i still belongs to folder i - 1, and the first one
  // keeps an empty folder. `hasTrackList` stays false, which makes MakeCdInfoTexts call a disc of
  // type 1 empty.
  for (std::size_t i = 0; i < recorders.size(); ++i) {
    CdRecorderRecord& image = recorders[i];
    // What the image recorder's configuration tells of it.
    image.revision = "1.0";
    image.cacheBytes = static_cast<std::uint32_t>(kImageRecorderBufferBytes);
    // The cue sheet holds the whole session with its pre-gaps (written at
    // once) and the pack file its CD-TEXT; it has no catalogue number, ISRC
    // or index points past INDEX 01.
    image.capabilities = kRecorderSimulation | kRecorderCdR | kRecorderDiscAtOnce | kRecorderCdText;
    image.config = ImageRecorderConfig();
    if (i > 0) image.imageFolder = further[i - 1];
  }
  return recorders;
}
