/*
 * Cuts named pictures out of skin bitmaps and builds image lists from strip bitmaps, both steered
 * by ini keys. Either loader of COvImageMap finds a reader and a source bitmap and passes them to
 * ReadMappedImages, which stores copies. CSkinImageListMgr works on demand: GetImageList and
 * GetImageCount call Load while a slot is empty, and Load reads below the folder last given to
 * SetSkinFolder, so the folder is needed before the first request. Reported failures go through
 * one reporter shared by the whole process.
 */
#include "appgui/SkinImages.h"

#include <string>
#include <vector>

#include "appgui/JorvoDialog.h"
#include "config/IniFileReader.h"
#include "platform/mfc/ImageList.h"
#include "platform/win32/gdi/Bitmaps.h"
#include "platform/win32/gdi/ImageList.h"
#include "skin/drawing/ControlTemplates.h"
#include "skin/drawing/DIB.h"
#include "skin/drawing/SkinServices.h"

class COvMappedImage : public COV_DIB {};

namespace {

// Reads comma-separated decimal numbers up to the first field that holds none: "10, 20,x,5" gives
// 10 and 20. True means at least one number was read, so callers still check how many.
bool ReadInts(COVIniFileReader* ini, const wchar_t* section, const wchar_t* key, std::vector<int>& values) {
  values.clear();
  std::wstring text;
  if (!ReadIniText(ini, section, key, &text)) return false;
  size_t i = 0;
  while (i <= text.size()) {
    size_t end = text.find(L',', i);
    if (end == std::wstring::npos) end = text.size();
    const std::wstring part = text.substr(i, end - i);
    wchar_t* stop = nullptr;
    const long v = wcstol(part.c_str(), &stop, 10);
    if (stop == part.c_str()) break;
    values.push_back(static_cast<int>(v));
    i = end + 1;
  }
  return !values.empty();
}

}  // namespace

COvImageMap::COvImageMap() = default;
COvImageMap::~COvImageMap() = default;

// A hit shares ownership, so the picture stays alive even after the map is gone; a miss leaves
// `image` as it was.
bool COvImageMap::GetImage(const wchar_t* name, ImageRef& image) const {
  if (name == nullptr) return false;
  const auto it = m_images.find(OvOSAL::OvString(name));
  if (it == m_images.end()) return false;
  image = it->second;
  return true;
}

// Adds to what the map already holds and reports whether it holds anything at all, so true can
// also come from an earlier load.
bool COvImageMap::ReadMappedImages(const COV_DIB* bitmap, COVIniFileReader* ini, const wchar_t* section) {
  if (bitmap == nullptr || ini == nullptr || !ini->IsLoaded() || section == nullptr || *section == 0) return false;
  const int w = bitmap->GetWidth(), h = bitmap->GetHeight();
  for (int i = 0; i < 99; ++i) {
    std::vector<int> r;
    const std::wstring rectKey = L"MappedImgRect" + std::to_wstring(i);
    // The numbering must have no gaps: the first index without four numbers or without a name ends
    // the search, and so does the rectangle 0,0,0,0.
    if (!ReadInts(ini, section, rectKey.c_str(), r) || r.size() < 4) break;
    std::wstring name;
    const std::wstring nameKey = L"MappedImgName" + std::to_wstring(i);
    if (!ReadIniText(ini, section, nameKey.c_str(), &name) || name.empty()) break;
    if (r[0] == 0 && r[1] == 0 && r[2] == 0 && r[3] == 0) break;
    // A rectangle outside the bitmap is skipped; the next index still counts.
    if (r[0] < 0 || r[1] < 0 || r[3] > h || r[2] > w) continue;
    // The numbers are left, top, right and bottom: "16,0,32,16" is the 16 by 16 square starting at
    // x = 16.
    auto image = std::make_shared<COvMappedImage>();
    if (!image->CopyFrom(*bitmap, RECT{r[0], r[1], r[2], r[3]})) continue;
    // Of a name given twice the later image counts.
    m_images[OvOSAL::OvString(name.c_str())] = image;
  }
  return !m_images.empty();
}

