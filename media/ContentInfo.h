#pragma once
// CContentInfo: the tags of a media record (over the playlist item's tag
// part) with the rating and two values the library keeps; the 132-byte
// content block of the exchange record; target file names from the tags.

#include "foundation/OvPath.h"
#include "foundation/OvString.h"
#include "media/RatingInfo.h"
#include "media/detail/ItemBase.h"

class CContentInfo : public OvPlaylist::CItemBaseContent {
 public:
  CContentInfo() = default;
  CContentInfo(const CContentInfo& other) = default;
  CContentInfo& operator=(const CContentInfo& other) = default;
  void CopyFrom(const CContentInfo& other) { *this = other; }
  virtual ~CContentInfo() = default;

  // Texts empty, track -1, date cleared, bits 0; metadata source, category
  // count and content loaded 0. The rating keeps its value.
  void Clear();

  // The 132-byte block: title 0 (31), artist 31 (31), album 62 (31), year
  // 93 (5, ASCII digits), comment 98 (32, last two bytes zero), genre 130
  // (16-bit, 0xFFFF for a non-standard genre). Texts are UTF-16LE.
  void WriteContentBlock(BYTE* block) const;
  void ReadContentBlock(const BYTE* block);
  // The genre's number in the standard list; 0xFFFF when none.
  WORD GetGenreNumber() const;
  // Sets the standard name of n, or clears the genre when (BYTE)n > 125.
  void SetGenreByNumber(UINT number);

  // Clears each field that `other` lacks or holds differently; the rating
  // becomes SetStars(0) unless both are unrated or rated alike.
  void KeepCommonValues(const CContentInfo& other);

  // Modes 2..7 (see the source); false for any other mode, `out` unchanged.
  bool MakeTargetName(int mode, OvOSAL::OvString& out) const;
  // Sets the name as the path's file name (the extension stays), cut to
  // what the path leaves of 259 characters.
  bool MakeTargetFileName(int mode, OvOSAL::OvPath& path) const;

  void SetCategoryCount(SHORT value) { m_nCategoryCount = value; }
  int GetCategoryCount() const { return m_nCategoryCount; }
  // The metadata source of tags the user changed (the library keeps the
  // other values).
  static constexpr int kMetaDataSourceUser = 1;
  void SetMetaDataSource(int source) { m_nMetaDataSource = source; }
  int GetMetaDataSource() const { return m_nMetaDataSource; }
  bool IsContentLoaded() const { return m_nContentLoaded != 0; }
  CRatingInfo& GetRating() { return m_Rating; }
  const CRatingInfo& GetRating() const { return m_Rating; }

 protected:
  int m_nMetaDataSource = 0;
  int m_nCategoryCount = 0;
  CRatingInfo m_Rating;
  int m_nContentLoaded = 0;
};
