#pragma once
// CFileInfoEx: a media record with a picture and extra tag fields keyed by
// ID3v2 frame identifiers ("TBPM" ...), as the tag readers, writers and
// the information pages use it.
// No lock: like CFileInfo, only the reference count is thread-safe; the
// fields belong to the thread that fills or edits the record.

#include "media/EasyPicViewer.h"
#include "media/FileInfo.h"
#include "platform/mfc/Map.h"

class CFileInfoEx : public CFileInfo {
 public:
  CFileInfoEx();
  explicit CFileInfoEx(const CFileInfo& record);
  CFileInfoEx(const CFileInfoEx& other);
  CFileInfoEx& operator=(const CFileInfoEx& other) { CopyFrom(other); return *this; }
  ~CFileInfoEx() override;

  CFileInfo* Clone() const override { return new CFileInfoEx(*this); }
  // The record parts only, from any record.
  using CFileInfo::CopyFrom;
  void CopyFrom(const CFileInfoEx& other);
  // A new extended record (count 0) copied from the argument, with picture
  // and fields when it is extended itself; null for null.
  static CFileInfoEx* CreateExtended(const CFileInfo* record);

  CEasyPicViewer& GetPicture() { return m_Picture; }
  const CEasyPicViewer& GetPicture() const { return m_Picture; }
  // Copies the picture (null clears it) and marks it changed.
  void SetPicture(const CEasyPicViewer* picture);

  void SetExtraField(const wchar_t* key, const wchar_t* text);
  void RemoveExtraField(const wchar_t* key);
  // The last lookup is remembered, so asking twice for one key looks the
  // map up once. GetExtraField(null) answers from the remembered entry.
  bool HasExtraField(const wchar_t* key) const;
  const wchar_t* GetExtraField(const wchar_t* key) const;
  void CopyExtraFieldsTo(CMapStringToString& target) const;
  void SetExtraFieldsFrom(const CFileInfoEx& other);
  const CMapStringToString& GetExtraFields() const { return m_ExtraFields; }

 protected:
  // The tempo goes into "TBPM" as a whole number, rounded up from a
  // fraction above 0.44; without a tempo the field is removed.
  void OnTempoChanged() override;

 private:
  bool Find(const wchar_t* key) const;
  void ForgetCachedEntry() const { m_bCached = false; }

  CEasyPicViewer m_Picture;
  CMapStringToString m_ExtraFields;
  // The entry found by the last lookup.
  mutable bool m_bCached = false;
  mutable bool m_bCachedFound = false;
  mutable CString m_sCachedKey;
  mutable CString m_sCachedValue;
};
