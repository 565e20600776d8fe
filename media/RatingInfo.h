#pragma once
// CRatingInfo: a rating of 0 to 5 stars, on the byte scale 51 × stars;
// CRatingTag: the rating as a popularity tag carries it.
//
// Threads: no lock of its own; a rating is guarded as the record that
// holds it is.

#include <vector>

#include "platform/mfc/String.h"
#include "platform/win32/base/Types.h"

class CRatingInfo {
 public:
  CRatingInfo() = default;
  CRatingInfo(const CRatingInfo& other) { CopyFrom(other); }
  // The scale maximum is never copied.
  CRatingInfo& operator=(const CRatingInfo& other) { CopyFrom(other); return *this; }
  virtual ~CRatingInfo() = default;

  virtual void Reset();
  void CopyFrom(const CRatingInfo& other);
  // Stars n, byte n × 51 (kept to 8 bits), valid, not empty.
  void SetStars(int stars);
  // From a value in 1..range (0 or out of range: given but empty).
  void SetFromRatio(int value, int range);
  int GetStars() const { return m_nStars; }
  BYTE GetRatingByte() const { return m_bRating; }
  bool IsValid() const { return m_bValid != 0; }
  bool IsEmptyRating() const { return m_bEmpty != 0; }
  int GetScaleMaximum() const { return m_nScaleMax; }
  // scale / scale maximum × stars (integer division first).
  int ScaleStars(int scale) const { return scale / m_nScaleMax * m_nStars; }

 protected:
  BYTE m_bEmpty = 0;
  BYTE m_bValid = 0;
  BYTE m_bRating = 0;
  int m_nScaleMax = 5;
  int m_nStars = 0;
};

class CRatingTag : public CRatingInfo {
 public:
  CRatingTag(int ratingByte, DWORD counterLow, DWORD counterHigh, const char* email);
  CRatingTag(const CRatingTag&) = delete;
  CRatingTag& operator=(const CRatingTag&) = delete;
  ~CRatingTag() override = default;

  void Reset() override;
  ULONGLONG GetPlayCounter() const { return static_cast<ULONGLONG>(m_dwCounterHigh) << 32 | m_dwCounterLow; }
  const CString& GetEmail() const { return m_sEmail; }
  // Keeps a copy of `size` bytes (dropped by Reset).
  void SetData(const BYTE* data, DWORD size);
  const BYTE* GetData() const { return m_Data.empty() ? nullptr : m_Data.data(); }
  DWORD GetDataSize() const { return DWORD(m_Data.size()); }

 private:
  DWORD m_dwCounterLow = 0;
  DWORD m_dwCounterHigh = 0;
  CString m_sEmail;
  std::vector<BYTE> m_Data;
};
