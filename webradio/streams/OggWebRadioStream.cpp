/*
 * Plays an Ogg Vorbis station by passing received bytes through a bounded ring to libvorbisfile.
 * The session's receive thread appends chunks in OnDataReceived; once the prebuffer is reached the
 * decoder is opened, and it pulls its input back out through ReadCallback and ReadRing.
 * ProcessData decodes as long as the ring is well filled, and OnStatus drains the rest when the
 * server closes the connection. Ring, decoder and flags are shared under m_StreamLock, which is
 * recursive because the decoder's reads come back into the stream on the same thread. m_bEnded
 * marks a finished connection and is cleared by OnStreamPlay.
 */
#include "webradio/streams/OggWebRadioStream.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <cwctype>

#include "appgui/ConnectionOptions.h"
#include "platform/codecs/Codecs.h"
#include "platform/win32/base/Text.h"
#include "platform/win32/system/Time.h"
#include "webradio/StationManager.h"
#include "webradio/http/HttpFileParser.h"

namespace codecs = sonvera::codecs;

namespace {

// Kept short because the session holds its data lock while it calls the stream: a thread closing
// the connection with the stream lock held needs the callback to give up.
constexpr auto kDataWait = std::chrono::milliseconds(1000);
constexpr auto kAskWait = std::chrono::milliseconds(200);
// Share of the ring above which AskContinue stops reading and OnDataReceived gives the stream up.
constexpr double kHoldBackFill = 0.8;

const wchar_t kNoDecoder[] = L"Der Ogg-Vorbis-Decoder (libvorbisfile) ist nicht verfügbar.";
const wchar_t kRingFull[] = L"Der Sender liefert Daten, die sich nicht decodieren lassen (der Puffer ist voll).";

// The text of a libvorbisfile error.
std::wstring VorbisErrorText(int result) {
  switch (result) {
    case OV_EVERSION: return L"Vorbis version mismatch.";
    case OV_EBADHEADER: return L"Invalid Vorbis bitstream header.";
    case OV_ENOTVORBIS: return L"Bitstream is not Vorbis data.";
    case OV_EFAULT: return L"Internal logic fault; indicates a bug or heap/stack corruption";
    case OV_EREAD: return L"A read from media returned an error.";
    default: return L"unknown ogg-error";
  }
}

size_t ReadCallback(void* buffer, size_t size, size_t count, void* source) {
  // `source` is the stream that OpenVorbis passed as the data source.
  return static_cast<COggWebRadioStream*>(source)->ReadRing(buffer, size, count);
}

// The ring cannot be sought: the decoder reads it as a live stream.
int SeekCallback(void*, ogg_int64_t, int) { return -1; }

// A comment "key=value" with the key in any case: the value as sent.
bool CommentValue(const char* comment, int length, const char* key, std::wstring& value) {
  const size_t k = std::strlen(key);
  // Checked before the loop, which reads as many characters as the key has.
  if (length < 0 || size_t(length) < k) return false;
  // The key is given in lower case with its '=', and only the comment's side is lowered:
  // "ARTIST=Band" matches "artist=" and gives "Band". On a mismatch `value` stays untouched.
  for (size_t i = 0; i < k; ++i)
    if (std::tolower(static_cast<unsigned char>(comment[i])) != key[i]) return false;
  // Vorbis comments are UTF-8, not the ANSI text of an ICY title.
  value = sonvera::win32::Utf8ToWide(std::string(comment + k, size_t(length) - k));
  return true;
}

}  // namespace

// ---- the stream ----

struct COggWebRadioStream::Decoder {
  // The library's state for one stream; it holds something to free only while m_bVorbisOpen is
  // true.
  OggVorbis_File file{};
};

COggWebRadioStream::COggWebRadioStream(const CRadioDef& station)
    : CWebRadioStream(station), m_Ring(kRingBytes), m_pDecoder(std::make_unique<Decoder>()), m_Pcm(kPcmBytes, 0) {
  CConnectionOptions connection = CStationManager::GetInstance()->GetConnectionOptions();
  DWORD access = INTERNET_OPEN_TYPE_PRECONFIG;
  const wchar_t* proxy = nullptr;
  const wchar_t* bypass = nullptr;
  connection.GetInternetOpenParams(access, proxy, bypass);
  m_pSession = std::make_unique<CMP3WebRadioSession>(GetTickCount(), access, proxy);
  m_pSession->AddConsumer(this);
}

