/*
 * Reads an XML tip file into two parallel lists, topics and texts, and shows one pair at a time in
 * a modal dialog. The dialog's constructor loads the file: the bytes are decoded to wide text,
 * parsed, and walked by TipReader, which fills the store. OnInitDialog then draws a random tip,
 * the next button steps on from there, and ShowTip puts the current pair on screen. Closing the
 * dialog saves the check box to the setting that ShowTipOfTheDayAtStart tests.
 */
#include "app/TipOfTheDay.h"

#include <cstdlib>
#include <cwchar>
#include <cwctype>
#include <mutex>

#include "config/CRMCounterTable.h"
#include "config/ProgramPath.h"
#include "config/SettingsPlayer.h"
#include "platform/msxml/XmlDom.h"
#include "platform/win32/base/Text.h"
#include "platform/win32/resources/ResourceBuilders.h"
#include "platform/win32/resources/Resources.h"
#include "skin/drawing/UILanguage.h"

namespace res = sonvera::win32::res;
using sonvera::xml::Node;

namespace {

// Ignores case, so CONTENT and Content name the same element. The lengths are compared first,
// which keeps the loop inside both strings.
bool SameName(const std::wstring& a, const wchar_t* b) {
  const size_t n = std::wcslen(b);
  if (a.size() != n) return false;
  for (size_t i = 0; i < n; ++i)
    if (std::towlower(a[i]) != std::towlower(b[i])) return false;
  return true;
}

// Text and comment nodes have DOM names that begin with #, and the XML declaration is named xml;
// neither counts as an element.
bool IsElement(const Node& node) {
  const std::wstring name = node.GetNodeName();
  return !name.empty() && name[0] != L'#' && name != L"xml";
}

bool IsWhitespace(const std::wstring& text) {
  for (wchar_t c : text)
    if (!std::iswspace(c)) return false;
  return true;
}

// Every text node below `node` (character-data sections and white space
// between elements do not count).
void CollectTexts(const Node& node, std::vector<std::wstring>& into) {
  // The recursion keeps document order, and each text node becomes an entry of its own: a Text
  // element holding "a", an inner element with "b" and then "c" adds three entries.
  for (Node child = node.GetFirstChild(); !child.IsNull(); child = child.GetNextSibling()) {
    const std::wstring name = child.GetNodeName();
    if (name == L"#text") {
      std::wstring text = child.GetText();
      if (!IsWhitespace(text)) into.push_back(std::move(text));
    } else if (IsElement(child)) {
      CollectTexts(child, into);
    }
  }
}

// Appends to bytes in blocks of up to 16 KB. A successful read of 0 bytes is the end of the file.
// On failure bytes may hold a part of the file, which Load does not use.
bool ReadFileBytes(const OvOSAL::OvPath& path, std::string& bytes) {
  HANDLE file = ::CreateFileW(static_cast<const wchar_t*>(path.ToString()), GENERIC_READ, FILE_SHARE_READ, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  char buffer[16384];
  DWORD got = 0;
  bool ok = true;
  while (true) {
    if (!::ReadFile(file, buffer, sizeof buffer, &got, nullptr)) {
      ok = false;
      break;
    }
    if (got == 0) break;
    bytes.append(buffer, got);
    if (bytes.size() > 16u * 1024 * 1024) {  // no tip file is that large
      ok = false;
      break;
    }
  }
  ::CloseHandle(file);
  return ok;
}

// UTF-16 with its byte-order mark, else UTF-8 (a mark is dropped); a file
// that is no UTF-8 is taken as Latin-1, as older tip files were written.
std::wstring DecodeText(const std::string& bytes) {
  if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF && static_cast<unsigned char>(bytes[1]) == 0xFE) {
    std::wstring text;
    // Starts behind the mark and joins two bytes, low byte first: 41 00 gives 0x0041, "A". A
    // single byte left at the end is dropped.
    for (size_t i = 2; i + 1 < bytes.size(); i += 2)
      text.push_back(static_cast<wchar_t>(static_cast<unsigned char>(bytes[i]) |
                                          (static_cast<unsigned char>(bytes[i + 1]) << 8)));
    return text;
  }
  std::string_view view(bytes);
  if (view.size() >= 3 && view.substr(0, 3) == "\xEF\xBB\xBF") view.remove_prefix(3);
  std::wstring text;
  if (sonvera::win32::Utf8ToWideStrict(view, text)) return text;
  // Starts again from empty, whatever the failed conversion left behind. Latin-1 bytes equal their
  // code points, so 0xE4 becomes U+00E4.
  text.clear();
  for (unsigned char c : view) text.push_back(static_cast<wchar_t>(c));
  return text;
}

// Walks the tree depth first and writes straight into the store's members through references, so
// tips found before an error remain there. Elements it does not know are no error; the walk goes
// on into their children.
class TipReader {
 public:
  TipReader(std::vector<std::wstring>& topics, std::vector<std::wstring>& texts, unsigned short& language,
            int& codePage)
      : m_topics(topics), m_texts(texts), m_language(language), m_codePage(codePage) {}

