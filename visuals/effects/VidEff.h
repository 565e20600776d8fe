#pragma once
// What every video effect shares: the 256-bit effect key set through which
// effects are chosen, the stored parameter entries and their lists, the
// effect base `CVidEff` with its named, typed parameters, the effect groups
// that prepare a frame for the effects that need them, and the two
// process-wide registries.
//
// Frames are bottom-up 24-bit pictures, bytes blue, green, red, rows of
// width x 3 bytes padded to a multiple of 4.

#include <cstdint>
#include <string>

class CVideoAudioAnalyzer;  // the audio analysis of the frame; read through the probe below
class CEffPal;

struct VidEffKeySet {
  static constexpr int kWords = 8;
  int32_t wordCount = kWords;
  uint32_t words[kWords] = {};

  VidEffKeySet() = default;
  VidEffKeySet(uint32_t w0, uint32_t w1 = 0, uint32_t w2 = 0, uint32_t w3 = 0, uint32_t w4 = 0, uint32_t w5 = 0,
               uint32_t w6 = 0, uint32_t w7 = 0)
      : words{w0, w1, w2, w3, w4, w5, w6, w7} {}
  // The set with only bit k (0-255); empty for other k.
  static VidEffKeySet Bit(int k);
  static VidEffKeySet Full();

  bool Any() const;
  bool Meets(const VidEffKeySet& other) const { return (*this & other).Any(); }
  bool Test(int k) const { return k >= 0 && k < 256 && (words[k / 32] >> (k % 32) & 1u) != 0; }
  uint32_t GetWord(int i) const { return i >= 0 && i < wordCount && i < kWords ? words[i] : 0; }
  VidEffKeySet operator&(const VidEffKeySet& other) const;
  VidEffKeySet operator|(const VidEffKeySet& other) const;
  VidEffKeySet operator^(const VidEffKeySet& other) const;
  VidEffKeySet operator~() const;
  VidEffKeySet& operator&=(const VidEffKeySet& other);
  VidEffKeySet& operator|=(const VidEffKeySet& other);
  bool operator==(const VidEffKeySet& other) const;
  // This and not other.
  VidEffKeySet Remove(const VidEffKeySet& other) const;
};
static_assert(sizeof(VidEffKeySet) == 36);

// Parameter kinds.
enum : int32_t {
  kVidEffParamInt = 1,
  kVidEffParamFloat = 2,
  kVidEffParamDouble = 3,
  kVidEffParamFlag = 4,
  kVidEffParamPair = 5,
};

// One stored parameter value: which effects it is meant for, the id within
// the effect, the kind and the 8-byte value (kinds 1, 2, 4 use the low 32
// bits, 3 all of them, 5 both halves).
struct VidEffParam {
  VidEffKeySet keys;
  int32_t id = 0;
  int32_t kind = kVidEffParamInt;
  int32_t reserved = 0;
  uint64_t value = 10;

  int32_t IntValue() const { return static_cast<int32_t>(static_cast<uint32_t>(value)); }
  float FloatValue() const;
  double DoubleValue() const;
  void SetInt(int32_t v) { value = (value & 0xFFFFFFFF00000000ull) | static_cast<uint32_t>(v); }
  void SetFloat(float v);
  void SetDouble(double v);
  void SetPair(int32_t low, int32_t high) {
    value = static_cast<uint64_t>(static_cast<uint32_t>(high)) << 32 | static_cast<uint32_t>(low);
  }
};
static_assert(sizeof(VidEffParam) == 56);

class CVidEff;

// A growable list of parameter entries (an effect setup of a layer, a
// picture, a playlist entry or a track). No lock: its owner serialises.
class VidEffParamList {
 public:
  VidEffParamList();
  ~VidEffParamList();
  VidEffParamList(const VidEffParamList&) = delete;
  VidEffParamList& operator=(const VidEffParamList&) = delete;

  void Free();
  // Ignores entries with no keys; an entry of the same keys and id replaces
  // the earlier one.
  void Add(const VidEffParam& entry);
  void Merge(const VidEffParamList* other);
  // n stored records of size / n bytes each (see the record layout in
  // VidEff.cpp); true when the list then holds exactly n entries.
  bool ReadFromBuffer(unsigned n, unsigned size, const uint8_t* buffer);
  // Hands every entry meant for the effect to its SetParameter, in order.
  void ApplyTo(CVidEff* effect) const;

