#pragma once
// CLirumAdviserFullTextTip: the small borderless pop-up that the adviser
// strip lays over a block's title or artist line, a little larger than the
// text, showing the whole text (the strip cuts long ones with an ellipsis).
// It is also the line's clickable face: a click opens the song, or the
// artist, in the library. It holds the mouse capture while shown and hides
// itself when the pointer leaves it, on a click, on a wheel turn and when
// the capture goes elsewhere.

#include "foundation/OvString.h"
#include "platform/mfc/AfxWin.h"

class CFileInfo;
class CLirumAdviserCtrl;

class CLirumAdviserFullTextTip : public CWnd {
 public:
  CLirumAdviserFullTextTip() = default;
  ~CLirumAdviserFullTextTip() override;
  CLirumAdviserFullTextTip(const CLirumAdviserFullTextTip&) = delete;
  CLirumAdviserFullTextTip& operator=(const CLirumAdviserFullTextTip&) = delete;

  // Makes the (hidden) pop-up once; true when it exists.
  bool Create(CLirumAdviserCtrl* owner);

  // A song's line: the text (null: the record's title, else its display
  // name) over the text rectangle (screen coordinates) grown by 3 pixels.
  // `rightLimit` is the screen x up to which the pointer counts as over
  // the tip (-1: the whole tip). False without a record (nothing to show).
  bool SetFileText(const wchar_t* text, CFileInfo* record, const RECT& textRect, int rightLimit);
  // An artist's line: the text (null: the target) and the artist it opens.
  // False without a target.
  bool SetArtistText(const wchar_t* text, const wchar_t* target, const RECT& textRect, int rightLimit);
  void Show(bool show);

  bool IsShown() const { return m_bShown; }
  const OvOSAL::OvString& GetDisplayText() const { return m_strText; }
  const OvOSAL::OvString& GetTargetText() const { return m_strTarget; }
  bool HoldsRecord() const { return m_pRecord != nullptr; }
  RECT GetTipRect() const { return m_rect; }

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  void DropRecord();
  void Paint(HDC dc);

  CLirumAdviserCtrl* m_pOwner = nullptr;
  OvOSAL::OvString m_strText;
  OvOSAL::OvString m_strTarget;
  CFileInfo* m_pRecord = nullptr;  // one reference
  RECT m_rect{};
  int m_nRightLimit = -1;
  bool m_bShown = false;
  bool m_bHand = false;
};
