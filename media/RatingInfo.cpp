/*
 * Maps a value within a range to 1 to 5 stars, or to an empty rating. SetStars derives the byte
 * from the stars, while a tag takes its stars from a popularity byte and keeps that byte. Reset
 * and copy leave the scale maximum alone.
 */
#include "media/RatingInfo.h"

#include <cstring>
#include <string>

#include "platform/win32/nls/CodePage.h"

void CRatingInfo::Reset() {
  m_bEmpty = 0;
  m_bValid = 0;
  m_bRating = 0;
  m_nStars = 0;
}

void CRatingInfo::CopyFrom(const CRatingInfo& other) {
  if (this == &other) return;
  m_bEmpty = other.m_bEmpty;
  m_bValid = other.m_bValid;
  m_bRating = other.m_bRating;
  m_nStars = other.m_nStars;
}

void CRatingInfo::SetStars(int stars) {
  m_nStars = stars;
  m_bRating = static_cast<BYTE>(stars * 51);
  m_bValid = 1;
  m_bEmpty = 0;
}

void CRatingInfo::SetFromRatio(int value, int range) {
  m_bEmpty = 1;
  m_bValid = 0;
  m_nStars = 0;
  m_bRating = 0;
  if (range < value || value <= 0) return;
  // Range 256 gives step 51: value 51 is one star, 52 two, 204 four and 205 five.
  int step = range / m_nScaleMax;
  int stars;
  if (value <= step)
    stars = 1;
  else if (value <= 2 * step)
    stars = 2;
  else if (value <= 3 * step)
    stars = 3;
  else if (value > 4 * step)
    stars = 5;
  else
    stars = 4;
  SetStars(stars);
}

CRatingTag::CRatingTag(int ratingByte, DWORD counterLow, DWORD counterHigh, const char* email)
    : m_dwCounterLow(counterLow), m_dwCounterHigh(counterHigh) {
  SetFromRatio(ratingByte & 0xFF, 256);
  // SetFromRatio left a multiple of 51 here; the tag's own byte replaces it, so 60 stays 60 with
  // two stars.
  m_bRating = static_cast<BYTE>(ratingByte);
  if (email) {
    int n = MultiByteToWideChar(CP_ACP, 0, email, -1, nullptr, 0);
    if (n > 0) {
      std::wstring wide(static_cast<size_t>(n), L'\0');
      MultiByteToWideChar(CP_ACP, 0, email, -1, wide.data(), n);
      // n counts the terminating null, which is cut off here.
      wide.resize(static_cast<size_t>(n - 1));
      m_sEmail = wide.c_str();
    }
  }
}

void CRatingTag::Reset() {
  CRatingInfo::Reset();
  m_Data.clear();
}

void CRatingTag::SetData(const BYTE* data, DWORD size) {
  if (data == nullptr || size == 0) {
    m_Data.clear();
    return;
  }
  m_Data.assign(data, data + size);
}