COggWebRadioStream::~COggWebRadioStream() {
  // Makes callbacks in progress finish early, before the lock is asked for.
  m_bDataSuspended = true;
  {
    std::lock_guard<std::recursive_timed_mutex> lock(m_StreamLock);
    CWebRadioStream::Close(0);
    CWebRadioStream::Close(1);
    m_pSession->RemoveConsumer(this);
  }
  // Not under the lock: this joins the receive thread, which may be waiting for it. ClearVorbis
  // comes last, when that thread can no longer be inside the decoder.
  m_pSession.reset();
  ClearVorbis();
}

void COggWebRadioStream::Abort() {
  // Set before the request is cancelled, so that the loop in OnStreamPlay finds it when the open
  // fails and tries no further address.
  m_bAborted = true;
  if (m_pSession) m_pSession->AbortRequest();
}

CWebRadioMetaInfo COggWebRadioStream::GetMetaInfo() const {
  std::lock_guard<std::recursive_timed_mutex> lock(m_StreamLock);
  // A copy made under the lock, as the decoding thread updates the fields one after the other.
  return m_MetaInfo;
}

void COggWebRadioStream::AddStreamConsumer(IOggWebRadioStreamConsumer* consumer) {
  std::lock_guard<std::recursive_mutex> lock(m_StreamConsumerLock);
  if (consumer != nullptr &&
      std::find(m_StreamConsumers.begin(), m_StreamConsumers.end(), consumer) == m_StreamConsumers.end())
    m_StreamConsumers.push_back(consumer);
}

void COggWebRadioStream::RemoveStreamConsumer(IOggWebRadioStreamConsumer* consumer) {
  std::lock_guard<std::recursive_mutex> lock(m_StreamConsumerLock);
  m_StreamConsumers.erase(std::remove(m_StreamConsumers.begin(), m_StreamConsumers.end(), consumer),
                          m_StreamConsumers.end());
}

bool COggWebRadioStream::OnStreamOpen(int mode, const std::string& address) {
  // A station published as a playlist: its first address is connected,
  // the others are kept to try next; a list without address fails.
  const std::wstring wide = sonvera::win32::Utf8ToWide(address);
  if (IsStationPlaylistAddress(wide)) {
    std::vector<std::wstring> urls;
    m_bAborted = false;
    // Abort can end this phase too, through the flag that the playlist reader is given.
    m_bConnecting = true;
    const bool read = ResolveStationPlaylist(wide, urls, &m_bAborted);
    m_bConnecting = false;
    if (!read || urls.empty()) return false;
    // Addresses left over from an earlier list must not be tried for this one.
    m_Candidates.clear();
    for (size_t i = 1; i < urls.size(); ++i) m_Candidates.push_back(sonvera::win32::WideToUtf8(urls[i]));
    m_strAddress = sonvera::win32::WideToUtf8(urls.front());
  } else {
    m_strAddress = address;
  }
  SetStatus(eWebRadioOpened, mode);
  m_bOpened[mode] = true;
  return true;
}

bool COggWebRadioStream::OnStreamPlay(int mode) {
  m_bAborted = false;
  m_bConnecting = true;
  m_pSession->AddConsumer(this);
  for (;;) {
    {
      std::lock_guard<std::recursive_timed_mutex> lock(m_StreamLock);
      // Reset for every address tried, so that bytes from a failed attempt do not count towards
      // the prebuffer of the next, and an end noted meanwhile does not block it.
      m_bPrebuffering = true;
      m_nSinceStart = 0;
      m_bEnded = false;
    }
    // No extra header is sent: titles come from the Vorbis comments, and metadata blocks between
    // the pages would spoil the Ogg data.
    if (m_pSession->OpenMp3Connection(sonvera::win32::Utf8ToWide(m_strAddress), L"", kReceiveBytes)) {
      m_bConnecting = false;
      SetStatus(eWebRadioPlaying, mode);
      m_bPlaying[mode] = true;
      return true;
    }
    if (m_Candidates.empty() || m_bAborted.load()) break;
    m_strAddress = m_Candidates.front();
    // A tried address is not kept as a candidate. The one that works stays in m_strAddress for the
    // next play.
    m_Candidates.erase(m_Candidates.begin());
  }
  m_bConnecting = false;
  m_bPlaying[mode] = false;
  CWebRadioStream::Close(0);
  CWebRadioStream::Close(1);
  return false;
}

