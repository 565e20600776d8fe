#pragma once
// CPortableDeviceSettings: the dialog "Geräteeinstellungen", in which the
// user decides how files are prepared when they are sent to a portable
// device: converted always or never (the encoder settings button opens the
// conversion's encoder options), renamed by one of the built-in name masks,
// or named so that devices with 8.3 names keep the play order. Renaming
// and keeping the order exclude each other; renaming wins when both were
// stored. OK stores the four settings; cancel stores nothing. Its layout
// comes from the skin's "Dialogs\PortableDeviceSettings.ini".

#include <functional>

#include "appgui/JorvoDialog.h"
#include "foundation/OvString.h"

class CPortableDeviceSettings : public CJorvoDlg {
 public:
  enum : UINT {
    IDD = 2213,
    IDC_CONVERT_SETTINGS = 6982, IDC_NOCONVERT = 6976, IDC_CONVERT_ALWAYS = 4371,
    IDC_STC_ENCODER_SETTINGS = 6983, IDC_ENCODER_SETTINGS = 4221,
    IDC_RENAME_SETTINGS = 6984, IDC_RENAME_FILES = 6979, IDC_TEXT_MASK = 6985, IDC_RENAME_MASK = 6986,
    IDC_PRESERVE_FILEORDER = 6980,
    IDC_CONFIG_LIRUMDATA = 6987, IDC_TRANSFER_LIRUMDATA = 6981, IDC_LIRUMDATA_LEGACY = 6997
  };
  static constexpr int kMaskCount = 8;

  explicit CPortableDeviceSettings(CWnd* parent);
  static void RegisterResources();
  // The text of built-in mask `index` (an index outside 0 to 7 is 0's).
  static OvOSAL::OvString MaskText(int index);
  // What "Encoder-Einstellungen" opens (the conversion's encoder options
  // for the settings "Convert"); without one the button does nothing.
  using EncoderSettingsOpener = std::function<void(CWnd* parent)>;
  static void SetEncoderSettingsOpener(EncoderSettingsOpener opener);

  const wchar_t* GetLayoutFileName() const override { return L"Dialogs\\PortableDeviceSettings.ini"; }
  void MapLayoutControls() override;
  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;

 protected:
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

 private:
  void FillMasks();
  bool IsChecked(UINT id) const;
  void Check(UINT id, bool on);

  bool m_rename = false;
  bool m_preserve = false;
  int m_maskIndex = 0;
};
