// Key sets, parameter entries, lists and stored records, the effect base's
// parameters and the registries.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "visuals/effects/VidEff.h"

namespace {

// An effect with one parameter of each kind.
class ProbeEffect : public CVidEff {
 public:
  // The order of these calls fixes the parameter ids the tests use: strength is 0, angle 1, factor
  // 2, on 3 and pair 4. A parameter added in between would shift the ids after it.
  explicit ProbeEffect(const VidEffDesc& desc) : CVidEff(desc) {
    AddIntParameter(&strength, L"Stärke", L"Stärke der Korrektur \n  -32768 ... 32767");
    AddFloatParameter(&angle, L"Winkel", L"Rotationswinkel");
    AddParameter(&factor, sizeof(factor), kVidEffParamDouble, L"Faktor", L"");
    AddFlagParameter(&on, L"An", L"");
    // The array decays to a pointer to its first element, while sizeof(pair) still gives 8, so
    // both integers make up one parameter.
    AddParameter(pair, sizeof(pair), kVidEffParamPair, L"Paar", L"");
  }
  void Apply(uint8_t*, int, int, int, int, CVideoAudioAnalyzer*) override { ++applied; }
  void OnKeyDown(void* layer) override { downs.push_back(layer); }
  void OnKeyUp(void* layer) override { ups.push_back(layer); }

  // Member initialisers run before the constructor's body, so these values are already in place
  // when the parameters are added. They are the defaults that ResetParameters is expected to bring
  // back.
  int32_t strength = 500;
  float angle = 15.0f;
  double factor = 0.25;
  int32_t on = 1;
  int32_t pair[2] = {3, 4};
  int applied = 0;
  std::vector<void*> downs, ups;
};

// An order of 0 asks the registry to number the effect itself; any other value used here is kept
// as it is.
VidEffDesc Desc(int key, int order = 0, VidEffKeySet release = {}) {
  VidEffDesc d;
  d.triggerKeys = VidEffKeySet::Bit(key);
  d.name = L"Probe";
  d.category = L"Farbe";
  d.releaseCandidates = release;
  d.order = order;
  return d;
}

VidEffParam Entry(VidEffKeySet keys, int id, int kind, uint64_t value) {
  VidEffParam p;
  p.keys = keys;
  p.id = id;
  p.kind = kind;
  p.value = value;
  return p;
}

// A stored record of k key words; `fill` bytes before it in the buffer.
void AppendRecord(std::vector<uint8_t>& buffer, int k, const uint32_t* words, int id, int kind, uint64_t value) {
  // Appends the raw bytes in the machine's own byte order, with no alignment of its own.
  auto put = [&](const void* p, size_t n) {
    const auto* b = static_cast<const uint8_t*>(p);
    buffer.insert(buffer.end(), b, b + n);
  };
  const int32_t count = k;
  put(&count, 4);
  put(words, 4 * static_cast<size_t>(k));
  put(&id, 4);
  put(&kind, 4);
  while (buffer.size() % 8 != 0) buffer.push_back(0xEE);
  // The value starts on a multiple of 8, counted from the start of the buffer. Each record also
  // ends on such a multiple, so records of different lengths can follow one another. For k = 8 the
  // head is 4 + 32 + 4 + 4 = 44 bytes, padded to 48, and the record ends at 56; for k = 2 it is
  // 20, padded to 24, and ends at 32.
  put(&value, 8);
}

}  // namespace

TEST(VidEffKeySet, OperationsWorkOnAllEightWords) {
  const VidEffKeySet a = VidEffKeySet::Bit(3) | VidEffKeySet::Bit(255);
  const VidEffKeySet b = VidEffKeySet::Bit(255) | VidEffKeySet::Bit(40);
  // The eight 32-bit words take 32 bytes, so the set is four bytes larger than its words.
  EXPECT_EQ(sizeof(VidEffKeySet), 36u);
  EXPECT_FALSE(VidEffKeySet().Any());
  EXPECT_TRUE(a.Any());
  // Key 255 is 7 x 32 + 31, the top bit of the last word.
  EXPECT_EQ(a.GetWord(7), 0x80000000u);
  // Index 8 is one past the last word and must read as 0.
  EXPECT_EQ(a.GetWord(8), 0u);
  EXPECT_EQ((a & b), VidEffKeySet::Bit(255));
  EXPECT_EQ((a ^ b), VidEffKeySet::Bit(3) | VidEffKeySet::Bit(40));
  // Remove only clears: 255 is in both sets and goes, while 40, which is only in b, is not added.
  EXPECT_EQ(a.Remove(b), VidEffKeySet::Bit(3));
  EXPECT_EQ((~a & VidEffKeySet::Bit(255)).Any(), false);
  EXPECT_TRUE((~VidEffKeySet() == VidEffKeySet::Full()));
  EXPECT_TRUE(b.Test(40));
  EXPECT_FALSE(b.Test(41));
}

