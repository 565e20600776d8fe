/*
 * Prints a CD booklet on one page: the track or album list on the left half, the covers on the
 * right half, with crop lines, a fold line and a footer. PrintPage drives it under the caller's
 * lock: it computes the geometry, selects the font, builds the lines and the cover list, draws the
 * frame and footer, then walks the lines and draws covers along with them. The steps share the
 * geometry and both lists through the object, and text is measured with the font selected in the
 * device context, so their order has to stay.
 */
#include "images/CDCoverPrint.h"

#include <cstring>
#include <cwchar>

#include "appgui/InformationDlg.h"
#include "appgui/ProgressDlg.h"
#include "images/CoverCache.h"
#include "images/CoverImaging.h"
#include "images/OVC3Objects.h"
#include "platform/win32/Windows.h"
#include "skin/drawing/UILanguage.h"

namespace {

constexpr UINT kNameBooklet = 10245;         // "CD-Booklet"
constexpr UINT kDescriptionBooklet = 10246;  // "CD-Booklet"

std::wstring Ellipsis() { return L"..."; }

SIZE TextSize(HDC dc, const std::wstring& text) {
  SIZE size{0, 0};
  GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
  return size;
}

void StretchPackedDib(HDC dc, const std::vector<BYTE>& dib, const RECT& target) {
  if (dib.size() < sizeof(BITMAPINFOHEADER)) return;
  const auto* info = reinterpret_cast<const BITMAPINFO*>(dib.data());
  // The pixels are taken to start right behind the header, so the DIB must have no colour table or
  // masks.
  StretchDIBits(dc, target.left, target.top, target.right - target.left, target.bottom - target.top, 0, 0,
                info->bmiHeader.biWidth, info->bmiHeader.biHeight, dib.data() + sizeof(BITMAPINFOHEADER), info,
                DIB_RGB_COLORS, SRCCOPY);
}

// The cover of a line's file: the cache's picture and an identity that
// files showing the same cover share. Cover ids are still the files' own
// library ids, so the tracks of an album each have one: the picture's
// pixels name the cover.
bool CoverOf(const CFileInfo& file, CoverItemPtr& item, std::wstring& identity) {
  if (!CCoverCache::GetInstance()->GetCoverItem(file, item, false) || !item || !item->HasBitmap()) return false;
  std::vector<BYTE> dib;
  if (!item->GetPackedDib(dib)) return false;
  std::uint64_t hash = 1469598103934665603ULL;  // FNV-1a
  for (BYTE b : dib) hash = (hash ^ b) * 1099511628211ULL;
  identity = std::to_wstring(dib.size()) + L":" + std::to_wstring(hash);
  return true;
}

class CLockHold {
 public:
  // A null lock is allowed and makes the holder do nothing. The destructor unlocks on each return
  // of PrintPage, early ones included.
  explicit CLockHold(CCriticalSection* lock) : m_pLock(lock) {
    if (m_pLock != nullptr) m_pLock->Lock();
  }
  ~CLockHold() {
    if (m_pLock != nullptr) m_pLock->Unlock();
  }
  CLockHold(const CLockHold&) = delete;
  CLockHold& operator=(const CLockHold&) = delete;

 private:
  CCriticalSection* m_pLock;
};

}  // namespace

const wchar_t* CTYXFont::FontName() { return L"Arial"; }
const wchar_t* CTYXFont::AlternativeFontName() { return L"Tahoma"; }

std::wstring FormatTrackLength(const CFileInfo& file) {
  const LONGLONG ms = file.GetStreamLengthMs();
  // A zero or negative length counts as 0 and prints 00:00, and parts of a second are cut off:
  // 125,900 ms gives 02:05 and 3,725,000 ms gives 1:02:05.
  const unsigned long long s = ms > 0 ? static_cast<unsigned long long>(ms) / 1000 : 0;
  wchar_t text[64];
  const unsigned hours = static_cast<unsigned>(s / 3600), minutes = static_cast<unsigned>(s / 60 % 60),
                 seconds = static_cast<unsigned>(s % 60);
  if (hours != 0)
    std::swprintf(text, 64, L"%u:%02u:%02u", hours, minutes, seconds);
  else
    std::swprintf(text, 64, L"%02u:%02u", minutes, seconds);
  return text;
}

