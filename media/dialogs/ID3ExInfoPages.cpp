/*
 * Runs two dialog pages whose edits stand for ID3v2 text frames, moving the texts between a
 * record, a set of strings and the controls. A static table per page ties a frame to its control
 * ids and layout names; CFramePageFields loops over it and keeps table, edits and texts aligned by
 * index. SetFileInfo forgets the remembered values, loads the strings and shows them in an open
 * window; ApplyToFileInfo writes the strings that differ from what was loaded. It does not read
 * the controls itself, so a saving data exchange has to run before it.
 */
#include "media/dialogs/ID3ExInfoPages.h"

#include <cwchar>
#include <mutex>

#include "media/FileInfo.h"
#include "media/FileInfoEx.h"
#include "platform/win32/resources/ResourceBuilders.h"
#include "platform/win32/resources/Resources.h"
#include "skin/controls/Edit.h"

namespace res = sonvera::win32::res;
using mediadialogs_detail::CFramePageFields;
using mediadialogs_detail::SFrameField;

namespace {

// The row order matters: RegisterTemplates pairs row i with entry i of its coordinate table, so a
// new row here needs a new entry at the same place there.
const std::vector<SFrameField>& Ex1Frames() {
  static const std::vector<SFrameField> kFrames = {
      {L"TIT1", 5830, L"Inhaltsgruppen - Beschreibung:", 5831, L"IDC_EDIT_TIT1", L"IDC_STC_TXT1"},
      {L"TIT3", 5832, L"Untertitel-/Beschreibungs - Verfeinerung:", 5833, L"IDC_EDIT_TIT3", L"IDC_STC_TXT2"},
      {L"TOAL", 5834, L"Originaler Albumname:", 4245, L"IDC_EDIT_TOAL", L"IDC_STC_TXT3"},
      {L"TPOS", 5835, L"Part of a set:", 4242, L"IDC_EDIT_TPOS", L"IDC_STC_TXT4"},
      {L"TSST", 5836, L"TSST:", 4266, L"IDC_EDIT_TSST", L"IDC_STC_TXT5"},
      {L"TSRC", 5837, L"International Standard Recording Code:", 5838, L"IDC_EDIT_TSRC", L"IDC_STC_TXT6"},
      {L"TPE2", 5839, L"Orchester:", 4254, L"IDC_EDIT_TPE2", L"IDC_STC_TXT7"},
      {L"TPE3", 5840, L"Dirigent:", 4256, L"IDC_EDIT_TPE3", L"IDC_STC_TXT8"},
      {L"TPE4", 5841, L"Ver\u00e4ndert von:", 4258, L"IDC_EDIT_TPE4", L"IDC_STC_TXT9"},
      {L"TOPE", 5842, L"Originalk\u00fcnstler:", 4260, L"IDC_EDIT_TOPE", L"IDC_STC_TXT10"},
      {L"TEXT", 5843, L"Texter:", 4262, L"IDC_EDIT_TEXT", L"IDC_STC_TXT11"},
      {L"TCOM", 5844, L"Komponist:", 4264, L"IDC_EDIT_TCOM", L"IDC_STC_TXT12"},
  };
  return kFrames;
}

// Several ids also occur in Ex1Frames: 4245 is the TOAL edit there and the TCON edit here. That
// works because ids are looked up inside one page's window.
const std::vector<SFrameField>& Ex2Frames() {
  static const std::vector<SFrameField> kFrames = {
      {L"TBPM", 5830, L"BPM:", 5845, L"IDC_EDIT_TBPM", L"IDC_STC_TXT1"},
      {L"TKEY", 5832, L"Musical key:", 5846, L"IDC_EDIT_TKEY", L"IDC_STC_TXT2"},
      {L"TCON", 5834, L"Content type:", 4245, L"IDC_EDIT_TCON", L"IDC_STC_TXT3"},
      {L"TRSN", 5835, L"Internet radio station name:", 4242, L"IDC_EDIT_TRSN", L"IDC_STC_TXT4"},
  };
  return kFrames;
}

void RegisterTemplates() {
  static std::once_flag once;
  // Both page constructors come through here, and the first one registers the templates of both
  // pages.
  std::call_once(once, [] {
    constexpr auto& Item = res::ChildControl;
    constexpr DWORD kLabel = SS_LEFT | WS_VISIBLE;
    constexpr DWORD kEdit = ES_LEFT | ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP | WS_VISIBLE;
    constexpr DWORD kLine = SS_ETCHEDHORZ | WS_VISIBLE;
    auto page = [](short cx, short cy) {
      res::Dialog d;
      d.style = WS_CHILD;
      d.cx = cx;
      d.cy = cy;
      d.font = res::DialogFont{8, L"MS Sans Serif", 0, 0, 1};
      return d;
    };
    {
      struct Place {
        short lx, ly, lw, lh, ex, ey, ew;
      };
      // Label x, y, width, height, then edit x, y, width, in dialog units. Rows 3 and 4 (TPOS and
      // TSST) share a line: the TPOS edit ends at 54 + 40 = 94, the TSST label starts at 98, and
      // its edit ends at 126 + 107 = 233, the page width.
      const Place places[] = {
          {2, 2, 100, 16, 102, 2, 131},   {2, 21, 88, 16, 102, 21, 131}, {2, 43, 100, 8, 102, 40, 131},
          {2, 62, 49, 8, 54, 59, 40},    {98, 62, 24, 8, 126, 59, 107}, {2, 79, 126, 16, 133, 78, 100},
          {2, 103, 100, 8, 102, 100, 131}, {2, 120, 100, 8, 102, 117, 131}, {2, 137, 100, 8, 102, 134, 131},
          {2, 153, 100, 8, 102, 151, 131}, {2, 171, 100, 8, 102, 168, 131}, {2, 188, 100, 8, 102, 185, 131},
      };
      res::Dialog d = page(233, 208);
      const auto& frames = Ex1Frames();
      for (size_t i = 0; i < frames.size(); ++i) {
        const Place& p = places[i];
        d.items.push_back(Item(frames[i].labelId, L"Static", frames[i].label, kLabel, p.lx, p.ly, p.lw, p.lh));
        d.items.push_back(Item(frames[i].editId, L"Edit", L"", kEdit, p.ex, p.ey, p.ew, 14));
      }
      d.items.push_back(Item(5424, L"Static", L"", kLine, 0, 96, 233, 2));
      sonvera::win32::RegisterResource(nullptr, RT_DIALOG, MAKEINTRESOURCEW(CID3Ex1InfoPage::IDD), 0,
                                       res::BuildDialogTemplate(d));
    }
    {
      // This page is laid out by hand instead of from Ex2Frames, so ids and labels appear twice
      // and have to be changed in both places. The content type edit is read-only; its text comes
      // from the record's genre when the page is shown.
      res::Dialog d = page(233, 123);
      d.items = {
          Item(5830, L"Static", L"BPM:", kLabel, 20, 50, 77, 8),
          Item(5845, L"Edit", L"", kEdit, 99, 47, 109, 14),
          Item(5832, L"Static", L"Musical key:", kLabel, 20, 67, 77, 8),
          Item(5846, L"Edit", L"", kEdit, 99, 64, 109, 14),
          Item(5834, L"Static", L"Content type:", kLabel, 20, 84, 77, 8),
          Item(4245, L"Edit", L"", kEdit | ES_READONLY, 99, 81, 109, 14),
          Item(5835, L"Static", L"Internet radio station name:", kLabel, 5, 7, 120, 8),
          Item(4242, L"Edit", L"", kEdit, 5, 19, 218, 14),
          Item(5424, L"Static", L"", kLine, 5, 39, 224, 2),
          Item(5423, L"Static", L"", kLine, 5, 102, 224, 2),
      };
      sonvera::win32::RegisterResource(nullptr, RT_DIALOG, MAKEINTRESOURCEW(CID3Ex2InfoPage::IDD), 0,
                                       res::BuildDialogTemplate(d));
    }
  });
}

// The cast yields null for a null record too, so GetFileType is reached only with a real extended
// record.
bool IsPlainMp3Extended(const CFileInfo* record) {
  return dynamic_cast<const CFileInfoEx*>(record) != nullptr && record->GetFileType() == CFileInfo::eTypeMp3;
}

}  // namespace

