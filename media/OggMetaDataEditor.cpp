#include "media/OggMetaDataEditor.h"

#include <cstdio>
#include <cstring>
#include <cwchar>
#include <deque>
#include <memory>

#include "media/detail/TagFileIo.h"
#include "platform/codecs/Codecs.h"
#include "platform/win32/base/Text.h"
#include "platform/win32/files/FileSystem.h"

namespace codecs = sonvera::codecs;

using media_detail::CTagFile;

namespace {

constexpr size_t kChunk = 4096;
// Track numbers below this fit the record's 16-bit field.
constexpr long kTrackLimit = 0x7FFF;

const char* const kOwnedFields[] = {"TITLE", "ARTIST", "ALBUM", "TRACKNUMBER", "DATE", "DESCRIPTION", "GENRE"};

bool IsOwned(const std::string& comment) {
  size_t eq = comment.find('=');
  std::string name = comment.substr(0, eq);
  for (const char* owned : kOwnedFields) {
    if (name.size() != std::strlen(owned)) continue;
    bool same = true;
    for (size_t i = 0; i < name.size() && same; ++i) {
      char c = name[i];
      if (c >= 'a' && c <= 'z') c = char(c - 32);
      same = c == owned[i];
    }
    if (same) return true;
  }
  return false;
}

using Buffer = std::vector<unsigned char>;

// The editing state of one call.
struct EditState {
  COggMetaDataEditor::ReadFunction read = nullptr;
  void* input = nullptr;
  COggMetaDataEditor::WriteFunction write = nullptr;
  void* output = nullptr;
  ogg_sync_state sync{};
  ogg_stream_state stream{};
  bool streamInit = false;
  int serial = 0;
  vorbis_info info{};
  vorbis_comment comment{};
  bool vorbisInit = false;
  std::vector<int> serials;
  Buffer identification, setup;
  std::string vendor;
  long previousBlock = 0;
  std::deque<Buffer> pending;  // foreign pages waiting for their place
  bool eos = false;
  bool extraPages = false;
  Buffer endingCopy;
  const char* error = nullptr;
  // Reading tags only: the setup packet (the codebooks) is taken as it
  // stands, not decoded; decoding it costs more than the rest of the read.
  bool tagsOnly = false;

  EditState() { codecs::OggVorbis().ogg_sync_init(&sync); }
  ~EditState() {
    if (streamInit) codecs::OggVorbis().ogg_stream_clear(&stream);
    if (vorbisInit) {
      codecs::OggVorbis().vorbis_comment_clear(&comment);
      codecs::OggVorbis().vorbis_info_clear(&info);
    }
    codecs::OggVorbis().ogg_sync_clear(&sync);
  }

