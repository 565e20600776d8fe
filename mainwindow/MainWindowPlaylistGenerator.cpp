/*
 * Turns a generator's result into a saved playlist file. GeneratePlaylist obtains the files and
 * parameters, either for a record selected in the view or for one posted as a seed, and hands them
 * to OnPlaylistGenerated. The tab-view layer then builds a name from the moods or the first title,
 * finds a free path in the playlist folder, saves the list and selects the new file in the
 * navigator.
 */
#include "mainwindow/MainWindowPlaylistGenerator.h"

#include <log4cplus/logger.h>

#include <iterator>

#include "appgui/JorvoPath.h"
#include "foundation/OvLog4CPlus.h"
#include "foundation/OvPath.h"
#include "foundation/detail/ConfigFolders.h"
#include "mainwindow/GUIBaseTabView.h"
#include "mainwindow/JorvoMain.h"
#include "mainwindow/JorvoMainPlaylists.h"
#include "mainwindow/MainWindowPanes.h"
#include "media/FileInfo.h"
#include "media/FileInfoArray.h"
#include "platform/win32/base/Text.h"
#include "platform/win32/resources/StringTable.h"
#include "views/ContentViewFiles.h"

using OvOSAL::OvString;

namespace {

// The mood texts of a generated playlist's name.
struct MoodText {
  int mood;
  UINT id;
  const wchar_t* text;
};
const MoodText kMoodTexts[] = {
    {23, 60142, L"Aufgeregt"},
    {24, 60141, L"Ruhig"},
    {52, 60143, L"Fr\u00f6hlich"},
    {53, 60144, L"Traurig"},
};

void RegisterMoodStrings() {
  static const sonvera::win32::StringResource strings[] = {
      {kMoodTexts[0].id, kMoodTexts[0].text},
      {kMoodTexts[1].id, kMoodTexts[1].text},
      {kMoodTexts[2].id, kMoodTexts[2].text},
      {kMoodTexts[3].id, kMoodTexts[3].text},
  };
  // The static initialiser makes the registration run once, on the first call. The comma
  // expression drops the call's own result and yields true.
  static const bool registered =
      (sonvera::win32::RegisterMissingStrings(nullptr, strings, std::size(strings)), true);
  (void)registered;
}

std::wstring WideText(const OvString& text) { return static_cast<const wchar_t*>(text); }

void LogLine(const std::wstring& line) {
  log4cplus::Logger logger = ovlog4cplus::OvLog4CPlus::GetLogger("sonvera.MainWindow");
  if (logger.isEnabledFor(log4cplus::INFO_LOG_LEVEL))
    logger.forcedLog(log4cplus::INFO_LOG_LEVEL, sonvera::win32::WideToUtf8(line));
}

}  // namespace

// Moods 24 and 52 give "Ruhig Fröhlich" with the built-in texts, in the order of the parameters.
// Unknown moods are skipped and repeated ones appear again. Without a usable mood the first file
// provides the name; an empty result means that no name could be made.
std::wstring GeneratedPlaylistName(const CFileInfoArray& files, const IGeneratedPlaylistParameters& parameters) {
  RegisterMoodStrings();
  const std::vector<int> moods = parameters.GetMoods();
  if (!moods.empty()) {
    OvString name;
    for (int mood : moods) {
      for (const MoodText& known : kMoodTexts) {
        if (known.mood != mood) continue;
        OvString text;
        // The table's own text steps in when the resource cannot be loaded.
        if (!text.LoadStringW(known.id)) text = known.text;
        if (!name.IsEmpty()) name += L" ";
        name += text;
      }
    }
    OvOSAL::OvPath::CorrectPathComponentForFileSystem(name);
    // Checked after the correction: if nothing is left of the name, the first file is tried
    // instead.
    if (!name.IsEmpty()) return WideText(name);
  }
  if (files.GetCount() == 0 || files.GetAt(0) == nullptr) return std::wstring();
  OvString name;
  if (!files.GetAt(0)->MakeTargetName(7, name) || name.IsEmpty()) return std::wstring();
  OvOSAL::OvPath::CorrectPathComponentForFileSystem(name);
  return WideText(name);
}

// ---- the main window ---------------------------------------------------------------------------

