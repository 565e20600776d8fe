#pragma once
// The external wave editor: the file lists hand an audio file to the
// editor program ("Path"/"ExternalProgramName"); when it cannot be started
// the user is asked for its location.

#include "appgui/JorvoDialog.h"
#include "foundation/OvPath.h"
#include "skin/controls/UniButton.h"

class CFileInfo;
class CWnd;

class CExternWaveEditorDlg : public CJorvoDlg {
 public:
  enum : UINT { IDD = 216, kStrProgramFilter = 174 };
  enum {
    IDC_STC_TXT1 = 5830,
    IDC_STC_TXT2 = 5832,
    IDC_EXTERN_EDITOR = 7186,
    IDC_SELECT_FILE = 7185,
    kIdHelp = 57670,  // the framework's help command
  };
  CExternWaveEditorDlg(const OvOSAL::OvPath& editorPath, CWnd* pParent);

  const wchar_t* GetLayoutFileName() const override { return L"Dialogs\\ExternWaveEditor.ini"; }
  void MapLayoutControls() override;
  BOOL OnInitDialog() override;

  // "...": the Open dialog for the editor program, starting in the folder
  // of the current path (the start menu's programs folder when it is
  // empty; nothing happens when that has no folder either).
  void OnSelectFile();
  const CString& GetEditorPath() const { return m_editorPath; }

  static void RegisterResources();

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  // Runs the Open dialog from `startFolder`; true with the chosen file.
  virtual bool ChooseProgram(const CString& startFolder, CString& chosen);

 private:
  CString m_editorPath;
  COV_UniButton m_btnOk, m_btnCancel;
};

// Asks for the editor's location, the main window as parent: true on OK,
// with `path` set to the entered path.
bool AskEditorPath(OvOSAL::OvPath& path);

// Starts the editor with `file` (audio files only; an empty editor path
// starts nothing). A start that fails asks for the editor's location and
// tries again with the confirmed path; the setting keeps its value. The
// use is counted ("Mevrix", modules) in every case. `flag` has no effect.
void EditWaveExternally(CFileInfo* file, const OvOSAL::OvPath& editorPath, bool flag);
