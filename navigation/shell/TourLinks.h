#pragma once
// The address a guided-tour page is shown under. The classification of the
// page's links is CBobbelInfoDlg::ParseTourLink and ::ClassifyLink.

#include <string>

namespace tourlinks {

// "file:///C:/x/y.html" for "file://C:\x\y.html" or "C:\x\y.html", so that
// the page's relative links resolve into its folder; other addresses as
// they are.
std::wstring PageAddress(const std::wstring& url);

}  // namespace tourlinks
