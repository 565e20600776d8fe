/*
 * Draws a playlist as a table over one or more pages with GDI. PrintPage runs the steps in a fixed
 * order: measure the page with the caption font, select the row font, count the pages, collect the
 * rows, fit the columns, then draw row by row. The geometry carries the state between these steps:
 * column widths grow while rows are collected and are cut down afterwards, and the current row
 * position decides when a page gets its frame. Text is measured with the font selected in the DC
 * at that moment, so each step relies on the right font being held.
 */
#include "images/CDTitleList.h"

#include <algorithm>
#include <cwchar>

#include "appgui/InformationDlg.h"
#include "appgui/ProgressDlg.h"
#include "config/TextFormat.h"
#include "platform/win32/Windows.h"

namespace {

constexpr UINT kNameTitleList = 10247;         // "Titelliste"
constexpr UINT kDescriptionTitleList = 10248;  // "Titelliste"

// Indexed by the Column enum, so the order here must follow it. The geometry stores enum values
// and looks the captions up again when drawing.
const wchar_t* const kCaptions[CMPLCDTitleList::eColumnCount] = {L"Titel", L"Titellänge", L"Künstler", L"Album",
                                                                 L"Pfad"};

SIZE TextSize(HDC dc, const std::wstring& text) {
  SIZE size{0, 0};
  GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
  return size;
}

void Write(HDC dc, int x, int y, const std::wstring& text) {
  TextOutW(dc, x, y, text.c_str(), static_cast<int>(text.size()));
}

// Each real column has its own option; eColumnCount only ends the enum and falls to the default.
bool ColumnShown(CMPLCDTitleList::Column column) {
  switch (column) {
    case CMPLCDTitleList::eTitle: return CPhotoPrintOptions::IsTitlelistTitle();
    case CMPLCDTitleList::eLength: return CPhotoPrintOptions::IsTitlelistTime();
    case CMPLCDTitleList::eArtist: return CPhotoPrintOptions::IsTitlelistArtist();
    case CMPLCDTitleList::eAlbum: return CPhotoPrintOptions::IsTitlelistAlbum();
    case CMPLCDTitleList::ePath: return CPhotoPrintOptions::IsTitlelistFileName();
    default: return false;
  }
}

// A font of the layout's sizes, selected into the DC until the holder ends.
class CFontHold {
 public:
  // Holds can nest: each remembers the font selected before it, so an inner hold for a heading
  // gives the row font back when its scope ends.
  CFontHold(HDC dc, int points, bool bold, const CPhotoPrintOptions& options, const PRINTDLGW* setup)
      : m_hDc(dc) {
    LOGFONTW lf;
    CMPLCDCoverPrintBase::MakeLogFont(dc, lf, points, bold, options, setup);
    m_hFont = CreateFontIndirectW(&lf);
    m_hOld = SelectObject(dc, m_hFont);
  }
  // The old font goes back first, because a GDI font must not be deleted while it is selected into
  // a DC.
  ~CFontHold() {
    SelectObject(m_hDc, m_hOld);
    DeleteObject(m_hFont);
  }
  // A copy would restore and delete the same font a second time.
  CFontHold(const CFontHold&) = delete;
  CFontHold& operator=(const CFontHold&) = delete;

 private:
  HDC m_hDc;
  HFONT m_hFont;
  HGDIOBJ m_hOld;
};

}  // namespace

// Called from a constructor, Init resolves to this class's own version, which ignores the printer
// setup, so null is enough.
CMPLCDTitleList::CMPLCDTitleList() {
  m_nLayoutId = 10;
  Init(nullptr);
}

int CMPLCDTitleList::Init(const PRINTDLGW*) {
  m_Info.itemsPerPage = 1;
  m_Info.nameId = kNameTitleList;
  m_Info.descriptionId = kDescriptionTitleList;
  m_Info.layoutId = 10;
  m_nLayoutId = 10;
  m_bInitialised = true;
  return photoprint::kOk;
}

