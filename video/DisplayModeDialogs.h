#pragma once
// The two small choices of the full-screen options: the display
// (CDeviceDialog, dialog 1550) and its mode (CDisplayModeDialog, dialog
// 688), both "Display-Modus wählen" with the list "Vorhandene Display-Modi:"
// (list box 1827), OK and "Abbrechen". The caller fills the entries before
// it opens one; after OK the device dialog holds the chosen line (0-based),
// the mode dialog the chosen line + 1.

#include <string>
#include <vector>

#include "appgui/JorvoDialog.h"

class CDisplayChoiceDialog : public CJorvoDlg {
 public:
  static constexpr UINT kList = 1827, kListLabel = 1828;
  CDisplayChoiceDialog(UINT templateId, CWnd* parent, const wchar_t* helpTopic, int selectionOffset);
  const wchar_t* GetLayoutFileName() const override { return L"Dialogs\\DisplayModeDlg.ini"; }
  void MapLayoutControls() override;

  std::vector<std::wstring> m_entries;
  int m_selection = 0;

 protected:
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* pDX) override;

 private:
  int m_offset;
};

class CDeviceDialog : public CDisplayChoiceDialog {
 public:
  static constexpr UINT IDD = 1550;
  explicit CDeviceDialog(CWnd* parent) : CDisplayChoiceDialog(IDD, parent, L"DisplayModes", 0) {}
};

class CDisplayModeDialog : public CDisplayChoiceDialog {
 public:
  static constexpr UINT IDD = 688;
  explicit CDisplayModeDialog(CWnd* parent) : CDisplayChoiceDialog(IDD, parent, L"DisplayMode", 1) {}
};
