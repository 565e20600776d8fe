// The effect key set, parameter entries and lists, the effect base and the
// registries.

#include "visuals/effects/VidEff.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <new>
#include <shared_mutex>
#include <vector>

namespace {

// Lock order: the effect registry's lock before the group mutex.
std::shared_mutex& EffectLock() {
  // A function-local static is built on first use, so an effect constructed during static
  // initialisation already finds its registry and lock.
  static std::shared_mutex lock;
  return lock;
}
std::vector<CVidEff*>& Effects() {
  static std::vector<CVidEff*> effects;
  return effects;
}
std::mutex& GroupMutex() {
  static std::mutex mutex;
  return mutex;
}
std::vector<CVidEffGroup*>& Groups() {
  static std::vector<CVidEffGroup*> groups;
  return groups;
}
std::atomic<int> g_liveLists{0};
std::atomic<void (*)()> g_engineTeardown{nullptr};
// One area per thread: what SetVidEffArea stores is seen only by effects that run on the same
// thread.
thread_local VidEffArea t_area;

// The size must match the kind exactly, or nothing is written; this keeps an 8-byte value from
// running over a 4-byte member. Unknown kinds are ignored.
void WriteByKind(void* target, int targetSize, int32_t kind, uint64_t value) {
  if (target == nullptr) return;
  switch (kind) {
    case kVidEffParamInt:
    case kVidEffParamFloat:
    case kVidEffParamFlag: {
      if (targetSize != 4) return;
      const uint32_t low = static_cast<uint32_t>(value);
      std::memcpy(target, &low, 4);
      break;
    }
    case kVidEffParamDouble:
    case kVidEffParamPair:
      if (targetSize != 8) return;
      std::memcpy(target, &value, 8);  // a pair: low half first, as it lies in memory
      break;
    default: break;
  }
}

// Reads `bytes` at `position` when they lie wholly inside `size`.
bool ReadField(const uint8_t* buffer, unsigned size, unsigned& position, void* out, unsigned bytes) {
  // Comparing against the remaining bytes avoids the sum position + bytes, which could wrap and
  // pass the test. On failure neither the position nor the output changes.
  if (position > size || size - position < bytes) return false;
  std::memcpy(out, buffer + position, bytes);
  position += bytes;
  return true;
}

}  // namespace

// --- key sets ---------------------------------------------------------------

VidEffKeySet VidEffKeySet::Bit(int k) {
  VidEffKeySet set;
  // Bit 37, for example, is bit 5 of word 1.
  if (k >= 0 && k < 256) set.words[k / 32] = 1u << (k % 32);
  return set;
}

VidEffKeySet VidEffKeySet::Full() {
  VidEffKeySet set;
  for (auto& w : set.words) w = 0xFFFFFFFFu;
  return set;
}

bool VidEffKeySet::Any() const {
  for (int i = 0; i < wordCount && i < kWords; ++i)
    if (words[i] != 0) return true;
  return false;
}

VidEffKeySet VidEffKeySet::operator&(const VidEffKeySet& other) const {
  VidEffKeySet set = *this;
  return set &= other;
}
VidEffKeySet VidEffKeySet::operator|(const VidEffKeySet& other) const {
  VidEffKeySet set = *this;
  return set |= other;
}
VidEffKeySet VidEffKeySet::operator^(const VidEffKeySet& other) const {
  VidEffKeySet set;
  for (int i = 0; i < kWords; ++i) set.words[i] = words[i] ^ other.words[i];
  return set;
}
VidEffKeySet VidEffKeySet::operator~() const {
  VidEffKeySet set;
  for (int i = 0; i < kWords; ++i) set.words[i] = ~words[i];
  return set;
}
VidEffKeySet& VidEffKeySet::operator&=(const VidEffKeySet& other) {
  for (int i = 0; i < kWords; ++i) words[i] &= other.words[i];
  return *this;
}
VidEffKeySet& VidEffKeySet::operator|=(const VidEffKeySet& other) {
  for (int i = 0; i < kWords; ++i) words[i] |= other.words[i];
  return *this;
}
bool VidEffKeySet::operator==(const VidEffKeySet& other) const {
  // Only the words are compared; wordCount plays no part in equality.
  return std::equal(std::begin(words), std::end(words), std::begin(other.words));
}
VidEffKeySet VidEffKeySet::Remove(const VidEffKeySet& other) const { return *this & ~other; }

// --- parameter entries --------------------------------------------------------