bool COggWebRadioStream::OnStreamStop(int mode) {
  {
    std::lock_guard<std::recursive_timed_mutex> lock(m_StreamLock);
    // Has to be set before the connection is closed; otherwise OnStatus would take the close for
    // the server's end, decode what is left and report both modes as empty.
    m_bEnded = true;  // the connection's end that follows is ours
    ClearVorbis();
  }
  // Called without the stream lock held here, since the receive thread may hold the session's data
  // lock while it waits for the stream lock.
  if (!m_pSession->CloseConnection()) return false;
  {
    // What the last connection left behind is no start of the next one.
    std::lock_guard<std::recursive_timed_mutex> lock(m_StreamLock);
    m_Ring.Clear();
  }
  m_bStopPending = false;
  SetStatus(eWebRadioOpened, mode);
  return true;
}

bool COggWebRadioStream::OnStreamClose(int mode) {
  if (CWebRadioStream::Stop(mode) != 0) return false;
  SetStatus(eWebRadioEmpty, mode);
  return true;
}

void COggWebRadioStream::FailBoth(const std::wstring& text) {
  // Besides stopping reads, this keeps the later "connection closed" status from replacing the
  // error with an empty status.
  m_bEnded = true;
  SetErrorText(text);  // Error in both modes
}

void COggWebRadioStream::OnDataReceived(const BYTE* data, DWORD length, const std::string&) {
  if (m_bDataSuspended) return;
  std::unique_lock<std::recursive_timed_mutex> lock(m_StreamLock, std::defer_lock);
  if (!lock.try_lock_for(kDataWait)) return;  // the chunk is dropped
  // Chunks that still come in after an end or a stop must not reopen the decoder.
  if (m_bEnded) return;
  m_nReceived += length;
  // Counts this connection only, for the prebuffer; m_nReceived is not reset here by a new play.
  m_nSinceStart += length;
  if (!m_Ring.AppendBounded(data, length)) {
    // The decoder takes nothing of what is there: the data is no stream
    // it can play, and the ring does not grow for it.
    FailBoth(kRingFull);
    return;
  }
  // Opening the decoder reads the Vorbis headers from the ring, and the ring cannot wait for more:
  // when it runs empty the decoder sees the end of the data. So nothing is decoded until enough
  // has come in.
  if (m_bPrebuffering) {
    if (m_nSinceStart < kPrebufferBytes) return;
    m_bPrebuffering = false;
  }
  // The decoder is opened by the first chunk that completes the prebuffer and used directly
  // afterwards. A failed open is final for this connection.
  if (m_bVorbisOpen || OpenVorbis()) {
    ProcessData();
    // Decoding keeps the ring near its 9215 bytes; a ring that fills
    // anyway holds data the decoder keeps refusing. Reading stops at 80 %
    // (AskContinue), so the stream ends here rather than wait silently.
    if (m_bVorbisOpen && !m_bStopPending && !m_bDataSuspended &&
        double(m_Ring.Size()) > kHoldBackFill * double(m_Ring.Capacity()))
      FailBoth(kRingFull);
    return;
  }
  // Data the decoder refuses: both modes end with the error (the
  // connection is read no further and closes with the stream).
  FailBoth(m_strError);
}

size_t COggWebRadioStream::ReadRing(void* buffer, size_t size, size_t count) {
  // Usually taken a second time by the same thread, because the decoder calls this from inside
  // ov_read and ov_open_callbacks.
  std::lock_guard<std::recursive_timed_mutex> lock(m_StreamLock);
  if (buffer == nullptr || size == 0) return 0;
  // A product too large for size_t is capped instead of wrapping round to a small number.
  const size_t want = count > SIZE_MAX / size ? SIZE_MAX : size * count;
  const size_t got = m_Ring.Take(static_cast<BYTE*>(buffer), want);
  // libvorbisfile takes zero bytes with errno set for a read error, so a value left by some
  // earlier call has to be cleared.
  if (got == 0) errno = 0;  // an empty ring is the end of the data for now
  // A count of bytes. It equals the item count that fread would give because libvorbisfile reads
  // with an item size of 1.
  return got;
}

