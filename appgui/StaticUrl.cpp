/*
 * Configures, paints and handles clicks on a link whose single address string can mean a link
 * target, a help topic or a help text file. Init gathers the settings first and interprets the
 * address last, because a text file address runs through LoadHelpTextFile into ShowHelpText, which
 * already uses the help colours and font. What a click does follows from the state left behind:
 * stored help text wins over help mode, and help mode wins over the address. Paint uses the title
 * before the window text and makes the link font on first use when no skin supplied one.
 */
#include "appgui/StaticUrl.h"

#include <atomic>
#include <cwchar>
#include <vector>

#include "appgui/HelpText.h"
#include "appgui/JorvoDialog.h"
#include "appgui/LinkCtrl.h"
#include "appgui/TabCtrl.h"
#include "config/CRMTrackers.h"
#include "config/IniFile.h"
#include "platform/win32/files/FileApi.h"

namespace {

// Process-wide and atomic, so the reader can be connected on one thread while Init loads the
// pointer on another.
std::atomic<CStaticUrl::SettingsReader> g_reader{nullptr};

// Stands for the control's own id and equals -1 converted to UINT. GetHelpId resolves it on each
// call, so it can be set before the window exists.
constexpr UINT kOwnId = 0xFFFFFFFFu;

// Three comma-separated numbers for red, green and blue; the colour stays
// as it was when the key is missing or not three numbers.
void ReadColor(COVIniFile& ini, const wchar_t* section, const wchar_t* key, COLORREF* color) {
  const OvOSAL::OvString text = ini.GetString(section, key, L"");
  int r = 0, g = 0, b = 0;
  // The blanks around the commas match any run of white space, so "10,20,30" and "10 , 20 , 30"
  // both work. Each number keeps only its low eight bits: 256 becomes 0 and -1 becomes 255.
  if (std::swscanf(static_cast<const wchar_t*>(text), L"%d , %d , %d", &r, &g, &b) == 3)
    *color = RGB(r & 0xFF, g & 0xFF, b & 0xFF);
}

LOGFONTW DefaultLinkFont() {
  LOGFONTW lf{};
  lf.lfHeight = 14;
  lf.lfCharSet = DEFAULT_CHARSET;
  lf.lfUnderline = TRUE;
  // At most LF_FACESIZE - 1 characters go into a zeroed structure, so the name stays
  // zero-terminated.
  std::wcsncpy(lf.lfFaceName, L"Sans Serif", LF_FACESIZE - 1);
  return lf;
}

// Blanks and `right` off the right end, blanks and `left` off the left.
std::wstring Trimmed(std::wstring text, wchar_t left, wchar_t right) {
  while (!text.empty() && (text.back() == L' ' || text.back() == right)) text.pop_back();
  size_t start = 0;
  while (start < text.size() && (text[start] == L' ' || text[start] == left)) ++start;
  return text.substr(start);
}

// "C:file.txt" does not count as full, because without the slash it depends on the drive's current
// folder. The size tests come first and keep the indexes in range.
bool IsFullPath(const std::wstring& path) {
  return (path.size() >= 3 && path[1] == L':' && (path[2] == L'\\' || path[2] == L'/')) ||
         (path.size() >= 2 && path[0] == L'\\' && path[1] == L'\\');
}

// UTF-16LE bytes as text (pairs of surrogates joined).
std::wstring FromUtf16(const std::vector<unsigned char>& bytes) {
  std::wstring out;
  out.reserve(bytes.size() / 2);
  // An odd last byte is dropped, since a unit needs two.
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
    wchar_t unit = static_cast<wchar_t>(bytes[i] | (bytes[i + 1] << 8));
    // A pair needs four bytes. A high surrogate at the very end, or one without a low surrogate
    // behind it, is kept as a single unit.
    if (unit >= 0xD800 && unit <= 0xDBFF && i + 3 < bytes.size()) {
      const wchar_t low = static_cast<wchar_t>(bytes[i + 2] | (bytes[i + 3] << 8));
      if (low >= 0xDC00 && low <= 0xDFFF) {
        out += static_cast<wchar_t>(0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
        i += 2;
        continue;
      }
    }
    out += unit;
  }
  // Drops the byte order mark, which would otherwise be part of the shown text.
  if (!out.empty() && out[0] == 0xFEFF) out.erase(0, 1);
  return out;
}

bool ReadWholeFile(const wchar_t* path, std::vector<unsigned char>& bytes) {
  HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  LARGE_INTEGER size{};
  // An empty file counts as a failure. The upper limit lets the size fit the DWORD that ReadFile
  // takes.
  bool ok = GetFileSizeEx(file, &size) != FALSE && size.QuadPart > 0 && size.QuadPart < 0x7FFFFFFF;
  if (ok) {
    bytes.resize(static_cast<size_t>(size.QuadPart));
    DWORD read = 0;
    ok = ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr) != FALSE &&
         read == bytes.size();
  }
  CloseHandle(file);
  return ok;
}

}  // namespace

