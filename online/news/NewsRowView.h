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

 private:
  std::shared_ptr<markup::FormattingEntity> m_run;
  std::wstring m_markup;
};
