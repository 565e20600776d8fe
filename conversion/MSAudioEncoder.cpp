/*
 * Writes Windows Media audio through the platform's writer and serves the settings block and
 * format list of its encoder type. Open turns the block's bit rate, sample rate and channels into
 * a profile, creates the writer from the profile's audio stream, sets the tags and begins the
 * file; Encode then passes PCM on and Close ends it. The order is fixed: SetOutput needs the
 * profile and audio input that CreateWriter leaves, and SetAttribute needs the writer that
 * SetOutput creates. The free routines work on a caller's settings block and reach the dispatch
 * through one table of function pointers.
 */
#include "conversion/MSAudioEncoder.h"

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

#include "conversion/EncsSetProc.h"
#include "conversion/WMAudioFormats.h"
#include "conversion/detail/AvFileIo.h"
#include "conversion/detail/SettingsBytes.h"
#include "media/ContentInfo.h"
#include "platform/wmf/WmAudio.h"

namespace {

using conversion_detail::Get;
using conversion_detail::Put;

bool SameGuid(const GUID& a, const GUID& b) { return std::memcmp(&a, &b, sizeof(GUID)) == 0; }

// A result without a case of its own becomes E_FAIL, so an unknown code can't pass for success.
HRESULT FromWriter(int result) {
  switch (result) {
    case WMA_OK: return S_OK;
    case WMA_INVALID_ARGUMENT: return E_INVALIDARG;
    case WMA_NOT_AVAILABLE: return NS_E_AUDIO_CODEC_NOT_INSTALLED;
    case WMA_UNSUPPORTED: return NS_E_INVALID_OUTPUT_FORMAT;
    case WMA_OUT_OF_MEMORY: return E_OUTOFMEMORY;
    case WMA_IO_ERROR: return HRESULT_FROM_WIN32(ERROR_WRITE_FAULT);
    case WMA_ENCODE_ERROR: return NS_E_AUDIO_CODEC_ERROR;
    default: return E_FAIL;
  }
}

}  // namespace

CMSAudioEncoder::CMSAudioEncoder() = default;

// An encoder dropped while a file is open still ends that file here, but the result of ending it
// is lost.
CMSAudioEncoder::~CMSAudioEncoder() { Close(); }

HRESULT CMSAudioEncoder::CreateProfile(DWORD bitRate, DWORD sampleRate, DWORD channels, CWMProfile** profile) {
  // The format tag of the offered entry, Windows Media Audio when none.
  WORD tag = kWmaFormatTag;
  const CWMAudioCodecOptions options(true);
  for (POSITION pos = options.GetHeadPosition(); pos != nullptr;) {
    const CWMAudioCodecOption& e = options.GetNext(pos);
    // The bit rate must match to the bit here, while the settings routines below compare whole
    // kbit/s. Entries without a format are passed over because the tag is read from it. The list
    // supplies nothing but the tag: an unlisted combination still goes to CreateCustomProfile.
    if (e.m_dwBitRate == bitRate && e.m_dwSampleRate == sampleRate && e.m_dwChannels == channels &&
        e.GetFormat() != nullptr) {
      tag = e.GetFormat()->wFormatTag;
      break;
    }
  }
  const WMAudioProfileItem item{bitRate, tag, sampleRate, WORD(channels)};
  return CreateCustomProfile(1, &item, 0, 0, nullptr, profile);
}

// Makes the profile and finds its inputs; the writer itself comes from SetOutput.
HRESULT CMSAudioEncoder::CreateWriter(DWORD bitRate, DWORD sampleRate, DWORD channels) {
  if (!conversion::WmaCodecLoaded()) return E_FAIL;
  CWMProfile* made = nullptr;
  const HRESULT hr = CreateProfile(bitRate, sampleRate, channels, &made);
  // Ownership is taken before the result is tested, so a profile handed back along with a failure
  // is freed too.
  m_pProfile.reset(made);
  if (FAILED(hr)) return hr;
  if (m_pProfile == nullptr) return E_FAIL;
  // The writer's inputs are the profile's streams: one audio input, at
  // most one script input; any other kind cannot be fed.
  m_nAudioInput = m_nScriptInput = -1;
  // An input's number is its stream's index: audio followed by script gives 0 and 1. A second
  // stream of either kind falls through to the refusal.
  for (size_t i = 0; i < m_pProfile->streams.size(); ++i) {
    const GUID& type = m_pProfile->streams[i].majorType;
    if (SameGuid(type, kMediaTypeAudio) && m_nAudioInput < 0)
      m_nAudioInput = int(i);
    else if (SameGuid(type, kMediaTypeScript) && m_nScriptInput < 0)
      m_nScriptInput = int(i);
    else
      return NS_E_INVALID_OUTPUT_FORMAT;
  }
  return m_nAudioInput < 0 ? NS_E_INVALID_OUTPUT_FORMAT : S_OK;
}

