/*
 * Builds the text and binary descriptions of an audio CD from a playlist's lengths and tags. The
 * two table of contents writers share WriteTrackIndexLines, which turns byte lengths and the
 * cross-fade into times, and both hand the finished text to WriteWholeFile, so a refused playlist
 * leaves no file behind. FillCdTextBlock works separately, storing the tags as offsets into a text
 * area. All texts pass through AnsiCdText, and positions are counted in sample frames of 4 bytes.
 */
#include "disc/AudioCdToc.h"

#include <cstdio>
#include <cstring>

#include "disc/CdTextPacks.h"
#include "disc/TocFile.h"
#include "platform/win32/base/Handles.h"
#include "platform/win32/files/FileApi.h"
#include "platform/win32/files/FileSystem.h"
#include "platform/win32/nls/CodePage.h"

namespace {

constexpr long kCdRate = 44100;
const char kOnTheFlyFile[] = "Caldrone CD On The Fly";


// A quoted text of the table of contents: its reader takes "" for ".
std::string Quoted(const std::string& text) {
  // The text 5" Mix comes out as "5"" Mix".
  std::string out = "\"";
  for (char c : text) {
    out.push_back(c);
    if (c == '"') {
      out.push_back('"');
    }
  }
  out.push_back('"');
  return out;
}

// Replaces an existing file. Success takes a complete write and a clean close; the handle is
// closed even when the write failed.
bool WriteWholeFile(const std::wstring& path, const std::string& text) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    return false;
  }
  DWORD written = 0;
  const BOOL ok = WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
  const BOOL closed = CloseHandle(file);
  return ok && closed && written == text.size();
}

}  // namespace

std::string AnsiCdText(const std::wstring& text) {
  if (text.empty()) {
    return {};
  }
  // The first call only measures and the second fills. The length is passed explicitly, so no
  // terminator is counted in the result.
  const int n = WideCharToMultiByte(CP_ACP, 0, text.c_str(), static_cast<int>(text.size()), nullptr, 0, nullptr,
                                    nullptr);
  std::string out(static_cast<std::size_t>(n > 0 ? n : 0), '\0');
  if (n > 0) {
    WideCharToMultiByte(CP_ACP, 0, text.c_str(), static_cast<int>(text.size()), out.data(), n, nullptr, nullptr);
  }
  return out;
}

std::uint64_t CrossfadeBytes(int crossfadeMs) {
  if (crossfadeMs <= 0) {
    return 0;
  }
  // 5000 ms give 882000 bytes. 33 ms give 5821.2, rounded to 5821 and cut to 5820, because a split
  // sample frame would shift the channels.
  const auto bytes = static_cast<std::uint64_t>(crossfadeMs * 44100.0 * 4 / 1000 + 0.5);
  return bytes / 4 * 4;
}

std::uint64_t RenderedByteLength(const AudioCdTocSource& source) {
  std::uint64_t total = 0;
  for (const auto& entry : source.entries) {
    total += entry.byteLength;
  }
  // Three entries of 10000000 bytes with a 5000 ms fade have two overlaps: 30000000 - 1764000 =
  // 28236000. When the fades exceed the audio the result is 0, as the unsigned difference would
  // wrap.
  const std::uint64_t fades = source.entries.size() > 1 ? (source.entries.size() - 1) * CrossfadeBytes(source.crossfadeMs) : 0;
  return total > fades ? total - fades : 0;
}

// Adds the full lengths; cross-fades are not taken off, so the playing time limit is tested
// against this longer sum.
std::int64_t TotalLengthMs(const AudioCdTocSource& source) {
  std::int64_t total = 0;
  for (const auto& entry : source.entries) {
    total += entry.lengthMs;
  }
  return total;
}

