#pragma once
// COV_BeautyDialogDesigner: turns a dialog into a skinned one from its
// dialog-layout file ("OVGUI" ini file: a [dialog] section, one section per
// control, ALIGNMENT1.. sections with the anchoring rules). It subclasses
// the dialog's controls named there or creates new ones, applies the look
// templates of the control-template files, feeds the anchoring rules to the
// layout manager and writes the current layout back.
//
// Controls are made through a factory keyed by the layout's class name
// (RegisterControlFactory); the built-in entries are the standard window
// classes. The skinned dialog base takes part through IOVDesignerDialogHost.
//
// Layout files come with skins and are outside input: every value is read
// through a bounded buffer, file names are resolved inside the layout
// folder or the search folders, and the writer replaces the file only
// once the new text is completely on disk.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/ListenerAccu.h"
#include "platform/win32/base/Types.h"
#include "skin/drawing/ControlTemplates.h"
#include "skin/drawing/LayoutManager.h"
#include "skin/drawing/SkinServices.h"
#include "skin/drawing/TemplateClasses.h"

class CWnd;
class COVIniFileReader;

enum : DWORD {
  OVBDD_FLAG_NONE = 0,
  OVBDD_FLAG_USE_INI_Z_ORDER = 0x1,
  OVBDD_FLAG_USE_DIALOG_CLIENT_POSITION = 0x2,
  OVBDD_FLAG_IGNORE_VISTA_GLASS_FRAME = 0x4,
  OVBDD_FLAG_HIDE_NOT_LISTED_CONTROLS = 0x8,
};

struct COVDesignerRegistryEntry {
  std::wstring name;
  int id = -1;
  CWnd* window = nullptr;
  CWnd* parent = nullptr;  // null: the dialog
};

struct COVDesignerControlEntry {
  CWnd* window = nullptr;
  std::wstring type;
  std::wstring name;
  std::wstring templateName;
  RECT position = {0, 0, 0, 0};
  BYTE create = 0;  // 1 create a window, 0 subclass the dialog item
  BYTE valid = 1;
  DWORD style = 0;
  DWORD styleEx = 0;
  std::wstring text;
  BYTE owned = 0;
  BYTE fromGeneral = 0;
  // 1 when the layout file gave the control's position; `position` also
  // holds the rectangle of a control that was only given its look.
  BYTE placed = 0;
  HWND hwnd = nullptr;
  int reserved = 0;
  DWORD value = 0;  // an unknown entry: the value its placer answered with the window
};

struct COVDesignerDialogInfo {
  std::wstring name, text, templateName;
  RECT position = {0, 0, 0, 0};
  RECT clientPosition = {0, 0, 0, 0};
  std::wstring controlTemplateFile, dialogControlTemplateFile, generalControlsFile, dialogIniFlags;
  int reserved = 0;
};

// What the designer hands a control together with its template record.
struct COVDesignerApplyInfo {
  unsigned options = 0;  // the type's subclass / create / move bits that apply
  unsigned subclassBit = 0, createBit = 0, moveBit = 0;
  RECT position = {0, 0, 0, 0};  // parent client pixels (with the move bit)
  DWORD style = 0;
  std::wstring text;  // button and static text
};

// A control the designer can give a template. The skinned control classes
// implement it next to their CWnd base; the built-in entries wrap the
// standard window classes.
class IOVDesignerControl {
 public:
  virtual ~IOVDesignerControl() = default;
  virtual CWnd* GetDesignerWnd() = 0;
  // Creates (create bit) or subclasses (subclass bit) the window with the id
  // in the parent, moves it (move bit) and takes the record's look.
  virtual bool ApplyDesignerTemplate(CWnd* parent, int id, COVTemplateRecord* record,
                                     const COVDesignerApplyInfo& info) = 0;
  // The control's own show operation.
  virtual void ShowControl(bool show);
};

