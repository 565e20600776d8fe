/*
 * Plays an MP3 station by splitting the received bytes into audio and metadata blocks and decoding
 * the audio. The session's receive thread enters through OnDataReceived, which first settles the
 * reply and then runs Split and Dispatch on each chunk; Split calls ParseBlock at the end of a
 * block, and Dispatch feeds the decoder and the consumers. The splitting state lives across chunks
 * and is worked on under m_StreamLock. OnStreamPlay has to reset it before the session connects,
 * because data may arrive as soon as the request is answered. A broken, failed or closed stream
 * makes AskContinue refuse further reads.
 */
#include "webradio/streams/Mp3WebRadioStream.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <ctime>
#include <cwctype>

#include "appgui/ConnectionOptions.h"
#include "platform/win32/base/Text.h"
#include "platform/win32/system/Time.h"
#include "webradio/StationManager.h"
#include "webradio/http/HttpFileParser.h"

namespace {

// Both waits are bounded because the receive thread holds the session's data lock during its
// callbacks. A thread that holds the stream lock and closes the connection waits for that data
// lock; if the callback waited without limit for the stream lock, neither would go on.
constexpr auto kDataWait = std::chrono::milliseconds(1000);
constexpr auto kAskWait = std::chrono::milliseconds(200);

// What the stream says when it cannot go on.
const wchar_t kBadMetadata[] = L"Der Sender liefert ungültige Metadaten (der Datenstrom ist aus dem Takt).";
const wchar_t kCutInBlock[] = L"Die Verbindung zum Sender endete mitten in einem Metadatenblock.";

std::wstring Trim(const std::wstring& text) {
  // Quotes, blanks and hyphens are cut from both ends and kept inside: "- Song'" gives "Song",
  // while "Don't" stays whole.
  const wchar_t* cut = L"' -";
  const size_t a = text.find_first_not_of(cut);
  // Text made only of these characters gives an empty string; substr would throw for a start at
  // npos.
  if (a == std::wstring::npos) return std::wstring();
  const size_t b = text.find_last_not_of(cut);
  return text.substr(a, b - a + 1);
}

// A metadata block is text: "Key='value';" pieces, zero-padded. A block
// that holds other bytes means the server's metadata interval and the
// stream are out of step (or the length byte lied), and what follows
// cannot be told apart from audio.
bool IsMetadataText(const char* text, size_t length) {
  if (length == 0) return true;
  // Text without a single "key=" cannot be a metadata block.
  if (std::memchr(text, '=', length) == nullptr) return false;
  for (size_t i = 0; i < length; ++i) {
    // Where char is signed, a byte from 0x80 up would be negative and be refused as a control
    // character. As unsigned it passes, which ANSI letters such as umlauts need.
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c < 0x20 && c != '\t' && c != '\r' && c != '\n') return false;
  }
  return true;
}

}  // namespace

CMp3WebRadioStream::CMp3WebRadioStream(const CRadioDef& station)
    : CWebRadioStream(station),
      m_Block(kBlockBytes, 0),
      m_pDecoder(CreateMp3FHDecoder()),
      m_Pcm(kQueueBytes / sizeof(short), 0),
      m_ReplyBuffer(kReplyBytes, 0) {
  m_Audio.reserve(kReceiveBytes);
  // The user's choice of how to reach the internet: the system's
  // settings, directly, or through the proxy named.
  CConnectionOptions connection = CStationManager::GetInstance()->GetConnectionOptions();
  // Starting values for GetInternetOpenParams, which may replace them according to the user's
  // choice.
  DWORD access = INTERNET_OPEN_TYPE_PRECONFIG;
  const wchar_t* proxy = nullptr;
  const wchar_t* bypass = nullptr;
  connection.GetInternetOpenParams(access, proxy, bypass);
  // The tick count serves as the context number by which the session recognises its own status
  // callbacks.
  m_pSession = std::make_unique<CMP3WebRadioSession>(GetTickCount(), access, proxy);
}

