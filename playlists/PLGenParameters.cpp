/*
 * Holds the settings of a generator run and moves them between memory and an ini section. The
 * plain values are members, while the moods live in a reference-counted parameter set that copies
 * of the object share. Load may also settle the one-time dynamic defaults and write that decision
 * to the ini, so its caller has to save the ini afterwards. If the parameter set could not be
 * allocated, the plain settings still work and the mood, similarity and count setters return
 * false.
 */
#include "playlists/PLGenParameters.h"

#include <new>

#include "config/IniFile.h"
#include "playlists/KavrelParameters.h"

namespace {
IPLGenLibraryFilters* g_filters = nullptr;

// The moods of "LirumMoods", in the order of its four numbers.
const int kMoodOrder[4] = {PLGEN_MOOD_EXCITED, PLGEN_MOOD_QUIET, PLGEN_MOOD_CHEERFUL, PLGEN_MOOD_SAD};

// Fewer values than this in a filter of the library view leave the ignore
// option off.
const int kDynamicThreshold = 50;
}  // namespace

void SetPLGenLibraryFilters(IPLGenLibraryFilters* filters) { g_filters = filters; }

// Failed allocation leaves a null pointer instead of throwing, which is why the other methods test
// it. The reference taken here is given back by the destructor or by an assignment.
CPLGenParameters::CPLGenParameters() : m_pParameters(new (std::nothrow) CKavrelParameters2) {
  if (m_pParameters != nullptr) m_pParameters->AddRef();
}

// Assignment releases the set held before, so this relies on the member initializer having made
// m_pParameters null.
CPLGenParameters::CPLGenParameters(const CPLGenParameters& other) { *this = other; }

CPLGenParameters& CPLGenParameters::operator=(const CPLGenParameters& other) {
  if (&other == this) return *this;
  InternFlags = other.InternFlags;
  StartRule = other.StartRule;
  ProgressionRule = other.ProgressionRule;
  LastRule4Ref = other.LastRule4Ref;
  SizeUnit = other.SizeUnit;
  Size = other.Size;
  Blocksize = other.Blocksize;
  MinTitleLen = other.MinTitleLen;
  MaxTitleLen = other.MaxTitleLen;
  LirumMoodRandom = other.LirumMoodRandom;
  IgnoreArtist = other.IgnoreArtist;
  IgnoreAlbum = other.IgnoreAlbum;
  HasFilterGenre = other.HasFilterGenre;
  FilterGenre = other.FilterGenre;
  // The new set is referenced before the old one is released: if both objects already share one
  // set, its count can't reach zero in between. Afterwards a mood changed through one copy shows
  // in the other.
  if (other.m_pParameters != nullptr) other.m_pParameters->AddRef();
  if (m_pParameters != nullptr) m_pParameters->Release();
  m_pParameters = other.m_pParameters;
  return *this;
}

CPLGenParameters::~CPLGenParameters() {
  if (m_pParameters != nullptr) m_pParameters->Release();
}

void CPLGenParameters::ApplyDynamicDefaults(COVIniFile& ini, const wchar_t* section) {
  if (ini.GetInt(section, L"DynamicMoodOptions", 1) == 0) return;
  // An ignore option that is already on ends the dynamic phase: the stored 0 makes later loads
  // return at the first test.
  if (IgnoreAlbum || IgnoreArtist) {
    ini.WriteUInt(section, L"DynamicMoodOptions", 0);
    return;
  }
  if (g_filters == nullptr) return;
  int artists = 0;
  int albums = 0;
  // If either count is unavailable nothing is changed or written, so the next Load tries again.
  if (!g_filters->GetFilterValueCount(1, artists) || !g_filters->GetFilterValueCount(2, albums)) return;
  // With 60 artists and 20 albums only IgnoreArtist goes on and the dynamic phase stays open. With
  // 50 of each both go on.
  if (artists >= kDynamicThreshold) IgnoreArtist = true;
  if (albums >= kDynamicThreshold) IgnoreAlbum = true;
  if (IgnoreArtist && IgnoreAlbum) {
    // Default flags 0xA3 become 0x23 here.
    InternFlags &= ~unsigned(PLGEN_AVOID_RECENT);
    ini.WriteUInt(section, L"DynamicMoodOptions", 0);
  }
}

