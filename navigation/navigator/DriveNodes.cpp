/*
 * Implements the optical drive nodes and the burn-list node of the navigator's device section.
 * Drops on either kind of node run through the same two static functions, which collect the files
 * and append them to the list that the shared BurnList() source returns. The burn-list node
 * registers itself as a view of that list, so insertions, removals and resets come back as
 * notifications that end in a new count in its text. Eject, import and refresh on a drive are
 * passed to the section, and do nothing without one.
 */
#include "navigation/navigator/DriveNodes.h"

#include <iterator>
#include <mutex>

#include "appgui/OvDragDrop.h"
#include "media/FileInfo.h"
#include "media/FileInfoArray.h"
#include "media/PlaylistSource.h"
#include "media/detail/OrvelFM.h"
#include "navigation/navigator/detail/DroppedFiles.h"
#include "navigation/tabs/TabViewPlaylistDB.h"
#include "playback/SetupPlaylist.h"
#include "platform/win32/resources/StringTable.h"
#include "skin/controls/Menu.h"

namespace {
constexpr UINT kBurnListTextId = 10262;
constexpr UINT kAddedToBurnListId = 17069;

const sonvera::win32::StringResource kStrings[] = {
    {kAddedToBurnListId, L"Ihre Titel wurden in die Brennliste aufgenommen.\nKlicken Sie auf \"Brenner\", um die "
                         L"Liste zu öffnen und zu brennen."},
};

using navigator_detail::CollectDroppedFiles;

bool HasClass(CFileInfoArray& records, int mediaClass) { return navigator_detail::HasMediaClass(records, mediaClass); }
}  // namespace

// Clears the effect first, so each failure path leaves the drop refused. One audio file or one
// playlist is enough, whatever else is in the selection; 1 is DROPEFFECT_COPY.
HRESULT CNavigatorTreeKelmoNode::QueryBurnDrop(IDataObject* data, DWORD& effect) {
  effect = 0;
  CFileInfoArray records;
  if (!CollectDroppedFiles(data, records)) return E_FAIL;
  if (!HasClass(records, 1) && !HasClass(records, 4)) return E_FAIL;
  effect = 1;
  return S_OK;
}

HRESULT CNavigatorTreeKelmoNode::DropOnBurnList(IDataObject* data) {
  CFileInfoArray records;
  if (!CollectDroppedFiles(data, records)) return E_FAIL;
  // The source is tested before it is called, because calling an empty std::function throws.
  ISetupPlaylist* list = BurnList() ? BurnList()() : nullptr;
  if (list == nullptr || !list->AppendFiles(records, 64)) return E_FAIL;
  return S_OK;
}

void CNavigatorTreeKelmoNode::OnBurnAudioCd() {
  // The cast also covers a missing list: null stays null, and the command then does nothing.
  auto* list = dynamic_cast<CSetupPlaylist*>(BurnList() ? BurnList()() : nullptr);
  if (list != nullptr) BurnPlaylist(*list, kBurnSourceAudioCdCommand, false);
}

void CNavigatorTreeKelmoNode::OnClearBurnList() {
  if (auto* list = dynamic_cast<CSetupPlaylist*>(BurnList() ? BurnList()() : nullptr)) list->Clear();
}

HRESULT CNavigatorTreeKelmoNode::QueryDrop(IDataObject* data, POINT, DWORD, DWORD& effect) {
  return QueryBurnDrop(data, effect);
}

HRESULT CNavigatorTreeKelmoNode::Drop(IDataObject* data, POINT) { return DropOnBurnList(data); }

HRESULT CNavigatorTreeCDNode::QueryDrop(IDataObject* data, POINT, DWORD, DWORD& effect) {
  return CNavigatorTreeKelmoNode::QueryBurnDrop(data, effect);
}