  // Bytes read into the sync buffer (0 at the end of the input).
  long ReadChunk() {
    char* buffer = codecs::OggVorbis().ogg_sync_buffer(&sync, long(kChunk));
    if (buffer == nullptr) return 0;
    size_t got = read(buffer, 1, kChunk, input);
    if (got > kChunk) got = 0;
    codecs::OggVorbis().ogg_sync_wrote(&sync, long(got));
    return long(got);
  }
  // The next page; false at the end of the input. Sync errors are skipped.
  bool NextPage(ogg_page& page) {
    for (;;) {
      int result = codecs::OggVorbis().ogg_sync_pageout(&sync, &page);
      if (result == 1) return true;
      if (result < 0) continue;
      if (ReadChunk() == 0) return false;
    }
  }
  bool IsRegistered(int s) const {
    for (int known : serials)
      if (known == s) return true;
    return false;
  }
  static void Append(Buffer& buffer, const ogg_page& page) {
    buffer.insert(buffer.end(), page.header, page.header + page.header_len);
    buffer.insert(buffer.end(), page.body, page.body + page.body_len);
  }
  bool WriteBytes(const unsigned char* bytes, size_t count) {
    if (count == 0) return true;
    return write(bytes, 1, count, output) == count;
  }
  bool WritePage(const ogg_page& page) {
    return WriteBytes(page.header, size_t(page.header_len)) && WriteBytes(page.body, size_t(page.body_len));
  }
  bool WriteOldestPending() {
    if (pending.empty()) return true;
    Buffer oldest = std::move(pending.front());
    pending.pop_front();
    return WriteBytes(oldest.data(), oldest.size());
  }
  bool WriteAllPending() {
    while (!pending.empty())
      if (!WriteOldestPending()) return false;
    return true;
  }
};

int Fail(EditState& state, const char* message) {
  state.error = message;
  return -1;
}

// The beginning-of-stream pages: the first Vorbis stream is chosen and its
// identification header read; the pages of other streams are queued.
// `page` is the first page of the file and then the first page behind them.
int ChooseVorbisStream(EditState& state, ogg_page& page) {
  state.pending.emplace_back();

  bool chosen = false;
  while (codecs::OggVorbis().ogg_page_bos(&page)) {
    int serial = codecs::OggVorbis().ogg_page_serialno(&page);
    bool isVorbis = false;
    {
      ogg_stream_state test;
      if (codecs::OggVorbis().ogg_stream_init(&test, serial) != 0)
        return Fail(state, "Error reading first page of Ogg bitstream.");
      ogg_packet packet;
      if (codecs::OggVorbis().ogg_stream_pagein(&test, &page) < 0) {
        codecs::OggVorbis().ogg_stream_clear(&test);
        return Fail(state, "Error reading first page of Ogg bitstream.");
      }
      int got = codecs::OggVorbis().ogg_stream_packetout(&test, &packet);
      if (got != 1) {
        codecs::OggVorbis().ogg_stream_clear(&test);
        return Fail(state, "Error reading initial header packet.");
      }
      isVorbis = codecs::OggVorbis().vorbis_synthesis_idheader(&packet) == 1;
      codecs::OggVorbis().ogg_stream_clear(&test);
    }
    if (isVorbis && !chosen) {
      chosen = true;
      state.pending.emplace_back();
      state.serial = serial;
      state.serials.push_back(serial);
      codecs::OggVorbis().ogg_stream_init(&state.stream, serial);
      state.streamInit = true;
      codecs::OggVorbis().vorbis_info_init(&state.info);
      codecs::OggVorbis().vorbis_comment_init(&state.comment);
      state.vorbisInit = true;
      ogg_packet packet;
      if (codecs::OggVorbis().ogg_stream_pagein(&state.stream, &page) < 0 ||
          codecs::OggVorbis().ogg_stream_packetout(&state.stream, &packet) != 1)
        return Fail(state, "Error reading initial header packet.");
      if (codecs::OggVorbis().vorbis_synthesis_headerin(&state.info, &state.comment, &packet) < 0)
        return Fail(state, "Ogg bitstream does not contain vorbis data.");
      state.identification.assign(packet.packet, packet.packet + packet.bytes);
    } else {
      if (!state.IsRegistered(serial)) state.serials.push_back(serial);
      EditState::Append(state.pending.back(), page);
    }
    if (!state.NextPage(page)) return Fail(state, "EOF before recognised stream.");
  }
  if (!chosen) return Fail(state, "Ogg bitstream does not contain a supported data-type.");

  return 0;
}

// The comment and setup headers of the chosen stream, from `page` on.
int ReadSecondaryHeaders(EditState& state, ogg_page& page) {
  // The comment and setup packets; a page of the chosen stream queues a new
  // buffer, a foreign page joins the last one.
  int headers = 0;
  for (;;) {
    if (codecs::OggVorbis().ogg_page_serialno(&page) == state.serial) {
      state.pending.emplace_back();
      if (codecs::OggVorbis().ogg_stream_pagein(&state.stream, &page) < 0)
        return Fail(state, "Corrupt secondary header.");
      while (headers < 2) {
        ogg_packet packet;
        int got = codecs::OggVorbis().ogg_stream_packetout(&state.stream, &packet);
        if (got == 0) break;
        if (got < 0) return Fail(state, "Corrupt secondary header.");
        if (headers == 1 && state.tagsOnly) {
          // The setup packet's own check without its codebooks: type 5 and
          // the codec's name.
          if (packet.bytes < 7 || packet.packet[0] != 5 || std::memcmp(packet.packet + 1, "vorbis", 6) != 0)
            return Fail(state, "Corrupt secondary header.");
        } else if (codecs::OggVorbis().vorbis_synthesis_headerin(&state.info, &state.comment, &packet) < 0) {
          return Fail(state, "Corrupt secondary header.");
        }
        if (headers == 1 && !state.tagsOnly) state.setup.assign(packet.packet, packet.packet + packet.bytes);
        ++headers;
      }
    } else {
      EditState::Append(state.pending.back(), page);
    }
    if (headers == 2) break;
    if (!state.NextPage(page)) return Fail(state, "EOF before end of vorbis headers.");
  }
  return 0;
}

int OpenInput(EditState& state) {
  ogg_page page;
  // The first page must come within ten chunks after the first.
  int chunks = 0;
  long last = 0;
  for (;;) {
    if (codecs::OggVorbis().ogg_sync_pageout(&state.sync, &page) == 1) break;
    if (chunks > 10) return Fail(state, last == long(kChunk) ? "Input is not an Ogg bitstream." : "Input truncated or empty.");
    last = state.ReadChunk();
    ++chunks;
    if (last == 0 && chunks > 1) return Fail(state, "Input truncated or empty.");
  }
  if (ChooseVorbisStream(state, page) != 0 || ReadSecondaryHeaders(state, page) != 0) return -1;
  state.vendor = state.comment.vendor != nullptr ? state.comment.vendor : "";
  return 0;
}

Buffer BuildCommentPacket(const std::string& vendor, const std::vector<std::string>& comments) {
  oggpack_buffer bits;
  codecs::OggVorbis().oggpack_writeinit(&bits);
  codecs::OggVorbis().oggpack_write(&bits, 3, 8);
  for (const char* c = "vorbis"; *c; ++c) codecs::OggVorbis().oggpack_write(&bits, BYTE(*c), 8);
  codecs::OggVorbis().oggpack_write(&bits, (unsigned long)vendor.size(), 32);
  for (char c : vendor) codecs::OggVorbis().oggpack_write(&bits, BYTE(c), 8);
  codecs::OggVorbis().oggpack_write(&bits, (unsigned long)comments.size(), 32);
  for (const std::string& comment : comments) {
    codecs::OggVorbis().oggpack_write(&bits, (unsigned long)comment.size(), 32);
    for (char c : comment) codecs::OggVorbis().oggpack_write(&bits, BYTE(c), 8);
  }
  codecs::OggVorbis().oggpack_write(&bits, 1, 1);  // framing bit
  Buffer packet(codecs::OggVorbis().oggpack_get_buffer(&bits),
                codecs::OggVorbis().oggpack_get_buffer(&bits) + codecs::OggVorbis().oggpack_bytes(&bits));
  codecs::OggVorbis().oggpack_writeclear(&bits);
  return packet;
}

// The next audio packet of the chosen stream; false when the stream ended,
// the input ended, or a page of an unknown stream was met.
bool FetchPacket(EditState& state, ogg_packet& packet) {
  for (;;) {
    int got = codecs::OggVorbis().ogg_stream_packetout(&state.stream, &packet);
    if (got == 1) return true;
    if (got < 0) continue;  // a gap: take what follows
    if (state.eos) return false;
    ogg_page page;
    if (!state.NextPage(page)) return false;
    int serial = codecs::OggVorbis().ogg_page_serialno(&page);
    if (serial == state.serial) {
      state.pending.emplace_back();
      if (codecs::OggVorbis().ogg_page_eos(&page)) state.eos = true;
      codecs::OggVorbis().ogg_stream_pagein(&state.stream, &page);
    } else if (state.IsRegistered(serial)) {
      EditState::Append(state.pending.back(), page);
    } else {
      state.extraPages = true;
      state.endingCopy.clear();
      EditState::Append(state.endingCopy, page);
      return false;
    }
  }
}

const char* const kWriteError = "Error writing stream to output. Output stream may be corrupted or truncated.";

// The three header packets with the new comment packet, on pages of their
// own, then the foreign pages that came with them.
bool WriteHeaders(EditState& state, ogg_stream_state& out, const std::vector<std::string>& comments) {
  Buffer commentPacket = BuildCommentPacket(state.vendor, comments);
  ogg_packet header{};
  header.packet = state.identification.data();
  header.bytes = long(state.identification.size());
  header.b_o_s = 1;
  header.granulepos = 0;
  header.packetno = 0;
  codecs::OggVorbis().ogg_stream_packetin(&out, &header);
  ogg_packet second{};
  second.packet = commentPacket.data();
  second.bytes = long(commentPacket.size());
  second.packetno = 1;
  codecs::OggVorbis().ogg_stream_packetin(&out, &second);
  ogg_packet third{};
  third.packet = state.setup.data();
  third.bytes = long(state.setup.size());
  third.packetno = 2;
  codecs::OggVorbis().ogg_stream_packetin(&out, &third);

  ogg_page page;
  while (codecs::OggVorbis().ogg_stream_flush(&out, &page)) {
    if (!state.WriteOldestPending() || !state.WritePage(page)) return false;
  }
  if (!state.WriteAllPending()) return false;
  state.pending.emplace_back();
  return true;
}

// The audio packets of the chosen stream, re-paginated with their granule
// positions, the stream's end-of-stream page, and the pages of other
// streams in their places.
bool WriteAudio(EditState& state, ogg_stream_state& out) {
  ogg_page page;
  ogg_int64_t granule = 0;
  bool needFlush = false, needOut = false;
  ogg_packet packet;
  while (FetchPacket(state, packet)) {
    long block = codecs::OggVorbis().vorbis_packet_blocksize(&state.info, &packet);
    if (block < 0) continue;  // not an audio packet
    if (state.previousBlock != 0) granule += (state.previousBlock + block) / 4;
    state.previousBlock = block;
    if (needFlush) {
      if (codecs::OggVorbis().ogg_stream_flush(&out, &page) && (!state.WriteOldestPending() || !state.WritePage(page)))
        return false;
    } else if (needOut) {
      if (codecs::OggVorbis().ogg_stream_pageout(&out, &page) &&
          (!state.WriteOldestPending() || !state.WritePage(page)))
        return false;
    }
    needFlush = needOut = false;
    if (packet.granulepos == -1) {
      packet.granulepos = granule;
      codecs::OggVorbis().ogg_stream_packetin(&out, &packet);
    } else if (granule > packet.granulepos) {
      // The last packet of a stream carries the shorter end.
      granule = packet.granulepos;
      codecs::OggVorbis().ogg_stream_packetin(&out, &packet);
      needFlush = true;
    } else {
      codecs::OggVorbis().ogg_stream_packetin(&out, &packet);
      needOut = true;
    }
  }
  // Even when the input ended without one, the stream ends with an
  // end-of-stream page.
  out.e_o_s = 1;
  while (codecs::OggVorbis().ogg_stream_flush(&out, &page)) {
    if (!state.WriteOldestPending() || !state.WritePage(page)) return false;
  }
  if (!state.WriteAllPending()) return false;
  return !state.extraPages || state.WriteBytes(state.endingCopy.data(), state.endingCopy.size());
}

// Everything behind the stream's end, copied page by page.
bool CopyBehindTheStream(EditState& state) {
  ogg_page page;
  state.eos = false;
  for (;;) {
    int result = codecs::OggVorbis().ogg_sync_pageout(&state.sync, &page);
    if (result < 0) {
      state.error = "Corrupt or missing data, continuing...";
      continue;
    }
    if (result == 1) {
      if (!state.WritePage(page)) return false;
      continue;
    }
    if (state.ReadChunk() == 0) {
      state.eos = true;
      return true;
    }
  }
}

int WriteOutput(EditState& state, const std::vector<std::string>& comments) {
  ogg_stream_state out;
  codecs::OggVorbis().ogg_stream_init(&out, state.serial);
  struct Clear {
    ogg_stream_state* s;
    ~Clear() { codecs::OggVorbis().ogg_stream_clear(s); }
  } clear{&out};
  if (!WriteHeaders(state, out, comments) || !WriteAudio(state, out) || !CopyBehindTheStream(state))
    return Fail(state, kWriteError);
  return 0;
}

std::vector<std::string> ExistingComments(const vorbis_comment& comment) {
  std::vector<std::string> out;
  for (int i = 0; i < comment.comments; ++i) {
    if (comment.user_comments[i] == nullptr) continue;
    out.emplace_back(comment.user_comments[i], size_t(comment.comment_lengths[i]));
  }
  return out;
}

}  // namespace

