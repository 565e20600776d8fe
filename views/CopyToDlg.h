#pragma once
// CCopyToDlg: "Kopiere nach..." behind the lists' "In Ordner kopieren...":
// a destination folder with the last ten destinations, a folder chooser and
// "Dateien verschieben". OK makes sure the folder exists (with its missing
// parents), puts it first in the history ("CopyTo" / "Path_%d" of the
// per-user program ini) and makes it the explorer's start folder.

#include <functional>
#include <memory>

#include "appgui/JorvoDialog.h"
#include "foundation/OvString.h"

class COV_ComboBox;

class CCopyToDlg : public COVJorvoDialog {
 public:
  enum : UINT {
    IDD = 1119,
    IDC_PATH_DESTINATION = 1835,
    IDC_BROWSE = 1836,
    IDC_MOVE_FILES = 5307,
    IDC_STC_DESTDIR = 5408,
  };
  static constexpr int kHistoryLimit = 10;

  explicit CCopyToDlg(CWnd* parent = nullptr);
  ~CCopyToDlg() override;

  UINT GetDialogId() const override { return IDD; }
  const wchar_t* GetLayoutFileName() const override { return L"Dialogs\\CopyToDlg.ini"; }
  void MapLayoutControls() override;
  BOOL OnInitDialog() override;
  void OnOK() override;

  const OvOSAL::OvString& GetDestination() const { return m_destination; }
  bool GetMoveFiles() const { return m_nMove != 0; }
  void SetDestination(const wchar_t* path) { m_destination = path != nullptr ? path : L""; }

  // Where the explorer starts: the explorer list keeps it; until it is
  // there the program connects its own (none: the user's music folder is
  // offered and nothing is remembered).
  using StartFolderGetter = std::function<OvOSAL::OvString()>;
  using StartFolderSetter = std::function<void(const wchar_t*)>;
  static void SetStartFolderAccess(StartFolderGetter get, StartFolderSetter set);
  static OvOSAL::OvString GetStartFolder();

  // The history as the combo box holds it, newest first.
  std::vector<OvOSAL::OvString> GetHistory() const;
  // Puts `path` first unless an entry names the same folder; at most ten.
  static void InsertIntoHistory(std::vector<OvOSAL::OvString>& history, const wchar_t* path);
  // Creates the folder and its missing parents; false when it cannot be made.
  static bool EnsureFolder(const wchar_t* path);

 protected:
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

 private:
  void LoadHistory();
  void SaveHistory();
  void ShowDestination(bool full);
  void Browse();

  std::unique_ptr<COV_ComboBox> m_pCombo;
  OvOSAL::OvString m_destination;
  int m_nMove = 0;
};
