#include "webradio/WebRadioExplorerListbox.h"

#include <algorithm>
#include <cwchar>

#include "platform/win32/base/Text.h"
#include "skin/treelist/TreeListView.h"
#include "webradio/StationManager.h"

namespace {

constexpr const wchar_t* kSettingsSection = L"WEBRADIOLISTVIEW";

bool Same(const GUID& a, const GUID& b) {
  return CStationManager::GuidToText(a) == CStationManager::GuidToText(b);
}

bool CopyColumn(const std::wstring& text, wchar_t* buffer, int size) {
  if (buffer == nullptr || size <= 0) return false;
  const size_t n = std::min(text.size(), static_cast<size_t>(size - 1));
  std::copy(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(n), buffer);
  buffer[n] = 0;
  return !text.empty();
}

}  // namespace

CWebRadioExplorerListboxItem::CWebRadioExplorerListboxItem(const CRadioDef& definition) : m_def(definition) {
  SetText(m_def.name.c_str());
}

bool CWebRadioExplorerListboxItem::GetColumnText(int kind, wchar_t* buffer, int size) {
  switch (kind) {
    case eColName:
      return CopyColumn(m_def.name, buffer, size);
    case eColFormat:
      return CopyColumn(IsFolder() ? std::wstring(L"Ordner") : m_def.format, buffer, size);
    case eColAddress:
      return CopyColumn(IsFolder() ? std::wstring() : sonvera::win32::Utf8ToWide(m_def.address), buffer, size);
    default:
      return CopyColumn(std::wstring(), buffer, size);
  }
}

bool CWebRadioExplorerListboxItem::GetTextColor(COLORREF* color) {
  if (IsFolder() || !m_def.inactive) return CMVJorvoItem::GetTextColor(color);
  if (color != nullptr) *color = kInactiveColor;
  return true;
}

CWebRadioExplorerListbox::~CWebRadioExplorerListbox() = default;

void CWebRadioExplorerListbox::LoadListSettings(const wchar_t*, const wchar_t* prefix) {
  CJorvoBaseListbox::LoadListSettings(kSettingsSection, prefix);
}

void CWebRadioExplorerListbox::SaveListSettings(const wchar_t*, const wchar_t* prefix) {
  CJorvoBaseListbox::SaveListSettings(kSettingsSection, prefix);
}

int CWebRadioExplorerListbox::Create(CWnd* parent, int id, int left, int top, int right, int bottom) {
  const int result = CJorvoBaseListbox::Create(parent, id, left, top, right, bottom);
  if (result != 0) return result;
  LoadListSettings();
  SetViewMode(eModeDetails);
  struct Column {
    int kind;
    int width;
    const wchar_t* text;
  };
  // Narrow enough for the tab area beside the playlist pane.
  static const Column kColumns[] = {{CWebRadioExplorerListboxItem::eColName, 200, L"Sender"},
                                    {CWebRadioExplorerListboxItem::eColFormat, 60, L"Format"},
                                    {CWebRadioExplorerListboxItem::eColAddress, 150, L"Adresse"}};
  if (COV_OVTLCView* view = GetView()) {
    for (const Column& c : kColumns) {
      // The list settings may have brought the column back already.
      bool present = false;
      for (int at = 0; at < view->GetHeaderItemCount() && !present; ++at) {
        HDITEMW column{};
        column.mask = HDI_LPARAM;
        present = view->GetHeaderItem(at, &column) && static_cast<int>(column.lParam) == c.kind;
      }
      if (present) continue;
      wchar_t text[64] = {};
      wcsncpy(text, c.text, 63);
      HDITEMW column{};
      column.mask = HDI_LPARAM | HDI_WIDTH | HDI_TEXT;
      column.cxy = c.width;
      column.pszText = text;
      column.cchTextMax = 64;
      column.lParam = c.kind;
      view->InsertColumn(view->GetHeaderItemCount(), &column);
    }
  }
  ShowRootFolder();
  return 0;
}

bool CWebRadioExplorerListbox::PassesFilter(const CRadioDef& entry, const CWebRadioOptions& options) {
  if (entry.kind == CRadioDef::eKindFolder) return true;
  if (entry.inactive && !options.DeadStations) return false;
  const int rate = entry.bitRate > 1000 ? entry.bitRate / 1000 : entry.bitRate;
  if (options.MinimumRate > 0 && rate < options.MinimumRate) return false;
  if (options.MaximumRate > 0 && rate > options.MaximumRate) return false;
  if (!options.RadioFormatList.IsEmpty() && !options.RadioFormatList.Contains(entry.kind)) return false;
  return true;
}