TEST(VidEffParamList, AddReplacesSameKeysAndIdAndGrowsByTen) {
  VidEffParamList list;
  const VidEffKeySet k1 = VidEffKeySet::Bit(5), k2 = VidEffKeySet::Bit(6);
  list.Add(Entry(VidEffKeySet(), 0, 1, 1));  // no keys: ignored
  EXPECT_EQ(list.GetCount(), 0);
  // Entries are matched by key set and id together. The second Add finds the first entry and
  // overwrites its value, 7 becoming 8, without raising the count.
  list.Add(Entry(k1, 0, 1, 7));
  list.Add(Entry(k1, 0, 1, 8));
  ASSERT_EQ(list.GetCount(), 1);
  EXPECT_EQ(list.GetAt(0).value, 8u);
  list.Add(Entry(k1, 1, 1, 9));
  list.Add(Entry(k1 | k2, 0, 1, 9));  // other keys: another entry
  EXPECT_EQ(list.GetCount(), 3);
  EXPECT_EQ(list.GetCapacity(), 10);
  // Adds ids 2 to 7 under k2, which takes the count from 3 to 9, one short of the capacity.
  for (int id = 2; list.GetCount() < 9; ++id) list.Add(Entry(k2, id, 1, 0));
  EXPECT_EQ(list.GetCapacity(), 10);
  // The list grows as soon as the count reaches the capacity, not on the Add after that, so a full
  // list keeps spare room. The entries already stored must survive the move to 20.
  list.Add(Entry(k2, 99, 1, 0));  // the tenth
  EXPECT_EQ(list.GetCapacity(), 20);
  EXPECT_EQ(list.GetAt(0).value, 8u);
  EXPECT_EQ(list.GetUnionKeys(), k1 | k2);

  VidEffParamList merged;
  merged.Merge(&list);
  merged.Merge(nullptr);
  EXPECT_EQ(merged.GetCount(), list.GetCount());
  // LiveLists counts across all lists, so only the difference is checked. The second Free must not
  // lower it again.
  const int live = VidEffParamList::LiveLists();
  merged.Free();
  merged.Free();
  EXPECT_EQ(VidEffParamList::LiveLists(), live - 1);  // counted down once
  EXPECT_EQ(merged.GetCount(), 0);
  EXPECT_FALSE(merged.IsLive());
  EXPECT_EQ(merged.GetUnionKeys(), k1 | k2);  // the union stays
}

