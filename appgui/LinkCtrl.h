#pragma once
// What a link of the program's dialogs may open, and the one way it is
// opened: web addresses (http and https; "www." addresses as http) and
// files or folders inside the program folder. Anything else (other
// schemes such as "javascript:" or "file:", paths that lead out of the
// program folder, through ".." or a link) is refused and nothing runs.
// The opener is the shell's "open" (the desktop's opener, started with an
// argument vector, never through a command line).

#include <string>

#include "skin/controls/Static.h"

// The target to open for `target`, or empty when it is refused. A path is
// taken relative to `programFolder` unless it is a full path; it must lie
// inside that folder after "." and ".." and links are resolved.
std::wstring ResolveLinkTarget(const std::wstring& target, const std::wstring& programFolder);
// Opens `target` when ResolveLinkTarget accepts it with the program folder;
// false when refused or the opener failed.
bool OpenLinkTarget(const wchar_t* target);
// Where OpenLinkTarget hands an accepted target (the shell's "open",
// maximised, unless set; null restores it). Answers the previous one.
using LinkOpener = bool (*)(const std::wstring& target);
LinkOpener SetLinkOpener(LinkOpener opener);

// CStaticLinkButton: a skinned static whose text is underlined while the
// mouse rests on it (hover after 50 ms, until the mouse leaves). The owner
// calls StartHoverTracking on mouse moves.
class CStaticLinkButton : public COV_Static {
 public:
  CStaticLinkButton();
  ~CStaticLinkButton() override;

  void StartHoverTracking();
  bool IsHot() const { return m_hot; }
  bool IsTracking() const { return m_tracking; }

  // `pt` relative to the parent window's top-left corner.
  bool HitTest(POINT pt) override;
  bool OnDrawText(COV_Sender& sender, COVStaticTextDrawInfo& info) override;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  bool m_hot = false;
  bool m_tracking = false;
};
