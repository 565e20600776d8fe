#pragma once
// CJorvoGUI_Sonvera: the one main window the application makes for the GUI
// modes 2 and 5 (dialog template 32620). Over the tab-view layer it splits
// the content half once more: the second splitter ("MainSplitterSecond")
// divides the first tab container from a second one, which the console's
// playlist toggle shows and hides. The navigator holds two trees: tree 0
// with the library, explorer, web radio and online ("NavigatorTree.xml"),
// tree 1 with the devices and playlists ("NavigatorTree2.xml"); the second
// tab container shows the pages of tree 1's nodes.

#include <memory>

#include "mainwindow/GUIBaseTabView.h"

class IMainWindowPane;

// What a library search asks of the database: the text compared with one
// text column, the value bound to the statement and never spliced into it.
struct CLibrarySearchRequest {
  int column = 14;
  std::wstring text;
  int listId = 2954;
};
// Runs the library search; false when it could not be made. Until the
// library views are part of the program no runner is installed and every
// search answers false.
using LibrarySearchRunner = bool (*)(const CLibrarySearchRequest& request);
LibrarySearchRunner SetLibrarySearchRunner(LibrarySearchRunner runner);

class CJorvoGUI_Sonvera : public CGUIBase_TabView {
 public:
  enum : UINT {
    IDD = 32620,
    kIdSecondSplitter = 1615,
    kIdSecondTabContainer = 1621,
    kIdAudioFxWindow = 1400,
  };

  CJorvoGUI_Sonvera();
  ~CJorvoGUI_Sonvera() override;

  BOOL OnInitDialog() override;
  int GetMenuFeatures() override { return 1405; }
  // The audio effects page instead of the equaliser window.
  void ToggleEffectsWindow() override;
  bool SearchText(const wchar_t* text) override;
  // "CD importieren..." (6827): the drive chosen in CSelectImportSource.
  bool ImportCD() override;
  void TogglePane(int which) override;
  void OnInterfaceShown() override;
  // "&Playliste / Brennliste / Portable" (32818) is checked while both tab
  // containers show.
  void UpdateViewMenu(COV_Menu* menu) override;
  // An entry tree 1 takes goes to the second tab container, which is shown
  // again (quietly) when hidden; other entries as the layer restores them.
  bool RestoreHistoryItem(CBrowseFileInfo* entry) override;
  // Working in the second tree brings the second tab container back.
  void OnNavigatorSelectionChanged(int tree) override;
  // The lists of the first tab container's page, then the second's.
  CWnd* GetView(int id) override;
  // The first tab container's page's playlist of that id, then the second's.
  IPlaylist* GetPlaylistOfView(int id) override;
  // A hidden second tab container keeps no entry of its page's list.
  int GetViewMenuFlags() override;
  // The content view of the tab container that the keyboard focus belongs
  // to (the focus in tree 1 or in the second tab container: the second's);
  // without one the first tab container's.
  CContentView* GetCurrentContentView() override;

  CWnd* GetNamedControl(const std::wstring& name) override;
  bool CreateNamedControl(const std::wstring& name, const std::wstring& templateName, const RECT& rect, BYTE flags,
                          COVIniFileReader* templates, HWND* hwnd, int* id) override;
  void ReleaseNamedControl(const std::wstring&) override {}

  COvSplitter& GetSecondSplitter() { return m_secondSplitter; }
  CWnd* GetSecondTabContainer();
  IMainWindowPane* GetSecondTabContainerPane() { return m_pSecondTabContainer.get(); }
  bool IsQuietToggle() const { return m_bQuietToggle; }
  // While set, TogglePane(0) counts no usage.
  void SetQuietToggle(bool quiet) { m_bQuietToggle = quiet; }

 protected:
  void OnDestroy() override;

 private:
  bool m_bQuietToggle = false;
  CMainSplitterFrame m_secondSplitter{L"MAINSPLITTER_SECOND"};
  std::unique_ptr<IMainWindowPane> m_pSecondTabContainer;
};
