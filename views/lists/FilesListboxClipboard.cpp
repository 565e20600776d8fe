#include "views/lists/FilesListboxClipboard.h"

#include <string>

#include "appgui/OvDragDrop.h"
#include "appgui/OvDropTarget.h"
#include "media/FileInfo.h"
#include "media/FileInfoArray.h"

namespace views_lists_detail {

namespace {

void AddFiles(COvDataSource& source, const CFileInfoArray& files) {
  for (int i = 0; i < files.GetCount(); ++i) {
    const CFileInfo* record = files.GetAt(i);
    const std::wstring path = static_cast<const wchar_t*>(record->GetPath().ToString());
    source.AddFileElement(new CFileInfo(record), path, i);
  }
}

// The program's own data object over a drag source: it offers the
// source's formats, rendered from the source when a receiver asks.
class CSourceDragData : public COvDataObject_Jorvo {
 public:
  explicit CSourceDragData(COvDataSource* source) : m_pSource(source) {
    m_pSource->CacheFormats();
    IEnumFORMATETC* formats = nullptr;
    if (SUCCEEDED(m_pSource->GetInterface()->EnumFormatEtc(DATADIR_GET, &formats)) && formats != nullptr) {
      FORMATETC format{};
      while (formats->Next(1, &format, nullptr) == S_OK) DelayRenderData(format.cfFormat, &format);
      formats->Release();
    }
  }
  ~CSourceDragData() override { m_pSource->ExternalRelease(); }
  BOOL OnRenderData(LPFORMATETC format, LPSTGMEDIUM medium) override {
    return SUCCEEDED(m_pSource->GetInterface()->GetData(format, medium)) ? TRUE : FALSE;
  }

 private:
  COvDataSource* m_pSource;  // counted
};

}  // namespace

class CClipboardProvider : public COvDataSourceProvider {};

void CClipboardProviderDeleter::operator()(CClipboardProvider* provider) const { delete provider; }

std::unique_ptr<CClipboardProvider, CClipboardProviderDeleter> MakeClipboardProvider() {
  return std::unique_ptr<CClipboardProvider, CClipboardProviderDeleter>(new CClipboardProvider);
}

bool PutOnClipboard(CClipboardProvider& provider, const CFileInfoArray& files, DWORD effect) {
  if (files.GetCount() == 0) return false;
  auto* source = new COvDataSource(&provider, L"Files");
  AddFiles(*source, files);
  source->SetPreferredDropEffect(effect);
  source->CopyToClipboard();
  // A clipboard that could not be taken is not reported as filled.
  const bool placed = COleDataSource::GetClipboardOwner() == source;
  source->ExternalRelease();  // the clipboard keeps it
  return placed;
}

COvDataObject_Jorvo* MakeDragData(COvDataSource* source) { return new CSourceDragData(source); }

}  // namespace views_lists_detail