void CMPLCDCoverPrintBase::MakeLogFont(HDC dc, LOGFONTW& font, int points, bool bold,
                                       const CPhotoPrintOptions& options, const PRINTDLGW* setup) {
  std::memset(&font, 0, sizeof(font));
  const int reference = options.GetLogPixelsY() > 0 ? options.GetLogPixelsY() : 72;
  // Points are scaled by the resolution: 12 points at 600 with the fallback 72 give 100 pixels.
  // The positive sign makes GDI take this as the cell height, not the character height.
  const int height = MulDiv(points, ResolutionOf(dc, setup), reference);
  font.lfHeight = height < 0 ? -height : height;
  font.lfWeight = bold ? FW_BOLD : FW_NORMAL;
  font.lfCharSet = DEFAULT_CHARSET;
  font.lfQuality = PROOF_QUALITY;
  font.lfPitchAndFamily = FF_SWISS;
  const wchar_t* face = CTYXFont::FontName();
  if (face == nullptr || *face == 0) face = CTYXFont::AlternativeFontName();
  if (face == nullptr || *face == 0) face = L"Arial";
  std::wcsncpy(font.lfFaceName, face, LF_FACESIZE - 1);
  font.lfFaceName[LF_FACESIZE - 1] = 0;
  const BYTE charSet = font.lfCharSet;
  if (CreateSkinFont(nullptr, &font, true, nullptr, 0)) font.lfCharSet = charSet;
}

// ---------------------------------------------------------------- booklet

CMPLCDBooklet::CMPLCDBooklet(const PRINTDLGW* setup) {
  m_nLayoutId = 9;
  Init(setup);
}

int CMPLCDBooklet::Init(const PRINTDLGW* setup) {
  m_nLongSideMm = 240;
  m_nShortSideMm = 120;
  m_Info.itemsPerPage = CountPerPage(setup);
  m_Info.nameId = kNameBooklet;
  m_Info.descriptionId = kDescriptionBooklet;
  m_Info.layoutId = 9;
  m_nLayoutId = 9;
  m_bInitialised = true;
  return photoprint::kOk;
}

bool CMPLCDBooklet::Geometry::Compute(HDC dc, SIZE paper) {
  paperMm = paper;
  const SIZE page = PageSizeOf(dc);
  printableWidth = page.cx;
  printableHeight = page.cy;
  if (paper.cx <= 0 || paper.cy <= 0) return false;
  scaleX = static_cast<double>(printableWidth) / paper.cx;
  scaleY = static_cast<double>(printableHeight) / paper.cy;
  // Ten millimetres in pixels: 23.62 pixels per mm give 236, and half of it, 118, is the 5 mm
  // margin around the text. The crop lines stick out by the full ten.
  const auto tenX = static_cast<unsigned>(scaleX * 10), tenY = static_cast<unsigned>(scaleY * 10);
  bookletWidth = static_cast<int>(bookletWidthMm * scaleX);
  bookletHeight = static_cast<int>(bookletHeightMm * scaleY);
  // The booklet must be smaller than the page in both directions. An exact fit fails too, and
  // PrintPage then returns kTooLarge.
  if (!(printableWidth > bookletWidth && printableHeight > bookletHeight)) return false;
  booklet.left = (printableWidth - bookletWidth) / 2;
  booklet.top = (printableHeight - bookletHeight) / 2;
  booklet.right = booklet.left + bookletWidth;
  booklet.bottom = booklet.top + bookletHeight;
  front = booklet;
  front.left = booklet.left + (booklet.right - booklet.left) / 2;
  const int halfX = static_cast<int>(tenX / 2), halfY = static_cast<int>(tenY / 2);
  textArea = RECT{booklet.left + halfX, booklet.top + halfY, front.left - halfX, booklet.bottom - halfY};
  horizontalLines = booklet;
  horizontalLines.left -= static_cast<int>(tenX);
  horizontalLines.right += static_cast<int>(tenX);
  verticalLines = booklet;
  verticalLines.top -= static_cast<int>(tenY);
  verticalLines.bottom += static_cast<int>(tenY);
  return true;
}