CMp3WebRadioStream::~CMp3WebRadioStream() {
  // Set before waiting for the lock, so that callbacks return early instead of handing data to a
  // stream that is going away.
  m_bDataSuspended = true;
  {
    std::lock_guard<std::recursive_timed_mutex> lock(m_StreamLock);
    // Closed here rather than left to the base destructor, where virtual calls would no longer
    // reach this class's overrides.
    CWebRadioStream::Close(0);
    CWebRadioStream::Close(1);
  }
  // Outside the lock, because the session's destructor joins the receive thread, and that thread
  // may be waiting for the stream lock. The decoder is released only after this, when no callback
  // can use it.
  m_pSession.reset();
  if (m_pDecoder != nullptr) m_pDecoder->Release();
}

void CMp3WebRadioStream::Abort() {
  m_bAborted = true;  // no further candidate is tried
  // The flag comes first: the cancelled OpenMp3Connection returns false into the loop of
  // OnStreamPlay, which must then find it set. No stream lock is taken, so an abort does not wait
  // for a busy stream.
  if (m_pSession) m_pSession->AbortRequest();
}

bool CMp3WebRadioStream::GetReplyError(std::wstring* text) const {
  std::lock_guard<std::recursive_timed_mutex> lock(m_StreamLock);
  // `text` is left as it was when there is no error reply; it may be null when only the answer
  // matters.
  if (!m_Reply.valid || !m_Reply.errorReply) return false;
  if (text != nullptr) *text = m_Reply.notice1 + L"\n" + m_Reply.notice2;
  return true;
}

CWebRadioMetaInfo CMp3WebRadioStream::GetMetaInfo() const {
  std::lock_guard<std::recursive_timed_mutex> lock(m_StreamLock);
  // Returned as a copy made under the lock, since the receive thread changes the fields one by
  // one.
  return m_MetaInfo;
}

void CMp3WebRadioStream::AddStreamConsumer(IMp3WebRadioStreamConsumer* consumer) {
  std::lock_guard<std::recursive_mutex> lock(m_StreamConsumerLock);
  if (consumer != nullptr &&
      std::find(m_StreamConsumers.begin(), m_StreamConsumers.end(), consumer) == m_StreamConsumers.end())
    m_StreamConsumers.push_back(consumer);
}

void CMp3WebRadioStream::RemoveStreamConsumer(IMp3WebRadioStreamConsumer* consumer) {
  std::lock_guard<std::recursive_mutex> lock(m_StreamConsumerLock);
  m_StreamConsumers.erase(std::remove(m_StreamConsumers.begin(), m_StreamConsumers.end(), consumer),
                          m_StreamConsumers.end());
}

bool CMp3WebRadioStream::OnStreamOpen(int mode, const std::string& address) {
  // A station published as a playlist (M3U, PLS or a media metafile):
  // the list's first address is connected, the others are kept to try
  // next. A list that gives no address fails the open.
  const std::wstring wide = sonvera::win32::Utf8ToWide(address);
  if (IsStationPlaylistAddress(wide)) {
    std::vector<std::wstring> urls;
    // Reading the list is part of making the connection: Abort gives it up.
    m_bAborted = false;
    // Marks the time in which Abort can still end the reading of the list; ResolveStationPlaylist
    // is given the same abort flag.
    m_bConnecting = true;
    const bool read = ResolveStationPlaylist(wide, urls, &m_bAborted);
    m_bConnecting = false;
    if (!read || urls.empty()) return false;
    m_Candidates.clear();
    // A list of A, B and C makes A the address and leaves B and C as candidates in that order.
    for (size_t i = 1; i < urls.size(); ++i) m_Candidates.push_back(sonvera::win32::WideToUtf8(urls[i]));
    m_strAddress = sonvera::win32::WideToUtf8(urls.front());
  } else {
    m_strAddress = address;
  }
  m_nDecodedBytes = 0;
  // Nothing is connected yet to the station itself; OnStreamPlay does that.
  SetStatus(eWebRadioOpened, mode);
  m_bOpened[mode] = true;
  return true;
}