void COggMetaDataEditor::AddTag(vorbis_comment* comment, const char* name, LPCWSTR text) {
  if (comment == nullptr || name == nullptr || text == nullptr) return;
  if (codecs::LoadOggVorbis() == nullptr) return;
  std::string utf8 = sonvera::win32::WideToUtf8(text);
  codecs::OggVorbis().vorbis_comment_add_tag(comment, name, utf8.c_str());
}

std::vector<std::string> COggMetaDataEditor::BuildComments(const CTagValues& values,
                                                           const std::vector<std::string>& existing) {
  std::vector<std::string> comments;
  auto add = [&](const char* name, const std::wstring& text) {
    comments.push_back(std::string(name) + "=" + sonvera::win32::WideToUtf8(text));
  };
  if (values.hasTitle) add("TITLE", values.title);
  if (values.hasArtist) add("ARTIST", values.artist);
  if (values.hasAlbum) add("ALBUM", values.album);
  if (values.hasTrack) add("TRACKNUMBER", std::to_wstring(int(values.track)));
  if (values.HasCompleteDate()) add("DATE", std::to_wstring(int(values.year)));
  if (values.hasComment) add("DESCRIPTION", values.comment);
  if (values.hasGenre) add("GENRE", values.genre);
  for (const std::string& comment : existing) {
    if (!IsOwned(comment)) comments.push_back(comment);
  }
  return comments;
}

