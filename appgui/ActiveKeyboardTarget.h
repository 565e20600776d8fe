#pragma once
// Keyboard targets: areas of a window that take keys in turn (the navigator
// tree, the lists of a tab view). The window's keyboard handler is an
// aggregator with exactly one active target; it offers every key to that
// target first and moves the activity with "ActivateNextKeyTarget" (TAB)
// and "ActivatePrevKeyTarget" (Shift-TAB). Edit commands reach the active
// target as action codes.

#include <utility>
#include <vector>

#include "platform/win32/base/Types.h"

class CActiveKeyTragetAggregator;

class CActiveKeyboardTarget {
 public:
  // The edit action codes handed to OnTargetAction.
  enum EAction {
    eNoAction = 0,
    eCut = 1,
    eCopy = 2,
    ePaste = 3,
    eDelete = 4,
    eDestroy = 5,
    eSelectAll = 6,
    eAddToPlaylistEnd = 7,
  };

  CActiveKeyboardTarget() = default;
  // Takes the target off its aggregator's list.
  virtual ~CActiveKeyboardTarget();
  CActiveKeyboardTarget(const CActiveKeyboardTarget&) = delete;
  CActiveKeyboardTarget& operator=(const CActiveKeyboardTarget&) = delete;

  // The key (virtual-key code, repeat count, key flags with the scan code,
  // pressed or released) or the action code; true when the target used it.
  virtual bool OnTargetAction(UINT key, UINT repeat, UINT flags, BOOL pressed, int action) = 0;
  virtual bool CanTakeKeys() { return true; }
  virtual void SetActive(bool) {}

  bool IsActiveTarget() const;
  CActiveKeyTragetAggregator* GetAggregator() const { return m_pAggregator; }

  // Tells the user that the edit action can't be done on the selection
  // named `name`; nothing for action codes outside 1 to 6.
  static void ReportEditNotPossible(const wchar_t* name, int action);
  // The same with the selection's name as a string resource.
  static void ReportEditNotPossible(UINT nameId, int action);

 private:
  friend class CActiveKeyTragetAggregator;
  CActiveKeyTragetAggregator* m_pAggregator = nullptr;
};

class CActiveKeyTragetAggregator {
 public:
  CActiveKeyTragetAggregator() = default;
  // Clears the aggregator of every listed target; the targets are not owned.
  virtual ~CActiveKeyTragetAggregator();
  CActiveKeyTragetAggregator(const CActiveKeyTragetAggregator&) = delete;
  CActiveKeyTragetAggregator& operator=(const CActiveKeyTragetAggregator&) = delete;

  // Lists the target by ascending priority, before the entries of equal
  // priority; a target already listed is left as it is.
  void AddTarget(CActiveKeyboardTarget* target, int priority);
  void RemoveTarget(CActiveKeyboardTarget* target);
  void SetActiveTarget(CActiveKeyboardTarget* target);
  // The next (previous) listed target that can take keys, wrapping around;
  // the first (last) one when none can.
  void ActivateNextTarget();
  void ActivatePrevTarget();
  // Keeps the active target while it can take keys, else moves on.
  void EnsureUsableTarget();

  CActiveKeyboardTarget* GetActiveTarget() const { return m_pActive; }
  int GetTargetCount() const { return static_cast<int>(m_targets.size()); }
  CActiveKeyboardTarget* GetTarget(int index) const { return m_targets[static_cast<size_t>(index)].first; }

 private:
  int IndexOf(const CActiveKeyboardTarget* target) const;
  void Activate(CActiveKeyboardTarget* target);

  std::vector<std::pair<CActiveKeyboardTarget*, int>> m_targets;  // target, priority
  CActiveKeyboardTarget* m_pActive = nullptr;
};

// The program's message box (CBaseInformationDlg::ShowFromAnyThread with
// text, message id, flags and value) as the keyboard targets use it; the
// message box installs it. Without it nothing is shown.
using KeyTargetMessageBox = int (*)(const wchar_t* text, UINT messageId, UINT flags, int value);
KeyTargetMessageBox SetKeyTargetMessageBox(KeyTargetMessageBox show);