int64_t CMp3WebRadioStream::GetDecodedPosition() const {
  std::lock_guard<std::recursive_timed_mutex> lock(m_StreamLock);
  // The format tells the frames' rate and channels; the decoded sound is
  // 16-bit PCM of them.
  const uint64_t pcmPerSecond = uint64_t(m_AudioFormat.nSamplesPerSec) * m_AudioFormat.nChannels * 2;
  if (pcmPerSecond == 0) return 0;
  // The multiplication comes first to keep the fraction. At 48000 Hz stereo a second is 192000
  // bytes, so 384000 decoded bytes give 384000 * 44100 / 192000 = 88200, two seconds at 44100.
  return int64_t(m_nDecodedBytes * 44100 / pcmPerSecond);
}

bool CMp3WebRadioStream::OnStreamPlay(int mode) {
  m_bAborted = false;
  m_bConnecting = true;
  // The reply of the last connection says nothing about the next: its header, its block counters
  // and any undecoded bytes are dropped before the request goes out. m_bFailed is not reset, so a
  // station's error reply outlasts a new play.
  m_bReplyDone = false;
  m_Reply.Reset();
  m_nReplyFill = 0;
  m_Audio.clear();
  m_bBroken = false;
  m_bClosed = false;
  m_bHasMetadata = false;
  // -1 stands for "no block to count towards"; ApplyReply puts the interval here if the server
  // sends metadata.
  m_nToNextBlock = -1;
  m_bLengthByteExpected = false;
  m_bReadingBlock = false;
  m_nAudioBytes = 0;
  m_DecodeQueue.clear();
  // Harmless on a second play, as the session ignores a consumer it already has.
  m_pSession->AddConsumer(this);
  for (;;) {
    // The extra header line asks the server to insert titles into the stream. Without the interval
    // in its reply, the body is treated as audio alone.
    if (m_pSession->OpenMp3Connection(sonvera::win32::Utf8ToWide(m_strAddress), L"Icy-MetaData:1\r\n", kReceiveBytes)) {
      m_bConnecting = false;
      SetStatus(eWebRadioPlaying, mode);
      m_nDecodedBytes = 0;
      if (m_pDecoder != nullptr) m_pDecoder->Reset();
      m_bPlaying[mode] = true;
      return true;
    }
    // Each candidate is removed as it is tried. If A fails and B answers, B stays in m_strAddress
    // with only C left, and a later play starts with B.
    if (m_Candidates.empty() || m_bAborted.load()) break;
    m_strAddress = m_Candidates.front();
    m_Candidates.erase(m_Candidates.begin());
  }
  m_bConnecting = false;
  m_bPlaying[mode] = false;
  // The failure ends both modes, not only the one that was asked to play.
  CWebRadioStream::Close(0);
  CWebRadioStream::Close(1);
  return false;
}

bool CMp3WebRadioStream::OnStreamStop(int mode) {
  // The splitting and decoding state is left as it is; the next OnStreamPlay resets it.
  m_pSession->CloseConnection();
  SetStatus(eWebRadioOpened, mode);
  return true;
}

bool CMp3WebRadioStream::OnStreamClose(int mode) {
  // If the stop is refused the status stays as it was and the close fails.
  if (CWebRadioStream::Stop(mode) != 0) return false;
  SetStatus(eWebRadioEmpty, mode);
  return true;
}

void CMp3WebRadioStream::Fail(const std::wstring& text) {
  // Ends the loop in Split, makes OnDataReceived ignore further chunks and AskContinue say no,
  // until OnStreamPlay clears it.
  m_bBroken = true;
  SetErrorText(text);
}

