#pragma once
// The parameter set of a similarity query and one answer of it: counted
// objects (interlocked counts, released at zero). The parameter map holds
// mood and attribute weights 0 to 100.

#include <atomic>
#include <cstdint>
#include <map>

class CFileInfo;

class CKavrelParameters2 {
 public:
  using EParameter = int32_t;
  using TParameters = std::map<EParameter, int32_t>;

  CKavrelParameters2() = default;
  CKavrelParameters2(const CKavrelParameters2&) = delete;
  CKavrelParameters2& operator=(const CKavrelParameters2&) = delete;

  long QueryInterface(const void*, void** out) {
    if (out != nullptr) *out = nullptr;
    return static_cast<long>(0x80004001L);
  }
  unsigned long AddRef() { return ++m_refs; }
  unsigned long Release();

  bool SetCount(int32_t count) {
    m_count = count;
    return true;
  }
  int32_t GetCount() const { return m_count; }
  bool SetThreshold(float threshold) {
    m_threshold = threshold;
    return true;
  }
  float GetThreshold() const { return m_threshold; }
  int32_t GetMode() const { return m_mode; }
  // A value above 100 (negative values count as above) is refused.
  bool SetParameter(EParameter key, int32_t value);
  void ClearParameters() { m_parameters.clear(); }
  // Count, threshold, mode and every parameter of `other`.
  void CopyFrom(const CKavrelParameters2& other);
  bool GetParameters(TParameters& out) const {
    out = m_parameters;
    return true;
  }
  const TParameters& Parameters() const { return m_parameters; }

 private:
  ~CKavrelParameters2() = default;

  int32_t m_count = 10;
  float m_threshold = 0.0f;
  int32_t m_mode = 2;
  TParameters m_parameters;
  std::atomic<unsigned long> m_refs{0};
};

class CKavrelRespond2 {
 public:
  CKavrelRespond2() = default;
  CKavrelRespond2(const CKavrelRespond2&) = delete;
  CKavrelRespond2& operator=(const CKavrelRespond2&) = delete;

  unsigned long AddRef() { return ++m_refs; }
  unsigned long Release();
  // The file gains a reference; a previous one is released.
  void Set(CFileInfo* file, uint64_t tuid, float similarity);
  uint64_t GetTuid() const { return m_tuid; }
  float GetSimilarity() const { return m_similarity; }
  CFileInfo* GetFile() const { return m_file; }

 private:
  ~CKavrelRespond2();

  CFileInfo* m_file = nullptr;
  uint64_t m_tuid = 0;
  float m_similarity = 0.0f;
  std::atomic<unsigned long> m_refs{0};
};
