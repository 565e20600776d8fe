/*
 * Supplies the page layouts for printing photos: Init fills in the text ids and the number of
 * photos per page, and GetCellRect turns a photo's index on the page into its rectangle. The grid
 * layouts divide m_nPageWidth by m_nPageHeight, so both must be set before a cell is asked for.
 * The index print reuses the grid of 36, lets the base class draw each picture into a shortened
 * cell and writes captions below it. The layouts in physical sizes hand their sides in millimetres
 * to the base and take their count from CountPerPage. Names and descriptions come from a string
 * table that is registered once, on first use.
 */
#include "images/PhotoLayouts.h"

#include <cmath>
#include <cstdio>
#include <mutex>

#include "foundation/OvPath.h"
#include "media/FileInfo.h"
#include "platform/win32/Windows.h"
#include "platform/win32/resources/StringTable.h"

namespace {

// The table of names and descriptions (string id, text).
const sonvera::win32::StringResource kTexts[] = {
    {62286, L"1 Foto  -> 1 Seite"},
    {62294, L"\nAusdruck von 1 Foto pro Seite in voller Seitengr\u00f6\u00dfe.\nBei A4 und einem Foto im "
            L"Seitenverh\u00e4ltnis\n4 : 3 ergibt das ungef\u00e4hr 20 x 28 cm."},
    {62287, L"2 Fotos -> 1 Seite"},
    {62288, L"\nAusdruck von 2 Fotos auf eine Druckerseite.\nBei A4 und einem Foto im Seitenverh\u00e4ltnis\n4 : 3 "
            L"ergibt das ungef\u00e4hr Fotos in der Gr\u00f6\u00dfe 14 x 20 cm. "},
    {62289, L"4 Fotos -> 1 Seite"},
    {62290, L"\nAusdruck von 4 Fotos auf eine Druckerseite.\nBei A4 und einem Foto im Seitenverh\u00e4ltnis\n4 : 3 "
            L"ergibt das ungef\u00e4hr Fotos in der Gr\u00f6\u00dfe 10 x 14 cm. "},
    {62292, L"8 Fotos -> 1 Seite"},
    {62291, L"\nAusdruck von 8 Fotos auf eine Druckerseite.\nBei A4 und einem Foto im Seitenverh\u00e4ltnis\n4 : 3 "
            L"ergibt das ungef\u00e4hr Fotos in der Gr\u00f6\u00dfe 7 x 10 cm."},
    {10199, L"Fotogr\u00f6\u00dfe 9x13"},
    {10198, L"\nDie Fotos werden im Format 9 x 13 cm gedruckt.\nDie Anzahl der Fotos auf einer Seite ist abh\u00e4ngig "
            L"von der ausgew\u00e4hlten Papiergr\u00f6\u00dfe."},
    {10201, L"Fotogr\u00f6\u00dfe 10x15"},
    {10200, L"\nDie Fotos werden im Format 10 x 15 cm gedruckt.\nDie Anzahl der Fotos auf einer Seite ist "
            L"abh\u00e4ngig von der ausgew\u00e4hlten Papiergr\u00f6\u00dfe."},
    {10203, L"Fotogr\u00f6\u00dfe 13x18"},
    {10202, L"\nDie Fotos werden im Format 13 x 18 cm gedruckt.\nDie Anzahl der Fotos auf einer Seite ist "
            L"abh\u00e4ngig von der ausgew\u00e4hlten Papiergr\u00f6\u00dfe."},
    {10205, L"Fotogr\u00f6\u00dfe 20x30"},
    {10204, L"\nDie Fotos werden im Format 20 x 30 cm gedruckt.\nDie Anzahl der Fotos auf einer Seite ist "
            L"abh\u00e4ngig von der ausgew\u00e4hlten Papiergr\u00f6\u00dfe."},
    {62307, L"Kontaktabzug"},
    {62306, L"\nAusdruck eines Kontaktabzuges mit 36 Fotos pro Seite."},
    {10085, L"IndexPrint"},
    {10084, L"\nMit dem IndexPrint sehen Sie auf jeder A4-Seite 36 kleine Vorschaubilder. Sie k\u00f6nnen die "
            L"Informationen ausw\u00e4hlen, die zu jedem Bild auf dem Ausdruck erscheinen sollen."},
    {62834, L" %d.%m.%Y"},
    {10093, L", "},
};

// Holds a critical section for the length of a scope, waiting no longer than the given time for
// it. A null lock counts as held, so callers without one go on as usual. Check Held() before
// touching what the lock guards; the destructor unlocks only what was really taken.
class CLockFor {
 public:
  CLockFor(CCriticalSection* lock, DWORD milliseconds) : m_pLock(lock) {
    m_bHeld = m_pLock == nullptr || m_pLock->Lock(milliseconds);
  }
  ~CLockFor() {
    if (m_pLock != nullptr && m_bHeld) m_pLock->Unlock();
  }
  CLockFor(const CLockFor&) = delete;
  CLockFor& operator=(const CLockFor&) = delete;
  bool Held() const { return m_bHeld; }