// `imageKey` is looked up under "Images" and names a bitmap file in the same folder; `section` is
// where the rectangles stand.
bool COvImageMap::LoadFromSkinFile(const wchar_t* folder, const wchar_t* iniFile, const wchar_t* imageKey,
                                   const wchar_t* section) {
  auto empty = [](const wchar_t* t) { return t == nullptr || *t == 0; };
  if (empty(folder) || empty(iniFile) || empty(imageKey) || empty(section)) return false;
  std::wstring base = folder;
  if (base.back() != L'\\' && base.back() != L'/') base += L'\\';
  COVIniFileReader ini;
  if (!ini.LoadFromFile((base + iniFile).c_str())) return false;
  std::wstring name;
  if (!ReadIniText(&ini, L"Images", imageKey, &name) || name.empty()) return false;
  COV_DIB bitmap;
  if (!bitmap.LoadFromFile((base + name).c_str(), 6)) return false;
  return ReadMappedImages(&bitmap, &ini, section);
}

// Here MappedImgDIB is a name that the template resolves, not a file path. The bitmap is only
// borrowed from the template.
bool COvImageMap::LoadFromTemplate(COVControlTemplateCacheEntry* templateFile, const wchar_t* section) {
  if (templateFile == nullptr || section == nullptr || templateFile->GetReader() == nullptr) return false;
  std::wstring name;
  if (!ReadIniText(templateFile->GetReader(), section, L"MappedImgDIB", &name)) return false;
  const COV_DIB* bitmap = templateFile->GetNamedBitmap(name.c_str());
  return bitmap != nullptr && ReadMappedImages(bitmap, templateFile->GetReader(), section);
}

// ---- image lists -----------------------------------------------------------------------

namespace {

// The position is the list index, and the name is the prefix of its ini keys: index 0 reads
// "Checkboxes_Name", "Checkboxes_Number" and "Checkboxes_TransCol".
const wchar_t* const kListNames[eSkinImageListCount] = {
    L"Checkboxes",         L"Parentbuttons",          L"MusicShopButton",       L"WebRadioLogos",
    L"CategoryIcons",      L"BackupActions",          L"DropMarkers",           L"RatingButton",
    L"RegionEditorIcons",  L"WebradioReliability",    L"WebradioDirectories",   L"RegionEditorBigMarker",
    L"RegionEditorSmallMarker", L"Icons48x48",        L"FolderListIcons",       L"RatingIconsBig",
    L"KavrelInformation",  L"SearchDoublet",          L"WebradioPinFlags",      L"ActivityCtrlTransp",
    L"FolderIconList",     L"Checkbox_delete"};

std::function<void(const wchar_t*)>& Reporter() {
  static std::function<void(const wchar_t*)> reporter = [](const wchar_t* text) { AfxMessageBox(text, MB_OK, 0); };
  return reporter;
}

}  // namespace

CSkinImageListMgr::CSkinImageListMgr() = default;
CSkinImageListMgr::~CSkinImageListMgr() = default;

const wchar_t* CSkinImageListMgr::GetListName(int index) {
  return index >= 0 && index < eSkinImageListCount ? kListNames[index] : nullptr;
}

void CSkinImageListMgr::SetErrorReporter(std::function<void(const wchar_t*)> reporter) {
  Reporter() = reporter ? std::move(reporter) : [](const wchar_t* text) { AfxMessageBox(text, MB_OK, 0); };
}

// The manager keeps ownership, and a change of skin folder destroys the list, so callers should
// fetch the pointer again rather than keep it. A failed load leaves the slot empty, so the next
// call tries again.
CImageList* CSkinImageListMgr::GetImageList(int index, bool report) {
  if (index < 0 || index >= eSkinImageListCount) return nullptr;
  if (m_lists[index] == nullptr) Load(index, report);
  return m_lists[index].get();
}

