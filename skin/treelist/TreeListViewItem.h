#pragma once
// The item base of every list and tree shown through a tree-list view: each
// element of the view's control carries one item as its item data and the
// item carries the element's handle. The order of the virtual operations is
// relied on by the item classes of the program's lists.

#include "platform/mfc/AfxWin.h"
#include "skin/treelist/TreeListDefs.h"

class COV_OVTLCViewItem {
 public:
  COV_OVTLCViewItem();
  COV_OVTLCViewItem(const COV_OVTLCViewItem&) = delete;
  COV_OVTLCViewItem& operator=(const COV_OVTLCViewItem&) = delete;

  virtual ~COV_OVTLCViewItem();                                                          // 0
  virtual CString GetText();                                                             // 1
  virtual void SetText(LPCWSTR text);                                                    // 2
  virtual UINT GetTextFormat();                                                          // 3
  virtual CString GetComment();                                                          // 4
  virtual BOOL DrawIcon(HDC dc, int left, int top, int right, int bottom, UINT flags, RECT* out);  // 5
  virtual BOOL DrawText(HDC dc, LPCWSTR text, RECT* rect, UINT format);                  // 6
  virtual int PostDraw(HDC dc, int left, int top, int right, int bottom, int viewMode);  // 7
  virtual bool IsSelectable();                                                           // 8
  virtual void GetIconSize(SIZE* size);                                                  // 9
  virtual bool GetColumnText(int column, wchar_t* buffer, int size);                     // 10
  virtual LPCWSTR GetColumnTextPtr(int column);                                          // 11
  virtual UINT GetColumnFormat(int column);                                              // 12
  virtual bool MayHaveChildren();                                                        // 13
  virtual bool GetCheckState(bool* checked);                                             // 14
  virtual bool ShowsCheckBox();                                                          // 15
  virtual BOOL DrawColumn(HDC dc, const RECT& rect, int column);                         // 16
  virtual bool GetTextColor(COLORREF* color);                                            // 17
  virtual bool GetBackgroundColor(COLORREF* color, bool selected);                       // 18
  virtual void SendToOwner(WPARAM wParam, LPARAM lParam);                                // 19
  virtual void PostToOwner(WPARAM wParam, LPARAM lParam);                                // 20
  virtual bool CanEditLabel();                                                           // 21

  // The comment line shown under the text in tall rows (null = none).
  void SetComment(LPCWSTR comment);

  HTLITEM m_hElement = nullptr;   // null while the item is not in a control
  wchar_t* m_pComment = nullptr;  // owned
  short m_iconStart = 0;          // where the report painter last put the icon
  short m_textStart = 0;          // ... and the text
  CString m_text;
  RECT m_textRect{0, 0, 0, 0};
  HWND m_hOwner = nullptr;        // the list-box window that inserted the item

  // The message items send or post to their owner; every list-box
  // construction sets it to WM_USER + 1, 0 means none.
  static int s_itemMessage;
};