// ---- the frames of a page ----------------------------------------------------

CFramePageFields::CFramePageFields(std::vector<SFrameField> frames)
    : m_frames(std::move(frames)), m_texts(m_frames.size()) {
  // Edits are created for each frame up front, before a window exists, because Register hands out
  // their addresses.
  for (size_t i = 0; i < m_frames.size(); ++i) m_edits.push_back(std::make_unique<COV_Edit>());
}

// Defined here, where COV_Edit is a complete type; the header only declares it, which is not
// enough to destroy the unique_ptr elements.
CFramePageFields::~CFramePageFields() = default;

void CFramePageFields::Register(COV_BeautyDialogDesigner& designer) {
  for (size_t i = 0; i < m_frames.size(); ++i) {
    // The designer gets a plain pointer; m_edits keeps ownership, so this object must outlive the
    // designer's use of it.
    designer.RegisterControl(m_frames[i].editName, static_cast<int>(m_frames[i].editId), m_edits[i].get(), nullptr);
    designer.RegisterControl(m_frames[i].labelName, static_cast<int>(m_frames[i].labelId), nullptr, nullptr);
  }
}

// The direction comes from pDX: saving fills m_texts from the edits, loading does the reverse.
void CFramePageFields::Exchange(CDataExchange* pDX) {
  for (size_t i = 0; i < m_frames.size(); ++i) DDX_Text(pDX, static_cast<int>(m_frames[i].editId), m_texts[i]);
}

