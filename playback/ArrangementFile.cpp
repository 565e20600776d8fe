/*
 * Loads and saves a deck's arrangement as a RIFF file: a MAKE form holding a STUP list whose
 * chunks are mostly raw blocks of the CSetupInfo record. Reading goes from LoadArrangement through
 * ReadArrangementForm to ReadList, which hands each chunk to a small reader by its id; WriteFile
 * and WriteAll produce the same structure. Track chunks carry no usable position of their own:
 * they belong to the SPLT chunk before them, so chunk order is part of the format. After the read,
 * LoadArrangement resolves the tracks' file paths and settles length, marks and title, steps that
 * depend on the record already being filled.
 */
#include "playback/ArrangementFile.h"

#include <algorithm>
#include <cstring>
#include <cwchar>
#include <string>
#include <vector>

#include "conversion/RiffHelpers.h"
#include "media/FileInfo.h"
#include "media/FileInfoLibrary.h"
#include "media/detail/OrvelFM.h"
#include "platform/win32/dialogs/Dialogs.h"
#include "platform/win32/files/FileSystem.h"
#include "playback/AudioBuffer.h"
#include "playback/EngineFormat.h"
#include "playback/JorvoSetup.h"
#include "playback/MidiSong.h"
#include "playback/SetupInfo.h"
#include "video/VideoTrackParams.h"