void CMPLCDBooklet::BuildContent(HDC dc, const CPhotoPrintOptions& options) {
  m_CoverFiles.RemoveAll();
  m_CoversSeen.clear();
  m_Lines.clear();
  LONG widestLength = 0;
  const bool albums = options.GetBookletContent() == 1;
  for (int i = 0; i < m_Files.GetCount(); ++i) {
    const CFileInfo* file = m_Files.GetAt(i);
    if (file == nullptr) continue;
    const std::wstring artist = static_cast<const wchar_t*>(file->GetArtist());
    const std::wstring second =
        static_cast<const wchar_t*>(albums ? file->GetAlbum() : file->GetTitle());
    std::wstring text = artist;
    if (!artist.empty() && !second.empty()) text += L" - ";
    text += second;
    std::wstring length;
    if (!albums) {
      length = FormatTrackLength(*file);
    } else {
      // In album mode the tracks of one album give the same text, so a text already listed is
      // skipped; in track mode equal titles stay.
      bool known = false;
      for (const Content& line : m_Lines)
        if (line.text == text) known = true;
      if (known) continue;
    }
    if (text.empty() && length.empty()) continue;
    m_Lines.push_back(Content{CFileInfo(*file), text, length});
    if (!length.empty()) widestLength = std::max(widestLength, TextSize(dc, length).cx);
  }

  // Shortened to the width the length column leaves; lines below the text
  // area's bottom are counted.
  const RECT& area = m_Geometry.textArea;
  // The lines all give up the width of the widest length, so that the right-aligned lengths form a
  // column free of text.
  const LONG room = (area.right - area.left) - widestLength;
  int y = area.top;
  unsigned overflow = 0;
  for (Content& line : m_Lines) {
    std::wstring& measured = line.text.empty() ? line.length : line.text;
    if (TextSize(dc, measured).cx > room && !line.text.empty()) {
      std::wstring shortened;
      // One more character is dropped per try until the rest fits together with the dots: "ABCDE"
      // is tried as "ABCD...", then "ABC...". If nothing fits, the dots alone remain.
      for (std::size_t u = line.text.size(); u-- > 0;) {
        shortened = line.text.substr(0, u) + Ellipsis();
        if (TextSize(dc, shortened).cx <= room || u == 0) break;
      }
      line.text = shortened;
    }
    const LONG h = TextSize(dc, line.text.empty() ? line.length : line.text).cy;
    if (y + h > area.bottom)
      ++overflow;
    else
      y += h;
  }

  // Covers are gathered before the list is cut, so files whose lines are dropped still take a
  // place in the grid. emplace succeeds for a new identity alone, which keeps one file per
  // picture.
  for (const Content& line : m_Lines) {
    CoverItemPtr item;
    std::wstring identity;
    if (!CoverOf(line.file, item, identity)) continue;
    if (m_CoversSeen.emplace(identity, m_CoverFiles.GetCount()).second) m_CoverFiles.Add(new CFileInfo(line.file));
  }

  if (overflow > 0) {
    // One line more than the overflow goes, to make room for the summary. With 30 lines of which
    // 25 fit, 6 are removed and 24 stay above "sowie weitere 6...". The minimum covers the case
    // that no line fits.
    const std::size_t removed = std::min<std::size_t>(overflow + 1, m_Lines.size());
    // Copied before the resize, which destroys the last line.
    CFileInfo last(m_Lines.back().file);
    m_Lines.resize(m_Lines.size() - removed);
    wchar_t text[128];
    std::swprintf(text, 128, L"sowie weitere %u...", static_cast<unsigned>(removed));
    m_Lines.push_back(Content{last, text, std::wstring()});
  }
}

