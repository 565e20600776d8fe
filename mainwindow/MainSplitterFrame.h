#pragma once
// The splitter that divides the main window, and the forwarder through which
// a splitter hands the input it does not handle itself (keys, commands, the
// wheel, drag queries) to the window around it.

#include "appgui/Splitter.h"

class CForwardMessagesToParent : public IOvSplitterFrame {
 public:
  // Takes keys, characters, commands, the wheel, the drag messages 1246 and
  // 1247 and the messages 1360, 1361 and 1386 by sending them to the
  // parent of `splitter`; WM_GETDLGCODE answers the parent's answer for the
  // record's message plus DLGC_WANTALLKEYS. Nothing without a parent.
  bool OnSplitterMessage(COvSplitter* splitter, LRESULT* result, UINT message, WPARAM wParam,
                         LPARAM lParam) override;
};

class CMainSplitterFrame : public COvSplitter {
 public:
  // "MAINSPLITTERFRAME" for the main splitter, "MAINSPLITTER_SECOND" for the
  // second one of the concrete window.
  explicit CMainSplitterFrame(const wchar_t* name) : COvSplitter(name) {}
  // The splitter's own load; once it worked the forwarder is its frame.
  bool LoadState(COVIniFile* ini, const wchar_t* section, int defaultHiddenPane) override;
  CForwardMessagesToParent& GetForwarder() { return m_forwarder; }

 private:
  CForwardMessagesToParent m_forwarder;
};