void CMp3WebRadioStream::OnDataReceived(const BYTE* data, DWORD length, const std::string& headers) {
  // Tested before the lock, so that a stream being destroyed does not hold up the receive thread.
  if (m_bDataSuspended) return;
  std::unique_lock<std::recursive_timed_mutex> lock(m_StreamLock, std::defer_lock);
  if (!lock.try_lock_for(kDataWait)) return;  // the chunk is dropped
  if (m_bBroken || m_bFailed) return;
  // Counts all received bytes, metadata included, unlike m_nAudioBytes.
  m_nReceived += length;
  // The usual path once the reply is settled; what follows runs only for the start of a
  // connection.
  if (m_bReplyDone) {
    Split(data, length);
    Dispatch();
    return;
  }
  // The HTTP header text is tried first. If it holds no such reply, the start of the body is
  // collected, because a server may have put the reply there.
  m_Reply.Parse(headers.data(), headers.size());
  if (m_Reply.valid) {
    ApplyReply();
    m_bReplyDone = true;
    Split(data, length);
    Dispatch();
    return;
  }
  // The buffer takes 2048 bytes. With 1500 collected, a chunk of 8192 gives it 548, and the other
  // 7644 bytes are split at the end of this method.
  const DWORD fits = std::min<DWORD>(length, kReplyBytes - m_nReplyFill);
  std::memcpy(m_ReplyBuffer.data() + m_nReplyFill, data, fits);
  m_nReplyFill += fits;
  // The body is judged only once the buffer is full. A body that ends sooner is taken up by
  // OnStatus when the connection closes.
  if (m_nReplyFill < kReplyBytes) return;
  m_bReplyDone = true;
  m_Reply.Reset();
  m_Reply.Parse(reinterpret_cast<const char*>(m_ReplyBuffer.data()), m_nReplyFill);
  if (m_Reply.valid) {
    ApplyReply();
    // Only the bytes behind the reply's empty line are stream data. headerLength is 0 when there
    // is no such line, and then nothing is skipped.
    const DWORD skip = std::min(m_Reply.headerLength, m_nReplyFill);
    Split(m_ReplyBuffer.data() + skip, m_nReplyFill - skip);
  } else {
    // No reply in the body either: it is plain audio from its first byte.
    m_bHasMetadata = false;
    m_nToNextBlock = -1;
    Split(m_ReplyBuffer.data(), m_nReplyFill);
  }
  Dispatch();
  // The rest of the chunk follows the buffered start, unless that start has already ended the
  // stream.
  if (fits < length && !m_bBroken && !m_bFailed) {
    Split(data + fits, length - fits);
    Dispatch();
  }
}

void CMp3WebRadioStream::ApplyReply() {
  if (!m_Reply.valid) return;
  if (m_Reply.errorReply) {
    // Blocks further data and makes IsUsable say no. The notices become the error text and both
    // modes go to the error status.
    m_bFailed = true;
    m_strError = m_Reply.notice1 + L"\n" + m_Reply.notice2;
    SetStatus(eWebRadioError, 0);
    SetStatus(eWebRadioError, 1);
    return;
  }
  m_StationInfo.name = m_Reply.name;
  m_StationInfo.genre = m_Reply.genre;
  m_StationInfo.address = m_Reply.url;
  // The record holds bits per second and the player's copy below kilobits: a reply of 128 gives
  // 128000 here and 128 there.
  m_StationInfo.bitRate = m_Reply.bitRate * 1000u;
  m_bHasMetadata = m_Reply.metaInterval > 0;
  // Counted from the first byte behind the reply, so nothing may be passed to Split between the
  // reply and this line.
  m_nToNextBlock = m_bHasMetadata ? int64_t(m_Reply.metaInterval) : -1;
  m_StationInfo.hasMetadata = m_bHasMetadata ? TRUE : FALSE;
  m_bLengthByteExpected = false;
  m_bReadingBlock = false;
  std::fill(m_Block.begin(), m_Block.end(), 0);
  m_nBlockCollected = 0;
  WebRadioStationInfo player;
  player.bitRate = static_cast<int>(m_Reply.bitRate);
  player.text1 = m_Reply.name;
  player.text2 = m_Reply.genre;
  // Consumers get a copy, not the member itself.
  const CWebRadioStationInfo info = m_StationInfo;
  CallConsumers([&](IWebRadioStreamConsumer* c) { c->OnNewStationInfo(player); },
                [&](IWebRadioStreamDataConsumer* c) { c->OnNewStationInfoRecord(info); });
}

