#pragma once
// COV_Static: the skinned static. A text or picture field drawn by its look
// (COV_StaticGUIBase) into its render context, either painting its own
// window or composed by the dialog's drawing manager. It scrolls text wider
// than itself (1 pixel per 30 ms tick after a 2 s rest the first time),
// sizes itself to its text and tells its listeners about clicks, mouse moves
// and its drawing.

#include <memory>

#include "foundation/ListenerAccu.h"
#include "skin/controls/AnimatedIcon.h"
#include "skin/controls/MemoryRCDrawer.h"
#include "skin/controls/SimpleControl.h"
#include "skin/controls/StaticLook.h"
#include "skin/drawing/DialogDesigner.h"
#include "skin/drawing/SkinText.h"
#include "skin/drawing/TemplateClasses.h"

// Flags the look does not read; the static itself does.
enum : unsigned {
  OVS_UPDATE_WINDOW = 0x4000,
  OVS_BITMAP_SIZE_CENTERED = 0x8000,
  OVS_CAPTIONSTATIC = 0x20000,
  OVS_NO_DPI_ADAPTION = 0x100000,
};

enum : int { OVS_GENERIC_NONE = 0, OVS_GENERIC_HORIZONTAL = 1, OVS_GENERIC_VERTICAL = 2, OVS_GENERIC_GENERATE = 3 };

// Template options, listed in the order CreateFromTemplate applies them.
enum : unsigned {
  OVS_OPT_NONE = 0,
  OVS_OPT_SUBCLASS = 0x1,
  OVS_OPT_CREATE = 0x2,
  OVS_OPT_EXSTYLE = 0x4,
  OVS_OPT_MOVEWINDOW = 0x8,
  OVS_OPT_PREGENERIC = 0x10,
  OVS_OPT_PREGENERICSTRUCT = 0x20,
  OVS_OPT_INIT = 0x40,
  OVS_OPT_BKGCOLOR = 0x80,
  OVS_OPT_SETFONT = 0x100,
  OVS_OPT_SETTEXTOFFSET = 0x200,
  OVS_OPT_DISABLEDCOLOR = 0x400,
  OVS_OPT_ACTIVECOLOR = 0x800,
  OVS_OPT_SETACTIVE = 0x1000,
  OVS_OPT_MINTEXTEXT = 0x2000,
  OVS_OPT_MAXTEXTEXT = 0x4000,
  OVS_OPT_SIZETOMINEXT = 0x400000,  // centres
  OVS_OPT_CENTERTOMINEXT = 0x8000,  // does not centre
  OVS_OPT_SETICONDIB = 0x10000,
  OVS_OPT_SETICONINDEX = 0x80000,
  OVS_OPT_SETICONOFFSET = 0x20000,
  OVS_OPT_SETICONANIMATION = 0x100000,
  OVS_OPT_STARTICONANIMATION = 0x200000,
  OVS_OPT_SETDRAWTEXTFLAGS = 0x40000,
};

// Event bits of the static's listeners.
enum : DWORD {
  OVS_EV_DRAWN = 0x01,
  OVS_EV_DRAWTEXT = 0x02,
  OVS_EV_BUTTONDOWN = 0x04,
  OVS_EV_BUTTONUP = 0x08,
  OVS_EV_MOUSEMOVE = 0x10,
  OVS_EV_DBLCLK = 0x20,
};

enum : UINT { OVS_SCROLL_PERIOD_MS = 30, OVS_SCROLL_REST_MS = 2000 };

class COV_StaticListener : public COV_Listener {
 public:
  virtual void OnStaticDrawn(COV_Sender& sender, CDC* dc) = 0;
  // True: the listener drew the text; the look skips it.
  virtual bool OnStaticDrawText(COV_Sender& sender, COVStaticTextDrawInfo& info) = 0;
  virtual void OnStaticButtonDown(COV_Sender& sender, UINT keyFlags, POINT* pt) = 0;
  virtual void OnStaticButtonUp(COV_Sender& sender, UINT keyFlags, POINT* pt) = 0;
  virtual void OnStaticDoubleClick(COV_Sender& sender, UINT keyFlags, POINT* pt) = 0;
  virtual void OnStaticMouseMove(COV_Sender& sender, POINT* pt) = 0;
};

