/*
 * Answers the main window's request for a playlist through one static generator object placed in
 * its generator seam. A run checks the library, loads the stored settings, lets a dialog change
 * them if asked, and hands the start songs to the engine. The caller's list and settings object
 * are filled only on success; a refused or failed run leaves both untouched. The dialog and the
 * library come from two pointers set from outside and not owned.
 */
#include "playlists/PLGenMainWindow.h"

#include <log4cplus/logger.h>

#include <map>
#include <memory>
#include <vector>

#include "config/ConfigurationManager.h"
#include "config/IniFile.h"
#include "foundation/OvLog4CPlus.h"
#include "media/FileInfo.h"
#include "media/FileInfoArray.h"
#include "playlists/PLGenCommand.h"
#include "playlists/PLGenEngine.h"
#include "playlists/PLGenEngineAsync.h"
#include "playlists/PLGenLibrary.h"
#include "playlists/PLGenParameters.h"
#include "playlists/PlaylistGeneratorSeam.h"

namespace {

PLGenSettingsDialog g_dialog = nullptr;
CPLGenLibrary* g_library = nullptr;

void LogLine(const char* line) {
  log4cplus::Logger logger = ovlog4cplus::OvLog4CPlus::GetLogger("sonvera.PLGen");
  if (logger.isEnabledFor(log4cplus::INFO_LOG_LEVEL)) logger.forcedLog(log4cplus::INFO_LOG_LEVEL, line);
}

// The settings a list was made with: the moods name the playlist file when
// the run went by mood.
class CGeneratedParameters : public IGeneratedPlaylistParameters {
 public:
  // The copy shares the parameter set by reference, so the moods stay readable after the local
  // settings of Generate are gone.
  explicit CGeneratedParameters(const CPLGenParameters& parameters) : m_parameters(parameters) {}
  std::vector<int> GetMoods() const override {
    std::vector<int> moods;
    std::map<int, int> map;
    if (m_parameters.ProgressionRule != static_cast<int>(PLGenProgression::eByMood) || !m_parameters.GetMoods(map))
      return moods;
    // The map is sorted, so the mood keys come out ascending: moods 53 and 23 give 23, 53.
    for (const auto& [mood, value] : map) moods.push_back(mood);
    return moods;
  }

 private:
  CPLGenParameters m_parameters;
};

// Whether the made list holds a title that is not one of the start songs:
// a run that found nothing else (every candidate refused, none similar) is
// a failed try and makes no playlist of its start songs alone.
bool FoundBeyond(const CFileInfoArray& made, const CFileInfoArray& start) {
  for (int i = 0; i < made.GetCount(); ++i) {
    const CFileInfo* title = made.GetAt(i);
    bool startSong = false;
    for (int j = 0; j < start.GetCount() && !startSong; ++j) {
      const CFileInfo* song = start.GetAt(j);
      // File ids decide only when both records have one; otherwise the paths are compared.
      startSong = title->HasFileID() && song->HasFileID() ? title->GetFileID() == song->GetFileID()
                                                          : title->GetPath() == song->GetPath();
    }
    // With start song A, a list A, A yields false, while A, B yields true at B. Without start
    // songs the first title made is enough.
    if (!startSong) return true;
  }
  return false;
}

class CProgramPlaylistGenerator : public IMainWindowPlaylistGenerator {
 public:
  bool Generate(bool ask, CFileInfo* source, const CFileInfoArray* sourceList, CFileInfoArray& files,
                std::unique_ptr<IGeneratedPlaylistParameters>& parameters) override {
    CPLGenLibrary own;
    // A library set from outside wins; the local one reads on the calling thread's connection.
    CPLGenLibrary* library = g_library != nullptr ? g_library : &own;
    // Nothing to make from without a library that can be read.
    if (library->CountAudioTitles(1) < 0) {
      LogLine("Generating a playlist: the library cannot be read");
      return false;
    }
    if (!CPLGenEngine::CheckLibrarySize(library)) return false;
    OvConfigurationManager* manager = OvConfigurationManager::GetInstance();
    CPLGenParameters settings;
    if (manager != nullptr) {
      COVIniFile ini = manager->OpenUserProgramIni();
      settings.Load(ini, kPLGenSection);
      // The dynamic defaults may have decided for good.
      ini.Save();
    }
    CFileInfoArray selection;
    // A list takes precedence over the single source; with neither, the selection stays empty.
    if (sourceList != nullptr)
      selection.Append(*sourceList);
    else if (source != nullptr)
      selection.Add(source);
    if (ask && g_dialog != nullptr) {
      // Cancelling leaves before the ini is written, so edits made in the dialog are not stored.
      if (!g_dialog(settings, &selection)) return false;
      if (manager != nullptr) {
        COVIniFile ini = manager->OpenUserProgramIni();
        settings.Save(ini, kPLGenSection);
        ini.Save();
      }
    }
    CFileInfoArray made;
    CPLGenEngineAsync generator(settings, g_library);
    if (!generator.GetEngine().GenerateFromSelection(selection, made) || !FoundBeyond(made, selection)) {
      LogLine("Generating a playlist: no title found besides the start songs, no playlist made");
      return false;
    }
    files.Append(made);
    parameters = std::make_unique<CGeneratedParameters>(settings);
    return true;
  }
};

CProgramPlaylistGenerator g_generator;

}  // namespace

void InstallPlaylistGenerator() { SetMainWindowPlaylistGenerator(&g_generator); }

void RemovePlaylistGenerator() {
  // A generator that someone else has installed since then is left in place.
  if (GetMainWindowPlaylistGenerator() == &g_generator) SetMainWindowPlaylistGenerator(nullptr);
}

void SetPLGenSettingsDialog(PLGenSettingsDialog dialog) { g_dialog = dialog; }

void SetPLGenMainWindowLibrary(CPLGenLibrary* library) { g_library = library; }
