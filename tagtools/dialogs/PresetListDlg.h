#pragma once
// CPresetListDlg: the user's rename presets (CRenamePresetMap) as a list of
// names with the selected preset's mask below it: "Neu..." asks for a name
// (CNewMNameDlg), "Löschen" removes the selected preset, "OK" writes the
// presets file, "Abbrechen" leaves it as it was.

#include <memory>

#include "appgui/JorvoDialog.h"
#include "foundation/OvString.h"
#include "tagtools/RenamePresets.h"

// Asks for a preset's name; the proposed name is shown selected.
class CNewMNameDlg : public CJorvoDlg {
 public:
  enum : UINT { IDD = 1198, IDC_STC_TXT1 = 5830, IDC_REN_EDIT_NMASK = 5875 };
  CNewMNameDlg(const wchar_t* proposed, CWnd* parent);
  static void RegisterResources();
  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;
  const OvOSAL::OvString& GetName() const { return m_sName; }

 private:
  OvOSAL::OvString m_sName;
};

class CPresetListDlg : public CJorvoDlg {
 public:
  enum : UINT {
    IDD = 1200, IDC_PLIST_LIST = 5877, IDC_REN_EDIT_NMASK = 5875, IDC_BTN_NEW = 5295, IDC_BTN_DEL = 5878,
    IDC_STC_BOX1 = 5867, IDC_STC_BOX2 = 5868
  };
  // The hint a new preset's mask starts with.
  static constexpr const wchar_t* kNewMaskHint = L"Tragen Sie hier eine neue Maske ein.";

  // Without a path: the user's "RenPresets.svd".
  explicit CPresetListDlg(CWnd* parent, const wchar_t* path = nullptr);
  ~CPresetListDlg() override;
  static void RegisterResources();

  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;
  CRenamePresetMap& GetPresets() { return *m_pPresets; }

  // The name dialog of "Neu..."; tests replace it (true and the name for
  // OK).
  using NameAsker = bool (*)(CWnd* parent, OvOSAL::OvString& name);
  static void SetNameAsker(NameAsker asker);

 protected:
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

 private:
  OvOSAL::OvString RowName(int row) const;
  void CommitMask();
  void OnSelChange();
  void OnDelete();
  void OnNew();

  std::unique_ptr<CRenamePresetMap> m_pPresets;
  int m_nRememberedRow = -1;
};