void CStaticUrl::SetWebSettingsReader(SettingsReader reader) { g_reader.store(reader); }

CStaticUrl::CStaticUrl()
    : m_linkLogFont(DefaultLinkFont()),
      m_helpLogFont(DefaultLinkFont()),
      m_helpTextColor(::GetSysColor(COLOR_INFOTEXT)),
      m_helpBackColor(::GetSysColor(COLOR_INFOBK)) {}

CStaticUrl::~CStaticUrl() {
  m_popup.reset();
  if (m_linkFont != nullptr) ::DeleteObject(m_linkFont);
}

void CStaticUrl::SetUrl(const wchar_t* url) {
  m_url = url != nullptr ? url : L"";
  if (GetSafeHwnd() != nullptr) SetWindowText(m_url);
}

void CStaticUrl::SetHelpId(UINT id) {
  m_helpMode = true;
  m_helpId = id;
}

// A result of 0 sends OnClick to the listeners; that includes the own-id setting while there is no
// window.
UINT CStaticUrl::GetHelpId() const {
  if (m_helpId != kOwnId) return m_helpId;
  return GetSafeHwnd() != nullptr ? static_cast<UINT>(::GetDlgCtrlID(m_hWnd)) : 0;
}

// A false return can leave the object partly changed: address and title are stored before the skin
// file is opened, and colours before the font is made.
bool CStaticUrl::Init(const wchar_t* skinFile, const wchar_t* section, const wchar_t* webKey) {
  if (webKey != nullptr) {
    const SettingsReader reader = g_reader.load();
    const std::wstring url = reader != nullptr ? reader(L"WEB", webKey) : std::wstring();
    // The title's key is the address key plus "_Title": "Support" gives "Support_Title". Either
    // value alone is enough to go on.
    const std::wstring title = reader != nullptr ? reader(L"WEB", (std::wstring(webKey) + L"_Title").c_str())
                                                 : std::wstring();
    if (url.empty() && title.empty()) return false;
    m_url = url.c_str();
    if (!title.empty()) m_title = title.c_str();
  }
  if (skinFile != nullptr) {
    OvOSAL::OvString path = GetSkinSubPath(L"OVGUI\\");
    path += skinFile;
    COVIniFile ini(static_cast<const wchar_t*>(path));
    if (!ini.IsLoaded()) return false;
    const wchar_t* s = section != nullptr ? section : L"";
    ReadColor(ini, s, L"textColor", &m_textColor);
    ReadColor(ini, s, L"backColor", &m_backColor);
    m_eraseBackground = ini.GetInt(s, L"eraseBkgnd", 0) != 0;
    // The help colours return to the system ones first, so a key missing from a new skin file does
    // not keep the previous skin's colour. The link colours do keep theirs.
    m_helpTextColor = ::GetSysColor(COLOR_INFOTEXT);
    m_helpBackColor = ::GetSysColor(COLOR_INFOBK);
    ReadColor(ini, s, L"HLPtextColor", &m_helpTextColor);
    ReadColor(ini, s, L"HLPbackColor", &m_helpBackColor);
    LOGFONTW font = m_linkLogFont;
    if (ReadSkinLogFont(ini, s, L"font", &font)) {
      // The new font is made before the old one is deleted, so a failure leaves the old one
      // usable.
      HFONT made = ::CreateFontIndirectW(&font);
      if (made == nullptr) return false;
      if (m_linkFont != nullptr) ::DeleteObject(m_linkFont);
      m_linkFont = made;
      m_linkLogFont = font;
    }
    // The help font starts from the link font and differs only where the skin names a help font.
    m_helpLogFont = m_linkLogFont;
    LOGFONTW help = m_helpLogFont;
    if (ReadSkinLogFont(ini, s, L"HLPfont", &help)) m_helpLogFont = help;
  }
  if (webKey != nullptr && !m_url.IsEmpty()) ApplyAddressForm();
  return true;
}

