/*
 * Shows recommended songs as a horizontal strip of blocks in a static control and fetches them on
 * a worker thread. A request first waits as the pending command, possibly for a timer, then goes
 * into the one command slot of the channel that window and worker share; the worker runs the
 * similarity search and posts the hits back one by one as counted answers, which become blocks. A
 * generation number, raised on each reset, lets the window drop answers to earlier requests.
 * Painting stores the measured title and artist sizes that hit testing later reads, so a block's
 * text reacts to the pointer only once it has been painted. Arrows, wheel, timers and touch
 * panning move the same scroll offset, which is 0 at the start of the list and negative beyond it.
 */
#include "adviser/LirumAdviserCtrl.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <mutex>
#include <string>

#include "adviser/LirumAdviserFullTextTip.h"
#include "appgui/BackgroundActivity.h"
#include "appgui/HelpText.h"
#include "appgui/TabCtrl.h"
#include "config/CRMCounterTable.h"
#include "config/ConfigurationManager.h"
#include "config/IniFile.h"
#include "foundation/OVThread.h"
#include "media/FileInfo.h"
#include "media/FileInfoArray.h"
#include "media/detail/OrvelFM.h"
#include "platform/mfc/AfxOle.h"
#include "platform/outside/OVGesture/OVGesture.h"
#include "platform/win32/base/Handles.h"
#include "platform/win32/kernel/Memory.h"
#include "platform/win32/user/Clipboard.h"
#include "skin/drawing/DIB.h"
#include "platform/win32/controls/Controls.h"
#include "platform/win32/kernel/Sync.h"
#include "platform/win32/commctrl/TrackMouseEvent.h"
#include "platform/win32/commdlg/CommDlg.h"
#include "platform/win32/dialogs/Dialogs.h"
#include "platform/win32/files/FileApi.h"
#include "platform/win32/gdi/ScrollWindow.h"
#include "platform/win32/process/Processes.h"
#include "platform/win32/process/ShellExecute.h"
#include "platform/win32/process/Threads.h"
#include "playlists/KavrelAudioChamber.h"
#include "playlists/KavrelParameters.h"
#include "playlists/PLGenEngine.h"
#include "playlists/PLGenLibrary.h"
#include "playlists/PLGenParameters.h"

namespace {

const wchar_t kTextPreparing[] = L"Die Empfehlungsliste wird vorbereitet...";    // 59960
const wchar_t kTextNoRecommendation[] =
    L"F\u00fcr diesen Titel stehen noch keine Empfehlungen zur Verf\u00fcgung.";  // 59954, 59943
const wchar_t kTextNoSong[] = L"Es wurde noch kein Titel ausgew\u00e4hlt.";         // 59945
const wchar_t kTextBuilding[] = L"Liste wird erstellt...";                          // 59946
const wchar_t kTextRunning[] = L"lirum l\u00e4uft...";                               // 59956

// Shared by all controls and read on the window's thread as well as the worker's, so it belongs
// set before a control is created.
CLirumAdviserCtrl::ConfigIntSource g_configSource = nullptr;
// Not owned here. While it is null, clicks that need the application, such as play or favourite,
// do nothing.
CLirumAdviserCtrl::IActions* g_actions = nullptr;

int ConfigInt(const wchar_t* section, const wchar_t* key, int defaultValue) {
  return g_configSource != nullptr ? g_configSource(section, key, defaultValue) : defaultValue;
}

// Atomic because answers are created on the worker's thread and mostly released on the window's.
std::atomic<long> g_liveResponses{0};

// The library record of a similarity track id (file id + 1), accepted only
// when the library holds it as analysed.
bool LookupSimilarTrack(CPLGenLibrary& library, uint64_t tuid, CFileInfo& record) {
  // Zero stands for no track. The largest id accepted is 0x100000000, whose file id 0xFFFFFFFF
  // still fits in 32 bits.
  if (tuid == 0 || tuid - 1 > 0xFFFFFFFFull) return false;
  if (!library.LoadFileInfoById(static_cast<int>(static_cast<uint32_t>(tuid - 1)), record)) return false;
  // The state is tested after loading, so when this returns false the record may already hold the
  // rejected song.
  const int state = record.GetAnalysisState();
  return state == 2 || state == 3;
}

// The order must follow ESprite: LoadSkin stores the rectangle found under key i in m_sprites[i].
const wchar_t* const kSpriteKeys[CLirumAdviserCtrl::eSpriteCount] = {
    L"Cover_Disable",   L"LArrow_Std",      L"LArrow_MO",       L"LArrow_Pressed", L"LArrow_Dis",
    L"RArrow_Std",      L"RArrow_MO",       L"RArrow_Pressed",  L"RArrow_Dis",     L"Similarity_Full",
    L"Similarity_Nil",  L"PlayMO_Std",      L"PlayMO_InPlay",   L"LoveSong",       L"LoveSong_Dis",
    L"PlayBtn",         L"PauseBtn"};

const wchar_t kTextArtistLine[] = L"K\u00fcnstler: %s";  // 59948
const wchar_t kTextGenre[] = L"Genre:";                   // 59950
const wchar_t kTextNoEntry[] = L"keine Angabe";           // 59963
// Each dollar sign stands for a zero character. ExportList puts the zeros in, because the file
// dialog wants its filter as zero-separated pairs of name and pattern.
const wchar_t kTextTextFiles[] = L"Text Dateien$*.TXT$";   // 59981

// The export file's caption and separator lines and its field labels.
const wchar_t kExportCaption[] = L"\r\n\t\t################# NEW CAPTION #################\r\n\r\n";
const wchar_t kExportSeparator[] = L"##########################################################\r\n";
// Paired by position with the values array in WriteCaption; a change of order here needs the same
// change there.
const wchar_t* const kExportLabels[] = {L"Titel", L"K\u00fcnstler", L"Label", L"Genre"};

// Writes the characters as UTF-16LE, two bytes each, without terminator.
bool WriteWide(HANDLE file, const wchar_t* text, size_t length) {
  // Goes through 16-bit units because wchar_t may be wider than two bytes on the platform this is
  // built for.
  std::u16string units;
  units.reserve(length);
  for (size_t i = 0; i < length; ++i) {
    const uint32_t c = static_cast<uint32_t>(text[i]);
    // A character beyond 16 bits becomes a surrogate pair: U+1F600 less 0x10000 is 0xF600, its
    // upper part 0x3D gives 0xD83D and its lower ten bits 0x200 give 0xDE00.
    if (c > 0xFFFF) {
      units.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
      units.push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
    } else {
      units.push_back(static_cast<char16_t>(c));
    }
  }
  std::string bytes;
  bytes.reserve(units.size() * 2);
  for (char16_t u : units) {
    // Low byte first whatever the machine's own byte order is, so 0x00FC is written as FC 00.
    bytes.push_back(static_cast<char>(u & 0xFF));
    bytes.push_back(static_cast<char>(u >> 8));
  }
  DWORD written = 0;
  // A write that stores fewer bytes than asked counts as a failure too.
  return ::WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) != FALSE &&
         written == bytes.size();
}

// One block's field lines ("label: \"value\"", each only when set) and
// its separator; false at the first failed write.
bool WriteCaption(HANDLE file, const CFileInfo& record) {
  const OvOSAL::OvString* values[] = {&record.GetTitle(), &record.GetArtist(), &record.GetAlbum(),
                                      &record.GetGenre()};
  for (size_t i = 0; i < 4; ++i) {
    // A record with none of the four values set still gets its separator line.
    if (values[i]->IsEmpty()) continue;
    OvOSAL::OvString line;
    line.Format(L"%s: \"%s\"\r\n", kExportLabels[i], static_cast<const wchar_t*>(*values[i]));
    if (!WriteWide(file, line, static_cast<size_t>(line.GetLength()))) return false;
  }
  return WriteWide(file, kExportSeparator, wcslen(kExportSeparator));
}

int Width(const RECT& r) { return r.right - r.left; }
int Height(const RECT& r) { return r.bottom - r.top; }

// A colour entry: the first three values of a rectangle entry are red,
// green and blue; *on tells whether the fourth is not 0.
COLORREF SkinColor(COVIniFile& ini, const wchar_t* section, const wchar_t* key, COLORREF fallback,
                   bool* on = nullptr) {
  // A missing entry gives the fallback and also switches *on off, so an optional element such as
  // the line below stays hidden unless the skin asks for it.
  RECT value{};
  if (!ini.GetRect(section, key, &value)) {
    if (on != nullptr) *on = false;
    return fallback;
  }
  if (on != nullptr) *on = value.bottom != 0;
  // Each part is cut to its low byte: 255 stays 255, while 256 would count as 0.
  return RGB(value.left & 0xFF, value.top & 0xFF, value.right & 0xFF);
}

// An empty or reversed rectangle draws nothing, so callers may pass what is left beside a
// one-pixel line without checking its width.
void FillColor(HDC dc, const RECT& rect, COLORREF color) {
  if (rect.right <= rect.left || rect.bottom <= rect.top) return;
  HBRUSH brush = CreateSolidBrush(color);
  FillRect(dc, &rect, brush);
  DeleteObject(brush);
}

// The border is one pixel wide and lies inside the rectangle. A rectangle one pixel high therefore
// comes out as a plain line, which is how Paint draws the line below.
void FrameColor(HDC dc, const RECT& rect, COLORREF color) {
  if (rect.right <= rect.left || rect.bottom <= rect.top) return;
  HBRUSH brush = CreateSolidBrush(color);
  FrameRect(dc, &rect, brush);
  DeleteObject(brush);
}

void HorizontalGradient(HDC dc, const RECT& rect, COLORREF from, COLORREF to) {
  if (rect.right <= rect.left || rect.bottom <= rect.top) return;
  TRIVERTEX vertices[2] = {};
  vertices[0].x = rect.left;
  vertices[0].y = rect.top;
  // GradientFill takes 16-bit colour parts, so the 8-bit values move into the high byte: 255
  // becomes 0xFF00.
  vertices[0].Red = static_cast<COLOR16>(GetRValue(from) << 8);
  vertices[0].Green = static_cast<COLOR16>(GetGValue(from) << 8);
  vertices[0].Blue = static_cast<COLOR16>(GetBValue(from) << 8);
  vertices[1].x = rect.right;
  vertices[1].y = rect.bottom;
  vertices[1].Red = static_cast<COLOR16>(GetRValue(to) << 8);
  vertices[1].Green = static_cast<COLOR16>(GetGValue(to) << 8);
  vertices[1].Blue = static_cast<COLOR16>(GetBValue(to) << 8);
  // The mesh names the two vertices by index as the upper left and lower right corners.
  GRADIENT_RECT mesh{0, 1};
  GradientFill(dc, vertices, 2, &mesh, 1, GRADIENT_FILL_RECT_H);
}

// One line of text in the box, end ellipsis, no prefixes; the height the
// drawing used.
int DrawLine(HDC dc, const OvOSAL::OvString& text, RECT box, HFONT font, COLORREF color) {
  // A null font means the skin named none, and the font already in the device context is used. The
  // old font goes back afterwards, so the skin's font is not left selected when FreeSkin deletes
  // it.
  HGDIOBJ old = font != nullptr ? SelectObject(dc, font) : nullptr;
  SetTextColor(dc, color);
  const int height = DrawTextW(dc, text, text.GetLength(), &box, DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOPREFIX);
  if (old != nullptr) SelectObject(dc, old);
  return height;
}

// Gives the full width of the text, even where DrawLine had to shorten it with an ellipsis. The
// pointer code compares this width with the block's edge to find out whether a line was cut.
int MeasureLine(HDC dc, const OvOSAL::OvString& text, HFONT font) {
  HGDIOBJ old = font != nullptr ? SelectObject(dc, font) : nullptr;
  RECT box{0, 0, 0, 0};
  DrawTextW(dc, text, text.GetLength(), &box, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
  if (old != nullptr) SelectObject(dc, old);
  return box.right - box.left;
}

// Falls back to the file name without folder and extension: a path ending in \Lied.eins.mp3 gives
// Lied.eins. The result is empty when the path ends in a slash.
OvOSAL::OvString BlockTitle(const CFileInfo& record) {
  if (record.HasTitle() && !record.GetTitle().IsEmpty()) return record.GetTitle();
  const std::wstring path = static_cast<const wchar_t*>(record.GetItemPath());
  const size_t slash = path.find_last_of(L"\\/");
  std::wstring name = slash == std::wstring::npos ? path : path.substr(slash + 1);
  const size_t dot = name.find_last_of(L'.');
  // A dot at the very start is kept, because cutting there would leave no name at all.
  if (dot != std::wstring::npos && dot > 0) name.resize(dot);
  return name.c_str();
}

// Rounds towards positive infinity for either sign: 250 by 100 gives 3, -250 by 100 gives -2. A
// divisor of 0 or less gives 0, which covers a block length that is not set.
int CeilDiv(int numerator, int denominator) {
  if (denominator <= 0) return 0;
  return numerator <= 0 ? -((-numerator) / denominator) : (numerator + denominator - 1) / denominator;
}

}  // namespace

// What the control and its worker share. The worker keeps its own
// reference, so the control may go away before the worker ends.
struct CLirumAdviserCtrl::CChannel {
  // Runs when the last of control and worker lets go, which may be on the worker's thread. Until
  // then the event handles stay valid for a worker that is still waiting on them.
  ~CChannel() {
    if (stopEvent != nullptr) CloseHandle(stopEvent);
    if (commandEvent != nullptr) CloseHandle(commandEvent);
  }
  // A timeout of 0 only looks at the event. As it is a manual reset event, looking does not use it
  // up, and the wait in CommandLoop still sees it.
  bool IsStopped() const { return WaitForSingleObject(stopEvent, 0) == WAIT_OBJECT_0; }
  HWND Window() {
    std::lock_guard<std::mutex> hold(lock);
    return window;
  }
  // Posts the answer with one reference; released when nobody can take it.
  void Post(CResponse* response) {
    // The message's reference is taken before posting, because the window's thread may handle the
    // message and release it before PostMessageW has returned.
    response->AddRef();
    const HWND target = Window();
    if (target == nullptr || !IsWindow(target) ||
        !PostMessageW(target, WM_ADVISER_RESPONSE, reinterpret_cast<WPARAM>(response),
                      static_cast<LPARAM>(response->command.generation))) {
      response->Release();
    }
  }
  // Tells the window that the command ended without a song, so that it does not go on showing that
  // the list is being built.
  void PostEmpty(const CCommand& command) {
    auto* response = new CResponse;
    response->command = command;
    Post(response);
  }

