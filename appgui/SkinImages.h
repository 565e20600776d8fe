#pragma once
// Many small pictures cut out of one skin bitmap: COvImageMap holds named
// images, each a rectangle of a source bitmap described by numbered keys of
// a skin ini file; CSkinImageListMgr builds the program's 22 image lists
// from strips named in the section "IMAGELIST" of the skin's "Surface.ini"
// on first use, and drops them when the skin folder changes.

#include <functional>
#include <map>
#include <memory>

#include "foundation/OvString.h"
#include "foundation/Singleton.h"
#include "platform/mfc/AfxWin.h"

class CImageList;
class COV_DIB;
class COVControlTemplateCacheEntry;
class COVIniFileReader;

// A copy of one rectangle of a source bitmap.
class COvMappedImage;

class COvImageMap {
 public:
  using ImageRef = std::shared_ptr<COV_DIB>;
  COvImageMap();
  ~COvImageMap();

  bool GetImage(const wchar_t* name, ImageRef& image) const;
  bool LoadFromSkinFile(const wchar_t* folder, const wchar_t* iniFile, const wchar_t* imageKey, const wchar_t* section);
  bool LoadFromTemplate(COVControlTemplateCacheEntry* templateFile, const wchar_t* section);
  bool ReadMappedImages(const COV_DIB* bitmap, COVIniFileReader* ini, const wchar_t* section);
  size_t GetCount() const { return m_images.size(); }

 private:
  std::map<OvOSAL::OvString, ImageRef> m_images;
};

enum ESkinImageList {
  eSkinImageListCount = 22,
};

class CSkinImageListMgr : public CSingleton<CSkinImageListMgr> {
 public:
  CSkinImageListMgr();
  ~CSkinImageListMgr() override;

  // The list `index` (0..21), built on first use; null when it cannot be
  // (told through the error reporter unless `report` is false).
  CImageList* GetImageList(int index, bool report = true);
  int GetImageCount(int index);
  void SetSkinFolder(const wchar_t* folder);
  const OvOSAL::OvString& GetSkinFolder() const { return m_strSkinFolder; }
  static const wchar_t* GetListName(int index);
  // How the load failure message is shown (the framework's message box
  // unless replaced).
  static void SetErrorReporter(std::function<void(const wchar_t*)> reporter);

 private:
  bool Load(int index, bool report = true);

  OvOSAL::OvString m_strSkinFolder;
  std::unique_ptr<CImageList> m_lists[eSkinImageListCount];
  unsigned short m_counts[eSkinImageListCount] = {};
};