// Converts millimetres to device units. tenX and tenY stand for 10 mm, and the margins are
// multiples of them. With 4200 units across 210 mm, scaleX is 20 and tenX 200: the table starts at
// 400, ends 200 before the right edge, and the column gap is 66.
void CMPLCDTitleList::Geometry::Compute(HDC dc, SIZE paper) {
  paperMm = paper;
  const SIZE page = PageSizeOf(dc);
  printableWidth = page.cx;
  printableHeight = page.cy;
  // A paper size of zero gives a scale of 0 instead of a division by zero; the margins then shrink
  // to nothing.
  scaleX = paper.cx > 0 ? static_cast<double>(printableWidth) / paper.cx : 0;
  scaleY = paper.cy > 0 ? static_cast<double>(printableHeight) / paper.cy : 0;
  const int tenX = static_cast<int>(scaleX * 10), tenY = static_cast<int>(scaleY * 10);
  corner = static_cast<int>(tenX * 0.5);
  columnGap = tenX / 3;
  // Height of the caption font. The caption band is two such lines high and the body starts
  // directly below it.
  const int q = TextSize(dc, L"Q").cy;
  const int bandBottom = static_cast<int>(2.5 * tenY);
  headerBand = RECT{2 * tenX, tenY, printableWidth - tenX, bandBottom};
  captionBand = RECT{2 * tenX, bandBottom, printableWidth - tenX, bandBottom + 2 * q};
  body = RECT{2 * tenX, bandBottom + 2 * q, printableWidth - tenX, printableHeight - tenY};
  // DrawRow takes a position equal to body.top as the sign of a new page.
  currentRow = body.top;
  pageNumber = 1;
  columns.clear();
  widths.clear();
  for (int c = 0; c < eColumnCount; ++c) {
    const auto column = static_cast<Column>(c);
    // Hidden columns get no slot, so columns and widths stay parallel and a slot index is not an
    // enum value.
    if (!ColumnShown(column)) continue;
    columns.push_back(column);
    widths.push_back(TextSize(dc, kCaptions[c]).cx);
  }
}

// Needs the row font selected; the page count and the height of rows without text rest on this
// value.
void CMPLCDTitleList::Geometry::MeasureRowHeight(HDC dc) { rowHeight = TextSize(dc, L"X").cy; }

// Works on the final widths, so it has to follow BuildContent. Example: body 400, gap 10, title
// 200, length 40, artist 100, path 430 give a sum of 800 and shares of 26, 6, 13 and 53 percent.
// The cap for three columns is 33, so the path gives up 20, and title and artist gain 10 each. Of
// the 360 units left beside the length, title gets 129, artist 82 and path 118.
void CMPLCDTitleList::Geometry::FitColumns() {
  const int n = static_cast<int>(widths.size());
  if (n == 0) return;
  const int gap = columnGap;
  const long long bodyWidth = body.right - body.left;
  long long sum = static_cast<long long>(gap) * (n - 1);
  for (int w : widths) sum += w;
  if (sum <= bodyWidth || sum <= 0) return;

  // Whole percentages, rounded down; each column except the last counts with the gap behind it.
  std::vector<unsigned> percent(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i)
    percent[static_cast<std::size_t>(i)] =
        static_cast<unsigned>((widths[static_cast<std::size_t>(i)] + (i + 1 < n ? gap : 0)) * 100LL / sum);

  int kept = -1;
  for (int i = 0; i < n; ++i)
    if (columns[static_cast<std::size_t>(i)] == eLength) kept = i;
  // With the length as the only column there is nothing to share, and it keeps its width.
  const int shared = kept >= 0 ? n - 1 : n;
  if (shared <= 0) return;
  const unsigned cap = 100u / static_cast<unsigned>(shared);
  std::vector<bool> raised(static_cast<std::size_t>(n), false);
  for (int i = 0; i < n; ++i) {
    auto& p = percent[static_cast<std::size_t>(i)];
    // A column that has received a share is not cut afterwards, even when the share lifts it above
    // the cap, like the title with 36 in the example.
    if (i == kept || raised[static_cast<std::size_t>(i)] || p <= cap) continue;
    const unsigned excess = p - cap;
    p = cap;
    if (shared <= 1) continue;
    const unsigned share = excess / static_cast<unsigned>(shared - 1);
    for (int j = 0; j < n; ++j) {
      if (j == i || j == kept) continue;
      percent[static_cast<std::size_t>(j)] += share;
      raised[static_cast<std::size_t>(j)] = true;
    }
  }
  const long long keptWidth = kept >= 0 ? widths[static_cast<std::size_t>(kept)] : 0;
  // Clamped at 0, so a length column wider than the body cannot produce negative widths.
  const long long room = std::max(0LL, bodyWidth - keptWidth);
  for (int i = 0; i < n; ++i) {
    if (i == kept) continue;
    widths[static_cast<std::size_t>(i)] = static_cast<int>(room * percent[static_cast<std::size_t>(i)] / 100);
  }
}

