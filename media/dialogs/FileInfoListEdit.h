#pragma once
// The file-information dialog over a list: the list's item menu opens it on
// the current record and keeps it open while the user steps through the
// list with "<< Vorheriger" and "Nächster >>". Edited library records are
// collected and written when the user leaves with OK (cancel drops them);
// records outside the library are written at once; the apply-to-selection
// buttons and a multi-file selection write every selected file the dialog
// changes. A file whose name was changed is renamed before its tags are
// written, never over an existing file. Records the dialog did not change
// are never written.
// Interface thread only.

#include <functional>
#include <map>
#include <string>

#include "platform/win32/base/Types.h"
#include "views/ContentViewFiles.h"

class CFileInfo;
class CFileInfoArray;

// What the editor needs of the dialog (CFileInfoDlgEx in the program).
class IFileInfoEditDialog {
 public:
  virtual ~IFileInfoEditDialog() = default;
  // The switches of the apply-to-selection buttons and of the stepping
  // buttons for the next run.
  virtual void SetSwitches(bool replaceButtons, bool navigation) = 0;
  // Shows `record` (with `selection`: the merged record of that selection)
  // and runs it modally; the end code. The dialog edits `record`.
  virtual int Run(CFileInfo* record, CFileInfoArray* selection) = 0;
  // Whether the last run changed fields.
  virtual bool IsChanged() = 0;
  // The fields the last run changed, for the command, into `record`; false
  // when nothing was applied.
  virtual bool ApplyToFileInfo(CFileInfo* record, UINT command) = 0;
};

class CFileInfoListEditor {
 public:
  // The counted record of a list item (null for an item without one, such
  // as the parent-folder entry).
  using RecordTaker = std::function<CFileInfo*(void* item)>;
  // What the editor asks of the list's selection (the view's
  // CollectSelectedFiles from its first item): the view's selection flags,
  // whether the items' sub-items count, whether the files are appended to
  // what the array holds.
  struct SSelectionRequest {
    int flags = 0;
    bool withSubItems = false;
    bool append = false;
  };
  // The list's selected files into the array; 1 on success.
  using SelectionCollector = std::function<int(CFileInfoArray&, const SSelectionRequest&)>;

  CFileInfoListEditor(CContentViewFiles::IListboxNavigatorEngine& navigator, RecordTaker takeRecord,
                      SelectionCollector collect, IFileInfoEditDialog& dialog);
  ~CFileInfoListEditor();
  CFileInfoListEditor(const CFileInfoListEditor&) = delete;
  CFileInfoListEditor& operator=(const CFileInfoListEditor&) = delete;

  // Runs the dialog from the list's current item until it is cancelled or
  // confirmed; false when there was nothing to show.
  bool Run();

  // Writes `record` into its file: renamed first from `oldPath` when its
  // path differs (without regard to case), never over an existing file
  // (the rename is refused with a message and the tags are written under
  // the old name). The writer may be shared by several records.
  static bool WriteRecord(CFileInfo& record, const wchar_t* oldPath, class CWriteContentInfo& writer);

  // The end codes of the dialog's apply-to-selection buttons.
  static bool IsReplaceCommand(int code);

 private:
  bool StepTo(bool backwards);
  void TakeChange(int code, bool applyToSelection);
  void WriteSelection(int code, bool applyToSelection);
  void WritePending();
  CFileInfo* PendingCopy(int fileId) const;

  CContentViewFiles::IListboxNavigatorEngine& m_navigator;
  RecordTaker m_takeRecord;
  SelectionCollector m_collect;
  IFileInfoEditDialog& m_dialog;
  CFileInfo* m_pCurrent = nullptr;  // counted
  bool m_bMulti = false;
  std::map<int, CFileInfo*> m_pending;  // by library id, counted
  std::map<int, std::wstring> m_firstPaths;
  std::wstring m_shownPath;
};

// A counted extended copy of a listed record that holds its file's state:
// the copy itself when it passes the up-to-date check; for a library record
// that does not, its row's values while the file is unchanged since the
// row's time and of its size, else the file read again (MP3, Ogg Vorbis,
// MP4, and FLAC through the registered tag editors) with the library's id,
// rating and plays. Null when neither can be.
CFileInfo* TakeAsFileRecord(const CFileInfo& listed);

// Where the dialog goes: its left edge on the list's right edge, its top
// on the list's top, shifted back so that its right and bottom edges stay
// inside the work area and its left and top edges are not negative.
POINT PlaceBesideList(const RECT& list, SIZE dialog, const RECT& workArea);

// The program's editor behind the lists' file-information command (the
// view's EditTitleInfo): the dialog 999 over the view's list.
bool EditFileInfoOverList(CContentViewFiles& view);
void InstallFileInfoListEditor();
void RemoveFileInfoListEditor();
