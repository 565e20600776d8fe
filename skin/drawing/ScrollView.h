#pragma once
// COV_ScrollView: a skinned child dialog that shows one content window
// (usually another skinned dialog larger than the room it gets) through a
// viewport and scrolls it with skinned scroll bars. The scroll view is laid
// out from a dialog-layout file: the file places the bars and the viewport
// and holds four layout sets, one per combination of visible bars:
// ALIGNMENT1 (set 0) no bar, ALIGNMENT2 (set 1) both, ALIGNMENT3 (set 2)
// vertical only, ALIGNMENT4 (set 3) horizontal only. The viewport is a
// layout entry of type "unknown" (any name): the scroll view creates it
// when the designer meets it. The viewport is the content's parent;
// scrolling moves the content to negative offsets inside it.

#include <string>

#include "skin/controls/ScrollBar.h"
#include "skin/controls/Static.h"
#include "skin/drawing/BeautyDialog.h"

// Property-changed codes the scroll view reacts to.
enum : int { OVSV_CODE_POSITION = 7, OVSV_CODE_SIZE = 8 };

// Layout sets of the scroll view's own layout file.
enum : unsigned { OVSV_SET_NONE = 0, OVSV_SET_BOTH = 1, OVSV_SET_VERTICAL = 2, OVSV_SET_HORIZONTAL = 3 };

class COV_ScrollView;

// The viewport: a static whose redraw repaints its children with it, and
// which keeps the scrolling state.
class COV_ViewPortStatic : public COV_Static {
 public:
  void Redraw() override;

  // Shows, hides and ranges the bars for a viewport rectangle V and picks
  // the layout set; with `applyLayout` the set is laid out afterwards.
  void UpdateScrollState(bool applyLayout, const RECT& viewport);

  CWnd* m_pContent = nullptr;  // not owned
  RECT m_rcContent = {0, 0, 0, 0};
  RECT m_rcLastViewport = {0, 0, 0, 0};
  int m_nId = 0;
  COV_ScrollBar* m_pHBar = nullptr;  // not owned
  COV_ScrollBar* m_pVBar = nullptr;  // not owned
  bool m_bBusy = false;
  int m_nHPos = 0;
  int m_nVPos = 0;
  COV_ScrollView* m_pView = nullptr;
};

struct COVScrollViewLayout {
  const wchar_t* path = nullptr;  // the layout file
  CWnd* content = nullptr;        // may be null
};

class COV_ScrollView : public COV_BeautyDialog,
                       public COV_ScrollBarListener,
                       public COV_BeautyDialogDesignerListener,
                       public COVPropertyChangedListener {
 public:
  // Creates the viewport object and the scroll view's window, a child of
  // the parent at (0, 0, 10, 10) with the first free control identifier.
  explicit COV_ScrollView(CWnd* parent);
  ~COV_ScrollView() override;

  bool LoadLayout(const COVScrollViewLayout* record);
  bool SetContent(CWnd* content);
  // The bars LoadLayout found (flags 0x08 horizontal, 0x10 vertical); the
  // scroll view listens to them.
  void SetScrollBars(COV_ScrollBar* horizontal, COV_ScrollBar* vertical);

  COV_ViewPortStatic& GetViewport() { return m_viewport; }
  CWnd* GetContent() const { return m_viewport.m_pContent; }
  int GetHorizontalPosition() const { return m_viewport.m_nHPos; }
  int GetVerticalPosition() const { return m_viewport.m_nVPos; }
  DWORD GetViewExStyle() const { return m_exStyle; }

  // The layout manager of the scroll view (null before a layout is loaded).
  COVLayoutManager* GetViewLayoutManager() const { return GetLayoutManager(); }

  // ---- notifications ------------------------------------------------------------
  void OnScrollPositionChanged(COV_Sender& sender, SCROLLINFO* info) override;
  void OnPropertyChanged(COV_Sender& sender, int code) override;
  void OnCreateUnknownControl(COV_Sender* sender, const std::wstring& name, const RECT& rect, BYTE create,
                              CWnd** window) override;
  void OnApplyUnknownControl(COV_Sender* sender, UnknownControlRecord* record, COVIniFileReader* reader) override;
  void OnPositionChanging(COV_Sender* sender, WINDOWPOS* pos) override;
  void OnMouseWheel(COV_Sender* sender, short delta, POINT* point) override;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  friend class COV_ViewPortStatic;
  bool CreateViewport();
  void ForgetContent();
  void PlaceContent(int x, int y, UINT flags);
  void ForwardWheel(short delta);
  RECT ViewportInView() const;
  RECT ViewportOnScreen() const;

  COV_ViewPortStatic m_viewport;
  DWORD m_exStyle = 0;
  bool m_listeningToOwnDesigner = false;
};