  std::mutex lock;  // guards command and window
  // A single slot, empty while its kind is 0. A newer command overwrites one the worker has not
  // taken yet, so requests never queue up.
  CCommand command;
  // StopWorker sets this to null; from then on Post releases its answers instead of sending them.
  HWND window = nullptr;
  // Stays set once signalled, so the running query and the loop's next wait both notice it.
  HANDLE stopEvent = nullptr;     // manual reset
  // Several signals before the worker wakes merge into one. That loses nothing, because the worker
  // keeps looking in the slot until it is empty.
  HANDLE commandEvent = nullptr;  // auto reset
};

namespace {

// Runs one command; false when the stop event was seen while answering.
bool RunCommand(CLirumAdviserCtrl::CChannel& channel, const CLirumAdviserCtrl::CCommand& command) {
  // A command is answered by one message per usable song or, when there is none, by one empty
  // message. Only a stop can cut this short.
  IPLGenSimilarity* similarity = GetPLGenSimilarity();
  const bool librarySong = command.kind == CLirumAdviserCtrl::CCommand::eLibrarySong;
  const bool object = command.kind == CLirumAdviserCtrl::CCommand::eReferenceObject;
  if (similarity == nullptr || (!librarySong && !object) || (object && command.referenceObject == nullptr)) {
    channel.PostEmpty(command);
    return true;
  }
  CPLGenLibrary library;
  // The technology's answers may keep references to the reference record:
  // it is a counted record of its own, released when the last one goes.
  struct CCountedRecord {
    CFileInfo* record = new CFileInfo;
    CCountedRecord() { record->AddRef(); }
    ~CCountedRecord() { record->Release(); }
    // A copy would release the same record a second time.
    CCountedRecord(const CCountedRecord&) = delete;
    CCountedRecord& operator=(const CCountedRecord&) = delete;
  } held;
  // The holder is declared before the answers, so at the end of the function the answers are
  // destroyed first and the reference record last.
  CFileInfo& reference = *held.record;
  // The song the search starts from must itself be in the library and analysed; otherwise there is
  // nothing to compare with.
  if (librarySong && !LookupSimilarTrack(library, command.analysisKey, reference)) {
    channel.PostEmpty(command);
    return true;
  }
  CPLGenParameters parameters;
  if (OvConfigurationManager* manager = OvConfigurationManager::GetInstance()) {
    // The settings are read anew for each command, so a change takes effect with the next query.
    COVIniFile ini = manager->OpenUserProgramIni();
    parameters.Load(ini, L"PlaylistGenerator");
  }
  // The setting is a percentage and becomes a fraction: 35 gives 0.35. It is set after Load, so
  // the LIRUM value is the one that stands.
  parameters.SetMinSimilarity(static_cast<float>(ConfigInt(L"LIRUM", L"CtrlMinimalConfidential", 0)) / 100.0f);
  // No more than the technology can answer.
  int count = ConfigInt(L"LIRUM", L"CtrlKavrelSearchCount", 20);
  // A negative maximum is taken as no limit. With 20 songs asked for and a maximum of 12, the
  // query asks for 12.
  const int most = similarity->GetMaxResults();
  if (most >= 0) count = std::min(count, most);
  parameters.SetResultCount(count);
  CKavrelParameters2* query = parameters.GetKavrelParameters();
  CKavrelAnswers answers;
  bool found = false;
  if (query != nullptr) {
    if (librarySong) {
      found = similarity->FindSimilar(reference, *query, answers);
    } else {
      // The command's copy holds its reference for the query's length.
      found = similarity->FindSimilarToObject(command.referenceObject, *query, answers);
    }
  }
  int posted = 0;
  if (found) {
    // Counts searches that brought answers, even if none of those songs then passes the library
    // lookup.
    ++g_crmKAVREL_Ctrl_Search_Offline;
    const int count = answers.GetCount();
    for (int i = 0; i < count; ++i) {
      const CKavrelRespond2* answer = answers.GetAt(i);
      const uint64_t tuid = answer->GetTuid();
      auto* record = new CFileInfo;
      // This reference covers the lookup. The response takes its own, so the local one is released
      // straight after the response is built.
      record->AddRef();
      if (!LookupSimilarTrack(library, tuid, *record)) {
        record->Release();
        continue;
      }
      auto* response = new CLirumAdviserCtrl::CResponse(record, tuid, answer->GetSimilarity());
      record->Release();
      // Must be filled in before Post: afterwards the window's thread may already have deleted the
      // response.
      response->command = command;
      response->last = i == count - 1;
      channel.Post(response);
      ++posted;
      // Looked at after each answer, so that a long list does not hold up the closing of the
      // control.
      if (channel.IsStopped()) return false;
    }
  }
  if (posted == 0) channel.PostEmpty(command);
  return true;
}

void CommandLoop(CLirumAdviserCtrl::CChannel& channel) {
  // The stop event comes first: when both events are set, the wait reports the lower index, and
  // the stop wins over a waiting command.
  const HANDLE events[2] = {channel.stopEvent, channel.commandEvent};
  for (;;) {
    // A failed wait ends the loop in the same way as the stop event.
    if (WaitForMultipleObjects(2, events, FALSE, INFINITE) != WAIT_OBJECT_0 + 1) return;
    // Commands posted during a query are picked up here without another wait. If their signal is
    // still set when the slot is empty, the outer loop wakes once, finds nothing and waits again.
    for (;;) {
      CLirumAdviserCtrl::CCommand command;
      {
        std::lock_guard<std::mutex> hold(channel.lock);
        if (channel.command.kind == 0) break;
        command = channel.command;
        // The slot is emptied under the same lock as it was read, so a command runs once and a
        // newer one cannot be wiped out.
        channel.command = CLirumAdviserCtrl::CCommand();
      }
      // Lives to the end of this round, and so for as long as the query runs.
      CBackgroundActivity activity(command.statusText.IsEmpty() ? kTextRunning
                                                                : static_cast<const wchar_t*>(command.statusText));
      if (!RunCommand(channel, command)) return;
      if (channel.IsStopped()) return;
    }
  }
}

}  // namespace

// ---- answers ----

CLirumAdviserCtrl::CCommand::CCommand(const CCommand& other)
    : kind(other.kind),
      generation(other.generation),
      statusText(other.statusText),
      analysisKey(other.analysisKey) {
  // Goes through the setter so that the copy gets a reference of its own. The setter looks at the
  // old pointer, so the member has to start out as null.
  SetReferenceObject(other.referenceObject);
}

// The pending command, the channel's slot and the worker's copy each hold their own reference, so
// they can be cleared in any order and on either thread.
CLirumAdviserCtrl::CCommand& CLirumAdviserCtrl::CCommand::operator=(const CCommand& other) {
  if (this == &other) return *this;
  kind = other.kind;
  generation = other.generation;
  statusText = other.statusText;
  analysisKey = other.analysisKey;
  SetReferenceObject(other.referenceObject);
  return *this;
}

CLirumAdviserCtrl::CCommand::~CCommand() { SetReferenceObject(nullptr); }

// The new object is referenced before the old one is released, and the member already holds its
// new value when that release runs. Setting the same object again changes no count; null just lets
// go.
void CLirumAdviserCtrl::CCommand::SetReferenceObject(CKavrelAudioChamber* object) {
  if (object == referenceObject) return;
  if (object != nullptr) object->AddRef();
  CKavrelAudioChamber* old = referenceObject;
  referenceObject = object;
  if (old != nullptr) old->Release();
}

// Shares the counted record with the caller instead of copying the song's data.
CLirumAdviserCtrl::CKavrelResponseItem::CKavrelResponseItem(CFileInfo* record) : m_pRecord(record) {
  if (m_pRecord != nullptr) m_pRecord->AddRef();
}

CLirumAdviserCtrl::CKavrelResponseItem::~CKavrelResponseItem() {
  if (m_pRecord != nullptr) m_pRecord->Release();
}

CLirumAdviserCtrl::CResponse::CResponse() : errorCode(7) { ++g_liveResponses; }

// The similarity comes as a fraction and is kept as a whole percentage, cut off and not rounded:
// 0.876 becomes 87.
CLirumAdviserCtrl::CResponse::CResponse(CFileInfo* file, uint64_t key, float value)
    : resultItem(file), trackKey(key), similarity(static_cast<int32_t>(value * 100.0f)) {
  ++g_liveResponses;
}

CLirumAdviserCtrl::CResponse::~CResponse() { --g_liveResponses; }

ULONG CLirumAdviserCtrl::CResponse::AddRef() {
  return static_cast<ULONG>(++m_nRefs);
}

ULONG CLirumAdviserCtrl::CResponse::Release() {
  // The count is kept in a local variable, because the object and its member are gone after the
  // delete.
  const long count = --m_nRefs;
  if (count == 0) delete this;
  return static_cast<ULONG>(count);
}

long CLirumAdviserCtrl::CResponse::GetLiveCount() { return g_liveResponses.load(); }

// ---- the control ----

void CLirumAdviserCtrl::SetConfigIntSource(ConfigIntSource source) { g_configSource = source; }

void CLirumAdviserCtrl::SetActions(IActions* actions) { g_actions = actions; }
CLirumAdviserCtrl::IActions* CLirumAdviserCtrl::GetActions() { return g_actions; }

CLirumAdviserCtrl::CLirumAdviserCtrl() = default;

// Calling StopWorker again after WM_DESTROY does no harm, since it returns at once when the
// channel has been let go. The worker is stopped before the blocks and the skin are freed.
CLirumAdviserCtrl::~CLirumAdviserCtrl() {
  ++m_nGeneration;
  ClearCommands();
  StopWorker();
  DeleteBlocks();
  FreeSkin();
}

// After a failure the parts already made stay as they are: the window may exist and the worker may
// be running. WM_DESTROY or the destructor cleans them up.
bool CLirumAdviserCtrl::Create(const wchar_t* skinFile, UINT id, CWnd* parent, const RECT& rect) {
  // WS_CHILD | WS_VISIBLE | SS_NOTIFY | SS_USERITEM
  if (!CStatic::Create(L"", WS_CHILD | WS_VISIBLE | SS_NOTIFY | SS_USERITEM, rect, parent, id)) return false;
  m_pTip = std::make_unique<CLirumAdviserFullTextTip>();
  if (!m_pTip->Create(this)) return false;
  m_pSimilarityTip = std::make_unique<CStaticTopTextWnd>();

  auto channel = std::make_shared<CChannel>();
  channel->stopEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  channel->commandEvent = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  if (channel->stopEvent == nullptr || channel->commandEvent == nullptr) return false;
  // No lock is needed yet, because the worker does not exist at this point.
  channel->window = m_hWnd;

  // The thread gets a shared pointer of its own through the heap. WorkerMain takes it over and
  // deletes it; on the failure paths here nobody else would.
  auto* argument = new std::shared_ptr<CChannel>(channel);
  // Created suspended, so that the handle can be duplicated and the members set before the worker
  // can run or end.
  COVJorvoThread* thread =
      COVJorvoThread::Create(&CLirumAdviserCtrl::WorkerMain, argument, L"Lirum SOAP Thread", 0, 0, CREATE_SUSPENDED);
  if (thread == nullptr) {
    delete argument;
    return false;
  }
  // The thread object closes its own handle when it deletes itself, so StopWorker needs a
  // duplicate to wait on.
  HANDLE own = nullptr;
  if (!DuplicateHandle(GetCurrentProcess(), thread->m_hThread, GetCurrentProcess(), &own, 0, FALSE,
                       DUPLICATE_SAME_ACCESS)) {
    // Never resumed: deleting the object discards the thread.
    delete thread;
    delete argument;
    return false;
  }
  thread->m_bAutoDelete = TRUE;
  m_pChannel = channel;
  m_hThread = own;
  // From here on the thread object may delete itself at any moment, so only the duplicate handle
  // is used.
  ResumeThread(own);

  // The skin needs the window's size, so it is loaded only after the window exists.
  if (skinFile == nullptr || !LoadSkin(skinFile)) return false;
  m_bLeftArrowEnabled = m_bRightArrowEnabled = false;
  RegisterTouchPan();
  return true;
}

// Sets what it frees back to null, so it can run again without harm; LoadSkin calls it first each
// time.
void CLirumAdviserCtrl::FreeSkin() {
  for (HFONT* font : {&m_fontError, &m_fontNoEntry, &m_fontItemT, &m_fontItemI, &m_fontItemNm}) {
    if (*font != nullptr) DeleteObject(*font);
    *font = nullptr;
  }
  m_pImage.reset();
}

// True also when the skin names no font at all. False means that neither the named font nor the
// substitute could be made.
bool CLirumAdviserCtrl::LoadSkinFont(COVIniFile& ini, const wchar_t* section, const wchar_t* key, HFONT* font) {
  LOGFONTW description{};
  description.lfCharSet = DEFAULT_CHARSET;
  // A font the skin does not name stays unset (the DC's own font).
  if (!ReadSkinLogFont(ini, section, key, &description)) return true;
  *font = CreateFontIndirectW(&description);
  if (*font != nullptr) return true;
  // The substitute is a plain font of normal weight. The negative height asks for characters of
  // that size, without the space above them that belongs to the line.
  description.lfHeight = -10;
  description.lfWeight = FW_NORMAL;
  description.lfCharSet = DEFAULT_CHARSET;
  description.lfPitchAndFamily = FF_SWISS;
  *font = CreateFontIndirectW(&description);
  return *font != nullptr;
}

