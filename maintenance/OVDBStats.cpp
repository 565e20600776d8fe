/*
 * Shows the library's figures in a dialog whose text control lays out its own lines. FormatText
 * turns the figures into one string with tabs and line breaks; OnInitDialog passes it to the
 * control, and OnDrawText sends it through DrawStatistic at each paint. There a single pass over
 * the characters draws headings and labels at once, while values for a shared column wait until
 * the widest is known. Dialog template and strings are registered once, before either the dialog
 * or the formatting uses them.
 */
#include "maintenance/OVDBStats.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <mutex>

#include "config/TextFormat.h"
#include "platform/win32/resources/ResourceBuilders.h"
#include "platform/win32/resources/Resources.h"
#include "platform/win32/resources/StringTable.h"
#include "skin/drawing/TextEffects.h"

namespace res = sonvera::win32::res;
using OvOSAL::OvString;

namespace {

// The placeholders must match the arguments of FormatText in number, order and type, thirteen in
// all. Tabs and line breaks steer DrawStatistic: a line without a tab becomes a heading, and an
// empty line only takes up height.
const sonvera::win32::StringResource kStrings[] = {
    {COVDBStats::kStrStatisticsText,
     L"%i Audiodateien\n\n\t\u2022 Gesamtgr\u00f6\u00dfe\t%s \n\t\u2022 Gesamtspieldauer\t%s\n\t\u2022 Genres\t%i\n"
     L"\t\u2022 K\u00fcnstler\t%i\n\t\u2022 Alben\t%i\n\n%i Bilddateien\n\n\t\u2022 Gesamtgr\u00f6\u00dfe\t%s\n\n"
     L"%i Videodateien\n\n\t\u2022 Gesamtgr\u00f6\u00dfe\t%s\n\t\u2022 Gesamtspieldauer\t%s\n\n"
     L"%d Titel mit \u00c4hnlichkeitsinformation\n\n\t\u2022 Analysiert lokal\t%d"},
    {COVDBStats::kStrGathering, L"Die Statistik wird erstellt ..."},
};

constexpr auto& Item = res::ChildControl;

// Negative sizes count as 0. The widening comes before the multiplication because 5000 MiB are
// already 5,242,880,000 bytes, more than 32 bits hold.
OvString SizeText(int32_t mebibytes) {
  return FormatByteSize(static_cast<std::uint64_t>(std::max<int32_t>(mebibytes, 0)) * 1048576u, 0, 3, -1);
}

// Minutes become milliseconds, so 90 gives 5,400,000; negative values count as 0, and the product
// is formed in 64 bits.
OvString LengthText(int32_t minutes) {
  return FormatDuration(static_cast<std::uint64_t>(std::max<int32_t>(minutes, 0)) * 60000u, 6, 1);
}

int TextWidth(HDC dc, const OvString& text) {
  SIZE size{};
  if (text.IsEmpty() || !::GetTextExtentPoint32W(dc, text, text.GetLength(), &size)) return 0;
  return size.cx;
}

// Measures whatever font is selected in the DC, so the caller selects the regular or bold one
// first.
int LineHeight(HDC dc) {
  SIZE size{};
  ::GetTextExtentPoint32W(dc, L"Aj", 2, &size);
  return size.cy;
}

// Shifts a channel by 30 without leaving the byte range: 0 becomes 30, 158 becomes 188, 159
// becomes 129 and 255 becomes 225. The dotted line thus stands out from light and dark backgrounds
// alike.
BYTE TowardsMiddle(BYTE channel) { return static_cast<BYTE>(channel < 159 ? channel + 30 : channel - 30); }

}  // namespace

// ---- CStatisticStatic -----------------------------------------------------------

CStatisticStatic::CStatisticStatic(int rightEdge, bool boldHeadings, bool leaders)
    : m_nRightEdge(rightEdge), m_bBoldHeadings(boldHeadings), m_bLeaders(leaders) {}

