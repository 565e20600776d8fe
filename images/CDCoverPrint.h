#pragma once
// The CD layouts of the print framework: their common base with the font
// builder, and the CD booklet: a folded 240 × 120 mm insert centred on the
// page, the tracks (or albums) with their lengths on the left half, the
// cover pictures on the right half (the front), grey cut lines reaching
// 10 mm beyond the booklet and a line naming the program. Layout id 9; one
// page per job.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "images/PhotoPrintLayout.h"
#include "media/FileInfo.h"

// The house font: its face and the one taken when it is missing.
class CTYXFont {
 public:
  static const wchar_t* FontName();
  static const wchar_t* AlternativeFontName();
};

// "%u:%02u:%02u" with hours, else "%02u:%02u", of the file's length.
std::wstring FormatTrackLength(const CFileInfo& file);

class CMPLCDCoverPrintBase : public CPhotoDynamicLayoutBase {
 public:
  // A font of `points` for the DC, scaled by the DC's LOGPIXELSY over the
  // options' reference resolution (72 when none is set), bold or normal,
  // the house face through the skin's font substitution.
  // `setup` names the printer a preview DC stands for.
  static void MakeLogFont(HDC dc, LOGFONTW& font, int points, bool bold, const CPhotoPrintOptions& options,
                          const PRINTDLGW* setup = nullptr);
  bool EndsJobAfterPage() const override { return true; }
  // The CD layouts place nothing in cells.
  int GetCellRect(RECT& cell, HDC, const PRINTDLGW*, int, int index) override {
    cell = RECT{};
    return index == 0 ? photoprint::kOk : photoprint::kFailed;
  }
};

class CMPLCDBooklet : public CMPLCDCoverPrintBase {
 public:
  static constexpr std::uint16_t kMaxCovers = 25;

  struct Content {
    CFileInfo file;
    std::wstring text;
    std::wstring length;
  };

  struct Geometry {
    int bookletWidthMm = 240;
    int bookletHeightMm = 120;
    double scaleX = 0, scaleY = 0;
    RECT front{};
    RECT textArea{};
    RECT booklet{};
    RECT horizontalLines{};
    RECT verticalLines{};
    int bookletWidth = 0, bookletHeight = 0;
    SIZE paperMm{};
    int printableWidth = 0, printableHeight = 0;
    // False when the page is too small for the booklet (the rectangles
    // then keep their earlier values).
    bool Compute(HDC dc, SIZE paperMm);
  };

  explicit CMPLCDBooklet(const PRINTDLGW* setup = nullptr);

  int Init(const PRINTDLGW* setup) override;
  // Prints the booklet: 1 when printed (the job's one page), 2 cancelled,
  // 3 no files, 8 no DC, 9 a page too small for the booklet.
  int PrintPage(HDC dc, const PRINTDLGW* setup, const std::atomic<bool>* cancel, const RECT& rect,
                CCriticalSection* lock, bool quick, const CPhotoPrintOptions& options, int page,
                HWND notify) override;

  // The lines for the selected font: titles or albums, shortened to the
  // text area, the overflow folded into "sowie weitere %u...".
  void BuildContent(HDC dc, const CPhotoPrintOptions& options);
  void DrawCropLines(HDC dc);
  void DrawCover(HDC dc, const CPhotoPrintOptions& options, int index);
  void DrawFooter(HDC dc, const CPhotoPrintOptions& options);

  const Geometry& GetGeometry() const { return m_Geometry; }
  const std::vector<Content>& GetLines() const { return m_Lines; }
  const CFileInfoArray& GetCoverFiles() const { return m_CoverFiles; }
  // The front's grid of cover i (d × d cells for the covers shown).
  RECT CoverCell(int index) const;

 private:
  Geometry m_Geometry;
  CFileInfoArray m_CoverFiles;
  std::vector<Content> m_Lines;
  std::map<std::wstring, int> m_CoversSeen;
  const PRINTDLGW* m_pSetup = nullptr;  // during PrintPage
};
