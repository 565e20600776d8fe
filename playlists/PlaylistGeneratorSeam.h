#pragma once
// The similarity playlist generator as the main window reaches it. The
// generator belongs to this folder, the window that runs it sits above:
// the program installs the generator at start (SetMainWindowPlaylistGenerator)
// and the window asks for it here; until then the window refuses to
// generate.

#include <memory>
#include <vector>

class CFileInfo;
class CFileInfoArray;

// The settings a generated list was made with, as far as the window needs
// them to name the playlist file.
class IGeneratedPlaylistParameters {
 public:
  virtual ~IGeneratedPlaylistParameters() = default;
  // The chosen moods in the order of the settings' mood map when the list
  // was made by mood; empty otherwise.
  virtual std::vector<int> GetMoods() const = 0;
};

class IMainWindowPlaylistGenerator {
 public:
  virtual ~IMainWindowPlaylistGenerator() = default;
  // Runs the generator from the stored settings ("PlaylistGenerator" of the
  // per-user program ini), with `ask` through the generator's dialog first
  // (only OK goes on, and the settings are stored then). The start songs
  // are `sourceList` when given, else the record `source`; either may be
  // null. True when `files` received at least one file; `parameters` then
  // holds the run's settings.
  virtual bool Generate(bool ask, CFileInfo* source, const CFileInfoArray* sourceList, CFileInfoArray& files,
                        std::unique_ptr<IGeneratedPlaylistParameters>& parameters) = 0;
};

// Not owned; null removes it. Returns the one before.
IMainWindowPlaylistGenerator* SetMainWindowPlaylistGenerator(IMainWindowPlaylistGenerator* generator);
IMainWindowPlaylistGenerator* GetMainWindowPlaylistGenerator();
