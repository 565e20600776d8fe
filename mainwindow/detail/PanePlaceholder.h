#pragma once
// A plain child window that stands in a layout entry of the main window
// whose own window (navigator trees, tab views, transport console, cover
// preview) is not in this build yet: it fills its place with the skin's
// panel colour, a frame and its name, so the arrangement stays visible.

#include <string>

#include "platform/mfc/AfxWin.h"

namespace mainwindow_detail {

class CPanePlaceholder : public CWnd {
 public:
  explicit CPanePlaceholder(const wchar_t* caption) : m_caption(caption != nullptr ? caption : L"") {}
  // A child of `parent` at `rect` (parent coordinates); false when the
  // window could not be made. A window that exists already is only moved.
  bool Make(CWnd* parent, UINT id, const RECT& rect);
  const std::wstring& GetCaption() const { return m_caption; }

 protected:
  afx_msg void OnPaint();
  afx_msg BOOL OnEraseBkgnd(CDC* dc);
  DECLARE_MESSAGE_MAP()

 private:
  std::wstring m_caption;
};

// The colours of the placeholders: panel, frame, text.
constexpr COLORREF kPanelColor = RGB(38, 43, 54);
constexpr COLORREF kPanelFrameColor = RGB(64, 72, 90);
constexpr COLORREF kPanelTextColor = RGB(150, 158, 176);

}  // namespace mainwindow_detail
