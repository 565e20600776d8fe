/*
 * Offers the disc kinds in a combo box, with name and capacity from one constant table. Row finds
 * a kind's entry, and an unknown kind yields an empty name and zero capacities. Fill keeps one
 * object per kind and stores its vector index as item data, which GetSelectedMedia uses to find
 * the chosen object.
 */
#include "appgui/ComboBoxMedia.h"

#include "appgui/detail/AppGuiStrings.h"

namespace {

struct MediaRow {
  int kind;
  unsigned nameId;
  LONGLONG bytes;
  int seconds;
};

// Each row sets one capacity and leaves the other 0: seconds for audio (4440 = 74 * 60), bytes for
// the rest (681574400 = 650 * 1048576).
const MediaRow kMedia[] = {
    {CMediaOptical::eAudioCD, appgui_detail::eStrAudioCD, 0, 4440},
    {CMediaOptical::eDataCD, appgui_detail::eStrDataCD, 681574400LL, 0},
    {CMediaOptical::eDVD, appgui_detail::eStrDVD, 4700372992LL, 0},
    {CMediaOptical::eDVDDL, appgui_detail::eStrDVDDL, 8543666176LL, 0},
    {CMediaOptical::eBluRay, appgui_detail::eStrBluRay, 25025314816LL, 0},
};

const MediaRow* Row(int kind) {
  for (const MediaRow& row : kMedia)
    if (row.kind == kind) return &row;
  return nullptr;
}

}  // namespace

OvOSAL::OvString CMediaOptical::GetName() const {
  const MediaRow* row = Row(m_nKind);
  return row != nullptr ? appgui_detail::LoadAppGuiString(row->nameId) : OvOSAL::OvString();
}

LONGLONG CMediaOptical::GetCapacityBytes() const {
  const MediaRow* row = Row(m_nKind);
  return row != nullptr ? row->bytes : 0;
}

int CMediaOptical::GetCapacitySeconds() const {
  const MediaRow* row = Row(m_nKind);
  return row != nullptr ? row->seconds : 0;
}

CComboBoxMedia::CComboBoxMedia() = default;

CComboBoxMedia::~CComboBoxMedia() { m_media.clear(); }

void CComboBoxMedia::Fill() {
  m_media.clear();
  m_media.reserve(5);
  for (int kind = CMediaOptical::eAudioCD; kind <= CMediaOptical::eBluRay; ++kind) {
    m_media.emplace_back(kind);
    const OvOSAL::OvString name = m_media.back().GetName();
    const LRESULT item = SendMessage(CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(static_cast<const wchar_t*>(name)));
    if (item >= 0)
      SendMessage(CB_SETITEMDATA, static_cast<WPARAM>(item), static_cast<LPARAM>(m_media.size() - 1));
  }
  SetCurSel(0);
}

bool CComboBoxMedia::GetSelectedMedia(CMediaOptical& media) {
  const int selection = GetCurSel();
  const LRESULT data = selection >= 0 ? SendMessage(CB_GETITEMDATA, static_cast<WPARAM>(selection), 0) : 0;
  const size_t index = static_cast<size_t>(data);
  if (data < 0 || index >= m_media.size()) return false;
  // Without a selection data is 0, which passes the test above as index 0; this check keeps the
  // first kind from being returned.
  if (selection < 0) return false;
  media = m_media[index];
  return true;
}
