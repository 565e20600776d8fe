#pragma once
// The settings of one run of the similarity playlist generator, kept in
// section "PlaylistGenerator" of the per-user program ini. The object owns
// the similarity query's parameter set, in which the chosen moods live.

#include <map>

#include "foundation/OvString.h"

class COVIniFile;
class CKavrelParameters2;

// Bits of CPLGenParameters::InternFlags.
enum : unsigned {
  PLGEN_MIN_LENGTH = 0x01,       // reject songs shorter than MinTitleLen
  PLGEN_MAX_LENGTH = 0x02,       // reject songs longer than MaxTitleLen
  PLGEN_DEBUG_REPORT = 0x10,     // write the run's log and show it afterwards
  PLGEN_RANDOM_ANY_FOLDER = 0x20,// random start songs also from folders of directory type 2
  PLGEN_ALLOW_REGIONS = 0x40,    // accept files that hold audio sub-regions
  PLGEN_AVOID_RECENT = 0x80,     // avoid the 150 most recently played analysed songs
};

// Mood keys of the parameter set.
enum : int {
  PLGEN_MOOD_EXCITED = 23,
  PLGEN_MOOD_QUIET = 24,
  PLGEN_MOOD_CHEERFUL = 52,
  PLGEN_MOOD_SAD = 53,
  PLGEN_MOOD_SAD_COMPANION = 82,
  PLGEN_MOOD_CHEERFUL_COMPANION = 83,
};

// What the one-time dynamic defaults ask of the main window's library view:
// how many values its artist filter (1) and album filter (2) list. False
// when there is no such view or it gives no list.
class IPLGenLibraryFilters {
 public:
  virtual ~IPLGenLibraryFilters() = default;
  virtual bool GetFilterValueCount(int filter, int& count) = 0;
};
// Not owned; null for none (the dynamic defaults then change nothing).
void SetPLGenLibraryFilters(IPLGenLibraryFilters* filters);

// The units of a generator's size (its setting `SizeUnit` holds their
// numbers). The engine counts CDs and DVDs in minutes and MB.
enum class PLGenSizeUnit : int {
  eTitles = 0,
  eMinutes = 1,
  eMegabytes = 2,
  eAudioCds = 4,    // of 74 minutes
  eDataCds = 5,     // of 650 MB
  eDataDvds = 6,    // of 4600 MB
  eMegabytes8 = 8,  // MB too
};

// The progression rules of a run (its setting `ProgressionRule` holds
// their numbers; any other makes the run produce nothing).
enum class PLGenProgression : int {
  eLikeStart = 0,        // every song like the start songs
  eLikePredecessor = 1,  // each song like the one before
  eBlockwise = 2,        // blocks of `Blocksize` songs like the block's first
  eByMood = 4,           // the songs of the moods
};

class CPLGenParameters {
 public:
  CPLGenParameters();
  // Copies the plain fields and the genre; shares the parameter set.
  CPLGenParameters(const CPLGenParameters& other);
  CPLGenParameters& operator=(const CPLGenParameters& other);
  virtual ~CPLGenParameters();

  void Load(COVIniFile& ini, const wchar_t* section);
  void Save(COVIniFile& ini, const wchar_t* section) const;

  CKavrelParameters2* GetKavrelParameters() const { return m_pParameters; }
  // False without a parameter set or for a value above 100.
  bool SetMood(int id, int value);
  bool GetMoods(std::map<int, int>& moods) const;
  void ClearMoods();
  bool SetMinSimilarity(float similarity);
  bool SetResultCount(int count);
  void SetInternFlag(unsigned bits, bool on) {
    if (on)
      InternFlags |= bits;
    else
      InternFlags &= ~bits;
  }

  unsigned InternFlags = 0xA3;
  int StartRule = 0;        // 1: one random song of the library
  int ProgressionRule = 0;  // a PLGenProgression's number
  int LastRule4Ref = 0;
  int SizeUnit = 0;         // a PLGenSizeUnit's number
  int Size = 25;
  int Blocksize = 4;
  int MinTitleLen = 120000;  // ms
  int MaxTitleLen = 480000;  // ms
  bool LirumMoodRandom = true;
  bool IgnoreArtist = false;
  bool IgnoreAlbum = false;
  bool HasFilterGenre = false;
  OvOSAL::OvString FilterGenre;

 private:
  void ApplyDynamicDefaults(COVIniFile& ini, const wchar_t* section);

  CKavrelParameters2* m_pParameters = nullptr;
};
