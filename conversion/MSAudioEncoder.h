#pragma once
// The Windows Media audio encoder (type 8): ".wma" files written through
// the platform's Windows Media writer with a one-stream audio profile of
// the chosen format, the source's tags as attributes; and the type's
// routines behind the encoder dispatch (defaults, format list and texts,
// bit rate).

#include <cstdint>
#include <memory>

#include "media/detail/AudioEncoder.h"
#include "platform/win32/base/Errors.h"

struct WmaWriter;
class CWMProfile;

// The Windows Media parameter block (type 8); the encoder reads only these.
namespace wma_block {
constexpr int kSampleRate = 0, kBitRate = 4, kChannels = 8;
constexpr unsigned kSize = 28;
}  // namespace wma_block

class CMSAudioEncoder : public CAudioEncoder {
 public:
  CMSAudioEncoder();
  ~CMSAudioEncoder() override;

  BOOL Open(LPCWSTR fileName, CContentInfo* tags, const BYTE* params, const WAVEFORMATEX* format) override;
  BOOL Encode(const BYTE* data, DWORD bytes) override;
  BOOL Close() override;
  int GetType() override { return eEncWma; }

  HRESULT CreateWriter(DWORD bitRate, DWORD sampleRate, DWORD channels);
  HRESULT CreateProfile(DWORD bitRate, DWORD sampleRate, DWORD channels, CWMProfile** profile);
  HRESULT SetOutput(LPCWSTR fileName, const WAVEFORMATEX* format);
  HRESULT SetAttribute(const char* name, const wchar_t* text);

  // The result of the last failing step of Open (S_OK after a good one).
  HRESULT GetLastResult() const { return m_hrLast; }
  // The time of the next sample, 100 ns.
  LONGLONG GetSampleTime() const { return m_llSampleTime; }
  const CWMProfile* GetProfile() const { return m_pProfile.get(); }
  int GetAudioInput() const { return m_nAudioInput; }

 private:
  CString m_strFileName;
  WmaWriter* m_pWriter = nullptr;
  std::unique_ptr<CWMProfile> m_pProfile;
  int m_nAudioInput = -1;
  int m_nScriptInput = -1;
  WAVEFORMATEX m_InputFormat{};
  LONGLONG m_llSampleTime = 0;
  HRESULT m_hrLast = S_OK;
};

// The type-8 routines; each fills the process-wide format list on first use.
void WmaInitDefaultSettings(BYTE* settings);
int WmaGetFormatCount();
int WmaGetBitrateByIndex(int index);
int WmaGetFormatText(int index, CString& text);
int WmaSetBitrate(int bitRate, BYTE* settings);
// The list entry of the settings' format (bit rate in whole kbit/s, sample
// rate and channels), -1 when the list has none; and the entry's bit rate,
// sample rate and channels into the settings (false outside the list).
// Several entries share a bit rate, so a choice by bit rate alone
// (WmaSetBitrate) cannot tell them apart.
int WmaFindFormat(const BYTE* settings);
bool WmaSelectFormat(int index, BYTE* settings);
// Shows the options dialog modally; true when the user confirmed with OK.
// False while the program has installed no dialog.
bool WmaShowOptions(CWnd* parent, BYTE* settings);

namespace conversion {
// Installs type 8 with the encoder dispatch (RegisterEncoders calls it).
void RegisterWmaEncoder();
void UnregisterWmaEncoder();
// The options dialog of type 8 (the dialogs library installs it).
using WmaOptionsDialog = bool (*)(CWnd* parent, BYTE* settings);
void SetWmaOptionsDialog(WmaOptionsDialog dialog);
}  // namespace conversion
