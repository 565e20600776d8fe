#pragma once
// The web links' stored form in the navigation's online section: the link
// list file. The link record, the list and the rules are online/WebLink.h.

#include "online/WebLink.h"

namespace weblink {

// The link list file: the serializer's document ("document" root) with one
// "WebLinkList". A file that cannot be read (missing, damaged, not UTF-8,
// too large, a document type) leaves `list` as it is and answers false; a
// damaged one is logged. Refused links in a readable file are left out.
bool LoadLinkListFile(const wchar_t* path, CWebBrowserLinkList& list);
// Written atomically (a temporary file renamed over the old one).
bool SaveLinkListFile(const wchar_t* path, CWebBrowserLinkList& list);

}  // namespace weblink
