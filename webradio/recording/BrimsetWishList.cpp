/*
 * Turns the text of a wish list file into a CWebRadioMetaInfoList, stopping at the first root
 * element and the first list element.
 */
#include "webradio/recording/BrimsetWishList.h"

#include "platform/msxml/XmlDom.h"
#include "platform/win32/base/Text.h"

bool ReadBrimsetWishListXml(const std::string& xml, CWebRadioMetaInfoList& list) {
  list.RemoveAll();
  sonvera::xml::Document document;
  if (!document.LoadXML(sonvera::win32::Utf8ToWide(xml))) return false;
  // The loop steps over nodes that are not elements, such as a comment before the root.
  for (sonvera::xml::Node root = document.GetFirstChild(); !root.IsNull(); root = root.GetNextSibling()) {
    if (!root.IsElement()) continue;
    if (root.GetNodeName() != L"document") return false;
    for (sonvera::xml::Node child = root.GetFirstChild(); !child.IsNull(); child = child.GetNextSibling())
      if (child.IsElement() && child.GetNodeName() == kBrimsetWishListElement) return list.Load(child);
    return false;
  }
  return false;
}