void CPLGenParameters::Load(COVIniFile& ini, const wchar_t* section) {
  // Current member values serve as defaults, so a missing key keeps what the object had. The flags
  // and both ignore options must be read before ApplyDynamicDefaults, which tests and changes
  // them; reading them later would undo its result.
  InternFlags = static_cast<unsigned>(ini.GetInt(section, L"InternFlags", static_cast<int>(InternFlags)));
  IgnoreAlbum = ini.GetInt(section, L"IgnoreAlbum", IgnoreAlbum ? 1 : 0) != 0;
  IgnoreArtist = ini.GetInt(section, L"IgnoreArtist", IgnoreArtist ? 1 : 0) != 0;
  HasFilterGenre = ini.GetInt(section, L"HasFilterGenre", HasFilterGenre ? 1 : 0) != 0;
  ApplyDynamicDefaults(ini, section);
  StartRule = ini.GetInt(section, L"StartRule", StartRule);
  ProgressionRule = ini.GetInt(section, L"ProgressionRule", ProgressionRule);
  LastRule4Ref = ini.GetInt(section, L"LastRule4Ref", LastRule4Ref);
  SizeUnit = ini.GetInt(section, L"SizeUnit", SizeUnit);
  Size = ini.GetInt(section, L"Size", Size);
  Blocksize = ini.GetInt(section, L"Blocksize", Blocksize);
  MinTitleLen = ini.GetInt(section, L"MinTitleLen", MinTitleLen);
  MaxTitleLen = ini.GetInt(section, L"MaxTitleLen", MaxTitleLen);
  if (m_pParameters != nullptr) {
    // The old moods go first, since the loop below sets only values above zero and would leave
    // stale ones behind. This also empties the set for each copy sharing it.
    m_pParameters->ClearParameters();
    RECT moods{0, 0, 0, 0};
    ini.GetRect(section, L"LirumMoods", &moods);
    // The rectangle is just a carrier for four numbers: 0, 60, 0, 40 sets quiet to 60 and sad to
    // 40. SetMood refuses values above 100, so such a mood stays unset.
    const LONG values[4] = {moods.left, moods.top, moods.right, moods.bottom};
    for (int n = 0; n < 4; ++n)
      if (values[n] > 0) SetMood(kMoodOrder[n], static_cast<int>(values[n]));
    LirumMoodRandom = ini.GetInt(section, L"LirumMoodRandom", 1) != 0;
  }
  FilterGenre = ini.GetString(section, L"FilterGenre", L"");
}

void CPLGenParameters::Save(COVIniFile& ini, const wchar_t* section) const {
  ini.WriteUInt(section, L"InternFlags", InternFlags);
  ini.WriteUInt(section, L"StartRule", static_cast<unsigned>(StartRule));
  ini.WriteUInt(section, L"ProgressionRule", static_cast<unsigned>(ProgressionRule));
  ini.WriteUInt(section, L"LastRule4Ref", static_cast<unsigned>(LastRule4Ref));
  ini.WriteUInt(section, L"SizeUnit", static_cast<unsigned>(SizeUnit));
  ini.WriteUInt(section, L"Size", static_cast<unsigned>(Size));
  ini.WriteUInt(section, L"Blocksize", static_cast<unsigned>(Blocksize));
  ini.WriteUInt(section, L"MinTitleLen", static_cast<unsigned>(MinTitleLen));
  ini.WriteUInt(section, L"MaxTitleLen", static_cast<unsigned>(MaxTitleLen));
  ini.WriteUInt(section, L"IgnoreAlbum", IgnoreAlbum ? 1 : 0);
  ini.WriteUInt(section, L"IgnoreArtist", IgnoreArtist ? 1 : 0);
  ini.WriteUInt(section, L"HasFilterGenre", HasFilterGenre ? 1 : 0);
  if (m_pParameters != nullptr) {
    std::map<int, int> moods;
    GetMoods(moods);
    // A mood missing from the set is written as 0, which Load reads back as unset. Keys outside
    // kMoodOrder are not written to the ini.
    auto value = [&moods](int id) -> LONG {
      auto found = moods.find(id);
      return found == moods.end() ? 0 : found->second;
    };
    const RECT rect{value(kMoodOrder[0]), value(kMoodOrder[1]), value(kMoodOrder[2]), value(kMoodOrder[3])};
    ini.WriteRect(section, L"LirumMoods", rect);
    ini.WriteUInt(section, L"LirumMoodRandom", LirumMoodRandom ? 1 : 0);
  }
  ini.WriteString(section, L"FilterGenre", FilterGenre);
}

bool CPLGenParameters::SetMood(int id, int value) {
  if (m_pParameters == nullptr || value > 100) return false;
  return m_pParameters->SetParameter(id, value);
}

bool CPLGenParameters::GetMoods(std::map<int, int>& moods) const {
  moods.clear();
  if (m_pParameters == nullptr) return false;
  // Copies every key in the parameter set, without filtering for moods.
  for (const auto& [key, value] : m_pParameters->Parameters()) moods[key] = value;
  return true;
}

void CPLGenParameters::ClearMoods() {
  if (m_pParameters != nullptr) m_pParameters->ClearParameters();
}

bool CPLGenParameters::SetMinSimilarity(float similarity) {
  return m_pParameters != nullptr && m_pParameters->SetThreshold(similarity);
}

bool CPLGenParameters::SetResultCount(int count) { return m_pParameters != nullptr && m_pParameters->SetCount(count); }