void CWebRadioExplorerListbox::Fill(const GUID& focus) {
  DeleteAllItems();
  CWebRadioExplorerListboxItem* chosen = nullptr;
  CStationManager* manager = CStationManager::GetInstance();
  const CWebRadioOptions options = manager->GetOptions();
  for (const CRadioDef& entry : manager->GetEntries(m_folder)) {
    if (!PassesFilter(entry, options)) continue;
    auto* item = new CWebRadioExplorerListboxItem(entry);
    if (!AddItem(item)) {
      item->Release();
      continue;
    }
    if (!CStationManager::IsNullGuid(focus) && Same(entry.guid, focus)) chosen = item;
  }
  if (chosen != nullptr) {
    SelectItem(chosen, true, false);
    SetCurrentItem(chosen);
    if (GetView() != nullptr) GetView()->EnsureItemVisible(chosen);
  }
}

void CWebRadioExplorerListbox::ShowFolder(const GUID& folder) {
  CRadioDef entry;
  const bool isFolder = CStationManager::IsNullGuid(folder) ||
                        (CStationManager::GetInstance()->FindEntry(folder, &entry) && entry.kind == CRadioDef::eKindFolder);
  m_folder = isFolder ? folder : GUID{};
  Fill(GUID{});
  const GUID shown = m_folder;
  for (IWebRadioExplorerListbox* listener : std::vector<IWebRadioExplorerListbox*>(m_listeners))
    listener->OnFolderShown(shown);
}

void CWebRadioExplorerListbox::ShowFolderOrRoot(const GUID& folder) { ShowFolder(folder); }

void CWebRadioExplorerListbox::Refresh() {
  CWebRadioExplorerListboxItem* focused = GetFocusedEntry();
  const GUID keep = focused != nullptr ? focused->GetDefinition().guid : GUID{};
  CRadioDef entry;
  if (!CStationManager::IsNullGuid(m_folder) && !CStationManager::GetInstance()->FindEntry(m_folder, &entry)) {
    ShowRootFolder();
    return;
  }
  Fill(keep);
  if (GetSafeHwnd() != nullptr) Invalidate(FALSE);
}

bool CWebRadioExplorerListbox::FolderUp() {
  if (CStationManager::IsNullGuid(m_folder)) return false;
  CRadioDef folder;
  const GUID from = m_folder;
  const GUID parent = CStationManager::GetInstance()->FindEntry(m_folder, &folder) ? folder.parent : GUID{};
  ShowFolder(parent);
  if (CWebRadioExplorerListboxItem* row = FindRow(from)) {
    SelectAll(false);
    SelectItem(row, true, false);
    SetCurrentItem(row);
  }
  return true;
}

CWebRadioExplorerListboxItem* CWebRadioExplorerListbox::FindRow(const GUID& guid) {
  for (COV_OVTLCViewItem* c = GetChildItem(nullptr); c != nullptr; c = GetNextSiblingItem(c)) {
    auto* row = dynamic_cast<CWebRadioExplorerListboxItem*>(c);
    if (row != nullptr && Same(row->GetDefinition().guid, guid)) return row;
  }
  return nullptr;
}

bool CWebRadioExplorerListbox::SelectStation(const GUID& station) {
  CRadioDef entry;
  if (!CStationManager::GetInstance()->FindEntry(station, &entry)) return false;
  return SelectStationInFolder(station, entry.parent);
}

bool CWebRadioExplorerListbox::SelectStationInFolder(const GUID& station, const GUID& folder) {
  CRadioDef entry;
  if (!CStationManager::GetInstance()->FindEntry(station, &entry) || !Same(entry.parent, folder)) return false;
  ShowFolder(folder);
  CWebRadioExplorerListboxItem* row = FindRow(station);
  if (row == nullptr) return false;
  SelectAll(false);
  SelectItem(row, true, false);
  SetCurrentItem(row);
  if (GetView() != nullptr) GetView()->EnsureItemVisible(row);
  return true;
}

bool CWebRadioExplorerListbox::SelectStationByName(const wchar_t* name) {
  if (name == nullptr) return false;
  CRadioDef found;
  if (!CStationManager::GetInstance()->FindStation(name, GUID{}, &found)) return false;
  return SelectStation(found.guid);
}

CWebRadioExplorerListboxItem* CWebRadioExplorerListbox::GetFocusedEntry() {
  if (auto* current = dynamic_cast<CWebRadioExplorerListboxItem*>(GetCurrentItem())) return current;
  return dynamic_cast<CWebRadioExplorerListboxItem*>(GetFirstSelectedItem());
}

std::vector<CWebRadioExplorerListboxItem*> CWebRadioExplorerListbox::GetSelectedEntries() {
  std::vector<CWebRadioExplorerListboxItem*> rows;
  for (COV_OVTLCViewItem* c = GetFirstSelectedItem(); c != nullptr; c = GetNextSelectedItem(c))
    if (auto* row = dynamic_cast<CWebRadioExplorerListboxItem*>(c)) rows.push_back(row);
  return rows;
}

