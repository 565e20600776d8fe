#pragma once
// The similarity column (column 39) of the library list: each row's
// similarity state drawn from the skin's column image
// ("OVGUI\LirumSimColumn.ini"): a percentage bar with the score, the reference
// mark, an analyse button, the mark of a title excluded from similarity
// and a blinking mark while its analysis runs. A click on an unanalysed
// title analyses it, on another analysed title makes it the reference, on
// the reference drops it.
//
// The music analysis comes through IDBVTitleAnalysis, which the analysis
// subsystem installs; until then nothing is analysed (the rows stay "not
// analysed" and a click starts nothing).
//
// GUI thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

#include "appgui/JorvoBaseListbox.h"

class COV_DIB;
class CDBVFileItem;
class CFVFileItem;
class IDBVSimilarityNotify;

// Told on the GUI thread when the analysis of a file has ended.
class IDBVTitleAnalysisCallback {
 public:
  virtual ~IDBVTitleAnalysisCallback() = default;
  // `done` of `total` steps of the file's job.
  virtual void OnAnalysisProgress(int fileId, int done, int total) = 0;
  // An analysis that reports after StartAnalysis returned holds the
  // callback by these (GUI thread; by default it is not counted).
  virtual LONG AddRef() { return 1; }
  virtual LONG Release() { return 1; }
};

// The music analysis as the column uses it.
class IDBVTitleAnalysis {
 public:
  virtual ~IDBVTitleAnalysis() = default;
  // Starts the analysis of the item's file; false when it could not start.
  // Progress and the end are reported to the callback on the GUI thread.
  virtual bool StartAnalysis(CFVFileItem* item, IDBVTitleAnalysisCallback* callback) = 0;
  // Whether the title is excluded from similarity.
  virtual bool IsExcluded(CFVFileItem* item) {
    (void)item;
    return false;
  }
};
// The installed analysis; null until one is installed.
IDBVTitleAnalysis* GetDBVTitleAnalysis();
// Installs `analysis` (null: none); answers the one before.
IDBVTitleAnalysis* SetDBVTitleAnalysis(IDBVTitleAnalysis* analysis);

class CDBVSimilarityColumn : public ILBColumnController {
 public:
  static constexpr UINT kColumnId = 39;
  static constexpr UINT_PTR kScanTimer = 2009;
  static constexpr UINT kScanTimerMs = 100;
  static constexpr DWORD kBlinkMs = 300;
  enum : UINT {
    IDS_SELECT_TITLE = 59986,
    IDS_REFERENCE = 59987,
    IDS_ANALYSE = 59990,
    IDS_REMOVE = 59992,
  };

  // The parts of the column image.
  enum EPart {
    eSelectTitle, eSimilarityNil, eSimilarityFull, eSimilarityNo, eNoTuid, eNoReference, eScanStat1, eScanStat2,
    eMakeKavrel, eMakeKavrelPressed, eBanned, eRemoveBan, ePartCount
  };

  // What one cell showed (the last draw of each row, kept until the list's
  // next idle pass).
  struct CDrawn {
    int state = -1;
    int part = -1;          // EPart, -1 for the percentage bar or nothing
    std::wstring text;
    int barFull = -1;       // pixels of the full bar drawn, -1 when no bar
  };

  // fixedHeight: the row height the images are centred in (17); notify:
  // the owning core (not owned).
  CDBVSimilarityColumn(int fixedHeight, IDBVSimilarityNotify* notify);
  ~CDBVSimilarityColumn() override;

  // Reads "LirumSimColumn.ini" in `folder` (the skin's "OVGUI\" folder;
  // null: the current skin's). A missing file leaves the column blank.
  void LoadSkin(const wchar_t* folder = nullptr);

  void SetReference(std::uint64_t titleId) { m_nReference = titleId; }
  // The owning core goes: clicks no longer reach it.
  void SetNotify(IDBVSimilarityNotify* notify) { m_pNotify = notify; }
  std::uint64_t GetReference() const { return m_nReference; }

  // ---- column controller ----
  bool DrawCell(HDC dc, const RECT& cell, CMVJorvoItem* item, CJorvoBaseListbox* list) override;
  // The button going down on a cell: the row is remembered as pressed.
  bool OnCellClick(POINT point, CMVJorvoItem* item, const RECT& cell, CJorvoBaseListbox* list) override;
  bool OnTimer(UINT_PTR id, CJorvoBaseListbox* list) override;
  // What the cells showed is kept until the list's next idle pass.
  void OnListReady(CJorvoBaseListbox* list) override;
  // The button coming up on a cell of the column (never handled).
  bool OnCellReleased(CMVJorvoItem* item, CJorvoBaseListbox* list);

  // Analyses the item's title (once while its analysis runs).
  void AnalyseItem(CDBVFileItem* item, CJorvoBaseListbox* list);

  // The state of a row (hot: the mouse is over its cell).
  int GetCellState(CFVFileItem* item, bool hot);
  // Full pixels of the percentage bar for a score (width of SimilarityFull).
  int BarPixels(float score) const;
  // The score's text ("46%").
  static std::wstring ScoreText(float score);

  bool IsScanRunning(int fileId) const { return m_running.count(fileId) != 0; }
  size_t GetRunningCount() const { return m_running.size(); }
  bool HasCallback() const { return m_pCallback != nullptr; }
  CMVJorvoItem* GetPressedItem() const { return m_pPressed; }
  const CDrawn* GetDrawn(CMVJorvoItem* item) const;
  const RECT& GetPart(EPart part) const { return m_parts[part]; }
  void SetPart(EPart part, const RECT& rect) { m_parts[part] = rect; }

 protected:
  // Whether the mouse is over the cell now (the list's view window).
  virtual bool IsCellHot(const RECT& cell, CJorvoBaseListbox* list);

 private:
  class CCallback;
  friend class CCallback;
  void OnScanProgress(int fileId, int done, int total);
  void DrawPart(HDC dc, EPart part, const RECT& cell, int dy);
  void DrawBar(HDC dc, float score, const RECT& cell, int y);
  void DrawText(HDC dc, UINT stringId, const std::wstring& text, const RECT& cell, int offset);
  int ImageTop(const RECT& cell, const RECT& part) const;
  void ReleaseCallback();

  std::uint64_t m_nReference = 0;
  CMVJorvoItem* m_pPressed = nullptr;  // not counted
  IDBVSimilarityNotify* m_pNotify;
  std::unordered_map<int, CMVJorvoItem*> m_running;  // counted items
  CCallback* m_pCallback = nullptr;                   // counted
  std::shared_ptr<COV_DIB> m_image;
  RECT m_parts[ePartCount] = {};
  COLORREF m_textColour = 0xFFFFFF;
  COLORREF m_selectedColour = 0xFFFFFF;
  HFONT m_font = nullptr;
  int m_selectTitleOffset = 0;
  int m_noTitleOffset = 0;
  int m_noReferenceOffset = 0;
  int m_nFixedHeight;
  std::unordered_map<CMVJorvoItem*, CDrawn> m_drawn;
};

namespace views_lists {
// The column's texts (59986, 59987, 59990, 59992), where none is there yet.
void EnsureSimilarityColumnStrings();
}