class COV_StaticListenerAccu : public COV_ListenerAccuT<COV_StaticListener> {
 public:
  void FireStaticDrawn(COV_Sender& s, CDC* dc) {
    FireVoid(OVS_EV_DRAWN, [&](COV_StaticListener* l) { l->OnStaticDrawn(s, dc); });
  }
  bool FireStaticDrawText(COV_Sender& s, COVStaticTextDrawInfo& info) {
    return FireFirstClaims(OVS_EV_DRAWTEXT, [&](COV_StaticListener* l) { return l->OnStaticDrawText(s, info); });
  }
  void FireStaticButtonDown(COV_Sender& s, UINT k, POINT* p) {
    FireVoid(OVS_EV_BUTTONDOWN, [&](COV_StaticListener* l) { l->OnStaticButtonDown(s, k, p); });
  }
  void FireStaticButtonUp(COV_Sender& s, UINT k, POINT* p) {
    FireVoid(OVS_EV_BUTTONUP, [&](COV_StaticListener* l) { l->OnStaticButtonUp(s, k, p); });
  }
  void FireStaticDoubleClick(COV_Sender& s, UINT k, POINT* p) {
    FireVoid(OVS_EV_DBLCLK, [&](COV_StaticListener* l) { l->OnStaticDoubleClick(s, k, p); });
  }
  // Only while nothing else is delivered; blocks itself and the drawn event.
  void FireStaticMouseMove(COV_Sender& s, POINT* p) {
    FireVoidWholeWord(OVS_EV_MOUSEMOVE, [&](COV_StaticListener* l) { l->OnStaticMouseMove(s, p); });
  }
};

