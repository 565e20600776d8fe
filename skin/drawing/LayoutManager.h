#pragma once
// COVLayoutManager: re-anchors the child controls of a skinned dialog when
// the dialog changes size. Rules are kept in numbered layout sets; each rule
// is stored with its inverse, so that a rule that merely reverses a stored
// one (the reference following the control it drives) is refused.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/win32/user/WinUser.h"

class CWnd;

// Anchor values and flags of the layout files (also in the name table).
enum : int {
  OVGUI_NONE = 0,
  OVGUI_LEFT = 0x1,
  OVGUI_RIGHT = 0x2,
  OVGUI_TOP = 0x4,
  OVGUI_BOTTOM = 0x8,
  OVGUI_PERCENT_WIDTH = 0x10,
  OVGUI_PERCENT_HEIGHT = 0x20,
  OVGUI_REDRAW_FORMER_AREA = 0x40,  // no name in the layout files
  OVGUI_SIZEX = 0x80,
  OVGUI_SIZEY = 0x100,
  OVGUI_CENTERX = 0x200,
  OVGUI_CENTERY = 0x400,
  OVGUI_CENTER = 0x600,
};

struct COVAlignmentInfo {
  HWND control = nullptr;
  HWND reference = nullptr;  // null: the bound dialog's client area
  uint8_t anchorLeft = 0, anchorTop = 0, anchorRight = 0, anchorBottom = 0;
  int flags = 0;
  int left = 0, top = 0, right = 0, bottom = 0;

  // Left in the highest byte, bottom in the lowest.
  uint32_t PackedAnchors() const {
    return (uint32_t(anchorLeft) << 24) | (uint32_t(anchorTop) << 16) | (uint32_t(anchorRight) << 8) | anchorBottom;
  }
  bool operator==(const COVAlignmentInfo& o) const {
    return control == o.control && reference == o.reference && PackedAnchors() == o.PackedAnchors() &&
           flags == o.flags && left == o.left && top == o.top && right == o.right && bottom == o.bottom;
  }
  // The rule seen from the other window: control and reference swapped.
  COVAlignmentInfo Inverse() const;
};

class COVLayoutManager {
 public:
  COVLayoutManager();
  virtual ~COVLayoutManager();

  // Binds the dialog whose client area is the default reference; set 0
  // becomes current. False for a null dialog.
  bool SetDialog(CWnd* dialog);
  CWnd* GetDialog() const { return m_dialog; }

  bool AddAlignment(unsigned set, HWND reference, HWND control, int anchorLeft, int anchorTop, int anchorRight,
                    int anchorBottom, int flags, int left, int top, int right, int bottom);
  bool SelectLayout(unsigned set);
  unsigned GetCurrentLayout() const { return m_current; }
  size_t GetLayoutCount() const { return m_sets.size(); }
  // The rules of a set (without their inverses).
  std::vector<COVAlignmentInfo> GetRules(unsigned set) const;

  // Applies every rule of the current set in registration order, then
  // redraws their controls when m_bRedraw is set. The size is not used:
  // each rule reads the current rectangles.
  virtual bool UpdateLayout(int cx, int cy);

  bool m_bRedraw = true;

  // One value of an "ALIGNMENT%i" section of a dialog-layout file: eleven
  // comma-separated fields (control name, reference name, four anchors,
  // flags, four numbers). Blanks and tabs are dropped, a line feed ends the
  // value. `resolve` turns a name into a window (null when unknown; a null
  // reference means the dialog). False when the rule does not pass the
  // anchor checks; then nothing is registered.
  bool AddAlignmentFromText(unsigned set, const std::wstring& value,
                            const std::function<HWND(const std::wstring&)>& resolve);

 private:
  void ApplyRule(const COVAlignmentInfo& rule);
  void RedrawControl(HWND control);

  CWnd* m_dialog = nullptr;
  unsigned m_current = 0;
  std::vector<std::vector<COVAlignmentInfo>> m_sets;
};
