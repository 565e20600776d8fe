#include "effects/RoomSimulation.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>

#include "dsp/ConvolutionBlock.h"
#include "dsp/ConvolutionSetup.h"
#include "effects/EffectBlockBuffer.h"
#include "platform/win32/base/Handles.h"
#include "platform/win32/files/Files.h"
#include "platform/win32/process/Modules.h"
#include "playback/EqSections.h"

namespace {

struct ParamRow {
  int id;
  const wchar_t* name;
  float minimum, maximum, room, headphone;
  int flags;
};

// The shared parameters in their order; the headphone surround's volume
// range reaches 30 dB.
const ParamRow kParams[] = {
    {7, L"vol2", -40, 20, 0, 0, 0},
    {9, L"vol2old", -20, 20, 1, 1, 0},
    {17, L"scrolly", 0, 1000, 0, 0, 0},
    {18, L"scrollyfilter", 0, 1000, 714, 714, 0},
    {16, L"scrollx", 0, 10000, 0, 0, 0},
    {19, L"zoomx", 0, 1000, 0, 0, 0},
    {20, L"histo", 1, 2, 1, 1, 0},
    {21, L"hznote", 1, 2, 1, 1, 0},
    {22, L"scalex", 1, 2, 2, 2, 0},
    {23, L"scaley", 1, 2, 2, 2, 0},
    {1, L"mix", 0, 40, 20, 20, 0},
    {30, L"mixold", 0, 40, 20, 20, 0},
    {1000, L"convrt_flagbypass", 0, 1, 0, 0, 0},
    {1001, L"convrt_dblinlog", 1, 2, 1, 1, 0},
    {1002, L"convrt_zoomx", 0, 10, 0, 0, 0},
    {1003, L"convrt_scrollx", 0, 100, 0, 0, 0},
    {1004, L"convrt_quality", 1, 2, 2, 1, 0},
    {1005, L"convrt_earlyrefl", 0, 100, 100, 100, 0},
    {1006, L"convrt_laterev", 0, 100, 100, 100, 0},
    {1007, L"convrt_length", 5, 100, 100, 100, 0},
    {1008, L"convrt_lowfreqdump", 0, 100, 100, 100, 0},
    {1009, L"convrt_highfreqdump", 0, 100, 100, 100, 0},
    {1010, L"convrt_dry", -120, 0, -6, -120, 0},
    {1011, L"convrt_wet", -120, 0, -3, 0, 0},
    {1021, L"convrt_ident", -1, 100000, -1, -1, 0},
    {1012, L"convrt_volout", -40, 20, 0, 16, 0},
    {1013, L"convrt_posi", 0, 100, 0, 0, 0},
    {1014, L"convrt_flagfft", 0, 1, 0, 0, 0},
    {1015, L"convrt_envtime", 0, 1000, 50, 50, 0},
    {1016, L"convrt_flagsurround", -1, 1, -1, -1, 0},
    {1017, L"convrt_flaglatency", 0, 1, 0, 0, 0},
    {1018, L"convrt_latencyminmode", 64, 4096, 128, 128, 0},
    {1019, L"convrt_irpartlength", 8192, 1048576, 32768, 8192, 0},
    {1020, L"convrt_optqualityresamp", 1, 3, 1, 2, 0},
    {1022, L"convrt_samplelen", 0, 33554428, 100000, 8192, 0},
    {1023, L"convrt_N", 1, 8388608, 8, 8, 0},
    {1024, L"convrt_issurround", 0, 1, 0, 0, 1},
    {1025, L"convrt_fronthall", 0, 1, 1, 1, 1},
    {1026, L"convrt_flagirmono", 0, 1, 0, 0, 0},
    {1027, L"convrt_flagforcemono", 0, 1, 0, 0, 4},
    {1028, L"convrt_flagtruestereo", 0, 1, 0, 0, 0},
};

std::wstring g_impulseFolder;

// The convolution driver's damping runs the playback's shelving sections.
template <void (*Filter)(EqSection*, float*, int, int, int)>
void RunShelf(float* section, float* samples, int frames, int channels, int stride) {
  EqSection s;
  std::memcpy(s.v, section, sizeof s.v);
  Filter(&s, samples, frames, channels, stride);
  std::memcpy(section, s.v, sizeof s.v);
}

std::wstring ProgramFolder() {
  wchar_t buffer[32768] = {};
  const DWORD length = ::GetModuleFileNameW(nullptr, buffer, 32768);
  std::wstring path(buffer, length);
  const size_t slash = path.find_last_of(L"\\/");
  return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash + 1);
}