  int GetCount() const { return m_count; }
  int GetCapacity() const { return m_capacity; }
  const VidEffParam& GetAt(int i) const { return m_entries[i]; }
  const VidEffKeySet& GetUnionKeys() const { return m_unionKeys; }
  bool IsLive() const { return m_live != 0; }
  // The lists alive in the process (up in the constructor, down in Free).
  static int LiveLists();

 private:
  VidEffParam* m_entries = nullptr;
  VidEffKeySet m_unionKeys;
  int32_t m_count = 0;
  int32_t m_capacity = 0;
  int32_t m_growth = 10;
  int32_t m_live = 1;
};

// How an effect is made: keys, texts (may be null), the release-key
// candidates and the order (0: the registration index).
struct VidEffDesc {
  VidEffKeySet triggerKeys;
  const wchar_t* name = nullptr;
  const wchar_t* category = nullptr;
  VidEffKeySet releaseCandidates;
  int32_t order = 0;
};

// One parameter of an effect: its default entry, the member that receives
// the live value, its texts.
struct VidEffParamNode {
  VidEffParam entry;
  void* target = nullptr;
  int targetSize = 0;
  VidEffParamNode* next = nullptr;
  std::wstring name;
  std::wstring description;
};

class CVidEff {
 public:
  explicit CVidEff(const VidEffDesc& desc);
  CVidEff();
  virtual ~CVidEff();
  CVidEff(const CVidEff&) = delete;
  CVidEff& operator=(const CVidEff&) = delete;

  virtual void Apply(uint8_t* frame, int byteCount, int width, int height, int layerId,
                     CVideoAudioAnalyzer* analyzer) = 0;
  virtual void OnKeyDown(void* /*layer*/) {}
  virtual void OnKeyUp(void* /*layer*/) {}
  virtual int GetOrder() { return m_order; }
  // Writes the entry's value into the parameter's member when a node of the
  // entry's id has the entry's kind; the node's default stays.
  virtual void SetParameter(const VidEffParam* entry);
  virtual void ResetParameters();
  virtual int GetParameterCount() { return m_paramCount; }
  // By id; 1 with the default entry (the effect's trigger keys), name and
  // description, 0 (outputs untouched) for an id no node has.
  virtual int GetParameter(int id, VidEffParam* out, std::wstring* name, std::wstring* description);

  VidEffKeySet GetTriggerKeys() const { return m_triggerKeys; }
  VidEffKeySet GetGroupMask() const { return m_groupMask; }
  VidEffKeySet GetReleaseKeys() const { return m_releaseKeys; }
  const std::wstring& GetName() const { return m_name; }
  const std::wstring& GetCategory() const { return m_category; }
  void SetEnvelope(int delay, int decay, int sustain, int release);
  int GetDelay() const { return m_delay; }
  int GetDecay() const { return m_decay; }
  int GetSustain() const { return m_sustain; }
  int GetRelease() const { return m_release; }

  // OnKeyDown / OnKeyUp of every registered effect whose trigger keys meet
  // keys, in registration order, under the registry's shared lock.
  static void BroadcastKeyDown(VidEffKeySet keys, void* layer);
  static void BroadcastKeyUp(VidEffKeySet keys, void* layer);
  // The end of the video engine thread: the engine's own teardown (see
  // SetVidEffEngineTeardown), then every group and every effect deleted,
  // the well-known pointers cleared. Returns 1.
  static int DestroyAll();

 protected:
  // One parameter node over a member: kinds 1, 2, 4 take 4-byte members,
  // 3 and 5 8-byte ones. id -1: the current parameter count.
  void AddParameter(void* member, int memberSize, int32_t kind, const wchar_t* name, const wchar_t* description,
                    int id = -1);
  void AddIntParameter(int32_t* member, const wchar_t* name, const wchar_t* description, int id = -1) {
    AddParameter(member, sizeof(*member), kVidEffParamInt, name, description, id);
  }
  void AddFloatParameter(float* member, const wchar_t* name, const wchar_t* description, int id = -1) {
    AddParameter(member, sizeof(*member), kVidEffParamFloat, name, description, id);
  }
  void AddFlagParameter(int32_t* member, const wchar_t* name, const wchar_t* description, int id = -1) {
    AddParameter(member, sizeof(*member), kVidEffParamFlag, name, description, id);
  }
  VidEffParamNode* FindNode(int id) const;