HRESULT CNavigatorTreeCDNode::Drop(IDataObject* data, POINT) {
  const HRESULT result = CNavigatorTreeKelmoNode::DropOnBurnList(data);
  static std::once_flag once;
  // Has to run before the LoadString below, which reads the text by this id; once per process is
  // enough.
  std::call_once(once, [] { sonvera::win32::RegisterMissingStrings(nullptr, std::data(kStrings), std::size(kStrings)); });
  CString text;
  text.LoadString(kAddedToBurnListId);
  if (CNavigatorTreeDeviceToplevelNode::UserMessage()) CNavigatorTreeDeviceToplevelNode::UserMessage()(text);
  return result;
}

CNavigatorTreeCDNode::CNavigatorTreeCDNode(CNavigatorTreeDeviceToplevelNode* section, const wchar_t* root)
    : CNavigatorTreeDeviceNode(1635, section, root) {}

void CNavigatorTreeCDNode::PrepareMenu(COV_Menu* menu) {
  CNavigatorTreeDeviceNode::PrepareMenu(menu);
  // Comes after the base class has prepared the menu, and goes by command id, so the item's
  // position doesn't matter.
  if (menu != nullptr) menu->RemoveItem(eCmdExplore, MF_BYCOMMAND);
}

void CNavigatorTreeCDNode::OnEject() {
  m_ejected = m_pSection != nullptr && m_pSection->EjectDrive(m_path);
}

void CNavigatorTreeCDNode::OnImport() {
  if (m_pSection != nullptr) m_pSection->ImportCd(m_path);
}

void CNavigatorTreeCDNode::OnRefresh() {
  if (m_pSection != nullptr) m_pSection->RefreshDrive(m_path, this);
}

CNavigatorTreeKelmoNode::CNavigatorTreeKelmoNode(CNavigatorTreeDeviceToplevelNode* section)
    : CNavigatorTreeDeviceNode(1636, section, L"") {
  SetOrderIndex(0);  // before the drives, which count from 1
  UpdateFill();
}

// Ends the view registration, so the list can't notify a destroyed node.
CNavigatorTreeKelmoNode::~CNavigatorTreeKelmoNode() { Observe(nullptr); }

// Moves the registration and the counted reference together. The member is cleared before
// RemoveView, and Release comes last so the list outlives that call. If AddView refuses, no
// reference is taken and the member stays null, so the next UpdateFill tries again.
void CNavigatorTreeKelmoNode::Observe(ISetupPlaylist* list) {
  if (list == m_pObserved) return;
  if (m_pObserved != nullptr) {
    ISetupPlaylist* old = m_pObserved;
    m_pObserved = nullptr;
    old->RemoveView(this);
    old->Release();
  }
  if (list != nullptr && list->AddView(this)) {
    list->AddRef();
    m_pObserved = list;
  }
}

void CNavigatorTreeKelmoNode::FillChanged() {
  if (m_pSection != nullptr)
    m_pSection->BurnListChanged();
  else
    UpdateFill();
}

void CNavigatorTreeKelmoNode::OnEntryInserted(const CPlaylistEntryUseHolder&, int) { FillChanged(); }
void CNavigatorTreeKelmoNode::OnEntryRemoved(int, int, int) { FillChanged(); }
void CNavigatorTreeKelmoNode::OnPlaylistReset(ISetupPlaylist*) { FillChanged(); }
void CNavigatorTreeKelmoNode::OnCurrentEntryChanged(int) { FillChanged(); }

// One source for all nodes, returned by reference so that it can be assigned; created on first
// use.
CNavigatorTreeKelmoNode::BurnListSource& CNavigatorTreeKelmoNode::BurnList() {
  static BurnListSource source;
  return source;
}

bool CNavigatorTreeKelmoNode::UpdateFill() {
  ISetupPlaylist* list = BurnList() ? BurnList()() : nullptr;
  // Precedes the comparison, so a replaced list is followed even when its count equals the old
  // one.
  Observe(list);
  const int fill = list != nullptr ? list->GetEntryCount() : 0;
  // m_fill starts at -1, so the constructor's call sets the text even for an empty list. Going
  // from 0 to 3 titles appends " (3)"; back at 0 the brackets vanish.
  if (fill == m_fill) return false;
  m_fill = fill;
  CString text;
  text.LoadString(kBurnListTextId);
  if (fill > 0) text.AppendFormat(L" (%d)", fill);
  SetText(text);
  return true;
}
