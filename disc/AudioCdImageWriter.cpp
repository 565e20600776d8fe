/*
 * Turns a disc layout into a track list and pumps the rendered audio, one buffer at a time, into
 * an image recorder. The layout is checked first, so a bad one never reaches the renderer. A
 * simulation runs the same render, step and progress sequence but creates no recorder. In a real
 * write the recorder is opened, fed until the layout's total is reached, and finished last with
 * tracks, texts and packs.
 */
#include "disc/AudioCdImageWriter.h"

#include <algorithm>
#include <vector>

#include "disc/CdTextPacks.h"
#include "disc/TocFile.h"
#include "platform/outside/CdImage/CdImageRecorder.h"

const char kAudioCdWriteCancelled[] = "cancelled";

bool WriteAudioCdImage(const CdDataList& disc, const AudioCdRenderer& render, const AudioCdImageTexts& texts,
                       const std::uint8_t* packs, const std::wstring& folder, const std::wstring& name,
                       std::string& error, bool simulate, const AudioCdProgress& progress,
                       const AudioCdWriteSteps* steps) {
  std::vector<sonvera::outside::CdImageTrack> tracks;
  for (const CdIndex* index = disc.FirstIndex(); index != nullptr; index = index->nextIndex) {
    sonvera::outside::CdImageTrack track;
    // The index's own span is the pause: the pre-gap begins at its address and the track's audio
    // at its end, both counted in CD frames.
    track.pregapFrame = index->address / kCdFrameBytes;
    track.startFrame = index->End() / kCdFrameBytes;
    track.title = index->title;
    const std::size_t n = tracks.size();
    // Performers are matched by position; a shorter list leaves the remaining tracks without one.
    if (n < texts.trackPerformers.size()) {
      track.performer = texts.trackPerformers[n];
    }
    tracks.push_back(track);
  }
  if (tracks.empty()) {
    error = "the table of contents holds no track";
    return false;
  }
  // Refused before the player renders anything.
  if (tracks.size() > 99) {
    error = "Number of indexes exceeds 99. Please correct your TOC file and retry the operation.";
    return false;
  }
  // The disc's audio ends where its last element ends.
  const std::uint64_t total = disc.prev != &disc ? disc.prev->End() : 0;

  // Tells each track whose index the audio has reached.
  const int firstNumber = disc.startIndex;
  // Only ever moves forward, so each track is announced at most once.
  std::size_t nextTrack = 0;
  const auto reached = [&](std::uint64_t bytes) {
    // A loop, because one buffer may pass the start of several tracks. Announcements come after
    // the part that reached the start: with full buffers of 150528 bytes, a track at byte 235200
    // is told at 301056.
    while (nextTrack < tracks.size() && static_cast<std::uint64_t>(tracks[nextTrack].pregapFrame) * kCdFrameBytes <= bytes) {
      if (steps != nullptr && steps->track) steps->track(firstNumber + static_cast<int>(nextTrack));
      ++nextTrack;
    }
  };
  // Carries the recorder's errors only; layout faults, short audio and cancelling are reported
  // through `error` alone.
  const auto recorderFailed = [&](const std::string& text) {
    if (steps != nullptr && steps->recorderError) steps->recorderError(text);
  };
  std::vector<std::uint8_t> buffer(kImageRecorderBufferBytes);
  if (simulate) {
    reached(0);
    for (std::uint64_t done = 0; done < total;) {
      const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), total - done));
      const std::size_t got = render(buffer.data(), want);
      // A delivery shorter than asked is fine as long as it holds whole sample frames; the next
      // pass asks for the rest. Zero has to fail, or the loop would never end.
      if (got == 0 || got > want || got % kSampleFrameBytes != 0) {
        error = "the player delivered less audio than the table of contents holds";
        return false;
      }
      done += got;
      reached(done);
      // Also asked after the last part, so false at done == total still cancels.
      if (progress && !progress(done, total)) {
        error = kAudioCdWriteCancelled;
        return false;
      }
    }
    return true;
  }
  sonvera::outside::CCdImageRecorder recorder;
  if (!recorder.Open(folder, name)) {
    error = recorder.LastError();
    recorderFailed(error);
    return false;
  }
  reached(0);
  std::uint64_t written = 0;
  while (written < total) {
    const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), total - written));
    const std::size_t got = render(buffer.data(), want);
    if (got == 0 || got > want || got % kSampleFrameBytes != 0) {
      // The recorder is already open and holds part of the audio, so it is told to drop it before
      // the return.
      recorder.Abort();
      error = "the player delivered less audio than the table of contents holds";
      return false;
    }
    if (!recorder.WriteAudio(buffer.data(), got)) {
      error = recorder.LastError();
      recorderFailed(error);
      return false;
    }
    written += got;
    reached(written);
    if (progress && !progress(written, total)) {
      recorder.Abort();
      error = kAudioCdWriteCancelled;
      return false;
    }
  }
  if (steps != nullptr && steps->closing) steps->closing();
  // Null packs give a count of 0, and Finish then receives a null pointer with length 0.
  const int count = packs != nullptr ? cdtext::CdTextPackCount(packs) : 0;
  const std::uint8_t* first = count > 0 ? cdtext::CdTextPack(packs, 0) : nullptr;
  if (!recorder.Finish(tracks, texts.discTitle, texts.discPerformer, first,
                       static_cast<std::size_t>(count) * cdtext::kCdTextPackSize)) {
    error = recorder.LastError();
    recorderFailed(error);
    return false;
  }
  return true;
}