  // False when an error ended the reading.
  bool Walk(const Node& parent) { return WalkFrom(parent.GetFirstChild()); }
  // Takes the first sibling instead of the parent, which lets Load start at the document's own
  // first child. A false from any depth ends the whole walk.
  bool WalkFrom(Node first) {
    for (Node node = first; !node.IsNull(); node = node.GetNextSibling()) {
      if (!IsElement(node)) continue;
      const std::wstring name = node.GetNodeName();
      if (SameName(name, L"Language")) {
        std::wstring id, codePage;
        unsigned short language = 0;
        int page = 0;
        if (!node.GetAttribute(L"ID", &id) || std::swscanf(id.c_str(), L"0x%hx", &language) != 1) return false;
        if (!node.GetAttribute(L"CodePage", &codePage) || std::swscanf(codePage.c_str(), L"%d", &page) != 1)
          return false;
        // Assigned only after both attributes were parsed, so a faulty Language element changes
        // neither value. ID needs the 0x prefix: "0x0407" gives 1031.
        m_language = language;
        m_codePage = page;
      } else if (SameName(name, L"Frame")) {
        std::wstring size;
        if (!node.GetAttribute(L"Size", &size)) return false;
      } else if (SameName(name, L"Content")) {
        // After the container the reading goes on behind it.
        if (!ReadContent(node)) return false;
        continue;
      }
      if (!Walk(node)) return false;
    }
    return true;
  }

 private:
  // A Content element may hold only Tip elements, otherwise the reading ends; unknown elements
  // inside a Tip are passed over. Nothing is padded when a Tip has no topic or no text, so the two
  // lists can differ in length.
  bool ReadContent(const Node& content) {
    for (Node tip = content.GetFirstChild(); !tip.IsNull(); tip = tip.GetNextSibling()) {
      if (!IsElement(tip)) continue;
      if (!SameName(tip.GetNodeName(), L"Tip")) return false;
      for (Node part = tip.GetFirstChild(); !part.IsNull(); part = part.GetNextSibling()) {
        if (!IsElement(part)) continue;
        const std::wstring name = part.GetNodeName();
        if (SameName(name, L"Topic")) CollectTexts(part, m_topics);
        else if (SameName(name, L"Text")) CollectTexts(part, m_texts);
      }
    }
    return true;
  }

  std::vector<std::wstring>& m_topics;
  std::vector<std::wstring>& m_texts;
  unsigned short& m_language;
  int& m_codePage;
};

// Dialog items here are shown with the dialog.
res::DialogItem Item(DWORD id, const wchar_t* cls, const wchar_t* text, DWORD style, short x, short y, short cx,
                     short cy) {
  return res::ChildControl(id, cls, text, WS_VISIBLE | style, x, y, cx, cy);
}

void MakeDialogButton(COV_UniButton& button) {
  if (button.GetSafeHwnd() != nullptr) button.ModifyOptionFlags(OVB_HANDLE_SHORTCUTS, 0, false);
}

// A skin control with a window gets the text through its wrapper; otherwise the plain dialog item
// is set by its id. The check box is handled with the same two cases in OnInitDialog and
// StoreAndEnd.
void SetStaticText(HWND dialog, COV_Static& control, int id, const std::wstring& text) {
  if (control.GetSafeHwnd() != nullptr) control.SetText(CString(text.c_str()), true);
  else ::SetDlgItemTextW(dialog, id, text.c_str());
}

}  // namespace

// ---- the tip file -------------------------------------------------------------------

bool CTippOfTheDayXML::Load(const OvOSAL::OvPath& path) {
  m_path = path;
  std::string bytes;
  if (!ReadFileBytes(path, bytes)) return false;
  const std::wstring text = DecodeText(bytes);
  // Document type definitions are refused: the file is not read.
  if (text.find(L"<!DOCTYPE") != std::wstring::npos) return false;
  sonvera::xml::Document document;
  if (!document.LoadXML(text)) return false;
  TipReader reader(m_topics, m_texts, m_languageId, m_codePage);
  const bool complete = reader.WalkFrom(document.GetFirstChild());
  return complete;
}