// Pen and font are made by DrawStatistic and owned here. It deselects both before it returns,
// since GDI does not delete a pen or font properly while a DC still holds it.
CStatisticStatic::~CStatisticStatic() {
  if (m_dottedPen != nullptr) ::DeleteObject(m_dottedPen);
  if (m_boldFont != nullptr) ::DeleteObject(m_boldFont);
}

bool CStatisticStatic::OnDrawText(COV_Sender&, COVStaticTextDrawInfo& info) {
  // The look's outlined second pass draws nothing here.
  if (info.textOutMode || info.rc == nullptr || info.rc->GetDC() == nullptr) return true;
  HDC dc = info.rc->GetDC()->GetSafeHdc();
  HFONT font = info.font != nullptr ? static_cast<HFONT>(info.font->GetSafeHandle()) : nullptr;
  RECT client{};
  // The layout spans the control's whole client area; a null font makes DrawStatistic use the one
  // already in the DC.
  GetClientRect(&client);
  DrawStatistic(dc, client, info.text, font, info.color.ToColorRef(), info.alphaText);
  return true;
}

// The plain branch draws with the font selected in the DC and ignores the parameter, so callers
// must select the same font they pass.
void CStatisticStatic::DrawPiece(HDC dc, const OvString& piece, RECT rect, UINT format, HFONT font, COLORREF color,
                                 bool alphaText) {
  if (piece.IsEmpty()) return;
  if (alphaText) {
    DrawTextWithEffect(dc, piece, rect, font, format, color);
    return;
  }
  ::DrawTextW(dc, piece, piece.GetLength(), &rect, format);
}