HRESULT CMSAudioEncoder::SetOutput(LPCWSTR fileName, const WAVEFORMATEX* format) {
  if (fileName == nullptr || format == nullptr || m_pProfile == nullptr || m_nAudioInput < 0) return E_INVALIDARG;
  m_strFileName = fileName;
  // 18 bytes are a WAVEFORMATEX up to and including cbSize. The extension behind a 0xFFFE format
  // is not copied, so nothing may be read past m_InputFormat whatever its cbSize says.
  std::memcpy(&m_InputFormat, format, 18);
  // The input is PCM; the writer converts rate and channels. 16-bit
  // samples only: the writer reads every input so.
  if ((format->wFormatTag != 1 && format->wFormatTag != 0xFFFE) || format->wBitsPerSample != 16 ||
      format->nChannels < 1 || format->nChannels > 2)
    return NS_E_INVALID_OUTPUT_FORMAT;
  const WMStreamConfig& s = m_pProfile->streams[size_t(m_nAudioInput)];
  const auto* out = reinterpret_cast<const WAVEFORMATEX*>(s.format.data());
  // The output half comes from the profile's stream, the input half from the caller's format; the
  // two may differ in rate and channels.
  WmaWriterConfig config{};
  config.formatTag = out->wFormatTag;
  config.bitRate = int32_t(s.bitRate);
  config.sampleRate = int32_t(out->nSamplesPerSec);
  config.channels = out->nChannels;
  config.inputSampleRate = int32_t(format->nSamplesPerSec);
  config.inputChannels = format->nChannels;
  return FromWriter(WmaWriterCreate(fileName, &config, &m_pWriter));
}

HRESULT CMSAudioEncoder::SetAttribute(const char* name, const wchar_t* text) {
  if (m_pWriter == nullptr) return E_UNEXPECTED;
  return FromWriter(WmaWriterSetAttribute(m_pWriter, conversion_detail::DictionaryKeyOf(name), text));
}

BOOL CMSAudioEncoder::Open(LPCWSTR fileName, CContentInfo* tags, const BYTE* params, const WAVEFORMATEX* format) {
  if (m_pWriter != nullptr || m_pProfile != nullptr) Close();
  // Set ahead of the argument test so that GetLastResult explains a null argument as well.
  m_hrLast = E_INVALIDARG;
  if (params == nullptr || format == nullptr || fileName == nullptr) return FALSE;
  m_hrLast = CreateWriter(DWORD(Get(params, wma_block::kBitRate)), DWORD(Get(params, wma_block::kSampleRate)),
                          DWORD(Get(params, wma_block::kChannels)));
  if (FAILED(m_hrLast)) return FALSE;
  m_hrLast = SetOutput(fileName, format);
  // A failed Open leaves the profile, and the writer if it was made, in place; Close, the next
  // Open or the destructor releases them.
  if (FAILED(m_hrLast)) return FALSE;
  if (tags != nullptr) {
    // The first attribute that fails stops the later ones and fails Open.
    HRESULT hr = S_OK;
    if (tags->HasTitle()) hr = SetAttribute("Title", tags->GetTitle());
    if (SUCCEEDED(hr) && tags->HasArtist()) hr = SetAttribute("Author", tags->GetArtist());
    if (SUCCEEDED(hr) && tags->HasAlbum()) hr = SetAttribute("WM/AlbumTitle", tags->GetAlbum());
    if (SUCCEEDED(hr) && tags->HasCompleteDate()) {
      wchar_t year[16];
      std::swprintf(year, 16, L"%d", int(tags->GetYear()));
      hr = SetAttribute("WM/Year", year);
    }
    if (SUCCEEDED(hr) && tags->HasComment()) hr = SetAttribute("Description", tags->GetComment());
    m_hrLast = hr;
    if (FAILED(hr)) return FALSE;
  }
  m_hrLast = FromWriter(WmaWriterBegin(m_pWriter));
  return SUCCEEDED(m_hrLast) ? TRUE : FALSE;
}

