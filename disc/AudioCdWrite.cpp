/*
 * Turns a saved table of contents into cue/bin images in a folder, with an optional simulation
 * pass first. WriteAudioCdFromToc runs the sequence: read the layout, pick a recorder, settle the
 * options, then check, render and write copy by copy. It pulls its audio through a callback.
 * CAudioBurnRenderer::Render, which decodes a playlist's sources itself, and RenderAudioForBurn,
 * which asks the installed player, both have that callback's shape. CWriteReporter carries the
 * messages to windows, log and observer while the write runs. The closing notice goes through a
 * process-wide sink guarded by a mutex.
 */
#include "disc/AudioCdWrite.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>

#include "appgui/InformationDlg.h"
#include "conversion/ACMFile.h"
#include "conversion/CoverCarry.h"
#include "disc/AudioBurnPlayer.h"
#include "disc/AudioCdImageWriter.h"
#include "disc/BurnMessages.h"
#include "disc/CdRecorderDlgs.h"
#include "disc/KitMessages.h"
#include "disc/MsgBar.h"
#include "disc/ResultWnd.h"
#include "disc/CdTextPacks.h"
#include "disc/TocFile.h"
#include "media/BurnFilesArray.h"
#include "media/FileInfo.h"
#include "platform/win32/base/Handles.h"
#include "platform/win32/dialogs/Dialogs.h"
#include "platform/win32/files/FileApi.h"
#include "platform/win32/files/FileSystem.h"
#include "platform/win32/nls/CodePage.h"

const wchar_t kAudioBurnEndedText[] = L"Schreiben oder Schreibsimulation einer CD-R beendet.";
const wchar_t kAudioBurnSimulationDoneText[] =
    L"Der simulierte Brennvorgang verlief erfolgreich!\nWollen Sie jetzt ohne Simulation brennen?";

namespace {

std::mutex g_noticeLock;
AudioBurnNotice g_notice;

// Converts text in the system's ANSI code page. The first call only measures, the second fills.
// The length is passed explicitly, so no terminating null is counted into the result, and a failed
// measurement gives an empty string.
std::wstring Wide(const std::string& text) {
  if (text.empty()) {
    return {};
  }
  const int n = MultiByteToWideChar(CP_ACP, 0, text.c_str(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring out(static_cast<std::size_t>(n > 0 ? n : 0), L'\0');
  if (n > 0) {
    MultiByteToWideChar(CP_ACP, 0, text.c_str(), static_cast<int>(text.size()), out.data(), n);
  }
  return out;
}

// Replaces `out` with the file's bytes. It is cleared only once the file is open and may hold a
// partial read after an error, so use it only when the answer is true.
bool ReadWholeFile(const std::wstring& path, std::string& out) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    return false;
  }
  out.clear();
  char buffer[4096];
  DWORD got = 0;
  bool ok = true;
  // A successful read of zero bytes is how ReadFile tells the end of the file, so the loop then
  // ends with `ok` still true. A failed read ends it with `ok` false.
  while ((ok = ReadFile(file, buffer, sizeof buffer, &got, nullptr) != FALSE) && got > 0) {
    out.append(buffer, got);
  }
  CloseHandle(file);
  return ok;
}

}  // namespace

// ---- CAudioBurnRenderer ----

struct CAudioBurnRenderer::Source {
  CACMFile file;
  // The length announced when the source was opened. Render trusts this number for where one entry
  // ends and the next begins, so it must agree with the entry's value in m_bytes.
  std::uint64_t frames = 0;
};

CAudioBurnRenderer::~CAudioBurnRenderer() { Close(); }