void CTippOfTheDayXML::GetTip(int index, std::wstring& topic, std::wstring& text) const {
  if (index < 0) return;
  // ShowNextTip lets the index reach the number of texts: with 5 texts, index 5 shows tip 0.
  if (index >= GetTextCount()) index = 0;
  const size_t position = static_cast<size_t>(index);
  // Both lists are checked because their lengths can differ. Without a full pair the outputs stay
  // as the caller passed them.
  if (position < m_topics.size() && position < m_texts.size()) {
    topic = m_topics[position];
    text = m_texts[position];
  }
}

// ---- the dialog ---------------------------------------------------------------------

void CTippOfTheDayDlg::RegisterResources() {
  // The template is built in code and registered once per process. The constructor calls this so
  // that the template exists before DoModal needs it.
  static std::once_flag once;
  std::call_once(once, [] {
    res::Dialog d;
    d.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
    d.cx = 280;
    d.cy = 150;
    d.title = L"Tipp des Tages";
    d.font = res::DialogFont{8, L"MS Shell Dlg", 0, 0, 1};
    d.items = {
        Item(IDC_STC_TOPIC, L"Static", L"", SS_LEFT | SS_NOPREFIX, 10, 10, 260, 12),
        Item(IDC_STC_TXT_TIPP, L"Static", L"", SS_LEFT | SS_NOPREFIX, 10, 28, 260, 80),
        Item(IDC_TIPP_EVERY_START, L"Button", L"Tipps bei jedem Start zeigen", BS_AUTOCHECKBOX | WS_TABSTOP, 10,
             130, 130, 12),
        Item(ID_NEXT_TIPP, L"Button", L"N\u00e4chster Tipp", BS_PUSHBUTTON | WS_TABSTOP, 150, 128, 60, 14),
        Item(IDCANCEL, L"Button", L"Schlie\u00dfen", BS_DEFPUSHBUTTON | WS_TABSTOP, 214, 128, 56, 14),
    };
    sonvera::win32::RegisterResource(nullptr, RT_DIALOG, MAKEINTRESOURCEW(IDD), 0, res::BuildDialogTemplate(d));
  });
}

std::wstring CTippOfTheDayDlg::DefaultTipFile() {
  std::wstring path = static_cast<const wchar_t*>(GetFilePathInProgramFolder(L"SonveraOV_TippOfTheDay.xml"));
  FindLocalizedFile(&path, GetUILanguage());
  return path;
}

CTippOfTheDayDlg::CTippOfTheDayDlg(CWnd* pParent) : CTippOfTheDayDlg(pParent, OvOSAL::OvPath(DefaultTipFile().c_str())) {}

CTippOfTheDayDlg::CTippOfTheDayDlg(CWnd* pParent, const OvOSAL::OvPath& tipFile) : CJorvoDlg(IDD, pParent) {
  RegisterResources();
  m_bShowAtStart = static_cast<int>(g_regCOMMON_TippOfTheDayDialog) != 0 ? 1 : 0;
  // The result is not needed here: after a failed load the dialog still opens, with the tips read
  // so far or with empty fields.
  m_store.Load(tipFile);
}

void CTippOfTheDayDlg::MapLayoutControls() {
  RegisterControl(L"IDCANCEL", IDCANCEL, &m_btnClose, this);
  RegisterControl(L"ID_NEXT_TIPP", ID_NEXT_TIPP, &m_btnNext, this);
  RegisterControl(L"IDC_TIPP_EVERY_START", IDC_TIPP_EVERY_START, &m_chkEveryStart, this);
  RegisterControl(L"IDC_STC_TOPIC", IDC_STC_TOPIC, &m_topic, this);
  RegisterControl(L"IDC_STC_TXT_TIPP", IDC_STC_TXT_TIPP, &m_text, this);
}

