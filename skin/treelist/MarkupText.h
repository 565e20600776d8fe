#pragma once
// The marked-up text of a control look (the universal button and the
// skinned static): plain text is wrapped into textblock markup, built into
// an entity run, laid out once into the bounds of the first paint after
// SetText and drawn with GDI into the look's drawing surface.

#include <memory>
#include <string>

#include "platform/mfc/String.h"
#include "platform/win32/base/Types.h"
#include "platform/win32/gdi/LogFont.h"

class IOVMemoryRC;

namespace markup {
class IGraphicalEntity;
class IRenderTarget;
}  // namespace markup

class COVMarkupTextDocument {
 public:
  using EntityPtr = std::shared_ptr<markup::IGraphicalEntity>;

  explicit COVMarkupTextDocument(int context = 0);
  virtual ~COVMarkupTextDocument();

  // Wraps the text (shown exactly as given) with the DrawText alignment
  // flags (DT_CENTER, DT_RIGHT, DT_BOTTOM) and the font, and parses it.
  // 0 on success, 1 on failure.
  int SetText(const CString& text, unsigned int flags, const std::shared_ptr<LOGFONTW>& font);
  // Textblock markup; every "&" is shown as written. 0 on success (the next
  // Draw lays the new text out); 1 when the text is not well-formed, and the
  // previously parsed text stays.
  int Parse(const std::wstring& markup);
  // Nothing without a surface or its device context; otherwise lays out
  // when the layout is stale and draws at the bounds' top-left corner.
  void Draw(IOVMemoryRC* surface, const RECT& bounds);
  // A new container with the source's alignments, holding the source's run
  // broken into lines for the bounds; none without a source, or for a
  // container without formatter.
  static EntityPtr LayoutEntity(markup::IRenderTarget* target, const EntityPtr& source, const RECT& bounds);

  int GetContext() const;
  // The run of the last text that parsed, and the tree of the last layout.
  EntityPtr GetRun() const;
  EntityPtr GetLaidOutEntity() const;
  bool IsLayoutValid() const;

 private:
  int ParseDocument(const std::wstring& text, bool wellFormedXml);

  struct Data;
  std::shared_ptr<Data> m_data;
};