const wchar_t* const kEarParts[2] = {L"L_", L"R_"};
const wchar_t* const kSpeakerParts[6] = {L"L", L"R", L"Ls", L"Rs", L"c", L"LFE"};

}  // namespace

// ---- the shared base ----------------------------------------------------------------------------

CConvolutionEffectBase::CConvolutionEffectBase(bool headphone) : CAudioEffect(kSwitchOff, 0x30005) {
  SetConvolutionDampingFilters(&RunShelf<&FilterLowDamping>, &RunShelf<&FilterHighDamping>);
  SetInfo(1, 44100);
  const std::vector<float> filter(2048, 1.0f);
  for (const ParamRow& row : kParams) {
    const float maximum = headphone && row.id == 1012 ? 30.0f : row.maximum;
    AddParameter(row.id, row.name, row.minimum, maximum, headphone ? row.headphone : row.room, row.flags);
    if (row.id == 30) {
      AddFloatBuffer(10, L"bufferfilter", 2048, filter.data(), 0);
      AddByteBuffer(41, L"presetname", 25, nullptr, 8);
    } else if (row.id == 1022) {
      AddByteBuffer(17, L"convrt_iafilepath", headphone ? 260 : 32768, nullptr, 8);
      AddByteBuffer(22, L"convrt_freehandenvcompressed", 10, nullptr, 0);
    } else if (row.id == 1025) {
      AddByteBuffer(18, L"convrt_namebank", 256, nullptr, 8);
      AddByteBuffer(19, L"convrt_namepreset", 128, nullptr, 8);
      AddByteBuffer(20, L"convrt_namepresetpara", 128, nullptr, 8);
    }
  }
  if (headphone) {
    AddParameter(kHeadBypass, L"headsurr_flagbypass", 0, 1, 0, 0);
    AddParameter(kLeftRight, L"eHeadSurr_LeftRightPos", 0, 100, 50, 0);
    AddParameter(kFrontSurround, L"eHeadSurr_FrontSurroundPos", 0, 100, 100, 0);
    AddParameter(kRoom, L"eHeadSurr_Room", 0, 100, 0, 0);
  }
}

CConvolutionEffectBase::~CConvolutionEffectBase() = default;

bool CConvolutionEffectBase::LinkGetParam(int id, float* value) {
  if (value == nullptr || FindParamIndex(id) < 0) return false;
  *value = GetParamValueById(id);
  return true;
}

bool CConvolutionEffectBase::LinkSetParam(int id, float value) {
  if (FindParamIndex(id) < 0) return false;
  // Without a notification: the value comes from the set-up itself.
  SetParamValueById(id, value, false);
  return true;
}

int CConvolutionEffectBase::LinkPullInput(int bytes, bool rewind, void** channels, int maxChannels) {
  if (channels == nullptr || maxChannels < 1 || bytes <= 0) return 0;
  size_t& cursor = m_cursor[m_reader != 0 ? 1 : 0];
  // A restart reads again from the next frame put out.
  if (rewind) cursor = 0;
  if (m_queue.size() < cursor + static_cast<size_t>(bytes)) {
    ++m_shortfalls;
    return 0;
  }
  channels[0] = m_queue.data() + cursor;
  cursor += static_cast<size_t>(bytes);
  return 1;
}

void CConvolutionEffectBase::LinkLookAheadLengths(int* lookAhead, int* ringLength) {
  if (lookAhead) *lookAhead = 0;
  if (ringLength) *ringLength = 0;
}

int CConvolutionEffectBase::LinkSampleRate() {
  int rate = 0;
  GetInfo(1, &rate);
  return rate;
}

float CConvolutionEffectBase::DbGain(int id) {
  const float db = GetParamValueById(id);
  return db <= -120.0f ? 0.0f : std::pow(10.0f, db / 20.0f);
}

int CConvolutionEffectBase::DoCalc(void* buffer, int bytes, AudioChannelSet*) {
  if (buffer == nullptr || bytes == 0) return -3;
  return IsActive() ? -2 : 0;
}