 private:
  CCriticalSection* m_pLock;
  bool m_bHeld = false;
};

// Fractions are cut off, not rounded. Neighbouring cells compute their common edge from the same
// product, so they meet without gap or overlap.
RECT Rect(double left, double top, double right, double bottom) {
  return RECT{static_cast<LONG>(left), static_cast<LONG>(top), static_cast<LONG>(right), static_cast<LONG>(bottom)};
}

std::wstring Text(UINT id) { return photoprint::LoadText(id); }

// " 12.03.2026" of a file time in local time.
std::wstring FormatDate(const FILETIME& time) {
  FILETIME local{};
  SYSTEMTIME st{};
  // A time that cannot be converted gives an empty string, which the caption code then leaves out.
  if (!FileTimeToLocalFileTime(&time, &local) || !FileTimeToSystemTime(&local, &st)) return {};
  std::wstring format = Text(62834);
  wchar_t buffer[64];
  std::wstring out;
  for (size_t i = 0; i < format.size(); ++i) {
    // Only %d, %m and %Y are replaced; another letter is kept with its percent sign, and a percent
    // sign at the very end is copied as it is. 5 March 2026 becomes " 05.03.2026".
    if (format[i] == L'%' && i + 1 < format.size()) {
      const wchar_t c = format[++i];
      if (c == L'd') std::swprintf(buffer, 64, L"%02u", st.wDay);
      else if (c == L'm') std::swprintf(buffer, 64, L"%02u", st.wMonth);
      else if (c == L'Y') std::swprintf(buffer, 64, L"%04u", st.wYear);
      else std::swprintf(buffer, 64, L"%%%lc", c);
      out += buffer;
    } else {
      out += format[i];
    }
  }
  return out;
}

// A byte count with the short unit words.
std::wstring FormatByteSize(ULONGLONG bytes) {
  static const wchar_t* const kUnits[] = {L"Bytes", L"kB", L"MB", L"GB", L"TB"};
  wchar_t buffer[64];
  if (bytes < 1024) {
    std::swprintf(buffer, 64, L"%llu %ls", bytes, kUnits[0]);
    return buffer;
  }
  double value = static_cast<double>(bytes);
  int unit = 0;
  // 1536 bytes become "1.5 kB". The unit stops at TB, so larger counts just get a larger number.
  while (value >= 1024.0 && unit < 4) {
    value /= 1024.0;
    ++unit;
  }
  std::swprintf(buffer, 64, L"%.1f %ls", value, kUnits[unit]);
  return buffer;
}

}  // namespace

// The range test counts whatever id lies between kLayoutSingle and kLayout20x30, so a new id
// placed there becomes a photo layout too.
bool photoprint::IsPhotoLayout(UINT id) { return (id >= kLayoutSingle && id <= kLayout20x30) || id == 11 || id == 12; }

void photoprint::RegisterPhotoLayoutTexts() {
  // Layout constructors and LoadText all come through here; call_once makes concurrent callers
  // wait until the table is registered.
  static std::once_flag once;
  std::call_once(once, [] { sonvera::win32::RegisterMissingStrings(nullptr, kTexts, std::size(kTexts)); });
}

std::wstring photoprint::LoadText(UINT id) {
  RegisterPhotoLayoutTexts();
  const wchar_t* text = nullptr;
  // With a buffer size of 0, LoadStringW stores a pointer to the resource text itself instead of
  // copying it. That text need not end in a null, so the returned length decides how much is
  // copied. A missing id gives an empty string.
  const int length = ::LoadStringW(nullptr, id, reinterpret_cast<LPWSTR>(&text), 0);
  return length > 0 && text != nullptr ? std::wstring(text, static_cast<size_t>(length)) : std::wstring();
}

// ---------------------------------------------------------------- fixed layouts

CMPLFixedLayout::CMPLFixedLayout(UINT id, UINT nameId, UINT descriptionId, std::uint16_t perPage)
    : m_nNameId(nameId), m_nDescriptionId(descriptionId), m_nPerPage(perPage) {
  m_nLayoutId = id;
  photoprint::RegisterPhotoLayoutTexts();
}