// Each byte is audio, a length byte or part of a block, and the members remember where a chunk
// broke off. With an interval of 16000 and chunks of 8192, the first chunk is all audio and leaves
// 7808. The second gives 7808 audio bytes, a length byte of, say, 2, a block of 32 bytes and 351
// audio bytes, which leaves 15649 to the next block.
void CMp3WebRadioStream::Split(const BYTE* p, DWORD n) {
  DWORD pos = 0;
  while (pos < n && !m_bBroken) {
    if (!m_bHasMetadata) {
      m_Audio.insert(m_Audio.end(), p + pos, p + n);
      m_nAudioBytes += n - pos;
      pos = n;
      break;
    }
    if (m_nToNextBlock > 0) {
      // Compared in 64 bits; the result is never more than what is left of the chunk, so it fits a
      // DWORD.
      const DWORD k = static_cast<DWORD>(std::min<int64_t>(m_nToNextBlock, n - pos));
      m_Audio.insert(m_Audio.end(), p + pos, p + pos + k);
      m_nAudioBytes += k;
      m_nToNextBlock -= k;
      pos += k;
      if (m_nToNextBlock == 0) {
        std::fill(m_Block.begin(), m_Block.end(), 0);
        m_nBlockCollected = 0;
        // Only noted here, as the chunk may end exactly at this point and the length byte come
        // first in the next one.
        m_bLengthByteExpected = true;
      }
    }
    if (m_bLengthByteExpected && pos < n) {
      m_nLengthByte = p[pos];
      ++pos;
      m_bLengthByteExpected = false;
      m_bReadingBlock = true;
      // The byte counts units of 16, so a block has at most 255 * 16 = 4080 bytes and fits the
      // 8192 of m_Block.
      m_nBlockLeft = DWORD(m_nLengthByte) * 16;
      // A zero length means that no block follows and the title stays; audio goes on at once for
      // another full interval.
      if (m_nBlockLeft == 0) {
        m_bReadingBlock = false;
        m_nToNextBlock = m_Reply.metaInterval;
      }
    }
    if (m_bReadingBlock && pos < n) {
      // A block may be spread over several chunks, so its bytes are gathered until none are
      // missing.
      const DWORD k = std::min(m_nBlockLeft, n - pos);
      std::memcpy(m_Block.data() + m_nBlockCollected, p + pos, k);
      pos += k;
      m_nBlockCollected += k;
      m_nBlockLeft -= k;
      if (m_nBlockLeft == 0) {
        m_nToNextBlock = m_Reply.metaInterval;
        m_bReadingBlock = false;
        // The audio before the block goes out first, so that every title is
        // heard at the byte where it begins, however many blocks a chunk has.
        if (ParseBlock()) Dispatch();
      }
    }
  }
}