BOOL CMSAudioEncoder::Encode(const BYTE* data, DWORD bytes) {
  if (m_pWriter == nullptr || m_nAudioInput < 0 || data == nullptr || bytes == 0) return FALSE;
  const DWORD rate = m_InputFormat.nSamplesPerSec, align = m_InputFormat.nBlockAlign;
  if (rate == 0 || align == 0) return FALSE;
  if (WmaWriterWrite(m_pWriter, data, bytes) != WMA_OK) return FALSE;
  // Counts in 100 ns units, rounded per call: 17640 bytes at 44100 Hz with 4-byte blocks are 0.1
  // s, which adds 1000000. A failed write does not advance the time.
  m_llSampleTime += LONGLONG(double(bytes) * 10000000.0 / (double(rate) * double(align)) + 0.5);
  return TRUE;
}

BOOL CMSAudioEncoder::Close() {
  // Without a writer there is no file to end, so closing twice succeeds.
  if (m_pWriter == nullptr) {
    m_pProfile.reset();
    return TRUE;
  }
  // The writer's header gets the play length and the index itself.
  uint64_t duration = 0;
  // The result is kept until the end, because the writer must be released and the fields reset
  // even when ending the file fails.
  const int ended = WmaWriterEnd(m_pWriter, &duration);
  WmaWriterClose(m_pWriter);
  m_pWriter = nullptr;
  m_pProfile.reset();
  m_llSampleTime = 0;
  m_nAudioInput = m_nScriptInput = -1;
  std::memset(&m_InputFormat, 0, sizeof m_InputFormat);
  return ended == WMA_OK ? TRUE : FALSE;
}

// ---- the type's routines ---------------------------------------------------------------------

void WmaInitDefaultSettings(BYTE* settings) {
  if (settings == nullptr) return;
  // When Load succeeds, its settings stand and no defaults are made.
  if (CEncsSetProc::Load(eEncWma, settings)) return;
  std::memset(settings, 0, wma_block::kSize);
  const CWMAudioCodecOptions& list = GetWmaCodecOptions();
  for (POSITION pos = list.GetHeadPosition(); pos != nullptr;) {
    const CWMAudioCodecOption& e = list.GetNext(pos);
    // Whole kbit/s are compared, so 128000 and 128016 both match and the first such entry wins.
    // With none in the list the block stays zeroed, yet is still marked for saving.
    if (e.m_dwBitRate / 1000 == 128) {
      Put(settings, wma_block::kSampleRate, int32_t(e.m_dwSampleRate));
      Put(settings, wma_block::kBitRate, int32_t(e.m_dwBitRate));
      Put(settings, wma_block::kChannels, int32_t(e.m_dwChannels));
      break;
    }
  }
  CEncsSetProc::MarkToSave(eEncWma);
}

int WmaGetFormatCount() { return int(GetWmaCodecOptions().GetCount()); }

int WmaGetBitrateByIndex(int index) {
  const CWMAudioCodecOption* e = GetWmaCodecOptions().At(index);
  return e != nullptr ? int(e->m_dwBitRate) : 0;
}

// Returns the bit rate in bit/s, or 0 with the text untouched for an index without an entry. The
// division cuts fractions: 44100 Hz shows as 44kHz.
int WmaGetFormatText(int index, CString& text) {
  const CWMAudioCodecOption* e = GetWmaCodecOptions().At(index);
  if (e == nullptr) return 0;
  text.Format(L"%i kBit %ikHz %s", int(e->m_dwBitRate / 1000), int(e->m_dwSampleRate / 1000),
              e->m_dwChannels == 1 ? L"mo" : L"st");
  return int(e->m_dwBitRate);
}