// The print setup is ignored, since the number of photos is fixed whatever the paper.
int CMPLFixedLayout::Init(const PRINTDLGW*) {
  m_Info.nameId = m_nNameId;
  m_Info.descriptionId = m_nDescriptionId;
  m_Info.layoutId = m_nLayoutId;
  m_Info.itemsPerPage = m_nPerPage;
  return photoprint::kOk;
}

CMPLSingle::CMPLSingle() : CMPLFixedLayout(photoprint::kLayoutSingle, 62286, 62294, 1) {}

// The index is not looked at: whichever is passed gets the whole page.
int CMPLSingle::GetCellRect(RECT& cell, HDC, const PRINTDLGW*, int, int) {
  cell = RECT{0, 0, m_nPageWidth, m_nPageHeight};
  return photoprint::kOk;
}

CMPL2PerPage::CMPL2PerPage() : CMPLFixedLayout(photoprint::kLayout2PerPage, 62287, 62288, 2) {}

int CMPL2PerPage::GetCellRect(RECT& cell, HDC, const PRINTDLGW*, int, int index) {
  const int w = m_nPageWidth, h = m_nPageHeight;
  if (index < 0 || index > 1) return photoprint::kFailed;
  // The cut goes across the longer side, and a square page counts as portrait. With a height of
  // 3001 the first cell ends at 1500 and the second runs to 3001, so the odd pixel is not lost.
  if (h >= w)
    cell = index == 0 ? RECT{0, 0, w, h / 2} : RECT{0, h / 2, w, h};
  else
    cell = index == 0 ? RECT{0, 0, w / 2, h} : RECT{w / 2, 0, w, h};
  return photoprint::kOk;
}

CMPL4PerPage::CMPL4PerPage() : CMPLFixedLayout(photoprint::kLayout4PerPage, 62289, 62290, 4) {}

int CMPL4PerPage::GetCellRect(RECT& cell, HDC, const PRINTDLGW*, int, int index) {
  const int w = m_nPageWidth, h = m_nPageHeight;
  // Cells run row by row from the top left. An index outside 0 to 3 fails and leaves `cell`
  // unchanged.
  switch (index) {
    case 0: cell = RECT{0, 0, w / 2, h / 2}; break;
    case 1: cell = RECT{w / 2, 0, w, h / 2}; break;
    case 2: cell = RECT{0, h / 2, w / 2, h}; break;
    case 3: cell = RECT{w / 2, h / 2, w, h}; break;
    default: return photoprint::kFailed;
  }
  return photoprint::kOk;
}

CMPL8PerPage::CMPL8PerPage() : CMPLFixedLayout(photoprint::kLayout8PerPage, 62292, 62291, 8) {}

int CMPL8PerPage::GetCellRect(RECT& cell, HDC, const PRINTDLGW*, int, int index) {
  if (index < 0 || index >= 8) return photoprint::kFailed;
  const int w = m_nPageWidth, h = m_nPageHeight;
  // Portrait pages get 2 columns by 4 rows, landscape pages 4 by 2. On a portrait page of 2000 x
  // 3000, index 5 is column 1, row 2, giving left 1000, top 1500, right 2000, bottom 2250.
  const bool portrait = h >= w;
  const int columns = portrait ? 2 : 4;
  const double width = w * (portrait ? 0.5 : 0.25), height = h * (portrait ? 0.25 : 0.5);
  const int column = index % columns, row = index / columns;
  cell = Rect(column * width, row * height, (column + 1) * width, (row + 1) * height);
  return photoprint::kOk;
}

CMPL36PerPage::CMPL36PerPage() : CMPL36PerPage(photoprint::kLayout36PerPage, 62307, 62306) {}

// Lets a derived layout keep this grid under its own id and texts, as the index print does.
CMPL36PerPage::CMPL36PerPage(UINT id, UINT nameId, UINT descriptionId)
    : CMPLFixedLayout(id, nameId, descriptionId, 36) {}

int CMPL36PerPage::GetCellRect(RECT& cell, HDC, const PRINTDLGW*, int, int index) {
  if (index < 0 || index >= 36) return photoprint::kFailed;
  // Dividing by 6.0 keeps the fraction: six whole-number columns of 166 would leave 4 pixels of a
  // 1000 pixel page unused. On a page of 1200 x 1800, index 7 is column 1, row 1, with its top
  // left corner at (200, 300).
  const double width = m_nPageWidth / 6.0, height = m_nPageHeight / 6.0;
  const int column = index % 6, row = index / 6;
  cell = Rect(column * width, row * height, (column + 1) * width, (row + 1) * height);
  return photoprint::kOk;
}

