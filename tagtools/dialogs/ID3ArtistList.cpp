/*
 * Shows artist spellings as rows of a one-column list. AddArtist wraps a CID3Item in a counted row
 * and stamps it with the next number from m_nextOrder; CompareItems looks at nothing but those
 * stamps, so a sort gives back the order of the AddArtist calls. SetupColumns needs an existing
 * view and does nothing without one.
 */
#include "tagtools/dialogs/ID3ArtistList.h"

#include "media/FileInfo.h"
#include "platform/crt/Strings.h"
#include "platform/mfc/AfxWin.h"
#include "skin/treelist/TreeListCtrl.h"
#include "skin/treelist/TreeListView.h"
#include "tagtools/dialogs/TagListLook.h"
#include "tagtools/ArtistMatching.h"

CListArtistItem::CListArtistItem(CID3Item* artist, int order)
    : CMVJorvoItem(new CFileInfo()), m_pArtist(artist), m_order(order) {
  if (m_pArtist != nullptr) {
    // The reference is held for the row's lifetime and given back in the destructor; a null artist
    // gives a row without text.
    m_pArtist->AddRef();
    SetText(m_pArtist->GetName().c_str());
  }
}

CListArtistItem::~CListArtistItem() {
  if (m_pArtist != nullptr) m_pArtist->Release();
}

bool CListArtistItem::GetColumnText(int kind, wchar_t* buffer, int size) {
  if (buffer == nullptr || size <= 0) return false;
  // Ended before the checks below, so a refused column leaves an empty string and not old buffer
  // contents.
  buffer[0] = 0;
  if (kind != CID3ArtistList::kArtistColumn || m_pArtist == nullptr) return false;
  wcsncpy_s(buffer, size_t(size), m_pArtist->GetName().c_str(), _TRUNCATE);
  return buffer[0] != 0;
}

UINT CListArtistItem::GetColumnFormat(int kind) { return kind == CID3ArtistList::kArtistColumn ? 0x8000u : 2u; }

void CID3ArtistList::SetupColumns() {
  COV_OVTLCView* view = GetView();
  if (view == nullptr) return;
  // Kind -1 gets width 0 and kind 0 gets width 500; the three strings must list the columns in the
  // same order.
  view->SetColumns(L"-1,0", L"0,500", L"\"\",\"K\u00fcnstler\"");
  view->SetViewStyle(2);
  SetSortColumnById(-2, 0, 0);
  ApplyTagListLook(*this, *view);
}

int CID3ArtistList::CompareItems(COV_OVTLCViewItem* a, COV_OVTLCViewItem* b, int, bool) {
  auto* x = dynamic_cast<CListArtistItem*>(a);
  auto* y = dynamic_cast<CListArtistItem*>(b);
  if (x == nullptr || y == nullptr) return 0;
  return x->GetOrder() < y->GetOrder() ? -1 : x->GetOrder() > y->GetOrder() ? 1 : 0;
}

void CID3ArtistList::RunDefaultAction() {
  COV_OVTLCViewItem* item = GetCurrentItem();
  // Without a current row, the first selected one takes that role.
  if (item == nullptr) item = GetFirstSelectedItem();
  if (item != nullptr) SetCurrentItem(item);
}

void CID3ArtistList::OnItemDblClick(COV_OVTLCViewItem* item, POINT) {
  if (item != nullptr) SetCurrentItem(item);
}

CListArtistItem* CID3ArtistList::AddArtist(CID3Item* artist) {
  auto* item = new CListArtistItem(artist, m_nextOrder++);
  AddItem(item);
  return item;
}

std::vector<CListArtistItem*> CID3ArtistList::GetArtistItems() {
  std::vector<CListArtistItem*> items;
  for (COV_OVTLCViewItem* item = GetChildItem(nullptr); item != nullptr; item = GetNextSiblingItem(item))
    if (auto* artist = dynamic_cast<CListArtistItem*>(item)) items.push_back(artist);
  return items;
}

CListArtistItem* CID3ArtistList::GetFocusArtistItem() { return dynamic_cast<CListArtistItem*>(GetCurrentItem()); }

void CID3ArtistList::RemoveAllArtists() {
  DeleteAllItems();
  // The numbering restarts with the empty list, so the next group counts from 0 again.
  m_nextOrder = 0;
}