namespace arrangement {
namespace {

// MAKE is the form type and STUP the list type inside it; the others are ids of chunks in that
// list. TRCK and MTRK are two layouts of one MIDI table entry. AVII and TRCK are read, but
// WriteAll doesn't write them.
const FOURCC kMake = mmioFOURCC('M', 'A', 'K', 'E');
const FOURCC kStup = mmioFOURCC('S', 'T', 'U', 'P');
const FOURCC kSplt = mmioFOURCC('S', 'P', 'L', 'T');
const FOURCC kFmfi = mmioFOURCC('F', 'M', 'F', 'I');
const FOURCC kAvif = mmioFOURCC('A', 'V', 'I', 'F');
const FOURCC kAvii = mmioFOURCC('A', 'V', 'I', 'I');
const FOURCC kWavi = mmioFOURCC('W', 'A', 'V', 'I');
const FOURCC kStnf = mmioFOURCC('S', 'T', 'N', 'F');
const FOURCC kStfi = mmioFOURCC('S', 'T', 'F', 'I');
const FOURCC kMksg = mmioFOURCC('M', 'K', 'S', 'G');
const FOURCC kMkbu = mmioFOURCC('M', 'K', 'B', 'U');
const FOURCC kTrck = mmioFOURCC('T', 'R', 'C', 'K');
const FOURCC kMtrk = mmioFOURCC('M', 'T', 'R', 'K');

// Shared by the whole program; null means that ShowMessage uses a message box.
MessageHandler g_handler = nullptr;

// File record text fields: (offset of the last byte) of the ten fields a
// writer may have left unterminated.
const int kRecordTextEnds[] = {259, 519, 551, 579, 843, 878, 909, 940, 945, 976};

// Copies through memcpy because record fields are reached by byte offset and need not be aligned
// for T. The bytes are taken in the machine's own order.
template <class T> T GetAt(const uint8_t* p) {
  T v{};
  std::memcpy(&v, p, sizeof v);
  return v;
}
template <class T> void PutAt(uint8_t* p, T v) { std::memcpy(p, &v, sizeof v); }

void TerminateRecordTexts(uint8_t* record) {
  // Overwrites the last byte of each field, so a text that fills its field loses its last
  // character: the field at 260 with 260 bytes ends at 519.
  for (int end : kRecordTextEnds) record[end] = 0;
}

// A 64-bit length of 0 with a 32-bit one at 1,268 takes that one (the
// smallest length too when it is 0 or larger).
void TakeOldLength(uint8_t* record) {
  // With a 64-bit length of 0 and an old one of 44,100, the length becomes 44,100. A smallest
  // length of 0 or 50,000 becomes 44,100 as well, while one of 1,000 stays.
  const int64_t length = GetAt<int64_t>(record + 1320);
  const uint32_t old = GetAt<uint32_t>(record + 1268);
  if (length != 0 || old == 0) return;
  PutAt<int64_t>(record + 1320, int64_t(old));
  const int64_t smallest = GetAt<int64_t>(record + 1312);
  if (smallest == 0 || smallest > int64_t(old)) PutAt<int64_t>(record + 1312, int64_t(old));
}

// Reads min(chunk size, max) bytes to `dest`; false when fewer came.
bool ReadUpTo(HMMIO h, const MMCKINFO& chunk, void* dest, LONG max) {
  // The smaller of the two sizes protects `dest` from a longer chunk. A shorter chunk is no error:
  // the bytes of `dest` beyond it keep their values, so callers preset what must not be stale. An
  // empty chunk succeeds without reading.
  const LONG want = LONG(std::min<DWORD>(chunk.cksize, DWORD(max)));
  if (want <= 0) return true;
  return mmioRead(h, static_cast<HPSTR>(dest), want) == want;
}

// Loads one track's block straight into the record, then cuts its texts and replaces what was
// valid only in the writing process.
bool ReadSplit(HMMIO h, const MMCKINFO& chunk, CSetupInfo& c, int track, int deck) {
  uint8_t* t = c.Record() + CSetupInfo::TrackOffset(track, 0);
  // Set before the read, so a chunk too short to reach this offset leaves 0 here, while a longer
  // one brings its own value.
  PutAt<float>(t + 3540, 0.0f);
  if (!ReadUpTo(h, chunk, t, kSplitBytes)) return false;
  t[203] = 0;
  t[563] = 0;
  TerminateRecordTexts(t + CSetupInfo::tFileRecord);
  t[2895] = 0;
  t[3367] = 0;
  // Pointer fields of the writer's process.
  for (int at : {3440, 3480, 3488, 3548}) PutAt<uint32_t>(t + at, 0);
  // The deck that is loading replaces the index saved in the file.
  PutAt<int32_t>(t + CSetupInfo::tDeckIndex, deck);
  // With this bit of track 0 clear, the tempo is taken from the whole number at 580, so 120 there
  // becomes 120.0.
  if ((c.GetTrack<uint32_t>(0, CSetupInfo::t600) & 0x10) == 0)
    PutAt<float>(t + CSetupInfo::tTempo, float(GetAt<int32_t>(t + 580)));
  return true;
}

// Reads the file record into its place within the track, then passes a CFileInfo made from it to
// the track's slot. The texts must be cut and the old length taken over first, because the
// CFileInfo is built from the corrected bytes.
bool ReadTrackFile(HMMIO h, const MMCKINFO& chunk, CSetupInfo& c, int track) {
  uint8_t* r = c.Record() + CSetupInfo::TrackOffset(track, CSetupInfo::tFileRecord);
  if (!ReadUpTo(h, chunk, r, kFileRecordBytes)) return false;
  TerminateRecordTexts(r);
  TakeOldLength(r);
  CFileInfo file(static_cast<const void*>(r));
  c.SetSlotFileInfo(track, file);
  return true;
}

// Answers false when the list must end; a split number of another track
// only drops the parameters.
bool ReadVideoParams(HMMIO h, const MMCKINFO& chunk, CSetupInfo& c, int track) {
  std::vector<uint8_t>& params = c.VideoParams(track);
  // Emptied before anything can fail, so each early return leaves the track without parameters
  // instead of with those of an earlier load.
  params.clear();
  int32_t header[5] = {};
  if (!ReadUpTo(h, chunk, header, kVideoHeaderBytes) || chunk.cksize < DWORD(kVideoHeaderBytes)) return false;
  const uint32_t headerSize = uint32_t(header[0]);
  if (headerSize >= chunk.cksize) return false;
  // The chunk states its own header size. When that isn't the known size, the data is looked for
  // right after the stated header: a header size of 32 puts it 32 bytes into the chunk.
  if (headerSize != uint32_t(kVideoHeaderBytes) &&
      mmioSeek(h, LONG(chunk.dwDataOffset + headerSize), SEEK_SET) != LONG(chunk.dwDataOffset + headerSize))
    return false;
  if (header[2] != track) {
    ShowMessage(L"Internal error in Reading Video Effect Params\r\n SplitNum in Split doesn't correspond to "
                L"EffectParams\r\n ignoring effect parameter");
    return true;
  }
  // The data length is checked against the chunk before anything is
  // allocated: a damaged length would otherwise ask for gigabytes.
  const uint32_t length = uint32_t(header[4]);
  // The subtraction can't wrap, since headerSize was found smaller than the chunk size above.
  if (length > chunk.cksize - headerSize) return false;
  // In memory only the first 16 header bytes are kept, followed directly by the data; the length
  // field is dropped because the vector's size gives it. A data length of 100 makes 116 bytes, and
  // WriteAll rebuilds the length as 116 - 16.
  params.resize(16 + length);
  std::memcpy(params.data(), header, 16);
  if (length != 0 && mmioRead(h, reinterpret_cast<HPSTR>(params.data() + 16), LONG(length)) != LONG(length)) {
    params.clear();
    return false;
  }
  return true;
}

// The track's video settings block (an older, shorter one gets empty
// effect entries).
bool ReadVideoTrackChunk(HMMIO h, const MMCKINFO& chunk, CSetupInfo& c, int track) {
  std::vector<uint8_t> bytes(chunk.cksize);
  if (!bytes.empty() && mmioRead(h, reinterpret_cast<HPSTR>(bytes.data()), LONG(bytes.size())) != LONG(bytes.size()))
    return false;
  // The settings are written into the track's effect record, so its size has to match the block
  // that the conversion fills.
  static_assert(kEffectRecordBytes == video_track::kBlockBytes, "the track block is the video settings block");
  ::ReadVideoTrackChunk(bytes.data(), bytes.size(), c.Record() + CSetupInfo::TrackOffset(track, kTrackEffectRecord));
  return true;
}

bool ReadAudioPart(HMMIO h, const MMCKINFO& chunk, CSetupInfo& c, int track) {
  uint8_t* a = c.Record() + CSetupInfo::TrackOffset(track, kTrackAudioPart);
  if (!ReadUpTo(h, chunk, a, kAudioPartBytes)) return false;
  // The decoder and buffer fields of the writer's process; the track keeps
  // its own buffer (beside the record), silenced.
  PutAt<uint32_t>(a + 0, 0);
  PutAt<uint32_t>(a + 8, 0);
  // A track without a buffer is left as it is; none is created here.
  if (CAudioBuffer* buffer = c.Audio(track).buffer.get()) buffer->ClearAll();
  return true;
}

// Reads the song file's record over the one LoadArrangement put there, and takes texts the chunk
// leaves empty from that earlier record.
bool ReadSongFile(HMMIO h, const MMCKINFO& chunk, CSetupInfo& c) {
  uint8_t* r = c.Record() + CSetupInfo::kSongFile;
  uint8_t before[kFileRecordBytes];
  // The copy must be taken before the read, which overwrites the same bytes.
  std::memcpy(before, r, sizeof before);
  if (!ReadUpTo(h, chunk, r, kFileRecordBytes)) return false;
  // Done before the empty checks and copies, and once more after them, since the texts taken from
  // `before` may lack their end as well.
  TerminateRecordTexts(r);
  // An empty display name is filled from the path at 260 of the record just read, not from the
  // earlier one. Both fields are 260 bytes long.
  if (r[1008] == 0) std::memcpy(r + 1008, r + 260, 260);
  if (r[584] == 0) std::memcpy(r + 584, before + 584, 260);
  // Four texts of 31 bytes each: the one at 848 ends at 878, where TerminateRecordTexts puts its
  // zero.
  for (int at : {879, 848, 910, 946})
    if (r[at] == 0) std::memcpy(r + at, before + at, 31);
  if (r[941] == 0) std::memcpy(r + 941, before + 941, 5);
  TerminateRecordTexts(r);
  CFileInfo file(static_cast<const void*>(r));
  c.SetFileInfo(file);
  return true;
}

// An older MIDI track entry (76 bytes) mapped into the 32-byte entry.
bool ReadOldMidiTrack(HMMIO h, const MMCKINFO& chunk, CSetupInfo& c, int index) {
  // Zeroed first, so fields that a short chunk doesn't reach become 0 in the entry.
  uint8_t payload[kOldMidiTrackBytes] = {};
  if (!ReadUpTo(h, chunk, payload, kOldMidiTrackBytes)) return false;
  uint8_t* e = c.Record() + CSetupInfo::kMidiTable + index * kMidiTrackBytes;
  // The entry's number is its position in the list, not a value from the chunk. Bytes 12 to 15 of
  // the entry have no source in the old layout and stay as they were.
  PutAt<int32_t>(e + 0, index);
  std::memcpy(e + 4, payload + 28, 4);
  std::memcpy(e + 8, payload + 32, 4);
  std::memcpy(e + 16, payload + 40, 4);
  std::memcpy(e + 20, payload + 44, 4);
  std::memcpy(e + 24, payload + 52, 4);
  std::memcpy(e + 28, payload + 56, 4);
  return true;
}

}  // namespace

// Returns the handler in use before, so a caller can put it back later; passing null returns to
// the message box.
MessageHandler SetMessageHandler(MessageHandler handler) {
  MessageHandler old = g_handler;
  g_handler = handler;
  return old;
}

void ShowMessage(const wchar_t* text) {
  if (g_handler != nullptr)
    g_handler(text);
  else
    MessageBoxW(nullptr, text, L"", MB_OK);
}

// Walks the chunks of a list the caller has already descended into. Tracks outside first to last
// are skipped but still counted, and fullRead decides whether the header, song file and song
// chunks are taken. False means that a chunk couldn't be read and the rest was left; the steps
// after the loop run in either case.
bool ReadList(HMMIO h, MMCKINFO* list, CSetupInfo& c, bool fullRead, int first, int last, int deck) {
  // Both counters start before the first entry and are raised when one begins, so a track chunk
  // that precedes every SPLT belongs to no track and is skipped.
  int split = -1, midi = -1;
  bool complete = true;
  // Cleared so a list without a header chunk counts as an older file below, and no length in
  // milliseconds remains from the record set earlier.
  c.Put<int32_t>(CSetupInfo::kHeaderFlags, 0);
  c.Put<uint32_t>(CSetupInfo::kSongFile + 844, 0);
  CMidiSong* song = c.GetSong();
  MMCKINFO sub{};
  while (mmioDescend(h, &sub, list, 0) == MMSYSERR_NOERROR) {
    // Computed from the counter as it stands before this chunk. The SPLT branch therefore tests
    // the range again after raising it.
    const bool inRange = split >= first && split <= last && split >= 0 && split < CSetupInfo::kTracks;
    bool ok = true;
    const FOURCC id = sub.ckid;
    if (id == kSplt) {
      ++split;
      if (split >= first && split <= last && split >= 0 && split < CSetupInfo::kTracks)
        ok = ReadSplit(h, sub, c, split, deck);
    } else if (id == kFmfi) {
      if (inRange) ok = ReadTrackFile(h, sub, c, split);
    } else if (id == kAvif) {
      if (inRange) ok = ReadVideoParams(h, sub, c, split);
    } else if (id == kAvii) {
      if (inRange) ok = ReadVideoTrackChunk(h, sub, c, split);
    } else if (id == kWavi) {
      if (inRange) ok = ReadAudioPart(h, sub, c, split);
    } else if (id == kStnf) {
      if (fullRead) ok = ReadUpTo(h, sub, c.Record(), kHeaderBytes);
    } else if (id == kStfi) {
      if (fullRead) ok = ReadSongFile(h, sub, c);
    } else if (id == kMksg) {
      if (fullRead && song != nullptr) ok = ReadUpTo(h, sub, song->GetHeaderBlock(), kSongHeaderBytes);
    } else if (id == kMkbu) {
      if (fullRead && song != nullptr) ok = ReadUpTo(h, sub, song->GetEventBuffer(), kEventBufferBytes);
    } else if (id == kTrck) {
      // Old and new entries share one counter, so each fills the next place in the table whichever
      // layout it has. Entries past kMidiTracks are counted but not stored.
      ++midi;
      if (midi < kMidiTracks) ok = ReadOldMidiTrack(h, sub, c, midi);
    } else if (id == kMtrk) {
      ++midi;
      if (midi < kMidiTracks)
        ok = ReadUpTo(h, sub, c.Record() + CSetupInfo::kMidiTable + midi * kMidiTrackBytes, kMidiTrackBytes);
    }
    // Ascending comes before the check of `ok`, so after a failed read the file still stands at
    // the end of that chunk and the caller can leave the list.
    if (mmioAscend(h, &sub, 0) != MMSYSERR_NOERROR) ShowMessage(L"Ascend");
    if (!ok) {
      complete = false;
      break;
    }
  }
  // Older files (header flag bit 0 clear) keep the tempo and key shift in
  // track 0.
  if (fullRead && (c.Get<int32_t>(CSetupInfo::kHeaderFlags) & 1) == 0) {
    const double tempo = double(c.GetTrack<int32_t>(0, 584));
    c.Put<double>(CSetupInfo::kCurrentTempo, tempo);
    c.Put<double>(CSetupInfo::kBaseTempo, tempo);
    c.Put<double>(CSetupInfo::kKeyShift, double(c.GetTrack<int32_t>(0, 588)));
  }
  // Gives a file to used tracks that name a source path but have no path in their file record. The
  // range is cut to existing tracks, so a first of -1 starts at 0.
  for (int n = std::max(first, 0); n <= std::min(last, CSetupInfo::kTracks - 1); ++n) {
    if (c.GetTrack<int32_t>(n, CSetupInfo::tUsed) == 0) continue;
    if (c.GetTrack<int32_t>(n, CSetupInfo::tType) == CSetupInfo::eTypeEmptySample) continue;
    const uint8_t* t = c.Record() + CSetupInfo::TrackOffset(n, 0);
    const char* trackPath = reinterpret_cast<const char*>(t + CSetupInfo::tSourcePath);
    if (std::strncmp(trackPath, "Audio Visualisation", 264) == 0) continue;
    const uint8_t* r = t + CSetupInfo::tFileRecord;
    const uint32_t kind = GetAt<uint32_t>(r + 580);
    // Files of the kinds 10 to 13 get no lookup by path.
    if (kind >= 10 && kind <= 13) continue;
    if (r[260] != 0 || trackPath[0] == 0) continue;
    std::wstring path;
    // The path may fill all 264 bytes without a closing zero, hence the limit. Each byte becomes
    // one character, with no code page conversion; the cast through uint8_t keeps bytes above 127
    // from turning negative.
    for (int i = 0; i < 264 && trackPath[i] != 0; ++i) path.push_back(wchar_t(uint8_t(trackPath[i])));
    CFileInfo file;
    IFileInfoLibrary* library = GetFileInfoLibrary();
    if (library == nullptr || !library->ReadFileInfo(path.c_str(), file)) {
      // Without a library, or when it can't read the file, the slot still gets the path, so the
      // track keeps its reference to the file.
      file.Clear();
      file.SetPathText(path.c_str());
    }
    c.SetSlotFileInfo(n, file);
  }
  return complete;
}

}  // namespace arrangement

