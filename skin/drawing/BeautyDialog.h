#pragma once
// COV_BeautyDialog: the base of every skinned dialog. A CDialog that draws
// its background from skin bitmaps, can drop the system frame and imitate
// caption, sizing borders and caption buttons itself, clips the window to a
// region (from a bitmap, a rounded rectangle or a polygon), draws its
// caption with a bitmap font, can keep its background in an off-screen
// layer and compose its child controls in a memory render context, and
// darkens itself while a modal child is open. Its look comes from a dialog
// template of a control-template file, handed over by the dialog designer
// (IOVDesignerDialogHost::ApplyDialogTemplate → ApplyTemplate).
//
// COV_BeautyDialogTransparent shows the same picture as a layered window,
// multiplied by a constant opacity (the property Alpha) that an animation
// can fade.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/mfc/AfxWin.h"
#include "skin/controls/UniButton.h"
#include "skin/drawing/ControlBase.h"
#include "skin/drawing/DCLayer.h"
#include "skin/drawing/DIB.h"
#include "skin/drawing/DarkenWndProvider.h"
#include "skin/drawing/DialogDesigner.h"
#include "skin/drawing/TemplateClasses.h"

class COVControlRC;
class COVTexFontMapper;

// Dialog flags (the option-name table knows them by these names).
enum : DWORD {
  OVBDLG_FLG_CUSTOMBKGND = 0x1,
  OVBDLG_FLG_HANDLE_KEYS = 0x2,
  OVBDLG_FLG_HANDLE_FOCUS = 0x4,
  OVBDLG_FLG_MOUSE_REFLECT = 0x8,
  OVBDLG_FLG_NO_NONCLIENT = 0x10,
  OVBDLG_FLG_CLOSE_BUTTON = 0x20,
  OVBDLG_FLG_MAXIMIZE_BUTTON = 0x40,
  OVBDLG_FLG_RESTORE_BUTTON = 0x80,
  OVBDLG_FLG_MINIMIZE_BUTTON = 0x100,
  OVBDLG_FLG_NO_DRAGNDROP = 0x200,
  OVBDLG_FLG_SOLIDERASEBKGND = 0x400,
  OVBDLG_FLG_GENERICDRAWING = 0x800,
  OVBDLG_FLG_NO_DLGFRAME = 0x1000,
  OVBDLG_FLG_IMITATE_CAPTION = 0x2000,
  OVBDLG_FLG_CACHE_BACKGROUND = 0x4000,
  OVBDLG_FLG_DONOTSWALLOWKEYS = 0x8000,
  OVBDLG_FLG_BACKBUFFERERASEBKGND = 0x10000,
  OVBDLG_FLG_DRAGNDROP = 0x20000,
  OVBDLG_FLG_MEASUREPOPUPITEMS = 0x40000,
  OVBDLG_FLG_USE_CONTROL_BLITTING = 0x80000,
  OVBDLG_FLG_USE_VIRTUAL_CONTROL_BLITTING = 0x100000,
  OVBDLG_FLG_NOTIFY_WINDOW_PROC = 0x200000,
  OVBDLG_FLG_CREATE_DECORATIONWINDOW = 0x400000,
  OVBDLG_FLG_DRAGNDROP_EVERYWHERE = 0x800000,
  OVBDLG_FLG_PARENT_NOTIFY_HITTEST = 0x1000000,
  OVBDLG_FLG_DO_NOT_CLOSE_ON_ENTER = 0x2000000,
  OVBDLG_FLG_DO_NOT_CLOSE_ON_ESCAPE = 0x4000000,
  OVBDLG_FLG_APPWINDOW = 0x8000000,
  OVBDLG_FLG_SYSMENU_FOR_NO_DLGFRAME = 0x10000000,
  OVBDLG_FLG_FULLSCREEN_FOR_NO_DLGFRAME = 0x20000000,
  OVBDLG_FLG_NO_DPI_ADAPTION = 0x40000000,
  OVBDLG_FLG_ALL_MENU_BUTTONS = 0x1E0,
  OVBDLG_DEFAULT_FLAGS = 0,
  OVBDLG_QUIBDEFAULT_FLAGS = 0xB,
  OVBDLG_CALDRONEDEFAULT_FLAGS = 0xF,
};

