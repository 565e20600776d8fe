/*
 * Writes one disc image at a time. Open settles the three host paths and opens the audio file,
 * WriteAudio appends to it and counts the bytes, and Finish pads the audio, checks the tracks
 * against that count and writes the text files. A non-null m_bin marks an image in progress; it is
 * null again after Finish or a failed write. Errors met while writing go through Fail, which
 * stores the reason and deletes the files by way of Abort, while m_finished shields a completed
 * image from that deletion.
 */
#include "platform/outside/CdImage/CdImageRecorder.h"

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "platform/win32/files/PathMapping.h"

namespace sonvera::outside {
namespace {

constexpr std::uint32_t kSector = 2352;

// A cue sheet's quoted text: it has no escape, so a double quote becomes
// a single one.
std::string CueText(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\r' || c == '\n') {
      out.push_back(' ');
    } else {
      out.push_back(c == '"' ? '\'' : c);
    }
  }
  return out;
}

// CD time runs at 75 frames a second, so 4500 a minute. 4650 frames give 1 minute, 4650 / 75 = 62
// seconds wrapped to 2, and 0 frames left over: "01:02:00".
std::string Msf(std::uint32_t frames) {
  char text[16];
  std::snprintf(text, sizeof text, "%02u:%02u:%02u", frames / 4500, frames / 75 % 60, frames % 75);
  return text;
}

}  // namespace

CCdImageRecorder::~CCdImageRecorder() { Abort(); }

bool CCdImageRecorder::Fail(const std::string& why) {
  m_error = why;
  Abort();
  return false;
}

bool CCdImageRecorder::Open(const std::wstring& folder, const std::wstring& name) {
  // Must run before the state below is reset: m_finished and the paths still describe the previous
  // image, so an unfinished one is deleted and a finished one stays. With the paths cleared
  // afterwards, a failure further down leaves Abort nothing of that finished image to delete.
  Abort();
  m_finished = false;
  m_binPath.clear();
  m_cuePath.clear();
  m_packPath.clear();
  m_error.clear();
  std::string host;
  if (!sonvera::win32::MapToHostPath(folder, sonvera::win32::MapPurpose::Create, host)) {
    m_error = "the image folder names no drive";
    return false;
  }
  std::error_code ec;
  std::filesystem::create_directories(host, ec);
  if (!std::filesystem::is_directory(host)) {
    m_error = "the image folder cannot be made";
    return false;
  }
  m_baseName = sonvera::win32::WindowsNameToHost(name);
  // A slash would turn the name into a path and put the files outside the chosen folder.
  if (m_baseName.empty() || m_baseName.find('/') != std::string::npos) {
    m_error = "the image has no valid name";
    return false;
  }
  const std::string base = host + "/" + m_baseName;
  m_binPath = base + ".bin";
  m_cuePath = base + ".cue";
  m_packPath = base + ".cdt";
  std::remove(m_cuePath.c_str());  // an old sheet must not describe the new audio
  m_bin = std::fopen(m_binPath.c_str(), "wb");
  if (m_bin == nullptr) {
    m_error = std::string("the audio file cannot be made: ") + std::strerror(errno);
    return false;
  }
  m_bytes = 0;
  return true;
}

bool CCdImageRecorder::WriteAudio(const void* data, std::size_t bytes) {
  if (m_bin == nullptr) {
    m_error = "no image is open";
    return false;
  }
  // A sample frame is two 16-bit channels, 4 bytes. A bad size ends the whole image, not just this
  // call: Fail closes and deletes it, and later calls find no image open.
  if (bytes % 4 != 0) {
    return Fail("audio must be whole sample frames");
  }
  if (bytes > 0 && std::fwrite(data, 1, bytes, m_bin) != bytes) {
    return Fail(std::string("the audio cannot be written: ") + std::strerror(errno));
  }
  m_bytes += bytes;
  return true;
}

