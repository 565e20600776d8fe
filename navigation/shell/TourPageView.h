#pragma once
// The page view of the tour's bubble. The system has no embedded web
// browser: this view shows a local HTML page as text with its links (bold
// and heading text bold, links underlined), and asks its listener before it
// follows any address, as a browser's before-navigate event does. Scripts,
// pictures, tables and style sheets are not shown; addresses other than
// "file://" pages are never loaded by the view itself.

#include <string>
#include <vector>

#include "platform/mfc/Wnd.h"
#include "platform/win32/gdi/GdiTypes.h"

// The view's events, in the order a browser raises them. The bubble
// listens to document-complete and before-navigate.
class ITourPageEvents {
 public:
  virtual void OnQuit() {}
  virtual void OnDownloadBegin() {}
  virtual void OnDownloadComplete() {}
  virtual void OnDocumentComplete(const wchar_t* url) = 0;
  // Set cancel to keep the view from following the address.
  virtual void OnBeforeNavigate(const wchar_t* url, bool& cancel) = 0;
  // The load's percentage (0 to 100); `finished` once it ended.
  virtual void OnProgressChange(float /*percent*/, bool /*finished*/) {}
  // A right click at the screen point on a page with that address and title.
  virtual void OnContextMenu(int /*x*/, int /*y*/, const wchar_t* /*url*/, const wchar_t* /*title*/) {}

 protected:
  ~ITourPageEvents() = default;
};

class CTourPageView : public CWnd {
 public:
  struct SRun {
    std::wstring text;
    int style = 0;  // 1 bold, 2 link
    int link = -1;  // index into the links
    bool lineBreak = false;
  };
  struct SPage {
    std::wstring title;
    std::vector<SRun> runs;
    std::vector<std::wstring> links;  // the href values
  };

  CTourPageView();
  ~CTourPageView() override;

  bool Create(CWnd* parent, UINT id, const RECT& rect);
  void SetEvents(ITourPageEvents* events) { m_pEvents = events; }
  // Asks the listener first; a page it lets through is loaded and its
  // document-complete event follows from the message queue.
  void Navigate(const wchar_t* url);
  // Shows an HTML document the program made itself under that address (no
  // listener is asked, no file is read); document-complete follows.
  void ShowDocument(const wchar_t* location, const std::string& html);
  void SetOffline(bool offline) { m_bOffline = offline; }
  bool IsOffline() const { return m_bOffline; }
  // Script and error dialogs: the view has none; kept for the bubble's set-up.
  void SetSilent(bool silent) { m_bSilent = silent; }
  void SetColours(COLORREF background, COLORREF text, COLORREF link);
  const SPage& GetPage() const { return m_page; }
  const std::wstring& GetLocation() const { return m_location; }
  // The link under a client point; -1 for none.
  int LinkAt(POINT point) const;
  // The first place of a link's text in client coordinates (for tests).
  bool GetLinkRect(int link, RECT& rect) const;
  // The area the text is laid out in (the visible part of the view).
  void SetTextArea(const RECT& area);

  // The text and links of an HTML document (UTF-8, or Latin-1 when it is
  // not valid UTF-8).
  static SPage ParseHtml(const std::string& document);

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  enum { kMsgComplete = 0x0400 + 77 };
  struct SPlaced {
    RECT rect;
    size_t run;
    std::wstring text;
  };
  void Layout(HDC dc);
  void Paint(HDC dc);
  HFONT FontOf(int style);

  ITourPageEvents* m_pEvents = nullptr;
  SPage m_page;
  std::wstring m_location;
  std::vector<SPlaced> m_placed;
  bool m_bLaidOut = false;
  bool m_bOffline = false;
  bool m_bSilent = false;
  COLORREF m_background = RGB(255, 255, 255), m_text = RGB(0, 0, 0), m_link = RGB(0, 70, 170);
  RECT m_textArea{0, 0, 0, 0};
  HFONT m_fonts[3] = {nullptr, nullptr, nullptr};
  int m_nHot = -1;
};