bool CAudioBurnRenderer::Open(IBurnFilesIface& playlist, std::wstring& error) {
  // Starting from empty lets one renderer be opened again. After a successful run m_sources,
  // m_bytes and m_tags have one element per playlist entry, in the same order; a failed run leaves
  // all three empty.
  Close();
  const int count = playlist.GetCount();
  for (int i = 0; i < count; ++i) {
    auto* record = new CFileInfo();
    // The record is reference counted. This reference is given back by Release on both ways out of
    // the loop body, so the record must not be used after that; `path` is a copy of its own and
    // stays valid for the error.
    record->AddRef();
    playlist.GetFileInfo(record, i);
    const std::wstring path = static_cast<const wchar_t*>(record->GetPath());
    auto* source = new Source;
    // The source joins the list before it is opened, so that Close also deletes it when opening
    // fails.
    m_sources.push_back(source);
    // An audio-CD track is opened with its record as its CD information.
    const void* cdInfo = record->GetFileType() == CFileInfo::eTypeCDTrack ? record : nullptr;
    if (source->file.Open(0, path.c_str(), 0, nullptr, cdInfo) != CACMFile::eOk ||
        source->file.GetLengthInFrames() == 0) {
      record->Release();
      error = path;
      Close();
      return false;
    }
    source->frames = source->file.GetLengthInFrames();
    m_bytes.push_back(source->frames * CACMFile::kFrameBytes);
    // A playlist entry that was never read knows only its file: the disc
    // gets the tags the file holds (a record with tags keeps its own).
    conversion::ReadSourceTags(*record);
    AudioBurnEntryTags entry;
    entry.title = static_cast<const wchar_t*>(record->GetTitle());
    entry.artist = static_cast<const wchar_t*>(record->GetArtist());
    entry.album = static_cast<const wchar_t*>(record->GetAlbum());
    entry.displayName = static_cast<const wchar_t*>(record->GetPath().GetFileName());
    m_tags.push_back(entry);
    record->Release();
  }
  return true;
}

// Fills the buffer across source borders. With 10 frames left in one source and room for 100, the
// first turn gives 10, the second steps to the next source, and the third gives up to 90 from it,
// with no gap between them. A remainder smaller than one frame is left unfilled.
std::size_t CAudioBurnRenderer::Render(std::uint8_t* buffer, std::size_t bytes) {
  std::size_t given = 0;
  while (given + CACMFile::kFrameBytes <= bytes && m_current < m_sources.size()) {
    Source& source = *m_sources[m_current];
    if (m_frame >= source.frames) {
      ++m_current;
      m_frame = 0;
      continue;
    }
    const std::uint64_t frames =
        std::min<std::uint64_t>((bytes - given) / CACMFile::kFrameBytes, source.frames - m_frame);
    // One read takes at most 65536 frames; the loop comes back for the rest of a larger buffer.
    const DWORD n = static_cast<DWORD>(std::min<std::uint64_t>(frames, 0x10000));
    // A source that holds less than it announced gives silence for the
    // rest: the table of contents was made with its announced length.
    if (source.file.ReadFrames(m_frame, n, buffer + given) > 1) {
      // The position has not moved yet, so the caller gets what was filled before this read and a
      // later call begins with the same frame.
      break;
    }
    m_frame += n;
    given += static_cast<std::size_t>(n) * CACMFile::kFrameBytes;
  }
  return given;
}

// Also puts the position back to the start of the first entry. It can be called repeatedly, and
// both Open and the destructor rely on that.
void CAudioBurnRenderer::Close() {
  for (Source* source : m_sources) {
    source->file.Close();
    delete source;
  }
  m_sources.clear();
  m_bytes.clear();
  m_tags.clear();
  m_current = 0;
  m_frame = 0;
}

// ---- the player's audio ----

std::size_t RenderAudioForBurn(std::uint8_t* buffer, std::size_t bytes) {
  IAudioBurnPlayer* player = GetAudioBurnPlayer();
  if (buffer == nullptr || bytes == 0) return 0;
  // The player counts in int. The limit is the largest int value that is a multiple of 4, so a
  // huge buffer is not cut within a 16-bit stereo frame.
  const int asked = static_cast<int>(std::min<std::size_t>(bytes, 0x7FFFFFFC));
  const int unfilled = player != nullptr ? player->RenderForBurn(buffer, asked) : asked;
  // The player answers how many bytes it did not fill. Asked for 4096 and answering 1096, it
  // filled 3000; the last 1096 become silence and the answer is 4096. The clamp keeps an answer
  // outside 0 to `asked` from giving a negative or too large count.
  const int filled = asked - std::clamp(unfilled, 0, asked);
  if (filled == 0) return 0;
  std::memset(buffer + filled, 0, bytes - static_cast<std::size_t>(filled));
  return bytes;
}