int CConvolutionEffectBase::GetOwnLatency() {
  // A running stream keeps the lengths of its last restart: new lengths
  // apply (and change the latency) only when the convolution restarts.
  if ((m_primed || m_directPrimed) && m_streamLatency >= 0) return m_streamLatency;
  auto value = [this](int id) { return static_cast<int>(GetParamValueById(id)); };
  // "convrt_N" holds the part length only after the first block's set-up;
  // the latency is asked for before that, so the part length is the one
  // the set-up will derive from the same parameters.
  const int n = ConvolutionPartLength(value(1022), GetParamValueById(kLength));
  return 2 * RoomLatency(value(1014), value(kQuality), value(1020), value(1017), value(1018), value(1019), n);
}

void CConvolutionEffectBase::ForgetStream() {
  m_streamLatency = -1;
  m_queue.clear();
  m_cursor[0] = m_cursor[1] = 0;
  m_primed = false;
  m_directPrimed = false;
  m_shortfalls = 0;
}

bool CConvolutionEffectBase::FeedBlock(void* buffer, int bytes, int frameBytes) {
  if (frameBytes != m_frameBytes) {
    ForgetStream();
    m_frameBytes = frameBytes;
  }
  EffectBlockBuffer* held = GetBlockBuffer();
  if (held == nullptr) return false;
  if (m_primed) {
    const auto* data = static_cast<const uint8_t*>(PullBlock(bytes, false, nullptr));
    if (data == nullptr) {
      std::memset(buffer, 0, static_cast<size_t>(bytes));
      return false;
    }
    m_queue.insert(m_queue.end(), data, data + bytes);
    return true;
  }
  // The block buffer holds the latency ahead of this block: all of it goes
  // into the queue, from this block's first frame on.
  held->ResetRead();
  const int all = held->Available();
  const uint8_t* data = all >= bytes ? held->Read(all) : nullptr;
  if (data == nullptr) {
    std::memset(buffer, 0, static_cast<size_t>(bytes));
    return false;
  }
  m_queue.assign(data, data + all);
  m_cursor[0] = m_cursor[1] = 0;
  const int latency = GetOwnLatency();  // not primed: the keys' latency
  // After a reconfiguration that changed the latency the stream moves by
  // the difference.
  if (m_streamLatency >= 0) ShiftQueue(latency - m_streamLatency, all - bytes);
  m_streamLatency = latency;
  m_primed = true;
  RestartDrivers();
  return true;
}

bool CConvolutionEffectBase::FeedDirect(const float* frames, int count) {
  if (m_frameBytes != 8) {
    ForgetStream();
    m_frameBytes = 8;
  }
  if (!m_directPrimed) {
    // The stream starts with the latency in silence, as the chain's
    // delayed mode starts it.
    m_streamLatency = GetOwnLatency();
    m_queue.assign(static_cast<size_t>(m_streamLatency) * 8, 0);
    m_cursor[0] = m_cursor[1] = 0;
    m_directPrimed = true;
    RestartDrivers();
  }
  const auto* bytes = reinterpret_cast<const uint8_t*>(frames);
  m_queue.insert(m_queue.end(), bytes, bytes + static_cast<size_t>(count) * 8);
  return true;
}

void CConvolutionEffectBase::ShiftQueue(int frames, int64_t aheadBytes) {
  // Frames skipped or silence put in front, so that the output stays the
  // input exactly the (new) latency late.
  const int64_t shift = static_cast<int64_t>(frames) * m_frameBytes;
  if (shift > 0)
    m_queue.insert(m_queue.begin(), static_cast<size_t>(shift), 0);
  else if (shift < 0)
    m_queue.erase(m_queue.begin(), m_queue.begin() + static_cast<std::ptrdiff_t>(std::min<int64_t>(
                                                         -shift, std::max<int64_t>(0, aheadBytes))));
}

void CConvolutionEffectBase::RestartStream() {
  if (m_directPrimed && m_streamLatency >= 0) {
    // The direct path has no block buffer to take the stream from again:
    // its queue moves by the change of the latency at once.
    m_directPrimed = false;
    const int latency = GetOwnLatency();
    m_directPrimed = true;
    ShiftQueue(latency - m_streamLatency, static_cast<int64_t>(m_queue.size()));
    m_streamLatency = latency;
    m_cursor[0] = m_cursor[1] = 0;
  }
  // The base resets the block buffer's read position: the queue is taken
  // from it again.
  m_primed = false;
}