// Makes a new control object of a layout class; the designer owns and
// deletes it. The object must be a CWnd that implements IOVDesignerControl.
using COVDesignerControlFactory = std::function<CWnd*()>;
// Replaces the entry of the class name (compared without regard to case).
bool RegisterControlFactory(const wchar_t* typeName, COVDesignerControlFactory factory);
// Back to the built-in entry; false when none was registered.
bool UnregisterControlFactory(const wchar_t* typeName);
// A new object of the class; null for a class without factory.
CWnd* CreateDesignerControl(const wchar_t* typeName);
// The window class the built-in entry of a layout class creates; null when
// the class has none.
const wchar_t* StandardWindowClassOf(const wchar_t* typeName);

// The parts of the skinned dialog base the designer calls.
class IOVDesignerDialogHost {
 public:
  virtual ~IOVDesignerDialogHost() = default;
  virtual DWORD GetDialogFlags() const = 0;
  virtual void AddDialogFlags(DWORD flags) = 0;
  virtual bool ApplyDialogTemplate(const COVDialogTemplate& record) = 0;
  // The caption button of that kind (0x20 the close button); null when the
  // dialog has none.
  virtual CWnd* GetCaptionButton(int kind) { (void)kind; return nullptr; }
  virtual void SetCloseButtonOffset(int x, int y) { (void)x, (void)y; }
};

class COV_BeautyDialogDesigner;

// Listener of the designer (and of the dialog base's window events).
class COV_BeautyDialogDesignerListener : public COV_Listener {
 public:
  struct UnknownControlRecord {
    std::wstring name, templateName;
    RECT position;
    BYTE create;
    HWND* hwnd;
    DWORD* value;  // the entry's value slot, beside its window handle
  };
  virtual void OnReservedValue(COV_Sender*, DWORD) {}
  virtual void OnReserved(COV_Sender*) {}
  virtual void OnDialogSectionRead(COV_Sender*, COVDesignerDialogInfo*, COVIniFileReader*) {}
  virtual void OnTemplateFilesOpened(COV_Sender*, COVIniFileReader*, COVTemplateFilePtr, COVTemplateFilePtr) {}
  virtual void OnDialogTemplateApplied(COV_Sender*, COVDesignerDialogInfo*) {}
  virtual void OnCreateUnknownControl(COV_Sender*, const std::wstring&, const RECT&, BYTE, CWnd**) {}
  virtual void OnApplyUnknownControl(COV_Sender*, UnknownControlRecord*, COVIniFileReader*) {}
  virtual void OnDestroyUnknownControl(COV_Sender*, const std::wstring&, const RECT&, BYTE) {}
  virtual bool OnAcceptControlType(COV_Sender*, const std::wstring&) { return true; }
  virtual void OnControlEntryAdded(COV_Sender*, COVDesignerControlEntry*, COVIniFileReader*) {}
  virtual void OnBeforeButtonTemplate(COV_Sender*, COVTemplateRecord*, int*, const std::wstring&) {}
  virtual void OnBeforeStaticTemplate(COV_Sender*, COVTemplateRecord*, int*, const std::wstring&) {}
  virtual void OnBeforeEditTemplate(COV_Sender*, COVTemplateRecord*, int*, const std::wstring&) {}
  virtual void OnBeforeFaderTemplate(COV_Sender*, COVTemplateRecord*, int*, const std::wstring&) {}
  virtual void OnLayoutLoaded(COV_Sender*, COVIniFileReader*) {}
  virtual void OnWindowTextSet(COV_Sender*, CWnd*) {}
  virtual void OnDialogActivate(COV_Sender*, CWnd*, UINT, CWnd*, BOOL) {}
  virtual bool OnWindowMessage(COV_Sender*, LRESULT*, UINT, WPARAM, LPARAM) { return false; }
  virtual std::wstring OnQueryText(COV_Sender*, DWORD, DWORD, DWORD) { return {}; }
  virtual bool OnToolTipText(COV_Sender*, UINT, NMHDR*, LRESULT*) { return false; }
  virtual void OnPositionChanging(COV_Sender*, WINDOWPOS*) {}
  virtual void OnMouseWheel(COV_Sender*, short, POINT*) {}
};