void CStatisticStatic::DrawStatistic(HDC dc, const RECT& client, const wchar_t* text, HFONT font, COLORREF color,
                                     bool alphaText) {
  if (dc == nullptr || text == nullptr || *text == 0) return;
  // Made at the first draw from the background colour of that DC and kept for later draws.
  if (m_bLeaders && m_dottedPen == nullptr) {
    const COLORREF background = ::GetBkColor(dc);
    m_dottedPen = ::CreatePen(PS_DOT, 1,
                              RGB(TowardsMiddle(GetRValue(background)), TowardsMiddle(GetGValue(background)),
                                  TowardsMiddle(GetBValue(background))));
  }
  if (font == nullptr) font = static_cast<HFONT>(::GetCurrentObject(dc, OBJ_FONT));
  HGDIOBJ previousFont = ::SelectObject(dc, font);
  const int lineHeight = LineHeight(dc);
  TEXTMETRICW metrics{};
  ::GetTextMetricsW(dc, &metrics);
  const int ascent = metrics.tmAscent;
  // The bold font is derived once, a step heavier than the given one: weight 400 becomes 700, and
  // 700 becomes 900. If that fails, bold headings are switched off for good and headings use the
  // regular font and height.
  if (m_bBoldHeadings && m_boldFont == nullptr) {
    LOGFONTW logFont{};
    if (font != nullptr && ::GetObjectW(font, sizeof(logFont), &logFont) == sizeof(logFont)) {
      logFont.lfWeight = logFont.lfWeight >= FW_BOLD ? FW_HEAVY : FW_BOLD;
      m_boldFont = ::CreateFontIndirectW(&logFont);
    }
    if (m_boldFont == nullptr) m_bBoldHeadings = false;
  }
  int boldHeight = lineHeight;
  if (m_bBoldHeadings) {
    ::SelectObject(dc, m_boldFont);
    boldHeight = LineHeight(dc);
    ::SelectObject(dc, font);
  }
  // Transparent mode also keeps the gaps of the dotted pen from being filled with the background
  // colour.
  const int oldMode = ::SetBkMode(dc, TRANSPARENT);
  const COLORREF oldColor = ::SetTextColor(dc, color);
  HGDIOBJ previousPen = m_dottedPen != nullptr ? ::SelectObject(dc, m_dottedPen) : nullptr;
  const UINT plain = DT_LEFT | DT_NOPREFIX | DT_NOCLIP | DT_SINGLELINE;

  std::vector<TStStRightKey> values;
  int widest = 0;
  int top = client.top;
  int labelEnd = client.left;
  // 0 while a heading or label is being collected, 2 once the label is drawn and the value
  // follows.
  int column = 0;
  OvString piece;
  // Runs along the text's baseline. Nothing is drawn without a pen or when label and value leave
  // no room between them.
  auto leader = [&](int from, int to, int lineTop) {
    if (m_dottedPen == nullptr || to <= from) return;
    ::MoveToEx(dc, from, lineTop + ascent, nullptr);
    ::LineTo(dc, to, lineTop + ascent);
  };
  // Finishes the collected line as heading or value, moves down by its height and resets the state
  // for the next. The regular font is selected again on return.
  auto endLine = [&]() {
    int height = lineHeight;
    if (column == 0) {
      // A heading.
      const bool bold = m_bBoldHeadings;
      if (bold) ::SelectObject(dc, m_boldFont);
      DrawPiece(dc, piece, RECT{client.left, top, client.right, top + (bold ? boldHeight : lineHeight)}, plain,
                bold ? m_boldFont : font, color, alphaText);
      if (bold) {
        ::SelectObject(dc, font);
        height = boldHeight;
      }
    } else if (m_nRightEdge != 0) {
      // Each value ends at the right edge by itself: with the edge at 200 and a width of 30 it
      // starts at 170, and the leader stops at 167.
      const int width = TextWidth(dc, piece);
      DrawPiece(dc, piece, RECT{client.right - width, top, client.right, top + lineHeight}, plain, font, color,
                alphaText);
      leader(labelEnd + 3, client.right - width - 3, top);
    } else {
      // The common left edge depends on the widest value, so position and text are kept until all
      // lines are seen.
      widest = std::max(widest, TextWidth(dc, piece));
      values.push_back(TStStRightKey{top, labelEnd, piece});
    }
    top += height;
    column = 0;
    piece.Empty();
  };
  for (const wchar_t* p = text; *p != 0; ++p) {
    if (*p == L'\t') {
      // Traced for "\tGenres\t12": the first tab adds four spaces, the second draws the indented
      // label and notes its end, and "12" becomes the value.
      if (piece.IsEmpty() && column == 0) {
        piece += L"    ";
      } else if (column == 0) {
        DrawPiece(dc, piece, RECT{client.left, top, client.right, top + lineHeight}, plain, font, color, alphaText);
        labelEnd = client.left + TextWidth(dc, piece);
        column = 2;
        piece.Empty();
        while (p[1] == L' ' || p[1] == L'\t') ++p;
      } else {
        // A tab inside a value opens no third column; it is replaced by eight spaces.
        piece += L"        ";
      }
    } else if (*p == L'\n') {
      endLine();
    } else {
      piece += *p;
    }
  }
  // Text without a final line break still has its last line pending here.
  if (!piece.IsEmpty() || column != 0) endLine();

  if (m_nRightEdge == 0) {
    // With the right edge at 300 and a widest value of 40, all values start at 259 and the widest
    // ends one pixel before the edge.
    const int valueLeft = client.right - widest - 1;
    for (const TStStRightKey& key : values) {
      leader(key.labelEnd + 3, valueLeft - 3, key.top);
      DrawPiece(dc, key.value, RECT{valueLeft, key.top, client.right, key.top + lineHeight}, plain, font, color,
                alphaText);
    }
  }
  if (previousPen != nullptr) ::SelectObject(dc, previousPen);
  ::SetTextColor(dc, oldColor);
  ::SetBkMode(dc, oldMode);
  ::SelectObject(dc, previousFont);
}

// ---- COVDBStats -------------------------------------------------------------------