// ---------------------------------------------------------------- index print

CMPLIndexPrint::CMPLIndexPrint() : CMPL36PerPage(photoprint::kLayoutIndexPrint, 10085, 10084) {}

// Drops one character at a time and measures again until the text fits together with its dots.
// Mode 1 cuts at the front and keeps the end, other modes cut at the end. The widths come from the
// font selected into `dc`, so the caption font must be selected first. When nothing fits, the bare
// dots are returned even if they are wider than `width`.
std::wstring CMPLIndexPrint::FitCaption(const std::wstring& text, HDC dc, int width, int mode) {
  const auto widthOf = [dc](const std::wstring& s) {
    SIZE size{0, 0};
    GetTextExtentPoint32W(dc, s.c_str(), static_cast<int>(s.size()), &size);
    return size.cx;
  };
  if (widthOf(text) <= width) return text;
  std::wstring rest = text;
  while (!rest.empty()) {
    if (mode == 1)
      rest.erase(0, 1);
    else
      rest.pop_back();
    const std::wstring candidate = mode == 1 ? L"..." + rest : rest + L"...";
    if (widthOf(candidate) <= width) return candidate;
  }
  return L"...";
}

std::vector<std::wstring> CMPLIndexPrint::CaptionLines(CFileInfo& file, const CPhotoPrintOptions& options) {
  std::vector<std::wstring> lines;
  const OvOSAL::OvPath& path = file.GetPath();
  if (options.m_bIndexFileName) lines.emplace_back(static_cast<const wchar_t*>(path.GetFileNameAndExt()));
  if (options.m_bIndexFolder) {
    OvOSAL::OvString folder = path.GetRootAndDir();
    OvOSAL::OvPath::RemoveTrailingPathSeparator(folder);
    lines.emplace_back(static_cast<const wchar_t*>(folder));
  }
  // Date and size share one line and one attribute query. If the file cannot be queried, the line
  // is left out altogether.
  if (options.m_bIndexDate || options.m_bIndexFileSize) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    const OvOSAL::OvString full = path.ToString();
    const bool known = GetFileAttributesExW(static_cast<const wchar_t*>(full), GetFileExInfoStandard, &data) != 0;
    std::wstring line;
    if (options.m_bIndexDate && known) line = FormatDate(data.ftCreationTime);
    if (options.m_bIndexFileSize && known) {
      if (!line.empty()) line += Text(10093);
      // The high half must be widened before the shift, as it is only 32 bits. High 1 and low 0
      // make 4294967296 bytes, shown as "4.0 GB".
      line += FormatByteSize((static_cast<ULONGLONG>(data.nFileSizeHigh) << 32) | data.nFileSizeLow);
    }
    if (!line.empty()) lines.push_back(line);
  }
  if (lines.size() > 3) lines.resize(3);
  return lines;
}

