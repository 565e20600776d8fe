/*
 * Puts a program list box behind the interface through which the playlist object reads a list. The
 * calls go straight to the list box, and its view items are narrowed to CMVJorvoItem on the way
 * out. The stepping getters and those for the first and last item search on until the cast
 * succeeds, while the selection getters check a single item. Without a list box the queries answer
 * null, 0 or false, and marking does nothing.
 */
#include "mainwindow/GUIPlaylistListbox.h"

#include "appgui/JorvoBaseListbox.h"
#include "appgui/JorvoOVTLCView.h"
#include "appgui/MVJorvoItem.h"
#include "media/FileInfo.h"

CGUIPlaylistListbox::CGUIPlaylistListbox(CJorvoBaseListbox* listbox, int listId)
    : m_pListbox(listbox), m_nListId(listId) {
  if (m_pListbox) m_pListbox->AddRef();
}

CGUIPlaylistListbox::~CGUIPlaylistListbox() {
  if (m_pListbox) m_pListbox->Release();
}

LONG CGUIPlaylistListbox::AddRef() { return ++m_nRefs; }

// The count is copied first because no member may be read once the object has deleted itself.
LONG CGUIPlaylistListbox::Release() {
  const LONG left = --m_nRefs;
  if (left == 0) delete this;
  return left;
}

// The caller's step sets the direction, so one loop serves both orders, forwards and backwards.
// With items foreign, foreign, own it returns the third, and at the end of the list null.
template <typename Step>
CMVJorvoItem* CGUIPlaylistListbox::FirstFrom(COV_OVTLCViewItem* item, Step step) {
  for (; item; item = step(item))
    if (auto* own = dynamic_cast<CMVJorvoItem*>(item)) return own;
  return nullptr;
}

// A current item of another type gives null; no neighbour is taken in its place.
CMVJorvoItem* CGUIPlaylistListbox::GetCurrentItem() {
  return m_pListbox ? dynamic_cast<CMVJorvoItem*>(m_pListbox->GetCurrentItem()) : nullptr;
}

CMVJorvoItem* CGUIPlaylistListbox::GetFirstSelectedItem() {
  return m_pListbox ? dynamic_cast<CMVJorvoItem*>(m_pListbox->GetFirstSelectedItem()) : nullptr;
}

CMVJorvoItem* CGUIPlaylistListbox::GetTreeSelectedItem() {
  COV_OVTLCView* view = m_pListbox ? m_pListbox->GetView() : nullptr;
  return view ? dynamic_cast<CMVJorvoItem*>(view->GetFirstSelectedItem()) : nullptr;
}

CMVJorvoItem* CGUIPlaylistListbox::GetFirstItem() {
  if (!m_pListbox) return nullptr;
  return FirstFrom(m_pListbox->GetItemByIndex(0), [&](COV_OVTLCViewItem* i) { return m_pListbox->GetNextItem(i); });
}

CMVJorvoItem* CGUIPlaylistListbox::GetNextVisibleItem(CMVJorvoItem* item) {
  if (!m_pListbox || !item) return nullptr;
  auto step = [&](COV_OVTLCViewItem* i) { return m_pListbox->GetNextVisibleItem(i); };
  // Starting one step on keeps the item itself from being returned, which would hold a caller's
  // walk in place.
  return FirstFrom(step(item), step);
}

CMVJorvoItem* CGUIPlaylistListbox::GetPrevVisibleItem(CMVJorvoItem* item) {
  if (!m_pListbox || !item) return nullptr;
  auto step = [&](COV_OVTLCViewItem* i) { return m_pListbox->GetPrevVisibleItem(i); };
  return FirstFrom(step(item), step);
}

CMVJorvoItem* CGUIPlaylistListbox::GetNextItem(CMVJorvoItem* item) {
  if (!m_pListbox || !item) return nullptr;
  auto step = [&](COV_OVTLCViewItem* i) { return m_pListbox->GetNextItem(i); };
  return FirstFrom(step(item), step);
}

CMVJorvoItem* CGUIPlaylistListbox::GetPrevItem(CMVJorvoItem* item) {
  if (!m_pListbox || !item) return nullptr;
  auto step = [&](COV_OVTLCViewItem* i) { return m_pListbox->GetPrevItem(i); };
  return FirstFrom(step(item), step);
}

CMVJorvoItem* CGUIPlaylistListbox::GetLastVisibleItem() {
  if (!m_pListbox) return nullptr;
  // The search runs backwards, so foreign items at the end yield the last own item before them.
  return FirstFrom(m_pListbox->GetLastVisibleItem(),
                   [&](COV_OVTLCViewItem* i) { return m_pListbox->GetPrevVisibleItem(i); });
}

int CGUIPlaylistListbox::GetItemCount() { return m_pListbox ? m_pListbox->GetElementCount() : 0; }

bool CGUIPlaylistListbox::HasView() { return m_pListbox && m_pListbox->GetView(); }

DWORD CGUIPlaylistListbox::GetItemState(CMVJorvoItem* item) {
  COV_OVTLCView* view = m_pListbox ? m_pListbox->GetView() : nullptr;
  return view && item ? view->GetItemState(item) : 0;
}

bool CGUIPlaylistListbox::FileExists(CMVJorvoItem* item) {
  CFileInfo* record = item ? item->GetFileInfo() : nullptr;
  // The record keeps what it found (checked once per record).
  return record && record->Exists();
}

bool CGUIPlaylistListbox::IsPlayerView() { return m_pListbox && m_pListbox->GetJorvoView(); }

void CGUIPlaylistListbox::SetMarkedItem(CMVJorvoItem* item) {
  // A view that is not the list's own kind gives null here, and the mark is dropped.
  if (CJorvoOVTLCView* view = m_pListbox ? m_pListbox->GetJorvoView() : nullptr) view->SetMarkedItem(item);
}
