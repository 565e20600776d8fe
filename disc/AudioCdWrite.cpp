#include "disc/AudioCdWrite.h"

#include <algorithm>
#include <cstring>
#include <mutex>

#include "appgui/InformationDlg.h"
#include "conversion/ACMFile.h"
#include "conversion/CoverCarry.h"
#include "disc/AudioBurnPlayer.h"
#include "disc/AudioCdImageWriter.h"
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
  std::uint64_t frames = 0;
};

CAudioBurnRenderer::~CAudioBurnRenderer() { Close(); }

bool CAudioBurnRenderer::Open(IBurnFilesIface& playlist, std::wstring& error) {
  Close();
  const int count = playlist.GetCount();
  for (int i = 0; i < count; ++i) {
    auto* record = new CFileInfo();
    record->AddRef();
    playlist.GetFileInfo(record, i);
    const std::wstring path = static_cast<const wchar_t*>(record->GetPath());
    auto* source = new Source;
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
    const DWORD n = static_cast<DWORD>(std::min<std::uint64_t>(frames, 0x10000));
    // A source that holds less than it announced gives silence for the
    // rest: the table of contents was made with its announced length.
    if (source.file.ReadFrames(m_frame, n, buffer + given) > 1) {
      break;
    }
    m_frame += n;
    given += static_cast<std::size_t>(n) * CACMFile::kFrameBytes;
  }
  return given;
}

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
  const int asked = static_cast<int>(std::min<std::size_t>(bytes, 0x7FFFFFFC));
  const int unfilled = player != nullptr ? player->RenderForBurn(buffer, asked) : asked;
  const int filled = asked - std::clamp(unfilled, 0, asked);
  if (filled == 0) return 0;
  std::memset(buffer + filled, 0, bytes - static_cast<std::size_t>(filled));
  return bytes;
}

// ---- notices ----

AudioBurnNotice SetAudioBurnNotice(AudioBurnNotice sink) {
  std::lock_guard<std::mutex> hold(g_noticeLock);
  AudioBurnNotice previous = std::move(g_notice);
  g_notice = std::move(sink);
  return previous;
}

void ShowAudioBurnNotice(const std::wstring& text) {
  AudioBurnNotice sink;
  {
    std::lock_guard<std::mutex> hold(g_noticeLock);
    sink = g_notice;
  }
  if (sink) {
    sink(text);
    return;
  }
  CBaseInformationDlg<>::ShowFromAnyThread(text.c_str(), 0, MB_OK, -1, nullptr, nullptr);
}

// ---- the write procedure ----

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
  TocLineList lines = ReadTocLines(data);
  CdDataList disc;
  std::string reasons;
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
      packs.clear();
    }
  }
  AudioBurnChoices none;
  AudioBurnChoices& chosen = choices != nullptr ? *choices : none;
  chosen.images.clear();
  if (chosen.ask && !chosen.ask(chosen.options)) {
    ShowAudioBurnNotice(std::wstring(kAudioBurnEndedText) +
                        L"\n\nEs wurde nichts geschrieben: die Schreibeinstellungen wurden abgebrochen.");
    return false;
  }
  AudioBurnOptions& options = chosen.options;
  options.copies = std::clamp(options.copies, 1, 100);
  AudioCdImageTexts texts;
  texts.discTitle = discTitle;
  texts.discPerformer = discPerformer;
  texts.trackPerformers = trackPerformers;
  std::wstring folder = target.folder;
  if (!folder.empty() && folder.back() != L'\\') {
    folder += L'\\';
  }
  const auto nameOf = [&](int copy) {
    if (chosen.nameOfCopy) return chosen.nameOfCopy(copy);
    return copy == 1 ? target.name : target.name + L" (" + std::to_wstring(copy) + L")";
  };
  std::wstring failure;
  bool simulate = options.simulate;
  for (;;) {
    // A simulation renders the disc once, as its write would, into nothing.
    const int copies = simulate ? 1 : options.copies;
    bool passed = false;
    for (int copy = 1; copy <= copies; ++copy) {
      if (pass != nullptr && pass->start && !pass->start(simulate)) {
        if (pass->end) pass->end(false);
        failure = L"der Player kann die Playliste nicht abspielen.";
        break;
      }
      const std::wstring name = simulate ? std::wstring() : nameOf(copy);
      std::string error;
      AudioCdProgress told;
      if (chosen.progress)
        told = [&chosen, copy, copies, simulate](std::uint64_t done, std::uint64_t total) {
          return chosen.progress(copy, copies, simulate, done, total);
        };
      const bool ok = WriteAudioCdImage(disc, render, texts, packs.empty() ? nullptr : packs.data(), target.folder,
                                        name, error, simulate, told);
      if (pass != nullptr && pass->end) pass->end(ok && !simulate);
      if (!ok) {
        failure = error == kAudioCdWriteCancelled ? std::wstring(L"das Schreiben wurde abgebrochen.") : Wide(error);
        break;
      }
      passed = true;
      if (!simulate) {
        chosen.images.push_back(folder + name + L".cue");
        if (written != nullptr) *written = chosen.images.back();
      }
      if (chosen.copyDone) chosen.copyDone(options);
    }
    if (chosen.progressDone) chosen.progressDone();
    if (simulate && passed && failure.empty()) {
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
  if (!failure.empty()) {
    if (made > 0) text += L"\n\n";
    text += (simulate ? L"Die Schreibsimulation ist fehlgeschlagen: " : made > 0 ? L"Die weiteren Kopien wurden nicht geschrieben: "
                                                                                  : L"Das CD-Abbild wurde nicht geschrieben: ") +
            failure;
  }
  ShowAudioBurnNotice(text);
  return made > 0;
}
