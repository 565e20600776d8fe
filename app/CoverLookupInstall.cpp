/*
 * Gives the cover panel its online search by registering one lookup object with it and a
 * configuration reader with the downloader. A search runs the download dialog and copies the
 * chosen picture to a temporary file owned by the lookup object. That copy is valid only until the
 * next search or the uninstall, so the panel must use it before then.
 */
#include "app/CoverLookupInstall.h"

#include <mutex>
#include <string>

#include "app/Raradado.h"
#include "images/CoverDownloadDlg.h"
#include "images/CoverDownloader.h"
#include "images/NaviViewCover.h"
#include "platform/win32/files/FileApi.h"
#include "platform/win32/files/FileSystem.h"

namespace {

// Without an application object the fallback is returned.
std::wstring ConfigValue(const wchar_t* section, const wchar_t* key, const wchar_t* fallback) {
  if (CRaradaDoApp* app = CRaradaDoApp::Get())
    return static_cast<const wchar_t*>(app->GetConfigString(section, key, fallback));
  return fallback;
}

// Read at each lookup, so a changed configuration counts at once.
SCoverService ConfiguredService() {
  return SCoverService{ConfigValue(L"LIRUM", L"CoverURL", L""), ConfigValue(L"install", L"language", L"DefaultLanguage")};
}

class CCoverLookup final : public ICoverLookup {
 public:
  ~CCoverLookup() { Forget(); }

  bool IsAvailable() const override { return CCoverDownloader::IsFetchableURL(ConfiguredService().address); }

  bool CanLookUpCover(const CFileInfo& record, bool tell, CWnd* owner) override {
    return ::CanLookUpCover(record, tell, owner);
  }

  // The earlier copy is deleted first, so it is gone even when this search is cancelled. The
  // outputs are set only on success.
  bool LookUpCover(const CFileInfo& record, CWnd* owner, std::wstring& picture, bool& saveInFile) override {
    Forget();
    CCoverDownloadDlg dialog(record, false, owner);
    if (dialog.DoModal() != IDOK || dialog.GetCoverPath().empty()) return false;
    // The dialog's file goes with it; the panel gets a copy that lives
    // until the next lookup.
    const std::wstring& found = dialog.GetCoverPath();
    const size_t dot = found.rfind(L'.');
    // The copy keeps the found file's extension, dot included; without a dot it gets none.
    const std::wstring copy = covers::MakeTemporaryFile(dot != std::wstring::npos ? found.c_str() + dot : L"");
    if (copy.empty() || !CopyFileW(found.c_str(), copy.c_str(), FALSE)) {
      if (!copy.empty()) DeleteFileW(copy.c_str());
      return false;
    }
    {
      std::lock_guard<std::mutex> lock(m_lock);
      m_last = copy;
    }
    picture = copy;
    saveInFile = dialog.GetSaveInFile();
    return true;
  }

 private:
  // The lock guards m_last only, and clearing the name prevents a second deletion.
  void Forget() {
    std::lock_guard<std::mutex> lock(m_lock);
    if (!m_last.empty()) DeleteFileW(m_last.c_str());
    m_last.clear();
  }
  std::mutex m_lock;
  std::wstring m_last;
};

CCoverLookup* g_installed = nullptr;

}  // namespace

void InstallCoverLookup() {
  // Set on each call, even when the lookup is already installed.
  CCoverDownloader::SetServiceSource(&ConfiguredService);
  if (g_installed != nullptr) return;
  g_installed = new CCoverLookup();
  CNaviViewCover::SetCoverLookup(g_installed);
}

void UninstallCoverLookup() {
  if (g_installed == nullptr) return;
  // The panel must lose its pointer before the object is deleted.
  CNaviViewCover::SetCoverLookup(nullptr);
  delete g_installed;
  g_installed = nullptr;
}
