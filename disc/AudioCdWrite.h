#pragma once
// The write procedure of an audio CD: the burn's table of contents read
// back into the disc layout and written "on the fly" into the image
// recorder while the playlist's audio is rendered. The result is a cue/bin
// image in a folder (never a burnt disc); the final notice names it.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "disc/AudioBurnOptions.h"
#include "disc/BurnMessages.h"
#include "disc/CdRecorderDlgs.h"
#include "disc/TocFile.h"

class CFileInfo;
class CWnd;
class IBurnFilesIface;

// A message of the write procedure: a typed message text as it is shown on
// the progress bar (its text or its title), written to the results log, or
// shown in a box.
struct AudioBurnMessage {
  enum Where { eText, eTitle, eLog, eBox };
  Where where = eText;
  unsigned id = 0;
  std::wstring text;
  int severity = 0;  // of a log line or box: 0 note, 1 warning, 2 error
  // The arguments it was given (the title of a copy takes the copy's
  // number, the number of copies and the errors so far).
  std::vector<TypedArg> args;
};

// The tags an entry goes onto the disc with.
struct AudioBurnEntryTags {
  std::wstring title, artist, album;
  std::wstring displayName;  // the file's name without extension
};

// The audio of a playlist as the burn writes it: every entry's source
// decoded to 44.1 kHz 16-bit stereo, one after the other without a
// cross-fade.
class CAudioBurnRenderer {
 public:
  CAudioBurnRenderer() = default;
  CAudioBurnRenderer(const CAudioBurnRenderer&) = delete;
  CAudioBurnRenderer& operator=(const CAudioBurnRenderer&) = delete;
  ~CAudioBurnRenderer();

  // Opens every entry's source and learns its length and tags (the
  // record's, or the file's own when the record has none); false (with
  // the entry's path in `error`) when one cannot be opened or holds no
  // audio.
  bool Open(IBurnFilesIface& playlist, std::wstring& error);
  // The bytes each entry gives.
  const std::vector<std::uint64_t>& EntryBytes() const { return m_bytes; }
  const std::vector<AudioBurnEntryTags>& EntryTags() const { return m_tags; }
  // The next bytes of the playlist (whole sample frames); 0 at its end.
  std::size_t Render(std::uint8_t* buffer, std::size_t bytes);
  void Close();

 private:
  struct Source;
  std::vector<Source*> m_sources;
  std::vector<std::uint64_t> m_bytes;
  std::vector<AudioBurnEntryTags> m_tags;
  std::size_t m_current = 0;
  std::uint64_t m_frame = 0;  // the next frame of the current source
};

// What the write procedure says: the notice's text (the program's message
// box unless a sink is installed; tests install one).
using AudioBurnNotice = std::function<void(const std::wstring& text)>;
AudioBurnNotice SetAudioBurnNotice(AudioBurnNotice sink);
void ShowAudioBurnNotice(const std::wstring& text);

// "Schreiben oder Schreibsimulation einer CD-R beendet."
extern const wchar_t kAudioBurnEndedText[];

struct AudioCdImageTarget {
  std::wstring folder;  // Windows path of the image recorder's folder
  std::wstring name;    // the image's name without extension
};

// A write pass around the rendering of the audio: begun once the table of
// contents was read (false: nothing is written), for a simulation or a real
// pass, ended however the writing went (with whether the image was
// written). Every copy is a pass of its own: each renders the whole disc.
struct AudioBurnPass {
  std::function<bool(bool simulate)> start;
  std::function<void(bool written)> end;
};

// Begins a pass (true without one) and ends it (nothing without one).
bool StartAudioBurnPass(const AudioBurnPass* pass, bool simulate);
void EndAudioBurnPass(const AudioBurnPass* pass, bool written);

// What the write procedure asks and tells around its passes.
struct AudioBurnChoices {
  // The recording options, asked once the table of contents was read
  // (false: cancelled, nothing is written). `options` holds the starting
  // choices.
  std::function<bool(AudioBurnOptions& options)> ask;
  // The image's name of copy n (from 1) in the chosen recorder's folder,
  // asked just before it is written; none: the target's name, then
  // "<name> (n)".
  std::function<std::wstring(int copy, const std::wstring& folder)> nameOfCopy;
  // After a simulation that went well: true writes the discs now.
  std::function<bool()> afterSimulation;
  // How far the write is: copy n of `copies` (a simulation is one), its
  // bytes rendered of the disc's; false cancels the write (the copy being
  // written leaves no image, later ones are not written).
  std::function<bool(int copy, int copies, bool simulate, std::uint64_t done, std::uint64_t total)> progress;
  // The progress is over (before a question or the final notice).
  std::function<void()> progressDone;
  // A copy went through (simulated or written) with these options.
  std::function<void(const AudioBurnOptions& options)> copyDone;
  // The window the write's progress bar, result window and dialogs are
  // made over; none: no windows (the messages still go to `message`).
  CWnd* owner = nullptr;
  // Every message of the write, in order.
  std::function<void(const AudioBurnMessage& message)> message;
  // The room of the recorder's disc in CD frames; 0: the image recorder's
  // (an empty 80-minute disc).
  std::uint32_t roomFrames = 0;
  // Out: the options taken and the cue sheets written, in order.
  AudioBurnOptions options;
  std::vector<std::wstring> images;
};

// "Der simulierte Brennvorgang verlief erfolgreich! ..." (a question)
extern const wchar_t kAudioBurnSimulationDoneText[];

// Fills the buffer with the next bytes the installed players render
// (IAudioBurnPlayer::RenderForBurn); bytes they could not fill at the end
// are silence. Answers `bytes`, or 0 when they gave nothing at all (their
// playlist was over already, or there are none): the disc would be silent
// from there on. Nothing for a null buffer.
std::size_t RenderAudioForBurn(std::uint8_t* buffer, std::size_t bytes);

// The recorder's configuration flags the track table asks for (TocFile.h),
// from a recorder record's capabilities.
std::uint32_t RecorderConfigFlags(const CdRecorderRecord& recorder);
// The session the recorder answers for a track table: a copy with the
// lead-in, lead-out, program and free sectors filled in (bytes 20, 24, 28,
// 32) and the track numbers it shows; empty for a table that is none. The
// image recorder's session has no lead-in or lead-out, and its room is the
// disc's when the disc takes a session.
std::vector<std::uint8_t> SetCdSession(const CdRecorderRecord& recorder, const std::vector<std::uint8_t>& table);

// Reads the table of contents at `tocPath` into the disc layout and writes
// it with the rendered audio, the CD-TEXT block's packs (null: none) and
// the disc's and tracks' performers into the image. False without a word
// when the file cannot be opened; otherwise the final notice says what
// happened (the images' cue sheets, or why nothing was written) and the
// answer is whether an image was written. `written` receives the last cue
// sheet's path. With `choices` the recording options are asked: a
// simulation first (it writes nothing), then as many images as copies.
bool WriteAudioCdFromToc(const std::wstring& tocPath, const std::function<std::size_t(std::uint8_t*, std::size_t)>& render,
                         const std::uint8_t* cdTextBlock, const std::string& discTitle,
                         const std::string& discPerformer, const std::vector<std::string>& trackPerformers,
                         const AudioCdImageTarget& target, std::wstring* written,
                         const AudioBurnPass* pass = nullptr, AudioBurnChoices* choices = nullptr);