void CMPLCDBooklet::DrawCropLines(HDC dc) {
  HPEN pen = CreatePen(PS_SOLID, 1, RGB(175, 175, 175));
  HGDIOBJ old = SelectObject(dc, pen);
  const RECT& b = m_Geometry.booklet;
  const RECT& h = m_Geometry.horizontalLines;
  const RECT& v = m_Geometry.verticalLines;
  MoveToEx(dc, h.left, b.top, nullptr);
  LineTo(dc, h.right, b.top);
  MoveToEx(dc, h.left, b.bottom, nullptr);
  LineTo(dc, h.right, b.bottom);
  MoveToEx(dc, b.left, v.top, nullptr);
  LineTo(dc, b.left, v.bottom);
  MoveToEx(dc, b.right, v.top, nullptr);
  LineTo(dc, b.right, v.bottom);
  MoveToEx(dc, m_Geometry.front.left, v.top, nullptr);
  LineTo(dc, m_Geometry.front.left, v.bottom);
  // The pen must leave the device context before it can be deleted.
  SelectObject(dc, old);
  DeleteObject(pen);
}

RECT CMPLCDBooklet::CoverCell(int index) const {
  // The grid is the smallest square that holds the covers, up to kMaxCovers: 5 covers give 3 x 3,
  // index 4 lands in column 1 of row 1, and the last four cells stay unpainted. Whole-number
  // division can leave up to d - 1 pixels free at the right and bottom.
  const int n = std::min<int>(kMaxCovers, m_CoverFiles.GetCount());
  int d = 1;
  while (d * d < n) ++d;
  const RECT& front = m_Geometry.front;
  const int w = (front.right - front.left) / d, h = (front.bottom - front.top) / d;
  const int column = index % d, row = index / d;
  return RECT{front.left + column * w, front.top + row * h, front.left + (column + 1) * w,
              front.top + (row + 1) * h};
}

void CMPLCDBooklet::DrawCover(HDC dc, const CPhotoPrintOptions& options, int index) {
  std::vector<BYTE> dib;
  // A picture chosen in the options replaces the covers and fills the whole front, drawn once at
  // index 0. If it cannot be read or decoded, nothing is drawn; the covers do not step in.
  if (!options.GetPicturePath().ToString().IsEmpty()) {
    if (index != 0) return;
    CBitmapCover picture;
    COV_DIB decoded;
    if (!picture.ReadFile(static_cast<const wchar_t*>(options.GetPicturePath().ToString())) ||
        !covers::DecodePicture(picture.Data().data(), picture.Data().size(), decoded) ||
        !covers::PackDib(decoded, dib))
      return;
    StretchPackedDib(dc, dib, m_Geometry.front);
    return;
  }
  if (index < 0 || index >= kMaxCovers || index >= m_CoverFiles.GetCount()) return;
  CoverItemPtr item;
  std::wstring identity;
  // The picture is fetched again, since the list holds files and not pictures. A failure leaves
  // the cell empty.
  if (!CoverOf(*m_CoverFiles.GetAt(index), item, identity) || !item->GetPackedDib(dib)) return;
  StretchPackedDib(dc, dib, CoverCell(index));
}