bool CMp3WebRadioStream::ParseBlock() {
  // The length is bounded because a block filled to its last byte has no closing zero.
  const size_t length = strnlen(m_Block.data(), m_nBlockCollected);
  // The text is padded with zeros to the block's end: any other byte behind
  // it is audio read as a block (the length byte lied).
  const bool padded = std::all_of(m_Block.begin() + length, m_Block.begin() + m_nBlockCollected,
                                  [](char c) { return c == 0; });
  // A block of zeros alone is legal and carries no news.
  if (length == 0 && padded) return false;
  if (!padded || !IsMetadataText(m_Block.data(), length)) {
    Fail(kBadMetadata);
    return false;
  }
  m_bNewTitle = true;
  const std::string text(m_Block.data(), length);
  size_t start = 0;
  // At the last piece `end` is the text's size, so `start` moves one past it and ends the loop.
  // The empty piece behind a closing ';' is skipped below.
  while (start <= text.size()) {
    size_t end = text.find(';', start);
    if (end == std::string::npos) end = text.size();
    const std::wstring piece = AnsiToWide(std::string_view(text).substr(start, end - start));
    start = end + 1;
    const size_t key = piece.find(L"StreamTitle=");
    if (piece.empty() || key == std::wstring::npos) continue;
    // 12 is the length of "StreamTitle=", so this is where the value starts, with its quote if it
    // has one.
    const size_t value = key + 12;
    const size_t dash = piece.find(L'-', value);
    // The first hyphen parts author and title: 'Band - Song' is cut into "'Band " and "- Song'",
    // which Trim turns into "Band" and "Song". A value that starts with the hyphen has no author
    // part and becomes the title as a whole.
    if (dash != std::wstring::npos && dash != value) {
      m_MetaInfo.author = Trim(piece.substr(value, dash - value));
      m_MetaInfo.title = Trim(piece.substr(dash));
    } else {
      m_MetaInfo.title = Trim(value < piece.size() ? piece.substr(value) : std::wstring());
      // Without this the author of the previous title would stay beside the new one.
      m_MetaInfo.author.clear();
    }
    m_MetaInfo.bitRate = m_StationInfo.bitRate;
    m_MetaInfo.genre = m_StationInfo.genre;
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    // The local calendar year, as tm_year counts from 1900; -1 when the time cannot be converted.
    m_MetaInfo.year = localtime_r(&now, &local) != nullptr ? local.tm_year + 1900 : -1;
    m_MetaInfo.album = L"Webradio - " + m_MetaInfo.author;
    // Metadata bytes are not counted, so this is a place in the pure audio: with an interval of
    // 16000, the second block gives 32000.
    m_MetaInfo.streamPosition = m_nAudioBytes;
  }
  return true;
}

void CMp3WebRadioStream::Dispatch() {
  // Audio goes before the title. Split calls this right behind a block, when m_Audio ends exactly
  // where the new title begins.
  if (!m_Audio.empty()) {
    std::vector<BYTE> buffer;
    // The member is emptied before any consumer runs, so these bytes cannot be handed out twice.
    buffer.swap(m_Audio);
    m_Audio.reserve(kReceiveBytes);
    Decode(buffer.data(), static_cast<DWORD>(buffer.size()));
    const DWORD size = static_cast<DWORD>(buffer.size());
    CallConsumers([](IWebRadioStreamConsumer*) {},
                  [&](IWebRadioStreamDataConsumer* c) { c->OnRawDataReceived(1, buffer.data(), size); });
  }
  if (m_bNewTitle) {
    const CWebRadioMetaInfo info = m_MetaInfo;
    // Shown as "author - title", or as the title alone when there is no author.
    const std::wstring text = info.author.empty() ? info.title : info.author + L" - " + info.title;
    CallConsumers([&](IWebRadioStreamConsumer* c) { c->OnNewMetaInfo(text); },
                  [&](IWebRadioStreamDataConsumer* c) { c->OnNewMetaInfoRecord(info); });
    // The time shifts mark a change where the title's sound begins.
    SetTimeShiftMetaInfo(&info);
  }
}

