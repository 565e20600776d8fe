#pragma once
// CItem: one entry of a playlist document, the file, tag and volume parts
// joined with the play length, the location and an identifier text.

#include "foundation/OvURL.h"
#include "media/detail/ItemBase.h"

namespace OvPlaylist {

class CItem : public CItemBase, public CItemBaseContent, public CItemBaseVolume {
 public:
  enum : BYTE { eRegionPresent = 0x01, eRegionValue = 0x02 };

  CItem() = default;
  CItem(const CItem& other) = default;
  CItem& operator=(const CItem& other) = default;
  ~CItem() override = default;

  // Every part, the length, the location, the id and the region bits.
  void Assign(const CItem& other) { *this = other; }
  // Empties the id, the location, the region bits and the tag part; the
  // file part, the volume part and the length stay.
  void Clear();

  LONGLONG GetLength() const { return m_nLength; }
  void SetLength(LONGLONG length) { m_nLength = length; }
  const OvOSAL::OvURL& GetLocation() const { return m_Location; }
  void SetLocation(const OvOSAL::OvURL& location) { m_Location = location; }
  const OvOSAL::OvString& GetId() const { return m_sId; }
  void SetId(const OvOSAL::OvString& id) { m_sId = id; }
  // "%d" of a non-zero number; 0 leaves the id as it is.
  void SetIdNumber(int number);

  bool HasRegion() const { return (m_bRegionFlags & eRegionPresent) != 0; }
  bool GetRegion() const { return (m_bRegionFlags & eRegionValue) != 0; }
  void SetRegion(bool region);
  BYTE GetRegionFlags() const { return m_bRegionFlags; }

 private:
  LONGLONG m_nLength = 0;
  OvOSAL::OvURL m_Location;
  OvOSAL::OvString m_sId;
  BYTE m_bRegionFlags = 0;
};

}  // namespace OvPlaylist
