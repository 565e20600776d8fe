/*
 * Keeps the encoder parameter blocks of five sets between the per-user ini and the callers'
 * records. Load reads a block from the ini once, keeps a copy for later callers and marks the type
 * to-save; Save writes a record back where that mark stands and drops the cached mark, so the next
 * Load reads the ini again. Both marks are indexed by the current set, so SetCurrentSet has to
 * come before the other calls. The lock is recursive because Save calls Write while holding it.
 */
#include "conversion/EncsSetProc.h"

#include <cstring>
#include <mutex>
#include <vector>

#include "config/ConfigurationManager.h"
#include "config/IniFile.h"
#include "media/detail/AudioEncoder.h"

namespace {

// Ties a type number to its ini key and to the byte count of its parameter block.
struct KeyEntry {
  int type;
  const wchar_t* key;
  unsigned size;
};
// Load decodes into a 320-byte buffer, so no size here may be larger; JPG fills it exactly. The
// type also indexes the mark arrays and must stay below kTypeSlots.
constexpr KeyEntry kKeys[] = {
    {1, L"Wave", 1},          {2, L"MP2 Q-Design", 36}, {3, L"MP3 Q-Design", 36}, {4, L"MP3 Blade", 12},
    {5, L"MP3 Lame", 52},     {6, L"MP3 Gogo", 36},     {7, L"MP3 Fh", 56},        {8, L"MS Audio", 28},
    {9, L"OGG Vorbis", 20},   {10, L"MP3 Pro", 28},     {11, L"Crypt", 200},       {12, L"JPG", 320},
    {13, L"ACM", 308},        {14, L"MP3 Fh-ACM", 308}, {15, L"AAC", 16},          {16, L"AAC LTP", 16},
    {17, L"AAC Plus", 16},    {18, L"FLAC", 16},        {19, L"MP3 Fh2009", 20},
};
// Indexed by set number, so the order must match the sets the callers select.
constexpr const wchar_t* kSections[CEncsSetProc::kSetCount] = {
    L"RipEncoderSettings", L"PortableEncoderSettings", L"RecordEncoderSettings", L"BurnEncoderSettings",
    L"iTunesRingtoneEncoderSettings"};
constexpr int kAcmType = 13;
constexpr unsigned kAcmPairSize = 8;

// The marks are touched by the GUI thread and by threads that create
// encoders with default settings; one lock keeps them consistent.
std::recursive_mutex g_lock;
// For types other than 13, a true mark means g_cachedBlock holds a full block for the same set and
// type.
bool g_cached[CEncsSetProc::kSetCount][CEncsSetProc::kTypeSlots];
// The block a cached type was read with: every later caller's block gets
// it, since each caller asks with a block of its own.
std::vector<BYTE> g_cachedBlock[CEncsSetProc::kSetCount][CEncsSetProc::kTypeSlots];
bool g_toSave[CEncsSetProc::kSetCount][CEncsSetProc::kTypeSlots];
int g_currentSet = 0;
bool g_skipCacheOnce = false;
int g_aacValue = 15;
int32_t g_acmPair[2] = {0, 0};

// Null for a number without a key, such as 0 or 20; callers test this before they index by type.
const KeyEntry* Find(int type) {
  for (const KeyEntry& k : kKeys)
    if (k.type == type) return &k;
  return nullptr;
}

// SetCurrentSet stores its index unchecked, so this test must come before g_currentSet is used as
// an index.
bool CurrentSetValid() { return g_currentSet >= 0 && g_currentSet < CEncsSetProc::kSetCount; }

COVIniFile OpenIni() { return OvConfigurationManager::GetInstance()->OpenUserProgramIni(); }

}  // namespace

// Passing false for skipCacheOnce leaves a pending skip mark alone; SetSkipCacheOnce(false)
// cancels it.
void CEncsSetProc::SetCurrentSet(int index, bool skipCacheOnce) {
  std::lock_guard<std::recursive_mutex> guard(g_lock);
  g_currentSet = index;
  if (skipCacheOnce) g_skipCacheOnce = true;
}

int CEncsSetProc::GetCurrentSet() {
  std::lock_guard<std::recursive_mutex> guard(g_lock);
  return g_currentSet;
}

void CEncsSetProc::SetSkipCacheOnce(bool skip) {
  std::lock_guard<std::recursive_mutex> guard(g_lock);
  g_skipCacheOnce = skip;
}

const wchar_t* CEncsSetProc::SectionOf(int set) {
  return set >= 0 && set < kSetCount ? kSections[set] : nullptr;
}

// Takes no lock, since it reads constants. Either output pointer may be null.
bool CEncsSetProc::GetKey(int type, unsigned* size, const wchar_t** key) {
  const KeyEntry* k = Find(type);
  if (k == nullptr) return false;
  if (size != nullptr) *size = k->size;
  if (key != nullptr) *key = k->key;
  return true;
}