void CMp3WebRadioStream::Decode(const BYTE* data, DWORD length) {
  if (m_pDecoder == nullptr || length == 0) return;
  // The chunk is put behind what the decoder did not take last time, because frames do not end
  // where chunks do.
  m_DecodeQueue.insert(m_DecodeQueue.end(), data, data + length);
  size_t taken = 0;
  for (;;) {
    const DWORD written =
        m_pDecoder->Write(m_DecodeQueue.data() + taken, static_cast<DWORD>(m_DecodeQueue.size() - taken));
    // Counts the bytes taken so far; they are cut from the queue once, after the loop.
    taken += written;
    bool decoded = false;
    // Takes out every frame the decoder has ready before more is written to it.
    for (;;) {
      DWORD out = 0;
      if (m_pDecoder->Decode(m_Pcm.data(), static_cast<DWORD>(m_Pcm.size()), &out) != kMp3FHOk) break;
      decoded = true;
      // The format is known only once a frame has been decoded. It is stored before that frame's
      // samples go out.
      if (m_bFirstFrame) {
        m_bFirstFrame = false;
        WAVEFORMATEX format{};
        if (m_pDecoder->GetFormat(&format)) {
          m_AudioFormat = format;
          // The size of a WAVEFORMATEX without extra bytes.
          m_nAudioFormatSize = 18;
          m_StationInfo.channels = format.nChannels;
          m_StationInfo.sampleRate = format.nSamplesPerSec;
        }
      }
      if (out > 0) {
        // `out` is in bytes; GetDecodedPosition turns the sum into samples.
        m_nDecodedBytes += out;
        const BYTE* pcm = reinterpret_cast<const BYTE*>(m_Pcm.data());
        CallConsumers([&](IWebRadioStreamConsumer* c) { c->OnSamplesReceived(1, pcm, out); },
                      [](IWebRadioStreamDataConsumer*) {});
      }
    }
    // Ends when all is taken, or when a round neither took a byte nor decoded a frame; without
    // that second test a decoder that takes nothing would be asked for ever.
    if (taken == m_DecodeQueue.size() || (written == 0 && !decoded)) break;
  }
  m_DecodeQueue.erase(m_DecodeQueue.begin(), m_DecodeQueue.begin() + static_cast<std::ptrdiff_t>(taken));
  // Bytes the decoder cannot take (it is stuck on something that is no
  // MP3) are not kept beyond one queue's worth.
  if (m_DecodeQueue.size() > kQueueBytes) {
    m_DecodeQueue.clear();
    // The decoder starts afresh too, as the bytes that would have continued its state are gone.
    m_pDecoder->Reset();
  }
}

void CMp3WebRadioStream::OnStatus(DWORD status) {
  if (status == INTERNET_STATUS_CONNECTION_CLOSED || status == INTERNET_STATUS_HANDLE_CLOSING) {
    std::unique_lock<std::recursive_timed_mutex> lock(m_StreamLock, std::defer_lock);
    // If the lock is not free in time the stream's own state is left alone, but the consumers
    // below still hear the status.
    if (lock.try_lock_for(kDataWait) && !m_bDataSuspended) {
      if (status == INTERNET_STATUS_CONNECTION_CLOSED && !m_bBroken && !m_bFailed) {
        // The connection ended where a block was due or under way, so it is reported as an error
        // instead of a normal end.
        if (m_bReadingBlock || m_bLengthByteExpected) {
          Fail(kCutInBlock);
        } else {
          // A body shorter than the reply buffer is audio all the same.
          if (!m_bReplyDone && m_nReplyFill > 0) {
            m_bReplyDone = true;
            m_bHasMetadata = false;
            Split(m_ReplyBuffer.data(), m_nReplyFill);
            Dispatch();
          }
          // AskContinue refuses new reads from now on, while OnDataReceived still accepts the
          // bytes of a read already in progress.
          m_bClosed = true;  // nothing more comes on this connection
          SetStatus(eWebRadioEmpty, 0);
          SetStatus(eWebRadioEmpty, 1);
        }
      }
    }
  }
  if (m_bDataSuspended) return;
  // The stream lock taken above has been released by now; only the list's own lock is held during
  // these calls.
  std::lock_guard<std::recursive_mutex> lock(m_StreamConsumerLock);
  for (size_t i = 0; i < m_StreamConsumers.size(); ++i) m_StreamConsumers[i]->OnStatus(status);
}

void CMp3WebRadioStream::AskContinue(bool& go) {
  // Somebody has already said no, and this method must not turn that back into a yes.
  if (!go) return;
  if (m_bDataSuspended) {
    go = false;
    return;
  }
  std::unique_lock<std::recursive_timed_mutex> lock(m_StreamLock, std::defer_lock);
  if (!lock.try_lock_for(kAskWait)) {
    // A no for this pass only: the session's thread asks again at its next poll, about 100 ms
    // later.
    go = false;
    return;
  }
  if (m_bBroken || m_bFailed || m_bClosed) {
    go = false;
    return;
  }
  std::lock_guard<std::recursive_mutex> consumers(m_StreamConsumerLock);
  for (size_t i = 0; i < m_StreamConsumers.size(); ++i) m_StreamConsumers[i]->AskContinue(go);
}