// Works in three steps: measure the captions, draw the picture into what is left of the cell,
// write the captions. The lock is taken separately for the first and last step and not held across
// the base call, which receives the same lock.
int CMPLIndexPrint::DrawCell(CFileInfo* file, const RECT& cell, HDC dc, const CPhotoPrintOptions& options,
                             CCriticalSection* lock, bool quick, int tile) {
  if (file == nullptr || dc == nullptr || file->GetPath().GetFileNameAndExt().GetLength() == 0)
    return photoprint::kNoDc;
  const std::vector<std::wstring> lines = CaptionLines(*file, options);
  const int margin = GetPhotoMargin(dc);
  LOGFONTW lf{};
  // Converts points, 72 to the inch, into device pixels: 8 points at 600 dpi give 67. A positive
  // height asks GDI for that cell height, not character height.
  lf.lfHeight = std::abs(MulDiv(m_nPointSize, GetDeviceCaps(dc, LOGPIXELSY), 72));
  lf.lfWeight = FW_NORMAL;
  lf.lfCharSet = DEFAULT_CHARSET;
  lf.lfQuality = PROOF_QUALITY;
  lf.lfPitchAndFamily = FF_SWISS;
  wcsncpy(lf.lfFaceName, m_sFaceName.c_str(), 31);
  const int columnLeft = cell.left + margin / 2, columnWidth = (cell.right - cell.left) - margin;
  int lineHeight = 0, lowestTop = 0;
  bool captions = false;
  if (!lines.empty()) {
    // If the lock is not free within a second, `captions` stays false and the picture takes the
    // whole cell.
    CLockFor hold(lock, 1000);
    if (hold.Held()) {
      HFONT font = CreateFontIndirectW(&lf);
      HGDIOBJ old = SelectObject(dc, font);
      SIZE size{0, 0};
      GetTextExtentPoint32W(dc, lines[0].c_str(), static_cast<int>(lines[0].size()), &size);
      lineHeight = size.cy;
      // The top of the last line; the others are stacked upwards from it. For a cell bottom of
      // 1000, a margin of 20 and three lines of 30, the tops are 900, 930 and 960 and the picture
      // ends at 890, leaving 10 pixels above and below the text.
      lowestTop = cell.bottom - lineHeight - margin / 2;
      // A font must not be deleted while it is selected into a DC, so the previous one goes back
      // first.
      SelectObject(dc, old);
      DeleteObject(font);
      captions = true;
    }
  }
  RECT picture = cell;
  if (captions) picture.bottom -= margin + lineHeight * static_cast<int>(lines.size());
  // The frame goes around the whole cell, captions and all.
  CPhotoPrintOptions inner = options;
  // Changed in a copy only, because the caller's own flag still decides below whether the cell
  // gets its frame.
  inner.m_bFrame = 0;
  const int drawn = CPhotoLayoutBase::DrawCell(file, picture, dc, inner, lock, quick, tile);
  if (options.m_bFrame && drawn == photoprint::kOk) DrawFrame(dc, cell);
  // Does not depend on `drawn`, so a photo that could not be drawn still gets its captions.
  if (captions) {
    CLockFor hold(lock, 1000);
    if (hold.Held()) {
      HFONT font = CreateFontIndirectW(&lf);
      HGDIOBJ old = SelectObject(dc, font);
      const int oldMode = SetBkMode(dc, TRANSPARENT);
      for (size_t i = lines.size(); i-- > 0;) {
        // Mode 1 keeps the end of a long line, where a file name has its extension and a path its
        // innermost folder.
        const std::wstring shown = FitCaption(lines[i], dc, columnWidth, 1);
        SIZE size{0, 0};
        GetTextExtentPoint32W(dc, shown.c_str(), static_cast<int>(shown.size()), &size);
        const int top = lowestTop - lineHeight * static_cast<int>(lines.size() - 1 - i);
        TextOutW(dc, columnLeft + (columnWidth - size.cx) / 2, top, shown.c_str(), static_cast<int>(shown.size()));
      }
      SetBkMode(dc, oldMode);
      SelectObject(dc, old);
      DeleteObject(font);
    }
  }
  return drawn == photoprint::kOk ? photoprint::kOk : photoprint::kFailed;
}

// ---------------------------------------------------------------- physical sizes

CMPLSizedLayout::CMPLSizedLayout(UINT id, int longSideMm, int shortSideMm, UINT nameId, UINT descriptionId,
                                 const PRINTDLGW* setup)
    : m_nNameId(nameId), m_nDescriptionId(descriptionId) {
  m_nLayoutId = id;
  m_nLongSideMm = longSideMm;
  m_nShortSideMm = shortSideMm;
  photoprint::RegisterPhotoLayoutTexts();
  // Called from the constructor, this runs the Init of this class, not an override further down.
  // The id and both sides are set before it so that CountPerPage finds them.
  Init(setup);
  m_bInitialised = true;
}

// The count depends on the setup here, so calling Init again with another setup replaces it.
int CMPLSizedLayout::Init(const PRINTDLGW* setup) {
  m_Info.nameId = m_nNameId;
  m_Info.descriptionId = m_nDescriptionId;
  m_Info.layoutId = m_nLayoutId;
  m_Info.itemsPerPage = CountPerPage(setup);
  return photoprint::kOk;
}

// The sides are in millimetres with the long one first, followed by the ids of the name and the
// description.
CMPL09x13::CMPL09x13(const PRINTDLGW* setup)
    : CMPLSizedLayout(photoprint::kLayout09x13, 130, 90, 10199, 10198, setup) {}
CMPL10x15::CMPL10x15(const PRINTDLGW* setup)
    : CMPLSizedLayout(photoprint::kLayout10x15, 150, 100, 10201, 10200, setup) {}
CMPL13x18::CMPL13x18(const PRINTDLGW* setup)
    : CMPLSizedLayout(photoprint::kLayout13x18, 180, 130, 10203, 10202, setup) {}
// The long side is 297 and not 300, because an A4 sheet is 297 mm long.
CMPL20x30::CMPL20x30(const PRINTDLGW* setup)
    : CMPLSizedLayout(photoprint::kLayout20x30, 297, 200, 10205, 10204, setup) {}
