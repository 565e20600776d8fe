#pragma once
// CSelectImportSource: which optical drive an import from CD or DVD reads.
// With one loaded drive the answer comes at once; with several a small
// dialog offers one radio button per drive (at most four); with none the
// user is asked to insert a disc (Retry) or to give up.

#include <memory>
#include <vector>

#include "appgui/JorvoDialog.h"
#include "skin/controls/Static.h"
#include "skin/controls/UniButton.h"

class CSelectImportSource : public COVJorvoDialog {
 public:
  enum : UINT {
    IDD = 2021,
    IDC_HINT = 6634,
    IDC_RADIO1 = 5247,
    IDC_RADIO2 = 5248,
    IDC_RADIO3 = 4199,
    IDC_RADIO4 = 5249,
  };
  static constexpr UINT kRadioIds[4] = {IDC_RADIO1, IDC_RADIO2, IDC_RADIO3, IDC_RADIO4};

  explicit CSelectImportSource(CWnd* parent);

  // The drive (0 for A: ... 25 for Z:), or -1 when the user gave up.
  int SelectDrive();

  // The drives found by the last walk, in drive-letter order.
  const std::vector<int>& GetDrives() const { return m_drives; }
  int GetSelectedIndex() const { return m_nSelected; }

  UINT GetDialogId() const override { return IDD; }
  const wchar_t* GetLayoutFileName() const override { return L"Dialogs\\SelectImportSource.ini"; }
  const wchar_t* GetHelpSectionName() const { return L"Select Import Source"; }
  void MapLayoutControls() override;
  BOOL OnInitDialog() override;
  void OnOK() override;
  void DoDataExchange(CDataExchange* pDX) override;
  static void RegisterResources();

  // Whether the drive holds an audio CD: its root lists the CD's tracks as
  // "*.cda" files.
  static bool HoldsAudioCD(int drive);
  bool IsAudioCDInDrive(int drive) { return IsAudioCD(drive); }

  // Makes the dialog the main window's "CD importieren..." uses (tests put
  // one in that answers without a person); null: the dialog itself.
  using CFactory = std::unique_ptr<CSelectImportSource> (*)(CWnd* parent);
  static CFactory SetFactory(CFactory factory);

 protected:
  // A CD-ROM drive (drive type 5) with its medium ready.
  virtual bool IsLoadedCdDrive(int drive);
  virtual bool IsAudioCD(int drive) { return HoldsAudioCD(drive); }
  // Message 64857 with Retry and Cancel; true for Retry.
  virtual bool AskForDisc();
  // The modal dialog (overridden by tests that cannot click).
  virtual INT_PTR ShowModal() { return DoModal(); }

 private:
  std::vector<int> m_drives;
  int m_nSelected = 0;
  int m_nChosen = -1;
  COV_UniButton m_btnOk, m_btnCancel;
  COV_Static m_txtHint;
};
