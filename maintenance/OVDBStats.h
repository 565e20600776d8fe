#pragma once
// "Statistik": the library's numbers in a two-column text with bold
// headings and dotted leader lines between each label and its value.

#include <vector>

#include "appgui/JorvoDialog.h"
#include "foundation/OvString.h"
#include "maintenance/LibraryStatistics.h"
#include "skin/controls/Static.h"

// A static text drawn in two columns: a line without a tab is a heading
// (bold when asked); "\tlabel\tvalue" is indented by four spaces, its value
// stands in the value column (common to all lines, ending one pixel before
// the right edge, or right-aligned at the edge of each line) and a dotted
// leader joins label and value.
class CStatisticStatic : public COV_Static {
 public:
  CStatisticStatic(int rightEdge, bool boldHeadings, bool leaders);
  ~CStatisticStatic() override;

  // The look hands the whole text over; it is laid out here instead.
  bool OnDrawText(COV_Sender& sender, COVStaticTextDrawInfo& info) override;

  // Draws `text` into `dc` within `client` in `font` and `color`.
  void DrawStatistic(HDC dc, const RECT& client, const wchar_t* text, HFONT font, COLORREF color, bool alphaText);

  HFONT GetBoldFont() const { return m_boldFont; }
  bool HasBoldHeadings() const { return m_bBoldHeadings; }

 private:
  struct TStStRightKey {
    int top;
    int labelEnd;
    OvOSAL::OvString value;
  };
  void DrawPiece(HDC dc, const OvOSAL::OvString& piece, RECT rect, UINT format, HFONT font, COLORREF color,
                 bool alphaText);

  int m_nRightEdge;
  bool m_bBoldHeadings;
  bool m_bLeaders;
  HPEN m_dottedPen = nullptr;
  HFONT m_boldFont = nullptr;
};

class COVDBStats : public CJorvoDlg {
 public:
  enum : UINT {
    IDD = 3098,
    IDC_INFO_ICON = 4758,
    IDC_STATIC2 = 5317,
    IDC_STC_TXT1 = 5830,
  };
  // The string resources of the dialog's texts.
  enum : UINT { kStrStatisticsText = 60132, kStrGathering = 64108 };

  COVDBStats(const LibraryStatistics& statistics, CWnd* pParent);
  ~COVDBStats() override;

  const wchar_t* GetLayoutFileName() const override { return L"Dialogs\\OVDBStats.ini"; }
  void MapLayoutControls() override;
  BOOL OnInitDialog() override;

  // The text the dialog shows for the figures.
  static OvOSAL::OvString FormatText(const LibraryStatistics& statistics);
  static void RegisterResources();

  CStatisticStatic& GetStatisticText() { return m_text; }

 private:
  LibraryStatistics m_statistics;
  COV_UniButton m_btnOk;
  COV_Static m_caption;
  CStatisticStatic m_text;
};