void COVDBStats::RegisterResources() {
  // Both the constructor and FormatText come through here, so the text can be built without a
  // dialog; call_once keeps the registration single across threads.
  static std::once_flag once;
  std::call_once(once, [] {
    res::Dialog d;
    d.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
    d.cx = 188;
    d.cy = 199;
    d.title = L"Statistik";
    d.font = res::DialogFont{8, L"MS Shell Dlg", 0, 0, 1};
    d.items = {
        Item(IDOK, L"Button", L"OK", BS_DEFPUSHBUTTON | WS_TABSTOP | WS_VISIBLE, 131, 179, 50, 14),
        Item(IDC_INFO_ICON, L"Static", L"", SS_ICON | WS_VISIBLE, 7, 8, 21, 20),
        Item(IDC_STATIC2, L"Static", L"Ihre Datenbank enth\u00e4lt:", SS_LEFT | WS_VISIBLE, 36, 10, 145, 10),
        // Twenty lines of text, four of them bold.
        Item(IDC_STC_TXT1, L"Static", L"", SS_LEFT | WS_VISIBLE, 36, 22, 145, 153),
    };
    sonvera::win32::RegisterResource(nullptr, RT_DIALOG, MAKEINTRESOURCEW(IDD), 0, res::BuildDialogTemplate(d));
    sonvera::win32::RegisterMissingStrings(nullptr, std::data(kStrings), std::size(kStrings));
  });
}

// The 0 selects the shared value column; the two flags turn on bold headings and leaders.
COVDBStats::COVDBStats(const LibraryStatistics& statistics, CWnd* pParent)
    : CJorvoDlg(IDD, pParent), m_statistics(statistics), m_text(0, true, true) {
  RegisterResources();
  SetHelpTopicName(L"DB_Statistics");
}

COVDBStats::~COVDBStats() = default;

void COVDBStats::MapLayoutControls() {
  RegisterControl(L"IDOK", IDOK, &m_btnOk, this);
  RegisterControl(L"IDC_INFO_ICON", IDC_INFO_ICON, nullptr, this);
  RegisterControl(L"IDC_STATIC2", IDC_STATIC2, &m_caption, this);
  RegisterControl(L"IDC_STC_TXT1", IDC_STC_TXT1, &m_text, this);
}

OvString COVDBStats::FormatText(const LibraryStatistics& s) {
  RegisterResources();
  // The formatted texts are held in locals because Format receives bare pointers into them, which
  // must stay valid until it returns.
  const OvString audioSize = SizeText(s.audioSizeMiB);
  const OvString audioLength = LengthText(s.audioMinutes);
  const OvString pictureSize = SizeText(s.pictureSizeMiB);
  const OvString videoSize = SizeText(s.videoSizeMiB);
  const OvString videoLength = LengthText(s.videoMinutes);
  OvString text;
  text.Format(static_cast<unsigned int>(kStrStatisticsText), s.audioFiles, static_cast<const wchar_t*>(audioSize),
              static_cast<const wchar_t*>(audioLength), s.genres, s.artists, s.albums, s.pictures,
              static_cast<const wchar_t*>(pictureSize), s.videos, static_cast<const wchar_t*>(videoSize),
              static_cast<const wchar_t*>(videoLength), s.withSimilarity, s.withSimilarity);
  return text;
}

BOOL COVDBStats::OnInitDialog() {
  CJorvoDlg::OnInitDialog();
  // Enter and Escape reach the dialog, not the skinned button.
  if (m_btnOk.GetSafeHwnd() != nullptr) m_btnOk.ModifyOptionFlags(OVB_HANDLE_SHORTCUTS, 0, false);
  const OvString text = FormatText(m_statistics);
  // The text goes to the window itself and, if the skinned control is attached, to that as well.
  if (HWND control = ::GetDlgItem(m_hWnd, IDC_STC_TXT1)) ::SetWindowTextW(control, text);
  if (m_text.GetSafeHwnd() != nullptr) m_text.SetText(CString(static_cast<const wchar_t*>(text)), true);
  if (HWND icon = ::GetDlgItem(m_hWnd, IDC_INFO_ICON)) {
    // A system icon loaded with a null instance is shared and must not be destroyed.
    if (HICON handle = ::LoadIconW(nullptr, IDI_INFORMATION))
      ::SendMessageW(icon, STM_SETICON, reinterpret_cast<WPARAM>(handle), 0);
  }
  return TRUE;
}
