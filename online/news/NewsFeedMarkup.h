#pragma once
// The textblock markup of a news centre row: the title (bold while unread)
// over the text and the item's link, or over the long text when the item has
// one (then without link); and the placeholder row of an empty list.
//
// Every text of an item comes from the feed, outside input: titles, texts,
// links and captions are escaped ("<", ">", "&", '"' as references,
// characters XML cannot carry left out), so a row always parses and shows
// its texts exactly as the feed gave them; a feed text never adds markup.

#include <string>

#include "platform/win32/base/Types.h"

class INewsFeedItem;

namespace newsfeed {

struct TRowMarkupStyle {
  COLORREF colour = 0;                // the list's text colour
  std::wstring face = L"Arial";       // the corporate font face
  std::wstring linkCaption = L"Link";  // the text of a row's link
};

std::wstring BuildItemMarkup(const INewsFeedItem& item, const TRowMarkupStyle& style);
std::wstring BuildPlaceholderMarkup(const std::wstring& emptyListText, const TRowMarkupStyle& style);

}  // namespace newsfeed
