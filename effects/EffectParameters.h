#pragma once
// Parameter buffers (blocks of bytes or floats an effect keeps for tables
// and curves) and presets (named sets of parameter values).

#include <cstdint>
#include <string>

class CAudioParameter {
public:
  virtual ~CAudioParameter() = default;
  virtual int GetType() const = 0;
};

class CAudioParameterBuffer : public CAudioParameter {
public:
  ~CAudioParameterBuffer() override;
  int GetId() const { return m_id; }
  int GetSize() const { return m_size; }
  int GetElementSize() const { return m_elementSize; }
  const std::wstring& GetName() const { return m_name; }
  const uint8_t* GetInitialData() const { return m_initial; }
  // The data holding at least `count` elements (grown when it does not);
  // null when growing fails.
  void* GetData(int count);
  // Appends `extra` zero bytes (to the initial copy too); the new size.
  int Grow(int extra);
  int ReadData(void* target, int bytes, int index, int multiplier) const;
  void ResetToInitial();

protected:
  CAudioParameterBuffer(int id, const wchar_t* name, int effectId, int count, int elementSize, const void* initial,
                        int flags);

private:
  std::wstring m_name;
  int32_t m_id;
  int32_t m_effectId;
  uint8_t* m_data = nullptr;
  uint8_t* m_initial = nullptr;
  int32_t m_size = 0;
  int32_t m_elementSize = 0;
  int32_t m_flags;
};

class CAudioParameterFloatBuffer : public CAudioParameterBuffer {
public:
  CAudioParameterFloatBuffer(int id, const wchar_t* name, int effectId, int count, const float* initial, int flags)
      : CAudioParameterBuffer(id, name, effectId, count, 4, initial, flags) {}
  int GetType() const override { return 2; }
};

class CAudioParameterByteBuffer : public CAudioParameterBuffer {
public:
  CAudioParameterByteBuffer(int id, const wchar_t* name, int effectId, int count, const void* initial, int flags)
      : CAudioParameterBuffer(id, name, effectId, count, 1, initial, flags) {}
  int GetType() const override { return 8; }
};

struct AudioEffectPreset {
  wchar_t name[65] = {};
  float** values = nullptr;  // one pointer per entry into `storage`
  int* ids = nullptr;
  int count = 0;
  float* storage = nullptr;
  ~AudioEffectPreset();
};

// The localized name of preset `index` of effect `effectId` (German string
// table), or `fallback`; at most 63 characters into `out` (64 units).
void GetLocalizedPresetName(int effectId, int index, const wchar_t* fallback, wchar_t* out);