void COggWebRadioStream::ClearVorbis() {
  // May be called at any time; without an open decoder it does nothing.
  if (!m_bVorbisOpen) return;
  const codecs::VorbisFileApi* api = codecs::LoadVorbisFile();
  if (api != nullptr && api->ov_clear(&m_pDecoder->file) == 0) m_bVorbisOpen = false;
  // Without the library there is nothing left that could free the state, so only the flag is
  // dropped.
  if (api == nullptr) m_bVorbisOpen = false;
}

bool COggWebRadioStream::OpenVorbis() {
  std::lock_guard<std::recursive_timed_mutex> lock(m_StreamLock);
  // A decoder still open is freed first, as the next lines overwrite its state.
  ClearVorbis();
  const codecs::VorbisFileApi* api = codecs::LoadVorbisFile();
  if (api == nullptr) {
    m_strError = kNoDecoder;
    return false;
  }
  m_pDecoder->file = OggVorbis_File{};
  ov_callbacks callbacks{};
  callbacks.read_func = &ReadCallback;
  // The failing seek tells the library that the source cannot be sought, so it does not look for
  // the end of the stream.
  callbacks.seek_func = &SeekCallback;
  // ov_clear must not close the source: the ring belongs to the stream.
  callbacks.close_func = nullptr;
  callbacks.tell_func = nullptr;
  // Reads from the ring during this call, through the `this` given as data source. Bytes taken by
  // a failed attempt are not put back.
  const int result = api->ov_open_callbacks(this, &m_pDecoder->file, nullptr, 0, callbacks);
  if (result == 0) {
    m_bVorbisOpen = true;
    return true;
  }
  m_bVorbisOpen = false;
  m_strError = VorbisErrorText(result);
  // Only these two results say that the data itself is not Vorbis; others, such as a read error,
  // leave the flag alone.
  if (result == OV_EBADHEADER || result == OV_ENOTVORBIS) m_bNotVorbis = true;
  return false;
}

void COggWebRadioStream::ProcessData() {
  const codecs::VorbisFileApi* api = codecs::LoadVorbisFile();
  if (api == nullptr) return;
  // Stops while some data is left, so that the decoder does not run the ring empty in mid-stream
  // and take that for the end.
  while (m_bVorbisOpen && m_Ring.Size() > kDecodeAbove) {
    std::fill(m_Pcm.begin(), m_Pcm.end(), 0);
    int bitstream = 0;
    // The arguments 0, 2 and 1 ask for little-endian, 16-bit, signed samples, which is what
    // UpdateFormat describes to the consumers.
    const long r = api->ov_read(&m_pDecoder->file, reinterpret_cast<char*>(m_Pcm.data()), int(m_Pcm.size()), 0, 2, 1,
                                &bitstream);
    // Errors and holes end this pass without ending the stream; decoding goes on with the next
    // chunk.
    if ((r >= -138 && r <= -128) || r == OV_HOLE) return;
    if (r > 0) {
      // Format and comments come before the samples, so that consumers know what the sound is when
      // they receive it.
      UpdateFormat();
      UpdateComments();
      const DWORD n = static_cast<DWORD>(std::min<long>(r, long(m_Pcm.size())));
      const BYTE* pcm = m_Pcm.data();
      KeepDecodedAudio(pcm, n);
      CallConsumers([&](IWebRadioStreamConsumer* c) { c->OnSamplesReceived(bitstream, pcm, n); },
                    [](IWebRadioStreamDataConsumer*) {});
    }
    // A consumer may have asked for a stop during the calls above, so this is tested before the
    // decoder is used again.
    if (m_bDataSuspended || m_bStopPending || r <= 0) return;
  }
}

