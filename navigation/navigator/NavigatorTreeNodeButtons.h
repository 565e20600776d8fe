#pragma once
// The small button dialogs some navigator rows carry at their right end:
// "Neue Playliste" on "Meine Playlisten", "Auto-Playliste" on
// "Auto-Playlisten" and "Aktualisieren" on the "Webradio" section. Each
// places its one button from its skin layout file and tells the listeners
// of its own interface about a click; the owning node is that listener and
// does the work. The owning node holds the dialog (SetDialog with owns).
// GUI thread: clicks are told on it, under the listener list's lock.

#include <vector>

#include "appgui/JorvoDialog.h"
#include "foundation/ListenerAccu.h"
#include "skin/controls/UniButton.h"

namespace OvCRM {
class CJorvoCrmInt;
}

// The base of the navigator's row dialogs.
class CNavigatorTreeDlg : public CJorvoDlg {
 public:
  CNavigatorTreeDlg(UINT nIDTemplate, CWnd* pParent);
  // Makes the window as a child of `parent` (the node attaches it to the
  // tree's control when its row is drawn); false when it failed.
  bool CreateAsChild(CWnd* parent);
};

// One operation each, the button pressed. The names differ so that one
// node can listen to two of the dialogs.
class INavigatorTreePLMyListsNodeDlg {
 public:
  virtual ~INavigatorTreePLMyListsNodeDlg() = default;
  virtual void NewPlaylistButtonPressed() = 0;
};

class INavigatorTreePLLirumFolderListNodeDlg {
 public:
  virtual ~INavigatorTreePLLirumFolderListNodeDlg() = default;
  virtual void AutoPlaylistButtonPressed() = 0;
};

class INavigatorWebradioNodeDlg {
 public:
  virtual ~INavigatorWebradioNodeDlg() = default;
  virtual void UpdateButtonPressed() = 0;
};

// One button dialog: template, layout file, button and the usage counter
// a click raises (none: nothing counted).
template <class TListener>
class CNavigatorTreeButtonDlg : public CNavigatorTreeDlg, public CListenerAccu<TListener> {
 public:
  ~CNavigatorTreeButtonDlg() override { CListenerAccu<TListener>::RemoveAll(); }
  const wchar_t* GetLayoutFileName() const override { return m_layout; }
  void MapLayoutControls() override;
  UINT GetButtonId() const { return m_buttonId; }
  // The button's listeners (the dialog designer's own are reached through
  // its base).
  void AddListener(TListener* listener) { CListenerAccu<TListener>::AddListener(listener); }
  void RemoveListener(TListener* listener) { CListenerAccu<TListener>::RemoveListener(listener); }
  std::vector<TListener*> CopyListeners() { return CListenerAccu<TListener>::CopyListeners(); }
  // What a click does: the counter, then every listener in list order.
  void OnButtonClicked();

 protected:
  using Operation = void (TListener::*)();
  CNavigatorTreeButtonDlg(UINT templateId, CWnd* parent, const wchar_t* layout, const wchar_t* buttonName,
                          UINT buttonId, OvCRM::CJorvoCrmInt* counter, COV_UniButton* button, Operation pressed);
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

 private:
  const wchar_t* m_layout;
  const wchar_t* m_buttonName;
  UINT m_buttonId;
  OvCRM::CJorvoCrmInt* m_pCounter;
  COV_UniButton* m_pButton;  // bound by the layout registration; null: a plain control
  Operation m_pressed;
};

class CNavigatorTreePLMyListsNodeDlg : public CNavigatorTreeButtonDlg<INavigatorTreePLMyListsNodeDlg> {
 public:
  enum : UINT { IDD = 32635, IDC_BTN_NEW = 5295 };
  explicit CNavigatorTreePLMyListsNodeDlg(CWnd* parent = nullptr);
  COV_UniButton& GetNewButton() { return m_btnNew; }

 private:
  COV_UniButton m_btnNew;  // the skin's layout places and draws it
};

class CNavigatorTreePLLirumFolderListNodeDlg : public CNavigatorTreeButtonDlg<INavigatorTreePLLirumFolderListNodeDlg> {
 public:
  enum : UINT { IDD = 2230, IDC_BTN_AUTOPLAYLIST = 7037 };
  explicit CNavigatorTreePLLirumFolderListNodeDlg(CWnd* parent = nullptr);

 private:
  COV_UniButton m_btnAutoPlaylist;  // the skin's layout places and draws it
};