bool CRaradaDoDlg::GeneratePlaylist(bool ask, CFileInfo* source, const CFileInfoArray* sourceList) {
  IMainWindowPlaylistGenerator* generator = GetMainWindowPlaylistGenerator();
  if (generator == nullptr) {
    LogLine(L"Generating a playlist: not available");
    return false;
  }
  CFileInfoArray files;
  std::unique_ptr<IGeneratedPlaylistParameters> parameters;
  if (!generator->Generate(ask, source, sourceList, files, parameters)) return false;
  // A generator may report success and still deliver no files or no parameters; neither can be
  // saved, and the parameters are dereferenced next.
  if (files.GetCount() == 0 || !parameters) return false;
  // Nothing is played: the list becomes a playlist file.
  OnPlaylistGenerated(files, *parameters);
  return true;
}

// The caller receives the record with one reference and must release it. It is returned even when
// no playlist came of it; null means only that there was no file view or no selected file.
CFileInfo* CRaradaDoDlg::GeneratePlaylistFromView(bool ask) {
  auto* view = dynamic_cast<CContentViewFiles*>(GetCurrentContentView());
  if (view == nullptr) return nullptr;
  auto* record = new CFileInfo();
  record->AddRef();
  if (!view->GetFirstSelectedFile(*record)) {
    record->Release();
    return nullptr;
  }
  GeneratePlaylist(ask, record, nullptr);
  return record;
}

void CRaradaDoDlg::OnPlaylistFromSeed(WPARAM seed, LPARAM kind) {
  // Only kind -1 marks the seed as a record pointer; with any other kind it is not touched.
  if (kind != -1 || seed == 0) return;
  // The posted record carries one reference for the window.
  auto* record = reinterpret_cast<CFileInfo*>(seed);
  GeneratePlaylist(false, record, nullptr);
  // Released whether or not a playlist was made, since the poster has given its reference away.
  record->Release();
}

// ---- the tab-view layer ------------------------------------------------------------------------

void CGUIBase_TabView::OnPlaylistGenerated(CFileInfoArray& files, const IGeneratedPlaylistParameters& parameters) {
  SaveGeneratedPlaylist(files, parameters);
}

// Each step can end the save with false, and nothing is written before folder, name and free path
// are settled.
bool CGUIBase_TabView::SaveGeneratedPlaylist(CFileInfoArray& files, const IGeneratedPlaylistParameters& parameters) {
  if (files.GetCount() == 0) return false;
  CJorvoMain* main = CJorvoMain::GetInstance();
  const std::wstring folder = WideText(main->GetPlaylistFolder());
  if (folder.empty() || !OvOSAL::detail::CreateFolderTree(folder)) {
    LogLine(L"Saving a generated playlist: no playlist folder");
    return false;
  }
  const std::wstring name = GeneratedPlaylistName(files, parameters);
  if (name.empty()) return false;
  std::wstring base = folder;
  if (base.back() != L'\\' && base.back() != L'/') base += L'\\';
  // Folder "D:\Listen" and name "Ruhig" give "D:\Listen\Ruhig" plus the extension; MakeUnique then
  // changes this text in place.
  CString unique((base + name + WideText(main->GetPlaylistExtension())).c_str());
  CJorvoPath::MakeUnique(unique, 0, true);
  const std::wstring path = static_cast<const wchar_t*>(unique);
  // Every numbered name taken: an existing playlist is never written over.
  if (CJorvoPath::Exists(path.c_str())) {
    LogLine(L"Saving a generated playlist: every name is taken");
    return false;
  }
  if (main->SaveFilesAsPlaylist(files, path.c_str(), 32832) != 1) return false;
  // Remembered only after a successful save, so a failed one keeps the previous path. Whether the
  // navigator finds a node for the file does not affect the result.
  m_lastGeneratedPlaylist = path;
  SelectPlaylistFile(path.c_str());
  return true;
}

CContentView* CGUIBase_TabView::GetCurrentContentView() {
  return m_pTabContainer != nullptr ? m_pTabContainer->GetCurrentContentView() : nullptr;
}

bool CGUIBase_TabView::SelectPlaylistFile(const wchar_t* path) {
  IMainWindowPane* navigator = GetNavigatorPane();
  return navigator != nullptr && path != nullptr && navigator->SelectPlaylistFile(path);
}

OvString CJorvoMain::GetPlaylistExtension() {
  // Loaded once into a local, so that the test and the call use the same pointer.
  IJorvoPlaylistFiles* files = m_pPlaylistFiles.load();
  return files != nullptr ? files->GetPlaylistExtension() : OvString();
}