// The result is 1 in every case, so it doesn't tell whether an entry matched; without a match the
// settings keep their old values.
int WmaSetBitrate(int bitRate, BYTE* settings) {
  if (settings == nullptr) return 1;
  const CWMAudioCodecOptions& list = GetWmaCodecOptions();
  for (POSITION pos = list.GetHeadPosition(); pos != nullptr;) {
    const CWMAudioCodecOption& e = list.GetNext(pos);
    if (int(e.m_dwBitRate / 1000) == bitRate / 1000) {
      Put(settings, wma_block::kBitRate, int32_t(e.m_dwBitRate));
      Put(settings, wma_block::kSampleRate, int32_t(e.m_dwSampleRate));
      Put(settings, wma_block::kChannels, int32_t(e.m_dwChannels));
      break;
    }
  }
  return 1;
}

int WmaFindFormat(const BYTE* settings) {
  if (settings == nullptr) return -1;
  const int rate = Get(settings, wma_block::kBitRate) / 1000;
  const DWORD sampleRate = DWORD(Get(settings, wma_block::kSampleRate));
  const DWORD channels = DWORD(Get(settings, wma_block::kChannels));
  const CWMAudioCodecOptions& list = GetWmaCodecOptions();
  int i = 0;
  // The index advances together with the list position, so it is the matching entry's place
  // counted from 0.
  for (POSITION pos = list.GetHeadPosition(); pos != nullptr; ++i) {
    const CWMAudioCodecOption& e = list.GetNext(pos);
    if (int(e.m_dwBitRate / 1000) == rate && e.m_dwSampleRate == sampleRate && e.m_dwChannels == channels) return i;
  }
  return -1;
}

bool WmaSelectFormat(int index, BYTE* settings) {
  const CWMAudioCodecOption* e = GetWmaCodecOptions().At(index);
  if (e == nullptr || settings == nullptr) return false;
  // The entry's full bit rate is stored, not the whole kbit/s, since CreateProfile compares it
  // exactly.
  Put(settings, wma_block::kBitRate, int32_t(e->m_dwBitRate));
  Put(settings, wma_block::kSampleRate, int32_t(e->m_dwSampleRate));
  Put(settings, wma_block::kChannels, int32_t(e->m_dwChannels));
  return true;
}

namespace {
std::atomic<conversion::WmaOptionsDialog> g_dialog{nullptr};
}  // namespace

bool WmaShowOptions(CWnd* parent, BYTE* settings) {
  // Loaded once, so the null test and the call see the same pointer even if another thread
  // replaces the dialog in between.
  conversion::WmaOptionsDialog dialog = g_dialog.load();
  return dialog != nullptr && settings != nullptr && dialog(parent, settings);
}

namespace {
// The dispatch is given this table's address, so the table has static lifetime.
const EncoderTypeRoutines kWma = [] {
  EncoderTypeRoutines r;
  r.initDefaults = &WmaInitDefaultSettings;
  r.bitrateCount = &WmaGetFormatCount;
  r.bitrateByIndex = &WmaGetBitrateByIndex;
  r.bitrateEntry = &WmaGetFormatText;
  r.setBitrate = &WmaSetBitrate;
  r.showOptionsDialog = [](CWnd* parent, BYTE* params) -> BOOL { return WmaShowOptions(parent, params) ? TRUE : FALSE; };
  // Gives null when memory runs out instead of throwing.
  r.create = []() -> CAudioEncoder* { return new (std::nothrow) CMSAudioEncoder(); };
  return r;
}();
}  // namespace

namespace conversion {
void RegisterWmaEncoder() { CAudioEncoder::RegisterType(eEncWma, &kWma); }
void UnregisterWmaEncoder() { CAudioEncoder::RegisterType(eEncWma, nullptr); }
// Passing null removes the dialog, after which WmaShowOptions returns false.
void SetWmaOptionsDialog(WmaOptionsDialog dialog) { g_dialog = dialog; }
}  // namespace conversion