namespace arrangement {
namespace {

// The chunk's size isn't given at creation; mmioAscend writes it into the chunk header afterwards,
// which is why a failed ascend counts as a failed write.
bool WriteChunk(HMMIO h, FOURCC id, const void* data, LONG size) {
  MMCKINFO chunk{};
  chunk.ckid = id;
  if (mmioCreateChunk(h, &chunk, 0) != MMSYSERR_NOERROR) return false;
  if (size > 0 && mmioWrite(h, static_cast<const char*>(data), size) != size) return false;
  return mmioAscend(h, &chunk, 0) == MMSYSERR_NOERROR;
}

// Writes the form, the list and all chunks in the order ReadList relies on. Any failure returns at
// once, with the open chunks left unfinished; WriteFile then deletes the file.
bool WriteAll(HMMIO h, CSetupInfo& c) {
  MMCKINFO form{};
  form.fccType = kMake;
  if (mmioCreateChunk(h, &form, MMIO_CREATERIFF) != MMSYSERR_NOERROR) return false;
  MMCKINFO list{};
  list.fccType = kStup;
  if (mmioCreateChunk(h, &list, MMIO_CREATELIST) != MMSYSERR_NOERROR) return false;
  uint8_t header[kHeaderBytes];
  // The flags are changed in a copy, so saving doesn't alter the loaded arrangement. Bit 0 keeps
  // ReadList from taking tempo and key shift from track 0, and kFlagExactLength makes
  // ArrangementLength use the stored frame count.
  std::memcpy(header, c.Record(), sizeof header);
  PutAt<int32_t>(header + CSetupInfo::kHeaderFlags,
                 GetAt<int32_t>(header + CSetupInfo::kHeaderFlags) | kFlagExactLength | 1);
  if (!WriteChunk(h, kStnf, header, kHeaderBytes)) return false;
  if (!WriteChunk(h, kStfi, c.Record() + CSetupInfo::kSongFile, kFileRecordBytes)) return false;
  if (CMidiSong* song = c.GetSong()) {
    // Only the events in use are written, limited to what the buffer can hold; the chunk's size
    // then tells the reader how much to take.
    const uint32_t count = std::min<uint32_t>(song->GetEventCount(), CMidiSong::kMaxEvents);
    if (!WriteChunk(h, kMksg, song->GetHeaderBlock(), kSongHeaderBytes)) return false;
    if (!WriteChunk(h, kMkbu, song->GetEventBuffer(), LONG(count * CMidiSong::kEventBytes))) return false;
  }
  // Every track gets its SPLT chunk, used or not, because the reader finds a track's number by
  // counting them. Leaving one out would shift all later tracks.
  for (int n = 0; n < CSetupInfo::kTracks; ++n) {
    const uint8_t* t = c.Record() + CSetupInfo::TrackOffset(n, 0);
    if (!WriteChunk(h, kSplt, t, kSplitBytes)) return false;
    CFileInfo file;
    // A track without a slot file gets no FMFI chunk; the reader then leaves its slot to the path
    // lookup at the end of ReadList.
    if (c.GetSlotFileInfo(n, file)) {
      uint8_t record[kFileRecordBytes];
      file.ExportRecord(record);
      if (!WriteChunk(h, kFmfi, record, kFileRecordBytes)) return false;
    }
    const std::vector<uint8_t>& params = c.VideoParams(n);
    if (params.size() >= 16) {
      std::vector<uint8_t> chunk(kVideoHeaderBytes + params.size() - 16);
      std::memcpy(chunk.data(), params.data(), 16);
      // The stored header gets the current header size, this track's number and the data length.
      // The number must equal the track's position, or ReadVideoParams drops the parameters.
      PutAt<int32_t>(chunk.data(), kVideoHeaderBytes);
      PutAt<int32_t>(chunk.data() + 8, n);
      PutAt<int32_t>(chunk.data() + 16, int32_t(params.size() - 16));
      std::memcpy(chunk.data() + kVideoHeaderBytes, params.data() + 16, params.size() - 16);
      if (!WriteChunk(h, kAvif, chunk.data(), LONG(chunk.size()))) return false;
    }
    uint8_t audio[kAudioPartBytes];
    std::memcpy(audio, t + kTrackAudioPart, sizeof audio);
    // These values mean something only in the running process, so the copy is written with zeros
    // and the record keeps its own.
    PutAt<uint32_t>(audio + 0, 0);
    PutAt<uint32_t>(audio + 4, 0);
    PutAt<uint32_t>(audio + 8, 0);
    if (!WriteChunk(h, kWavi, audio, kAudioPartBytes)) return false;
  }
  for (int i = 0; i < kMidiTracks; ++i)
    if (!WriteChunk(h, kMtrk, c.Record() + CSetupInfo::kMidiTable + i * kMidiTrackBytes, kMidiTrackBytes))
      return false;
  // Inner before outer: the list has to be closed before the form, whose size includes it.
  if (mmioAscend(h, &list, 0) != MMSYSERR_NOERROR) return false;
  return mmioAscend(h, &form, 0) == MMSYSERR_NOERROR;
}

}  // namespace

// Creates or replaces the file at `path`. Success needs both the writing and the closing to work,
// as closing may still flush buffered data; otherwise the partial file is deleted.
bool WriteFile(LPCWSTR path, CSetupInfo& content) {
  std::wstring name(path);
  // mmioOpenW takes a pointer to writable characters, so the name is passed as a zero-terminated
  // copy.
  std::vector<wchar_t> buffer(name.begin(), name.end());
  buffer.push_back(0);
  HMMIO h = mmioOpenW(buffer.data(), nullptr, MMIO_CREATE | MMIO_WRITE);
  if (h == nullptr) return false;
  const bool ok = WriteAll(h, content);
  const bool closed = mmioClose(h, 0) == MMSYSERR_NOERROR;
  if (ok && closed) return true;
  DeleteFileW(path);
  return false;
}

}  // namespace arrangement