// Steps of ApplyTemplate.
enum : unsigned {
  OVBDLG_OPT_MOVEWINDOW = 0x1,
  OVBDLG_OPT_PREINITGENERIC = 0x2,
  OVBDLG_OPT_INIT = 0x4,
  OVBDLG_OPT_BACKGROUNDDIB = 0x8,
  OVBDLG_OPT_SECONDBACKGROUNDDIB = 0x10,
  OVBDLG_OPT_THIRDBACKGROUNDDIB = 0x20,
  OVBDLG_OPT_CAPTIONFONT = 0x40,
  OVBDLG_OPT_CAPTIONBARHEIGHT = 0x80,
  OVBDLG_OPT_REGIONDIB = 0x100,
  OVBDLG_OPT_REGIONCORNERS = 0x200,
  OVBDLG_OPT_REGIONPOINTS = 0x400,
  OVBDLG_OPT_ENABLE_TOOLTIPS = 0x800,
  OVBDLG_OPT_DARKEN_SURFACE = 0x1000,
  OVBDLG_OPT_DIALOGBORDER = 0x2000,
};

// Creation flags (third constructor argument).
enum : DWORD {
  OVBDLG_CREATE_FONT_TEMPLATE = 0x1,  // build the template in memory with the framework's dialog font
  OVBDLG_CREATE_RESCALE = 0x2,        // rescale to fixed dialog base units after the initialisation
};

// Message the wheel is reflected with to the window under the cursor.
constexpr UINT OVBDLG_WM_REFLECTED_WHEEL = WM_USER + 224;

// Makes the object of one caption button; the dialog then creates its
// window (CWnd::Create with the "Button" class). The default makes a
// COV_UniButton, whose clicks reach the dialog through its listener; an
// object of another class reports its click with WM_COMMAND / BN_CLICKED.
using COVCaptionButtonFactory = std::function<CWnd*()>;
void SetCaptionButtonFactory(COVCaptionButtonFactory factory);