// The skip mark is used up by the first Load that gets as far as the ini, whether it finds a value
// or not; a Load answered from the cache leaves it pending.
bool CEncsSetProc::Load(int type, BYTE* params) {
  std::lock_guard<std::recursive_mutex> guard(g_lock);
  const KeyEntry* k = Find(type);
  if (k == nullptr || !CurrentSetValid()) return false;
  const bool acm = type == kAcmType;
  // Type 13 may pass null, since its values go to g_acmPair and not to the block.
  if (!acm && params == nullptr) return false;
  if (g_cached[g_currentSet][type]) {
    // Nothing is read again; the caller's block gets the stored values.
    // ACM keeps them in the process-wide pair and answers false as always.
    if (acm) return false;
    const std::vector<BYTE>& kept = g_cachedBlock[g_currentSet][type];
    std::memcpy(params, kept.data(), kept.size());
    return true;
  }
  const wchar_t* section = kSections[g_currentSet];
  COVIniFile ini = OpenIni();
  unsigned stored = 0;
  // The first call asks for the stored length alone. A FLAC value of 12 bytes, where 16 are
  // needed, counts as absent and leaves the caller's block unchanged.
  bool found = ini.GetBinary(section, k->key, nullptr, &stored, nullptr, 0) && stored > 0 && stored >= k->size;
  if (found) {
    if (acm) {
      BYTE pair[kAcmPairSize] = {};
      unsigned n = kAcmPairSize;
      found = ini.GetBinary(section, k->key, pair, &n, nullptr, 0) && n == kAcmPairSize;
      if (found) std::memcpy(g_acmPair, pair, kAcmPairSize);
    } else {
      // Read into a copy first, so a value that fails to decode leaves the
      // caller's block as it was.
      BYTE block[320] = {};
      unsigned n = k->size;
      found = ini.GetBinary(section, k->key, block, &n, nullptr, 0) && n == k->size;
      if (found) {
        std::memcpy(params, block, k->size);
        g_cachedBlock[g_currentSet][type].assign(block, block + k->size);
      }
    }
  }
  g_cached[g_currentSet][type] = found && !g_skipCacheOnce;
  // Set even when nothing was found, so that defaults the caller then fills in can be stored by
  // Save.
  g_toSave[g_currentSet][type] = true;
  g_skipCacheOnce = false;
  return found && !acm;
}

// With an invalid set a known type answers true and nothing is removed. Afterwards Save refuses
// the type until Load or MarkToSave marks it again.
bool CEncsSetProc::Reset(int type) {
  std::lock_guard<std::recursive_mutex> guard(g_lock);
  const KeyEntry* k = Find(type);
  if (k == nullptr) return false;
  if (!CurrentSetValid()) return true;
  COVIniFile ini = OpenIni();
  ini.WriteString(kSections[g_currentSet], k->key, nullptr);
  g_toSave[g_currentSet][type] = false;
  g_cached[g_currentSet][type] = false;
  return true;
}

// Leaves the marks and the cached block as they are: after a direct Write, a cached type still
// loads its earlier block. Save drops the mark itself.
bool CEncsSetProc::Write(int type, const void* data, unsigned size) {
  std::lock_guard<std::recursive_mutex> guard(g_lock);
  const KeyEntry* k = Find(type);
  if (k == nullptr || !CurrentSetValid() || data == nullptr) return false;
  COVIniFile ini = OpenIni();
  return ini.WriteBinary(kSections[g_currentSet], k->key, data, size);
}

bool CEncsSetProc::Save(const EncoderSettings* record) {
  std::lock_guard<std::recursive_mutex> guard(g_lock);
  if (!CurrentSetValid() || record == nullptr) return false;
  const int type = record->type;
  if (type < 0 || type >= 20) return false;
  // A type neither loaded nor marked in this set is not written, so untouched settings stay out of
  // the ini.
  if (!g_toSave[g_currentSet][type]) return false;
  const KeyEntry* k = Find(type);
  if (k == nullptr) return false;
  bool ok;
  if (type == kAcmType)
    ok = Write(type, g_acmPair, kAcmPairSize);
  else
    ok = Write(type, record->params, k->size);
  // The to-save mark stays, so a second Save writes again. After a failed write the cached block
  // remains in use.
  if (ok) g_cached[g_currentSet][type] = false;
  return ok;
}

void CEncsSetProc::MarkToSave(int type) {
  std::lock_guard<std::recursive_mutex> guard(g_lock);
  if (type < 0 || type >= kTypeSlots || !CurrentSetValid()) return;
  g_toSave[g_currentSet][type] = true;
}

bool CEncsSetProc::IsCached(int type) {
  std::lock_guard<std::recursive_mutex> guard(g_lock);
  return type >= 0 && type < kTypeSlots && CurrentSetValid() && g_cached[g_currentSet][type];
}

bool CEncsSetProc::IsToSave(int type) {
  std::lock_guard<std::recursive_mutex> guard(g_lock);
  return type >= 0 && type < kTypeSlots && CurrentSetValid() && g_toSave[g_currentSet][type];
}

// Both halves are copied under one lock, so they come from the same update.
void CEncsSetProc::GetAcmPair(int32_t pair[2]) {
  std::lock_guard<std::recursive_mutex> guard(g_lock);
  pair[0] = g_acmPair[0];
  pair[1] = g_acmPair[1];
}

void CEncsSetProc::SetAcmPair(const int32_t pair[2]) {
  std::lock_guard<std::recursive_mutex> guard(g_lock);
  g_acmPair[0] = pair[0];
  g_acmPair[1] = pair[1];
}

int CEncsSetProc::GetAacValue() {
  std::lock_guard<std::recursive_mutex> guard(g_lock);
  return g_aacValue;
}

void CEncsSetProc::SetAacValue(int value) {
  std::lock_guard<std::recursive_mutex> guard(g_lock);
  g_aacValue = value;
}

// The kept blocks stay in memory but are out of reach once their marks are false. The current set,
// the ACM pair and the AAC value are not reset.
void CEncsSetProc::ClearMarks() {
  std::lock_guard<std::recursive_mutex> guard(g_lock);
  std::memset(g_cached, 0, sizeof g_cached);
  std::memset(g_toSave, 0, sizeof g_toSave);
  g_skipCacheOnce = false;
}
