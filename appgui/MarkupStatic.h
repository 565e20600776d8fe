#pragma once
// A skinned static that shows a text in the textblock markup: the markup is
// parsed once into a markup document, which the static draws in place of
// its plain text. The window text is the markup's plain text. The lines
// break at the static's width, laid out again whenever that changes.

#include <memory>
#include <string>

#include "skin/controls/Static.h"

class COVMarkupTextDocument;

class CMarkupStatic : public COV_Static {
 public:
  CMarkupStatic();
  ~CMarkupStatic() override;

  // 0 when the markup parsed (it is shown from the next paint on), 1 when it
  // is not well-formed (the previous text stays).
  int SetMarkup(const std::wstring& markup);
  const std::wstring& GetMarkup() const { return m_markup; }
  COVMarkupTextDocument* GetDocument() const { return m_document.get(); }

 protected:
  bool OnDrawText(COV_Sender& sender, COVStaticTextDrawInfo& info) override;

 private:
  std::unique_ptr<COVMarkupTextDocument> m_document;
  std::wstring m_markup;
  // The size the document was last laid out for: the document keeps its
  // layout whatever bounds it is drawn in, so a new size parses it anew.
  SIZE m_laidOutFor{-1, -1};
};