bool CWebRadioExplorerListbox::IsFavouritesFolder(const GUID& guid) {
  return CStationManager::GetInstance()->IsInFavourites(guid);
}

int CWebRadioExplorerListbox::DeleteSelectedStations() {
  std::vector<GUID> guids;
  for (CWebRadioExplorerListboxItem* row : GetSelectedEntries()) guids.push_back(row->GetDefinition().guid);
  if (guids.empty()) return 0;
  const int deleted = CStationManager::GetInstance()->DeleteEntries(guids);
  Refresh();
  return deleted;
}

bool CWebRadioExplorerListbox::AddToFavourites() {
  CWebRadioExplorerListboxItem* row = GetFocusedEntry();
  if (row == nullptr || row->IsFolder()) return false;
  CRadioDef copy = row->GetDefinition();
  copy.link = copy.guid;
  copy.guid = CStationManager::NewGuid();
  copy.parent = CStationManager::FavouritesFolder();
  return CStationManager::GetInstance()->AddEntry(copy);
}

void CWebRadioExplorerListbox::AddListboxListener(IWebRadioExplorerListbox* listener) {
  if (listener != nullptr && std::find(m_listeners.begin(), m_listeners.end(), listener) == m_listeners.end())
    m_listeners.push_back(listener);
}

void CWebRadioExplorerListbox::RemoveListboxListener(IWebRadioExplorerListbox* listener) {
  m_listeners.erase(std::remove(m_listeners.begin(), m_listeners.end(), listener), m_listeners.end());
}

void CWebRadioExplorerListbox::OnItemDblClick(COV_OVTLCViewItem* item, POINT point) {
  auto* row = dynamic_cast<CWebRadioExplorerListboxItem*>(item);
  if (row != nullptr && row->IsFolder()) {
    ShowFolder(row->GetDefinition().guid);
    return;
  }
  CJorvoBaseListbox::OnItemDblClick(item, point);
}

bool CWebRadioExplorerListbox::NewFolder() {
  CStationManager* manager = CStationManager::GetInstance();
  std::vector<CRadioDef> siblings = manager->GetEntries(m_folder);
  std::wstring name = L"Neuer Ordner";
  for (int n = 2; std::any_of(siblings.begin(), siblings.end(), [&](const CRadioDef& e) { return e.name == name; });
       ++n)
    name = L"Neuer Ordner (" + std::to_wstring(n) + L")";
  CRadioDef folder;
  folder.guid = CStationManager::NewGuid();
  folder.kind = CRadioDef::eKindFolder;
  folder.parent = m_folder;
  folder.name = name;
  if (!manager->AddEntry(folder)) return false;
  Fill(folder.guid);
  return true;
}

COvDataSource* CWebRadioExplorerListbox::MakeDragSource() {
  std::vector<CWebRadioExplorerListboxItem*> rows;
  for (CWebRadioExplorerListboxItem* row : GetSelectedEntries())
    if (!row->IsFolder()) rows.push_back(row);
  if (rows.empty()) return nullptr;
  auto* source = new COvDataSource(this, L"Sender");
  int index = 0;
  for (CWebRadioExplorerListboxItem* row : rows)
    source->AddObjectElement(new CRadioDef(row->GetDefinition()), row->GetDefinition().name, index++);
  source->SetPreferredDropEffect(DROPEFFECT_LINK);
  source->CacheFormats();
  return source;
}

namespace {

// The drag's data object: renders the live source's formats on demand and
// keeps the source alive as long as the drag holds it.
class CStationDragData : public COvDataObject_Jorvo {
 public:
  explicit CStationDragData(COvDataSource* source) : m_pSource(source) {
    IEnumFORMATETC* formats = nullptr;
    if (SUCCEEDED(m_pSource->GetInterface()->EnumFormatEtc(DATADIR_GET, &formats)) && formats != nullptr) {
      FORMATETC format{};
      while (formats->Next(1, &format, nullptr) == S_OK) DelayRenderData(format.cfFormat, &format);
      formats->Release();
    }
  }
  ~CStationDragData() override { m_pSource->ExternalRelease(); }
  BOOL OnRenderData(LPFORMATETC format, LPSTGMEDIUM medium) override {
    return SUCCEEDED(m_pSource->GetInterface()->GetData(format, medium)) ? TRUE : FALSE;
  }

 private:
  COvDataSource* m_pSource;
};

}  // namespace

bool CWebRadioExplorerListbox::GetDragDataObject(COvDataObject_Jorvo** data, int) {
  if (data == nullptr) return false;
  *data = nullptr;
  COvDataSource* source = MakeDragSource();
  if (source == nullptr) return false;
  *data = new CStationDragData(source);
  return true;
}