namespace {
size_t ReadFromFile(void* buffer, size_t size, size_t count, void* file) {
  return static_cast<CTagFile*>(file)->Read(buffer, DWORD(size * count)) / (size ? size : 1);
}
size_t ReadFromCache(void* buffer, size_t size, size_t count, void* cache) {
  return static_cast<media_detail::CTagReadCache*>(cache)->Read(buffer, DWORD(size * count)) / (size ? size : 1);
}

// The granule position of the last page of the stream in the file's last
// bytes (16 KiB first; a page is at most 65 307 bytes, so the search grows
// to 256 KiB); -1 when none is found.
LONGLONG LastGranule(media_detail::CTagReadCache& cache, int serial) {
  const LONGLONG size = cache.Size();
  if (size < 27) return -1;
  for (LONGLONG span = 0x4000; ; span *= 4) {
    if (span > size) span = size;
    const BYTE* tail = cache.View(size - span, DWORD(span));
    if (tail == nullptr) return -1;
    for (LONGLONG at = span - 27; at >= 0; --at) {
      const BYTE* p = tail + at;
      if (p[0] != 'O' || p[1] != 'g' || p[2] != 'g' || p[3] != 'S' || p[4] != 0) continue;
      LONGLONG granule = 0;
      for (int i = 7; i >= 0; --i) granule = (granule << 8) | p[6 + i];
      int pageSerial = int(DWORD(p[14]) | DWORD(p[15]) << 8 | DWORD(p[16]) << 16 | DWORD(p[17]) << 24);
      if (pageSerial == serial && granule >= 0) return granule;
    }
    if (span >= size || span >= 0x40000) return -1;
  }
}
size_t WriteToFile(const void* buffer, size_t size, size_t count, void* file) {
  return static_cast<CTagFile*>(file)->Write(buffer, DWORD(size * count)) / (size ? size : 1);
}
}  // namespace