// ---- notices ----

AudioBurnNotice SetAudioBurnNotice(AudioBurnNotice sink) {
  std::lock_guard<std::mutex> hold(g_noticeLock);
  // The old sink goes back to the caller, who can install it again later. Installing an empty
  // function brings back the message box.
  AudioBurnNotice previous = std::move(g_notice);
  g_notice = std::move(sink);
  return previous;
}

void ShowAudioBurnNotice(const std::wstring& text) {
  AudioBurnNotice sink;
  {
    std::lock_guard<std::mutex> hold(g_noticeLock);
    // The sink is copied under the lock and called after the lock is released. A sink may
    // therefore call SetAudioBurnNotice itself; with this non-recursive mutex still held, that
    // would deadlock.
    sink = g_notice;
  }
  if (sink) {
    sink(text);
    return;
  }
  CBaseInformationDlg<>::ShowFromAnyThread(text.c_str(), 0, MB_OK, -1, nullptr, nullptr);
}

// ---- the write procedure ----

bool StartAudioBurnPass(const AudioBurnPass* pass, bool simulate) {
  // A missing pass or a pass without a start function counts as begun, so callers need no check of
  // their own.
  return pass == nullptr || !pass->start || pass->start(simulate);
}

void EndAudioBurnPass(const AudioBurnPass* pass, bool written) {
  if (pass != nullptr && pass->end) pass->end(written);
}

std::uint32_t RecorderConfigFlags(const CdRecorderRecord& recorder) {
  // An image takes whole sessions (written at once); the rest as the
  // recorder's capabilities say.
  std::uint32_t flags = eConfigPartialSessions | eConfigMoreSessions;
  if ((recorder.capabilities & kRecorderIsrc) != 0) flags |= eConfigIsrc;
  if ((recorder.capabilities & kRecorderCatalogNumber) != 0) flags |= eConfigCatalog;
  if ((recorder.capabilities & kRecorderSecondGenerationCopies) != 0) flags |= eConfigSecondGeneration;
  if ((recorder.capabilities & kRecorderIndexes) != 0) flags |= eConfigSubIndexes;
  return flags;
}