// Busy bits of the notifications.
enum : DWORD {
  OVBDD_N_RESERVED = 0x1, OVBDD_N_RESERVED_VALUE = 0x2, OVBDD_N_CREATE_UNKNOWN = 0x4, OVBDD_N_APPLY_UNKNOWN = 0x8,
  OVBDD_N_DESTROY_UNKNOWN = 0x10, OVBDD_N_ACCEPT_TYPE = 0x20, OVBDD_N_BEFORE_BUTTON = 0x40,
  OVBDD_N_TEMPLATE_FILES = 0x80, OVBDD_N_WINDOW_TEXT = 0x100, OVBDD_N_ACTIVATE = 0x200,
  OVBDD_N_BEFORE_STATIC = 0x400, OVBDD_N_LAYOUT_LOADED = 0x800, OVBDD_N_BEFORE_EDIT = 0x1000,
  OVBDD_N_BEFORE_FADER = 0x2000, OVBDD_N_DIALOG_SECTION = 0x4000, OVBDD_N_ENTRY_ADDED = 0x8000,
  OVBDD_N_WINDOW_MESSAGE = 0x10000, OVBDD_N_QUERY_TEXT = 0x20000, OVBDD_N_TOOLTIP = 0x40000,
  OVBDD_N_POSITION_CHANGING = 0x80000, OVBDD_N_DIALOG_TEMPLATE = 0x100000, OVBDD_N_MOUSE_WHEEL = 0x200000,
};

using COV_BeautyDialogDesignerListenerAccu = COV_ListenerAccuT<COV_BeautyDialogDesignerListener>;

class COV_BeautyDialogDesigner : public COV_BeautyDialogDesignerListenerAccu {
 public:
  COV_BeautyDialogDesigner();
  ~COV_BeautyDialogDesigner() override;
  COV_BeautyDialogDesigner(const COV_BeautyDialogDesigner&) = delete;
  COV_BeautyDialogDesigner& operator=(const COV_BeautyDialogDesigner&) = delete;

  virtual bool RegisterControl(const wchar_t* name, int id, CWnd* window, CWnd* parent);
  virtual bool UnregisterControl(const wchar_t* name, int id);
  virtual int GetControlId(const std::wstring& name) const;
  virtual const wchar_t* GetControlName(int id) const;
  virtual CWnd* GetControlWindow(const std::wstring& name) const;
  virtual std::wstring GetControlEntryName(CWnd* window) const;
  virtual CWnd* GetControlParent(const std::wstring& name) const;
  virtual void ReleaseLayout();
  virtual bool CreateControl(size_t index);
  virtual bool ApplyControlTemplate(size_t index);
  virtual bool DestroyControl(size_t index, bool unsubclass);
  virtual void OnApplyDialogTemplate(CWnd* dialog, COVDialogTemplate* record, COVDesignerDialogInfo* info);
  virtual void OnApplyControlTemplate(const COVTemplateEntry& entry, COVTemplateRecord* record,
                                      COVDesignerControlEntry* control);
  virtual void OnControlTemplatesApplied() {}
  virtual int NewControlId(CWnd* parent, const std::wstring& name);
  virtual bool ReadDialogSection(COVIniFileReader* reader);
  virtual bool WriteLayoutFile(std::wstring* layoutPathOut, std::wstring* backupPathOut);
  virtual void ApplyAlignment(COVIniFileReader* reader);
  virtual bool OnWriteUnknownControl(COVDesignerControlEntry*) { return false; }
  // The window of a named layout entry of type "unknown": asked of the
  // listeners in turn until one writes it to *window (left as it is when
  // none does). A dialog that holds such windows itself answers here.
  virtual void FireSlot6(const std::wstring& name, const RECT& position, BYTE create, CWnd** window);

  bool CreateFromLayoutFile(const wchar_t* directory, const wchar_t* fileName, CWnd* dialog);
  bool ResizeLayout(int cx, int cy);
  void DestroyAllControls(bool unsubclass);
  int FindControlEntry(const std::wstring& name, COVDesignerControlEntry* entryOut) const;
  COVIniFileReader* GetTemplateReader(const std::wstring& templateName) const;
  SharedIniReader OpenGeneralControlsFile();

