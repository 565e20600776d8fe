/*
 * Holds resizable blocks of effect data, each with an optional copy of its starting content, and
 * looks up localized preset names. A buffer's working block and its initial copy share one size,
 * so growing replaces both or neither, and a reset overwrites the whole block. The name lookup
 * maps an effect id to a range of string ids, registers the German names on first use and falls
 * back to the caller's text. The buffers take no lock of their own, so callers must keep a resize
 * apart from other uses of the data.
 */
#include "effects/EffectParameters.h"

#include <algorithm>
#include <cstring>
#include <cwchar>
#include <mutex>

#include "foundation/GlobalMemory.h"
#include <vector>

#include "platform/win32/resources/StringTable.h"

namespace {

constexpr int kEffectMemory = 37;

uint8_t* AllocZeroed(int bytes) { return static_cast<uint8_t*>(MyAllocGlobalPtr(bytes, kEffectMemory)); }

}  // namespace

// Size and element size are set last, so a rejected or failed buffer keeps null data and both
// sizes at 0, and GetData then returns null. The product is formed in 64 bits because two valid
// ints can overflow 32; 100 floats give 400 bytes.
CAudioParameterBuffer::CAudioParameterBuffer(int id, const wchar_t* name, int effectId, int count, int elementSize,
                                             const void* initial, int flags)
    : m_name(name ? name : L""), m_id(id), m_effectId(effectId), m_flags(flags) {
  if (count <= 0 || elementSize <= 0 || int64_t(count) * elementSize > INT32_MAX)
    return;
  const int size = count * elementSize;
  m_data = AllocZeroed(size);
  if (!m_data)
    return;
  if (initial) {
    m_initial = AllocZeroed(size);
    if (m_initial) {
      std::memcpy(m_initial, initial, size_t(size));
      std::memcpy(m_data, m_initial, size_t(size));
    }
  }
  m_size = size;
  m_elementSize = elementSize;
}

CAudioParameterBuffer::~CAudioParameterBuffer() {
  if (m_data)
    MyFreeGlobalPtr(m_data, m_size, kEffectMemory);
  if (m_initial)
    MyFreeGlobalPtr(m_initial, m_size, kEffectMemory);
}

// Growing moves the block, so pointers from earlier calls are invalid after a larger request. With
// 400 bytes of floats, a count of 150 needs 600 and grows by 200; a count of 0 or less returns the
// block as it is.
void* CAudioParameterBuffer::GetData(int count) {
  if (count > 0 && m_elementSize > 0) {
    const int64_t need = int64_t(count) * m_elementSize;
    if (need > m_size) {
      if (need > INT32_MAX || Grow(int(need - m_size)) < need)
        return nullptr;
    }
  }
  return m_data;
}

int CAudioParameterBuffer::Grow(int extra) {
  if (!m_data)
    return 0;
  if (extra <= 0 || int64_t(m_size) + extra > INT32_MAX)
    return m_size;
  const int size = m_size + extra;
  // Both new blocks are obtained before either old one is freed, so a failure can still leave the
  // buffer as it was.
  uint8_t* data = AllocZeroed(size);
  uint8_t* initial = m_initial ? AllocZeroed(size) : nullptr;
  if (!data || (m_initial && !initial)) {
    // A buffer that cannot grow keeps its content and size.
    if (data)
      MyFreeGlobalPtr(data, size, kEffectMemory);
    if (initial)
      MyFreeGlobalPtr(initial, size, kEffectMemory);
    return m_size;
  }
  std::memcpy(data, m_data, size_t(m_size));
  MyFreeGlobalPtr(m_data, m_size, kEffectMemory);
  m_data = data;
  if (m_initial) {
    std::memcpy(initial, m_initial, size_t(m_size));
    MyFreeGlobalPtr(m_initial, m_size, kEffectMemory);
    m_initial = initial;
  }
  // Changed only now, because the copies and frees above need the old size.
  m_size = size;
  return m_size;
}

// The offset in bytes is index times multiplier, clamped to the block, and the count is cut at its
// end. With 400 bytes, index 99, multiplier 4 and 16 bytes asked, 4 are copied; an offset past the
// end gives 0.
int CAudioParameterBuffer::ReadData(void* target, int bytes, int index, int multiplier) const {
  if (!target || !m_data || bytes <= 0)
    return 0;
  const int64_t offset = std::min<int64_t>(std::max<int64_t>(0, int64_t(index) * multiplier), m_size);
  const int n = int(std::min<int64_t>(bytes, m_size - offset));
  std::memcpy(target, m_data + offset, size_t(n));
  return n;
}

void CAudioParameterBuffer::ResetToInitial() {
  if (!m_data)
    return;
  if (m_initial)
    std::memcpy(m_data, m_initial, size_t(m_size));
  else
    std::memset(m_data, 0, size_t(m_size));
}

// ---- localized preset names ----

