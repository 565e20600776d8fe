#pragma once
// CJorvoToolTip: the tooltip of the program's dialogs over the skinned
// tooltip engine. It builds the tip of a control from the command's name
// and shortcut texts (the keyboard handler), up to four links of the
// control from "Tooltip.ini" beside the program, and the closing style
// element that frames the result ("LINKED", "SK" or "NSK").

#include <string>

#include "appgui/JorvoDialog.h"
#include "skin/controls/ToolTip.h"

class CJorvoBaseListbox;
class CKeyboardHandlerBase;
class IListToolTip;

class CJorvoToolTip : public COV_ToolTip, public IJorvoDialogToolTip {
 public:
  CJorvoToolTip();
  ~CJorvoToolTip() override;

  using COV_ToolTip::Create;
  using COV_ToolTip::ShowText;
  // Makes the engine's window with the class style 0x21803 whatever style is
  // given, the tip file as the engine's ini file and the default style from
  // section "TOOLTIPS" of the active skin's "Surface.ini".
  BOOL Create(CWnd* owner, UINT classStyle, const wchar_t* styleSection) override;
  bool Create(CWnd* parent, DWORD classStyle) override;
  // The tip of control `id`: looked up among the descendants of `dialog`,
  // else among the children of the tooltip's owner.
  void ShowControlTip(UINT id, CWnd* dialog, CKeyboardHandlerBase* handler) override;
  void DestroyToolTipWindow() override;
  // A plain one-line text at the mouse (null does nothing); the second form
  // keeps the tip's window where it was.
  virtual void ShowTextAtCurrentPosition(const wchar_t* text);
  virtual void ShowText(const wchar_t* text);

  // The composed tip of a control: `tip` and `shortcut` are the handler's
  // texts, links come from the link sections of `tipFile`. False when there
  // is nothing to show. `footLines` is the footer's line count, or -1 when
  // the style decides it.
  struct Composed {
    std::wstring markup;
    int footLines = -1;
    bool hasLinks = false;
  };
  static bool ComposeControlTip(UINT id, const std::wstring& tip, const std::wstring& shortcut,
                                const std::wstring& tipFile, Composed* out);
  // The label of a link of kind `kind` for control `id`.
  static std::wstring LinkLabel(UINT id, int kind);

 protected:
  void ResolveSkinFile(std::wstring* path, int kind) override;
};

// The dialogs' tooltip factory; the application installs it at start-up
// (InstallJorvoToolTip), together with the lists' item tips.
IJorvoDialogToolTip* CreateJorvoToolTip();
void InstallJorvoToolTip();
// The tip of a list's items: the program's tooltip made over the list's view
// window (class style 0x21803); null when its window cannot be made.
IListToolTip* CreateListToolTip(CJorvoBaseListbox* list);

// "Tooltip.ini" in the program folder unless a file was set (empty restores it).
void SetJorvoToolTipFile(const wchar_t* path);
std::wstring GetJorvoToolTipFile();

// The control ids that have link sections in `tipFile` (loaded once; false
// while the table could not be loaded).
bool TooltipLinkMapHas(UINT id, const std::wstring& tipFile);
void ResetTooltipLinkMap();
// The engine's default link pictures from "Versatile\Plain.png" of the
// active skin, else of the default skin.
void LoadTooltipLinkPictures();