class COV_BeautyDialog : public CDialog,
                         public COV_UniButtonListener,
                         public COV_ControlBase,
                         public COV_BeautyDialogDesigner,
                         public COVMemoryRCDrawingHandler,
                         public COV_DarkenWndProvider,
                         public IOVDesignerDialogHost {
  DECLARE_DYNAMIC(COV_BeautyDialog)

 public:
  COV_BeautyDialog();
  COV_BeautyDialog(UINT nIDTemplate, CWnd* pParent, DWORD creationFlags = 0);
  ~COV_BeautyDialog() override;

  // The search folders every skinned dialog's designer starts with.
  static std::vector<std::wstring> DefaultSearchDirectories();
  // PrefetchDialogLayout with those folders: what a dialog of this layout
  // file needs first, read ahead into the shared caches (any thread).
  static std::shared_ptr<void> PrefetchLayout(const wchar_t* directory, const wchar_t* fileName);

  // --- CDialog / CWnd --------------------------------------------------
  INT_PTR OnToolHitTest(CPoint point, tagTOOLINFOW* pTI) const override;
  BOOL PreTranslateMessage(MSG* pMsg) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  BOOL Create(UINT nIDTemplate, CWnd* pParent = nullptr) override;
  using CDialog::Create;
  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;

  // --- own virtuals ----------------------------------------------------
  virtual bool HandleCreateFailure(bool alreadyHandled, unsigned actions, const wchar_t* first,
                                   const wchar_t* second);
  virtual bool CanResize();
  virtual void DrawBackgroundRect(CDC* pDC, const RECT& rect, int mode, int constantAlpha);
  virtual void PaintBackground(CDC* pDC, const RECT& rect, const RECT* source, const POINT* destination,
                               bool drawCaption);
  virtual void DrawControlBackground(CDC* pDC, const RECT& rect, const RECT& clip);
  virtual void DrawCaption(CDC* pDC);
  virtual bool OnKey(UINT virtualKey);
  virtual bool OnSpaceKey(UINT controlId);

  // Click of one of the dialog's caption buttons (by control identifier).
  virtual void OnCaptionButtonClicked(UINT controlId);

  // --- COV_UniButtonListener: clicks of the caption buttons and of buttons
  // that carry OVB_XFLG_CLOSEBUTTON ---------------------------------------
  void OnClicked(COV_Sender& sender, UINT flags, POINT point) override;

  // --- COV_ControlBase -------------------------------------------------
  PointI GetPosition() const override;
  void SetPosition(int x, int y) override;
  SizeI GetSize() const override;
  void SetSize(int cx, int cy) override;
  using CDialog::GetStyle;
  using CDialog::GetDC;

  // --- the drawing handler's dialog side ---------------------------------
  bool IsControlBlitting(OVDrawerQuery& query) override;
  void InvalidateArea(const RECT& rect) override;
  void InvalidateAll() override;
  void DrawArea(CDC* target, const RECT& rect) override;

  // --- the designer's host ---------------------------------------------
  DWORD GetDialogFlags() const override { return m_flags; }
  void AddDialogFlags(DWORD flags) override { m_flags |= flags; }
  bool ApplyDialogTemplate(const COVDialogTemplate& record) override { return ApplyTemplate(&record); }
  CWnd* GetCaptionButton(int kind) override;
  void SetCloseButtonOffset(int x, int y) override;

  // --- operations ------------------------------------------------------
  bool ApplyTemplate(const COVDialogTemplate* record);
  DWORD ModifyDialogFlags(DWORD mask, bool clear);
  COLORREF SetBackgroundColor(COLORREF color);
  COLORREF GetBackgroundColor() const { return m_backgroundColor; }
  void SetBackground(const COV_DIB* bitmap, const RECT* placement, int index);
  int SelectBackground(int index);
  void SetBackgroundOptions(const tagsOVGUIGenericOptions& options) { m_backgroundOptions = options; }
  int GetCaptionBarHeight() const { return m_captionBarHeight; }
  bool GetCaptionButton(int kind, CWnd** button, UINT* id);
  void GetFrameRect(RECT* rect) const;
  BOOL MoveWindowWithInsets(const CWnd* insertAfter, int x, int y, int cx, int cy, UINT flags);
  void SetCloseButtonOffset(POINT offset) { SetCloseButtonOffset(offset.x, offset.y); }
  void EnableHelp(bool enable) { m_helpEnabled = enable; }
  void ReleaseWindowResources();

  // The caption text DrawCaption draws (at most 127 characters) and where.
  std::wstring GetCaptionText(POINT* position = nullptr);
  // The width the caption may take from `at`: up to the first caption
  // button to its right in its band, else the client's right edge.
  int CaptionRoom(POINT at) const;

  // --- state for derived dialogs and tests -------------------------------
  int GetCurrentBackground() const { return m_currentBackground; }
  const COV_DIB* GetBackgroundBitmap(int index) const;
  const RECT& GetBackgroundPlacement(int index) const { return m_placements[index < 0 || index > 2 ? 0 : index]; }
  const tagsOVGUIGenericOptions& GetBackgroundOptions() const { return m_backgroundOptions; }
  const RECT& GetResizeBorders() const { return m_resizeBorders; }
  const RECT& GetFrameInsets() const { return m_frameInsets; }
  const COVCaptionStyle& GetCaptionStyle() const { return m_captionStyle; }
  COVTexFontMapper* GetCaptionRenderer() const { return m_captionRenderer.get(); }
  COVControlRC* GetControlRC() const { return m_controlRC.get(); }
  const COVDCLayer* GetBackgroundLayer() const { return m_backgroundLayer.get(); }
  unsigned GetStateBits() const { return m_stateBits; }
  POINT GetCloseButtonOffset() const { return m_closeOffset; }
  // The polygon of the last region built from points (window coordinates).
  const std::vector<POINT>& GetRegionPolygon() const { return m_regionPolygon; }
  bool IsControlBlittingOn() const {
    return (m_flags & (OVBDLG_FLG_USE_CONTROL_BLITTING | OVBDLG_FLG_USE_VIRTUAL_CONTROL_BLITTING)) != 0;
  }
  static constexpr int kCaptionTextMax = 127;

 protected:
  // Message handlers.
  afx_msg void OnDestroy();
  afx_msg HBRUSH CtlColor(CDC* pDC, UINT nCtlColor);
  afx_msg BOOL OnEraseBkgnd(CDC* pDC);
  afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
  afx_msg void OnNcLButtonDown(UINT nHitTest, CPoint point);
  afx_msg BOOL OnMouseWheel(UINT nFlags, short zDelta, CPoint pt);
  afx_msg void OnNcPaint();
  afx_msg LRESULT OnNcHitTest(CPoint point);
  afx_msg void OnSize(UINT nType, int cx, int cy);
  afx_msg void OnMove(int x, int y);
  afx_msg void OnActivate(UINT nState, CWnd* pWndOther, BOOL bMinimized);
  afx_msg void OnGetMinMaxInfo(MINMAXINFO* lpMMI);
  afx_msg LRESULT OnSetText(WPARAM wParam, LPARAM lParam);
  afx_msg void OnMeasureItem(int nIDCtl, struct tagMEASUREITEMSTRUCT* lpMeasureItemStruct);
  afx_msg void OnDrawItem(int nIDCtl, struct tagDRAWITEMSTRUCT* lpDrawItemStruct);
  afx_msg BOOL OnToolTipNeedText(UINT id, NMHDR* pNMHDR, LRESULT* pResult);
  afx_msg void OnEnable(BOOL bEnable);
  afx_msg void OnWindowPosChanging(WINDOWPOS* lpwndpos);
  afx_msg LRESULT OnCommandHelp(WPARAM wParam, LPARAM lParam);
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  DECLARE_MESSAGE_MAP()

  // Steps of painting, regions and caption set-up, for derived dialogs.
  void SetDialogStyle(DWORD flags, COLORREF color, const COV_DIB* bitmap, const RECT* placement);
  void DrawBackgroundInto(CDC* pDC, const RECT& rect);
  bool RebuildBackgroundLayer(const RECT& rect);
  void RefreshControlRC(CDC* pDC, const RECT& rect);
  void RebuildFrameRegion();
  void RebuildWindowRegion();
  bool SetCaptionStyle(const COVCaptionStyle& caption);
  void SetRegionBitmap(const COV_DIB* bitmap, const RECT& source, const tagsOVGUIGenericOptions& options);
  void CreateCaptionButtons();
  void DeleteCaptionButtons();
  void LayoutCaptionButtons();
  bool HasWindowRegionSource() const;

  UINT m_nIDTemplate = 0;
  DWORD m_creationFlags = 0;
  DWORD m_flags = 0;
  DWORD m_savedStyle = 0, m_savedStyleEx = 0;
  bool m_styleSaved = false;
  COLORREF m_backgroundColor = static_cast<COLORREF>(-1);
  HBRUSH m_backgroundBrush = nullptr;
  int m_currentBackground = 0;
  std::unique_ptr<COV_DIB> m_backgrounds[3];
  RECT m_placements[3] = {};
  RECT m_frameInsets = {0, 0, 0, 0};
  HRGN m_windowRegion = nullptr;
  std::unique_ptr<COV_DIB> m_regionBitmap;
  tagsOVGUIGenericOptions m_regionOptions;
  SIZE m_regionCorners = {0, 0};
  std::vector<OVPointEntry> m_regionPoints;
  std::vector<POINT> m_regionPolygon;
  HRGN m_frameRegion = nullptr;
  RECT m_frameWindowRect = {0, 0, 0, 0};
  int m_captionBarHeight = 19;
  RECT m_resizeBorders = {3, 3, 3, 3};
  CWnd* m_captionButtons[4] = {nullptr, nullptr, nullptr, nullptr};  // close, maximize, restore, minimize
  POINT m_closeOffset = {0, 0};
  COVCaptionStyle m_captionStyle;
  std::unique_ptr<COVTexFontMapper> m_captionRenderer;
  tagsOVGUIGenericOptions m_backgroundOptions;
  bool m_helpEnabled = true;
  std::unique_ptr<COVDCLayer> m_backgroundLayer;
  std::unique_ptr<COVControlRC> m_controlRC;
  unsigned m_stateBits = 0x1;
  HGLOBAL m_fontTemplate = nullptr;
  bool m_releasing = false;
};