TEST(VidEffParamList, ReadsStoredRecords) {
  // Only the first and last words are set, keys 4 and 224, so a reader that drops or shifts words
  // is noticed.
  const uint32_t words[8] = {0x10, 0, 0, 0, 0, 0, 0, 0x1};
  struct Case {
    const char* what;
    std::vector<int> wordCounts;  // per record; 9 is refused
    unsigned extra;               // bytes cut off (positive) from the end
    bool result;
    int count;
  } cases[] = {
      {"two records of 56 bytes", {8, 8}, 0, true, 2},
      {"a record of nine key words stops", {8, 9, 8}, 0, false, 1},
      {"a record cut short stops", {8}, 6, false, 0},
      {"two key words: a shorter record", {2, 2}, 0, true, 2},
      {"no key words: read, but an entry without keys is not kept", {0}, 0, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> buffer;
    int id = 0;
    for (int k : c.wordCounts) {
      if (k > 8) {
        // The record is written with eight words and only its count is changed to 9, so the
        // refusal comes from the count and not from a lack of bytes.
        const int32_t nine = 9;
        const size_t start = buffer.size();
        AppendRecord(buffer, 8, words, id, 1, 42);
        std::memcpy(buffer.data() + start, &nine, 4);
      } else {
        AppendRecord(buffer, k, words, id, 1, 100 + id);
      }
      ++id;
    }
    // Cutting 6 of 56 bytes leaves 50, which ends inside the value at offsets 48 to 55.
    const unsigned size = static_cast<unsigned>(buffer.size()) - c.extra;
    VidEffParamList list;
    list.Add(Entry(VidEffKeySet::Bit(200), 0, 1, 1));  // the count starts again at 0
    // The result is true only when as many entries were kept as records were asked for. With
    // counts 8, 9, 8 reading stops at the second record, so 1 of 3 gives false.
    EXPECT_EQ(list.ReadFromBuffer(static_cast<unsigned>(c.wordCounts.size()), size, buffer.data()), c.result);
    ASSERT_EQ(list.GetCount(), c.count);
    for (int i = 0; i < c.count; ++i) {
      EXPECT_EQ(list.GetAt(i).id, i);
      EXPECT_EQ(list.GetAt(i).value, 100u + i);
      const int k = c.wordCounts[static_cast<size_t>(i)];
      // Words that a shorter record does not store must be 0. With k = 2 the last word is 0 and
      // not the 0x1 of the source array.
      for (int w = 0; w < 8; ++w) EXPECT_EQ(list.GetAt(i).keys.words[w], w < k ? words[w] : 0u) << w;
    }
  }
  // With k = 8 a record is 56 bytes.
  std::vector<uint8_t> one;
  AppendRecord(one, 8, words, 0, 1, 0);
  EXPECT_EQ(one.size(), 56u);
  // Records the same keys and id: the second replaces the first, so the
  // count falls short of n.
  std::vector<uint8_t> twice;
  AppendRecord(twice, 8, words, 4, 1, 1);
  AppendRecord(twice, 8, words, 4, 1, 2);
  VidEffParamList list;
  EXPECT_FALSE(list.ReadFromBuffer(2, 112, twice.data()));
  ASSERT_EQ(list.GetCount(), 1);
  EXPECT_EQ(list.GetAt(0).value, 2u);
}

TEST(VidEff, ParametersByIdAndKind) {
  ProbeEffect effect(Desc(10));
  EXPECT_EQ(effect.GetParameterCount(), 5);
  VidEffParam out = Entry(VidEffKeySet::Bit(1), 77, 77, 77);
  std::wstring name = L"x", description = L"y";
  // An unknown id returns 0 and must leave all the outputs alone, so they are filled with
  // recognisable values first.
  EXPECT_EQ(effect.GetParameter(9, &out, &name, &description), 0);
  EXPECT_EQ(out.id, 77);  // untouched
  EXPECT_EQ(name, L"x");
  ASSERT_EQ(effect.GetParameter(0, &out, &name, &description), 1);
  EXPECT_EQ(out.IntValue(), 500);
  EXPECT_EQ(out.kind, kVidEffParamInt);
  // The entry comes back with the effect's trigger keys, replacing the key 1 it was filled with.
  EXPECT_EQ(out.keys, VidEffKeySet::Bit(10));
  EXPECT_EQ(name, L"Stärke");
  EXPECT_EQ(description, L"Stärke der Korrektur \n  -32768 ... 32767");

  VidEffParam p;
  p.id = 0, p.kind = kVidEffParamInt, p.SetInt(-12);
  effect.SetParameter(&p);
  EXPECT_EQ(effect.strength, -12);
  p.id = 1, p.kind = kVidEffParamFloat, p.SetFloat(60.0f);
  effect.SetParameter(&p);
  EXPECT_EQ(effect.angle, 60.0f);
  p.id = 2, p.kind = kVidEffParamDouble, p.SetDouble(-3.5);
  effect.SetParameter(&p);
  EXPECT_EQ(effect.factor, -3.5);
  p.id = 4, p.kind = kVidEffParamPair, p.SetPair(-7, 9);
  effect.SetParameter(&p);
  EXPECT_EQ(effect.pair[0], -7);
  EXPECT_EQ(effect.pair[1], 9);
  // A value of another kind, an unknown kind or id changes nothing: an
  // 8-byte value must not run past the 4-byte member.
  const float angle = effect.angle;
  p.id = 1, p.kind = kVidEffParamDouble, p.SetDouble(1e300);
  effect.SetParameter(&p);
  EXPECT_EQ(effect.angle, angle);
  EXPECT_EQ(effect.on, 1);
  // The value 0 would switch the flag off if the unknown kind were let through, so an unchanged 1
  // shows it was refused.
  p.id = 3, p.kind = 6, p.value = 0;
  effect.SetParameter(&p);
  EXPECT_EQ(effect.on, 1);
  p.id = 12, p.kind = kVidEffParamInt;
  effect.SetParameter(&p);
  effect.SetParameter(nullptr);
  // The defaults come back; the nodes' own values never changed.
  effect.ResetParameters();
  EXPECT_EQ(effect.strength, 500);
  EXPECT_EQ(effect.angle, 15.0f);
  EXPECT_EQ(effect.factor, 0.25);
  EXPECT_EQ(effect.pair[0], 3);
  EXPECT_EQ(effect.pair[1], 4);

  // A list hands the effect only the entries meant for it.
  VidEffParamList list;
  // Key 11 alone does not belong to the effect, so strength keeps 500. The next entry shares key
  // 10 with it, and one common key is enough even though the sets differ.
  list.Add(Entry(VidEffKeySet::Bit(11), 0, kVidEffParamInt, 1));
  list.Add(Entry(VidEffKeySet::Bit(10) | VidEffKeySet::Bit(11), 3, kVidEffParamFlag, 0));
  list.ApplyTo(&effect);
  EXPECT_EQ(effect.strength, 500);
  EXPECT_EQ(effect.on, 0);
}

TEST(VidEff, RegistryOrderReleaseKeysAndBroadcasts) {
  {
    // Effects enter the registry when constructed and leave it when destroyed, so the counts below
    // hold only if no earlier effect is still alive.
    VidEffRegistry::SharedLock lock;
    ASSERT_EQ(VidEffRegistry::EffectCount(), 0);
  }
  ProbeEffect first(Desc(1));
  ProbeEffect second(Desc(2, 0, VidEffKeySet::Bit(2) | VidEffKeySet::Bit(1)));
  ProbeEffect third(Desc(1, 42));
  EXPECT_EQ(first.GetOrder(), 0);
  EXPECT_EQ(second.GetOrder(), 1);  // effects registered before it
  EXPECT_EQ(third.GetOrder(), 42);
  // The candidates are keys 2 and 1. Key 2 triggers this effect itself and is taken out, which
  // leaves 1.
  EXPECT_EQ(second.GetReleaseKeys(), VidEffKeySet::Bit(1));  // never its own keys
  EXPECT_EQ(first.GetDecay(), 3000);
  EXPECT_EQ(first.GetRelease(), 500);
  int layer = 0;
  // A broadcast reaches the effects whose trigger keys overlap the given set: key 1 reaches first
  // and third, key 2 only second, and the empty set none.
  CVidEff::BroadcastKeyDown(VidEffKeySet::Bit(1), &layer);
  CVidEff::BroadcastKeyUp(VidEffKeySet::Bit(2), &layer);
  CVidEff::BroadcastKeyDown(VidEffKeySet(), &layer);
  EXPECT_EQ(first.downs, std::vector<void*>{&layer});
  EXPECT_EQ(third.downs, std::vector<void*>{&layer});
  EXPECT_TRUE(second.downs.empty());
  EXPECT_EQ(second.ups, std::vector<void*>{&layer});
  {
    ProbeEffect gone(Desc(3));
    // Declared after the effect, the lock is released before the effect's destructor takes it out
    // of the registry.
    VidEffRegistry::SharedLock lock;
    EXPECT_EQ(VidEffRegistry::EffectCount(), 4);
  }
  VidEffRegistry::SharedLock lock;
  ASSERT_EQ(VidEffRegistry::EffectCount(), 3);
  // The index follows the order of registration; the order value 42 does not move the effect.
  EXPECT_EQ(VidEffRegistry::EffectAt(2), &third);
}

namespace {
// Kept at namespace scope so that the teardown lambda can count without capturing anything.
int g_teardowns = 0;
class CountingGroup : public CVidEffGroup {
 public:
  void Begin(uint8_t*, int, int, int, int, CVideoAudioAnalyzer*, void*) override {}
  void End() override {}
};
}  // namespace

TEST(VidEff, DestroyAllDeletesGroupsAndEffects) {
  g_teardowns = 0;
  SetVidEffEngineTeardown([] { ++g_teardowns; });
  // No pointer is kept here: the registry is the only way to these objects, and DestroyAll deletes
  // them.
  new ProbeEffect(Desc(1));
  new ProbeEffect(Desc(2));
  // This group is both registered and held in the stroboscope slot, the next one only registered.
  // Both must be deleted, and the slot must be null afterwards so that it does not point at a
  // deleted group.
  VidEffStroboscopeGroup() = new CountingGroup;
  new CountingGroup;
  EXPECT_EQ(CVidEff::DestroyAll(), 1);
  SetVidEffEngineTeardown(nullptr);
  EXPECT_EQ(g_teardowns, 1);
  EXPECT_EQ(VidEffStroboscopeGroup(), nullptr);
  VidEffRegistry::SharedLock lock;
  EXPECT_EQ(VidEffRegistry::EffectCount(), 0);
  EXPECT_EQ(VidEffRegistry::GroupCount(), 0);
}
