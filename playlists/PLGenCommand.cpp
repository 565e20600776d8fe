/*
 * Runs the generate command: loads the generator's settings, hands them with the library to an
 * engine wrapper created on the stack, and returns the engine's answer. Each call reads the
 * settings afresh, so a changed ini takes effect on the next run.
 */
#include "playlists/PLGenCommand.h"

#include "config/ConfigurationManager.h"
#include "config/IniFile.h"
#include "playlists/PLGenEngineAsync.h"
#include "playlists/PLGenParameters.h"

const wchar_t kPLGenSection[] = L"PlaylistGenerator";

namespace {

CPLGenParameters LoadParameters() {
  CPLGenParameters parameters;
  if (OvConfigurationManager* manager = OvConfigurationManager::GetInstance()) {
    COVIniFile ini = manager->OpenUserProgramIni();
    parameters.Load(ini, kPLGenSection);
    // The dynamic defaults may have decided for good.
    ini.Save();
  }
  return parameters;
}

}  // namespace

bool GenerateSimilarityPlaylist(const CFileInfoArray& selection, CFileInfoArray& out, CPLGenLibrary* library) {
  // A false answer means the user chose to search for files instead, so the command ends before
  // settings are read.
  if (!CPLGenEngine::CheckLibrarySize(library)) return false;
  CPLGenEngineAsync generator(LoadParameters(), library);
  return generator.GetEngine().GenerateFromSelection(selection, out);
}

bool GenerateSimilarityPlaylistFromAnalysis(void* source, CFileInfoArray& out, CPLGenLibrary* library) {
  CPLGenEngineAsync generator(LoadParameters(), library);
  return generator.GetEngine().GenerateFromAnalysis(source, out);
}
