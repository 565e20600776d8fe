#pragma once
// COV_ColorFrame: the skinned group frame of the dialogs. A window-sized
// frame with a coloured or bitmap border and an optional caption band; the
// inside is left unpainted (unless the frame is solid) so that the controls
// placed on it show through. Its look (plain or, for bitmap frames,
// extended) paints it into the frame's render context. Clicks on the
// caption band are told to the listeners.

#include <vector>

#include "foundation/ListenerAccu.h"
#include "skin/controls/ControlRC.h"
#include "skin/controls/SimpleControl.h"
#include "skin/controls/StaticLook.h"
#include "skin/drawing/DialogDesigner.h"
#include "skin/drawing/TemplateClasses.h"
#include "skin/treelist/ColorFrameLook.h"

// Template options, in the order ApplyTemplate runs them.
enum : unsigned {
  OVCOLF_OPT_NONE = 0,
  OVCOLF_OPT_SUBCLASS = 0x1,
  OVCOLF_OPT_CREATE = 0x2,
  OVCOLF_OPT_MOVEWINDOW = 0x4,
  OVCOLF_OPT_INIT = 0x8,
  OVCOLF_OPT_SETFLAGS = 0x8,
  OVCOLF_OPT_GRAPHIC = 0x8,
  OVCOLF_OPT_PREGENERIC = 0x10,
  OVCOLF_OPT_GRAPHICS = 0x10,
  OVCOLF_OPT_PREGENERICSTRUCT = 0x20,
  OVCOLF_OPT_GENERICOPTIONS = 0x20,
  OVCOLF_OPT_FRAMECOLOR = 0x40,
  OVCOLF_OPT_BKGCOLOR = 0x80,
  OVCOLF_OPT_TEXTOFFSET = 0x100,
  OVCOLF_OPT_SETFONT = 0x200,
  OVCOLF_OPT_CAPTIONHEIGHT = 0x400,
  OVCOLF_OPT_CAPTIONWIDTH = 0x400,
  OVCOLF_OPT_DRAWTEXTFORMAT = 0x800,
  OVCOLF_OPT_FRAMEMARGINS = 0x1000,
  OVCOLF_OPT_SETTEXT = 0x2000,
  OVCOLF_OPT_TRANSPARENCY = 0x4000,
};

enum : DWORD { OVCOLF_EV_CAPTIONCLICKED = 0x1 };

class COV_ColorFrameListener : public COV_Listener {
 public:
  virtual void OnCaptionClicked(COV_Sender& sender) = 0;
};

class COV_ColorFrameListenerAccu : public COV_ListenerAccuT<COV_ColorFrameListener> {
 public:
  // Dropped while any notification of this list is being delivered.
  void FireCaptionClicked(COV_Sender& sender) {
    FireVoidWholeWord(OVCOLF_EV_CAPTIONCLICKED, [&](COV_ColorFrameListener* l) { l->OnCaptionClicked(sender); });
  }
};

// An area left out of the frame's painting: a sibling window's shape (when
// window is set) or a rectangle in the frame's client coordinates, each
// edge moved by its delta.
struct COVColorFrameCutOut {
  CWnd* window = nullptr;
  RECT rect = {0, 0, 0, 0};
  int deltaLeft = 0, deltaTop = 0, deltaRight = 0, deltaBottom = 0;
};

class COV_ColorFrame : public COV_SimpleControl, public COV_ColorFrameListenerAccu, public IOVDesignerControl {
  DECLARE_DYNAMIC(COV_ColorFrame)

 public:
  COV_ColorFrame();
  ~COV_ColorFrame() override;

  // Makes the designer build COV_ColorFrame from layout files.
  static bool RegisterWithDesigner();

  bool AddFrameListener(COV_ColorFrameListener* listener, DWORD mask) {
    return COV_ColorFrameListenerAccu::AddListener(listener, mask);
  }
  void RemoveFrameListener(COV_ColorFrameListener* listener) {
    COV_ColorFrameListenerAccu::RemoveListener(listener);
  }

  // False for a null parent or record and when subclassing or creating fails.
  BOOL ApplyTemplate(CWnd* parent, int id, const COVColorFrameTemplate* record, const RECT& rect, DWORD style,
                     const wchar_t* text);
  void Init(unsigned flags, COV_DIBBase* bitmap, const RECT& source);
  void CreateLook(unsigned flags);
  void DestroyLook();
  unsigned SetOptionFlags(unsigned flags);
  // Index 0 frame, 11 background (0..12; other indexes are ignored).
  void SetColor(unsigned index, COLORREF color, bool redraw);
  void SetGenericMargins(const RECT& margins, const RECT& templateRect);
  void SetGenericOptions(const tagsOVGUIGenericOptions& options);
  COVRect<int> SetTextOffset(COVRect<int> offset);
  void SetCaptionFont(const LOGFONTW* font, COLORREF color);
  void SetCaptionHeight(int height);
  unsigned SetTextFormat(unsigned format);
  COVRect<int> SetFrameMargins(COVRect<int> margins);
  void SetTransparencyColor(COLORREF color);
  void MarkCreated() override;

  // Paints the frame onto dc as WM_PAINT does (clipping, cut-outs, inner exclusion, look).
  void PaintFrame(CDC* dc);
  void DrawWithLook(CDC* dc);

  std::vector<COVColorFrameCutOut>& GetCutOuts() { return m_cutOuts; }
  COV_ColorFrameGUIBase* GetLook() const { return m_pLook; }
  COVControlRC& GetControlRC() { return m_rc; }
  const tagsOVGUIGenericOptions& GetOwnGenericOptions() const { return m_generic; }

  // Designer.
  CWnd* GetDesignerWnd() override { return this; }
  bool ApplyDesignerTemplate(CWnd* parent, int id, COVTemplateRecord* record,
                             const COVDesignerApplyInfo& info) override;

 protected:
  void ExcludeInnerSiblings(CDC* dc);
  void ExcludeCutOuts(HRGN region);

  afx_msg LRESULT OnFrameSetText(WPARAM, LPARAM);
  afx_msg LRESULT OnFramePaint(WPARAM, LPARAM);
  afx_msg LRESULT OnFrameLButtonDown(WPARAM, LPARAM);
  afx_msg LRESULT OnFrameSize(WPARAM, LPARAM);
  afx_msg LRESULT OnFrameNcCalcSize(WPARAM, LPARAM);
  DECLARE_MESSAGE_MAP()

 private:
  tagsOVGUIGenericOptions m_generic;
  COV_ColorFrameGUIBase* m_pLook = nullptr;
  COVControlRC m_rc;
  std::vector<COVColorFrameCutOut> m_cutOuts;
};
