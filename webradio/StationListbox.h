#pragma once
// CStationListbox: the station browser with its column layout, as the
// web-radio stations page and the station chooser show it. After the view's
// hidden first column (empty header, no width): "Sender" (the title, 250
// pixels), "URL" (the stream address, 150), "Genre" (150), "Typ" (the
// format name "WM", "MP3" or "OGG", 60) and "Transfer-Rate" ("%i kBit",
// 60), then the icon columns (meta information, reliability, website,
// pin) with empty headers.
//
// A stored layout (section "WEBRADIOLISTVIEW") keeps its columns' order
// and widths; its headers are given this layout's texts, and a column it
// does not hold is added at the end.

#include "webradio/WebRadioExplorerListbox.h"

class CStationListbox : public CWebRadioExplorerListbox {
 public:
  struct Column {
    int kind;
    int width;
    const wchar_t* text;
  };
  // The layout, in its order.
  static const Column kColumns[];
  static const int kColumnCount;
  // The header text of one of the layout's kinds (null for another kind).
  static const wchar_t* HeaderText(int kind);

 protected:
  void AddColumns() override;
};