class COV_Static : public COVMemoryRCDrawer<COV_SimpleControl>,
                   public COV_StaticListenerAccu,
                   public COV_BeautyDialogDesignerListener,
                   public COVAnimatedIconControl,
                   public COV_StaticGUIBaseListener,
                   public IOVDesignerControl {
  DECLARE_DYNAMIC(COV_Static)

 public:
  using DrawerBase = COVMemoryRCDrawer<COV_SimpleControl>;
  using Clock = std::function<DWORD()>;

  COV_Static();
  ~COV_Static() override;

  // Makes the designer build COV_Static from layout files.
  static bool RegisterWithDesigner();

  virtual void Draw(CDC* dc);
  virtual COVGenericOptionsPtr GetGenericOptions();
  virtual RGBAColor<short> GetDisabledTextColor();
  virtual void SetDisabledTextColor(RGBAColor<short> color);
  virtual RGBAColor<short> GetActiveTextColor();
  virtual void SetActiveTextColor(RGBAColor<short> color);
  virtual COVLogFontPtr GetActiveFont();
  virtual void SetActiveFont(COVLogFontPtr font);
  virtual COVLogFontPtr GetNormalFont();
  virtual void SetNormalFont(COVLogFontPtr font);
  virtual COVLogFontPtr GetDisabledFont();
  virtual void SetDisabledFont(COVLogFontPtr font);

  // Control base.
  // Text changes (code 13) mark state bit 0x80 and make the look re-measure.
  void SetText(const CString& text) override;
  unsigned char GetLookAlpha() const override { return m_pLook ? m_pLook->GetAlpha() : 255; }
  void SetLookAlpha(unsigned char a) override;

  // Drawer.
  void Render(int reserved) override;
  void OnRoutedMouse(OVRoutedMouse& mouse, bool routed) override;

  // Look listener.
  void OnAfterDraw(COV_Sender& sender, IOVMemoryRC* rc) override;
  bool OnDrawIcon(COV_Sender& sender, IOVMemoryRC* rc, HICON icon, RECT iconRect) override;
  bool OnDrawText(COV_Sender& sender, COVStaticTextDrawInfo& info) override;

  // Animated icon: the client rectangle less the icon's offset; 0 without
  // a window. A frame change repaints the control unless it is hidden.
  bool GetIconRect(RECT* out, COVSize<int> iconSize) override;
  bool InvalidateIcon() override;

  // Dialog listener of a caption static: the dialog's title and activation.
  void OnWindowTextSet(COV_Sender* sender, CWnd* dialog) override;
  void OnDialogActivate(COV_Sender* sender, CWnd* dialog, UINT state, CWnd* other, BOOL minimized) override;
  // The dialog a caption static listens to; null when none.
  COV_BeautyDialogDesignerListenerAccu* GetCaptionHost() const { return m_captionHost; }

  // Designer.
  CWnd* GetDesignerWnd() override { return this; }
  bool ApplyDesignerTemplate(CWnd* parent, int id, COVTemplateRecord* record,
                             const COVDesignerApplyInfo& info) override;

  BOOL CreateFromTemplate(CWnd* parent, int id, const COVStaticTemplate* record, const RECT& rect, DWORD style,
                          DWORD exStyle, const wchar_t* text);
  // A label of a bitmap window: colour "Color" and "Height" through the
  // static lookup of the ini (prefix as default name), the rectangle under
  // the control name. No window for a height below 1 or a missing rectangle.
  BOOL CreateFromIni(const wchar_t* section, const wchar_t* name, int id, unsigned flags, int defaultHeight,
                     const wchar_t* prefix, CIniFile* ini, COV_DIB* background, CWnd* parent);
  void Init(int id, const wchar_t* text, int fontHeight, COLORREF textColor, unsigned flags, COV_DIB* background,
            const RECT& source, bool attach);
  // The control base's mark-initialised operation plus the drawer's attachment.
  void MarkInitialised();

  void SetText(const CString& text, bool update);
  void Refresh(BOOL erase);
  void SetActive(bool active);
  void SetEnabledState(bool enabled);
  COLORREF SetTextColors(COLORREF color, unsigned selection);
  void SetFonts(const LOGFONTW* font, unsigned selection);
  void SetBackgroundColorRef(COLORREF color);
  COLORREF GetBackgroundColorRef();
  COLORREF GetTextColorForState(unsigned short state);
  int GetStateLogFont(LOGFONTW* destination, int state);
  RECT GetTextOffsetRect();
  // The look's margins (left, top, right, bottom): its text offset.
  RECT GetMarginRect() { return GetTextOffsetRect(); }
  RECT SetTextOffsetRect(const RECT& margins);
  UINT SetDrawTextFlags(UINT flags, bool repaint);
  SIZE SetMinTextExtent(SIZE extent);
  SIZE SetMaxTextExtent(SIZE extent);
  SIZE CalcTextSize();
  void SizeToText(bool centre);
  BOOL SetBackgroundBitmap(COV_DIB* source, const RECT& rect);
  void SetGenericOptions(const tagsOVGUIGenericOptions* options);
  void SetGenericBorders(int left, int top, int right, int bottom, int kind);
  void SetScrollRestart(bool restart) { m_bRestartScroll = restart; }
  void UpdateScrollText();

  // Milliseconds for the scrolling (timeGetTime unless a test gives one).
  void SetClock(Clock clock) { m_clock = std::move(clock); }
  COV_StaticGUIBase* GetLook() const { return m_pLook; }
  UINT_PTR GetScrollTimer() const { return m_nScrollTimer; }
  int GetScrollElapsed() const { return m_nScrollElapsed; }
  int GetScrollTextWidth() const { return m_nTextWidth; }
  // What CreateFromTemplate ran, in order (names of the steps); for tests.
  const std::vector<const char*>& GetAppliedSteps() const { return m_steps; }

 protected:
  DWORD Now() const;
  void ScrollTick();
  void ReleaseLook();
  CWnd* ParentWindow();
  void AttachCaption();
  void DetachCaption();
  afx_msg LRESULT OnPaintMsg(WPARAM, LPARAM);
  afx_msg LRESULT OnStaticTimer(WPARAM, LPARAM);
  afx_msg LRESULT OnStaticDestroy(WPARAM, LPARAM);
  afx_msg LRESULT OnStaticSize(WPARAM, LPARAM);
  afx_msg LRESULT OnStaticMouseMoveMsg(WPARAM, LPARAM);
  afx_msg LRESULT OnStaticLButtonDown(WPARAM, LPARAM);
  afx_msg LRESULT OnStaticLButtonUp(WPARAM, LPARAM);
  afx_msg LRESULT OnStaticLButtonDblClk(WPARAM, LPARAM);
  afx_msg LRESULT OnStaticEnable(WPARAM, LPARAM);
  afx_msg LRESULT OnStaticSetText(WPARAM, LPARAM);
  afx_msg LRESULT OnStaticGetFont(WPARAM, LPARAM);
  afx_msg LRESULT OnStaticSetIcon(WPARAM, LPARAM);
  afx_msg LRESULT OnStaticUpdateUIState(WPARAM, LPARAM);
  DECLARE_MESSAGE_MAP()

  UINT_PTR m_nScrollTimer = 0;
  int m_nScrollElapsed = 0;
  int m_nTextWidth = 0;
  DWORD m_dwLastTick = 0;
  int m_nFontHeight = 0;
  bool m_bRestartScroll = true;
  COV_StaticGUIBase* m_pLook = nullptr;
  // The font WM_GETFONT handed out; kept until the next request or the end.
  std::unique_ptr<CFont> m_answeredFont;
  Clock m_clock;
  COV_BeautyDialogDesignerListenerAccu* m_captionHost = nullptr;
  std::vector<const char*> m_steps;
};