std::vector<std::uint8_t> SetCdSession(const CdRecorderRecord& recorder, const std::vector<std::uint8_t>& table) {
  // The size is checked first because everything below reads and writes at fixed offsets. The
  // caller takes the empty result as a refusal.
  if (table.size() != kCdTrackTableBytes) return {};
  std::vector<std::uint8_t> session = table;
  const auto put = [&session](std::size_t at, std::uint32_t value) {
    // Writes the value with its lowest byte first: 0x00012345 becomes 45 23 01 00.
    for (int i = 0; i < 4; ++i) session[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
  };
  // The session's sectors: every track with its pause and the sectors that
  // follow it.
  std::uint64_t program = 0;
  // Byte 41 holds the number of tracks and byte 40 the number of the first one. The second limit
  // keeps a larger count from running past the record area.
  for (std::size_t i = 0; i < table[41] && i < kCdTrackRecordsMax; ++i) {
    const std::size_t at = kCdTrackRecordsAt + i * kCdTrackRecordBytes;
    program += CdTrackTableWord(table, at) + CdTrackTableWord(table, at + 4) + (CdTrackTableWord(table, at + 8) & 0xFFFF) +
               ((CdTrackTableWord(table, at + 16) >> 21) & 3);
    // The track number the recorder shows while it writes the track.
    session[at + 429] = static_cast<std::uint8_t>(table[40] + i);
  }
  // An image has no lead-in or lead-out of its own: its cue sheet and
  // pack file are written after the audio.
  put(20, 0);
  put(24, 0);
  // The sum is kept in 64 bits and capped here, so that an oversized program shows as the largest
  // value instead of wrapping round to a small one that would pass the room check.
  put(28, static_cast<std::uint32_t>(std::min<std::uint64_t>(program, 0xFFFFFFFFu)));
  const CdRecorderConfig& c = recorder.config;
  // A disc that cannot be written or is already closed offers no room, whatever its record says.
  put(32, c.writable && !c.closed ? c.roomFrames : 0);
  return session;
}

namespace {

// Where the write procedure's messages go: the progress bar over the
// owner, the results log, the observer of the choices.
class CWriteReporter {
 public:
  // With an owner, kit messages and log lines go to a result window. Without one, a call-back that
  // answers 0 is registered and the log sink stays as it was. If the result window cannot be made,
  // the user is told and neither is installed, but the write can still go on.
  CWriteReporter(AudioBurnChoices& choices) : m_choices(choices) {
    if (choices.owner != nullptr) {
      m_result = std::make_unique<CResult>(choices.owner);
      if (m_result->GetSafeHwnd() != nullptr) {
        m_registered = RegisterKitMessageCallback(&CResult::MsgCBFunc, ProgramName().c_str());
        CResult* result = m_result.get();
        // The sink holds a plain pointer to the result window, so it must be taken out before that
        // window is destroyed.
        m_previousLog = SetKitLogSink([result](int severity, const std::wstring& line) { result->AddLine(severity, line); });
        m_logInstalled = true;
      } else {
        ShowTypedMessageBox(choices.owner, MB_OK | MB_ICONERROR, kMsgError, kMsgOutOfMemory, 1);
      }
    } else {
      m_registered = RegisterKitMessageCallback(&CWriteReporter::Quiet, "sonvera");
    }
  }
  CWriteReporter(const CWriteReporter&) = delete;
  CWriteReporter& operator=(const CWriteReporter&) = delete;
  ~CWriteReporter() {
    // The body runs before the members are destroyed. The call-back and the log sink are therefore
    // gone while m_result still exists, and no late message can reach a deleted window.
    CloseProgress();
    if (m_registered) RegisterKitMessageCallback(nullptr, nullptr);
    if (m_logInstalled) SetKitLogSink(std::move(m_previousLog));
  }

  // The progress bar of the write, made on first use.
  void OpenProgress() {
    if (m_progress == nullptr && m_choices.owner != nullptr) m_progress = std::make_unique<ProgressBar>(m_choices.owner);
  }
  void CloseProgress() { m_progress.reset(); }
  ProgressBar* Progress() const { return m_progress.get(); }

  void Text(unsigned id, const std::vector<TypedArg>& args = {}) { Tell(AudioBurnMessage::eText, id, args); }
  void Title(unsigned id, const std::vector<TypedArg>& args = {}) { Tell(AudioBurnMessage::eTitle, id, args); }
  void Log(unsigned id, const std::vector<TypedArg>& args = {}, int severity = 0) {
    Tell(AudioBurnMessage::eLog, id, args, severity);
  }
  void Range(std::uint32_t sectors) {
    if (m_progress) m_progress->SetRange(sectors);
  }
  // False once the progress bar's Cancel was pressed.
  bool At(std::uint32_t sector) {
    // Without a bar there is nothing to cancel, so the write goes on. With one, pumping its
    // messages here is what lets a press on Cancel be noticed during the write.
    if (!m_progress) return true;
    m_progress->SetPos(sector);
    m_progress->Pump();
    return !m_progress->IsCancelled();
  }
  // The recorder's own error, as the kit tells it.
  void RecorderError(const std::string& text) {
    // This text arrives ready made, so it bypasses Tell, which would load a text by its number.
    // The observer gets it first, then the kit's reporting.
    AudioBurnMessage m;
    m.where = AudioBurnMessage::eBox;
    m.id = kMsgKitText;
    m.severity = 2;
    m.text = Wide(text);
    if (m_choices.message) m_choices.message(m);
    KitReportMessage(2, {text});
  }
  // CCdInfo over the recorder's disc, when it cannot take the burn.
  // What building the track table tells goes to the log; its questions
  // are asked over the bar (OK without windows).
  CdTrackTableChoices TrackTableChoices(const CdRecorderRecord& recorder) {
    CdTrackTableChoices c;
    c.recorderFlags = RecorderConfigFlags(recorder);
    // Both functions capture `this`, so the choices must not outlive the reporter. Message 8710 is
    // logged as a warning and the others as errors.
    c.tell = [this](int id, const std::vector<std::string>& args) {
      std::vector<TypedArg> typed;
      for (const std::string& a : args) typed.emplace_back(std::wstring(a.begin(), a.end()));
      Log(static_cast<unsigned>(id), typed, id == 8710 ? 1 : 2);
    };
    c.ask = [this](int id) {
      Log(static_cast<unsigned>(id), {}, 1);
      if (m_choices.owner == nullptr) return true;
      // The question belongs to the bar while the bar has a window, otherwise to the owner's
      // window.
      CWnd* owner = m_progress && m_progress->GetSafeHwnd() != nullptr ? static_cast<CWnd*>(m_progress.get()) : m_choices.owner;
      return ShowTypedMessageBox(owner, MB_OKCANCEL | MB_ICONWARNING, kMsgWarning, static_cast<unsigned>(id), 1) == IDOK;
    };
    return c;
  }

  void ShowDiscInfo(const CdRecorderRecord& recorder, std::uint32_t frames) {
    if (m_choices.owner == nullptr) return;
    CWnd* owner = m_progress && m_progress->GetSafeHwnd() != nullptr ? static_cast<CWnd*>(m_progress.get()) : m_choices.owner;
    CCdInfo info(&recorder, frames, owner);
    info.DoModal();
  }

 private:
  static int Quiet(const MsgStruct*) { return 0; }
  static std::string ProgramName() {
    const std::wstring name = static_cast<const wchar_t*>(CBaseInformationDlg<>::GetProgramText());
    std::string out;
    // Characters from 0x100 on do not fit into one byte and become question marks.
    for (wchar_t c : name) out += c < 0x100 ? static_cast<char>(c) : '?';
    return out;
  }
  // The common path of texts, titles and log lines. The bar gets the number and arguments, the log
  // gets the finished text, and the observer gets both, even when there are no windows.
  void Tell(AudioBurnMessage::Where where, unsigned id, const std::vector<TypedArg>& args, int severity = 0) {
    AudioBurnMessage m;
    m.where = where;
    m.id = id;
    m.severity = severity;
    m.text = LoadTypedMessage(where == AudioBurnMessage::eLog ? 1024 : 128, id, 1, args);
    m.args = args;
    if (where == AudioBurnMessage::eText && m_progress) m_progress->SetText(id, args);
    if (where == AudioBurnMessage::eTitle && m_progress) m_progress->SetTitle(id, args);
    if (where == AudioBurnMessage::eLog) KitPrintMessage(severity, m.text);
    if (m_choices.message) m_choices.message(m);
  }

  // Refers to the caller's object, which must live longer than the reporter.
  AudioBurnChoices& m_choices;
  std::unique_ptr<CResult> m_result;
  std::unique_ptr<ProgressBar> m_progress;
  bool m_registered = false;
  bool m_logInstalled = false;
  KitLogSink m_previousLog;
};

// The minutes of the write at the recorder's speed, as the title shows them.
std::wstring TotalMinutes(std::uint32_t sectors, int speed) {
  const std::uint32_t fps = static_cast<std::uint32_t>(std::max(1, speed)) * 75;
  // Works out whole seconds with almost a minute added, so that cutting to minutes rounds up. For
  // 270000 sectors at speed 8, fps is 600 and 305999 / 600 gives 509 seconds, or 8:29, shown as 8
  // for a write of 7.5 minutes. An exact number of minutes is not raised.
  const std::uint32_t frames = ((sectors + 60 * fps - 1) / fps) * 75;
  return FormatCdFrames(frames).substr(0, 2);
}

}  // namespace

bool WriteAudioCdFromToc(const std::wstring& tocPath,
                         const std::function<std::size_t(std::uint8_t*, std::size_t)>& render,
                         const std::uint8_t* cdTextBlock, const std::string& discTitle,
                         const std::string& discPerformer, const std::vector<std::string>& trackPerformers,
                         const AudioCdImageTarget& target, std::wstring* written,
                         const AudioBurnPass* pass, AudioBurnChoices* choices) {
  std::string data;
  if (!ReadWholeFile(tocPath, data)) {
    return false;
  }
  // With null `choices` this empty set is used: no questions, no observers, no windows and the
  // default options. The code below can then test each function without testing the pointer too.
  AudioBurnChoices none;
  AudioBurnChoices& chosen = choices != nullptr ? *choices : none;
  chosen.images.clear();
  // The result window and the kit's call-back live for the whole write.
  CWriteReporter report(chosen);
  TocLineList lines = ReadTocLines(data);
  CdDataList disc;
  std::string reasons;
  // Pure information is dropped; the other messages are collected, one per line, and shown only if
  // reading the layout fails.
  const TocMessageSink sink = [&reasons](const TocMessage& message) {
    if (!message.information) {
      reasons += FormatTocMessage(message) + "\n";
    }
  };
  if (!disc.ReadToc(lines, true, sink)) {
    ShowAudioBurnNotice(L"Das Inhaltsverzeichnis der CD ist nicht lesbar: es wurde nichts geschrieben.\n\n" +
                        Wide(reasons));
    return false;
  }
  std::vector<std::uint8_t> packs;
  if (cdTextBlock != nullptr) {
    packs.assign(cdtext::kCdTextBlockSize, 0);
    if (cdtext::BuildCdTextPacksFromBlock(cdTextBlock, packs.data()) != cdtext::eCdTextOk) {
      // CD-TEXT is optional: if the packs cannot be built, the disc is written without them.
      packs.clear();
    }
  }
  report.OpenProgress();
  report.Text(kMsgWaitingForRecorder);
  // The recorder: the image recorder is the only one of this machine.
  std::vector<CdRecorderRecord> recorders = ListCdRecorders();
  const int recorderIndex = ChooseCdRecorder(report.Progress() != nullptr ? report.Progress() : chosen.owner, recorders);
  if (recorderIndex < 0) {
    report.CloseProgress();
    ShowAudioBurnNotice(std::wstring(kAudioBurnEndedText) + L"\n\nEs wurde nichts geschrieben: kein Brenner.");
    return false;
  }
  // A copy, so the room override below changes this write alone and not the recorder list.
  CdRecorderRecord recorder = recorders[static_cast<std::size_t>(recorderIndex)];
  // Opening the recorder applies the device options.
  ApplyDeviceIoOptions();
  ApplyTrackAtOnceOption();
  // A further image recorder writes into its own folder.
  const std::wstring imageFolder = recorder.imageFolder.empty() ? target.folder : recorder.imageFolder;
  // CreateDirectoryW also fails when the folder already exists, so its answer does not decide
  // anything here.
  if (!recorder.imageFolder.empty()) CreateDirectoryW(imageFolder.c_str(), nullptr);
  if (chosen.roomFrames != 0) recorder.config.roomFrames = chosen.roomFrames;
  if (chosen.ask && !chosen.ask(chosen.options)) {
    report.CloseProgress();
    ShowAudioBurnNotice(std::wstring(kAudioBurnEndedText) +
                        L"\n\nEs wurde nichts geschrieben: die Schreibeinstellungen wurden abgebrochen.");
    return false;
  }
  AudioBurnOptions& options = chosen.options;
  // At least one copy guarantees that the copy loop runs. The value is changed in the caller's
  // options, which therefore show what was really used.
  options.copies = std::clamp(options.copies, 1, 100);
  AudioCdImageTexts texts;
  texts.discTitle = discTitle;
  texts.discPerformer = discPerformer;
  texts.trackPerformers = trackPerformers;
  std::wstring folder = imageFolder;
  if (!folder.empty() && folder.back() != L'\\') {
    folder += L'\\';
  }
  // For the name "Album" the first copy is "Album" and the second "Album (2)". A caller's own
  // naming function replaces this rule altogether.
  const auto nameOf = [&](int copy) {
    if (chosen.nameOfCopy) return chosen.nameOfCopy(copy, imageFolder);
    return copy == 1 ? target.name : target.name + L" (" + std::to_wstring(copy) + L")";
  };
  // The disc's audio in sectors: the session the recorder must take.
  const std::uint64_t discBytes = disc.prev != &disc ? disc.prev->End() : 0;
  // A sector that is only begun counts as a whole one.
  const std::uint32_t sectors = static_cast<std::uint32_t>((discBytes + kCdFrameBytes - 1) / kCdFrameBytes);
  std::wstring failure;
  // The copies that failed after a first one went through, with why.
  std::vector<std::pair<int, std::wstring>> failedCopies;
  bool simulate = options.simulate;
  int errors = 0;
  // Runs at most twice: once for a simulation and, if the user agrees, once more for the real
  // write. Only the simulation branch at the bottom leads back here, and it clears `simulate`
  // first.
  for (;;) {
    // A simulation renders the disc once, as its write would, into nothing.
    const int copies = simulate ? 1 : options.copies;
    bool passed = false;
    // The first failing copy ends the run; a later one counts as an error
    // and the next copy follows.
    const auto copyFailed = [&](int copy, const std::wstring& why) {
      if (copy == 1) {
        failure = why;
        return true;
      }
      ++errors;
      failedCopies.emplace_back(copy, why);
      return false;
    };
    for (int copy = 1; copy <= copies; ++copy) {
      report.OpenProgress();
      report.Title(kMsgWritingCd, {copy, copies, errors});
      report.Range(1);
      if (copy > 1) report.Log(kMsgLoadingDisc, {copy - 1});
      report.Text(kMsgCheckingToc);
      // The disc must take the session.
      if (!recorder.config.writable || recorder.config.closed) {
        report.Log(kMsgDiscNotWritable, {}, 2);
        report.ShowDiscInfo(recorder, sectors);
        if (copyFailed(copy, FormatTypedMessage(kMsgDiscNotWritable, {}))) break;
        continue;
      }
      // The track table goes to the recorder, which answers the session it
      // would write and the room it has.
      std::vector<std::uint8_t> table;
      if (!disc.BuildTrackTable(report.TrackTableChoices(recorder), table)) {
        const std::wstring why = L"das Inhaltsverzeichnis passt nicht zum Brenner.";
        if (copy == 1) {
          failure = why;
          break;
        }
        copyFailed(copy, why);
        continue;
      }
      // Word 28 of the session is the program's length and word 32 the free room, both in CD
      // frames. A program exactly as long as the room is accepted.
      const std::vector<std::uint8_t> session = SetCdSession(recorder, table);
      const std::uint32_t needed = CdTrackTableWord(session, 28), room = CdTrackTableWord(session, 32);
      if (session.empty() || room < needed) {
        report.Log(kMsgNotEnoughRoom, {FormatCdFrames(needed), FormatCdFrames(room)}, 2);
        report.ShowDiscInfo(recorder, needed);
        if (copyFailed(copy, FormatTypedMessage(kMsgNotEnoughRoom, {FormatCdFrames(needed), FormatCdFrames(room)})))
          break;
        continue;
      }
      if (copy == 1) report.Log(kMsgLoadingDisc, {0});
      if (!StartAudioBurnPass(pass, simulate)) {
        // The end function is called even when the start was refused, so it must cope with a pass
        // that never got going. The refusal ends the whole run, whichever copy it came in, and
        // images already written are kept.
        EndAudioBurnPass(pass, false);
        failure = L"der Player kann die Playliste nicht abspielen.";
        break;
      }
      // A simulation has no name because it writes no image, and the naming function is not asked
      // for it.
      const std::wstring name = simulate ? std::wstring() : nameOf(copy);
      std::string error;
      // The bar counts the disc's sectors; the image has no lead-in of
      // its own: its table of contents is written after the audio.
      report.Range(std::max<std::uint32_t>(sectors, 1));
      report.Title(kMsgTotalTime, {TotalMinutes(sectors, options.speed)});
      bool cancelled = false;
      // Once set, `cancelled` stays set for this copy, so each later report also answers false.
      // The observer is told even after the bar's Cancel was pressed.
      const AudioCdProgress told = [&](std::uint64_t done, std::uint64_t total) {
        if (!report.At(static_cast<std::uint32_t>(done / kCdFrameBytes))) cancelled = true;
        if (chosen.progress && !chosen.progress(copy, copies, simulate, done, total)) cancelled = true;
        return !cancelled;
      };
      AudioCdWriteSteps steps;
      steps.track = [&report](int track) { report.Text(kMsgWritingTrack, {track}); };
      steps.closing = [&report, &disc] { report.Text(kMsgWritingLeadInLeadOut, {static_cast<int>(disc.startIndex)}); };
      steps.recorderError = [&report](const std::string& text) { report.RecorderError(text); };
      const bool ok = WriteAudioCdImage(disc, render, texts, packs.empty() ? nullptr : packs.data(), imageFolder,
                                        name, error, simulate, told, &steps);
      // The pass hears true only for a real image; a successful simulation ends with false. It is
      // closed before the result is looked at, so every outcome of the writing reaches it.
      EndAudioBurnPass(pass, ok && !simulate);
      if (ok) report.At(sectors);
      report.Text(kMsgWritingEnded);
      if (!ok) {
        // A cancel is recognised by its error text. It has to be told apart from a real failure,
        // after which later copies would still be tried.
        const bool byUser = error == kAudioCdWriteCancelled;
        const std::wstring why = byUser ? std::wstring(L"das Schreiben wurde abgebrochen.") : Wide(error);
        report.Log(kMsgKitText, {why}, 2);
        report.Log(kMsgWriteDoneWithErrors, {}, 2);
        // A cancel ends the copies, whichever copy it came in.
        if (byUser) {
          failure = why;
          break;
        }
        if (copyFailed(copy, why)) break;
        continue;
      }
      report.Log(simulate ? kMsgSimulationDone : kMsgWriteDone);
      passed = true;
      if (!simulate) {
        // The path is put together from the folder and name given to the image writer. `written`
        // is overwritten by each copy and so ends up with the last one.
        chosen.images.push_back(folder + name + L".cue");
        if (written != nullptr) *written = chosen.images.back();
      }
      if (chosen.copyDone) chosen.copyDone(options);
    }
    report.CloseProgress();
    if (chosen.progressDone) chosen.progressDone();
    if (simulate && passed && failure.empty()) {
      // Without an afterSimulation function, or when it answers false, the run ends after the
      // simulation. The answer is then false although nothing failed, because no image was made.
      if (chosen.afterSimulation && chosen.afterSimulation()) {
        simulate = false;
        continue;
      }
      ShowAudioBurnNotice(std::wstring(kAudioBurnEndedText) +
                          L"\n\nDie Schreibsimulation verlief erfolgreich. Es wurde kein CD-Abbild geschrieben.");
      return false;
    }
    break;
  }
  // No drive is written here: the recorder is an image in a folder.
  std::wstring text = kAudioBurnEndedText;
  text += L"\n\n";
  const std::size_t made = chosen.images.size();
  if (made == 1) {
    text += L"Das CD-Abbild wurde geschrieben: " + chosen.images.front();
  } else if (made > 1) {
    text += L"Die CD-Abbilder wurden geschrieben:";
    for (const std::wstring& cue : chosen.images) text += L"\n" + cue;
  }
  // Lists the later copies that failed on their own. A failure that ended the run is kept in
  // `failure` and added below.
  for (const auto& [copy, why] : failedCopies) {
    text += L"\n\nKopie " + std::to_wstring(copy) + L" von " + std::to_wstring(options.copies) +
            L" wurde nicht geschrieben: " + why;
  }
  if (!failure.empty()) {
    if (made > 0) text += L"\n\n";
    // `simulate` is still set only if the simulation itself failed. Otherwise the wording depends
    // on whether an image was made before the run stopped, as when copy 3 is cancelled after two
    // were written.
    text += (simulate ? L"Die Schreibsimulation ist fehlgeschlagen: " : made > 0 ? L"Die weiteren Kopien wurden nicht geschrieben: "
                                                                                  : L"Das CD-Abbild wurde nicht geschrieben: ") +
            failure;
  }
  // The result window stays open with the log until the notice is read.
  ShowAudioBurnNotice(text);
  // One image is enough for true, even when other copies failed or were cancelled; `chosen.images`
  // tells exactly which ones exist.
  return made > 0;
}
