#pragma once
// The disc kinds of the burning view and the skinned combo box that offers
// them: "Audio-CD" (74 minutes), "Daten-CD" (650 MiB), "DVD", "DVD (DL)"
// and "Blu-ray", each with its capacity.

#include <vector>

#include "foundation/OvString.h"
#include "skin/controls/ComboBox.h"

class CMediaOptical {
 public:
  enum : int { eNone = 0, eAudioCD = 1, eDataCD = 2, eDVD = 3, eDVDDL = 4, eBluRay = 5 };

  explicit CMediaOptical(int kind = eNone) : m_nKind(kind) {}
  virtual ~CMediaOptical() = default;

  int GetKind() const { return m_nKind; }
  void SetKind(int kind) { m_nKind = kind; }
  // Empty for a kind outside the table.
  OvOSAL::OvString GetName() const;
  LONGLONG GetCapacityBytes() const;
  int GetCapacitySeconds() const;

 private:
  int m_nKind;
};

class CComboBoxMedia : public COV_ComboBox {
 public:
  CComboBoxMedia();
  ~CComboBoxMedia() override;

  // The five kinds in order, their index as item data; the first selected.
  void Fill();
  // The selected kind; false (nothing copied) without a selection or for
  // item data beyond the kinds.
  bool GetSelectedMedia(CMediaOptical& media);

  const std::vector<CMediaOptical>& GetMedia() const { return m_media; }

 private:
  std::vector<CMediaOptical> m_media;
};