void CConvolutionEffectBase::AdvanceQueue(int frames) {
  const size_t used =
      std::min(m_queue.size(), static_cast<size_t>(std::max(0, frames)) * static_cast<size_t>(m_frameBytes));
  m_queue.erase(m_queue.begin(), m_queue.begin() + static_cast<std::ptrdiff_t>(used));
  for (size_t& cursor : m_cursor) cursor = cursor > used ? cursor - used : 0;
}

// ---- room simulation ----------------------------------------------------------------------------

CConvolutionRT::CConvolutionRT() : CConvolutionEffectBase(false) {
  m_object = std::make_unique<CFFTMBFXOBJRT_CCONVOLUTION_RT>(10);
  Reset();
}

CConvolutionRT::~CConvolutionRT() = default;

void CConvolutionRT::RestartDrivers() { m_object->ImpulseLoaded(); }

int CConvolutionRT::OnGlobalPlayStart() {
  ForgetStream();
  m_object->PlayStart();
  return 0;
}

int CConvolutionRT::OnGlobalPlayStop() {
  m_object->PlayStop();
  ForgetStream();
  return 0;
}

int CConvolutionRT::OnParamChanged(int id) {
  if (id == kQuality) RequestReconfigure(0x2);
  // The envelope and levels are read when the driver prepares the impulse;
  // the damping too unless the latency flag runs it over the wet signal.
  const bool latencyDamping = GetParamValueById(1017) > 0.5f;
  if (id == -1 || id == kEarlyRefl || id == kLateRev || id == 1015 ||
      ((id == kLowDamp || id == kHighDamp) && !latencyDamping))
    m_reshape = true;
  return 1;
}

int CConvolutionRT::Reconfigure(int, int otherChanges) {
  if (!(otherChanges & 0x2)) return 0;
  if (MBFXCore* core = m_object->Core()) core->RestartConvolution(true);
  RestartStream();
  return 5;
}

void CConvolutionRT::BuildImpulse(std::vector<float>& left, std::vector<float>& right) {
  const int samples = std::min(static_cast<int>(GetParamValueById(1022)), kConvolutionMaxSampleLength);
  const int frames = std::max(64, static_cast<int>(GetParamValueById(kLength) * static_cast<float>(samples) / 100.0f));
  std::mt19937 random(240);
  std::normal_distribution<double> noise(0.0, 1.0);
  const double decay = std::log(1000.0) / frames;  // -60 dB at the end
  for (std::vector<float>* impulse : {&left, &right}) {
    impulse->assign(static_cast<size_t>(frames), 0.0f);
    for (int i = 0; i < frames; ++i)
      (*impulse)[static_cast<size_t>(i)] = static_cast<float>(noise(random) * std::exp(-decay * i) * 0.02);
    // Early reflections: taps of their own per side within the first 50 ms
    // (the envelope's early part at its default time).
    for (int tap = 0; tap < 6; ++tap) {
      const int at = static_cast<int>((5 + tap * 8 + (impulse == &right ? 3 : 0)) * 44.1);
      if (at < frames) (*impulse)[static_cast<size_t>(at)] += static_cast<float>(0.5 / (1 + tap));
    }
  }
}

bool CConvolutionRT::Run(void* buffer, int frames, int floatSamples, int mono) {
  CFFTMBFXOBJRT_CCONVOLUTION_RT* object = m_object.get();
  if (object->PrepareBlock(this, 1, mono) || m_reshape) {
    // A restart made new impulse buffers (zeros): the room's impulse goes
    // into them, and the driver prepares it again.
    ConvolutionState* st = object->Core() ? object->Core()->convolution : nullptr;
    if (st == nullptr) return false;
    std::vector<float> left, right;
    BuildImpulse(left, right);
    for (int side = 0; side < 2; ++side) {
      const std::vector<float>& h = side == 0 ? left : right;
      std::vector<float>& target = st->impulse[side];
      std::fill(target.begin(), target.end(), 0.0f);
      std::copy(h.begin(), h.begin() + static_cast<std::ptrdiff_t>(std::min(h.size(), target.size())), target.begin());
    }
    object->ImpulseLoaded();
    m_reshape = false;
  }
  void* outputs[1] = {buffer};
  m_reader = 0;
  const int done = object->ProcessBlock(this, 1, mono, floatSamples, outputs, frames);
  AdvanceQueue(frames);
  if (!done) {
    // The driver's rings no longer follow the queue: it starts again from
    // the queue's front with the next block.
    object->ImpulseLoaded();
    std::memset(buffer, 0, static_cast<size_t>(frames) * static_cast<size_t>(m_frameBytes));
  }
  return done != 0;
}

