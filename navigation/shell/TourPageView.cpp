/*
 * Turns an HTML document into a flat list of word runs and shows it as wrapped text with clickable
 * links. Navigate and ShowDocument fill m_page through ParseHtml, mark the layout stale and post
 * kMsgComplete; the next paint has Layout turn the runs into rectangles in m_placed, which drawing
 * and hit tests share. A placement names its run by index, so m_placed belongs to the page it was
 * laid out from. A click on a link goes back through Navigate, where the listener can stop it.
 */
#include "navigation/shell/TourPageView.h"

#include "platform/win32/gdi/Icons.h"
#include "platform/win32/gdi/WinGdi.h"
#include "platform/win32/user/WinUser.h"

#include <cwctype>
#include <fstream>
#include <iterator>

#include "platform/win32/files/PathMapping.h"

namespace {

// The lead byte tells how many bytes follow, and each of those adds six bits: C3 A4 gives 3, then
// (3 << 6) | 0x24 = 0xE4, the letter ä. At the first malformed sequence valid turns false and the
// text so far comes back, which the caller has to discard.
std::wstring DecodeUtf8(const std::string& in, bool& valid) {
  std::wstring out;
  valid = true;
  for (size_t i = 0; i < in.size();) {
    const unsigned char c = static_cast<unsigned char>(in[i]);
    int extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
    // A two-byte lead in the last place fails here, as i + 1 equals in.size(), so the loop below
    // can read the following bytes without a check.
    if (extra < 0 || i + static_cast<size_t>(extra) >= in.size() + (extra == 0 ? 1 : 0)) {
      valid = false;
      return out;
    }
    uint32_t code = extra == 0 ? c : extra == 1 ? (c & 0x1F) : extra == 2 ? (c & 0x0F) : (c & 0x07);
    for (int k = 1; k <= extra; ++k) {
      const unsigned char n = static_cast<unsigned char>(in[i + static_cast<size_t>(k)]);
      if ((n & 0xC0) != 0x80) {
        valid = false;
        return out;
      }
      code = (code << 6) | (n & 0x3F);
    }
    i += static_cast<size_t>(extra) + 1;
    // A wchar_t has 16 bits on Windows, so a character beyond U+FFFF becomes one replacement
    // character, not a surrogate pair.
    if (code > 0xFFFF) code = 0xFFFD;
    out += static_cast<wchar_t>(code);
  }
  return out;
}

std::wstring Lower(std::wstring s) {
  for (wchar_t& c : s) c = static_cast<wchar_t>(std::towlower(c));
  return s;
}

// Works in one pass, so a result is not decoded again: "&amp;lt;" becomes "&lt;" and stays that.
std::wstring DecodeEntities(const std::wstring& in) {
  struct Named {
    const wchar_t* name;
    wchar_t value;
  };
  static const Named kNamed[] = {{L"amp", L'&'},      {L"lt", L'<'},       {L"gt", L'>'},      {L"quot", L'"'},
                                 {L"apos", L'\''},    {L"nbsp", 0xA0},     {L"auml", 0xE4},    {L"ouml", 0xF6},
                                 {L"uuml", 0xFC},     {L"Auml", 0xC4},     {L"Ouml", 0xD6},    {L"Uuml", 0xDC},
                                 {L"szlig", 0xDF},    {L"eacute", 0xE9},   {L"copy", 0xA9},    {L"raquo", 0xBB},
                                 {L"laquo", 0xAB},    {L"hellip", 0x2026}, {L"ndash", 0x2013}, {L"bdquo", 0x201E},
                                 {L"ldquo", 0x201C},  {L"rdquo", 0x201D}};
  std::wstring out;
  for (size_t i = 0; i < in.size(); ++i) {
    if (in[i] != L'&') {
      out += in[i];
      continue;
    }
    const size_t end = in.find(L';', i);
    // Leaves room for a name of nine characters; a lone ampersand in running text does not pair
    // with a distant semicolon.
    if (end == std::wstring::npos || end - i > 10) {
      out += in[i];
      continue;
    }
    const std::wstring name = in.substr(i + 1, end - i - 1);
    wchar_t value = 0;
    if (!name.empty() && name[0] == L'#') {
      const bool hex = name.size() > 1 && (name[1] == L'x' || name[1] == L'X');
      const unsigned long code = std::wcstoul(name.c_str() + (hex ? 2 : 1), nullptr, hex ? 16 : 10);
      // "&#228;" and "&#xE4;" both give 0xE4. Zero must not come out as 0, which marks an unknown
      // name below, so it gives the replacement character too.
      value = code > 0 && code <= 0xFFFF ? static_cast<wchar_t>(code) : 0xFFFD;
    } else {
      for (const Named& n : kNamed)
        if (name == n.name) value = n.value;
    }
    if (value == 0) {
      out += in[i];
      continue;
    }
    out += value;
    i = end;
  }
  return out;
}

// The value of an attribute of a tag's text ("a href=..."); empty when absent.
std::wstring Attribute(const std::wstring& tag, const wchar_t* name) {
  // The name is sought in a lower-case copy and the value cut from the original, so HREF is found
  // and the address keeps its case.
  const std::wstring lower = Lower(tag);
  const std::wstring key = name;
  size_t at = 0;
  while ((at = lower.find(key, at)) != std::wstring::npos) {
    // Without white space before it, the end of data-href would pass for href.
    const bool startsWord = at > 0 && std::iswspace(lower[at - 1]);
    size_t p = at + key.size();
    while (p < lower.size() && std::iswspace(lower[p])) ++p;
    if (!startsWord || p >= lower.size() || lower[p] != L'=') {
      at += key.size();
      continue;
    }
    ++p;
    while (p < lower.size() && std::iswspace(lower[p])) ++p;
    if (p >= tag.size()) return {};
    const wchar_t quote = tag[p];
    if (quote == L'"' || quote == L'\'') {
      const size_t end = tag.find(quote, p + 1);
      return DecodeEntities(tag.substr(p + 1, end == std::wstring::npos ? std::wstring::npos : end - p - 1));
    }
    size_t end = p;
    while (end < tag.size() && !std::iswspace(tag[end]) && tag[end] != L'>') ++end;
    return DecodeEntities(tag.substr(p, end - p));
  }
  return {};
}

bool IsBlock(const std::wstring& name) {
  static const wchar_t* kBlocks[] = {L"p", L"div", L"br", L"li", L"ul", L"ol", L"tr", L"table",
                                     L"h1", L"h2", L"h3", L"h4", L"h5", L"h6", L"hr"};
  for (const wchar_t* b : kBlocks)
    if (name == b) return true;
  return false;
}

}  // namespace