CString& CFramePageFields::Text(const wchar_t* frame) {
  for (size_t i = 0; i < m_frames.size(); ++i)
    if (std::wcscmp(m_frames[i].frame, frame) == 0) return m_texts[i];
  // An unknown frame yields a shared dummy, emptied on each call, so callers always get a valid
  // reference but a text assigned to it reaches no frame.
  static CString none;
  none.Empty();
  return none;
}

// Does not remove old entries from m_loaded, so ClearLoaded has to run first. Otherwise a TIT1
// remembered from the previous record would make an empty TIT1 of the next one look like a text
// the user deleted.
void CFramePageFields::Load(const CFileInfo* record) {
  const auto* extended = dynamic_cast<const CFileInfoEx*>(record);
  for (size_t i = 0; i < m_frames.size(); ++i) {
    const wchar_t* text = extended != nullptr ? extended->GetExtraField(m_frames[i].frame) : nullptr;
    if (text != nullptr && *text != 0) {
      // Only non-empty texts are remembered; a missing entry therefore means the record had
      // nothing to show for this frame.
      m_loaded[m_frames[i].frame] = text;
      m_texts[i] = text;
    } else {
      m_texts[i].Empty();
    }
  }
}

// Decides by comparing with m_loaded, not with the record's present value. Loaded "Live" and still
// "Live" is skipped, "live" is written because case counts, and an emptied field is written
// because an entry exists.
bool CFramePageFields::ApplyExtraField(CFileInfo* record, const SFrameField& field, const CString& text) {
  auto* extended = dynamic_cast<CFileInfoEx*>(record);
  if (extended == nullptr) return false;
  const auto loaded = m_loaded.find(field.frame);
  const bool hasLoaded = loaded != m_loaded.end();
  // Empty before and empty now: writing would only add a blank frame.
  if (text.IsEmpty() && !hasLoaded) return false;
  if (!text.IsEmpty() && hasLoaded && loaded->second == static_cast<LPCWSTR>(text)) return false;
  // The tempo is kept twice, as the frame text and as a number, and both must change together.
  if (std::wcscmp(field.frame, L"TBPM") == 0) {
    const double tempo = text.IsEmpty() ? 0.0 : std::wcstod(static_cast<LPCWSTR>(text), nullptr);
    // Text that does not start with a positive number counts as no tempo: "abc" parses to 0, so
    // the frame is removed and the number reset. "128.5" is stored as typed and as 128.5. The
    // negated comparison also catches NaN.
    if (text.IsEmpty() || !(tempo > 0.0)) {
      extended->RemoveExtraField(L"TBPM");
      extended->SetTempo(0.0f);
    } else {
      extended->SetExtraField(L"TBPM", text);
      extended->SetTempo(static_cast<float>(tempo));
    }
    return true;
  }
  // Other frames are not removed when emptied; the empty text is passed on as the new value.
  extended->SetExtraField(field.frame, text);
  return true;
}

// Goes through the whole table even after a write, so one changed frame does not hide the next.
bool CFramePageFields::Apply(CFileInfo* record) {
  bool written = false;
  for (size_t i = 0; i < m_frames.size(); ++i)
    if (ApplyExtraField(record, m_frames[i], m_texts[i])) written = true;
  return written;
}

// Needs the created controls, hence the calls from OnInitDialog after the base class; ids without
// a window are skipped.
void CFramePageFields::AttachToTrap(OvOSAL::CMsgTrap& trap, HWND page) {
  for (const SFrameField& f : m_frames)
    if (HWND edit = ::GetDlgItem(page, static_cast<int>(f.editId))) trap.Attach(edit);
}

// ---- CID3Ex1InfoPage ----------------------------------------------------------

BEGIN_MESSAGE_MAP(CID3Ex1InfoPage, CSubPageBase)
  ON_WM_SHOWWINDOW()
END_MESSAGE_MAP()

CID3Ex1InfoPage::CID3Ex1InfoPage(CWnd* pParent, UINT nIDTemplate)
    : CSubPageBase(nIDTemplate, pParent), m_fields(Ex1Frames()) {
  RegisterTemplates();
  SetHelpTopicName(L"InfoPage_ID3V1");
}

CID3Ex1InfoPage::~CID3Ex1InfoPage() = default;