namespace {

const sonvera::win32::StringResource kPresetNames[] = {
    {40200, L"Aus"}, {40201, L"Maximizer - Schwach"}, {40202, L"Maximizer - Mittel"},
    {40203, L"Maximizer - Stark"}, {40204, L"Leveler - Schwach"}, {40205, L"Leveler - Mittel"},
    {40206, L"Leveler - Stark"},
    {40225, L"Kein"}, {40226, L"Pop"}, {40227, L"Rock"}, {40228, L"Dance && Electronic"}, {40229, L"Jazz"},
    {40230, L"Klassik"}, {40231, L"R&&B"}, {40232, L"Hip Hop"}, {40233, L"Alternative"}, {40234, L"Metal"},
    {40235, L"World Music"}, {40236, L"Comedian"}, {40237, L"Folk"},
    {40250, L"Aus"}, {40251, L"Delay 1/8"}, {40252, L"Delay 1/4"}, {40253, L"Delay 1/2"}, {40254, L"Normal"},
    {40255, L"Metall"}, {40256, L"Single Delay"}, {40257, L"Multi Delay"}, {40258, L"Robotnik"},
    {40259, L"Mittel"}, {40260, L"Lang"},
    {40275, L"Aus"}, {40276, L"Studio"}, {40277, L"Mittelgroßer Raum"}, {40278, L"Leere Halle"},
    {40279, L"Hallplatte"}, {40280, L"Haupthall"}, {40281, L"Frühe Reflexionen"}, {40282, L"Gedämmter Raum"},
    {40283, L"Studio-Hallplatte"}, {40284, L"Große Halle"}, {40285, L"Kathedrale"},
    {40290, L"Gitarre: Federhall, Mono A"}, {40291, L"Gitarre: Federhall, Mono B"},
    {40292, L"Gitarre: Federhall, Stereo A"}, {40293, L"Gitarre: Federhall, Stereo B"},
    {40294, L"Keys: Stage Reverb"}, {40295, L"Keys: Piano-Hall"}, {40296, L"Aux: Raum"}, {40297, L"Aux: Halle"},
    {40298, L"Aux: Hallplatte"}, {40299, L"Aux: Federhall"},
};

// The unused slots of each range hold "Reserved" in the string table.
void RegisterPresetNames() {
  static std::once_flag once;
  std::call_once(once, [] {
    wchar_t* existing = nullptr;
    // With a buffer length of 0, LoadStringW returns the string's length and copies nothing. A hit
    // means the strings already exist, so the built-in names are not registered over them.
    if (::LoadStringW(nullptr, 40225, reinterpret_cast<LPWSTR>(&existing), 0) != 0)
      return;
    sonvera::win32::RegisterStringTable(nullptr, kPresetNames, sizeof kPresetNames / sizeof kPresetNames[0]);
    static const wchar_t kReserved[] = L"Reserved";
    std::vector<sonvera::win32::StringResource> reserved;
    for (UINT id = 40200; id < 40300; ++id) {
      bool known = false;
      for (const auto& entry : kPresetNames)
        known = known || entry.id == id;
      if (!known)
        reserved.push_back({id, kReserved});
    }
    sonvera::win32::RegisterStringTable(nullptr, reserved.data(), reserved.size());
  });
}

// Bases lie 25 apart, which is why the caller accepts only indexes 0 to 24; effect 101 with index
// 3 gives 40228. 0 means the effect has no localized names.
int PresetStringBase(int effectId) {
  if (effectId == 237 || effectId == 400)
    return 40200;
  if (effectId == 101)
    return 40225;
  if (effectId == 41 || (effectId >= 43 && effectId <= 51) || effectId == 53 || effectId == 55)
    return 40250;
  if (effectId >= 24 && effectId <= 30)
    return 40275;
  return 0;
}

}  // namespace

void GetLocalizedPresetName(int effectId, int index, const wchar_t* fallback, wchar_t* out) {
  if (!out)
    return;
  const int base = PresetStringBase(effectId);
  if (base != 0 && index >= 0 && index < 25) {
    RegisterPresetNames();
    wchar_t text[256];
    const int n = ::LoadStringW(nullptr, UINT(base + index), text, 256);
    // A reserved slot counts as no name: effect 237 with index 7 loads 40207 and so gets the
    // fallback.
    if (n > 0 && std::wcscmp(text, L"Reserved") != 0) {
      // The result must fit 64 units with its terminator: an 80-character name becomes 60
      // characters, three dots and the zero, while one of 63 fits whole.
      if (n > 63) {
        std::wmemcpy(out, text, 60);
        std::wmemcpy(out + 60, L"...", 4);
      } else {
        std::wmemcpy(out, text, size_t(n) + 1);
      }
      return;
    }
  }
  // The fallback is cut at 63 characters without dots, and a null fallback gives an empty string.
  const size_t n = fallback ? std::min<size_t>(std::wcslen(fallback), 63) : 0;
  if (n)
    std::wmemcpy(out, fallback, n);
  out[n] = 0;
}