float VidEffParam::FloatValue() const {
  const uint32_t low = static_cast<uint32_t>(value);
  float f;
  std::memcpy(&f, &low, 4);
  return f;
}
double VidEffParam::DoubleValue() const {
  double d;
  std::memcpy(&d, &value, 8);
  return d;
}
void VidEffParam::SetFloat(float v) {
  uint32_t low;
  std::memcpy(&low, &v, 4);
  // Only the low half is replaced; the upper 32 bits keep their earlier content.
  value = (value & 0xFFFFFFFF00000000ull) | low;
}
void VidEffParam::SetDouble(double v) { std::memcpy(&value, &v, 8); }

// --- parameter lists ----------------------------------------------------------

VidEffParamList::VidEffParamList() { ++g_liveLists; }

// A list that was already freed has given up its array and its place in the live count, so nothing
// is left to do.
VidEffParamList::~VidEffParamList() {
  if (m_live != 0) Free();
}

void VidEffParamList::Free() {
  delete[] m_entries;
  m_entries = nullptr;
  m_count = 0;
  m_capacity = 0;
  // Counted down once, however often its owner frees it.
  if (m_live != 0) --g_liveLists;
  m_live = 0;
}

int VidEffParamList::LiveLists() { return g_liveLists.load(); }

void VidEffParamList::Add(const VidEffParam& entry) {
  if (!entry.keys.Any()) return;
  // The union of all added keys is a quick filter: without a common bit no stored entry can have
  // equal keys, and the search is skipped.
  if (entry.keys.Meets(m_unionKeys)) {
    for (int i = 0; i < m_count; ++i) {
      if (m_entries[i].keys == entry.keys && m_entries[i].id == entry.id) {
        m_entries[i] = entry;
        return;
      }
    }
  }
  // Grows one entry early, so a slot is always spare: with a growth of 10 the first Add allocates
  // 10 entries, and the tenth, at a count of 9, already moves to 20.
  if (m_count + 1 >= m_capacity) {
    const int capacity = m_capacity + m_growth;
    auto* entries = new VidEffParam[capacity];
    std::copy_n(m_entries, m_count, entries);
    delete[] m_entries;
    m_entries = entries;
    m_capacity = capacity;
  }
  m_entries[m_count++] = entry;
  // The union may hold more bits than the current entries, which only costs a needless scan. A
  // missing bit would make ApplyTo pass over an entry, so each append must update it.
  m_unionKeys |= entry.keys;
}

void VidEffParamList::Merge(const VidEffParamList* other) {
  if (other == nullptr || other == this) return;
  for (int i = 0; i < other->m_count; ++i)
    if (other->m_entries[i].keys.Any()) Add(other->m_entries[i]);
}

// A stored record, little-endian: the key word count k (0-8), k key words
// (the rest of the set 0), the id, the kind, fill up to the next multiple
// of 8 counted from the buffer's start, the 8-byte value. Every field lies
// wholly inside the first `size` bytes or the read stops.
bool VidEffParamList::ReadFromBuffer(unsigned n, unsigned size, const uint8_t* buffer) {
  m_count = 0;
  if (n == 0) return true;
  if (buffer == nullptr) return false;
  const unsigned stride = size / n;
  unsigned position = 0;
  for (unsigned r = 0; r < n; ++r) {
    const unsigned start = position;
    VidEffParam entry;
    int32_t words = 0;
    if (!ReadField(buffer, size, position, &words, 4) || words < 0 || words > VidEffKeySet::kWords) break;
    bool ok = true;
    for (int i = 0; i < words && ok; ++i) ok = ReadField(buffer, size, position, &entry.keys.words[i], 4);
    ok = ok && ReadField(buffer, size, position, &entry.id, 4) && ReadField(buffer, size, position, &entry.kind, 4);
    if (ok) {
      const unsigned aligned = (position + 7u) & ~7u;
      // The second test catches the rounding wrapping past the largest unsigned value.
      if (aligned > size || aligned < position) ok = false;
      else position = aligned;
    }
    ok = ok && ReadField(buffer, size, position, &entry.value, 8);
    if (!ok) break;
    Add(entry);
    // The next record starts one stride after this one, however many bytes were used, so extra
    // bytes at a record's end are skipped.
    if (position - start != stride) position = start + stride;
  }
  // Also false when Add dropped a record without keys or folded two records of equal keys and id
  // into one. The entries read before a failure stay in the list.
  return static_cast<unsigned>(m_count) == n;
}

void VidEffParamList::ApplyTo(CVidEff* effect) const {
  if (effect == nullptr || m_count == 0) return;
  const VidEffKeySet keys = effect->GetTriggerKeys();
  // Tests the union first, so an effect that no entry is meant for is dismissed without walking
  // the list.
  if (!m_unionKeys.Meets(keys)) return;
  for (int i = 0; i < m_count; ++i)
    if (m_entries[i].keys.Meets(keys)) effect->SetParameter(&m_entries[i]);
}

