/*
 * Loads and saves a list of web links as an XML state file. The navigator_detail helpers deal with
 * the file and its root, while the list reads and writes its own content. Both functions answer
 * false on failure.
 */
#include "navigation/navigator/WebLink.h"

#include <string>

#include <log4cplus/loggingmacros.h>

#include "foundation/OvLog4CPlus.h"
#include "navigation/navigator/detail/StateFile.h"
#include "platform/win32/base/Text.h"

namespace {

log4cplus::Logger OnlineLogger() { return ovlog4cplus::OvLog4CPlus::GetLogger("sonvera.Online"); }

}  // namespace

namespace weblink {

bool LoadLinkListFile(const wchar_t* path, CWebBrowserLinkList& list) {
  sonvera::xml::Document document;
  std::wstring reason;
  const navigator_detail::LoadResult result = navigator_detail::LoadStateFile(path, document, reason);
  // A missing file returns before the warning. Any other failure arrives below with `element`
  // still null and is logged with its reason.
  if (result == navigator_detail::LoadResult::eMissing) return false;
  sonvera::xml::Node element;
  if (result == navigator_detail::LoadResult::eLoaded) {
    element = navigator_detail::FindChildElement(navigator_detail::GetStateRoot(document), L"WebLinkList");
    if (element.IsNull()) reason = L"it holds no \"WebLinkList\"";
  }
  if (element.IsNull()) {
    LOG4CPLUS_WARN(OnlineLogger(), "The link list " << sonvera::win32::WideToUtf8(path) << " is ignored: "
                                                    << sonvera::win32::WideToUtf8(reason));
    return false;
  }
  // The file goes into a fresh list that is assigned only at the end, so an exception from Read
  // leaves the caller's list untouched.
  CWebBrowserLinkList read;
  read.Read(element);
  if (read.Refused() != 0)
    LOG4CPLUS_WARN(OnlineLogger(), "The link list " << sonvera::win32::WideToUtf8(path) << ": " << read.Refused()
                                                    << " links that are no web addresses are left out");
  list = read;
  return true;
}

bool SaveLinkListFile(const wchar_t* path, CWebBrowserLinkList& list) {
  // Only the serializer's COM error is turned into false here; another exception type would reach
  // the caller.
  try {
    sonvera::xml::Document document;
    sonvera::xml::Node root = navigator_detail::CreateStateDocument(document);
    if (root.IsNull()) return false;
    list.Write(document, root);
    return navigator_detail::SaveStateFile(path, document);
  } catch (const CSerializerComError& e) {
    LOG4CPLUS_WARN(OnlineLogger(), "The link list " << sonvera::win32::WideToUtf8(path)
                                                    << " cannot be written (error " << e.Error() << ")");
    return false;
  }
}

}  // namespace weblink