bool CLirumAdviserCtrl::LoadSkin(const wchar_t* skinFile) {
  // The old skin goes first, so a failed load leaves the control without a picture. The drawing
  // code checks for that and leaves the sprites out.
  FreeSkin();
  COVIniFile skin(skinFile);
  if (!skin.IsLoaded()) return false;
  const OvOSAL::OvString imageName = skin.GetString(L"general", L"Image", L"");
  if (imageName.IsEmpty()) return false;
  // The picture lies beside the skin file.
  std::wstring folder = skinFile;
  const size_t slash = folder.find_last_of(L"\\/");
  // The slash stays in the folder: skins\blue.ini gives skins\. A skin file named without a folder
  // gives an empty one, and the picture's name is then used as it stands.
  folder = slash == std::wstring::npos ? std::wstring() : folder.substr(0, slash + 1);
  auto image = std::make_unique<COV_DIB>();
  if (!image->LoadFromFile((folder + static_cast<const wchar_t*>(imageName)).c_str(), 6) || image->IsEmpty()) {
    return false;
  }
  m_pImage = std::move(image);

  m_nSpeedCallDelay = skin.GetInt(L"general", L"SpeedCallDelay", 0);
  CRect client;
  GetClientRect(&client);
  for (int i = 0; i < eSpriteCount; ++i) {
    RECT placement{};
    // A sprite the skin does not place gets an empty rectangle. It is then not drawn, and a click
    // area sized by it can never be hit.
    if (!skin.GetRect(L"PLACEMENTS", kSpriteKeys[i], &placement)) placement = RECT{};
    m_sprites[i] = placement;
  }
  // The columns at both sides take their width from the arrows' normal look. Without that sprite
  // the width is 0 and the strip reaches to the window's edge.
  m_nLeftArrowWidth = Width(m_sprites[eLArrowStd]);
  m_nRightArrowWidth = Width(m_sprites[eRArrowStd]);

  m_colors.background = SkinColor(skin, L"COLORS", L"Background", RGB(255, 255, 255));
  m_colors.arrowBk = SkinColor(skin, L"COLORS", L"ArrowBk", 0);
  m_colors.frame = SkinColor(skin, L"COLORS", L"Frame", 0);
  m_colors.unusedBk = SkinColor(skin, L"COLORS", L"UnusedBk", 0);
  // The entry's fourth number decides whether the line is drawn at all.
  m_colors.lineBelow = SkinColor(skin, L"COLORS", L"LineBelow", 0, &m_colors.lineBelowOn);
  m_colors.unusedGradient = skin.GetInt(L"COLORS", L"UnusedGradient", 0) == 1;
  m_colors.error = SkinColor(skin, L"MESSAGES", L"colorError", 0);
  m_colors.noEntry = SkinColor(skin, L"MESSAGES", L"colorNoEntry", 0);
  m_colors.itemTitle = SkinColor(skin, L"MESSAGES", L"colorItemTitle", 0);
  m_colors.itemText = SkinColor(skin, L"MESSAGES", L"colorItemText", 0);
  m_colors.titleName = SkinColor(skin, L"MESSAGES", L"colorTitlename", 0);
  m_colors.noAvailable = SkinColor(skin, L"general", L"colorNoAvailable", 0);

  // Without entries the layout follows the window: at a height of 100 a block is 200 wide and its
  // text starts at 100, right of a square cover.
  m_nBlockLength = skin.GetInt(L"BLOCK", L"Length", 2 * client.Height());
  m_nPlayButtonAlpha = skin.GetInt(L"BLOCK", L"PlayButtonAlpha", 255);
  m_nScrollTime = skin.GetInt(L"BLOCK", L"ScrollTime", 1000);
  // The tick is both a timer period and a divisor, so it must not be 0. With the defaults, 1000
  // over 40 gives 25 steps for one block.
  m_nScrollTick = std::max(1, skin.GetInt(L"BLOCK", L"ScrollTick", 40));
  m_nFirstDelay = std::max(1, skin.GetInt(L"BLOCK", L"ViewScrollFirstDelay", 300));
  m_nFadeDelay = std::max(1, skin.GetInt(L"BLOCK", L"PlayButtonDelayRendering", 40));
  // Used as a divisor in StepFade, hence at least 1.
  m_nPlayButtonDivide = std::max(1, skin.GetInt(L"BLOCK", L"PlayButtonDivide", 2));
  m_layout.loveX = skin.GetInt(L"BLOCK", L"LoveSong_X", 0);
  m_layout.loveY = skin.GetInt(L"BLOCK", L"LoveSong_Y", 0);
  m_layout.playX = skin.GetInt(L"BLOCK", L"PlayPauseBtn_X_Offline", 0);
  m_layout.playY = skin.GetInt(L"BLOCK", L"PlayPauseBtn_Y_Offline", 0);
  m_layout.yTitle = skin.GetInt(L"BLOCK", L"YoffsetTitle_i", 0);
  m_layout.yArtist = skin.GetInt(L"BLOCK", L"YoffsetArtist_i", 40);
  m_layout.yGenre = skin.GetInt(L"BLOCK", L"YoffsetGenre", 60);
  m_layout.ySimilarityBottom = skin.GetInt(L"BLOCK", L"YoffsetSimilarityNegativeOffline", 3);
  m_layout.xStartText = skin.GetInt(L"BLOCK", L"XStartText", client.Height());

  return LoadSkinFont(skin, L"MESSAGES", L"fontError", &m_fontError) &&
         LoadSkinFont(skin, L"MESSAGES", L"fontNoEntry", &m_fontNoEntry) &&
         LoadSkinFont(skin, L"MESSAGES", L"fontItemT", &m_fontItemT) &&
         LoadSkinFont(skin, L"MESSAGES", L"fontItemI", &m_fontItemI) &&
         LoadSkinFont(skin, L"MESSAGES", L"fontItemNm", &m_fontItemNm);
}

// ---- painting ----

void CLirumAdviserCtrl::DrawSprite(HDC dc, ESprite sprite, int x, int y, BYTE alpha) {
  // An empty source rectangle means that the skin has no such sprite, and nothing is drawn.
  const RECT& source = m_sprites[sprite];
  if (!m_pImage || Width(source) <= 0 || Height(source) <= 0) return;
  m_pImage->Draw(dc, x, y, Width(source), Height(source), source.left, source.top, alpha);
}

void CLirumAdviserCtrl::Paint(HDC target) {
  CRect client;
  GetClientRect(&client);
  if (client.IsRectEmpty()) return;
  // Into one memory picture, copied in one step: scrolling and fading do
  // not flicker.
  HDC dc = CreateCompatibleDC(target);
  // Made from the target and not from the new memory context, which starts with a monochrome
  // bitmap and would give a picture without colours.
  HBITMAP surface = CreateCompatibleBitmap(target, client.Width(), client.Height());
  HGDIOBJ oldSurface = SelectObject(dc, surface);
  SetBkMode(dc, TRANSPARENT);

  RECT strip = client;
  strip.left += m_nLeftArrowWidth;
  strip.right -= m_nRightArrowWidth;
  FrameColor(dc, strip, m_colors.frame);
  // After the frame is taken off, the strip's left and right edges equal those of GetStripRect, so
  // blocks are painted where the pointer code looks for them.
  InflateRect(&strip, -1, -1);
  FillColor(dc, strip, m_colors.background);
  PaintArrows(dc, client);

  if (m_blocks.empty()) {
    // With no blocks, both of these states mean that nothing was found, and the text takes the
    // error font and colour. Choosing a song and building the list use the quieter pair.
    const bool error = m_eState == eShowsBlocks || m_eState == eNoResult;
    HGDIOBJ oldFont = nullptr;
    if (HFONT font = error ? m_fontError : m_fontNoEntry) oldFont = SelectObject(dc, font);
    SetTextColor(dc, error ? m_colors.error : m_colors.noEntry);
    const OvOSAL::OvString text = GetStateText();
    RECT box = strip;
    box.left += 10;
    box.right -= 10;
    // Measured first, since the number of lines is not known before: text 40 high in a strip of
    // 100 starts 30 below the top.
    RECT measured = box;
    DrawTextW(dc, text, text.GetLength(), &measured, DT_CALCRECT | DT_WORDBREAK | DT_CENTER | DT_NOPREFIX);
    const int height = Height(measured);
    box.top = strip.top + (Height(strip) - height) / 2;
    box.bottom = box.top + height;
    DrawTextW(dc, text, text.GetLength(), &box, DT_WORDBREAK | DT_CENTER | DT_NOPREFIX);
    if (oldFont != nullptr) SelectObject(dc, oldFont);
  } else {
    // Blocks that are only partly in view must not paint over the arrows or the frame.
    HRGN clip = CreateRectRgnIndirect(&strip);
    SelectClipRgn(dc, clip);
    int x = strip.left + m_nScrollOffset;
    for (const CBlock& block : m_blocks) {
      // With arrows 20 wide, the strip starts at 21. At an offset of -250 and a length of 200,
      // block 0 ends at -29 and is skipped, while block 1 starts there and is drawn.
      if (x + m_nBlockLength >= strip.left && x <= strip.right) {
        PaintBlock(dc, block, RECT{x, 0, x + m_nBlockLength, client.bottom});
      }
      x += m_nBlockLength;
    }
    // The free part and the line below are drawn without the blocks' clipping.
    SelectClipRgn(dc, nullptr);
    DeleteObject(clip);
    PaintFreePart(dc, strip);
  }

  if (m_colors.lineBelowOn) {
    FrameColor(dc, RECT{client.left, client.bottom - 1, client.right, client.bottom}, m_colors.lineBelow);
  }
  BitBlt(target, 0, 0, client.Width(), client.Height(), dc, 0, 0, SRCCOPY);
  // A bitmap cannot be deleted while it is selected, so the original one goes back first.
  SelectObject(dc, oldSurface);
  DeleteObject(surface);
  DeleteDC(dc);
}

// Draws each arrow in the look for its state, cut or centred to the window's height.
void CLirumAdviserCtrl::PaintArrows(HDC dc, const RECT& client) {
  const int clientHeight = Height(client);
  // Disabled wins over the pointer state. Otherwise 2 is pressed, 1 is under the pointer and 0 is
  // normal.
  auto look = [](bool enabled, int state, ESprite normal, ESprite over, ESprite pressed, ESprite disabled) {
    if (!enabled) return disabled;
    return state == 2 ? pressed : state == 1 ? over : normal;
  };
  const ESprite left = look(m_bLeftArrowEnabled, m_nLeftArrowState, eLArrowStd, eLArrowMO, eLArrowPressed, eLArrowDis);
  const ESprite right =
      look(m_bRightArrowEnabled, m_nRightArrowState, eRArrowStd, eRArrowMO, eRArrowPressed, eRArrowDis);
  for (const ESprite sprite : {left, right}) {
    const RECT& source = m_sprites[sprite];
    if (!m_pImage || Width(source) <= 0 || Height(source) <= 0) continue;
    const int width = Width(source);
    const int x = sprite == left ? client.left : client.right - width;
    int sourceTop = source.top, height = Height(source), top = (clientHeight - height) / 2;
    if (height > clientHeight) {
      // Only the middle part that fits.
      sourceTop += (height - clientHeight) / 2;
      height = clientHeight;
      top = 0;
    } else if (height < clientHeight) {
      // A sprite lower than the window leaves space above and below, which gets the column's
      // colour before the sprite is drawn.
      FillColor(dc, RECT{x, client.top, x + width, client.bottom}, m_colors.arrowBk);
    }
    m_pImage->Draw(dc, x, top, width, height, source.left, sourceTop, 255);
  }
}

void CLirumAdviserCtrl::PaintBlock(HDC dc, const CBlock& block, const RECT& r) {
  // The index comes from the block's address, so the block must be the element inside m_blocks and
  // not a copy of it.
  const size_t index = static_cast<size_t>(&block - m_blocks.data());
  // The measurements grow with the list here, on painting. Blocks added since the last paint have
  // none until this runs.
  if (m_lines.size() < m_blocks.size()) m_lines.resize(m_blocks.size());
  CLines& lines = m_lines[index];
  const int blockHeight = Height(r);
  // The cover square keeps three pixels of margin on each side.
  const int side = blockHeight - 6;
  const int textLeft = r.left + m_layout.xStartText;

  // The cover placeholder, scaled into the square keeping its proportions.
  const RECT& cover = m_sprites[eCoverDisable];
  if (m_pImage && Width(cover) > 0 && Height(cover) > 0 && side > 0) {
    // The longer side fills the square and the other follows: a 200 by 100 picture in a square of
    // 94 becomes 94 by 47 and sits 23 pixels down.
    int w = side, h = side;
    if (Width(cover) > Height(cover)) {
      h = side * Height(cover) / Width(cover);
    } else if (Height(cover) > Width(cover)) {
      w = side * Width(cover) / Height(cover);
    }
    m_pImage->StretchDraw(dc, r.left + 3 + (side - w) / 2, r.top + 3 + (side - h) / 2, w, h, cover.left, cover.top,
                          Width(cover), Height(cover), SRCCOPY, 255);
  }

  if (block.record != nullptr) {
    const CFileInfo& record = *block.record;
    const bool genreKnown = record.HasGenre() && !record.GetGenre().IsEmpty();
    OvOSAL::OvString genre;
    genre.Format(L"%s %s", kTextGenre, genreKnown ? static_cast<const wchar_t*>(record.GetGenre()) : kTextNoEntry);
    DrawLine(dc, genre, RECT{textLeft, r.top + m_layout.yGenre, r.right, r.bottom}, m_fontItemT,
             genreKnown ? m_colors.itemTitle : m_colors.noAvailable);
    const OvOSAL::OvString title = BlockTitle(record);
    // The size drawn and the full width are kept for the pointer code, which takes them as the
    // title's click area.
    lines.titleHeight = DrawLine(dc, title, RECT{textLeft, r.top + m_layout.yTitle, r.right, r.bottom},
                                 m_fontItemNm, m_colors.titleName);
    lines.titleWidth = MeasureLine(dc, title, m_fontItemNm);
    // Zero sizes leave the artist area empty, so a song without an artist has no such line to
    // click.
    lines.artistWidth = lines.artistHeight = 0;
    if (record.HasArtist() && !record.GetArtist().IsEmpty()) {
      OvOSAL::OvString artist;
      artist.Format(kTextArtistLine, static_cast<const wchar_t*>(record.GetArtist()));
      lines.artistHeight = DrawLine(dc, artist, RECT{textLeft, r.top + m_layout.yArtist, r.right, r.bottom},
                                    m_fontItemI, m_colors.itemText);
      lines.artistWidth = MeasureLine(dc, artist, m_fontItemI);
    }
  }

  // State 0 is a block whose preview is not playing, and a strength of -1 means that no overlay is
  // shown.
  if (block.state == 0 && block.overlayAlpha >= 0) {
    // The play overlay while the pointer is over the cover (fading in and out).
    const RECT& overlay = m_sprites[ePlayMOStd];
    DrawSprite(dc, ePlayMOStd, r.left + 3 + ((side - Width(overlay)) >> 1), r.top + 3 + ((side - Height(overlay)) >> 1),
               static_cast<BYTE>(std::min(255, block.overlayAlpha)));
  }
  if (block.state == 3) {
    // The playing preview's overlay, centred in the cover square.
    const RECT& overlay = m_sprites[ePlayMOInPlay];
    DrawSprite(dc, ePlayMOInPlay, r.left + 3 + ((side - Width(overlay)) >> 1),
               r.top + 3 + ((side - Height(overlay)) >> 1), static_cast<BYTE>(m_nPlayButtonAlpha));
  }
  // The pause button stands for a preview that is playing, the play button for the rest.
  DrawSprite(dc, block.state == 3 ? ePauseBtn : ePlayBtn, textLeft + m_layout.playX, r.top + m_layout.playY);

  // The similarity bar: the filled part for the percentage, the empty
  // part's rest, the percentage beside it.
  const RECT& full = m_sprites[eSimilarityFull];
  const RECT& nil = m_sprites[eSimilarityNil];
  const int fullWidth = Width(full), fullHeight = Height(full);
  const int barTop = r.bottom - fullHeight - m_layout.ySimilarityBottom;
  // Only the bar is limited to 0 to 100; the text beside it shows the stored number.
  const int percent = block.similarity < 0 ? 0 : (block.similarity > 100 ? 100 : block.similarity);
  // At 75 percent a bar 80 wide is filled for 60 pixels. The empty picture then continues from its
  // own column 60, so the two join without a seam.
  const int filled = percent * fullWidth / 100;
  if (m_pImage && filled > 0) m_pImage->Draw(dc, textLeft, barTop, filled, fullHeight, full.left, full.top, 255);
  if (m_pImage && filled < Width(nil)) {
    m_pImage->Draw(dc, textLeft + filled, barTop, Width(nil) - filled, Height(nil), nil.left + filled, nil.top, 255);
  }
  OvOSAL::OvString value;
  value.Format(L"%d%%", block.similarity);
  HGDIOBJ oldFont = m_fontItemT != nullptr ? SelectObject(dc, m_fontItemT) : nullptr;
  SetTextColor(dc, m_colors.itemTitle);
  RECT box{textLeft + fullWidth + 2, barTop - fullHeight / 2, r.right, r.bottom};
  DrawTextW(dc, value, value.GetLength(), &box, DT_SINGLELINE | DT_NOPREFIX);
  if (oldFont != nullptr) SelectObject(dc, oldFont);

  // Asked on each paint, so after ToggleFavourite a repaint is enough to show the change.
  const bool favourite = block.record != nullptr && block.record->IsFavourite();
  DrawSprite(dc, favourite ? eLoveSong : eLoveSongDis, textLeft + m_layout.loveX, r.top + m_layout.loveY);
}