// ---- the deck's reader -------------------------------------------------------

namespace arrangement {

// Makes a track's path absolute against the arrangement's folder. A path that is empty, has a
// drive or starts with a separator is returned unchanged. On false `out` is empty, and since it is
// cleared first it must not be the same string as either input.
bool ResolveTrackPath(const std::wstring& folder, const std::wstring& path, std::wstring& out) {
  out.clear();
  auto separator = [](wchar_t ch) { return ch == L'\\' || ch == L'/'; };
  const bool drive = path.size() >= 2 && path[1] == L':';
  if (path.empty() || drive || separator(path[0])) {
    out = path;
    return true;
  }
  // The folder's own components stay; the path's steps may not go above them.
  std::wstring base = folder;
  while (!base.empty() && separator(base.back())) base.pop_back();
  std::vector<std::wstring> steps;
  std::wstring part;
  // Runs one step past the end so the last part is handled like those followed by a separator.
  // Empty parts and "." are dropped.
  for (size_t i = 0; i <= path.size(); ++i) {
    if (i == path.size() || separator(path[i])) {
      if (part == L"..") {
        // With the folder "C:\songs", "sub\..\a.wav" becomes "C:\songs\a.wav", but "..\a.wav"
        // finds no step to take back and is refused, even if later parts would lead into the
        // folder again.
        if (steps.empty()) return false;
        steps.pop_back();
      } else if (!part.empty() && part != L".") {
        steps.push_back(part);
      }
      part.clear();
    } else {
      part.push_back(path[i]);
    }
  }
  // A path such as "sub\.." cancels itself out and would name the folder, not a file.
  if (steps.empty()) return false;
  out = base;
  for (const std::wstring& step : steps) out += L"\\" + step;
  return true;
}

namespace {

// Reads the arrangement's RIFF form: each setup list resets the tracks and
// fills those from first to last. False when the file does not open or
// holds no arrangement form.
bool ReadArrangementForm(const std::wstring& path, CSetupInfo& c, int first, int last, int layoutMode) {
  std::vector<wchar_t> name(path.begin(), path.end());
  name.push_back(0);
  HMMIO h = mmioOpenW(name.data(), nullptr, MMIO_READ);
  if (h == nullptr) return false;
  MMCKINFO form{};
  form.fccType = kMake;
  const MMRESULT descent = mmioDescend(h, &form, nullptr, MMIO_FINDRIFF);
  if (descent != MMSYSERR_NOERROR) {
    ShowMessage(MmioErrorText(descent));
    mmioClose(h, 0);
    return false;
  }
  // Taken before any list is read, so ReadSplit can put this deck's index into each track in place
  // of the stored one.
  const int deck = c.GetDeckIndex();
  MMCKINFO child{};
  while (mmioDescend(h, &child, &form, 0) == MMSYSERR_NOERROR) {
    if (child.ckid == FOURCC_LIST && child.fccType == kStup) {
      // The reset covers all tracks, not just first to last, so tracks outside the range end up
      // empty. With several setup lists the last one decides, because each starts over.
      c.ResetTracks(0, CSetupInfo::kTracks - 1, layoutMode);
      for (int n = 0; n < CSetupInfo::kTracks; ++n) c.VideoParams(n).clear();
      // The result isn't used: when a list ends early, what was read up to that point stays and
      // the load goes on.
      ReadList(h, &child, c, true, first, last, deck);
    }
    if (mmioAscend(h, &child, 0) != MMSYSERR_NOERROR) ShowMessage(L"Ascend");
  }
  if (mmioAscend(h, &form, 0) != MMSYSERR_NOERROR) ShowMessage(L"Ascend");
  mmioClose(h, 0);
  return true;
}

// The files the tracks name come from outside: a relative path is the
// arrangement's own folder's, and one that climbs out of it names no file.
void ResolveTrackFiles(CSetupInfo& c, const std::wstring& path, int first, int last) {
  const size_t cut = path.find_last_of(L"\\/");
  const std::wstring folder = cut == std::wstring::npos ? std::wstring() : path.substr(0, cut);
  // Runs after the whole form is read, because ReadList may set slots from the source paths only
  // after its last chunk.
  for (int n = std::max(first, 0); n <= std::min(last, CSetupInfo::kTracks - 1); ++n) {
    CFileInfo slot;
    if (!c.GetSlotFileInfo(n, slot)) continue;
    const std::wstring named(static_cast<const wchar_t*>(slot.GetPath()));
    std::wstring resolved;
    if (!ResolveTrackPath(folder, named, resolved)) {
      // The track itself stays; only its file is released.
      c.ReleaseSlots(n, n);
    } else if (resolved != named) {
      slot.SetPathText(resolved.c_str());
      c.SetSlotFileInfo(n, slot);
    }
  }
}

// The arrangement's length in frames: the exact length the file stores, or
// its length in milliseconds (the header's when the song file has none),
// or the song's own; the song file's record keeps what was found.
int64_t ArrangementLength(CSetupInfo& c, CMidiSong* song) {
  uint8_t* r = c.Record() + CSetupInfo::kSongFile;
  int64_t length = 0;
  if (song != nullptr) {
    // The song stays locked until the length is known. There is no return between here and the
    // Unlock, and a new one would have to unlock first.
    song->Lock();
    // Tempo and start offset are set before GetLength is asked below.
    song->SetTempo(c.GetBaseTempo());
    song->SetStartOffset(0);
  }
  // With the flag set the stored frame count is taken as it is, even when it is 0.
  if (c.Get<int32_t>(CSetupInfo::kHeaderFlags) & kFlagExactLength) {
    length = GetAt<int64_t>(r + 1320);
  } else {
    uint32_t ms = GetAt<uint32_t>(r + 844);
    if (ms == 0) {
      ms = c.Get<uint32_t>(CSetupInfo::kLengthMs);
      PutAt<uint32_t>(r + 844, ms);
    }
    if (ms != 0) {
      // Milliseconds become frames at the engine's rate: 2,500 ms give 2.5 * kEngineRate, with any
      // fraction cut off.
      length = int64_t(double(ms) / 1000.0 * kEngineRate);
      PutAt<int64_t>(r + 1320, length);
      const int64_t smallest = GetAt<int64_t>(r + 1312);
      // A smallest length that is unset or longer than the whole is lowered to the length; a
      // shorter one stays.
      if (smallest == 0 || smallest > length) PutAt<int64_t>(r + 1312, length);
    } else if (song != nullptr) {
      length = song->GetLength();
      PutAt<int64_t>(r + 1320, length);
      PutAt<uint32_t>(r + 844, uint32_t(song->GetLengthMs()));
    }
  }
  if (song != nullptr) song->Unlock();
  return length;
}

// An arrangement still titled "Empty Song" takes its song file's name.
void TitleFromSongFile(CSetupInfo& c) {
  // The words may stand anywhere in the title; any title without them is kept.
  const OvOSAL::OvString title = c.GetTitle();
  if (std::wcsstr(static_cast<const wchar_t*>(title), L"Empty Song") == nullptr) return;
  const uint8_t* r = c.Record() + CSetupInfo::kSongFile;
  std::wstring display;
  // The loop has its own limit because TerminateRecordTexts doesn't end this field, which covers
  // the bytes 1008 to 1267.
  for (int i = 1008; i < 1008 + 260 && r[i] != 0; ++i) display.push_back(wchar_t(r[i]));
  const size_t slash = display.find_last_of(L"\\/");
  std::wstring base = slash == std::wstring::npos ? display : display.substr(slash + 1);
  const size_t dot = base.find_last_of(L'.');
  // Only the last dot counts: "C:\songs\my.tune.mid" gives "my.tune", and a name without a dot
  // stays whole.
  if (dot != std::wstring::npos) base.erase(dot);
  c.SetTitle(base.c_str());
}

}  // namespace

}  // namespace arrangement

