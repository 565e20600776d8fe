/*
 * Translates between a media record and the calls a device plug-in makes on it. Values live in the
 * record's base classes; only the path prefix is kept here. Getters write through non-null
 * pointers only, and their status tells the plug-in whether it got everything, a part or nothing.
 * File types pass through two static mappings, one for each direction, which GetType and SetType
 * apply to the record's own type.
 */
#include "portable/plugins/OvPortableFileInfo.h"

#include <cwctype>

#include "platform/win32/system/Time.h"

namespace {

// Only `ext` is upper-cased, so `names` must be given in capitals. The length test comes first and
// keeps ext[i] in range.
bool ExtensionIs(const std::wstring& ext, std::initializer_list<const wchar_t*> names) {
  for (const wchar_t* name : names) {
    std::wstring n = name;
    if (n.size() != ext.size()) continue;
    bool same = true;
    for (size_t i = 0; i < n.size() && same; ++i) same = static_cast<wchar_t>(std::towupper(ext[i])) == n[i];
    if (same) return true;
  }
  return false;
}

}  // namespace

// Whatever id is asked for, the answer is E_FAIL with the result pointer cleared.
HRESULT COvPortableFileInfo::QueryInterface(const GUID&, void** out) {
  if (out != nullptr) *out = nullptr;
  return static_cast<HRESULT>(0x80004005u);
}

void COvPortableFileInfo::SetPath(const wchar_t* path) {
  std::wstring text = path != nullptr ? path : L"";
  // Taken before the underscores go, so the mark stays readable: "__\Music" leaves the prefix
  // "__\" and the path "\Music". A null path counts as empty.
  m_pathPrefix = text.substr(0, 3);
  // Plug-ins mark device paths with two leading underscores.
  if (m_pathPrefix == L"__\\") text.erase(0, 2);
  SetPathText(text.c_str());
}

int COvPortableFileInfo::GetFileSize(uint64_t* size) {
  if (size != nullptr) *size = CItemBase::GetFileSize();
  return kOvPSuccess;
}

// The accessed time is dropped. The record's date comes from the creation time and stays as it was
// if that cannot be converted.
void COvPortableFileInfo::SetFileTimes(FILETIME created, FILETIME, FILETIME written) {
  SetCreatedFromLocal(created);
  SetModifiedFromLocal(written);
  SYSTEMTIME date;
  if (FileTimeToSystemTime(&created, &date)) SetDate(date);
}

// The extension refines types 5 and 27 only: 27 with ".jpg" or "JPG" gives 42, with an unlisted
// extension plain 27.
int COvPortableFileInfo::ToPluginFileType(UINT programType, const wchar_t* extension) {
  std::wstring ext = extension != nullptr ? extension : L"";
  if (!ext.empty() && ext[0] == L'.') ext.erase(0, 1);
  switch (programType) {
    case 5:
      if (ExtensionIs(ext, {L"ASF"})) return 41;
      if (ExtensionIs(ext, {L"AIF"})) return 40;
      return 5;
    case 22:
      return 64;
    case 27:
      if (ExtensionIs(ext, {L"JPG", L"JPEG"})) return 42;
      if (ExtensionIs(ext, {L"TIFF", L"TIF"})) return 43;
      if (ExtensionIs(ext, {L"FPX"})) return 44;
      if (ExtensionIs(ext, {L"BMP"})) return 45;
      if (ExtensionIs(ext, {L"CIFF", L"CIF"})) return 46;
      if (ExtensionIs(ext, {L"GIF"})) return 47;
      if (ExtensionIs(ext, {L"JFIF"})) return 48;
      if (ExtensionIs(ext, {L"PCD"})) return 49;
      if (ExtensionIs(ext, {L"PICT"})) return 50;
      if (ExtensionIs(ext, {L"PNG"})) return 51;
      return 27;
    case 38:
      return 36;
    default:
      break;
  }
  // Types that keep their number; 9, 36, 37 and anything above 38 end as 0.
  if ((programType >= 1 && programType <= 8) || (programType >= 10 && programType <= 21) ||
      (programType >= 23 && programType <= 26) || (programType >= 28 && programType <= 35))
    return static_cast<int>(programType);
  return 0;
}