BOOL CTippOfTheDayDlg::OnInitDialog() {
  // The base class runs first, since the code below asks which controls have a window.
  CJorvoDlg::OnInitDialog();
  for (COV_UniButton* button : {&m_btnClose, &m_btnNext, &m_chkEveryStart}) MakeDialogButton(*button);
  if (m_chkEveryStart.GetSafeHwnd() != nullptr) m_chkEveryStart.SetCheck(m_bShowAtStart, true);
  else ::CheckDlgButton(m_hWnd, IDC_TIPP_EVERY_START, m_bShowAtStart ? BST_CHECKED : BST_UNCHECKED);
  if (m_text.GetSafeHwnd() != nullptr) m_text.SetDrawTextFlags(DT_LEFT | DT_WORDBREAK | DT_NOPREFIX, false);

  ++g_crmHELP_TipOfTheDay_Open;
  const int n = m_store.GetTextCount();
  // Stays -1 when there are no tips; GetTip then finds nothing and ShowTip leaves both fields
  // empty.
  int index = -1;
  if (n >= 3) {
    // Never the first nor the last tip, and never the current one.
    // The draw takes a number from 0 to 32767 whatever the range of this
    // C library's generator.
    do {
      // With RAND_MAX 32767 the divisor is 1; with 2147483647 it is 65535 + 1 = 65536. Both bring
      // the draw into 0 to 32767.
      const int r = std::rand() / (RAND_MAX / 32768 + 1);
      // Scaling by n - 1 leaves out the last tip: with n = 5 the result is 0 to 3. Tip 0 is left
      // out because m_nCurrent is still 0 when the dialog first opens. At least three tips are
      // needed for the loop to end; with two, the result would be 0 every time and be rejected
      // forever.
      index = static_cast<int>(r / 32768.0 * (n - 1));
    } while (index >= n || index == m_nCurrent);
  } else if (n >= 1) {
    // With one or two tips no other index can be drawn.
    index = 0;
  }
  m_nCurrent = index;
  ShowTip();
  return TRUE;
}

void CTippOfTheDayDlg::ShowTip() {
  std::wstring topic, text;
  // The strings start empty, so an index without a pair clears the fields instead of leaving the
  // previous tip.
  m_store.GetTip(m_nCurrent, topic, text);
  if (m_hWnd == nullptr) return;
  if (::GetDlgItem(m_hWnd, IDC_STC_TOPIC) != nullptr) SetStaticText(m_hWnd, m_topic, IDC_STC_TOPIC, topic);
  if (::GetDlgItem(m_hWnd, IDC_STC_TXT_TIPP) != nullptr) SetStaticText(m_hWnd, m_text, IDC_STC_TXT_TIPP, text);
}

// With 3 tips and a start at 1, the presses give index 2, then 3 (shown as tip 0), then 1 again.
void CTippOfTheDayDlg::ShowNextTip() {
  // Index n shows tip 0; the press after it goes on with tip 1.
  if (m_nCurrent == m_store.GetTextCount()) m_nCurrent = 1;
  else ++m_nCurrent;
  ++g_crmHELP_TipOfTheDay_Next;
  ShowTip();
}

// OK and Cancel both come through here, so the check box is saved however the dialog is closed by
// them. It is read before EndDialog, while the controls still exist; if there is no check box, the
// value from the constructor is written back.
void CTippOfTheDayDlg::StoreAndEnd(int result) {
  if (m_chkEveryStart.GetSafeHwnd() != nullptr) m_bShowAtStart = m_chkEveryStart.GetCheck() != 0 ? 1 : 0;
  else if (::GetDlgItem(m_hWnd, IDC_TIPP_EVERY_START) != nullptr)
    m_bShowAtStart = ::IsDlgButtonChecked(m_hWnd, IDC_TIPP_EVERY_START) == BST_CHECKED ? 1 : 0;
  g_regCOMMON_TippOfTheDayDialog = m_bShowAtStart;
  EndDialog(result);
}

void CTippOfTheDayDlg::OnOK() { StoreAndEnd(IDOK); }
void CTippOfTheDayDlg::OnCancel() { StoreAndEnd(IDCANCEL); }

BOOL CTippOfTheDayDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
  switch (LOWORD(wParam)) {
    case ID_NEXT_TIPP:
      if (HIWORD(wParam) == BN_CLICKED) {
        ShowNextTip();
        return TRUE;
      }
      break;
    // The close button of a skin layout counts as Cancel, whatever notification code comes with
    // it.
    case kCloseCommand:
      StoreAndEnd(IDCANCEL);
      return TRUE;
    default: break;
  }
  return CJorvoDlg::OnCommand(wParam, lParam);
}

bool ShowTipOfTheDayAtStart(CWnd* parent) {
  if (static_cast<int>(g_regCOMMON_TippOfTheDayDialog) != 1) return false;
  CTippOfTheDayDlg dialog(parent);
  dialog.DoModal();
  return true;
}

void ShowTipOfTheDayFromMenu(CWnd* parent) {
  // Set before the dialog is constructed, because the constructor reads the setting for the check
  // box. The box therefore opens checked, and closing the dialog stores what the user left there.
  g_regCOMMON_TippOfTheDayDialog = 1;
  CTippOfTheDayDlg dialog(parent);
  dialog.DoModal();
}