bool COggMetaDataEditor::Rewrite(ReadFunction read, void* input, WriteFunction write, void* output,
                                 const CTagValues& values, std::string* error) {
  if (read == nullptr || write == nullptr) return false;
  // Without libogg and libvorbis no Ogg file can be read or written.
  if (codecs::LoadOggVorbis() == nullptr) {
    if (error != nullptr) *error = "The Ogg Vorbis libraries are missing.";
    return false;
  }
  auto state = std::make_unique<EditState>();
  state->read = read;
  state->input = input;
  state->write = write;
  state->output = output;
  bool ok = OpenInput(*state) == 0;
  if (ok) ok = WriteOutput(*state, BuildComments(values, ExistingComments(state->comment))) >= 0;
  if (error != nullptr) *error = !ok && state->error != nullptr ? state->error : "";
  return ok;
}

bool COggMetaDataEditor::Write(LPCWSTR path, const CTagValues& values) {
  m_strLastError.clear();
  if (path == nullptr || *path == 0) return false;
  const std::wstring target = path;
  CTagFile input;
  if (!input.Open(target, CTagFile::eRead)) {
    m_strLastError = "Input file cannot be opened.";
    return false;
  }
  // The new file gets a fresh name beside the old one, so that no existing
  // file is ever overwritten by it.
  std::wstring temp;
  if (!media_detail::MakeSiblingTempPath(target, temp)) {
    m_strLastError = "Output file cannot be created.";
    return false;
  }
  CTagFile output;
  bool ok = output.Open(temp, CTagFile::eCreate) &&
            Rewrite(&ReadFromFile, &input, &WriteToFile, &output, values, &m_strLastError) && output.Flush();
  output.Close();
  input.Close();
  if (!ok) {
    DeleteFileW(temp.c_str());
    return false;
  }
  if (!media_detail::ReplaceWithTemp(temp, target)) {
    m_strLastError = "Output file cannot replace the input.";
    return false;
  }
  return true;
}