  VidEffKeySet m_triggerKeys;
  std::wstring m_name;
  VidEffKeySet m_groupMask;
  std::wstring m_category;
  VidEffKeySet m_releaseKeys;
  int32_t m_paramCount = 0;
  int32_t m_order = 0;
  int32_t m_delay = 0;
  int32_t m_decay = 3000;
  int32_t m_sustain = 0;
  int32_t m_release = 500;
  VidEffParamNode* m_nodes = nullptr;

 private:
  void Register(int32_t order);
};

// Group mask bits.
constexpr int kVidEffGroupIpl = 0;
constexpr int kVidEffGroupPalette = 2;
constexpr int kVidEffGroupVisualSelection = 3;
constexpr int kVidEffGroupStroboscope = 4;

class CVidEffGroup {
 public:
  CVidEffGroup();
  virtual ~CVidEffGroup();
  CVidEffGroup(const CVidEffGroup&) = delete;
  CVidEffGroup& operator=(const CVidEffGroup&) = delete;
  virtual void Begin(uint8_t* frame, int byteCount, int width, int height, int layerId,
                     CVideoAudioAnalyzer* analyzer, void* layer) = 0;
  virtual void End() = 0;
  VidEffKeySet GetGroupMask() const { return m_groupMask; }

 protected:
  VidEffKeySet m_groupMask;
  std::wstring m_name;
};

// The registries. Traversals hold the effect registry's shared lock; the
// constructors and destructors of effects take it exclusively. Groups are
// added and removed under their own mutex and traversed under the effect
// registry's shared lock (they outlive every traversal).
class VidEffRegistry {
 public:
  // Shared lock over both lists for a whole traversal (a frame).
  class SharedLock {
   public:
    SharedLock();
    ~SharedLock();
    SharedLock(const SharedLock&) = delete;
    SharedLock& operator=(const SharedLock&) = delete;
  };
  // Only under a SharedLock.
  static int EffectCount();
  static CVidEff* EffectAt(int i);
  static int GroupCount();
  static CVidEffGroup* GroupAt(int i);
};

// The well-known instances the catalogue creates and the effects reach.
class CVidGroupIpl;
CVidGroupIpl*& VidEffIplGroup();
CVidEffGroup*& VidEffStroboscopeGroup();
CVidEffGroup*& VidEffVisualSelectionGroup();
CVidEff*& VidEffAutomaticVisual();
// The owner of the video engine hands DestroyAll its own teardown (the
// engine object goes first); null leaves it out.
void SetVidEffEngineTeardown(void (*teardown)());

// The picture's area inside the frame for the effects that work on the
// picture only (set by the chain around a layer's effects; empty outside).
struct VidEffArea {
  int left = 0, top = 0, right = 0, bottom = 0;
  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
  bool Empty() const { return right <= left || bottom <= top; }
};
VidEffArea GetVidEffArea();
void SetVidEffArea(const VidEffArea& area);

// What the effects read of the frame's audio analysis, installed by the
// owner of the analysis: the largest byte of the 8-bit left waveform, the
// beat value, the current video palette (which a beat may advance), the
// palette's shift by a step, the loudness of the lowest of five band
// groups of the left channel (0-255) and the window's peak sample
// (0-32768). A missing entry reads as silence: peak 128, no beat, no
// palette, bass and peak 0.
struct VidEffAnalyzerProbe {
  int (*waveformPeak)(CVideoAudioAnalyzer* analyzer) = nullptr;
  int (*beatValue)(CVideoAudioAnalyzer* analyzer) = nullptr;
  CEffPal* (*currentPalette)(CVideoAudioAnalyzer* analyzer) = nullptr;
  void (*shiftPalette)(CVideoAudioAnalyzer* analyzer, int step) = nullptr;
  int (*bassLevel)(CVideoAudioAnalyzer* analyzer) = nullptr;
  int (*peakSample)(CVideoAudioAnalyzer* analyzer) = nullptr;
};
void SetVidEffAnalyzerProbe(const VidEffAnalyzerProbe& probe);
VidEffAnalyzerProbe GetVidEffAnalyzerProbe();
