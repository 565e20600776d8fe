/*
 * Turns a news item and a row style into nested textblock strings, and builds the placeholder row
 * in the same format. Both builders write their attributes through one helper, so attribute values
 * are escaped in a single place, while texts between tags are escaped where they are inserted.
 * Nothing is kept between calls; the result depends on the arguments alone.
 */
#include "online/news/NewsFeedMarkup.h"

#include <cwchar>

#include "online/news/NewsFeedItems.h"
#include "skin/treelist/TextblockMarkup.h"

namespace newsfeed {

namespace {

// A COLORREF holds red in its lowest byte and the markup wants red first, so the bytes are written
// from low to high: 0x00CC6633 becomes #3366CC.
std::wstring Colour(COLORREF colour) {
  wchar_t text[16];
  std::swprintf(text, 16, L"#%02X%02X%02X", static_cast<unsigned>(colour & 0xFF),
                static_cast<unsigned>((colour >> 8) & 0xFF), static_cast<unsigned>((colour >> 16) & 0xFF));
  return text;
}

std::wstring Attribute(const wchar_t* name, const std::wstring& value) {
  return std::wstring(L" ") + name + L"=\"" + markup::EscapeMarkupText(value) + L"\"";
}

}  // namespace

std::wstring BuildItemMarkup(const INewsFeedItem& item, const TRowMarkupStyle& style) {
  const std::wstring colour = Colour(style.colour);
  const bool bold = !item.IsRead();
  // The title is escaped before the bold tags go round it; the other way round the tags themselves
  // would be shown as text.
  const std::wstring title =
      (bold ? L"<bold>" : L"") + markup::EscapeMarkupText(item.GetTitle()) + (bold ? L"</bold>" : L"");
  const std::wstring longText = item.GetLongText();
  std::wstring out;
  if (!longText.empty()) {
    out = L"<textblock" + Attribute(L"fontsize", L"16") + Attribute(L"fontfamily", style.face) +
          Attribute(L"foreground", colour) + L">" + title + L"<linebreak />" + L"<textblock" +
          Attribute(L"fontsize", L"15") + Attribute(L"fontfamily", style.face) + L">" + L"<linebreak />" +
          markup::EscapeMarkupText(longText) + L"</textblock></textblock>";
    return out;
  }
  out = L"<textblock" + Attribute(L"foreground", colour) + Attribute(L"fontsize", L"16") +
        Attribute(L"fontfamily", style.face) + L">" + title + L"<linebreak />" + L"<textblock" +
        Attribute(L"fontsize", L"15") + Attribute(L"fontfamily", style.face) + L">" + L" <linebreak />" +
        markup::EscapeMarkupText(item.GetText());
  const std::wstring link = item.GetLink();
  // An empty link adds no element, so such a row ends with its text.
  if (!link.empty())
    out += L" <hyperlink" + Attribute(L"NavigateURL", link) + Attribute(L"Content", style.linkCaption) + L"/>";
  out += L"</textblock></textblock>";
  return out;
}

std::wstring BuildPlaceholderMarkup(const std::wstring& emptyListText, const TRowMarkupStyle& style) {
  return L"<textblock" + Attribute(L"foreground", Colour(style.colour)) + Attribute(L"fontsize", L"15") +
         Attribute(L"fontfamily", style.face) + L">" + markup::EscapeMarkupText(emptyListText) + L"</textblock>";
}

}  // namespace newsfeed