void COggWebRadioStream::UpdateFormat() {
  const codecs::VorbisFileApi* api = codecs::LoadVorbisFile();
  const vorbis_info* info = api->ov_info(&m_pDecoder->file, -1);
  // -1 asks for the section being decoded. Values that give no usable format leave the last one in
  // force.
  if (info == nullptr || info->channels <= 0 || info->rate <= 0) return;
  // The nominal rate may be unset or negative in a Vorbis header; it is then reported as 0.
  const DWORD bitRate = info->bitrate_nominal > 0 ? DWORD(info->bitrate_nominal) : 0;
  // This runs for every decoded piece, so it leaves early unless something it compares has
  // changed. The first call always passes, as no format size is set yet.
  if (m_nAudioFormatSize != 0 && bitRate == m_StationInfo.bitRate && DWORD(info->channels) == m_StationInfo.channels)
    return;
  m_StationInfo.channels = DWORD(info->channels);
  m_StationInfo.bitRate = bitRate;
  m_StationInfo.sampleRate = DWORD(info->rate);
  const vorbis_comment* comments = api->ov_comment(&m_pDecoder->file, -1);
  m_StationInfo.hasMetadata = comments != nullptr && comments->comments > 0 ? TRUE : FALSE;
  WAVEFORMATEX format{};
  format.wFormatTag = 1;
  format.nChannels = WORD(info->channels);
  format.nSamplesPerSec = DWORD(info->rate);
  format.wBitsPerSample = 16;
  // Two bytes per sample and channel: stereo gives blocks of 4 bytes, and at 44100 Hz 4 * 44100 =
  // 176400 bytes per second.
  format.nBlockAlign = WORD(format.nChannels * 2);
  format.nAvgBytesPerSec = format.nBlockAlign * format.nSamplesPerSec;
  format.cbSize = 0;
  m_AudioFormat = format;
  m_nAudioFormatSize = 18;
  WebRadioStationInfo player;
  // The player is told kilobits, the record keeps bits per second: 128000 becomes 128 here.
  player.bitRate = static_cast<int>(bitRate / 1000);
  player.text1 = m_StationInfo.name;
  player.text2 = m_StationInfo.genre;
  const CWebRadioStationInfo record = m_StationInfo;
  CallConsumers([&](IWebRadioStreamConsumer* c) { c->OnNewStationInfo(player); },
                [&](IWebRadioStreamDataConsumer* c) { c->OnNewStationInfoRecord(record); });
}

void COggWebRadioStream::UpdateComments() {
  const codecs::VorbisFileApi* api = codecs::LoadVorbisFile();
  const vorbis_comment* comments = api->ov_comment(&m_pDecoder->file, -1);
  if (comments == nullptr) return;
  bool changed = false;
  for (int i = 0; i < comments->comments; ++i) {
    // Both the list and its entries are checked for null before use.
    const char* text = comments->user_comments != nullptr ? comments->user_comments[i] : nullptr;
    if (text == nullptr) continue;
    // Comments are counted strings; the search for a closing zero is only the fallback when no
    // lengths are given.
    const int length = comments->comment_lengths != nullptr ? comments->comment_lengths[i] : int(std::strlen(text));
    std::wstring value;
    std::wstring* field = nullptr;
    if (CommentValue(text, length, "artist=", value))
      field = &m_MetaInfo.author;
    else if (CommentValue(text, length, "title=", value))
      field = &m_MetaInfo.title;
    else if (CommentValue(text, length, "album=", value))
      field = &m_MetaInfo.album;
    // Comments are looked at after each decoded piece, so only a value that differs from the
    // stored one counts as news.
    if (field != nullptr && *field != value) {
      *field = value;
      changed = true;
    }
  }
  if (!changed) return;
  m_MetaInfo.bitRate = m_StationInfo.bitRate;
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  m_MetaInfo.year = localtime_r(&now, &local) != nullptr ? local.tm_year + 1900 : -1;
  // The number of bytes received so far, which runs ahead of the sound by what the ring and the
  // decoder still hold.
  m_MetaInfo.streamPosition = m_nReceived.load();
  const CWebRadioMetaInfo info = m_MetaInfo;
  const std::wstring text = info.author.empty() ? info.title : info.author + L" - " + info.title;
  CallConsumers([&](IWebRadioStreamConsumer* c) { c->OnNewMetaInfo(text); },
                [&](IWebRadioStreamDataConsumer* c) { c->OnNewMetaInfoRecord(info); });
  // Called from between decoding and KeepDecodedAudio, so the new title is set before the piece
  // that brought it is kept.
  SetTimeShiftMetaInfo(&info);
}