// --- effects ------------------------------------------------------------------

CVidEff::CVidEff(const VidEffDesc& desc)
    : m_triggerKeys(desc.triggerKeys),
      m_name(desc.name != nullptr ? desc.name : L""),
      m_category(desc.category != nullptr ? desc.category : L""),
      m_releaseKeys(desc.releaseCandidates.Remove(desc.triggerKeys)) {
  Register(desc.order);
}

CVidEff::CVidEff() { Register(0); }

void CVidEff::Register(int32_t order) {
  std::unique_lock lock(EffectLock());
  // The size is taken before this effect is appended, so it equals its own index: with 12 effects
  // registered, the new one gets order 12.
  m_order = order != 0 ? order : static_cast<int32_t>(Effects().size());
  Effects().push_back(this);
}

CVidEff::~CVidEff() {
  {
    // The exclusive lock is taken here, so an effect must not be deleted by a thread that already
    // holds the registry's lock. The inner scope releases it before the nodes are freed.
    std::unique_lock lock(EffectLock());
    auto& effects = Effects();
    const auto it = std::find(effects.begin(), effects.end(), this);
    if (it != effects.end()) effects.erase(it);
  }
  while (m_nodes != nullptr) {
    VidEffParamNode* next = m_nodes->next;
    delete m_nodes;
    m_nodes = next;
  }
}

// The member's value at this moment becomes the default that ResetParameters restores, so a
// constructor must initialise the member before adding it. The node keeps a bare pointer to the
// member, which therefore has to live as long as the effect.
void CVidEff::AddParameter(void* member, int memberSize, int32_t kind, const wchar_t* name,
                           const wchar_t* description, int id) {
  auto* node = new VidEffParamNode;
  node->name = name != nullptr ? name : L"";
  node->description = description != nullptr ? description : L"";
  node->entry.kind = kind;
  // Automatic ids count up from 0 with each added parameter, explicit ones included: after two
  // parameters the next automatic id is 2.
  node->entry.id = id >= 0 ? id : m_paramCount;
  node->entry.keys = m_triggerKeys;
  node->entry.value = 0;
  if (memberSize == 4 || memberSize == 8) std::memcpy(&node->entry.value, member, static_cast<size_t>(memberSize));
  node->target = member;
  node->targetSize = memberSize;
  // Nodes are prepended, so the list runs from newest to oldest, and FindNode returns the latest
  // node if two share an id.
  node->next = m_nodes;
  m_nodes = node;
  ++m_paramCount;
}

VidEffParamNode* CVidEff::FindNode(int id) const {
  for (VidEffParamNode* node = m_nodes; node != nullptr; node = node->next)
    if (node->entry.id == id) return node;
  return nullptr;
}

void CVidEff::SetParameter(const VidEffParam* entry) {
  if (entry == nullptr || m_paramCount == 0) return;
  VidEffParamNode* node = FindNode(entry->id);
  // A value of another kind than the parameter's would land in a member of
  // another size or meaning: ignored.
  if (node == nullptr || node->entry.kind != entry->kind) return;
  // Only the member changes; the node's entry is left alone because it holds the default for a
  // later reset.
  WriteByKind(node->target, node->targetSize, node->entry.kind, entry->value);
}

void CVidEff::ResetParameters() {
  for (VidEffParamNode* node = m_nodes; node != nullptr; node = node->next)
    WriteByKind(node->target, node->targetSize, node->entry.kind, node->entry.value);
}

int CVidEff::GetParameter(int id, VidEffParam* out, std::wstring* name, std::wstring* description) {
  if (m_paramCount == 0) return 0;
  const VidEffParamNode* node = FindNode(id);
  if (node == nullptr) return 0;
  if (out != nullptr) {
    *out = node->entry;
    // The keys are taken from the effect as they are now, not as they were when the parameter was
    // added.
    out->keys = m_triggerKeys;
  }
  if (name != nullptr) *name = node->name;
  if (description != nullptr) *description = node->description;
  return 1;
}

void CVidEff::SetEnvelope(int delay, int decay, int sustain, int release) {
  m_delay = delay;
  m_decay = decay;
  m_sustain = sustain;
  m_release = release;
}

void CVidEff::BroadcastKeyDown(VidEffKeySet keys, void* layer) {
  if (!keys.Any()) return;
  // The handlers run while this lock is held, so an OnKeyDown or OnKeyUp must not create or
  // destroy an effect: the exclusive lock would wait on its own thread.
  std::shared_lock lock(EffectLock());
  for (CVidEff* effect : Effects())
    if (effect->m_triggerKeys.Meets(keys)) effect->OnKeyDown(layer);
}