// Drops one character at a time and measures again until the text fits. "Abcdef" becomes
// "Abcde...", then "Abcd..." in mode 1, and "...bcdef", then "...cdef" otherwise. When nothing
// fits, the bare "..." is returned even if it is wider than the column.
std::wstring CMPLCDTitleList::FitText(const std::wstring& text, HDC dc, int width, int mode) {
  if (TextSize(dc, text).cx <= width) return text;
  std::wstring result = L"...";
  for (std::size_t k = text.size(); k-- > 0;) {
    result = mode == 1 ? text.substr(0, k) + L"..." : L"..." + text.substr(text.size() - k);
    if (k == 0 || TextSize(dc, result).cx <= width) break;
  }
  return result;
}

// Needs the columns from Compute and the row font in the DC. It adds to the size and length
// totals, which PrintPage sets to zero beforehand, and must finish before the first row is drawn,
// because the header band prints those totals.
void CMPLCDTitleList::BuildContent(HDC dc) {
  m_Rows.clear();
  for (int i = 0; i < m_Files.GetCount(); ++i) {
    const CFileInfo* file = m_Files.GetAt(i);
    if (file == nullptr) continue;
    Content row;
    for (std::size_t c = 0; c < m_Geometry.columns.size(); ++c) {
      std::wstring text;
      switch (m_Geometry.columns[c]) {
        case eTitle: text = static_cast<const wchar_t*>(file->GetTitle()); break;
        case eLength: text = FormatTrackLength(*file); break;
        case eArtist: text = static_cast<const wchar_t*>(file->GetArtist()); break;
        case eAlbum: text = static_cast<const wchar_t*>(file->GetAlbum()); break;
        case ePath: text = static_cast<const wchar_t*>(file->GetPath().ToString()); break;
        default: break;
      }
      // The width starts at the caption's, so a column becomes as wide as its caption or its
      // longest entry, whichever is wider.
      m_Geometry.widths[c] = std::max<int>(m_Geometry.widths[c], TextSize(dc, text).cx);
      // Stored by enum value, not by slot; the texts of hidden columns stay empty.
      row.text[m_Geometry.columns[c]] = text;
    }
    m_nTotalSize += file->GetFileSize();
    const LONGLONG ms = file->GetStreamLengthMs();
    // Lengths of zero or below are left out of the sum, which also keeps a negative value from
    // wrapping in the unsigned total.
    if (ms > 0) m_nTotalLengthMs += static_cast<std::uint64_t>(ms);
    m_Rows.push_back(row);
  }
}

// Drawn anew on each page. The heading is centred in the upper half of the band and the summary in
// the lower half.
void CMPLCDTitleList::DrawHeaderBand(HDC dc, const CPhotoPrintOptions& options) {
  const RECT& band = m_Geometry.headerBand;
  HBRUSH brush = CreateSolidBrush(RGB(200, 200, 200));
  HPEN pen = CreatePen(PS_SOLID, 1, RGB(0, 0, 0));
  HGDIOBJ oldBrush = SelectObject(dc, brush);
  HGDIOBJ oldPen = SelectObject(dc, pen);
  RoundRect(dc, band.left, band.top, band.right, band.bottom, m_Geometry.corner, m_Geometry.corner);
  // Both old objects are selected back before the pen and brush are deleted.
  SelectObject(dc, oldPen);
  SelectObject(dc, oldBrush);
  DeleteObject(pen);
  DeleteObject(brush);

  const COLORREF oldBack = SetBkColor(dc, RGB(200, 200, 200));
  const int middle = band.top + (band.bottom - band.top) / 2;
  {
    CFontHold font(dc, 18, true, options, m_pSetup);
    const std::wstring heading = L"Titelliste";
    const SIZE size = TextSize(dc, heading);
    Write(dc, band.left + ((band.right - band.left) - size.cx) / 2, band.top + ((middle - band.top) - size.cy) / 2,
          heading);
  }
  {
    CFontHold font(dc, 14, false, options, m_pSetup);
    // Remaining seconds are dropped: 7,384,000 ms are 7384 s and print as "2 Stunden : 03
    // Minuten".
    const std::uint64_t seconds = m_nTotalLengthMs / 1000;
    const OvOSAL::OvString size = FormatByteSize(m_nTotalSize, 1, 3);
    wchar_t text[512];
    std::swprintf(text, 512, L"%u Titel, %u Stunden : %02u Minuten, %ls, Seite %u von %u",
                  static_cast<unsigned>(m_Files.GetCount()), static_cast<unsigned>(seconds / 3600),
                  static_cast<unsigned>(seconds % 3600 / 60), static_cast<const wchar_t*>(size),
                  static_cast<unsigned>(m_Geometry.pageNumber), static_cast<unsigned>(m_nPageCount));
    const std::wstring summary = text;
    const SIZE extent = TextSize(dc, summary);
    Write(dc, band.left + ((band.right - band.left) - extent.cx) / 2,
          middle + ((band.bottom - middle) - extent.cy) / 2, summary);
  }
  SetBkColor(dc, oldBack);
}

