#pragma once
// CEmbeddedBitmapWnd: base of skinned child windows painted from skin
// bitmaps inside another window, their owner (the full-screen top bar, the
// surround editor). It loads its bitmaps by the names its subclass gives,
// stretches along one axis where the skin says so ("<name>_StretchH" or
// "<name>_StretchV", else the zoom section "<name>_Stretch"), passes its
// controls' commands, scroll messages and the private message 0x9004 on
// to the owner, and keeps its area out of the owner's painting.

#include "appgui/ClippingChildWnd.h"
#include "appgui/JorvoBitmapWnd.h"
#include "foundation/OvString.h"

class CEmbeddedBitmapWnd : public CJorvoBitmapWnd, public CClippingChildWnd {
 public:
  // A command that reaches only the window itself.
  static constexpr UINT kOwnCommandId = 1590;
  // The private message passed on to the owner (WM_APP + 4).
  static constexpr UINT kOwnerMessage = 0x9004;

  explicit CEmbeddedBitmapWnd(CWnd* owner);
  ~CEmbeddedBitmapWnd() override;

  // Keeps the name and loads the subclass's seven names (GetSkinNames)
  // from the current skin folder, with the default skin as second folder
  // when asked (else none, which the loader refuses).
  virtual bool LoadSkin(const wchar_t* name, bool withDefaultSkin);
  // Name 1 to name 7 (name 7: the picture extension).
  virtual void GetSkinNames(OvOSAL::OvString& name1, OvOSAL::OvString& name2, OvOSAL::OvString& name3,
                            OvOSAL::OvString& name4, OvOSAL::OvString& name5, OvOSAL::OvString& name6,
                            OvOSAL::OvString& name7);
  virtual void OnHScroll(UINT code, UINT position, HWND scrollBar);
  virtual void OnVScroll(UINT code, UINT position, HWND scrollBar);
  virtual void OnSizeChanged(UINT type, int cx, int cy);

  void ExcludeFromClip(CDC* dc, CWnd* parentWindow) override;

  // The stretch of section `section` and name `name` (see above).
  void SetupStretch(const wchar_t* section, const wchar_t* name);
  int GetExtent() const { return m_nExtent; }
  void SetExtent(int extent) { m_nExtent = extent; }
  const OvOSAL::OvString& GetSkinName() const { return m_strSkinName; }
  CWnd* GetOwnerWnd() const { return m_pOwner; }

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  LRESULT SendToOwner(UINT message, WPARAM wParam, LPARAM lParam) const;

  OvOSAL::OvString m_strSkinName;
  CWnd* m_pOwner;
  int m_nExtent = 0;
};