  // State for derived dialogs, listeners and tests.
  const std::vector<COVDesignerControlEntry>& GetControlEntries() const { return m_controls; }
  const std::vector<COVDesignerRegistryEntry>& GetRegistry() const { return m_registry; }
  COVDesignerDialogInfo& GetDialogInfo() { return m_info; }
  COVLayoutManager* GetLayoutManager() const { return m_layout.get(); }
  DWORD GetDesignerFlags() const { return m_flags; }
  void SetDesignerFlags(DWORD flags) { m_flags = flags; }
  const std::wstring& GetLayoutPath() const { return m_layoutPath; }
  std::vector<std::wstring>& SearchDirectories() { return m_searchDirs; }
  const std::vector<std::wstring>& GetAlignmentLines() const { return m_alignmentLines; }
  bool IsLoaded() const { return m_loaded != 0; }

  // The writer's backup name of a layout file for a local time:
  // "Options.ini" -> "Options_Sun_Dec_20_13_21_35_2026.ini".
  static std::wstring BackupNameFor(const std::wstring& layoutPath, const SYSTEMTIME& time);
  // True (encoding "UNICODE") when the file starts with a UTF-16 mark.
  static bool DetectUnicodeFile(const wchar_t* path, std::wstring* encodingOut);

  // Bounds of the format.
  static constexpr size_t kDialogValue = 260, kControlValue = 2048, kAlignmentValue = 256;
  static constexpr size_t kSectionName = 127, kRectValue = 255, kButtonText = 511;
  static constexpr size_t kSectionList = 5120, kAlignmentSectionList = 4096;

 protected:
  void CreateControls(COVIniFileReader* reader, BYTE fromGeneral);
  void ApplyDialogTemplate();
  void ApplyCloseButton(IOVDesignerDialogHost* host, COVControlTemplateCacheEntry* file);
  // The [dialog] position as a window rectangle (turned from a client
  // rectangle with OVBDD_FLAG_USE_DIALOG_CLIENT_POSITION); empty when the
  // position is.
  RECT WindowRectOfPosition(HWND hwnd) const;
  void CollectAlignmentLines(COVIniFileReader* reader);
  IOVDesignerDialogHost* Host() const;
  std::wstring LayoutFolder() const;

  std::vector<COVDesignerRegistryEntry> m_registry;
  std::vector<COVDesignerControlEntry> m_controls;
  COVTemplateFilePtr m_controlTemplates;
  COVTemplateFilePtr m_dialogControlTemplates;
  std::wstring m_layoutPath;
  std::unique_ptr<COVLayoutManager> m_layout;
  CWnd* m_dialog = nullptr;
  int m_loaded = 0;
  DWORD m_flags = 0;
  COVDesignerDialogInfo m_info;
  std::vector<std::wstring> m_alignmentLines;
  std::vector<std::wstring> m_searchDirs;
};

// The parsing of one dialog-layout text without windows (the section
// kinds, the control entries with their validity, the alignment rules),
// for the fuzz driver and tools.
struct COVLayoutFileSummary {
  COVDesignerDialogInfo dialog;
  std::vector<COVDesignerControlEntry> controls;
  std::vector<std::vector<std::wstring>> alignments;  // per set: the values in order
};
bool ParseDialogLayout(COVIniFileReader* reader, COVLayoutFileSummary* out);
// Reads what a dialog made from this layout file needs first into the
// shared caches, ahead of the dialog and from any thread: the layout file,
// its control-template files, the pictures of its dialog template and the
// fonts of its controls' templates. The answer keeps them until it goes;
// null when the layout file cannot be read. `searchDirs` must be the ones
// the dialog's designer will have (a template file is listed once, with
// the search folders of whoever opened it first).
std::shared_ptr<void> PrefetchDialogLayout(const wchar_t* directory, const wchar_t* fileName,
                                           const std::vector<std::wstring>& searchDirs);
// Section kinds: "dialog" (without case), "ALIGNMENTn" with n > 0 (with case).
bool IsDialogSectionName(const std::wstring& name);
int AlignmentSectionNumber(const std::wstring& name);  // 0 when not one