void CVidEff::BroadcastKeyUp(VidEffKeySet keys, void* layer) {
  if (!keys.Any()) return;
  std::shared_lock lock(EffectLock());
  for (CVidEff* effect : Effects())
    if (effect->m_triggerKeys.Meets(keys)) effect->OnKeyUp(layer);
}

int CVidEff::DestroyAll() {
  if (auto teardown = g_engineTeardown.load()) teardown();
  // The group pointers are cleared before the groups are deleted, so code that looks one up
  // meanwhile finds null and not a destroyed object.
  VidEffIplGroup() = nullptr;
  VidEffStroboscopeGroup() = nullptr;
  VidEffVisualSelectionGroup() = nullptr;
  for (;;) {
    CVidEffGroup* group = nullptr;
    {
      // The mutex covers only the look at the list and is released before the delete, because the
      // group's destructor locks the same non-recursive mutex. Groups go newest first, and the
      // loop ends because each destructor removes its entry.
      std::lock_guard lock(GroupMutex());
      if (Groups().empty()) break;
      group = Groups().back();
    }
    delete group;  // unlinks itself
  }
  for (;;) {
    CVidEff* effect = nullptr;
    {
      // As with the groups, the lock is dropped before the delete, since the effect's destructor
      // needs it exclusively.
      std::shared_lock lock(EffectLock());
      if (Effects().empty()) break;
      effect = Effects().back();
    }
    delete effect;
  }
  VidEffAutomaticVisual() = nullptr;
  return 1;
}

// --- groups and registries ------------------------------------------------------

CVidEffGroup::CVidEffGroup() {
  std::lock_guard lock(GroupMutex());
  Groups().push_back(this);
}

CVidEffGroup::~CVidEffGroup() {
  std::lock_guard lock(GroupMutex());
  auto& groups = Groups();
  const auto it = std::find(groups.begin(), groups.end(), this);
  if (it != groups.end()) groups.erase(it);
}

VidEffRegistry::SharedLock::SharedLock() { EffectLock().lock_shared(); }
VidEffRegistry::SharedLock::~SharedLock() { EffectLock().unlock_shared(); }
int VidEffRegistry::EffectCount() { return static_cast<int>(Effects().size()); }
// The index is not checked; the caller keeps it below EffectCount under the same SharedLock, so
// the list cannot shrink in between.
CVidEff* VidEffRegistry::EffectAt(int i) { return Effects()[static_cast<size_t>(i)]; }
int VidEffRegistry::GroupCount() {
  std::lock_guard lock(GroupMutex());
  return static_cast<int>(Groups().size());
}
CVidEffGroup* VidEffRegistry::GroupAt(int i) {
  std::lock_guard lock(GroupMutex());
  // Groups come and go under their own mutex, so the count may have changed since GroupCount; an
  // index out of range gives null, which a traversal has to expect.
  return i >= 0 && static_cast<size_t>(i) < Groups().size() ? Groups()[static_cast<size_t>(i)] : nullptr;
}

// Returned by reference so that the owner can assign the pointer and teardown can clear it; it
// stays null until then.
CVidGroupIpl*& VidEffIplGroup() {
  static CVidGroupIpl* group = nullptr;
  return group;
}
CVidEffGroup*& VidEffStroboscopeGroup() {
  static CVidEffGroup* group = nullptr;
  return group;
}
CVidEffGroup*& VidEffVisualSelectionGroup() {
  static CVidEffGroup* group = nullptr;
  return group;
}
CVidEff*& VidEffAutomaticVisual() {
  static CVidEff* effect = nullptr;
  return effect;
}
void SetVidEffEngineTeardown(void (*teardown)()) { g_engineTeardown.store(teardown); }

VidEffArea GetVidEffArea() { return t_area; }
void SetVidEffArea(const VidEffArea& area) { t_area = area; }

namespace {
// The probe is a set of several function pointers, too large to count on an atomic swap, so a
// mutex keeps a reader from seeing half of an old set and half of a new one.
std::mutex g_probeLock;
VidEffAnalyzerProbe g_probe;
}  // namespace

void SetVidEffAnalyzerProbe(const VidEffAnalyzerProbe& probe) {
  std::lock_guard lock(g_probeLock);
  g_probe = probe;
}

VidEffAnalyzerProbe GetVidEffAnalyzerProbe() {
  // The caller gets its own copy and calls the functions after the lock is released; a probe
  // installed later takes effect at the next Get.
  std::lock_guard lock(g_probeLock);
  return g_probe;
}