bool CCdImageRecorder::Finish(const std::vector<CdImageTrack>& tracks, const std::string& discTitle,
                              const std::string& discPerformer, const std::uint8_t* packs, std::size_t packBytes) {
  if (m_bin == nullptr) {
    m_error = "no image is open";
    return false;
  }
  // The last sector filled with silence.
  static const char kSilence[kSector] = {};
  // 5000 bytes leave 5000 % 2352 = 296, so 2056 bytes of silence bring the file to 7056, exactly 3
  // sectors. Padding through WriteAudio keeps m_bytes in step, which makes the division into
  // sectors below exact.
  const std::size_t rest = static_cast<std::size_t>(m_bytes % kSector);
  if (rest != 0 && !WriteAudio(kSilence, kSector - rest)) {
    return false;
  }
  const bool flushed = std::fflush(m_bin) == 0;
  // Closed even when the flush failed, and m_bin is cleared before Fail runs, so Abort does not
  // close the same handle twice.
  const bool closed = std::fclose(m_bin) == 0;
  m_bin = nullptr;
  if (!flushed || !closed) {
    return Fail("the audio file cannot be completed");
  }
  const std::uint64_t sectors = m_bytes / kSector;
  if (tracks.empty() || tracks.size() > 99) {
    return Fail("a disc holds 1 to 99 tracks");
  }
  std::uint32_t previous = 0;
  for (std::size_t i = 0; i < tracks.size(); ++i) {
    const CdImageTrack& t = tracks[i];
    // Each pre-gap must begin after the previous track's start, which leaves that track at least
    // one frame. With 376 sectors {0, 0} and {120, 150} pass, while {0, 150} as second track fails
    // on 0 <= 0. Without audio, sectors is 0 and even a start at 0 is refused.
    if (t.pregapFrame > t.startFrame || t.startFrame >= sectors || (i > 0 && t.pregapFrame <= previous)) {
      return Fail("the tracks do not fit the audio");
    }
    previous = t.startFrame;
  }

  const bool withPacks = packs != nullptr && packBytes > 0;
  if (withPacks) {
    if (packBytes % 18 != 0) {
      return Fail("CD-TEXT packs must be whole packs");
    }
    std::FILE* file = std::fopen(m_packPath.c_str(), "wb");
    const bool ok = file != nullptr && std::fwrite(packs, 1, packBytes, file) == packBytes;
    // The order matters: fclose must not be given null, and it has to run before ok is tested so
    // that a short write still closes the file.
    if (file == nullptr || std::fclose(file) != 0 || !ok) {
      return Fail("the CD-TEXT file cannot be written");
    }
  }

  // The pack file lies beside the sheet under its name; the sheet does not
  // name it (CDTEXTFILE), since libcdio's reader then drops the sheet's own
  // TITLE and PERFORMER lines.
  std::string cue;
  if (!discTitle.empty()) {
    cue += "TITLE \"" + CueText(discTitle) + "\"\r\n";
  }
  if (!discPerformer.empty()) {
    cue += "PERFORMER \"" + CueText(discPerformer) + "\"\r\n";
  }
  cue += "FILE \"" + m_baseName + ".bin\" BINARY\r\n";
  for (std::size_t i = 0; i < tracks.size(); ++i) {
    const CdImageTrack& t = tracks[i];
    char head[48];
    std::snprintf(head, sizeof head, "  TRACK %02d AUDIO\r\n", static_cast<int>(i + 1));
    cue += head;
    if (!t.title.empty()) {
      cue += "    TITLE \"" + CueText(t.title) + "\"\r\n";
    }
    if (!t.performer.empty()) {
      cue += "    PERFORMER \"" + CueText(t.performer) + "\"\r\n";
    }
    if (t.pregapFrame < t.startFrame) {
      cue += "    INDEX 00 " + Msf(t.pregapFrame) + "\r\n";
    }
    cue += "    INDEX 01 " + Msf(t.startFrame) + "\r\n";
  }
  std::FILE* file = std::fopen(m_cuePath.c_str(), "wb");
  const bool ok = file != nullptr && std::fwrite(cue.data(), 1, cue.size(), file) == cue.size();
  if (file == nullptr || std::fclose(file) != 0 || !ok) {
    return Fail("the cue sheet cannot be written");
  }
  if (!withPacks) {
    std::remove(m_packPath.c_str());  // no old pack file beside the new sheet
  }
  m_finished = true;
  return true;
}

void CCdImageRecorder::Abort() {
  if (m_bin != nullptr) {
    std::fclose(m_bin);
    m_bin = nullptr;
  }
  if (m_finished) {
    return;  // a finished image stays
  }
  // The paths stay empty until Open has accepted a name, so an Abort before that removes nothing.
  for (std::string* path : {&m_cuePath, &m_binPath, &m_packPath}) {
    if (!path->empty()) {
      std::remove(path->c_str());
    }
  }
}

}  // namespace sonvera::outside
