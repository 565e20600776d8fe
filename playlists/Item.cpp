/*
 * Resets an entry, turns a number into its id text and packs an optional yes/no region into flag
 * bits.
 */
#include "playlists/Item.h"

namespace OvPlaylist {

void CItem::Clear() {
  m_sId.Empty();
  m_Location = OvOSAL::OvURL();
  m_bRegionFlags = 0;
  CItemBaseContent::Clear();
}

void CItem::SetIdNumber(int number) {
  if (number == 0) return;
  m_sId.Format(L"%d", number);
}

void CItem::SetRegion(bool region) {
  m_bRegionFlags = static_cast<BYTE>(eRegionPresent | (region ? eRegionValue : 0));
}

}  // namespace OvPlaylist
