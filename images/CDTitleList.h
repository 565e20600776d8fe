#pragma once
// The title list: the files of a playlist as a table over as many pages as
// needed: a grey header band with "Titelliste" and a summary, a row of
// column captions, one row per file with up to five columns (title, length,
// artist, album, full path; the "PhotoPrintOptions" settings choose them and
// the grid lines) and a footer naming the program. Layout id 10; it breaks
// its own pages inside one PrintPage call.

#include <cstdint>
#include <string>
#include <vector>

#include "images/CDCoverPrint.h"

class CMPLCDTitleList : public CMPLCDCoverPrintBase {
 public:
  enum Column { eTitle, eLength, eArtist, eAlbum, ePath, eColumnCount };

  struct Content {
    std::wstring text[eColumnCount];
  };

  struct Geometry {
    int rowGap = 3;
    double scaleX = 0, scaleY = 0;
    RECT captionBand{};
    RECT headerBand{};
    RECT body{};
    SIZE paperMm{};
    int printableWidth = 0, printableHeight = 0;
    int columnGap = 0;
    int currentRow = 0;
    int rowHeight = 0;
    int pageNumber = 1;
    int corner = 0;
    // The shown columns in slot order and their widths.
    std::vector<Column> columns;
    std::vector<int> widths;

    // With the caption font selected.
    void Compute(HDC dc, SIZE paperMm);
    void MeasureRowHeight(HDC dc);
    // Shares the body's width among the columns when they are too wide;
    // the length column keeps its own width.
    void FitColumns();
    void SetColumnWidth(std::size_t index, int width) {
      if (index < widths.size()) widths[index] = width;
    }
  };

  CMPLCDTitleList();

  int Init(const PRINTDLGW* setup) override;
  // Prints the whole list: 1 when all rows were printed, 2 cancelled, 3 no
  // files, 1 without a DC.
  int PrintPage(HDC dc, const PRINTDLGW* setup, const std::atomic<bool>* cancel, const RECT& rect,
                CCriticalSection* lock, bool quick, const CPhotoPrintOptions& options, int page,
                HWND notify) override;

  // Mode 1 keeps the start and appends "...", others put "..." before the
  // end.
  static std::wstring FitText(const std::wstring& text, HDC dc, int width, int mode);

  const Geometry& GetGeometry() const { return m_Geometry; }
  const std::vector<Content>& GetRows() const { return m_Rows; }
  int GetPageCount() const { return m_nPageCount; }

  void BuildContent(HDC dc);
  void DrawRow(HDC dc, const CPhotoPrintOptions& options, const Content& row);

 private:
  void DrawHeaderBand(HDC dc, const CPhotoPrintOptions& options);
  void DrawColumnCaptions(HDC dc, const CPhotoPrintOptions& options);
  void DrawColumnLines(HDC dc);
  void DrawFooter(HDC dc, const CPhotoPrintOptions& options);

  Geometry m_Geometry;
  std::vector<Content> m_Rows;
  std::uint64_t m_nTotalSize = 0;
  std::uint64_t m_nTotalLengthMs = 0;
  int m_nPageCount = 0;
  bool m_bGridCell = false;
  bool m_bGridTable = false;
  bool m_bPageFull = false;
  const PRINTDLGW* m_pSetup = nullptr;  // during PrintPage  // the last row drawn left no room for another
};
