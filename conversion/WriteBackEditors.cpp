#include "conversion/WriteBackEditors.h"

#include "conversion/FLACMetaDataEditor.h"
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
  // Region data inside FLAC and Windows Media files is written by the
  // region editor of the conversion jobs, which this layer does not have.
  bool WriteRegionData(CFileInfo&) override {
    SetLastError(ERROR_NOT_SUPPORTED);
    return false;
  }
  bool AreRegionHandlersOpen() override { return false; }
};

}  // namespace

void RegisterWriteBackTagEditors() {
  static CConversionTagEditors editors;
  CWriteContentInfo::SetTagEditors(&editors);
}

}  // namespace conversion