// Several plug-in codes fall together here: 42 to 52 all become 27, so the picture format is not
// kept in the type.
UINT COvPortableFileInfo::FromPluginFileType(int code) {
  if ((code >= 1 && code <= 7) || (code >= 10 && code <= 21) || (code >= 23 && code <= 26) ||
      (code >= 28 && code <= 35))
    return static_cast<UINT>(code);
  if (code == 8 || (code >= 54 && code <= 61)) return 8;
  if (code == 27 || (code >= 42 && code <= 52)) return 27;
  if (code == 36) return 38;
  if (code == 64) return 22;
  return 0;
}

int COvPortableFileInfo::GetType() { return ToPluginFileType(GetFileType(), CFileInfo::GetPath().GetExt()); }

void COvPortableFileInfo::SetType(int code) {
  SetFileType(FromPluginFileType(code));
  // The type must already be set here, so that the path is stored again with the record known as a
  // folder.
  if (GetFileType() == eTypeFolder) {
    OvOSAL::OvString path = CFileInfo::GetPath().ToString();
    SetPathText(path);
  }
}

int COvPortableFileInfo::GetTags(const wchar_t** title, const wchar_t** artist, const wchar_t** album, int16_t* year,
                                 const wchar_t** comment, const wchar_t** genre) {
  int present = 0;
  // A tag that is present counts even if the caller passed null for it; an absent one leaves the
  // caller's variable untouched. With title and artist alone the count is 2, hence partial data.
  auto give = [&present](bool has, const wchar_t** out, const wchar_t* value) {
    if (!has) return;
    ++present;
    if (out != nullptr) *out = value;
  };
  give(HasTitle(), title, GetTitle());
  give(HasArtist(), artist, GetArtist());
  give(HasAlbum(), album, GetAlbum());
  if (HasCompleteDate()) {
    ++present;
    if (year != nullptr) *year = static_cast<int16_t>(GetYear());
  }
  give(HasComment(), comment, GetComment());
  give(HasGenre(), genre, GetGenre());
  if (present == 6) return kOvPSuccess;
  return present == 0 ? kOvPNoData : kOvPPartialData;
}

// Null, or 0 for the year, means "leave as it is"; an empty text is still handed on.
void COvPortableFileInfo::SetTags(const wchar_t* title, const wchar_t* artist, const wchar_t* album, int year,
                                  const wchar_t* comment, const wchar_t* genre) {
  if (title != nullptr) SetTitle(title);
  if (artist != nullptr) SetArtist(artist);
  if (album != nullptr) SetAlbum(album);
  if (year != 0) SetYear(static_cast<WORD>(year));
  if (comment != nullptr) SetComment(comment);
  if (genre != nullptr) SetGenre(genre);
}

int COvPortableFileInfo::GetBitrate(double* bitRate, int* typeIsOne, uint64_t* third, int* fourth) {
  if (bitRate != nullptr) *bitRate = CStreamInfo::GetBitrate();
  if (typeIsOne != nullptr) *typeIsOne = GetBitrateType() == 1 ? 1 : 0;
  if (third != nullptr) *third = 0;
  if (fourth != nullptr) *fourth = 2;
  return kOvPPartialData;
}

void COvPortableFileInfo::SetBitrate(double bitRate, int typeIsOne, int, int, int) {
  SetBitrateType(typeIsOne != 0 ? 1 : 0);
  CStreamInfo::SetBitrate(static_cast<float>(bitRate));
}

int COvPortableFileInfo::GetDuration(int64_t* samples) {
  if (!HasStreamLength()) return kOvPNoData;
  // Lengths are in 100 ns units and samples run at 44100 per second: 10,000,000 units give 44100.
  // Multiplying before dividing matters, as 441 / 100000 alone is 0 in integers.
  if (samples != nullptr) *samples = GetStreamLength() * 441 / 100000;
  return kOvPSuccess;
}

int COvPortableFileInfo::SetDuration(int64_t samples) {
  // The inverse of GetDuration, also cut to whole units: 1 sample is stored as 226 and reads back
  // as 0.
  SetStreamLength(samples * 100000 / 441);
  return kOvPSuccess;
}

int COvPortableFileInfo::GetPictureSize(int* width, int* height, int* third) {
  // For other types the outputs stay unwritten.
  if (GetFileType() != eTypePicture) return kOvPNotSupported;
  if (width != nullptr) *width = static_cast<int>(GetWidth());
  if (height != nullptr) *height = static_cast<int>(GetHeight());
  if (third != nullptr) *third = 0;
  return kOvPPartialData;
}
