/*
 * Carries one conversion job from its source copy to its notices: the job counts its own
 * references, names its destination through a template and words the warning for a source that
 * ended early. SendConversionNotice works without the job object and turns one notice into an
 * event, a window message or a queue element. A job starts with zero references, so a holder must
 * call AddRef before its matching Release.
 */
#include "conversion/ConversionInfo.h"

#include "conversion/EncFileInfo.h"
#include "foundation/MsgQueue.h"
#include "foundation/OvPath.h"
#include "media/FileInfo.h"
#include "platform/win32/kernel/Sync.h"
#include "platform/win32/user/Messages.h"

CConversionInfo::CConversionInfo(const CFileInfo& source, const EncoderSettings& settings)
    : m_pSource(source.Clone()), m_Settings(settings) {
  if (m_pSource != nullptr) m_pSource->AddRef();
}

CConversionInfo::~CConversionInfo() {
  if (m_pSource != nullptr) m_pSource->Release();
}

LONG CConversionInfo::AddRef() { return ++m_nRefs; }

LONG CConversionInfo::Release() {
  const LONG left = --m_nRefs;
  if (left == 0) delete this;
  return left;
}

// The job owns a copy, so the caller may drop its record right after the call.
void CConversionInfo::SetDestinationRecord(const CEncFileInfo* record) {
  m_pDestination = record != nullptr ? std::make_unique<CEncFileInfo>(*record) : nullptr;
}

bool CConversionInfo::MakeDestinationPath(CEncFileInfo& templ) {
  if (m_pSource == nullptr) return false;
  OvOSAL::OvPath path;
  if (!templ.BuildDestinationPath(path, *m_pSource, m_Settings)) return false;
  m_sDestination = path.ToString();
  return true;
}

LONG_PTR SendConversionNotice(int mode, void* target, int notice, int jobNumber, LONG_PTR value) {
  switch (mode) {
    case eNoticeEvent:
      if (notice != eNoticeFinished && notice != eNoticeFailed) return 0;
      return SetEvent(static_cast<HANDLE>(target));
    case eNoticeWindow: {
      // Notices 1 to 5 map in order onto the messages from 1335 on: eNoticeProgress (4) gives 1335
      // + 3 = 1338.
      const UINT message = WM_CONVERSION_FINISHED + static_cast<UINT>(notice - eNoticeFinished);
      if (notice < eNoticeFinished || notice > eNoticeNameChanged) return 0;
      auto* window = static_cast<HWND>(target);
      // The value is a pointer to text here; sending makes the window handle it before the caller
      // can let the text go.
      if (notice == eNoticeNameChanged)
        return SendMessageW(window, message, static_cast<WPARAM>(jobNumber), static_cast<LPARAM>(value));
      return PostMessageW(window, message, static_cast<WPARAM>(jobNumber), static_cast<LPARAM>(value));
    }
    case eNoticeQueue: {
      ConversionQueueNotice element{jobNumber, notice, static_cast<int32_t>(value)};
      return static_cast<OvOSAL::CMsgQueue*>(target)->Post(&element) ? 1 : 0;
    }
    default:
      return 0;
  }
}

namespace {

// "m:ss,t" of a count of 44.1 kHz frames (tenths cut off).
OvOSAL::OvString LengthText(ULONGLONG frames) {
  // Multiplying first keeps the tenths: 127890 frames give 29 tenths, shown as "0:02,9".
  const ULONGLONG tenths = frames * 10 / 44100;
  OvOSAL::OvString text;
  text.Format(L"%d:%02d,%d", static_cast<int>(tenths / 600), static_cast<int>(tenths / 10 % 60),
              static_cast<int>(tenths % 10));
  return text;
}

}  // namespace

OvOSAL::OvString CConversionInfo::FormatEndedEarlyWarning() const {
  OvOSAL::OvString line;
  if (!m_bEndedEarly) return line;
  if (m_pSource != nullptr) line = m_pSource->GetName();
  line += L" - Die Quelldatei endet vorzeitig: ";
  line += LengthText(m_nConvertedFrames);
  line += L" von ";
  line += LengthText(m_nAnnouncedFrames);
  line += L" konvertiert";
  return line;
}