// Fills the space right of the last block when the list does not reach the strip's end.
void CLirumAdviserCtrl::PaintFreePart(HDC dc, const RECT& strip) {
  // While more answers may still take up the space, it is not marked as unused.
  if (!m_bListComplete || m_nBlockLength <= 0) return;
  const int count = static_cast<int>(m_blocks.size());
  // The first block that starts at or after the strip's left edge: scrolled by 250 with blocks of
  // 200, that is block 2.
  const int first = CeilDiv(-m_nScrollOffset, m_nBlockLength);
  const int end = strip.left + m_nScrollOffset + count * m_nBlockLength;
  if ((count - first) * m_nBlockLength >= Width(strip) || end >= strip.right) return;
  // When the last block lies left of the strip, the part begins at the strip's edge and not
  // outside it.
  RECT part{end < strip.left ? strip.left : end, strip.top, strip.right, strip.bottom};
  // Without a gradient, a one-pixel line in the frame's colour separates the last block from the
  // unused area.
  if (!m_colors.unusedGradient) {
    FillColor(dc, RECT{part.left, part.top, part.left + 1, part.bottom}, m_colors.frame);
    FillColor(dc, RECT{part.left + 1, part.top, part.right, part.bottom}, m_colors.unusedBk);
  } else {
    HorizontalGradient(dc, RECT{part.left, part.top + 1, part.right, part.bottom - 1}, m_colors.background,
                       m_colors.unusedBk);
    // The top and bottom rows fade from the frame's colour, so the frame seems to run out along
    // the free part.
    HorizontalGradient(dc, RECT{part.left, part.top, part.right, part.top + 1}, m_colors.frame, m_colors.unusedBk);
    HorizontalGradient(dc, RECT{part.left, part.bottom - 1, part.right, part.bottom}, m_colors.frame,
                       m_colors.unusedBk);
  }
}

UINT CLirumAdviserCtrl::WorkerMain(LPVOID parameter) {
  // Takes over the reference made for it in Create. This keeps the channel alive until the
  // function returns, even when the control has gone before.
  std::shared_ptr<CChannel> channel = std::move(*static_cast<std::shared_ptr<CChannel>*>(parameter));
  delete static_cast<std::shared_ptr<CChannel>*>(parameter);
  CommandLoop(*channel);
  return 0;
}

// Must run while the window still exists, or the answers left in its queue could not be collected.
// A second call finds no channel and returns.
void CLirumAdviserCtrl::StopWorker() {
  if (!m_pChannel) return;
  {
    std::lock_guard<std::mutex> hold(m_pChannel->lock);
    // Once this is null, a worker that outlives the wait finds no window to post to. Taking the
    // waiting command away keeps it from starting another query.
    m_pChannel->window = nullptr;
    m_pChannel->command = CCommand();
  }
  SetEvent(m_pChannel->stopEvent);
  if (m_hThread != nullptr) {
    // A worker still inside a query after the wait ends on its own; it
    // holds the channel and no longer reaches this control.
    WaitForSingleObject(m_hThread, kStopWaitMs);
    CloseHandle(m_hThread);
    m_hThread = nullptr;
  }
  // The worker may still hold its reference; the channel and its events then go when the worker
  // ends.
  m_pChannel.reset();
  // Answers still queued for the window carry a reference each.
  if (m_hWnd != nullptr) {
    MSG message;
    // Comes after the wait, so answers posted while the worker was finishing are found too.
    while (PeekMessageW(&message, m_hWnd, WM_ADVISER_RESPONSE, WM_ADVISER_RESPONSE, PM_REMOVE)) {
      reinterpret_cast<CResponse*>(message.wParam)->Release();
    }
  }
}

// Asks for songs like a library song, named by its similarity track id. True can mean that the
// request only waits for its timer and has not reached the worker yet.
bool CLirumAdviserCtrl::QueueFileQuery(DWORD keyLow, DWORD keyHigh, bool immediate) {
  CCommand command;
  command.kind = CCommand::eLibrarySong;
  command.generation = m_nGeneration;
  command.statusText = kTextPreparing;
  // The high half moves up by 32 bits: high 1 and low 2 give 0x100000002.
  command.analysisKey = (static_cast<uint64_t>(keyHigh) << 32) | keyLow;
  // Replaces a request that is still waiting, so quick changes from song to song end in one query
  // for the last of them.
  m_pending = command;
  m_bHasPending = true;
  if (m_nSpeedCallDelay <= 0 || immediate || m_hWnd == nullptr) return SendPendingQuery();
  // Started afresh with each request, so the delay counts from the latest one.
  KillTimer(kQueryTimer);
  SetTimer(kQueryTimer, static_cast<UINT>(m_nSpeedCallDelay), nullptr);
  return true;
}

bool CLirumAdviserCtrl::QueueReferenceQuery(CKavrelAudioChamber* reference, bool immediate) {
  CCommand command;
  command.kind = CCommand::eReferenceObject;
  command.generation = m_nGeneration;
  command.statusText = kTextPreparing;
  // The command holds the object for the whole delay, so the caller may let go of its own
  // reference.
  command.SetReferenceObject(reference);
  m_pending = command;
  m_bHasPending = true;
  if (m_nSpeedCallDelay <= 0 || immediate || m_hWnd == nullptr) return SendPendingQuery();
  KillTimer(kQueryTimer);
  SetTimer(kQueryTimer, static_cast<UINT>(m_nSpeedCallDelay), nullptr);
  return true;
}

bool CLirumAdviserCtrl::SendPendingQuery() {
  // Nothing waiting is not an error; the caller gets success.
  if (!m_bHasPending) return true;
  m_bListComplete = true;
  // Copied out so that the member can be emptied at once, which also releases its hold on a
  // reference object.
  CCommand command = m_pending;
  m_bHasPending = false;
  m_pending = CCommand();
  // Cleared before Reset, which repaints at once and would otherwise show the old message in place
  // of the building text.
  m_bShowMessage = false;
  // Must come before PostCommand: Reset empties the command slot and raises the generation, and
  // the new command has to carry the raised number.
  Reset(eBuilding);
  return PostCommand(command);
}

bool CLirumAdviserCtrl::PostCommand(CCommand command) {
  // Stamps the current number over the one noted when the request was made, since Reset has raised
  // it since then.
  command.generation = m_nGeneration;
  if (!m_pChannel || m_pChannel->commandEvent == nullptr) return false;
  std::lock_guard<std::mutex> hold(m_pChannel->lock);
  m_pChannel->command = command;
  // Signalled after the slot is filled, so a worker that wakes up finds the command there.
  return SetEvent(m_pChannel->commandEvent) != FALSE;
}

// Takes the waiting command out just as the worker does, but without waiting for one. False means
// that the slot was empty.
bool CLirumAdviserCtrl::GetNextCommand(CCommand& command) {
  if (!m_pChannel) return false;
  std::lock_guard<std::mutex> hold(m_pChannel->lock);
  if (m_pChannel->command.kind == 0) return false;
  command = m_pChannel->command;
  m_pChannel->command = CCommand();
  return true;
}

// Removes only what the worker has not taken yet. A query already running goes on, and its answers
// are dropped by their generation.
void CLirumAdviserCtrl::ClearCommands() {
  if (!m_pChannel) return;
  std::lock_guard<std::mutex> hold(m_pChannel->lock);
  m_pChannel->command = CCommand();
}

// Returns the control to an empty strip in the given state and makes the answers still on their
// way outdated.
void CLirumAdviserCtrl::Reset(EEmptyState state) {
  if (m_hWnd != nullptr) {
    // Relies on the timer ids lying between 100 and kPreviewTimer; a new timer outside that range
    // would survive the reset.
    for (UINT_PTR timer = 100; timer <= kPreviewTimer; ++timer) KillTimer(timer);
  }
  ++m_nGeneration;
  m_bListComplete = true;
  ClearCommands();
  // ReleaseCapture sends WM_CAPTURECHANGED before it returns, and its handler changes arrow and
  // scroll flags. They are therefore cleared further down.
  if (m_hWnd != nullptr && GetCapture() == this) ReleaseCapture();
  m_bHoverTracked = false;
  m_nHoverKey = 0;
  if (m_pSimilarityTip && m_pSimilarityTip->IsShown()) m_pSimilarityTip->Show(false, nullptr);
  DeleteBlocks();
  m_bLeftArrowEnabled = m_bRightArrowEnabled = false;
  m_nLeftArrowState = m_nRightArrowState = 0;
  m_bCaptured = m_bAnimating = m_bHeld = m_bDragging = m_bFadeTimer = false;
  m_bHeldLeftTimer = m_bHeldRightTimer = false;
  m_nWheelCount = 0;
  m_nScrollOffset = 0;
  // Set before the repaint, which picks its text and colours from it.
  m_eState = state;
  m_bBusy = false;
  if (m_hWnd != nullptr) {
    Invalidate();
    UpdateWindow();
  }
}

void CLirumAdviserCtrl::ShowMessage(const wchar_t* text, bool keepBuilding) {
  // While a song or an artist is being shown in the library, a message would reset the list and
  // release the record in use.
  if (m_bBusy) return;
  m_strMessage = text != nullptr ? text : L"";
  // Set before Reset, because Reset already paints the text. Keeping the building state gives the
  // message the normal colour instead of the error colour.
  m_bShowMessage = true;
  Reset(keepBuilding ? eBuilding : eNoResult);
}

// Chooses the text for a strip without blocks. A message set by ShowMessage replaces the standard
// text only while building or without a result.
OvOSAL::OvString CLirumAdviserCtrl::GetStateText() const {
  switch (m_eState) {
    case eShowsBlocks:
      return kTextNoRecommendation;
    case eNoSong:
      return kTextNoSong;
    case eBuilding:
      return m_bShowMessage ? m_strMessage : OvOSAL::OvString(kTextBuilding);
    case eNoResult:
    default:
      return m_bShowMessage ? m_strMessage : OvOSAL::OvString(kTextNoRecommendation);
  }
}

// Adds the songs in the order shown; false when no block has a record.
bool CLirumAdviserCtrl::CollectFiles(CFileInfoArray& files) const {
  bool added = false;
  for (const CBlock& block : m_blocks) {
    if (block.record == nullptr) continue;
    files.Add(block.record);
    added = true;
  }
  return added;
}

void CLirumAdviserCtrl::DeleteBlocks() {
  for (CBlock& block : m_blocks) {
    // Gives back the reference AddResultBlock took for the block.
    if (block.record != nullptr) block.record->Release();
  }
  m_blocks.clear();
  // The measurements pair with the blocks by index, so they must go together with them.
  m_lines.clear();
}

// The extra pixel is the frame. With an arrow 20 wide, an offset of -150 and blocks of 200, block
// 1 starts at 71. The result may lie partly or wholly outside the strip.
RECT CLirumAdviserCtrl::BlockRect(int index) const {
  CRect client;
  GetClientRect(&client);
  const int left = client.left + m_nLeftArrowWidth + 1 + m_nScrollOffset + index * m_nBlockLength;
  return RECT{left, client.top, left + m_nBlockLength, client.bottom};
}

void CLirumAdviserCtrl::InvalidateBlock(int index) {
  if (m_hWnd == nullptr) return;
  const RECT rect = BlockRect(index);
  // No erasing is asked for, since Paint covers the whole area anyway.
  InvalidateRect(&rect, FALSE);
}

// Gives the block under the point and the part of it that was hit. Over a block but none of its
// parts, the index is valid and the area stays none, which the double click makes use of.
int CLirumAdviserCtrl::HitTest(POINT point, EBlockArea* area) const {
  *area = eAreaNone;
  if (m_hWnd == nullptr || m_blocks.empty() || m_nBlockLength <= 0) return -1;
  CRect client;
  GetClientRect(&client);
  const int stripLeft = client.left + m_nLeftArrowWidth + 1, stripRight = client.right - m_nRightArrowWidth - 1;
  if (point.x < stripLeft || point.x >= stripRight) return -1;
  // Distance from the start of block 0: a point 100 into a strip scrolled by 150 lies at 250,
  // which is block 1 when blocks are 200 long.
  const int offset = point.x - stripLeft - m_nScrollOffset;
  if (offset < 0) return -1;
  const int index = offset / m_nBlockLength;
  if (index >= static_cast<int>(m_blocks.size())) return -1;
  const RECT r = BlockRect(index);
  const int x = r.left + m_layout.xStartText;
  // A block not painted yet has no sizes, so its title and artist cannot be hit.
  const CLines lines = static_cast<size_t>(index) < m_lines.size() ? m_lines[index] : CLines();
  auto inside = [&](int left, int top, int right, int bottom) {
    return point.x >= left && point.x < right && point.y >= top && point.y < bottom;
  };
  const RECT& full = m_sprites[eSimilarityFull];
  const RECT& love = m_sprites[eLoveSong];
  const RECT& play = m_sprites[ePlayBtn];
  const int barBottom = r.bottom - m_layout.ySimilarityBottom;
  if (inside(x, r.top + m_layout.yTitle, std::min<int>(x + lines.titleWidth, r.right - 3),
             r.top + m_layout.yTitle + lines.titleHeight)) {
    *area = eAreaTitle;
  } else if (inside(x, r.top + m_layout.yArtist, std::min<int>(x + lines.artistWidth, r.right - 3),
                    r.top + m_layout.yArtist + lines.artistHeight)) {
    *area = eAreaArtist;
  } else if (inside(r.left + 3, r.top + 3, x - 3, r.bottom - 3)) {
    *area = eAreaCover;
  } else if (inside(x, barBottom - Height(full), x + Width(full), barBottom)) {
    *area = eAreaSimilarity;
  } else if (inside(x + m_layout.loveX, r.top + m_layout.loveY, x + m_layout.loveX + Width(love),
                    r.top + m_layout.loveY + Height(love))) {
    *area = eAreaFavourite;
  } else if (inside(x + m_layout.playX, r.top + m_layout.playY, x + m_layout.playX + Width(play),
                    r.top + m_layout.playY + Height(play))) {
    *area = eAreaPlay;
  }
  return index;
}