std::string FormatCdTime(long rate, std::uint64_t sampleFrames) {
  // The added half sample keeps the floating-point division from landing just under a whole
  // second, yet is too small to carry 44099 samples into the next one. 1000000 samples at 44100
  // give 22675 ms and 1700 CD frames, 1700 % 75 = 50, thus "00:22:50". The rate must not be 0.
  const auto ms = static_cast<std::uint64_t>((static_cast<double>(sampleFrames) + 0.5) * 1000.0 / rate);
  const std::uint64_t minutes = ms / 1000 / 60;
  const std::uint64_t seconds = ms / 1000 % 60;
  const std::uint64_t frames = sampleFrames * 75 / static_cast<std::uint64_t>(rate) % 75;
  char text[48];
  std::snprintf(text, sizeof text, "%02llu:%02llu:%02llu", static_cast<unsigned long long>(minutes),
                static_cast<unsigned long long>(seconds), static_cast<unsigned long long>(frames));
  return text;
}

bool WriteTrackIndexLines(std::string& out, const AudioCdTocSource& source, bool coverMode) {
  if (source.entries.size() > static_cast<std::size_t>(kMaxAudioCdTracks)) {
    return false;
  }
  // Cover mode never asks, since nothing is burnt from it. The question comes before the first
  // line is appended, so a refusal leaves `out` as it was passed in.
  if (!coverMode && TotalLengthMs(source) > kAudioCdPlayingTimeMs &&
      !(source.confirmOverlong && source.confirmOverlong())) {
    return false;
  }
  const std::uint64_t fade = CrossfadeBytes(source.crossfadeMs);
  std::uint64_t position = 0;
  for (std::size_t i = 0; i < source.entries.size(); ++i) {
    const auto& entry = source.entries[i];
    // An overlap is shared equally by its two neighbours: the outer entries lose half a fade, the
    // inner ones a half on each side. Over three entries that makes two fades, the amount
    // RenderedByteLength takes off.
    const bool edge = i == 0 || i + 1 == source.entries.size();
    const std::uint64_t less = edge ? fade / 2 : fade;
    const std::uint64_t contribution = entry.byteLength > less ? (entry.byteLength - less) / 4 : 0;
    const std::string time = FormatCdTime(kCdRate, coverMode ? contribution : position);
    // Added after the time is formatted, so a line shows where its entry starts. With 10000000
    // bytes and a fade of 882000, the first entry contributes 2389750 sample frames and the second
    // starts at "00:54:14".
    position += contribution;
    const std::string title = AnsiCdText(entry.title.empty() ? entry.displayName : entry.title);
    out += "INDEX AT " + time + " " + Quoted(title) + "\r\n";
  }
  return true;
}

std::wstring AudioCdTocPath(const std::wstring& path) {
  const std::size_t slash = path.find_last_of(L"\\/");
  const std::size_t dot = path.find_last_of(L'.');
  // Only a dot after the last separator begins an extension: C:\my.music\list becomes
  // C:\my.music\list.TCX, and list.m3u becomes list.TCX.
  if (dot != std::wstring::npos && (slash == std::wstring::npos || dot > slash)) {
    return path.substr(0, dot) + L".TCX";
  }
  return path + L".TCX";
}

// When the user declines an overlong playlist, `out` already holds the header lines, so its
// content counts only on true.
bool AudioCdTocText(const std::wstring& tocPath, const AudioCdTocSource& source, std::string& out) {
  // Refused before anything is written: a disc takes 99 tracks.
  if (source.entries.empty() || source.entries.size() > static_cast<std::size_t>(kMaxAudioCdTracks)) {
    return false;
  }
  out = std::string(kTocHeaderLine) + "\r\n";
  out += std::string(kTocKitHeaderLine) + "\r\n";
  out += "TITLE " + Quoted(AnsiCdText(tocPath)) + "\r\n";
  // The length is given in sample frames, hence the division by 4.
  out += "FILE " + Quoted(kOnTheFlyFile) + " AT 0 FROM 0 TO " + std::to_string(RenderedByteLength(source) / 4) +
         "\r\n";
  return WriteTrackIndexLines(out, source, false);
}