void COggWebRadioStream::OnStatus(DWORD status) {
  std::unique_lock<std::recursive_timed_mutex> lock(m_StreamLock, std::defer_lock);
  // If the stream stays busy for the whole second the status is dropped, for the consumers as
  // well.
  if (!lock.try_lock_for(kDataWait)) return;
  // Only an end that the server made counts; a stop or an error has already set m_bEnded. A stream
  // shorter than the prebuffer has no open decoder yet, so it is opened now with whatever has come
  // in.
  if (status == INTERNET_STATUS_CONNECTION_CLOSED && !m_bDataSuspended && !m_bEnded) {
    // The server ended the stream: what the ring still holds is decoded,
    // then the stream is over (a stream that stays "Playing" with nothing
    // coming would play silence for ever).
    if (!m_bVorbisOpen && m_Ring.Size() > 0 && OpenVorbis() == false) {
      m_bEnded = true;
      SetErrorText(m_strError);
    } else {
      // The decoder holds read bytes of its own: it is read until it ends
      // (a hole is skipped; the rest of the data is bounded by the ring).
      const codecs::VorbisFileApi* api = codecs::LoadVorbisFile();
      // Unlike ProcessData this does not stop at kDecodeAbove, as nothing more will come. The
      // count of holes keeps damaged data from holding the loop, and with it the lock, for long.
      for (int holes = 0; api != nullptr && m_bVorbisOpen && holes < 64;) {
        int bitstream = 0;
        const long r = api->ov_read(&m_pDecoder->file, reinterpret_cast<char*>(m_Pcm.data()), int(m_Pcm.size()), 0,
                                    2, 1, &bitstream);
        if (r == OV_HOLE) {
          ++holes;
          continue;
        }
        if (r <= 0) break;
        UpdateFormat();
        UpdateComments();
        // ov_read never returns more than the buffer size it was given.
        const DWORD n = static_cast<DWORD>(r);
        const BYTE* pcm = m_Pcm.data();
        KeepDecodedAudio(pcm, n);
        CallConsumers([&](IWebRadioStreamConsumer* c) { c->OnSamplesReceived(bitstream, pcm, n); },
                      [](IWebRadioStreamDataConsumer*) {});
      }
      // Set after the drain, so that the loop's work counts as part of the stream; from here
      // AskContinue refuses and late chunks are ignored.
      m_bEnded = true;
      FinishTimeShifts();
      SetStatus(eWebRadioEmpty, 0);
      SetStatus(eWebRadioEmpty, 1);
    }
  }
  if (m_bDataSuspended) return;
  std::lock_guard<std::recursive_mutex> consumers(m_StreamConsumerLock);
  // The stream lock is still held during these calls, unlike the consumer calls of a stream that
  // is merely suspended, which are skipped.
  for (size_t i = 0; i < m_StreamConsumers.size(); ++i) m_StreamConsumers[i]->OnStatus(status);
}

void COggWebRadioStream::AskContinue(bool& go) {
  if (!go) return;
  if (m_bDataSuspended || m_bEnded) {
    go = false;
    return;
  }
  std::unique_lock<std::recursive_timed_mutex> lock(m_StreamLock, std::defer_lock);
  if (!lock.try_lock_for(kAskWait)) {
    // Only this poll is given up; the session asks again shortly.
    go = false;
    return;
  }
  {
    std::lock_guard<std::recursive_mutex> consumers(m_StreamConsumerLock);
    for (size_t i = 0; i < m_StreamConsumers.size(); ++i) m_StreamConsumers[i]->AskContinue(go);
  }
  if (!go) return;
  // While the time shift of mode 0 is open, reading goes on however full the ring is.
  if (IsTimeShiftOpen(0)) return;
  // Holds the server back: in a ring of 100000 bytes, 80000 still let reading go on and one byte
  // more stops it until decoding has made room.
  if (double(m_Ring.Size()) / double(m_Ring.Capacity()) > kHoldBackFill) go = false;
}