// Moves x by width plus gap like DrawRow, so that captions stand centred above their columns.
void CMPLCDTitleList::DrawColumnCaptions(HDC dc, const CPhotoPrintOptions& options) {
  CFontHold font(dc, 12, true, options, m_pSetup);
  const RECT& band = m_Geometry.captionBand;
  int x = m_Geometry.body.left;
  for (std::size_t c = 0; c < m_Geometry.columns.size(); ++c) {
    const int w = m_Geometry.widths[c];
    const std::wstring caption = kCaptions[m_Geometry.columns[c]];
    const SIZE size = TextSize(dc, caption);
    Write(dc, x + (w - static_cast<int>(size.cx)) / 2, band.top + ((band.bottom - band.top) - size.cy) / 2, caption);
    x += w + m_Geometry.columnGap;
  }
}

// Lines stand in the middle of the gaps, from half the caption band down to the end of the body,
// and none follows the last column.
void CMPLCDTitleList::DrawColumnLines(HDC dc) {
  if (!m_bGridTable) return;
  HPEN pen = CreatePen(PS_SOLID, 1, RGB(0, 0, 0));
  HGDIOBJ old = SelectObject(dc, pen);
  const int gap = m_Geometry.columnGap;
  const RECT& band = m_Geometry.captionBand;
  int x = m_Geometry.body.left;
  const std::size_t n = m_Geometry.widths.size();
  for (std::size_t i = 0; i < n; ++i) {
    if (m_Geometry.widths[i] == 0) continue;
    x += m_Geometry.widths[i] + gap / 2;
    bool next = false;
    for (std::size_t j = i + 1; j < n; ++j)
      if (m_Geometry.widths[j] != 0) next = true;
    if (next) {
      MoveToEx(dc, x, band.top + (band.bottom - band.top) / 2, nullptr);
      LineTo(dc, x, m_Geometry.body.bottom);
    }
    // The rest of the gap, so an odd gap is not lost by halving: 7 is split into 3 before the line
    // and 4 after it.
    x += gap - gap / 2;
  }
  SelectObject(dc, old);
  DeleteObject(pen);
}

void CMPLCDTitleList::DrawFooter(HDC dc, const CPhotoPrintOptions& options) {
  CFontHold font(dc, 8, false, options, m_pSetup);
  wchar_t text[256];
  std::swprintf(text, 256, L"Gedruckt mit %ls.", static_cast<const wchar_t*>(CBaseInformationDlg<>::GetProgramText()));
  const std::wstring footer = text;
  const SIZE size = TextSize(dc, footer);
  const RECT& body = m_Geometry.body;
  // Centred in the margin between the body's end and the end of the printable area.
  Write(dc, body.left + ((body.right - body.left) - size.cx) / 2,
        body.bottom + ((m_Geometry.printableHeight - body.bottom) - size.cy) / 2, footer);
}

void CMPLCDTitleList::DrawRow(HDC dc, const CPhotoPrintOptions& options, const Content& row) {
  const int y = m_Geometry.currentRow;
  const RECT& body = m_Geometry.body;
  // The first row of a page draws the page's frame. The fonts used there are released again, so
  // the row below is measured and written in the row font.
  if (y == body.top) {
    DrawHeaderBand(dc, options);
    DrawColumnCaptions(dc, options);
    DrawFooter(dc, options);
    DrawColumnLines(dc);
  }
  int h = 0;
  if (y < body.bottom) {
    int x = body.left;
    for (std::size_t c = 0; c < m_Geometry.columns.size(); ++c) {
      const Column column = m_Geometry.columns[c];
      const int w = m_Geometry.widths[c];
      if (c > 0) x += m_Geometry.widths[c - 1];
      // Title, artist and album are left-aligned and lose their end; length and path are
      // right-aligned and keep it, so a shortened path still shows the file name's end.
      const bool cutAtEnd = column == eTitle || column == eArtist || column == eAlbum;
      const std::wstring text = FitText(row.text[column], dc, w, cutAtEnd ? 1 : 0);
      const SIZE size = TextSize(dc, text);
      Write(dc, cutAtEnd ? x : x + w - static_cast<int>(size.cx), y, text);
      h = size.cy;
      x += m_Geometry.columnGap;
    }
  }
  // Without a measured text, for instance with all columns hidden, the row still advances by a
  // normal height.
  if (h <= 0) h = m_Geometry.rowHeight;
  if (m_bGridCell) {
    HPEN pen = CreatePen(PS_SOLID, 1, RGB(0, 0, 0));
    HGDIOBJ old = SelectObject(dc, pen);
    MoveToEx(dc, body.left, y + 1, nullptr);
    LineTo(dc, body.right, y + 1);
    SelectObject(dc, old);
    DeleteObject(pen);
  }
  const int step = h + (m_bGridCell ? m_Geometry.rowGap : 0);
  m_Geometry.currentRow += step;
  // y is this row's top, so two steps cover this row and the next. With a step of 20 and a body
  // ending at 100, a row at 60 leaves room for one more, while a row at 80 fills the page.
  m_bPageFull = y + 2 * step > body.bottom;
}

