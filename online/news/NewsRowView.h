#pragma once
// One news row drawn from its markup (NewsFeedMarkup.h) by the markup
// engine: the row is well-formed XML whose references are read, so an
// escaped feed text shows exactly as the feed wrote it. Not a window: the
// owner draws it into a device context (a static's owner drawing).

#include <memory>
#include <string>
#include <vector>

#include "platform/win32/base/Types.h"

namespace markup {
class FormattingEntity;
class IGraphicalEntity;
}

class CNewsRowView {
 public:
  CNewsRowView();
  ~CNewsRowView();
  // 0 when the markup was read (drawn from the next Draw on), 1 when it is
  // not well-formed (the previous row stays).
  int SetMarkup(const std::wstring& xml);
  const std::wstring& GetMarkup() const { return m_markup; }
  // The row's words, spaces (" ") and line breaks ("\n") as the engine read
  // them, a link as its caption.
  std::wstring GetShownText() const;
  // The addresses of the row's links, in order.
  std::vector<std::wstring> GetLinkTargets() const;
  // Lays the row out for the bounds and draws it at their top-left corner.
  void Draw(HDC dc, const RECT& bounds);
  // The address of the link drawn at the point (relative to the bounds of
  // the last Draw), or empty.
  std::wstring LinkAt(POINT point) const;
  // Where the first link was last drawn (relative to the bounds); false
  // before a Draw or without a link.
  bool GetLinkRect(RECT* rect) const;

 private:
  std::shared_ptr<markup::FormattingEntity> m_run;
  std::shared_ptr<markup::IGraphicalEntity> m_laid;
  std::wstring m_markup;
};
