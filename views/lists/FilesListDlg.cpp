/*
 * Puts the file list into the dialog when the layout designer meets a control it does not know.
 * The nested listener filters the designer's notices by the list's name and passes creation and
 * destruction on to the dialog, which keeps one counted reference. Settings are loaded after a
 * successful Create and stored by DestroyFileList, whereas the destructor only releases the list.
 */
#include "views/lists/FilesListDlg.h"

#include <atomic>

#include "skin/drawing/DialogDesigner.h"
#include "views/lists/FilesListbox.h"

namespace {
std::atomic<CFilesListDlg::ListFactory> g_factory{nullptr};
}  // namespace

class CFilesListDlg::CDesignerAnswers : public COV_BeautyDialogDesignerListener {
 public:
  explicit CDesignerAnswers(CFilesListDlg& owner) : m_owner(owner) {}
  void OnCreateUnknownControl(COV_Sender*, const std::wstring& name, const RECT& rect, BYTE, CWnd** window) override {
    if (name != kListName) return;
    CWnd* made = m_owner.CreateFileList(rect);
    if (window != nullptr && made != nullptr) *window = made;
  }
  void OnApplyUnknownControl(COV_Sender*, UnknownControlRecord* record, COVIniFileReader*) override {
    if (record == nullptr || record->name != kListName || m_owner.m_pFileList == nullptr) return;
    if (record->hwnd != nullptr) *record->hwnd = m_owner.m_pFileList->GetSafeHwnd();
  }
  void OnDestroyUnknownControl(COV_Sender*, const std::wstring& name, const RECT&, BYTE) override {
    if (name == kListName) m_owner.DestroyFileList();
  }

 private:
  CFilesListDlg& m_owner;
};

CFilesListDlg::CFilesListDlg(CWnd* parent)
    : CJorvoDlg(IDD, parent), m_pAnswers(std::make_unique<CDesignerAnswers>(*this)) {
  COV_BeautyDialogDesigner::AddListener(m_pAnswers.get(),
                                        OVBDD_N_CREATE_UNKNOWN | OVBDD_N_APPLY_UNKNOWN | OVBDD_N_DESTROY_UNKNOWN);
}

CFilesListDlg::~CFilesListDlg() {
  // The designer was given a plain pointer to the answers object, which refers back to this
  // dialog, so it is taken off before either goes.
  COV_BeautyDialogDesigner::RemoveListener(m_pAnswers.get());
  // The list goes before the dialog base.
  if (m_pFileList != nullptr) {
    CFilesListbox* list = m_pFileList;
    m_pFileList = nullptr;
    list->Release();
  }
}

void CFilesListDlg::SetListFactory(ListFactory factory) { g_factory.store(factory); }

CWnd* CFilesListDlg::CreateFileList(const RECT& rect) {
  if (m_pFileList != nullptr) {
    CFilesListbox* earlier = m_pFileList;
    // The member is cleared before the release, so that code running while the list goes down
    // finds no list here.
    m_pFileList = nullptr;
    earlier->Release();
  }
  ListFactory factory = g_factory.load();
  CFilesListbox* list = factory != nullptr ? factory() : nullptr;
  if (list == nullptr) return nullptr;
  // Create answers 0 on success; after a failure the factory's one reference is given back and the
  // member stays null.
  if (list->Create(this, kListId, rect.left, rect.top, rect.right, rect.bottom) != 0) {
    list->Release();
    return nullptr;
  }
  m_pFileList = list;
  list->LoadListSettings();
  const COLORREF background = CJorvoBaseListbox::GetMainListBackground();
  // The value -1 stands for no colour set and leaves the list its own background.
  if (background != static_cast<COLORREF>(-1)) list->SetBackColor(background);
  return list;
}

void CFilesListDlg::DestroyFileList() {
  if (m_pFileList == nullptr) return;
  CFilesListbox* list = m_pFileList;
  m_pFileList = nullptr;
  list->SaveListSettings();
  list->Release();  // the last reference takes the window with it
}

void CFilesListDlg::CreateNewFolder() {
  if (m_pFileList != nullptr) m_pFileList->OnCommand(ID_FILES_NEW_FOLDER);
}