CTourPageView::SPage CTourPageView::ParseHtml(const std::string& document) {
  bool valid = true;
  std::wstring text = DecodeUtf8(document, valid);
  if (!valid) {
    text.clear();
    for (unsigned char c : document) text += static_cast<wchar_t>(c);
  }
  SPage page;
  int bold = 0;
  int link = -1;
  bool skip = false;  // inside head, script, style
  std::wstring skipUntil;
  bool titleOpen = false;
  std::wstring pending;
  // Makes one run per word, so that Layout can wrap between runs. A word carries the space after
  // it, and a link wins over bold for the style.
  auto flush = [&] {
    if (pending.empty()) return;
    std::wstring decoded = DecodeEntities(pending);
    pending.clear();
    // Words with their spaces squeezed to one.
    std::wstring word;
    auto push = [&](bool spaceAfter) {
      if (word.empty()) return;
      SRun run;
      run.text = word + (spaceAfter ? L" " : L"");
      run.style = link >= 0 ? 2 : bold > 0 ? 1 : 0;
      run.link = link;
      page.runs.push_back(run);
      word.clear();
    };
    for (wchar_t c : decoded) {
      // Only the HTML white space is squeezed, not the non-breaking one.
      if (c == L' ' || c == L'\t' || c == L'\n' || c == L'\r' || c == L'\f') {
        // White space at the start of a chunk goes to the run before it: when a bold "Hi" is
        // followed by " you", the first flush leaves "Hi" bare and the second adds its space here.
        if (!word.empty()) push(true);
        else if (!page.runs.empty() && !page.runs.back().lineBreak && !page.runs.back().text.empty() &&
                 page.runs.back().text.back() != L' ')
          page.runs.back().text += L' ';
      } else {
        word += c;
      }
    }
    // The last word gets no space, so a word with a tag in its middle still joins without a gap.
    push(false);
  };
  // A break at the start or right after another is dropped, so nested blocks do not pile up empty
  // lines.
  auto lineBreak = [&] {
    if (page.runs.empty() || page.runs.back().lineBreak) return;
    SRun run;
    run.lineBreak = true;
    page.runs.push_back(run);
  };
  for (size_t i = 0; i < text.size();) {
    if (text[i] != L'<') {
      const size_t next = text.find(L'<', i);
      const std::wstring chunk = text.substr(i, next == std::wstring::npos ? std::wstring::npos : next - i);
      if (titleOpen) page.title += DecodeEntities(chunk);
      else if (!skip) pending += chunk;
      i = next == std::wstring::npos ? text.size() : next;
      continue;
    }
    if (text.compare(i, 4, L"<!--") == 0) {
      const size_t end = text.find(L"-->", i + 4);
      i = end == std::wstring::npos ? text.size() : end + 3;
      continue;
    }
    const size_t end = text.find(L'>', i);
    // An unfinished tag ends the walk; the text gathered before it is still flushed below.
    if (end == std::wstring::npos) break;
    const std::wstring tag = text.substr(i + 1, end - i - 1);
    i = end + 1;
    const bool closing = !tag.empty() && tag[0] == L'/';
    size_t nameEnd = closing ? 1 : 0;
    while (nameEnd < tag.size() && !std::iswspace(tag[nameEnd]) && tag[nameEnd] != L'/') ++nameEnd;
    const std::wstring name = Lower(tag.substr(closing ? 1 : 0, nameEnd - (closing ? 1 : 0)));
    if (skip) {
      if (closing && name == skipUntil) skip = false;
      continue;
    }
    if (!closing && (name == L"script" || name == L"style")) {
      flush();
      skip = true;
      skipUntil = name;
      continue;
    }
    if (name == L"title") {
      titleOpen = !closing;
      continue;
    }
    // Must come before bold and link change: the gathered text stands before this tag and takes
    // the style that held there.
    flush();
    if (IsBlock(name)) lineBreak();
    if (name == L"b" || name == L"strong" || name == L"h1" || name == L"h2" || name == L"h3") {
      // A count, not a flag: a bold element inside a heading goes 1, 2, 1, and the heading's
      // remaining text stays bold. A stray closing tag cannot take it below 0.
      bold += closing ? (bold > 0 ? -1 : 0) : 1;
    } else if (name == L"a") {
      if (closing) {
        link = -1;
      } else {
        const std::wstring href = Attribute(L" " + tag.substr(1), L"href");
        if (!href.empty()) {
          page.links.push_back(href);
          link = static_cast<int>(page.links.size()) - 1;
        }
      }
    }
    if (name == L"p" && closing) lineBreak();
  }
  flush();
  return page;
}

