// The feed reader and the rows' markup on any bytes: a feed that parses
// gives items whose addresses are web addresses only, and every item's row
// markup is read by the markup engine without an error, whatever the feed's
// texts hold.
#include <cstdlib>
#include <string>
#include <vector>

#include "media/tests/FuzzMain.h"
#include "online/news/NewsFeedControl.h"
#include "online/news/NewsFeedItems.h"
#include "online/news/NewsFeedMarkup.h"
#include "skin/treelist/EntityBuilder.h"

std::vector<std::vector<unsigned char>> FuzzSeeds() {
  auto b = [](const std::string& s) { return std::vector<unsigned char>(s.begin(), s.end()); };
  return {
      b("<?xml version=\"1.0\" encoding=\"UTF-8\"?><newsfeed><item id=\"1\" kind=\"3\" title=\"a&lt;b\" "
        "url=\"https://example.org/\">x &amp; y</item></newsfeed>"),
      b("<newsfeed><item id=\"2\" kind=\"1\" title=\"&lt;/textblock&gt;\"><![CDATA[<bold>]]></item>"
        "<item id=\"3\" kind=\"5\" url=\"http://h/&quot;\">&#1;&#x10FFFF;</item></newsfeed>"),
      b("\xef\xbb\xbf<newsfeed><item id=\"-4\" kind=\"2\" title=\"\xc3\xa4\">\xe2\x82\xac</item></newsfeed>"),
      b("<newsfeed/>"),
  };
}

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size) {
  std::vector<TNewsFeedItem> items;
  if (!newsfeed::ParseFeed(std::string(reinterpret_cast<const char*>(data), size), &items)) return 0;
  newsfeed::TRowMarkupStyle style;
  for (const TNewsFeedItem& parsed : items) {
    if (!parsed.url.empty() && !newsfeed::IsOpenableUrl(parsed.url)) std::abort();
    for (int read = 0; read < 2; ++read) {
      COV_NewsFeedItem item;
      item.SetTitle(parsed.title);
      item.SetText(parsed.text);
      item.SetLink(parsed.url);
      item.SetRead(read != 0);
      if (read != 0) item.SetLongText(parsed.text + parsed.title);
      style.linkCaption = parsed.title;
      const std::wstring markup = newsfeed::BuildItemMarkup(item, style);
      try {
        markup::EntityBuilder builder(std::make_shared<markup::XAMLLanguageMapper>(), 1);
        builder.GenerateEntitiesFromXML(markup);
        builder.GenerateEntitiesFromXML(newsfeed::BuildPlaceholderMarkup(parsed.text, style));
      } catch (...) {
        std::abort();
      }
    }
  }
  return 0;
}