int CConvolutionRT::ProcessBlock(void* buffer, int bytes, const EffectRateRecord&, AudioChannelSet* channels) {
  const int checked = CheckBlockArgs(buffer, bytes, channels);
  if (checked < 0) return checked;
  if (!IsActive()) return 0;
  int width = 0, count = 0;
  GetInfo(3, &width);
  GetInfo(2, &count);
  if ((width != 1 && width != 2) || (count != 1 && count != 2)) return -2;
  // A channel set hands over the block as its one channel.
  if (channels != nullptr) buffer = channels->GetChannel(0, bytes);
  if (buffer == nullptr) return -2;
  const int floatSamples = width == 2 ? 1 : 0;
  const int frameBytes = count * (floatSamples ? 4 : 2);
  const int frames = bytes / frameBytes;
  if (frames <= 0 || !FeedBlock(buffer, bytes, frameBytes)) return -2;
  return Run(buffer, frames, floatSamples, count == 1 ? 1 : 0) ? 0 : -2;
}

bool CConvolutionRT::ProcessFrames(float* frames, int count) {
  if (frames == nullptr || count <= 0) return false;
  FeedDirect(frames, count);
  return Run(frames, count, 1, 0);
}

// ---- headphone surround -------------------------------------------------------------------------

CHeadphoneSurround::CHeadphoneSurround() : CConvolutionEffectBase(true) {
  for (int ear = 0; ear < 2; ++ear) m_ears[ear] = std::make_unique<CFFTMBFXOBJRT_CHEADPHONE_SURROUND>(ear);
  Reset();
}

CHeadphoneSurround::~CHeadphoneSurround() = default;

CFFTMBFXOBJRT_CCONVOLUTION_RT* CHeadphoneSurround::GetEarObject(int ear) const {
  return ear == 0 || ear == 1 ? m_ears[ear].get() : nullptr;
}

int CHeadphoneSurround::OnGlobalPlayStop() {
  for (auto& ear : m_ears) ear->PlayStop();
  ForgetStream();
  return 0;
}

void CHeadphoneSurround::RestartDrivers() {
  for (auto& ear : m_ears) ear->ImpulseLoaded();
}

bool CHeadphoneSurround::IsActive() { return (m_switches & (kSwitchOff | kSwitchBypass)) == 0; }

int CHeadphoneSurround::OnGlobalPlayStart() {
  ForgetStream();
  for (auto& ear : m_ears) ear->PlayStart();
  return 0;
}

int CHeadphoneSurround::OnParamChanged(int id) {
  if (id == kQuality) RequestReconfigure(0x2);
  if (id == kLeftRight || id == kFrontSurround || id == kRoom) RequestReconfigure(0x40);
  return 1;
}

int CHeadphoneSurround::Reconfigure(int, int otherChanges) {
  int result = 0;
  for (int ear = 0; ear < 2; ++ear) {
    // A mono output hears the first ear's impulse: it is rebuilt as well.
    if (otherChanges & 0x40) BuildEarImpulse(ear);
    if (otherChanges & 0x2) {
      if (MBFXCore* core = m_ears[ear]->Core()) core->RestartConvolution(true);
      result = 5;
    }
  }
  if (result == 5) RestartStream();
  return result;
}

void CHeadphoneSurround::SetImpulseFolder(const wchar_t* folder) { g_impulseFolder = folder != nullptr ? folder : L""; }

std::wstring CHeadphoneSurround::MakeImpulseFileName(int room, int ear, int speaker) {
  std::wstring folder = !g_impulseFolder.empty() ? g_impulseFolder : ProgramFolder() + L"AudioFX";
  if (!folder.empty() && folder.back() != L'\\') folder += L'\\';
  wchar_t name[64];
  std::swprintf(name, 64, L"R%d_%ls%ls.SPC", room, kEarParts[ear != 0 ? 1 : 0],
                kSpeakerParts[std::clamp(speaker, 0, 5)]);
  return folder + name;
}