int CMPLCDTitleList::PrintPage(HDC dc, const PRINTDLGW* setup, const std::atomic<bool>* cancel, const RECT&,
                               CCriticalSection* lock, bool, const CPhotoPrintOptions& options, int, HWND notify) {
  // Unlocked by hand at the end, so every path has to reach the single return.
  if (lock != nullptr) lock->Lock();
  m_nTotalSize = 0;
  m_nTotalLengthMs = 0;
  m_nPageCount = 0;
  // This value is also returned after a complete run; only an empty list or a cancel replaces it.
  int result = photoprint::kFailed;
  m_pSetup = setup;
  if (m_Files.GetCount() == 0) {
    result = photoprint::kNoFiles;
  } else if (dc != nullptr) {
    m_bGridCell = CPhotoPrintOptions::IsTitlelistGridCell();
    m_bGridTable = CPhotoPrintOptions::IsTitlelistGridTable();
    {
      // Held only while Compute measures the captions; the row font follows in the outer scope.
      CFontHold caption(dc, 12, true, options, m_pSetup);
      m_Geometry.Compute(dc, GetPaperSizeMm(setup));
    }
    const int oldMode = SetBkMode(dc, TRANSPARENT);
    const COLORREF oldColor = SetTextColor(dc, RGB(0, 0, 0));
    CFontHold rowFont(dc, 10, false, options, m_pSetup);
    m_Geometry.MeasureRowHeight(dc);
    const int bodyHeight = m_Geometry.body.bottom - m_Geometry.body.top;
    const int files = m_Files.GetCount();
    // Rows are drawn a row and, with the grid, its gap apart; a page holds
    // the whole steps that fit its body.
    const int step = m_Geometry.rowHeight + (m_bGridCell ? m_Geometry.rowGap : 0);
    // Also guards the division. With 20 rows to a page, 45 files give (45 + 19) / 20 = 3 pages.
    // The count must be known before the first header band prints "Seite %u von %u".
    if (m_Geometry.rowHeight > 0 && bodyHeight >= step) {
      const int perPage = bodyHeight / step;
      m_nPageCount = (files + perPage - 1) / perPage;
    }
    BuildContent(dc);
    m_Geometry.FitColumns();
    const int rows = static_cast<int>(m_Rows.size());
    for (int i = 0; i < rows; ++i) {
      if (m_pProgress != nullptr) m_pProgress->SetProgress(i * 100 / rows);
      DrawRow(dc, options, m_Rows[static_cast<std::size_t>(i)]);
      if (notify != nullptr) PostMessageW(notify, photoprint::kMsgItemDrawn, 0, 0);
      if (m_pProgress != nullptr) {
        m_pProgress->PumpMessages();
        if (m_pProgress->IsCancelled()) {
          result = photoprint::kCancelled;
          break;
        }
      }
      // Checked after drawing, so the row in progress is finished before the job stops.
      if (cancel != nullptr && cancel->load()) {
        result = photoprint::kCancelled;
        break;
      }
      // The page is full when another row of this height would not fit.
      if (i + 1 < rows && m_bPageFull) {
        // A preview shows the first page only; a printer goes on.
        if (!m_bPrinterDocument) break;
        // Only the breaks between pages are made here; the first StartPage and the last EndPage
        // are not issued by this method.
        EndPage(dc);
        StartPage(dc);
        // Back at body.top, the next DrawRow draws the frame again, with the page number raised
        // below.
        m_Geometry.currentRow = m_Geometry.body.top;
        ++m_Geometry.pageNumber;
      }
    }
    SetTextColor(dc, oldColor);
    SetBkMode(dc, oldMode);
  }
  m_pSetup = nullptr;
  if (lock != nullptr) lock->Unlock();
  return result;
}