// Shows the song in the application's explorer or library view, whichever is active at the time of
// the call.
void CLirumAdviserCtrl::ShowFileInLibrary(CFileInfo& record) {
  if (g_actions == nullptr) return;
  const bool explorer = g_actions->IsExplorerViewActive();
  // Holds off ShowMessage until the application has finished, since the record may belong to a
  // block that a reset would release.
  m_bBusy = true;
  // A library row of the library kind may be stale: what is shown is read
  // afresh from its location; nothing is shown when that read fails.
  CFileInfo fresh;
  const CFileInfo* shown = &record;
  if ((record.GetKindFlags() & CFileInfo::eKindLibraryFlag16) != 0) {
    const OvOSAL::OvString location = record.GetLocationText();
    if (location.IsEmpty() ||
        !media_detail::COrvelFM::GetInstance().GetFileInfo(OvOSAL::OvPath(location), fresh, 0, 0)) {
      m_bBusy = false;
      return;
    }
    shown = &fresh;
  }
  if (explorer) {
    g_actions->ShowFileInExplorer(*shown);
  } else {
    g_actions->ShowLibraryFile(*shown);
  }
  ++g_crmKAVREL_Ctrl_Offline_Title;
  m_bBusy = false;
}

bool CLirumAdviserCtrl::ShowArtistInLibrary(const wchar_t* artist) {
  if (g_actions == nullptr || artist == nullptr || *artist == 0) return false;
  m_bBusy = true;
  const bool shown = g_actions->ShowArtist(artist);
  // Counted only when the application did show the artist.
  if (shown) ++g_crmKAVREL_Ctrl_Offline_Artist;
  m_bBusy = false;
  return shown;
}

// The fonts are only lent: they belong to this control and become invalid when the skin is freed.
CLirumAdviserCtrl::CTipLook CLirumAdviserCtrl::GetTipLook() const {
  CTipLook look;
  look.background = m_colors.background;
  look.titleColor = m_colors.titleName;
  look.textColor = m_colors.itemText;
  look.titleFont = m_fontItemNm;
  look.textFont = m_fontItemI;
  return look;
}

// ---- scrolling and pointer input ----

RECT CLirumAdviserCtrl::GetStripRect() const {
  // Block 0 starts at this left edge when the strip is not scrolled. Top and bottom are those of
  // the whole window, frame included.
  CRect client;
  if (m_hWnd != nullptr) GetClientRect(&client);
  return RECT{client.left + m_nLeftArrowWidth + 1, client.top, client.right - m_nRightArrowWidth - 1, client.bottom};
}

int CLirumAdviserCtrl::GetFirstVisibleIndex() const {
  // Division cuts towards zero, so a block partly scrolled out still counts: with blocks of 200,
  // an offset of -399 gives 1 and -400 gives 2.
  return m_nBlockLength > 0 ? -(m_nScrollOffset / m_nBlockLength) : 0;
}

int CLirumAdviserCtrl::GetStepSize() const {
  // With 1000 for the time, 40 for the tick and blocks of 200, there are 25 steps of 8 pixels. If
  // the tick is longer than the time, one step moves a whole block.
  const int steps = m_nScrollTick > 0 ? m_nScrollTime / m_nScrollTick : 1;
  const int step = steps > 0 ? m_nBlockLength / steps : m_nBlockLength;
  // At least one pixel, or a short block with many steps would never move.
  return step > 0 ? step : 1;
}

bool CLirumAdviserCtrl::BlocksRemainRight() const {
  // The strip may scroll until the last block stands first. The size is turned into a signed
  // number before 1 is taken off, so an empty list compares with -1 and gives false.
  return GetFirstVisibleIndex() < static_cast<int>(m_blocks.size()) - 1;
}

// Asks for the present position, because the strip can move under a pointer that rests and sends
// no message.
POINT CLirumAdviserCtrl::CursorInClient() const {
  POINT point{};
  ::GetCursorPos(&point);
  ::ScreenToClient(m_hWnd, &point);
  return point;
}

// Repaints only the column whose state changes, so repeated calls with the same values cost
// nothing.
void CLirumAdviserCtrl::SetArrowStates(int left, int right) {
  if (m_hWnd == nullptr) return;
  CRect client;
  GetClientRect(&client);
  if (left != m_nLeftArrowState) {
    m_nLeftArrowState = left;
    const RECT column{client.left, client.top, client.left + m_nLeftArrowWidth, client.bottom};
    InvalidateRect(&column, FALSE);
  }
  if (right != m_nRightArrowState) {
    m_nRightArrowState = right;
    const RECT column{client.right - m_nRightArrowWidth, client.top, client.right, client.bottom};
    InvalidateRect(&column, FALSE);
  }
}

void CLirumAdviserCtrl::ReleaseArrowCapture() {
  // The flag goes first, because releasing the capture runs OnCaptureChanged at once and scroll
  // steps started there test it. A capture held by another window is left alone.
  m_bCaptured = false;
  if (m_hWnd != nullptr && ::GetCapture() == m_hWnd) ::ReleaseCapture();
}

void CLirumAdviserCtrl::UpdateArrowsForPosition() {
  if (m_hWnd == nullptr) return;
  CRect client;
  GetClientRect(&client);
  const bool left = m_nScrollOffset < 0;
  const bool right = BlocksRemainRight();
  if (left != m_bLeftArrowEnabled) {
    m_bLeftArrowEnabled = left;
    // An arrow that becomes disabled also forgets that it was hovered or pressed, so it does not
    // come back in that look.
    if (!left) m_nLeftArrowState = 0;
    const RECT column{client.left, client.top, client.left + m_nLeftArrowWidth, client.bottom};
    InvalidateRect(&column, FALSE);
  }
  if (right != m_bRightArrowEnabled) {
    m_bRightArrowEnabled = right;
    if (!right) m_nRightArrowState = 0;
    const RECT column{client.right - m_nRightArrowWidth, client.top, client.right, client.bottom};
    InvalidateRect(&column, FALSE);
  }
  // A disabled arrow holds no capture.
  if (m_bCaptured && (!left || !right) && m_nLeftArrowState == 0 && m_nRightArrowState == 0) ReleaseArrowCapture();
  if (m_bCaptured && ((!left && m_nLeftArrowState != 0) || (!right && m_nRightArrowState != 0))) ReleaseArrowCapture();
}

// Scrolls on to the next block boundary. The first step is taken at once, so a click shows its
// effect without waiting for a tick.
void CLirumAdviserCtrl::StartAnimation(bool towardStart) {
  m_bAnimating = true;
  if (towardStart) {
    ScrollLeftStep(true);
    // The first step may already have reached the boundary and ended the animation; a timer
    // started then would have nothing to stop it at the right place.
    if (m_bAnimating) SetTimer(kAnimateLeftTimer, static_cast<UINT>(m_nScrollTick), nullptr);
  } else {
    ScrollRightStep(true);
    if (m_bAnimating) SetTimer(kAnimateRightTimer, static_cast<UINT>(m_nScrollTick), nullptr);
  }
}

// Also called before the timer has been started, when the first step of a wheel turn is already
// the last. The cleared flag then keeps OnWheel from starting it.
void CLirumAdviserCtrl::EndHeld(bool towardStart) {
  m_bHeld = false;
  m_nWheelCount = 0;
  if (towardStart) {
    KillTimer(kHeldLeftTimer);
    m_bHeldLeftTimer = false;
  } else {
    KillTimer(kHeldRightTimer);
    m_bHeldRightTimer = false;
  }
}

// Expects m_nScrollOffset to hold the new value already; dx is the distance just moved, positive
// to the right.
void CLirumAdviserCtrl::ScrollStrip(int dx) {
  if (dx == 0 || m_hWnd == nullptr) return;
  const RECT strip = GetStripRect();
  // The blocks' pixels move inside the frame; what came into view, the
  // frame's rows above and below and a gradient's free part are drawn.
  RECT inner = strip;
  ::InflateRect(&inner, -1, -1);
  // A move as wide as the strip leaves no pixels worth keeping, so the whole strip is drawn anew.
  if (::IsRectEmpty(&inner) || std::abs(dx) >= inner.right - inner.left) {
    InvalidateRect(&strip, FALSE);
    return;
  }
  ::ScrollWindow(m_hWnd, dx, 0, &inner, &inner);
  // The frame around: what the blocks draw over it changed with them.
  const RECT frame[] = {{strip.left, strip.top, strip.right, strip.top + 1},
                        {strip.left, strip.bottom - 1, strip.right, strip.bottom},
                        {strip.left, strip.top, strip.left + 1, strip.bottom},
                        {strip.right - 1, strip.top, strip.right, strip.bottom}};
  for (const RECT& edge : frame) InvalidateRect(&edge, FALSE);
  if (m_colors.unusedGradient && m_nBlockLength > 0) {
    // The end after the move; end - dx is where it was before. The gradient stretches over the
    // whole free part, so shifted pixels would not fit and it is redrawn from the further left of
    // the two.
    const int end = strip.left + m_nScrollOffset + static_cast<int>(m_blocks.size()) * m_nBlockLength;
    // Before and after the move: the part's width changed.
    const RECT part{std::max(strip.left, std::min(end, end - dx)), strip.top, strip.right, strip.bottom};
    if (part.left < part.right) InvalidateRect(&part, FALSE);
  }
}

// Moves one step towards the start of the list. An animation stops at the next block boundary;
// held scrolling goes on until the start, or until the wheel's count is used up.
void CLirumAdviserCtrl::ScrollLeftStep(bool animation) {
  const int width = m_nBlockLength;
  if (width <= 0 || m_hWnd == nullptr) return;
  int step = GetStepSize();
  const int next = m_nScrollOffset + step;
  bool stopped = false;
  if (animation) {
    // Rounding up makes leaving a boundary differ from reaching one. With blocks of 200 and steps
    // of 8, going from -200 to -192 stays in the same block, while from -205 to -197 crosses.
    if (CeilDiv(-next, width) != CeilDiv(-m_nScrollOffset, width)) {
      // The next boundary is reached: the strip stops on it.
      KillTimer(kAnimateLeftTimer);
      if (m_bCaptured && m_nLeftArrowState == 2 && m_bAnimating)
        SetTimer(kFirstDelayLeftTimer, static_cast<UINT>(m_nFirstDelay), nullptr);
      m_bAnimating = false;
      // Shortens the step to land on the boundary: from -205 it is 5, which gives -200.
      step = -(m_nScrollOffset % width);
      stopped = true;
    }
  } else if (next >= 0) {
    // The start is reached.
    stopped = m_nWheelCount != 0;
    // This also clears the wheel count, which is why the count is looked at just before.
    EndHeld(true);
    step = -m_nScrollOffset;
  } else if (m_nWheelCount > 0 && CeilDiv(-next, width) != CeilDiv(-m_nScrollOffset, width)) {
    // Each boundary passed uses up one notch. Only the last one stops the strip there; before that
    // the step runs on over the boundary at full length.
    if (m_nWheelCount-- == 1) {
      EndHeld(true);
      step = -(m_nScrollOffset % width);
      stopped = true;
    }
  }
  const int before = m_nScrollOffset;
  m_nScrollOffset = std::min(0, m_nScrollOffset + step);
  // Passes the distance really moved, which the limit at 0 may have made smaller than the step.
  ScrollStrip(m_nScrollOffset - before);
  UpdateArrowsForPosition();
  // Paints at once, so that the next step moves finished pixels.
  UpdateWindow();
  if (stopped && !m_bAnimating && !m_bCaptured && m_nLeftArrowState != 2) {
    // The block now under the pointer shows its hover.
    HitTestBlocks(0, CursorInClient(), GetStripRect(), {CBlock::eCursorQuery, CBlock::ePointerMoved});
  }
}

void CLirumAdviserCtrl::ScrollRightStep(bool animation) {
  const int width = m_nBlockLength;
  const int count = static_cast<int>(m_blocks.size());
  if (width <= 0 || m_hWnd == nullptr) return;
  int step = GetStepSize();
  const int next = m_nScrollOffset - step;
  const int last = -(count - 1) * width;  // the offset that shows the last block first
  bool stopped = false;
  if (animation) {
    // Cutting towards zero suits this direction: -200 to -208 stays in the same block, while -195
    // to -203 crosses a boundary, and the step becomes 200 - 195, which is 5.
    if (next / width != m_nScrollOffset / width) {
      KillTimer(kAnimateRightTimer);
      if (m_bCaptured && m_nRightArrowState == 2 && m_bAnimating)
        SetTimer(kFirstDelayRightTimer, static_cast<UINT>(m_nFirstDelay), nullptr);
      m_bAnimating = false;
      step = width + (m_nScrollOffset % width);
      stopped = true;
    }
  } else if (count * width + next <= width) {
    // No more than the last block is left right of the strip's start.
    stopped = m_nWheelCount != 0;
    EndHeld(false);
    // The rest of the way to the last position: with three blocks of 200 that is -400, so from
    // -395 the step is 5.
    step = m_nScrollOffset - last;
  } else if (m_nWheelCount < 0 && next / width != m_nScrollOffset / width) {
    // Towards the end the count is negative and rises to 0 as boundaries are passed.
    if (++m_nWheelCount == 0) {
      EndHeld(false);
      step = width + (m_nScrollOffset % width);
      stopped = true;
    }
  }
  const int before = m_nScrollOffset;
  // With no blocks the last offset would be positive; the inner limit then keeps the strip at 0.
  m_nScrollOffset = std::max(std::min(0, last), m_nScrollOffset - step);
  ScrollStrip(m_nScrollOffset - before);
  UpdateArrowsForPosition();
  UpdateWindow();
  if (stopped && !m_bAnimating && !m_bCaptured && m_nRightArrowState != 2) {
    HitTestBlocks(0, CursorInClient(), GetStripRect(), {CBlock::eCursorQuery, CBlock::ePointerMoved});
  }
}