void CMPLCDBooklet::DrawFooter(HDC dc, const CPhotoPrintOptions& options) {
  LOGFONTW lf;
  MakeLogFont(dc, lf, 8, false, options, m_pSetup);
  HFONT font = CreateFontIndirectW(&lf);
  HGDIOBJ old = SelectObject(dc, font);
  wchar_t text[256];
  std::swprintf(text, 256, L"Gedruckt mit %ls.", static_cast<const wchar_t*>(CBaseInformationDlg<>::GetProgramText()));
  const std::wstring footer = text;
  const SIZE size = TextSize(dc, footer);
  const RECT& area = m_Geometry.textArea;
  // Centred under the text, in the margin between the text area and the booklet's edge. A footer
  // wider than the area reaches out equally on both sides.
  const int x = area.left + ((area.right - area.left) - size.cx) / 2;
  const int y = area.bottom + ((m_Geometry.booklet.bottom - area.bottom) - size.cy) / 2;
  TextOutW(dc, x, y, footer.c_str(), static_cast<int>(footer.size()));
  SelectObject(dc, old);
  DeleteObject(font);
}

int CMPLCDBooklet::PrintPage(HDC dc, const PRINTDLGW* setup, const std::atomic<bool>* cancel, const RECT&,
                             CCriticalSection* lock, bool, const CPhotoPrintOptions& options, int, HWND notify) {
  CLockHold hold(lock);
  m_Lines.clear();
  if (m_Files.GetCount() == 0) return photoprint::kNoFiles;
  if (dc == nullptr) return photoprint::kNoDc;
  // The early returns stand before the font is selected, so they have nothing to restore.
  if (!m_Geometry.Compute(dc, GetPaperSizeMm(setup))) return photoprint::kTooLarge;

  LOGFONTW lf;
  m_pSetup = setup;
  MakeLogFont(dc, lf, 12, false, options, setup);
  HFONT font = CreateFontIndirectW(&lf);
  HGDIOBJ oldFont = SelectObject(dc, font);
  const int oldMode = SetBkMode(dc, TRANSPARENT);
  const COLORREF oldColor = SetTextColor(dc, RGB(0, 0, 0));

  BuildContent(dc, options);
  DrawCropLines(dc);
  DrawFooter(dc, options);

  int result = photoprint::kFailed;  // the job's one page is done
  const RECT& area = m_Geometry.textArea;
  int y = area.top;
  const int lines = static_cast<int>(m_Lines.size());
  for (int i = 0; i < lines; ++i) {
    const Content& line = m_Lines[static_cast<std::size_t>(i)];
    // Without lines the loop does not run, so there is no division by zero. The last of 4 lines
    // reports 75.
    if (m_pProgress != nullptr) m_pProgress->SetProgress(i * 100 / lines);
    TextOutW(dc, area.left, y, line.text.c_str(), static_cast<int>(line.text.size()));
    const SIZE lengthSize = TextSize(dc, line.length);
    if (!line.length.empty())
      TextOutW(dc, area.right - lengthSize.cx, y, line.length.c_str(), static_cast<int>(line.length.size()));
    y += TextSize(dc, line.text.empty() ? line.length : line.text).cy;
    // Cover i is drawn along with line i, so the page fills up step by step. When no covers were
    // found, a chosen picture still has to be drawn, once, with the first line.
    if (i < m_CoverFiles.GetCount())
      DrawCover(dc, options, i);
    else if (i == 0 && !options.GetPicturePath().ToString().IsEmpty())
      DrawCover(dc, options, 0);
    // Posted and not sent: the lock is still held here, and a receiver waiting for it would block
    // a sent message for good.
    if (notify != nullptr) PostMessageW(notify, photoprint::kMsgItemDrawn, 0, 0);
    if (m_pProgress != nullptr) {
      m_pProgress->PumpMessages();
      if (m_pProgress->IsCancelled()) result = photoprint::kCancelled;
    }
    // Cancelling is noticed after a line is drawn, so the page stays partly drawn. The break still
    // leads through the clean-up below.
    if (cancel != nullptr && cancel->load()) result = photoprint::kCancelled;
    if (result == photoprint::kCancelled) break;
  }

  SetTextColor(dc, oldColor);
  SetBkMode(dc, oldMode);
  SelectObject(dc, oldFont);
  DeleteObject(font);
  // The setup belongs to the caller and is kept for this call, in which DrawFooter reads it.
  m_pSetup = nullptr;
  return result;
}