class CNavigatorTreeWebradioNodeDlg : public CNavigatorTreeButtonDlg<INavigatorWebradioNodeDlg> {
 public:
  enum : UINT { IDD = 2013, IDC_BTN_UPDATE = 5774 };
  explicit CNavigatorTreeWebradioNodeDlg(CWnd* parent = nullptr);
  COV_UniButton& GetUpdateButton() { return m_btnUpdate; }

 private:
  COV_UniButton m_btnUpdate;
};

// The device rows' dialogs: the players' dialog ticks while a search
// runs (its node animates its icon); the section's dialog adds the
// "Aktualisieren" button, which asks the section to search again.
class IListenerNodePortableDlg {
 public:
  virtual ~IListenerNodePortableDlg() = default;
  virtual void Tick() = 0;
};

class IListenerDevicePortableUpdate {
 public:
  virtual ~IListenerDevicePortableUpdate() = default;
  virtual void UpdateRequested() = 0;
};

class CNavigatorTreeDeviceNodePortableDlg : public CNavigatorTreeDlg, public CListenerAccu<IListenerNodePortableDlg> {
 public:
  enum : UINT { IDD = 1650 };
  enum : UINT_PTR { kAnimationTimer = 1 };
  enum : UINT { kAnimationMs = 200 };
  explicit CNavigatorTreeDeviceNodePortableDlg(CWnd* parent = nullptr);
  ~CNavigatorTreeDeviceNodePortableDlg() override;
  const wchar_t* GetLayoutFileName() const override { return m_layout; }

  void AddListener(IListenerNodePortableDlg* listener) { CListenerAccu<IListenerNodePortableDlg>::AddListener(listener); }
  void RemoveListener(IListenerNodePortableDlg* listener) {
    CListenerAccu<IListenerNodePortableDlg>::RemoveListener(listener);
  }
  // Timer 1 every 200 ms while started (only with a window); each tick
  // tells the listeners.
  void StartAnimation();
  void StopAnimation();
  bool IsAnimating() const { return m_animating; }
  void OnTick();

 protected:
  CNavigatorTreeDeviceNodePortableDlg(UINT templateId, CWnd* parent, const wchar_t* layout);
  afx_msg void OnTimer(UINT_PTR id);
  afx_msg void OnDestroy();
  DECLARE_MESSAGE_MAP()

 private:
  const wchar_t* m_layout;
  bool m_animating = false;
};

class CNavigatorTreeDeviceNodeDlg : public CNavigatorTreeDeviceNodePortableDlg,
                                    public CListenerAccu<IListenerDevicePortableUpdate> {
 public:
  enum : UINT { IDD = 1632, IDC_BTN_UPDATE = 6794 };
  explicit CNavigatorTreeDeviceNodeDlg(CWnd* parent = nullptr);
  ~CNavigatorTreeDeviceNodeDlg() override;
  void MapLayoutControls() override;

  using CNavigatorTreeDeviceNodePortableDlg::AddListener;
  using CNavigatorTreeDeviceNodePortableDlg::RemoveListener;
  void AddListener(IListenerDevicePortableUpdate* listener) {
    CListenerAccu<IListenerDevicePortableUpdate>::AddListener(listener);
  }
  void RemoveListener(IListenerDevicePortableUpdate* listener) {
    CListenerAccu<IListenerDevicePortableUpdate>::RemoveListener(listener);
  }
  COV_UniButton& GetUpdateButton() { return m_btnUpdate; }
  // "Aktualisieren": one use counted, then every listener asked to update.
  void OnUpdateClicked();

 protected:
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

 private:
  COV_UniButton m_btnUpdate;
};

class CNavigatorTree;
class CNavigatorTreeNode;
// Hands a new button dialog to its row's node (which owns it from then
// on): its window is made as a child of the tree's window when the tree
// has one, and stays hidden until the row is drawn. A null node deletes
// the dialog; false then.
bool AttachNodeButtonDialog(CNavigatorTreeDlg* dialog, CNavigatorTree* tree, CNavigatorTreeNode* node);

extern template class CNavigatorTreeButtonDlg<INavigatorTreePLMyListsNodeDlg>;
extern template class CNavigatorTreeButtonDlg<INavigatorTreePLLirumFolderListNodeDlg>;
extern template class CNavigatorTreeButtonDlg<INavigatorWebradioNodeDlg>;
