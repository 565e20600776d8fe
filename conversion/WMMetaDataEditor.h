#pragma once
// CWMMetaDataEditor writes a record's tags into the attributes of a Windows
// Media (ASF) file. There is no Windows Media metadata editor here: the
// file's header is edited as it lies (the content description's fields and
// the descriptors of the written names take the new values; every other
// object and attribute, an embedded picture among them, keeps its bytes),
// written with the unchanged data object and indexes into a new, unique
// file in the same folder, checked through FFmpeg (the same streams, every
// packet read back equal to the original's: size, key flag, time and
// contents, and the written attributes read back), flushed, and only then
// moved over the original. Any failure leaves the original untouched.
//
// Refused (ERROR_NOT_SUPPORTED, file untouched): protected content (a
// content encryption object in the header) and values too long for their
// field. Not a Windows Media file: ERROR_BAD_FORMAT.
//
// Attributes written, in this order, each only when the record has the
// value; every attribute of that name takes the value, one is added when
// there is none, all others are kept: "Title", "Author", "WM/AlbumTitle",
// "WM/TrackNumber" and "WM/Track" (the same number), "WM/Genre",
// "Description", "WM/Year" (only with a complete date), "Rating" (the
// rating byte), "WM/BeatsPerMinute" (the whole part of the tempo).

#include <string>
#include <utility>
#include <vector>

#include "media/OggMetaDataEditor.h"  // IMetaDataEditor
#include "media/TagValues.h"
#include "platform/win32/base/Types.h"

class CFileInfo;

class CWMMetaDataEditor : public IMetaDataEditor {
 public:
  CWMMetaDataEditor() = default;
  ~CWMMetaDataEditor() override = default;

  // True when every attribute was written and the new file replaced the
  // old one; false with the last error set, the file as it was.
  bool Write(LPCWSTR path, const CTagValues& values) override;
  bool WriteTags(const CFileInfo* record);

  // The attributes written for the values: (ASF name, UTF-8 text), in order.
  static std::vector<std::pair<std::string, std::string>> BuildAttributes(const CTagValues& values);
};