class COV_BeautyDialogTransparent : public COV_BeautyDialog {
  DECLARE_DYNAMIC(COV_BeautyDialogTransparent)

 public:
  COV_BeautyDialogTransparent();
  COV_BeautyDialogTransparent(UINT nIDTemplate, CWnd* pParent);
  ~COV_BeautyDialogTransparent() override;

  bool ShowTransparent(UINT nIDTemplate, BYTE alpha, CWnd* pParent);

  void PaintBackground(CDC* pDC, const RECT& rect, const RECT* clip, const POINT* destination,
                       bool drawCaption) override;
  void DrawControlBackground(CDC* pDC, const RECT& rect, const RECT& clip) override;
  // The drawing manager's request to repaint a rectangle.
  void InvalidateArea(const RECT& rect) override;

  short GetAlpha() const { return m_alpha; }
  void SetAlpha(short alpha) { m_alpha = alpha; }
  // How many layered updates reached the window (skipped ones not counted).
  int GetLayeredUpdateCount() const { return m_layeredUpdates; }

 protected:
  // While set, requests to repaint compose nothing (a layout making many
  // controls at once); the owner repaints the whole window afterwards.
  void SuspendLayeredUpdates(bool suspend) { m_suspended = suspend; }

 private:
  void LayeredUpdate(CDC* pDC, const RECT& rect, const RECT& clip);
  static short AlphaGet(COV_BeautyDialogTransparent& d) { return d.m_alpha; }
  static void AlphaSet(COV_BeautyDialogTransparent& d, const short& v) { d.m_alpha = v; }

  COV_BeautyDialogTransparent* m_self;
  short m_alpha = 255;
  int m_layeredUpdates = 0;
  bool m_updating = false;
  bool m_suspended = false;

 public:
  conceptual::Property<COV_BeautyDialogTransparent, short, conceptual::PROPERTY_READWRITE> Alpha;
};
