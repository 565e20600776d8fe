/*
 * Brings the library's extension rows into line with the file-type table. The existing rows are
 * first read into a map by lower-case text; then each handled type looks up its row or creates
 * one, and stores it only if its media-class bit was not set yet.
 */
#include "scanning/LibraryExtensions.h"

#include <cwctype>
#include <map>
#include <string>

#include "database/Extension.h"
#include "foundation/TextCase.h"
#include "platform/win32/base/Errors.h"
#include "database/DBAccess.h"
#include "database/DBAccessMap.h"
#include "database/OVDBAccess.h"
#include "media/detail/OrvelFM.h"
#include "media/FileTypes.h"

namespace scanning {

namespace {

using sonvera::text::Lower;

}  // namespace

unsigned MediatypeFlagOfType(int typeCode) {
  const int mediaClass = media_detail::COrvelFM::GetMediaClass(static_cast<UINT>(typeCode));
  // Class 1 gives bit 0 and class 3 gives 1 << 2 = 4; a class outside 1 to 31 has no flag, and the
  // sync skips such a type.
  return mediaClass > 0 && mediaClass <= 31 ? 1u << (mediaClass - 1) : 0u;
}

int SyncLibraryExtensions(ovdba::CDBAccess* access) {
  if (access == nullptr) return 0;
  // The rows the library has, by their text.
  std::map<std::wstring, ovdba::TOVDBPtr<ovdba::IOVDBExtension>> rows;
  ovdba::TOVDBPtr<ovdba::IOVDBExtensions> list;
  if (SUCCEEDED(ovdba::CExtensions::Create(*access, &list)) && list && SUCCEEDED(list->Execute())) {
    for (;;) {
      ovdba::TOVDBPtr<ovdba::IOVDBExtension> row;
      if (FAILED(list->Fetch(&row)) || !row) break;
      CString text;
      if (SUCCEEDED(row->GetExtension(text))) rows[Lower(static_cast<const wchar_t*>(text))] = row;
    }
  }
  int changed = 0;
  const FileTypeRow* types = FileTypeRows();
  for (int i = 0; i < FileTypeRowCount(); ++i) {
    const FileTypeRow& type = types[i];
    if (!IsHandledRow(type) || type.extension == nullptr) continue;
    const unsigned flag = MediatypeFlagOfType(type.typeCode);
    if (flag == 0) continue;
    // Rows are keyed without the dot and in lower case, so ".MP3" is looked up as "mp3".
    std::wstring text = type.extension[0] == L'.' ? type.extension + 1 : type.extension;
    text = Lower(text);
    if (text.empty()) continue;
    ovdba::TOVDBPtr<ovdba::IOVDBExtension> row;
    DWORD flags = 0;
    if (auto known = rows.find(text); known != rows.end()) {
      row = known->second;
      if (FAILED(row->GetMediatypeFlags(flags))) flags = 0;
      if ((flags & flag) != 0) continue;
    } else if (FAILED(ovdba::CExtension::Create(*access, &row, text.c_str())) || !row) {
      continue;
    }
    // The bit is added to those already there: flags 4 with flag 1 are stored as 5.
    if (FAILED(row->SetMediatypeFlags(flags | flag)) || FAILED(row->Store())) continue;
    // A later type with the same extension then finds this row and does not create a second one.
    rows[text] = row;
    ++changed;
  }
  return changed;
}

int SyncLibraryExtensions(ovdba::IOVDBAccess* access) {
  // The cast also gives null for a null access, which ends here with 0 changes.
  auto* map = dynamic_cast<ovdba::CDBAccessMap*>(access);
  if (map == nullptr) return 0;
  ovdba::CErrorStatus status;
  return SyncLibraryExtensions(map->GetDBAccessPtr(status));
}

}  // namespace scanning