int CSkinImageListMgr::GetImageCount(int index) {
  if (index < 0 || index >= eSkinImageListCount) return 0;
  if (m_lists[index] == nullptr) Load(index);
  return m_counts[index];
}

// A folder that differs only in case keeps the lists, though the new spelling is stored.
void CSkinImageListMgr::SetSkinFolder(const wchar_t* folder) {
  if (folder == nullptr) return;
  if (m_strSkinFolder.CompareNoCase(folder) != 0)
    for (auto& list : m_lists) list.reset();
  m_strSkinFolder = folder;
}

bool CSkinImageListMgr::Load(int index, bool report) {
  const std::wstring list = kListNames[index];
  std::wstring folder = static_cast<const wchar_t*>(m_strSkinFolder);
  if (!folder.empty() && folder.back() != L'\\' && folder.back() != L'/') folder += L'\\';
  COVIniFileReader ini;
  ini.LoadFromFile((folder + L"Surface.ini").c_str());
  std::wstring file;
  ReadIniText(&ini, L"IMAGELIST", (list + L"_Name").c_str(), &file);
  auto fail = [&] {
    OvOSAL::OvString text;
    text.Format(L"Die Bitmap: \"%s\" für die Bildliste: \"%s\" wurde nicht geladen!", file.c_str(), list.c_str());
    if (report) Reporter()(text);
    return false;
  };
  if (file.empty()) return fail();
  // A missing number reads as -1. Zero is refused as well, because the strip width is divided by
  // the count below.
  const int count = ReadIniIntValue(&ini, L"IMAGELIST", (list + L"_Number").c_str(), -1);
  if (count <= 0) return fail();
  m_counts[index] = static_cast<unsigned short>(count);
  // Magenta is the transparent colour unless the ini gives three non-negative numbers.
  COLORREF mask = 0xFF00FF;
  std::vector<int> c;
  if (ReadInts(&ini, L"IMAGELIST", (list + L"_TransCol").c_str(), c) && c.size() >= 3 && c[0] >= 0 && c[1] >= 0 &&
      c[2] >= 0)
    mask = RGB(c[0], c[1], c[2]);
  COV_DIB bitmap;
  // A strip missing from the skin folder is looked for under GetSkinSubPath(nullptr) before the
  // load fails.
  if (!bitmap.LoadFromFile((folder + file).c_str(), 6) &&
      !bitmap.LoadFromFile((static_cast<const wchar_t*>(GetSkinSubPath(nullptr)) + file).c_str(), 6))
    return fail();
  const int w = bitmap.GetWidth(), h = bitmap.GetHeight();
  HDC screen = ::GetDC(nullptr);
  HDC dc = ::CreateCompatibleDC(screen);
  HBITMAP ddb = ::CreateCompatibleBitmap(screen, w, h);
  // The bitmap must be selected out again before ImageList_AddMasked, which needs a bitmap that no
  // device context holds.
  HGDIOBJ old = ::SelectObject(dc, ddb);
  ::SetStretchBltMode(dc, COLORONCOLOR);
  ::StretchDIBits(dc, 0, 0, w, h, 0, 0, w, h, bitmap.GetBits(), bitmap.GetHeader(), DIB_RGB_COLORS, SRCCOPY);
  ::SelectObject(dc, old);
  ::DeleteDC(dc);
  ::ReleaseDC(nullptr, screen);
  auto images = std::make_unique<CImageList>();
  // The strip is one row of equally wide pictures: 352 pixels with a count of 22 give pictures 16
  // wide.
  bool ok = images->Create(w / count, h, ILC_COLORDDB | ILC_MASK, 0, count) != FALSE;
  // The list copies the pixels, so the bitmap can be deleted right after; a negative index means
  // nothing was added.
  if (ok) ok = ::ImageList_AddMasked(images->GetSafeHandle(), ddb, mask) >= 0;
  ::DeleteObject(ddb);
  if (!ok) return false;
  m_lists[index] = std::move(images);
  return true;
}
