#pragma once
// The listener of the tree-list control and its accumulator: one operation
// per notification code that listeners receive, each with the sender first.
// A notification raised again from inside its own fan-out reaches nobody
// (one busy bit per operation, in two busy words).

#include "foundation/ListenerAccu.h"
#include "skin/treelist/TreeListDefs.h"

class CRgn;
#include "platform/win32/user/Messages.h"

class COVTreeListCtrlListener : public COV_Listener {
 public:
  ~COVTreeListCtrlListener() override = default;
  virtual LRESULT OnDragOver(COV_Sender&, TLCDRAGINFO*) { return 0; }    // 1, code 0
  virtual void OnDrop(COV_Sender&, TLCDRAGINFO*) {}                       // 2, code 1
  virtual void OnLButtonDown(COV_Sender&, TLCNMITEM*) {}                  // 3, code 2
  virtual void OnRButtonDown(COV_Sender&, TLCNMITEM*) {}                  // 4, code 3
  virtual void OnLButtonUp(COV_Sender&, TLCNMITEM*) {}                    // 5, code 4
  virtual void OnRButtonUp(COV_Sender&, TLCNMITEM*) {}                    // 6, code 5
  virtual void OnLButtonDblClk(COV_Sender&, TLCNMITEM*) {}                // 7, code 6
  virtual void OnRButtonDblClk(COV_Sender&, TLCNMITEM*) {}                // 8, code 7
  virtual void OnItemCollapsed(COV_Sender&, TLCNMITEM*) {}                // 9, code 8
  virtual void OnItemExpanded(COV_Sender&, TLCNMITEM*) {}                 // 10, code 9
  virtual void OnReserved10(COV_Sender&) {}                               // 11, code 10
  virtual void OnSelChanged(COV_Sender&, int) {}                          // 12, code 11
  virtual void OnViewModeChanged(COV_Sender&) {}                          // 13, code 12
  virtual void OnViewSettingChanged(COV_Sender&, int) {}                  // 14, code 13
  virtual void OnContentChanged(COV_Sender&, TLCDRAGINFO*) {}             // 15, code 15
  virtual void OnDeleteRequest(COV_Sender&, TLCDRAGINFO*) {}              // 16, code 17
  virtual void OnDrawBackground(COV_Sender&, TLCDRAWINFO*) {}             // 17, code 18
  virtual void OnDrawBackgroundFill(COV_Sender&, TLCDRAWINFO*) {}         // 18, code 42
  virtual void OnDrawItem(COV_Sender&, TLCDRAWINFO*) {}                   // 19, code 19
  virtual void OnCheckChanged(COV_Sender&, HTLITEM) {}                    // 20, code 20
  virtual void OnItemsMoved(COV_Sender&, TLCNMITEM*) {}                   // 21, code 21
  virtual LRESULT OnSetCursor(COV_Sender&, POINT*) { return 0; }          // 22, code 22
  virtual LRESULT OnHasChildren(COV_Sender&, HTLITEM) { return 1; }       // 23, code 23
  virtual void OnReserved25(COV_Sender&, LPARAM) {}                       // 24, code 25
  virtual void OnKey(COV_Sender&, TLCKEYINFO*) {}                         // 25, code 26
  virtual void OnSized(COV_Sender&) {}                                    // 26, code 27
  virtual LRESULT OnMeasureItem(COV_Sender&, TLCMEASUREINFO*) { return 0; }  // 27, code 28
  virtual void OnBeforeMove(COV_Sender&, TLCNMITEM*) {}                   // 28, code 30
  virtual void OnBeforeCheck(COV_Sender&) {}                              // 29, code 31
  virtual void OnScrollButton(COV_Sender&, int) {}                        // 30, code 32
  virtual void OnFocus(COV_Sender&, int) {}                               // 31, code 33
  virtual void OnEndLabelEdit(COV_Sender&, TLCNMITEM*) {}                 // 32, code 34
  virtual void OnColumnClick(COV_Sender&, NMHDR*) {}                      // 33, code 35
  virtual void OnHover(COV_Sender&, HTLITEM) {}                           // 34, code 36
  virtual void OnBeforePaint(COV_Sender&) {}                              // 35, code 37
  virtual void OnAfterPaint(COV_Sender&) {}                               // 36, code 41
  virtual void OnGetRegion(COV_Sender&, CRgn*) {}                         // 37, code 39
  virtual void OnCancelLabelEdit(COV_Sender&, TLCNMITEM*) {}              // 38, code 44
};

class COVTreeListCtrlListenerAccu : public COV_ListenerAccu {
 public:
  // Lets a notification reach the listeners again while its own fan-out runs.
  void SetAllowReentry(bool allow) { m_allowReentry = allow; }
  DWORD GetBusyWord(int which) const { return m_busy[which & 1]; }

  // Calls the listener operation of a code with its data value; the result
  // of the last listener called for codes 0, 22, 23 and 28, else 0. Codes
  // without a listener operation answer 0.
  LRESULT FireCode(COV_Sender& sender, UINT code, LPARAM data);

  // The busy bit of a listener operation (1..38): word 0 or 1 and its bit.
  static bool BusyBitOf(int operation, int* word, DWORD* bit);

 private:
  template <class F>
  LRESULT Fan(int operation, F&& call);

  DWORD m_busy[2] = {0, 0};
  bool m_allowReentry = false;
};