int CHeadphoneSurround::ReadImpulseFile(float* destination, int capacity, int room, int ear, int speaker) {
  if (destination == nullptr || capacity <= 0) return 0;
  const std::wstring path = MakeImpulseFileName(room, ear, speaker);
  HANDLE file = ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return 0;
  const DWORD size = ::GetFileSize(file, nullptr);
  int result = 0;
  if (size != INVALID_FILE_SIZE && size >= 4) {
    // The whole file, as far as the destination holds it: leaving out its
    // last byte cost a file of whole floats its last sample.
    const DWORD wanted = static_cast<DWORD>(std::min<uint64_t>(size, static_cast<uint64_t>(capacity) * 4));
    std::vector<uint8_t> bytes(wanted);
    DWORD read = 0;
    if (::ReadFile(file, bytes.data(), wanted, &read, nullptr) && read == wanted) {
      std::memcpy(destination, bytes.data(), read / 4 * 4);
      result = static_cast<int>(read / 4);
    }
  }
  ::CloseHandle(file);
  return result;
}

bool CHeadphoneSurround::LoadRoomImpulses(int bytes, int room) {
  bool any = false;
  for (int ear = 0; ear < 2; ++ear)
    for (int speaker = 0; speaker < 6; ++speaker) {
      std::vector<float>& store = m_store[ear][speaker];
      store.assign(static_cast<size_t>(bytes / 4), 0.0f);
      any = any || !store.empty();
      m_storeFloats[ear][speaker] =
          ReadImpulseFile(store.data(), static_cast<int>(store.size()), room, ear, speaker);
    }
  m_loadedRoom = room;
  return any;
}

int CHeadphoneSurround::GetImpulse(float* destination, int bytes, int room, int ear, int speaker) {
  // A new room keeps the output volume the user set ("convrt_volout"):
  // setting it back to 0 dB at every load undid that choice.
  if (room != m_loadedRoom && !LoadRoomImpulses(kImpulseFloats * 4, room)) return 0;
  if (ear < 0 || ear > 1 || speaker < 0 || speaker > 5 || destination == nullptr) return 0;
  const std::vector<float>& store = m_store[ear][speaker];
  const size_t copy = std::min(static_cast<size_t>(bytes / 4), store.size());
  std::memcpy(destination, store.data(), copy * 4);
  return static_cast<int>(store.size());
}

double CHeadphoneSurround::PositionWeight(double x) { return x < 0 ? 0.7 - 0.3 * x : 0.7 * (1.0 - x); }

bool CHeadphoneSurround::BuildEarImpulse(int ear) {
  if (ear < 0 || ear > 1) return false;
  ConvolutionState* st = m_ears[ear]->Core() ? m_ears[ear]->Core()->convolution : nullptr;
  // The impulse buffers' length once the object made them; before its
  // first block the ear impulse is only kept here.
  const bool allocated = st != nullptr && !st->impulse[0].empty() && !st->impulse[1].empty();
  const int n = allocated ? static_cast<int>(st->impulse[0].size()) : kImpulseFloats;
  const double lr = GetParamValueById(kLeftRight) / 100.0;
  const double fs = GetParamValueById(kFrontSurround) / 100.0;
  const int room = static_cast<int>(GetParamValueById(kRoom));
  const double front = PositionWeight(1 - 2 * fs), surround = PositionWeight(2 * fs - 1);
  const double left = PositionWeight(1 - 2 * lr), right = PositionWeight(2 * lr - 1);
  std::vector<float> temporary(static_cast<size_t>(n));
  const struct {
    int side, speaker;
    double weight;
  } parts[4] = {{0, 0, front * left}, {0, 2, surround * left}, {1, 1, front * right}, {1, 3, surround * right}};
  for (auto& impulse : m_earImpulse[ear]) impulse.assign(static_cast<size_t>(n), 0.0f);
  for (const auto& part : parts) {
    std::fill(temporary.begin(), temporary.end(), 0.0f);
    const int k = std::min(n, GetImpulse(temporary.data(), n * 4, room, ear, part.speaker));
    std::vector<float>& impulse = m_earImpulse[ear][part.side];
    for (int i = 0; i < k; ++i)
      impulse[static_cast<size_t>(i)] += static_cast<float>(temporary[static_cast<size_t>(i)] * part.weight);
  }
  if (allocated) {
    for (int side = 0; side < 2; ++side) st->impulse[side] = m_earImpulse[ear][side];
    m_ears[ear]->ImpulseLoaded();
  }
  return true;
}

