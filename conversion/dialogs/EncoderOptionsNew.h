#pragma once
// CEncoderOptionsNew: the modal dialog in which the user chooses the output
// of a conversion: encoder type and bit rate, destination folder,
// sub-folder and file name or naming mask, album and artist of the result,
// and a few switches. Three layouts of growing detail (simplest, simple,
// expert); the toggle button switches between simple and expert.

#include <memory>
#include <utility>
#include <vector>

#include "conversion/ConversionManager.h"
#include "conversion/EncFileInfo.h"
#include "appgui/JorvoDialog.h"
#include "foundation/OvString.h"

class CEncoderOptionsNew : public COVJorvoDialog {
 public:
  enum : UINT { IDD_SIMPLEST = 1087, IDD_SIMPLE = 24140, IDD_STANDARD = 32717, IDD_EXPERT = 24139 };
  enum : UINT {
    IDC_DESTNAME_EDIT = 1844, IDC_STC_ENC_BOX = 63996, IDC_STC_FORMAT = 5858, IDC_ENCODER_OPTIONS = 4269,
    IDC_TOGGLE_EXPERT = 5011, IDC_ENCODERTYPE_COMBO = 4268, IDC_BITRATE_COMBO = 1832, IDC_ENABLE_FX = 4622,
    IDC_ENABLE_AUTOLOUDNESS = 4625, IDC_STC_GOAL_BOX = 5853, IDC_STC_FILE_NAME = 5854, IDC_BROWSE = 1836,
    IDC_PATH_DESTINATION = 1835, IDC_USE_SUBPATH = 4999, IDC_STC_MASK = 5856, IDC_FNAME_MASK = 1833,
    IDC_STC_SUBDIR = 5855, IDC_STC_TITEL_BOX = 5857, IDC_STC_ALBUM = 5388, IDC_STC_ARTIST = 5612,
    IDC_AUTOSTART_FIRST = 4623, IDC_ENABLE_ONECLICK = 4624, IDC_ALBUM = 1862, IDC_ARTIST = 1860,
    IDC_SUBPATH = 4998, IDC_MAKE_PUBLIC = 6313
  };

  // Runs the dialog: 1 OK, 2 cancel, -1 when it could not be shown.
  static int ShowEncoderOptions(EncoderSettings& settings, CEncFileInfo& dest, const CEncTypeRestriction* restriction,
                                EncoderDialogOptions& options, const wchar_t* section, CWnd* parent, bool apply);
  // The dialog id of a requested layout (0 the last used); 0 for none.
  static UINT LayoutOf(int requested);
  static void RegisterResources();

  CEncoderOptionsNew(UINT layout, EncoderSettings& settings, CEncFileInfo& dest,
                     const CEncTypeRestriction* restriction, const EncoderDialogOptions& options,
                     const wchar_t* section, CWnd* parent, bool apply);
  // A new layout of a dialog that closed, with its choices.
  CEncoderOptionsNew(UINT layout, const CEncoderOptionsNew& from);
  ~CEncoderOptionsNew() override;

  // The working copies (the caller's records change only on OK).
  const EncoderSettings& GetWorkingSettings() const { return m_Settings; }
  const CEncFileInfo& GetWorkingDestination() const { return *m_pDest; }
  const EncoderDialogOptions& GetOptions() const { return m_Options; }
  bool IsOneClick() const { return m_bOneClick; }
  UINT GetLayout() const { return m_nLayout; }
  // The result the dialog ended with (0 while open).
  int GetResult() const { return m_nResult; }

  // COVJorvoDialog
  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;
  UINT GetDialogId() const override { return m_nLayout; }
  const wchar_t* GetLayoutFileName() const override { return nullptr; }
  void MapLayoutControls() override {}

 protected:
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

 private:
  HWND Item(UINT id) const;
  bool Has(UINT id) const { return Item(id) != nullptr; }
  bool Checked(UINT id) const;
  void Check(UINT id, bool on);
  OvOSAL::OvString Text(UINT id) const;
  void SetText(UINT id, const wchar_t* text);
  void Finish(int result);

  void FillTypes();
  void RefreshEncoderControls();
  void FillMasks();
  void ShowNamePreview();
  void ShowRecord();
  void Commit();
  void SetOneClick(bool on);
  void SubFolderFromTags();

  void OnTypeChosen();
  void OnBitRateChosen();
  void OnMaskChosen();
  void OnBrowse();
  void OnNameEdited();
  void ReadPresets();
  // The preset of a name in m_Presets; -1 when there is none.
  int FindPreset(const wchar_t* name) const;
  // Selects the mask entry of the working record's mode (and preset).
  void SelectMaskOfRecord();

  UINT m_nLayout;
  EncoderSettings m_Settings{};
  EncoderSettings* m_pCallerSettings;
  std::unique_ptr<CEncFileInfo> m_pDest;
  CEncFileInfo* m_pCallerDest;
  CEncTypeRestriction m_OwnRestriction;
  const CEncTypeRestriction* m_pRestriction;
  EncoderDialogOptions m_Options;
  OvOSAL::OvString m_sSection;
  bool m_bApply;
  int m_nCallerMode;
  bool m_bOneClick = false;
  bool m_bFolderEdited = false;
  bool m_bTagsEdited = false;
  bool m_bOptionsChanged = false;
  bool m_bMaskChanged = false;
  bool m_bUpdating = false;
  // The bit-rate list's entries by position (Windows Media entries share
  // bit rates: a choice takes its entry's whole format).
  std::vector<int> m_BitrateEntries;
  // The rename presets (name, mask) of the presets file, read once.
  std::vector<std::pair<OvOSAL::OvString, OvOSAL::OvString>> m_Presets;
  bool m_bPresetsRead = false;
  int m_nResult = 0;
};

// Makes the dialog the conversion manager's options step.
void InstallEncoderOptionsDialog();
// Copies every destination field the dialog edits (the record has no
// assignment).
void AssignDestination(CEncFileInfo& to, const CEncFileInfo& from);