bool COggMetaDataEditor::ReadComments(LPCWSTR path, std::vector<std::string>& comments, std::string* vendor,
                                      std::string* error, LONGLONG* playLength) {
  comments.clear();
  if (path == nullptr) return false;
  if (codecs::LoadOggVorbis() == nullptr) {
    if (error != nullptr) *error = "The Ogg Vorbis libraries are missing.";
    return false;
  }
  CTagFile input;
  if (!input.Open(path, CTagFile::eRead)) {
    if (error != nullptr) *error = "Input file cannot be opened.";
    return false;
  }
  // The headers come from the file's first block, the length from its
  // last bytes: two reads for the usual file.
  media_detail::CTagReadCache cache(input, 0);
  auto state = std::make_unique<EditState>();
  state->read = &ReadFromCache;
  state->input = &cache;
  state->tagsOnly = true;
  if (OpenInput(*state) != 0) {
    if (error != nullptr) *error = state->error != nullptr ? state->error : "";
    return false;
  }
  comments = ExistingComments(state->comment);
  if (vendor != nullptr) *vendor = state->vendor;
  if (playLength != nullptr) {
    *playLength = -1;
    const LONGLONG granule = state->info.rate > 0 ? LastGranule(cache, state->serial) : -1;
    if (granule >= 0 && granule < (LONGLONG(1) << 50)) {
      // A low rate makes many seconds of a large granule: more than 100-ns
      // units hold gives no length.
      const LONGLONG rate = state->info.rate;
      const LONGLONG seconds = granule / rate;
      if (seconds < 0x7FFFFFFFFFFFFFFFLL / 10000000 - 1)
        *playLength = seconds * 10000000 + granule % rate * 10000000 / rate;
    }
  }
  return true;
}

bool ReadOggTags(LPCWSTR path, CTagValues& values) {
  std::vector<std::string> comments;
  LONGLONG length = -1;
  if (!COggMetaDataEditor::ReadComments(path, comments, nullptr, nullptr, &length)) return false;
  if (length >= 0) {
    values.hasLength = true;
    values.length = length;
  }
  for (const std::string& comment : comments) {
    size_t eq = comment.find('=');
    if (eq == std::string::npos) continue;
    std::string name = comment.substr(0, eq);
    for (char& c : name) c = char(c >= 'a' && c <= 'z' ? c - 32 : c);
    std::wstring value = sonvera::win32::Utf8ToWide(comment.substr(eq + 1));
    if (name == "TITLE") values.SetTitle(value);
    else if (name == "ARTIST") values.SetArtist(value);
    else if (name == "ALBUM") values.SetAlbum(value);
    else if (name == "DESCRIPTION") values.SetComment(value);
    else if (name == "GENRE") values.SetGenre(value);
    else if (name == "TRACKNUMBER") {
      // A number the record cannot hold is not taken (it came back
      // negative when cut to 16 bits).
      long track = std::wcstol(value.c_str(), nullptr, 10);
      if (track >= 0 && track < kTrackLimit) values.SetTrack(SHORT(track));
    }
    else if (name == "DATE") {
      long year = std::wcstol(value.c_str(), nullptr, 10);
      if (year > 0 && year <= 9999) values.SetYear(WORD(year));
    }
  }
  return true;
}
