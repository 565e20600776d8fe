#include "conversion/CoverCarry.h"

#include <string>

#include "conversion/FLACMetaDataEditor.h"
#include "id3server/OvID3v2Interfaces.h"
#include "media/EasyPicViewer.h"
#include "media/FileInfo.h"
#include "media/FileInfoEx.h"
#include "media/OvID3v2Core.h"
#include "media/TagRecord.h"
#include "media/WriteContentInfo.h"

namespace {

// The front cover (type 3) of an ID3v2 tag, else its first picture.
bool ReadId3Cover(const wchar_t* path, CEasyPicViewer& cover) {
  COvID3v2Core& core = CWriteContentInfo::GetId3Core();
  IOvID3Tag* tag = nullptr;
  if (!core.IsAvailable() || !core.OpenTag(path, &tag, false) || tag == nullptr) return false;
  const DWORD id = OvID3FrameId("APIC");
  bool found = false;
  IOvID3Frame* frame = nullptr;
  HRESULT hr = tag->GetFirstFrame(id, &frame);
  while (hr == S_OK && frame != nullptr) {
    void* typed = nullptr;
    if (SUCCEEDED(frame->QueryInterface(IID_IOvID3Frame_Picture, &typed)) && typed != nullptr) {
      auto* picture = static_cast<IOvID3Frame_Picture*>(typed);
      DWORD size = 0;
      const BYTE* data = picture->GetPictureData(&size);
      const bool front = picture->GetPictureType() == 3;
      if (data != nullptr && size > 0 && (!found || front)) {
        const char* mime = picture->GetMimeType();
        const std::string m = mime != nullptr ? mime : "";
        const std::wstring wideMime(m.begin(), m.end());
        const wchar_t* description = picture->GetDescription();
        CEasyPicViewer candidate;
        if (candidate.SetFromTagData(picture->GetPictureType(), description != nullptr ? description : L"",
                                     wideMime.c_str(), data, size)) {
          cover = candidate;
          found = true;
        }
      }
      picture->Release();
      if (found && front) {
        frame->Release();
        break;
      }
    }
    frame->Release();
    frame = nullptr;
    hr = tag->GetNextFrame(id, &frame);
  }
  tag->Release();
  return found;
}

}  // namespace

namespace conversion {

bool FileTypeTakesCover(int fileType) {
  return fileType == CFileInfo::eTypeMp3 || fileType == CFileInfo::eTypeAac || fileType == CFileInfo::eTypeFlac;
}

bool ReadSourceTags(CFileInfo& record) {
  if (!record.GetTitle().IsEmpty() || !record.GetArtist().IsEmpty() || !record.GetAlbum().IsEmpty()) return false;
  switch (record.GetFileType()) {
    case CFileInfo::eTypeMp3: return ReadMp3Tags(&record, &CWriteContentInfo::GetId3Core());
    case CFileInfo::eTypeAac: return ReadAacTags(&record);
    case CFileInfo::eTypeOgg: return ReadOggTags(&record);
    case CFileInfo::eTypeFlac:
    case CFileInfo::eTypeWma: return CWriteContentInfo::ReadWithTagEditors(record);
    default: return false;
  }
}

bool ReadSourceCover(const CFileInfo& source, CEasyPicViewer& cover) {
  const wchar_t* path = static_cast<const wchar_t*>(source.GetPath());
  if (path == nullptr || *path == 0) return false;
  switch (source.GetFileType()) {
    case CFileInfo::eTypeMp3: return ReadId3Cover(path, cover);
    case CFileInfo::eTypeFlac: return ReadFlacCover(path, cover);
    case CFileInfo::eTypeAac: {
      CFileInfoEx record(source);
      record.GetPicture().Clear();
      if (!ReadAacTags(&record) || !record.GetPicture().HasPicture()) return false;
      cover = record.GetPicture();
      return true;
    }
    default: return false;
  }
}

}  // namespace conversion
