#include "appgui/JorvoDropContainer.h"

#include <algorithm>

#include "appgui/MVJorvoItem.h"

namespace {
CMVJorvoItem* AsPlayerItem(COV_OVTLCViewItem* item) { return dynamic_cast<CMVJorvoItem*>(item); }
}  // namespace

CJorvoDropContainer::CJorvoDropContainer(const TLCDRAGINFO* record, COV_OVTLCBaseListbox* listbox)
    : COV_OVTLCDropContainer(record, listbox) {
  // The base collected the selection; the player items among it are held.
  for (COV_OVTLCViewItem* item : m_items)
    if (CMVJorvoItem* player = AsPlayerItem(item)) player->AddRef();
  m_index = -1;
}

CJorvoDropContainer::~CJorvoDropContainer() {
  std::vector<COV_OVTLCViewItem*> items;
  items.swap(m_items);
  // The last reference deletes an item that left its list meanwhile.
  for (COV_OVTLCViewItem* item : items)
    if (CMVJorvoItem* player = AsPlayerItem(item)) player->Release();
}

void CJorvoDropContainer::RemoveItem(COV_OVTLCViewItem* item) {
  if (item == nullptr) return;
  const auto held = static_cast<size_t>(std::count(m_items.begin(), m_items.end(), item));
  if (held == 0) return;
  // Out of the array first: the release may delete the item.
  COV_OVTLCDropContainer::RemoveItem(item);
  if (CMVJorvoItem* player = AsPlayerItem(item))
    for (size_t i = 0; i < held; ++i) player->Release();
}
