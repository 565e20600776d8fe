#pragma once
// Lays a page's paragraphs out into lines for a device context and draws
// them: body text, bold runs, links blue and underlined.

#include <string>
#include <vector>

#include "platform/shdocvw/HtmlPage.h"
#include "platform/win32/Windows.h"
#include "platform/win32/gdi/WinGdi.h"
#include "platform/win32/user/WinUser.h"

namespace sonvera::shdocvw {

struct LinkBox {
  RECT rect;  // in the device's coordinates, as drawn
  std::wstring href;
};

// Draws within `area`, from `scrollY` down; returns the height of the whole
// laid-out page. `links` (when given) receives the boxes of drawn links.
int DrawPageRuns(const HtmlPage& page, HDC dc, const RECT& area, int scrollY, std::vector<LinkBox>* links);

// Prints the page as a job on a printer DC, as many pages as it needs;
// false when the job could not be started or ended.
bool PrintPageTo(const HtmlPage& page, HDC dc, const std::wstring& docName);

}  // namespace sonvera::shdocvw