// The prefix is cut off by its length, 8 or 10 characters, and Trimmed takes the closing bracket.
// A remaining "120" gives topic 120. Text that is no number reads as 0 and selects the control's
// own id, unlike SetHelpId(0), which leads to the listeners.
void CStaticUrl::ApplyAddressForm() {
  const std::wstring address = static_cast<const wchar_t*>(m_url);
  if (address.find(L"<helpid=") != std::wstring::npos) {
    const std::wstring digits = Trimmed(address.size() > 8 ? address.substr(8) : std::wstring(), L'<', L'>');
    const unsigned long id = std::wcstoul(digits.c_str(), nullptr, 10);
    SetHelpId(id == 0 || id == 0xFFFFFFFFul ? kOwnId : static_cast<UINT>(id));
  } else if (address.find(L"<textfile=") != std::wstring::npos) {
    std::wstring rest = Trimmed(address.size() > 10 ? address.substr(10) : std::wstring(), L'<', L'>');
    std::wstring section;
    // The last dollar sign parts file and section: "C:\Help\a.txt$Intro" gives "C:\Help\a.txt" and
    // "Intro". Earlier dollar signs stay in the path.
    const size_t dollar = rest.rfind(L'$');
    if (dollar != std::wstring::npos && dollar > 0) {
      section = Trimmed(rest.substr(dollar + 1), L' ', L'>');
      rest.erase(dollar);
    }
    // A path that is not full is ignored without a message.
    if (IsFullPath(rest)) LoadHelpTextFile(rest.c_str(), section.empty() ? nullptr : section.c_str());
  }
}

std::wstring CStaticUrl::ExtractHelpSection(const std::wstring& text, const wchar_t* section) {
  if (section == nullptr) return text;
  const std::wstring open = L"[" + std::wstring(section) + L"]";
  const std::wstring close = L"[\\" + std::wstring(section) + L"]";
  const size_t marker = text.find(open);
  if (marker == std::wstring::npos) return text;
  size_t start = marker + open.size();
  while (start < text.size() && (text[start] == L'\r' || text[start] == L'\n')) ++start;
  size_t end = text.find(close, start);
  if (end == std::wstring::npos) return text;
  while (end > start && (text[end - 1] == L'\r' || text[end - 1] == L'\n')) --end;
  // A section holding nothing but line breaks also falls back to the whole text.
  if (end <= start) return text;
  return text.substr(start, end - start);
}

// A failed load stores its message as the help text, so the next click shows that message instead
// of opening anything.
void CStaticUrl::LoadHelpTextFile(const wchar_t* path, const wchar_t* section) {
  std::vector<unsigned char> bytes;
  if (path == nullptr || !ReadWholeFile(path, bytes)) {
    wchar_t message[1400];
    std::swprintf(message, 1400, L"The file \"%ls\" could not be loaded or this file has a wrong layout!",
                  path != nullptr ? path : L"");
    ShowHelpText(message);
    return;
  }
  ShowHelpText(ExtractHelpSection(FromUtf16(bytes), section).c_str());
}

// Only prepares the pop-up; OnClick shows it. Create runs on each call to hand over the current
// colours and font. With null or empty text, a click goes on to help mode or the address.
void CStaticUrl::ShowHelpText(const wchar_t* text) {
  if (m_popup != nullptr && m_popup->IsShown()) m_popup->Show(false, nullptr);
  if (m_popup == nullptr) m_popup = std::make_unique<CStaticTopTextWnd>();
  m_popup->Create(this, m_helpBackColor, m_helpTextColor, &m_helpLogFont, false);
  m_helpText = text != nullptr ? text : L"";
  m_popup->SetText(m_helpText.c_str());
}