// Hands the events in order to the block under the point and tells the other blocks that the
// pointer is not on them. The result is the number of blocks walked through.
int CLirumAdviserCtrl::HitTestBlocks(UINT keys, POINT point, const RECT& strip, const std::vector<int>& events) {
  const int first = GetFirstVisibleIndex();
  const bool cursorQuery = std::find(events.begin(), events.end(), CBlock::eCursorQuery) != events.end();
  bool cursorHandled = false, hit = false;
  int walked = 0;
  for (size_t i = 0; i < m_blocks.size(); ++i) {
    ++walked;
    CBlock& block = m_blocks[i];
    const int j = static_cast<int>(i) - first;
    if (j < 0) {
      block.Leave(false);
      continue;
    }
    // Takes the first visible block as starting at the strip's edge, which fits a strip resting on
    // a block boundary. The mouse handlers therefore do not call this during an animation or held
    // scrolling.
    const int x = strip.left + j * m_nBlockLength;
    const RECT rect{x, strip.top, x + m_nBlockLength, strip.bottom};
    if (!hit && point.x >= rect.left && point.x < rect.right && point.y >= rect.top && point.y < rect.bottom) {
      hit = true;
      // How much of a block cut off by the strip is in view, or -1 for a whole one: a block from
      // 400 to 600 in a strip ending at 500 gives 100.
      const int visible = rect.right > strip.right ? strip.right - rect.left : -1;
      for (const int event : events) {
        block.HandlePointer(rect, point, event, visible, keys);
        // StartDrag set this inside HandlePointer, and the drag is over by now. The flag is
        // cleared here, and the remaining events are dropped because the pointer has been
        // elsewhere in the meantime.
        if (m_bDragging) {
          m_bDragging = false;
          return walked;
        }
      }
      // Blocks before this one may put the arrow cursor back, since the hit block sets its own
      // after them. Blocks after it must leave the cursor alone.
      cursorHandled = cursorQuery;
    } else {
      block.Leave(cursorHandled);
    }
  }
  if (!hit) {
    // Over no block: the similarity tip goes and the cursor is the arrow.
    if (m_bHoverTracked) {
      m_bHoverTracked = false;
      m_nHoverKey = 0;
      if (m_pSimilarityTip && m_pSimilarityTip->IsShown()) m_pSimilarityTip->Show(false, nullptr);
    }
    if (cursorQuery) ::SetCursor(::LoadCursorW(nullptr, IDC_ARROW));
  }
  return walked;
}

void CLirumAdviserCtrl::LeaveAllBlocks() {
  for (CBlock& block : m_blocks) {
    if (block.pointerOverCover) block.Leave(false);
  }
}

void CLirumAdviserCtrl::SetFadeTimer() {
  // One timer serves all the blocks. It is not restarted while it runs, or a moving pointer would
  // keep pushing the next step back.
  if (m_bFadeTimer || m_hWnd == nullptr) return;
  m_bFadeTimer = SetTimer(kFadeTimer, static_cast<UINT>(std::max(1, m_nFadeDelay)), nullptr) != 0;
}

void CLirumAdviserCtrl::AnimateButtons() {
  const RECT strip = GetStripRect();
  bool changed = false;
  for (size_t i = 0; i < m_blocks.size(); ++i) {
    CBlock& block = m_blocks[i];
    const RECT r = BlockRect(static_cast<int>(i));
    // A block scrolled out of view loses its overlay at once, without fading.
    if (r.right <= strip.left || r.left >= strip.right) {
      block.overlayAlpha = -1;
      block.fadeDirection = 0;
      block.fadeStep = 10;
      continue;
    }
    if (block.StepFade()) {
      InvalidateBlock(static_cast<int>(i));
      changed = true;
    }
  }
  // The timer runs until a round changes nothing; SetFadeTimer starts it again when it is needed.
  if (!changed) {
    KillTimer(kFadeTimer);
    m_bFadeTimer = false;
  } else {
    UpdateWindow();
  }
}

// Moves the strip directly by the finger's distance. The result is how many pixels a pan went
// beyond the end, or 0.
int CLirumAdviserCtrl::OnPanGesture(int dx, int phase) {
  const int count = static_cast<int>(m_blocks.size());
  if (count < 2 || m_nBlockLength <= 0 || m_hWnd == nullptr) return 0;
  if (phase == 2) {
    // The pan ends: the strip settles on the block boundary before it.
    if (m_nScrollOffset < 0 && !m_bAnimating) StartAnimation(true);
    return 0;
  }
  int overshoot = 0;
  m_nScrollOffset += dx;
  if (m_nScrollOffset > 0) m_nScrollOffset = 0;
  if (GetFirstVisibleIndex() >= count) {
    // Ten pixels of the last block stay in view: three blocks of 200 give a limit of -590, and a
    // pan to -620 is set back and reports 30.
    const int limit = 10 - count * m_nBlockLength;
    overshoot = limit - m_nScrollOffset;
    m_nScrollOffset = limit;
  }
  UpdateArrowsForPosition();
  Invalidate(FALSE);
  return overshoot;
}

// The gesture object's callback: pans go to the control.
class CLirumAdviserCtrl::CPanCallback final : public IOVGestureCallback {
 public:
  explicit CPanCallback(CLirumAdviserCtrl& control) : m_control(control) {}
  // Offers no other interface; the caller's pointer is still set to null, as COM expects on
  // failure.
  HRESULT QueryInterface(const void*, void** object) override {
    if (object != nullptr) *object = nullptr;
    return E_NOINTERFACE;
  }
  // The control owns this object, and the counts returned do not govern its life. It therefore has
  // to be unregistered before it is destroyed.
  ULONG AddRef() override { return 1; }
  ULONG Release() override { return 1; }
  void OnPan(int, int, const OVGesturePanDelta* delta, int phase) override {
    if (phase == OVGESTURE_PHASE_END) {
      m_control.OnPanGesture(0, 2);
    } else if (delta != nullptr) {
      // The strip follows the finger.
      m_control.OnPanGesture(delta->dx, phase);
    }
  }
  void OnGestureReserved1(int, int, int, int, int, int) override {}
  void OnGestureReserved2(int, int, int, int, int, int) override {}
  void OnGestureReserved3(int) override {}
  void OnGestureReserved4(int) override {}
  void OnGestureReserved5(int, int) override {}

 private:
  CLirumAdviserCtrl& m_control;
};

// Touch is an extra: when a step fails, what was made so far is released and the control works
// without it.
void CLirumAdviserCtrl::RegisterTouchPan() {
  IOVGestureManager* manager = nullptr;
  if (!OvGestureCreateManager(&manager) || manager == nullptr) return;
  int state = 0;
  IOVGesture* gesture = nullptr;
  if (manager->Initialize(&state) && state == 1 && manager->CreateGesture(m_hWnd, &gesture, 1) == 0 &&
      gesture != nullptr) {
    // One finger, both axes, no inertia: the strip settles itself.
    gesture->SetContacts(1, 0);
    gesture->SetPanOptions(1, 0, 0);
    // Made before it is registered, and kept as a member, because the gesture object is given only
    // the plain pointer.
    m_pPanCallback = std::make_unique<CPanCallback>(*this);
    if (gesture->EnableGesture(OVGESTURE_PAN, TRUE) == 0 &&
        gesture->RegisterCallback(0, m_pPanCallback.get(), -1, nullptr) == 0) {
      m_pGesture = gesture;
    } else {
      gesture->Release();
      m_pPanCallback.reset();
    }
  }
  manager->Release();
}

void CLirumAdviserCtrl::ReleaseTouchPan() {
  if (m_pGesture == nullptr) return;
  // Must happen before the callback object is destroyed further down.
  m_pGesture->UnregisterCallback(m_pPanCallback.get());
  m_pGesture->Release();
  m_pGesture = nullptr;
  m_pPanCallback.reset();
}

// Decides in turn whether an arrow is entered or left, and only then lets the blocks see the
// movement.
void CLirumAdviserCtrl::OnMouseMove(UINT keys, POINT point) {
  if (m_bDragging) return;
  CRect client;
  GetClientRect(&client);
  const RECT strip = GetStripRect();
  const bool inClient = client.PtInRect(point) != FALSE;
  if ((keys & (MK_LBUTTON | MK_RBUTTON | MK_MBUTTON)) == 0) {
    // A position outside the window can arrive while the mouse is captured; the arrow under it is
    // then given up.
    if (!inClient) {
      if (m_bCaptured) {
        ReleaseArrowCapture();
        SetArrowStates(0, 0);
      }
      return;
    }
    bool lost = false;
    const bool overLeft = point.x <= client.left + m_nLeftArrowWidth;
    const bool overRight = point.x >= client.right - m_nRightArrowWidth - 1;
    if (overLeft && m_bLeftArrowEnabled && m_nLeftArrowState == 0 && !m_bCaptured) {
      ::SetCapture(m_hWnd);
      // Capturing the mouse lets the control notice when the pointer leaves the arrow straight out
      // of the window.
      m_bCaptured = true;
      SetArrowStates(1, m_nRightArrowState);
      return;
    }
    if (!overLeft && m_nLeftArrowState == 1) {
      SetArrowStates(0, m_nRightArrowState);
      lost = true;
    }
    if (overRight && m_bRightArrowEnabled && m_nRightArrowState == 0 && !m_bCaptured) {
      ::SetCapture(m_hWnd);
      m_bCaptured = true;
      SetArrowStates(m_nLeftArrowState, 1);
      return;
    }
    if (!overRight && m_nRightArrowState == 1) {
      SetArrowStates(m_nLeftArrowState, 0);
      lost = true;
    }
    if (!m_bAnimating && !m_bHeld) {
      if (point.x >= strip.left && point.x < strip.right) {
        // Leave tracking ends with each WM_MOUSELEAVE, so it is asked for again when the flag has
        // been cleared.
        if (!m_bLeaveTracked) {
          TRACKMOUSEEVENT track{sizeof(TRACKMOUSEEVENT), TME_LEAVE, m_hWnd, 0};
          m_bLeaveTracked = ::_TrackMouseEvent(&track) != FALSE;
        }
        HitTestBlocks(keys, point, strip, {CBlock::ePointerMoved});
      } else {
        LeaveAllBlocks();
      }
    }
    if (lost) {
      ReleaseArrowCapture();
      // The pointer went straight onto the other arrow: that one takes it.
      if ((overLeft && m_bLeftArrowEnabled) || (overRight && m_bRightArrowEnabled)) OnMouseMove(keys, point);
    }
    return;
  }
  // With a button held only the blocks get the movement, which is how a song is dragged out. A
  // pressed arrow keeps the mouse to itself.
  if (!m_bCaptured && !m_bAnimating && !m_bHeld) HitTestBlocks(keys, point, strip, {CBlock::ePointerMoved});
}

void CLirumAdviserCtrl::OnLeftButtonDown(POINT point) {
  CRect client;
  GetClientRect(&client);
  if (client.PtInRect(point) == FALSE) return;
  // Only an arrow already under the pointer can be pressed. A disabled one never gets that state,
  // and a click on it falls through.
  if (m_nLeftArrowState == 1) {
    SetArrowStates(2, m_nRightArrowState);
    if (!m_bAnimating && !m_bHeld && m_nScrollOffset < 0) StartAnimation(true);
    return;
  }
  if (m_nRightArrowState == 1) {
    SetArrowStates(m_nLeftArrowState, 2);
    if (!m_bAnimating && !m_bHeld && BlocksRemainRight()) StartAnimation(false);
    return;
  }
  if (m_bAnimating || m_bHeld) return;
  const RECT strip = GetStripRect();
  if (point.x >= strip.left && point.x < strip.right) {
    HitTestBlocks(MK_LBUTTON, point, strip, {CBlock::eButtonDown});
  } else {
    LeaveAllBlocks();
  }
}

void CLirumAdviserCtrl::OnLeftButtonUp() {
  // Released within the first delay, the arrow has moved the strip by one block and held scrolling
  // does not begin.
  KillTimer(kFirstDelayLeftTimer);
  KillTimer(kFirstDelayRightTimer);
  if (!m_bCaptured) return;
  if (m_bHeld) {
    // Held scrolling ends on the next block boundary.
    m_bHeld = false;
    if (m_nRightArrowState == 2) {
      KillTimer(kHeldRightTimer);
      m_bHeldRightTimer = false;
      if (BlocksRemainRight() && !m_bAnimating) StartAnimation(false);
    }
    if (m_nLeftArrowState == 2) {
      KillTimer(kHeldLeftTimer);
      m_bHeldLeftTimer = false;
      if (m_nScrollOffset < 0 && !m_bAnimating) StartAnimation(true);
    }
  }
  // Held scrolling has been ended above, so OnCaptureChanged, which runs during this call, starts
  // no second animation.
  ReleaseArrowCapture();
  SetArrowStates(0, 0);
  // The pointer may still be over the arrow it released: it shows so.
  OnMouseMove(0, CursorInClient());
}

// Losing the capture ends held scrolling as releasing the button does: the strip runs on to the
// next block boundary instead of stopping between two blocks.
void CLirumAdviserCtrl::OnCaptureChanged() {
  SetArrowStates(0, 0);
  m_bCaptured = false;
  if (m_bHeld && m_bHeldRightTimer) {
    KillTimer(kHeldRightTimer);
    m_bHeldRightTimer = false;
    m_bHeld = false;
    if (BlocksRemainRight() && !m_bAnimating) StartAnimation(false);
  }
  if (m_bHeld && m_bHeldLeftTimer) {
    KillTimer(kHeldLeftTimer);
    m_bHeldLeftTimer = false;
    m_bHeld = false;
    if (m_nScrollOffset < 0 && !m_bAnimating) StartAnimation(true);
  }
  KillTimer(kFirstDelayRightTimer);
  KillTimer(kFirstDelayLeftTimer);
  m_bHeld = false;
}

// The wheel count holds the blocks still to go, negative towards the end of the list and positive
// towards its start. False hands the message on to the base class.
bool CLirumAdviserCtrl::OnWheel(int delta) {
  if (m_bDragging || m_eState != eShowsBlocks || m_blocks.empty() || delta == 0) return false;
  if (delta < 0 && !m_bAnimating && !m_bHeld) {
    m_nWheelCount = -1;
    if (BlocksRemainRight()) {
      // Set before the first step, which clears it again when it already reaches the goal; the
      // timer is then not started.
      m_bHeld = true;
      ScrollRightStep(false);
      if (m_bHeld) m_bHeldRightTimer = SetTimer(kHeldRightTimer, static_cast<UINT>(m_nScrollTick), nullptr) != 0;
    }
  } else if (delta > 0 && !m_bAnimating && !m_bHeld) {
    m_nWheelCount = 1;
    if (m_nScrollOffset < 0) {
      m_bHeld = true;
      ScrollLeftStep(false);
      if (m_bHeld) m_bHeldLeftTimer = SetTimer(kHeldLeftTimer, static_cast<UINT>(m_nScrollTick), nullptr) != 0;
    }
  } else if (m_bCaptured || !m_bHeld || m_nLeftArrowState == 2 || m_nRightArrowState == 2) {
    // A scroll driven by an arrow or an animation is not counted in notches, so the wheel has no
    // part in it.
    m_nWheelCount = 0;
  } else if (delta < 0) {
    // Held scrolling from the wheel: a notch the same way adds a block, one
    // the other way stops after the current block.
    if (m_nWheelCount < 0) {
      // Two more notches during the first block bring the count to -3, and the strip stops after
      // three blocks.
      --m_nWheelCount;
    } else if (m_nWheelCount > 1) {
      m_nWheelCount = 1;
    }
  } else {
    if (m_nWheelCount > 0) {
      ++m_nWheelCount;
    } else if (m_nWheelCount < -1) {
      m_nWheelCount = -1;
    }
  }
  return true;
}