CTourPageView::CTourPageView() = default;

CTourPageView::~CTourPageView() {
  // The window goes first, while this class's WindowProc can still answer its messages and before
  // its fonts are deleted.
  if (GetSafeHwnd() != nullptr) DestroyWindow();
  for (HFONT& font : m_fonts)
    if (font != nullptr) ::DeleteObject(font);
}

bool CTourPageView::Create(CWnd* parent, UINT id, const RECT& rect) {
  // The class has no background brush, as Paint fills the whole client area; the redraw styles
  // repaint it in full when the size changes.
  return CreateEx(0, AfxRegisterWndClass(CS_HREDRAW | CS_VREDRAW, ::LoadCursorW(nullptr, IDC_ARROW)), L"",
                  WS_CHILD | WS_VISIBLE, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top,
                  parent != nullptr ? parent->GetSafeHwnd() : nullptr,
                  reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id))) != FALSE;
}

void CTourPageView::SetColours(COLORREF background, COLORREF text, COLORREF link) {
  m_background = background;
  m_text = text;
  m_link = link;
  if (GetSafeHwnd() != nullptr) Invalidate(FALSE);
}

void CTourPageView::SetTextArea(const RECT& area) {
  m_textArea = area;
  m_bLaidOut = false;
}

void CTourPageView::Navigate(const wchar_t* url) {
  if (url == nullptr) return;
  bool cancel = false;
  // Asked before anything changes, so a cancelled address leaves the page and location as they
  // were and posts no event.
  if (m_pEvents != nullptr) m_pEvents->OnBeforeNavigate(url, cancel);
  if (cancel) return;
  std::wstring address = url;
  const std::wstring lower = Lower(address);
  SPage page;
  if (lower.rfind(L"file://", 0) == 0) {
    std::wstring path = address.substr(7);
    while (path.size() > 2 && path[0] == L'/' && path[2] == L':') path.erase(0, 1);
    std::string host;
    std::string data;
    if (sonvera::win32::MapToHostPath(path, sonvera::win32::MapPurpose::Existing, host)) {
      std::ifstream in(host, std::ios::binary);
      data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // An unmapped path, an unreadable file and an empty one all end here, so the load still
    // completes with a page.
    if (data.empty()) data = "<p>Die Seite wurde nicht gefunden.</p>";
    page = ParseHtml(data);
  } else if (lower == L"about:blank") {
    // The empty page.
  } else {
    // Web pages are not shown here (no browser); the bubble hands them on.
    page = ParseHtml("<p>Diese Seite kann hier nicht angezeigt werden.</p>");
  }
  m_page = page;
  m_location = address;
  m_bLaidOut = false;
  m_nHot = -1;
  if (GetSafeHwnd() != nullptr) {
    Invalidate(FALSE);
    // Posted, not called, so the listener hears of the page after Navigate has returned.
    PostMessage(kMsgComplete, 0, 0);
  }
}

void CTourPageView::ShowDocument(const wchar_t* location, const std::string& html) {
  m_page = ParseHtml(html);
  m_location = location != nullptr ? location : L"";
  m_bLaidOut = false;
  m_nHot = -1;
  if (GetSafeHwnd() != nullptr) {
    Invalidate(FALSE);
    PostMessage(kMsgComplete, 0, 0);
  }
}

// A font is made at its first use and kept until the destructor, so callers must not delete it.
HFONT CTourPageView::FontOf(int style) {
  const int index = style < 0 || style > 2 ? 0 : style;
  if (m_fonts[index] == nullptr) {
    LOGFONTW font{};
    font.lfHeight = -13;
    font.lfWeight = index == 1 ? FW_BOLD : FW_NORMAL;
    font.lfUnderline = index == 2 ? TRUE : FALSE;
    font.lfCharSet = DEFAULT_CHARSET;
    std::wcscpy(font.lfFaceName, L"Tahoma");
    m_fonts[index] = ::CreateFontIndirectW(&font);
  }
  return m_fonts[index];
}

void CTourPageView::Layout(HDC dc) {
  m_placed.clear();
  RECT area = m_textArea;
  if (area.right <= area.left) GetClientRect(&area);
  const int left = area.left + 6, right = area.right - 6;
  int x = left, y = area.top + 6;
  int lineHeight = 16;
  for (size_t i = 0; i < m_page.runs.size(); ++i) {
    const SRun& run = m_page.runs[i];
    // A break yields no placement, so positions in m_placed and in the runs differ, and a
    // placement stores its run's index.
    if (run.lineBreak) {
      x = left;
      y += lineHeight + 4;
      continue;
    }
    HGDIOBJ old = ::SelectObject(dc, FontOf(run.style));
    SIZE size{0, 0};
    ::GetTextExtentPoint32W(dc, run.text.c_str(), static_cast<int>(run.text.size()), &size);
    TEXTMETRICW metrics{};
    ::GetTextMetricsW(dc, &metrics);
    ::SelectObject(dc, old);
    lineHeight = std::max<int>(16, metrics.tmHeight);
    // With an area from 0 to 200 the text ends at 194: a run 50 wide at x = 150 would reach 200
    // and moves down. A run already at the left edge stays even when too wide, as a new line would
    // gain nothing.
    if (x + size.cx > right && x > left) {
      x = left;
      y += lineHeight;
    }
    m_placed.push_back(SPlaced{RECT{x, y, x + size.cx, y + lineHeight}, i, run.text});
    x += size.cx;
  }
  m_bLaidOut = true;
}

void CTourPageView::Paint(HDC dc) {
  RECT client;
  GetClientRect(&client);
  HBRUSH brush = ::CreateSolidBrush(m_background);
  ::FillRect(dc, &client, brush);
  ::DeleteObject(brush);
  // Measuring needs a device context, so layout waits for a paint; repaints for a hot link or new
  // colours reuse it.
  if (!m_bLaidOut) Layout(dc);
  ::SetBkMode(dc, TRANSPARENT);
  for (const SPlaced& placed : m_placed) {
    const SRun& run = m_page.runs[placed.run];
    HGDIOBJ old = ::SelectObject(dc, FontOf(run.style));
    ::SetTextColor(dc, run.style == 2 ? (run.link == m_nHot ? RGB(200, 40, 0) : m_link) : m_text);
    RECT r = placed.rect;
    ::DrawTextW(dc, placed.text.c_str(), static_cast<int>(placed.text.size()), &r, DT_NOPREFIX | DT_SINGLELINE | DT_NOCLIP);
    ::SelectObject(dc, old);
  }
}

// A word's rectangle includes its trailing space, so the pointer keeps the link between two words
// on a line.
int CTourPageView::LinkAt(POINT point) const {
  for (const SPlaced& placed : m_placed) {
    const SRun& run = m_page.runs[placed.run];
    if (run.link >= 0 && ::PtInRect(&placed.rect, point)) return run.link;
  }
  return -1;
}

bool CTourPageView::GetLinkRect(int link, RECT& rect) const {
  for (const SPlaced& placed : m_placed)
    if (m_page.runs[placed.run].link == link) {
      rect = placed.rect;
      return true;
    }
  return false;
}

LRESULT CTourPageView::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case kMsgComplete:
      // Reads the location when the message is handled: after two quick loads both events name the
      // second.
      if (m_pEvents != nullptr) m_pEvents->OnDocumentComplete(m_location.c_str());
      return 0;
    case WM_ERASEBKGND:
      // Paint fills the background itself; erasing it first would flicker.
      return 1;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = ::BeginPaint(m_hWnd, &ps);
      Paint(dc);
      ::EndPaint(m_hWnd, &ps);
      return 0;
    }
    case WM_SETCURSOR: {
      POINT p;
      ::GetCursorPos(&p);
      ::ScreenToClient(m_hWnd, &p);
      if (LinkAt(p) >= 0) {
        ::SetCursor(::LoadCursorW(nullptr, IDC_HAND));
        return TRUE;
      }
      break;
    }
    case WM_MOUSEMOVE: {
      // The casts keep the sign, as points left of or above the client area are negative.
      const POINT p{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
      const int hot = LinkAt(p);
      if (hot != m_nHot) {
        m_nHot = hot;
        Invalidate(FALSE);
      }
      return 0;
    }
    case WM_RBUTTONUP: {
      if (m_pEvents == nullptr) break;
      POINT p{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
      ::ClientToScreen(m_hWnd, &p);
      m_pEvents->OnContextMenu(p.x, p.y, m_location.c_str(), m_page.title.c_str());
      return 0;
    }
    case WM_LBUTTONUP: {
      const POINT p{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
      const int link = LinkAt(p);
      if (link >= 0 && static_cast<size_t>(link) < m_page.links.size()) {
        // Copied, because Navigate replaces m_page and with it the links this address lies in.
        const std::wstring target = m_page.links[static_cast<size_t>(link)];
        Navigate(target.c_str());
      }
      return 0;
    }
    default:
      break;
  }
  return CWnd::WindowProc(message, wParam, lParam);
}