bool CHeadphoneSurround::Run(void* buffer, int count, int floatSamples, int mono) {
  for (int ear = 0; ear < 2; ++ear) {
    // A restart made new impulse buffers (zeros): the ear's impulse goes
    // into them (for a mono output too: left empty, the ear would put out
    // nothing but the dry part at its -120 dB).
    if (m_ears[ear]->PrepareBlock(this, 1, mono)) BuildEarImpulse(ear);
  }
  const size_t blockBytes = static_cast<size_t>(count) * static_cast<size_t>(m_frameBytes);
  // A room without a single impulse file would silence the output (its dry
  // part is off): the input passes, the latency late, instead.
  bool anyImpulse = false;
  for (const auto& ear : m_storeFloats)
    for (int floats : ear) anyImpulse = anyImpulse || floats > 0;
  if (!anyImpulse) {
    const bool held = m_queue.size() >= blockBytes;
    if (held)
      std::memcpy(buffer, m_queue.data(), blockBytes);
    else
      std::memset(buffer, 0, blockBytes);
    AdvanceQueue(count);
    return held;
  }
  bool done = true;
  if (mono) {
    // A mono output is what the first ear hears: its object convolves the
    // one channel with the ear's impulse of the left speakers.
    m_reader = 0;
    void* outputs[1] = {buffer};
    done = m_ears[0]->ProcessBlock(this, 1, 1, floatSamples, outputs, count) != 0;
  } else if (floatSamples) {
    // Ear i hears the left input through its first impulse and the right
    // input through its second; its object's two outputs go into output
    // channel i.
    m_work.assign(static_cast<size_t>(count) * 2, 0.0f);
    m_sum.assign(static_cast<size_t>(count) * 2, 0.0f);
    for (int ear = 0; ear < 2 && done; ++ear) {
      m_reader = ear;
      void* outputs[1] = {m_work.data()};
      done = m_ears[ear]->ProcessBlock(this, 1, 0, 1, outputs, count) != 0;
      for (int i = 0; done && i < count; ++i)
        m_sum[static_cast<size_t>(2 * i + ear)] =
            m_work[static_cast<size_t>(2 * i)] + m_work[static_cast<size_t>(2 * i + 1)];
    }
    if (done) std::memcpy(buffer, m_sum.data(), blockBytes);
  } else {
    // The same over 16-bit samples; the two outputs of an ear are added
    // with saturation (a wrapped sum would flip the sign of a loud peak).
    m_work16.assign(static_cast<size_t>(count) * 2, 0);
    m_sum16.assign(static_cast<size_t>(count) * 2, 0);
    for (int ear = 0; ear < 2 && done; ++ear) {
      m_reader = ear;
      void* outputs[1] = {m_work16.data()};
      done = m_ears[ear]->ProcessBlock(this, 1, 0, 0, outputs, count) != 0;
      for (int i = 0; done && i < count; ++i) {
        const int sum = m_work16[static_cast<size_t>(2 * i)] + m_work16[static_cast<size_t>(2 * i + 1)];
        m_sum16[static_cast<size_t>(2 * i + ear)] = static_cast<int16_t>(std::clamp(sum, -32768, 32767));
      }
    }
    if (done) std::memcpy(buffer, m_sum16.data(), blockBytes);
  }
  AdvanceQueue(count);
  if (!done) {
    // The drivers no longer follow the queue: they start again from its
    // front with the next block.
    RestartDrivers();
    std::memset(buffer, 0, blockBytes);
    return false;
  }
  return true;
}

int CHeadphoneSurround::ProcessBlock(void* buffer, int bytes, const EffectRateRecord&, AudioChannelSet* channels) {
  const int checked = CheckBlockArgs(buffer, bytes, channels);
  if (checked < 0) return checked;
  if (!IsActive()) return 0;
  int width = 0, count = 0;
  GetInfo(3, &width);
  GetInfo(2, &count);
  if ((width != 1 && width != 2) || (count != 1 && count != 2)) return -2;
  // A channel set hands over the block as its one channel.
  if (channels != nullptr) buffer = channels->GetChannel(0, bytes);
  if (buffer == nullptr) return -2;
  const int floatSamples = width == 2 ? 1 : 0;
  const int frameBytes = count * (floatSamples ? 4 : 2);
  const int frames = bytes / frameBytes;
  if (frames <= 0 || !FeedBlock(buffer, bytes, frameBytes)) return -2;
  return Run(buffer, frames, floatSamples, count == 1 ? 1 : 0) ? 0 : -2;
}

bool CHeadphoneSurround::ProcessFrames(float* frames, int count) {
  if (frames == nullptr || count <= 0) return false;
  FeedDirect(frames, count);
  return Run(frames, count, 1, 0);
}
