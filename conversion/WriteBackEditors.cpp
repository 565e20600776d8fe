#include "conversion/WriteBackEditors.h"

#include "conversion/FLACMetaDataEditor.h"
#include "conversion/RegionHandler.h"
#include "conversion/WMA9File.h"
#include "conversion/WMMetaDataEditor.h"
#include "media/FileInfo.h"
#include "media/WriteContentInfo.h"
#include "platform/win32/base/Errors.h"

namespace conversion {
namespace {

class CConversionTagEditors : public IWriteBackTagEditors {
 public:
  bool WriteTags(CFileInfo& record) override {
    switch (record.GetFileType()) {
      case CFileInfo::eTypeFlac: {
        CFLACMetaDataEditor editor;
        return editor.WriteTags(&record);
      }
      case CFileInfo::eTypeWma: {
        CWMMetaDataEditor editor;
        return editor.WriteTags(&record);
      }
      default:
        SetLastError(ERROR_NOT_SUPPORTED);
        return false;
    }
  }
  // A region record's tags go into its recording's region list; without a
  // registered list store there is nowhere to keep them.
  bool WriteRegionData(CFileInfo& record) override {
    if (!CAudioFileRegionHandler::HasStore()) {
      SetLastError(ERROR_NOT_SUPPORTED);
      return false;
    }
    return CAudioFileRegionHandler::UpdateRegionFromRecord(record);
  }
  bool AreRegionHandlersOpen() override { return CAudioFileRegionHandler::GetOpenCount() > 0; }
  // FLAC through its comment reader, Windows Media through the reader's
  // attributes (FFmpeg's ASF demuxer), with play length and bit rate.
  bool ReadTags(CFileInfo& record) override {
    switch (record.GetFileType()) {
      case CFileInfo::eTypeFlac: return ReadFlacTags(&record);
      case CFileInfo::eTypeWma: return ReadWmaTags(&record);
      default:
        SetLastError(ERROR_NOT_SUPPORTED);
        return false;
    }
  }
};

}  // namespace

void RegisterWriteBackTagEditors() {
  static CConversionTagEditors editors;
  CWriteContentInfo::SetTagEditors(&editors);
}

}  // namespace conversion