// False leaves the cursor to the base class. True means that the cursor has been chosen here.
bool CLirumAdviserCtrl::OnSetCursor() {
  if (m_bAnimating || m_bHeld || m_bCaptured || m_blocks.empty()) return false;
  const POINT point = CursorInClient();
  const RECT strip = GetStripRect();
  if (point.x >= strip.left && point.x < strip.right && point.y >= strip.top && point.y < strip.bottom) {
    HitTestBlocks(0, point, strip, {CBlock::eCursorQuery});
  } else {
    LeaveAllBlocks();
    ::SetCursor(::LoadCursorW(nullptr, IDC_ARROW));
  }
  return true;
}

void CLirumAdviserCtrl::OnHover(POINT point) {
  // Hover tracking reports once and then ends, so key and flag are cleared whatever follows.
  const uint64_t key = m_nHoverKey;
  m_nHoverKey = 0;
  m_bHoverTracked = false;
  if (key == 0 || m_bAnimating || m_bHeld || m_bCaptured || m_bDragging) return;
  for (size_t i = 0; i < m_blocks.size(); ++i) {
    // Looked up by track and not by index, since the list may have changed after the tracking
    // began.
    if (m_blocks[i].trackKey != key) continue;
    RECT r = BlockRect(static_cast<int>(i));
    const RECT strip = GetStripRect();
    // A block running out of the strip counts only as far as it can be seen.
    if (r.right > strip.right) r.right = strip.right;
    if (point.x >= r.left && point.x < r.right && point.y >= r.top && point.y < r.bottom)
      m_blocks[i].ShowSimilarityTip(r, point);
    return;
  }
}

// ---- the blocks ----

void CLirumAdviserCtrl::CLirumAdviserViewBlock::HandlePointer(const RECT& r, POINT point, int event, int visibleWidth,
                                                              UINT keys) {
  CLirumAdviserCtrl& c = *owner;
  const size_t index = static_cast<size_t>(this - c.m_blocks.data());
  // Without measurements from a paint, the title and artist areas are empty.
  const CLines lines = index < c.m_lines.size() ? c.m_lines[index] : CLines();
  const CBlockLayout& layout = c.m_layout;
  const int x = r.left + layout.xStartText;
  auto inside = [&](int left, int top, int right, int bottom) {
    return point.x >= left && point.x < right && point.y >= top && point.y < bottom;
  };
  const bool titleCut = x + lines.titleWidth > r.right;
  const bool artistCut = x + lines.artistWidth > r.right;
  const RECT& full = c.m_sprites[eSimilarityFull];
  const RECT& love = c.m_sprites[eLoveSong];
  const RECT& play = c.m_sprites[ePlayBtn];
  const int barBottom = r.bottom - layout.ySimilarityBottom;
  bool hand = false, overCover = false, overBar = false;
  // The areas are tested in the same order as in HitTest, so where two overlap both functions
  // choose the same one.
  if (inside(x, r.top + layout.yTitle, titleCut ? r.right - 3 : x + lines.titleWidth,
             r.top + layout.yTitle + lines.titleHeight)) {
    hand = OnTitleArea(r, event, visibleWidth);
  } else if (inside(x, r.top + layout.yArtist, artistCut ? r.right - 3 : x + lines.artistWidth,
                    r.top + layout.yArtist + lines.artistHeight)) {
    hand = OnArtistArea(r, event, visibleWidth);
  } else if (inside(r.left + 3, r.top + 3, x - 3, r.bottom - 3)) {
    overCover = true;
    // The whole cover acts as the play button.
    hand = OnPlayButton(event);
  } else if (inside(x, barBottom - (full.bottom - full.top), x + (full.right - full.left), barBottom)) {
    overBar = true;
    TrackSimilarityHover(event);
  } else if (inside(x + layout.loveX, r.top + layout.loveY, x + layout.loveX + (love.right - love.left),
                    r.top + layout.loveY + (love.bottom - love.top))) {
    hand = ToggleFavourite(event);
  } else if (inside(x + layout.playX, r.top + layout.playY, x + layout.playX + (play.right - play.left),
                    r.top + layout.playY + (play.bottom - play.top))) {
    hand = OnPlayButton(event);
  } else if (event == ePointerMoved && (keys & MK_LBUTTON) != 0 && record != nullptr) {
    // Elsewhere with the button held: the song is dragged out as a file.
    if (c.StartDrag(*record)) return;
  }
  // The similarity tip belongs to the bar, so moving off it hides the tip and drops the pending
  // hover.
  if (c.m_bHoverTracked && !overBar) {
    c.m_bHoverTracked = false;
    c.m_nHoverKey = 0;
    if (c.m_pSimilarityTip && c.m_pSimilarityTip->IsShown()) c.m_pSimilarityTip->Show(false, nullptr);
  }
  if (event == eCursorQuery) {
    ::SetCursor(::LoadCursorW(nullptr, hand ? IDC_HAND : IDC_ARROW));
    handShown = hand;
  }
  // Acts only when the pointer enters or leaves the cover, not on each movement over it.
  if (overCover != pointerOverCover) {
    pointerOverCover = overCover;
    fadeDirection = overCover ? +1 : -1;
    if (state != 0) {
      c.InvalidateBlock(static_cast<int>(index));
    } else {
      // From no overlay, entering starts at 10 and leaving starts at full strength. A fade already
      // under way turns round from the strength it has reached.
      if (overlayAlpha == -1) {
        fadeStep = 10;
        overlayAlpha = overCover ? 10 : c.m_nPlayButtonAlpha;
      }
      c.SetFadeTimer();
    }
  }
}

// Gives the line's place in screen coordinates and the right edge up to which the pointer counts
// as over it; -1 means no such limit.
CLirumAdviserCtrl::CLirumAdviserViewBlock::STipPlace CLirumAdviserCtrl::CLirumAdviserViewBlock::PlaceTip(
    const RECT& r, int lineTop, SIZE line, int visibleWidth) const {
  CLirumAdviserCtrl& c = *owner;
  const int x = r.left + c.m_layout.xStartText;
  const int top = r.top + lineTop;
  POINT corner{x, top};
  c.ClientToScreen(&corner);
  STipPlace place{RECT{corner.x, corner.y, corner.x + line.cx, corner.y + line.cy}, -1};
  if (x + line.cx > r.right || visibleWidth >= 0) {
    // A cut line's tip reaches beyond the block; the pointer counts as over
    // it only up to the block's (or the strip's) right edge.
    POINT edge{visibleWidth >= 0 ? r.left + visibleWidth : r.right, top};
    c.ClientToScreen(&edge);
    place.rightLimit = edge.x;
  }
  return place;
}

// Answers whether the hand cursor is wanted, which is so only for a title shown in full. A click
// opens the song, and other movement brings up the full text.
bool CLirumAdviserCtrl::CLirumAdviserViewBlock::OnTitleArea(const RECT& r, int event, int visibleWidth) {
  CLirumAdviserCtrl& c = *owner;
  const size_t index = static_cast<size_t>(this - c.m_blocks.data());
  const CLines lines = index < c.m_lines.size() ? c.m_lines[index] : CLines();
  const int x = r.left + c.m_layout.xStartText;
  const bool cut = x + lines.titleWidth > r.right;
  if (event == eCursorQuery) return !cut;
  if (record == nullptr) return false;
  if (event == eButtonDown) {
    // A song without a title is known by its file name here, and nothing opens if that is empty as
    // well.
    if (!BlockTitle(*record).IsEmpty()) c.ShowFileInLibrary(*record);
    return false;
  }
  // Movement keeps arriving while the tip is up, so a tip already shown is left as it is.
  if (!c.m_pTip || c.m_pTip->IsShown()) return false;
  const STipPlace place = PlaceTip(r, c.m_layout.yTitle, SIZE{lines.titleWidth, lines.titleHeight}, visibleWidth);
  if (c.m_pTip->SetFileText(BlockTitle(*record), record, place.text, place.rightLimit)) c.m_pTip->Show(true);
  return false;
}

bool CLirumAdviserCtrl::CLirumAdviserViewBlock::OnArtistArea(const RECT& r, int event, int visibleWidth) {
  CLirumAdviserCtrl& c = *owner;
  const size_t index = static_cast<size_t>(this - c.m_blocks.data());
  const CLines lines = index < c.m_lines.size() ? c.m_lines[index] : CLines();
  const int x = r.left + c.m_layout.xStartText;
  const bool cut = x + lines.artistWidth > r.right;
  if (event == eCursorQuery) return !cut;
  if (record == nullptr) return false;
  const OvOSAL::OvString artist = record->GetArtist();
  if (event == eButtonDown) {
    if (!artist.IsEmpty()) c.ShowArtistInLibrary(artist);
    return false;
  }
  if (!c.m_pTip || c.m_pTip->IsShown()) return false;
  const STipPlace place = PlaceTip(r, c.m_layout.yArtist, SIZE{lines.artistWidth, lines.artistHeight}, visibleWidth);
  OvOSAL::OvString line;
  line.Format(kTextArtistLine, static_cast<const wchar_t*>(artist));
  // The tip gets the labelled line to show and also the bare artist name without the label.
  if (c.m_pTip->SetArtistText(line, artist, place.text, place.rightLimit)) c.m_pTip->Show(true);
  return false;
}

// Serves the cover and the small button alike. The result matters only for the cursor; a click
// returns false.
bool CLirumAdviserCtrl::CLirumAdviserViewBlock::OnPlayButton(int event) {
  if (event == eCursorQuery) return state == 0 || state == 3;
  if (event != eButtonDown || record == nullptr || g_actions == nullptr) return false;
  CLirumAdviserCtrl& c = *owner;
  const int index = static_cast<int>(this - c.m_blocks.data());
  if (state == 0) {
    PlayPreview();
  } else if (state == 3) {
    g_actions->StopPlayers();
    state = 0;
    c.KillTimer(kPreviewTimer);
    // With the pointer on the cover the overlay is back at full strength straight away, without a
    // fade.
    overlayAlpha = pointerOverCover ? c.m_nPlayButtonAlpha : -1;
    fadeDirection = 0;
    fadeStep = 10;
    c.InvalidateBlock(index);
  }
  return false;
}

// The caller has checked the actions and the record. If the preview cannot start, the blocks have
// all gone idle by then and stay so.
bool CLirumAdviserCtrl::CLirumAdviserViewBlock::PlayPreview() {
  CLirumAdviserCtrl& c = *owner;
  // One preview at a time: the block whose preview played is idle again.
  for (size_t i = 0; i < c.m_blocks.size(); ++i) {
    if (c.m_blocks[i].state != 0) {
      c.m_blocks[i].state = 0;
      c.InvalidateBlock(static_cast<int>(i));
    }
  }
  if (!g_actions->PlayPreview(*record)) return false;
  state = 3;
  overlayAlpha = -1;
  fadeDirection = 0;
  fadeStep = 10;
  // Looks twice a second whether the preview still plays, and sets the block back when it does
  // not.
  c.SetTimer(kPreviewTimer, 500, nullptr);
  c.InvalidateBlock(static_cast<int>(this - c.m_blocks.data()));
  return true;
}

bool CLirumAdviserCtrl::CLirumAdviserViewBlock::ToggleFavourite(int event) {
  if (event == eCursorQuery) return true;
  if (event != eButtonDown || record == nullptr || g_actions == nullptr) return false;
  CLirumAdviserCtrl& c = *owner;
  // Repainted only if the application made the change; the new mark is then read from the record.
  if (g_actions->ToggleFavourite(*record)) c.InvalidateBlock(static_cast<int>(this - c.m_blocks.data()));
  return false;
}

void CLirumAdviserCtrl::CLirumAdviserViewBlock::TrackSimilarityHover(int event) {
  CLirumAdviserCtrl& c = *owner;
  // Tracking is asked for once. Asking again on each movement would start the hover time anew.
  if (event != ePointerMoved || tipOff || c.m_bHoverTracked) return;
  TRACKMOUSEEVENT track{sizeof(TRACKMOUSEEVENT), TME_HOVER, c.m_hWnd, HOVER_DEFAULT};
  if (::_TrackMouseEvent(&track)) {
    c.m_bHoverTracked = true;
    c.m_nHoverKey = trackKey;
  }
}

void CLirumAdviserCtrl::CLirumAdviserViewBlock::ShowSimilarityTip(const RECT& r, POINT point) {
  CLirumAdviserCtrl& c = *owner;
  if (!c.m_pSimilarityTip) return;
  const int x = r.left + c.m_layout.xStartText;
  const RECT& full = c.m_sprites[eSimilarityFull];
  const int barBottom = r.bottom - c.m_layout.ySimilarityBottom;
  RECT bar{x, barBottom - (full.bottom - full.top), std::min<int>(static_cast<int>(r.right), x + (full.right - full.left)),
           barBottom};
  // The hover position is checked against the bar itself, since the caller only knows that the
  // point lies in the block.
  if (point.x < bar.left || point.x >= bar.right || point.y < bar.top || point.y >= bar.bottom) return;
  // Done after the test above, because the point is in client coordinates while the tip wants
  // screen coordinates.
  c.ClientToScreen(&bar);
  OvOSAL::OvString text;
  text.Format(L"\u00c4hnlichkeit: %d%%", similarity);  // 59955
  // The tip's window is made on first use and then used again.
  if (!c.m_pSimilarityTip->IsCreated() &&
      !c.m_pSimilarityTip->Create(&c, c.m_colors.background, c.m_colors.itemText, nullptr, true))
    return;
  if (c.m_pSimilarityTip->SetText(text)) c.m_pSimilarityTip->Show(true, &bar);
}

// Takes the hand cursor back, unless keepCursor says that another block has just set it, and
// starts fading out the cover's overlay.
void CLirumAdviserCtrl::CLirumAdviserViewBlock::Leave(bool keepCursor) {
  CLirumAdviserCtrl& c = *owner;
  if (handShown) {
    handShown = false;
    if (!keepCursor) ::SetCursor(::LoadCursorW(nullptr, IDC_ARROW));
  }
  if (!pointerOverCover) return;
  pointerOverCover = false;
  // A block whose preview plays has no fading overlay and only needs repainting.
  if (state != 0) {
    c.InvalidateBlock(static_cast<int>(this - c.m_blocks.data()));
    return;
  }
  fadeDirection = -1;
  if (overlayAlpha == -1) {
    overlayAlpha = c.m_nPlayButtonAlpha;
    fadeStep = 10;
  }
  c.SetFadeTimer();
}