void CStaticUrl::HidePopup() {
  if (m_popup != nullptr && m_popup->IsShown()) m_popup->Show(false, nullptr);
}

void CStaticUrl::OnClick() {
  if (!m_helpText.empty()) {
    if (m_popup != nullptr) m_popup->Show(true, nullptr);
    return;
  }
  if (m_helpMode) {
    const UINT id = GetHelpId();
    if (id != 0) {
      // Topic numbers are passed shifted by 0x10000, so id 120 arrives as 65656. Without a host
      // the click ends here and does not reach the listeners.
      if (IJorvoDialogHost* host = GetJorvoDialogHost()) {
        CCRMHelp help;
        host->ShowHelpTopic(help, id + 0x10000, 1);
      }
      return;
    }
    const UINT own = GetSafeHwnd() != nullptr ? static_cast<UINT>(::GetDlgCtrlID(m_hWnd)) : 0;
    // Stays 0 for the listeners when the parent is not a CJorvoDlg.
    UINT dialogId = 0;
    if (auto* dialog = dynamic_cast<CJorvoDlg*>(GetParent())) dialogId = dialog->GetDialogId();
    ForEachListener([&](IStaticUrl* listener) { listener->OnStaticUrlClicked(own, dialogId); });
    return;
  }
  std::wstring target = static_cast<const wchar_t*>(m_url);
  // Without an address the window text serves as one, up to 1023 characters.
  if (target.empty() && GetSafeHwnd() != nullptr) {
    wchar_t text[1025] = {};
    ::GetWindowTextW(m_hWnd, text, 1024);
    target = text;
  }
  OpenLinkTarget(target.c_str());
}

void CStaticUrl::Paint(HDC dc) {
  RECT client{};
  GetClientRect(&client);
  std::wstring text = static_cast<const wchar_t*>(m_title);
  if (text.empty()) {
    wchar_t buffer[1025] = {};
    ::GetWindowTextW(m_hWnd, buffer, 1024);
    text = buffer;
  }
  if (m_linkFont == nullptr) m_linkFont = ::CreateFontIndirectW(&m_linkLogFont);
  HGDIOBJ old = ::SelectObject(dc, m_linkFont);
  const int mode = ::SetBkMode(dc, TRANSPARENT);
  const COLORREF colour = ::SetTextColor(dc, m_textColor);
  const LONG style = ::GetWindowLongW(m_hWnd, GWL_STYLE);
  // DT_VCENTER works only together with DT_SINGLELINE; DT_NOPREFIX keeps an ampersand in the text
  // visible.
  UINT format = DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX;
  if ((style & SS_TYPEMASK) == SS_RIGHT)
    format |= DT_RIGHT;
  else if ((style & SS_TYPEMASK) == SS_CENTER)
    format |= DT_CENTER;
  else
    format |= DT_LEFT;
  ::DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &client, format);
  ::SetTextColor(dc, colour);
  ::SetBkMode(dc, mode);
  ::SelectObject(dc, old);
}

LRESULT CStaticUrl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_LBUTTONUP: OnClick(); return 0;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = ::BeginPaint(m_hWnd, &ps);
      Paint(dc);
      ::EndPaint(m_hWnd, &ps);
      return 0;
    }
    case WM_ERASEBKGND:
      // Without the skin's "eraseBkgnd" the base class erases, and m_backColor has no effect.
      if (m_eraseBackground) {
        RECT client{};
        GetClientRect(&client);
        HBRUSH brush = ::CreateSolidBrush(m_backColor);
        ::FillRect(reinterpret_cast<HDC>(wParam), &client, brush);
        ::DeleteObject(brush);
        return 1;
      }
      break;
    case WM_MOUSEMOVE: ::SetCursor(::LoadCursorW(nullptr, IDC_HAND)); break;
    case WM_KEYDOWN:
    case WM_KEYUP: HidePopup(); break;
    default: break;
  }
  return CStatic::WindowProc(message, wParam, lParam);
}