// Replaces the deck's arrangement with the one in `file`, filling the tracks from first to last.
// The old tracks are unloaded before the file is checked, so after a false result the deck doesn't
// hold the former arrangement any more.
bool CJorvoSetup::LoadArrangement(CFileInfo& file, int first, int last) {
  using namespace arrangement;
  CSetupInfo& c = *m_pContent;
  UnloadTracks(0, CSetupInfo::kTracks - 1);
  for (int n = 0; n < CSetupInfo::kTracks; ++n) c.VideoParams(n).clear();
  CMidiSong* song = Song();
  if (song != nullptr) song->Reset(false);
  // The file-system manager checks the file with the main playlist's folder
  // (or the file's own) as the place of a moved file; without the manager a
  // file that is not there is refused.
  if (media_detail::COrvelFM* check = media_detail::COrvelFM::GetPlayFileCheckFor(file)) {
    const OvOSAL::OvString base = GetPlaylistBaseFolder(file);
    if (check->CheckFileBeforePlay(&file, true, false, base) != media_detail::COrvelFM::ePlayUsable) return false;
  } else if (!file.Exists()) {
    return false;
  }
  // Must come before the form is read: ReadSongFile falls back on this record's texts where the
  // stored ones are empty.
  file.ExportRecord(c.Record() + CSetupInfo::kSongFile);
  // Taken after the check, which is handed the file by pointer and may settle on another place for
  // it.
  const std::wstring path(static_cast<const wchar_t*>(file.GetPath()));
  if (!ReadArrangementForm(path, c, first, last, m_nLayoutMode)) return false;
  ResolveTrackFiles(c, path, first, last);

  c.Put<int32_t>(CSetupInfo::kLoaded, 1);
  // The notes of the arrangement before are gone with it.
  InitNoteLists();
  for (int n = std::max(first, 0); n <= std::min(last, CSetupInfo::kTracks - 1); ++n)
    if (n == 17 && c.GetTrack<int32_t>(n, CSetupInfo::tType) == CSetupInfo::eTypeVideo) {
      c.PutTrack<int32_t>(n, CSetupInfo::tBaseNote, 83);
      c.PutTrack<int32_t>(n, CSetupInfo::tKeyLow, 72);
      c.PutTrack<int32_t>(n, CSetupInfo::tKeyHigh, 83);
    }

  const int64_t length = ArrangementLength(c, song);
  // Read before SetLength and put back after it, so the stored marks last whatever that call does
  // to them. Marks of 0 or less aren't set again.
  const int32_t startMark = c.Get<int32_t>(52), endMark = c.Get<int32_t>(56);
  c.SetLength(length);
  if (startMark > 0) c.SetStartMark(startMark);
  // An end mark past the end is pulled back: 1,500 in an arrangement of 1,000 becomes 1,000. This
  // needs the length to be set already.
  if (endMark > 0) c.SetEndMark(std::min<int64_t>(endMark, c.GetLength()));
  TitleFromSongFile(c);
  // Cleared last, so the adjustments made while loading don't count as changes by the user.
  m_bChanged = 0;
  return true;
}