// Moves the overlay one step on and returns true when the block must be repainted. False lets
// AnimateButtons stop the timer once no block changes.
bool CLirumAdviserCtrl::CLirumAdviserViewBlock::StepFade() {
  if (state != 0) return false;
  const int full = owner->m_nPlayButtonAlpha;
  const int divide = std::max(1, owner->m_nPlayButtonDivide);
  if (fadeDirection > 0) {
    // Grows by a share of itself and so gets faster: with a divisor of 2 it goes 10, 15, 22, 33.
    // At least 1 is added, so a large divisor cannot bring it to a halt.
    overlayAlpha += std::max(1, overlayAlpha / divide);
    if (overlayAlpha >= full) {
      overlayAlpha = full;
      fadeDirection = 0;
      fadeStep = 10;
    }
    return true;
  }
  if (fadeDirection < 0) {
    // The step itself grows: from 255 with a divisor of 2 the steps are 15, 22 and 33, giving 240,
    // 218 and 185.
    fadeStep += fadeStep / divide;
    overlayAlpha -= fadeStep;
    if (overlayAlpha <= 9) {
      // The last faint picture is drawn once at 10; the next call finds no direction set and
      // removes the overlay.
      overlayAlpha = 10;
      fadeDirection = 0;
      fadeStep = 10;
    }
    return true;
  }
  // Still: the overlay stays at full strength while the pointer is over
  // the cover, and goes once it has faded out.
  if (pointerOverCover && overlayAlpha == full) return false;
  if (overlayAlpha == -1) return false;
  overlayAlpha = -1;
  fadeStep = 10;
  return true;
}

bool CLirumAdviserCtrl::StartDrag(const CFileInfo& record) {
  const OvOSAL::OvString path = record.GetItemPath();
  const size_t length = static_cast<size_t>(path.GetLength());
  if (length == 0 || m_hWnd == nullptr) return false;
  // DROPFILES, the path in wide characters (this platform's, not always
  // two bytes) and two terminating zeros, in fixed zero-filled memory.
  const size_t bytes = (sizeof(DROPFILES) + (length + 2) * sizeof(wchar_t) + 3) & ~static_cast<size_t>(3);
  HGLOBAL memory = ::GlobalAlloc(GMEM_DDESHARE | GMEM_ZEROINIT, bytes);
  if (memory == nullptr) return false;
  auto* drop = static_cast<BYTE*>(::GlobalLock(memory));
  if (drop == nullptr) {
    ::GlobalFree(memory);
    return false;
  }
  auto* header = reinterpret_cast<DROPFILES*>(drop);
  // The path follows straight after the header.
  header->pFiles = sizeof(DROPFILES);
  header->fWide = TRUE;
  // The zeros after the path come from the zero-filled memory: one ends the path, the other ends
  // the list.
  std::memcpy(drop + sizeof(DROPFILES), static_cast<const wchar_t*>(path), length * sizeof(wchar_t));
  ::GlobalUnlock(memory);
  // The data source is reference counted, so it is made with new and given back with
  // ExternalRelease instead of delete.
  auto* source = new COleDataSource();
  // The data source takes over the memory here, so it is not freed in this function.
  source->CacheGlobalData(CF_HDROP, memory);
  // The drag runs a message loop of its own. Until it ends, this flag keeps mouse movement and the
  // wheel from acting on the strip.
  m_bDragging = true;
  source->DoDragDrop(DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK);
  source->ExternalRelease();
  return true;
}

bool CLirumAdviserCtrl::AppendListTo(const wchar_t* path) const {
  // An existing file is opened and kept, so that repeated exports collect in it.
  HANDLE file = ::CreateFileW(path, GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  bool written = true;
  DWORD high = 0;
  const DWORD size = ::GetFileSize(file, &high);
  // A file of up to two bytes has room for no more than a mark, so it is started afresh.
  if (high == 0 && size <= 2) {
    // A new (or empty) file starts with the byte-order mark.
    const wchar_t mark[] = {0xFEFF};
    written = ::SetFilePointer(file, 0, nullptr, FILE_BEGIN) == 0 && WriteWide(file, mark, 1);
  } else {
    written = ::SetFilePointer(file, 0, nullptr, FILE_END) != INVALID_SET_FILE_POINTER;
  }
  if (written) written = WriteWide(file, kExportCaption, wcslen(kExportCaption));
  // Stops at the first failed write; the file is closed in any case.
  for (size_t i = 0; written && i < m_blocks.size(); ++i) {
    if (m_blocks[i].record != nullptr) written = WriteCaption(file, *m_blocks[i].record);
  }
  ::CloseHandle(file);
  return written;
}

bool CLirumAdviserCtrl::ExportList() {
  // The export is off unless the setting is exactly 1.
  if (ConfigInt(L"LIRUM", L"CtrlSaveList", 0) != 1 || m_hWnd == nullptr) return false;
  std::wstring filter = kTextTextFiles;
  for (wchar_t& c : filter) {
    // Turns the filter into name, zero, pattern, zero; the string's own terminator then ends the
    // list.
    if (c == L'$') c = 0;
  }
  // Zero-filled, so the dialog opens without a suggested name; the size includes the terminator.
  std::wstring name(2048, L'\0');
  OPENFILENAMEW ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = m_hWnd;
  ofn.lpstrFilter = filter.c_str();
  ofn.nFilterIndex = 1;
  ofn.lpstrFile = name.data();
  ofn.nMaxFile = static_cast<DWORD>(name.size());
  ofn.Flags = OFN_ENABLESIZING | OFN_EXPLORER | OFN_NOREADONLYRETURN | OFN_CREATEPROMPT | OFN_EXTENSIONDIFFERENT |
              OFN_HIDEREADONLY;
  ofn.lpstrDefExt = L".TXT";
  if (!::GetSaveFileNameW(&ofn)) return false;
  // Taken up to the first zero, since the buffer is much longer than the name.
  const std::wstring path = name.c_str();
  // A file that cannot be opened ends the export without a word.
  HANDLE probe = ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (probe == INVALID_HANDLE_VALUE) return false;
  ::CloseHandle(probe);
  const bool written = AppendListTo(path.c_str());
  if (::MessageBoxW(m_hWnd, L"Show this file?", nullptr, MB_ICONQUESTION | MB_YESNO) == IDYES) {
    ::ShellExecuteW(m_hWnd, L"open", path.c_str(), nullptr, nullptr, SW_SHOWDEFAULT);
  }
  return written;
}

// The space between the arrows, with the frame's pixels still included.
int CLirumAdviserCtrl::VisibleWidth() const {
  if (m_hWnd == nullptr) return 0;
  CRect client;
  GetClientRect(&client);
  return client.Width() - m_nLeftArrowWidth - m_nRightArrowWidth;
}

// Takes over the reference that came with the message and releases it at the end, whether or not
// the answer was used.
void CLirumAdviserCtrl::OnResponse(CResponse* response, int32_t generation) {
  m_bShowMessage = false;
  const uint32_t kind = response->command.kind;
  // An answer from before the last reset carries an older number and is dropped here.
  if ((kind == CCommand::eLibrarySong || kind == CCommand::eReferenceObject) && generation == m_nGeneration) {
    // Without a track key the answer stands for a command that found nothing.
    if (response->trackKey != 0) {
      AddResultBlock(*response);
    } else {
      m_strMessage = kTextNoRecommendation;
      Reset(eNoResult);
    }
  }
  response->Release();
}

void CLirumAdviserCtrl::AddResultBlock(const CResponse& response) {
  for (const CBlock& block : m_blocks) {
    // A song already in the list is not shown a second time.
    if (block.trackKey == response.trackKey) return;
  }
  ++g_crmKAVREL_Ctrl_Search_Offline_Titles;
  CBlock block;
  block.owner = this;
  block.record = response.resultItem.Get();
  // The block's own reference, as the response gives up its one soon afterwards.
  if (block.record != nullptr) block.record->AddRef();
  block.trackKey = response.trackKey;
  block.similarity = response.similarity;
  if (OvConfigurationManager* manager = OvConfigurationManager::GetInstance()) {
    COVIniFile common = manager->OpenCommonProgramIni();
    block.tipOff = common.IsLoaded() && common.GetInt(L"COMMON", L"EnableKavrelTooltip", 0) != 0;
  }
  m_blocks.push_back(block);
  m_eState = eShowsBlocks;
  const int count = static_cast<int>(m_blocks.size());
  // While an arrow holds the mouse, the arrows keep their look; the next scroll step brings them
  // up to date.
  const bool captured = m_hWnd != nullptr && GetCapture() == this;
  if (!captured && !m_bRightArrowEnabled && CeilDiv(-m_nScrollOffset, m_nBlockLength) < count - 1) {
    m_bRightArrowEnabled = true;
  }
  // Before the last answer the list counts as complete once it more than fills the view: 500
  // pixels with blocks of 200 hold 3, so the fourth block completes it.
  m_bListComplete = response.last ? true : CeilDiv(VisibleWidth(), m_nBlockLength) < count;
  if (m_hWnd != nullptr) {
    Invalidate();
    UpdateWindow();
  }
}

LRESULT CLirumAdviserCtrl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_ADVISER_RESPONSE:
      if (wParam != 0) OnResponse(reinterpret_cast<CResponse*>(wParam), static_cast<int32_t>(lParam));
      return 0;
    case WM_TIMER:
      if (wParam == kQueryTimer) {
        // Windows timers repeat, so one meant to fire once must be stopped by hand.
        KillTimer(kQueryTimer);
        SendPendingQuery();
        return 0;
      }
      switch (wParam) {
        case kAnimateLeftTimer:
          ScrollLeftStep(true);
          return 0;
        case kAnimateRightTimer:
          ScrollRightStep(true);
          return 0;
        case kHeldLeftTimer:
          ScrollLeftStep(false);
          return 0;
        case kHeldRightTimer:
          ScrollRightStep(false);
          return 0;
        case kFirstDelayLeftTimer:
        case kFirstDelayRightTimer: {
          // The arrow is still held after the first block: the strip goes
          // on until it is released.
          KillTimer(wParam);
          const bool left = wParam == kFirstDelayLeftTimer;
          // The press must still be on: an arrow released or a scroll begun in the meantime makes
          // this timer's call void.
          if (m_bCaptured && !m_bAnimating && !m_bHeld && (left ? m_nLeftArrowState : m_nRightArrowState) == 2) {
            m_bHeld = true;
            if (left) {
              ScrollLeftStep(false);
              if (m_bHeld) m_bHeldLeftTimer = SetTimer(kHeldLeftTimer, static_cast<UINT>(m_nScrollTick), nullptr) != 0;
            } else {
              ScrollRightStep(false);
              if (m_bHeld)
                m_bHeldRightTimer = SetTimer(kHeldRightTimer, static_cast<UINT>(m_nScrollTick), nullptr) != 0;
            }
          }
          return 0;
        }
        case kFadeTimer:
          AnimateButtons();
          return 0;
        default:
          break;
      }
      if (wParam == kPreviewTimer) {
        // The preview ended (or another song plays): its block is idle.
        if (g_actions == nullptr || !g_actions->IsPreviewPlaying()) {
          KillTimer(kPreviewTimer);
          for (size_t i = 0; i < m_blocks.size(); ++i) {
            if (m_blocks[i].state != 0) {
              m_blocks[i].state = 0;
              InvalidateBlock(static_cast<int>(i));
            }
          }
        }
        return 0;
      }
      break;
    case WM_LBUTTONDOWN:
      // The casts keep the sign, since coordinates can be negative while the mouse is captured.
      OnLeftButtonDown(POINT{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))});
      return 0;
    case WM_LBUTTONDBLCLK: {
      // A block's song without a title is shown in the library; a second
      // click on an arrow or a button is a click of its own.
      if (m_bDragging) return 0;
      const POINT point{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
      EBlockArea area = eAreaNone;
      const int index = HitTest(point, &area);
      // Only a double click beside the block's known parts comes here; the others are treated as a
      // further single click.
      if (index >= 0 && area == eAreaNone) {
        CBlock& block = m_blocks[static_cast<size_t>(index)];
        if (block.record != nullptr && !(block.record->HasTitle() && !block.record->GetTitle().IsEmpty()))
          ShowFileInLibrary(*block.record);
        return 0;
      }
      OnLeftButtonDown(point);
      return 0;
    }
    case WM_RBUTTONUP:
      ExportList();
      return 0;
    case WM_MOUSEMOVE:
      OnMouseMove(static_cast<UINT>(wParam),
                  POINT{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))});
      return 0;
    case WM_LBUTTONUP:
      OnLeftButtonUp();
      return 0;
    case WM_CAPTURECHANGED:
      OnCaptureChanged();
      // The base class gets this message as well.
      break;
    case WM_MOUSEHOVER:
      if ((wParam & (MK_LBUTTON | MK_RBUTTON | MK_MBUTTON)) == 0)
        OnHover(POINT{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))});
      return 0;
    case WM_MOUSELEAVE:
      LeaveAllBlocks();
      m_bLeaveTracked = false;
      // A pressed arrow keeps its look when the pointer leaves, while a merely hovered one loses
      // it.
      if (!m_bCaptured) SetArrowStates(m_nLeftArrowState == 2 ? 2 : 0, m_nRightArrowState == 2 ? 2 : 0);
      return 0;
    case WM_MOUSEWHEEL:
      if (OnWheel(static_cast<short>(HIWORD(wParam)))) return 0;
      break;
    case WM_SETCURSOR:
      if (LOWORD(lParam) == HTCLIENT && OnSetCursor()) return TRUE;
      break;
    case WM_SHOWWINDOW:
      // Hiding the control throws the list away and makes the answers of a running query outdated.
      if (wParam == FALSE) Reset(eNoSong);
      break;
    case WM_ERASEBKGND:
      // Claims that the background is erased: Paint covers the whole area in one copy, and erasing
      // before it would flicker.
      return 1;
    case WM_PAINT: {
      PAINTSTRUCT ps{};
      HDC dc = BeginPaint(m_hWnd, &ps);
      if (dc != nullptr) Paint(dc);
      // Must follow BeginPaint even when nothing was drawn, or the area would stay marked for
      // painting.
      EndPaint(m_hWnd, &ps);
      return 0;
    }
    case WM_DESTROY:
      ReleaseTouchPan();
      if (m_pTip && m_pTip->GetSafeHwnd() != nullptr) m_pTip->DestroyWindow();
      if (m_pSimilarityTip && m_pSimilarityTip->GetSafeHwnd() != nullptr) m_pSimilarityTip->DestroyWindow();
      ++m_nGeneration;
      // Done here, while the window handle is still valid, so that answers waiting in its queue
      // can be taken out and released.
      StopWorker();
      break;
    default:
      break;
  }
  return CStatic::WindowProc(message, wParam, lParam);
}
