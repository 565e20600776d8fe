#pragma once
// CJorvoNewsFeedDlg: the small child dialog of the main window with the
// "Nachrichten" button. It starts the news feed (COV_NewsFeedControl) when
// the "ShowCtrl" setting is on, keeps the read states and the time of the
// last update in section "NewsFeedControl" of the all-users program ini,
// carries out the commands of messages and reports an update the user
// asked for. A click on the button opens the "News Center" drop-down below
// it (and closes it again).

#include <memory>
#include <string>
#include <vector>

#include "appgui/JorvoDialog.h"
#include "config/RegistrySettings.h"
#include "online/news/NewsFeedControl.h"
#include "mainwindow/NewsFeedDropdownDlg.h"
#include "skin/controls/UniButton.h"

class CJorvoNewsFeedDlg : public COVJorvoDialog, public COV_NewsFeedControlListener, public IRegistryListener {
 public:
  enum : UINT { IDD = 1411, IDC_NEWSFEED_LED = 6169 };
  static constexpr UINT_PTR kViewTimer = 8593321;
  static constexpr UINT kViewDelayMs = 300000;
  // Takes in a finished fetch while one runs.
  static constexpr UINT_PTR kPollTimer = 8593322;

  explicit CJorvoNewsFeedDlg(CWnd* parent);
  ~CJorvoNewsFeedDlg() override;

  // Own operations.
  virtual void ShowClosingMessages();
  virtual bool HasClosingMessages();
  virtual void SaveState();

  UINT GetDialogId() const override { return IDD; }
  const wchar_t* GetLayoutFileName() const override { return L"Dialogs\\NewsFeedDlg.ini"; }
  void MapLayoutControls() override;
  BOOL OnInitDialog() override;
  bool StartNewsFeed();
  void OnTimer(UINT_PTR id);
  void OnSettingChanged(CJorvoDRBase* setting) override;
  LRESULT ShowNewsTooltip(UINT id, void* record, LRESULT* result);

  bool OnNewsFeedAction(COV_NewsFeedControl* control, TNewsFeedAction* action) override;
  bool OnNewsFeedChanged(COV_NewsFeedControl* control, unsigned bits) override;
  // The program's folder and the configuration folder as the first two paths.
  bool OnGetApplicationInfo(COV_NewsFeedControl* control, TNewsFeedAppInfo* info) override;

  // The button: opens the News Center below the button, or closes it when
  // it is open. Nothing while the feed is off.
  void ShowNews();
  // The News Center (its window made once the button opened it), else null.
  CJorvoNewsFeedDropdownDlg* GetDropdown() const { return m_pDropdown.get(); }

  COV_NewsFeedControl* GetControl() const { return m_pControl.get(); }
  bool IsActivationPending() const { return m_bActivationPending; }
  void ClearActivationPending() { m_bActivationPending = false; }
  int GetLastUpdate() const { return m_lastUpdate; }
  const NewsFeedItemStates& GetItemStates() const { return m_itemStates; }
  COV_UniButton& GetLed() { return m_led; }
  // The text of the last tooltip request (empty: none shown).
  const std::wstring& GetTooltipText() const { return m_tooltipText; }

  // Where messages go (text, message-box type, id of the text); the
  // application's message box when none is set. Tests set their own.
  using MessageSink = void (*)(const std::wstring& text, UINT type, UINT id);
  static void SetMessageSink(MessageSink sink);
  // The feed's address; the installation configuration's "WEB"
  // "NewsFeedURL" when none is set.
  using AddressSource = std::wstring (*)();
  static void SetAddressSource(AddressSource source);
  // The window that receives the messages' commands; the program's main
  // window when none is set.
  using MainWindowSource = CWnd* (*)();
  static void SetMainWindowSource(MainWindowSource source);

  static void RegisterResources();

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  void Message(UINT id, UINT type);
  // The News Center goes before the control it shows.
  void CloseDropdown();
  COV_UniButton m_led;
  std::unique_ptr<COV_NewsFeedControl> m_pControl;
  std::unique_ptr<CJorvoNewsFeedDropdownDlg> m_pDropdown;
  NewsFeedItemStates m_itemStates;
  bool m_bActivationPending = false;
  bool m_bListening = false;
  bool m_bSaved = false;
  int m_lastUpdate = 0;
  std::wstring m_tooltipText;
};