void CID3Ex1InfoPage::MapLayoutControls() {
  m_fields.Register(*this);
  RegisterControl(L"IDC_STC_LINE1", 5424, nullptr, nullptr);
}

BOOL CID3Ex1InfoPage::OnInitDialog() {
  CSubPageBase::OnInitDialog();
  m_fields.AttachToTrap(m_trap, GetSafeHwnd());
  return TRUE;
}

void CID3Ex1InfoPage::DoDataExchange(CDataExchange* pDX) {
  CSubPageBase::DoDataExchange(pDX);
  m_fields.Exchange(pDX);
}

int CID3Ex1InfoPage::SetFileInfo(CFileInfo* record) {
  m_bChanged = 0;
  // Must happen before the early return as well, so that values of the previous record are not
  // compared with this one.
  m_fields.ClearLoaded();
  if (!IsPlainMp3Extended(record)) return 1;
  m_fields.Load(record);
  // Without a window the strings simply wait in m_fields for a later exchange.
  if (GetSafeHwnd() != nullptr) UpdateData(FALSE);
  return 1;
}

// The result is 0 only for cancel; whether something was written shows in m_bChanged, which is set
// here and cleared by SetFileInfo.
int CID3Ex1InfoPage::ApplyToFileInfo(CFileInfo* record, UINT command) {
  if (command == IDCANCEL) return 0;
  if (TakesEveryField(command) && IsPlainMp3Extended(record) &&
      m_fields.Apply(record))
    m_bChanged = 1;
  return 1;
}

void CID3Ex1InfoPage::OnShowWindow(BOOL bShow, UINT nStatus) {
  CSubPageBase::OnShowWindow(bShow, nStatus);
  // 5831 is the TIT1 edit, the first field of the page.
  if (bShow)
    if (HWND first = ::GetDlgItem(GetSafeHwnd(), 5831)) ::SetFocus(first);
}

// ---- CID3Ex2InfoPage ----------------------------------------------------------

BEGIN_MESSAGE_MAP(CID3Ex2InfoPage, CSubPageBase)
  ON_WM_SHOWWINDOW()
END_MESSAGE_MAP()

CID3Ex2InfoPage::CID3Ex2InfoPage(CWnd* pParent, UINT nIDTemplate)
    : CSubPageBase(nIDTemplate, pParent), m_fields(Ex2Frames()) {
  RegisterTemplates();
  SetHelpTopicName(L"InfoPage_ID3V2");
}

CID3Ex2InfoPage::~CID3Ex2InfoPage() = default;

void CID3Ex2InfoPage::MapLayoutControls() {
  m_fields.Register(*this);
  RegisterControl(L"IDC_STC_LINE1", 5424, nullptr, nullptr);
  RegisterControl(L"IDC_STC_LINE2", 5423, nullptr, nullptr);
}

BOOL CID3Ex2InfoPage::OnInitDialog() {
  CSubPageBase::OnInitDialog();
  m_fields.AttachToTrap(m_trap, GetSafeHwnd());
  return TRUE;
}

void CID3Ex2InfoPage::DoDataExchange(CDataExchange* pDX) {
  CSubPageBase::DoDataExchange(pDX);
  m_fields.Exchange(pDX);
}

int CID3Ex2InfoPage::SetFileInfo(CFileInfo* record) {
  m_bChanged = 0;
  m_fields.ClearLoaded();
  // Taken before the type test, so the genre is known for records that are not extended as well,
  // and is emptied for a null record.
  m_strGenre = record != nullptr && record->HasGenre() ? static_cast<const wchar_t*>(record->GetGenre()) : L"";
  // Wider than the test in ApplyToFileInfo: an extended record of another type is displayed, but
  // only an MP3 one is written.
  if (dynamic_cast<CFileInfoEx*>(record) == nullptr) return 1;
  m_fields.Load(record);
  if (GetSafeHwnd() != nullptr) UpdateData(FALSE);
  return 1;
}

int CID3Ex2InfoPage::ApplyToFileInfo(CFileInfo* record, UINT command) {
  if (command == IDCANCEL) return 0;
  if (TakesEveryField(command) && IsPlainMp3Extended(record) &&
      m_fields.Apply(record))
    m_bChanged = 1;
  return 1;
}

void CID3Ex2InfoPage::OnShowWindow(BOOL bShow, UINT nStatus) {
  CSubPageBase::OnShowWindow(bShow, nStatus);
  if (!bShow) return;
  // The string has to be set before UpdateData, which copies all strings of the page into the
  // edits.
  m_fields.Text(L"TCON") = m_strGenre;
  UpdateData(FALSE);
  if (HWND station = ::GetDlgItem(GetSafeHwnd(), 4242)) ::SetFocus(station);
}