bool WriteAudioCdToc(const std::wstring& path, const AudioCdTocSource& source) {
  const std::wstring tocPath = AudioCdTocPath(path);
  std::string text;
  if (!AudioCdTocText(tocPath, source, text)) {
    return false;
  }
  return WriteWholeFile(tocPath, text);
}

// Writes to the path exactly as given, without replacing its extension. An empty playlist is
// accepted and yields a file without index lines.
bool WriteCoverPrintToc(const std::wstring& path, const AudioCdTocSource& source) {
  std::string text = "TITLE " + Quoted(AnsiCdText(source.displayName)) + "\r\n";
  const std::size_t slash = path.find_last_of(L"\\/");
  const std::wstring picture = (slash == std::wstring::npos ? std::wstring() : path.substr(0, slash + 1)) + L"Cover.jpg";
  const DWORD attributes = GetFileAttributesW(picture.c_str());
  // A folder that happens to be named Cover.jpg is passed over.
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
    text += "COVERBMP " + AnsiCdText(picture) + "\n";
  }
  if (!WriteTrackIndexLines(text, source, true)) {
    return false;
  }
  return WriteWholeFile(path, text);
}

bool FillCdTextBlock(const AudioCdTocSource& source, std::uint8_t* block) {
  using namespace cdtext;
  const std::size_t tracks = source.entries.size();
  // The pointer tables hold the disc and 99 tracks.
  if (tracks == 0 || tracks > static_cast<std::size_t>(kMaxAudioCdTracks)) {
    return false;
  }
  // Clearing first leaves every table slot that is not filled below at offset 0.
  std::memset(block, 0, kCdTextBlockSize);
  const std::uint32_t one = 1;
  std::memcpy(block, &one, 4);
  std::uint8_t* language = block + LanguageBlockOffset(0);
  // Titles, performers, the disc identification and the size information:
  // the program has no genre to give, so no genre pack is selected.
  const std::uint32_t selection = 0x0001 | 0x0002 | 0x0040 | kSelectSizeInfo;
  std::memcpy(language + eOffSelection, &selection, 4);
  language[eOffFirstTrack] = 1;
  // Fits a byte, as the count was limited to 99 above.
  language[eOffLastTrack] = static_cast<std::uint8_t>(tracks);
  language[eOffLanguage] = 9;
  language[eOffCharCode] = 0;
  language[eOffCopyright] = 0;

  std::size_t cursor = kCdTextAreaStart;
  // Appends one zero-terminated text and records its offset from the start of the block in the
  // given table slot. An empty text still takes one byte and gets an offset; "AB" takes 3, so the
  // next text starts 3 bytes later.
  auto put = [&](std::size_t pointerOffset, const std::wstring& text) {
    const std::string ansi = AnsiCdText(text);
    // The terminator is part of the check, so a text may end exactly at the end of the block.
    if (cursor + ansi.size() + 1 > kCdTextBlockSize) {
      return false;
    }
    std::memcpy(block + cursor, ansi.c_str(), ansi.size() + 1);
    const auto offset = static_cast<std::uint32_t>(cursor);
    // Copied bytewise, so the slot needs no particular alignment.
    std::memcpy(language + pointerOffset, &offset, 4);
    cursor += ansi.size() + 1;
    return true;
  };
  // Without a playlist title, artist "A" and album "B" give "A-B".
  const std::wstring discTitle = !source.title.empty() ? source.title : source.artist + L"-" + source.album;
  if (!put(eOffTitles, discTitle) || !put(eOffPerformers, source.artist) || !put(eOffDiscId, source.album)) {
    return false;
  }
  // Slot 0 of each table belongs to the disc, so track i uses slot i, 4 bytes each, while its
  // entry sits at i - 1.
  for (std::size_t i = 1; i <= tracks; ++i) {
    const auto& entry = source.entries[i - 1];
    if (!put(eOffTitles + i * 4, entry.title) || !put(eOffPerformers + i * 4, entry.artist) ||
        !put(eOffMessages + i * 4, entry.album)) {
      return false;
    }
  }
  return true;
}
