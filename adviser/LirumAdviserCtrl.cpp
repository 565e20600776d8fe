#include "adviser/LirumAdviserCtrl.h"

#include <atomic>
#include <mutex>

#include "appgui/BackgroundActivity.h"
#include "config/CRMCounterTable.h"
#include "config/ConfigurationManager.h"
#include "config/IniFile.h"
#include "foundation/OVThread.h"
#include "media/FileInfo.h"
#include "media/FileInfoArray.h"
#include "platform/win32/base/Handles.h"
#include "platform/win32/controls/Controls.h"
#include "platform/win32/kernel/Sync.h"
#include "platform/win32/process/Processes.h"
#include "platform/win32/process/Threads.h"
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

CLirumAdviserCtrl::ConfigIntSource g_configSource = nullptr;

int ConfigInt(const wchar_t* section, const wchar_t* key, int defaultValue) {
  return g_configSource != nullptr ? g_configSource(section, key, defaultValue) : defaultValue;
}

std::atomic<long> g_liveResponses{0};

// The library record of a similarity track id (file id + 1), accepted only
// when the library holds it as analysed.
bool LookupSimilarTrack(CPLGenLibrary& library, uint64_t tuid, CFileInfo& record) {
  if (tuid == 0 || tuid - 1 > 0xFFFFFFFFull) return false;
  if (!library.LoadFileInfoById(static_cast<int>(static_cast<uint32_t>(tuid - 1)), record)) return false;
  const int state = record.GetAnalysisState();
  return state == 2 || state == 3;
}

int CeilDiv(int numerator, int denominator) {
  if (denominator <= 0) return 0;
  return numerator <= 0 ? -((-numerator) / denominator) : (numerator + denominator - 1) / denominator;
}

}  // namespace

// What the control and its worker share. The worker keeps its own
// reference, so the control may go away before the worker ends.
struct CLirumAdviserCtrl::CChannel {
  ~CChannel() {
    if (stopEvent != nullptr) CloseHandle(stopEvent);
    if (commandEvent != nullptr) CloseHandle(commandEvent);
  }
  bool IsStopped() const { return WaitForSingleObject(stopEvent, 0) == WAIT_OBJECT_0; }
  HWND Window() {
    std::lock_guard<std::mutex> hold(lock);
    return window;
  }
  // Posts the answer with one reference; released when nobody can take it.
  void Post(CResponse* response) {
    response->AddRef();
    const HWND target = Window();
    if (target == nullptr || !IsWindow(target) ||
        !PostMessageW(target, WM_ADVISER_RESPONSE, reinterpret_cast<WPARAM>(response),
                      static_cast<LPARAM>(response->command.generation))) {
      response->Release();
    }
  }
  void PostEmpty(const CCommand& command) {
    auto* response = new CResponse;
    response->command = command;
    Post(response);
  }

  std::mutex lock;  // guards command and window
  CCommand command;
  HWND window = nullptr;
  HANDLE stopEvent = nullptr;     // manual reset
  HANDLE commandEvent = nullptr;  // auto reset
};

namespace {

// Runs one command; false when the stop event was seen while answering.
bool RunCommand(CLirumAdviserCtrl::CChannel& channel, const CLirumAdviserCtrl::CCommand& command) {
  IPLGenSimilarity* similarity = GetPLGenSimilarity();
  if (similarity == nullptr || command.kind != 1) {
    channel.PostEmpty(command);
    return true;
  }
  CPLGenLibrary library;
  CFileInfo reference;
  if (!LookupSimilarTrack(library, command.analysisKey, reference)) {
    channel.PostEmpty(command);
    return true;
  }
  CPLGenParameters parameters;
  if (OvConfigurationManager* manager = OvConfigurationManager::GetInstance()) {
    COVIniFile ini = manager->OpenUserProgramIni();
    parameters.Load(ini, L"PlaylistGenerator");
  }
  parameters.SetMinSimilarity(static_cast<float>(ConfigInt(L"LIRUM", L"CtrlMinimalConfidential", 0)) / 100.0f);
  parameters.SetResultCount(ConfigInt(L"LIRUM", L"CtrlKavrelSearchCount", 20));
  CKavrelParameters2* query = parameters.GetKavrelParameters();
  CKavrelAnswers answers;
  const bool found = query != nullptr && similarity->FindSimilar(reference, *query, answers);
  int posted = 0;
  if (found) {
    ++g_crmKAVREL_Ctrl_Search_Offline;
    const int count = answers.GetCount();
    for (int i = 0; i < count; ++i) {
      const CKavrelRespond2* answer = answers.GetAt(i);
      const uint64_t tuid = answer->GetTuid();
      auto* record = new CFileInfo;
      record->AddRef();
      if (!LookupSimilarTrack(library, tuid, *record)) {
        record->Release();
        continue;
      }
      auto* response = new CLirumAdviserCtrl::CResponse(record, tuid, answer->GetSimilarity());
      record->Release();
      response->command = command;
      response->last = i == count - 1;
      channel.Post(response);
      ++posted;
      if (channel.IsStopped()) return false;
    }
  }
  if (posted == 0) channel.PostEmpty(command);
  return true;
}

void CommandLoop(CLirumAdviserCtrl::CChannel& channel) {
  const HANDLE events[2] = {channel.stopEvent, channel.commandEvent};
  for (;;) {
    if (WaitForMultipleObjects(2, events, FALSE, INFINITE) != WAIT_OBJECT_0 + 1) return;
    for (;;) {
      CLirumAdviserCtrl::CCommand command;
      {
        std::lock_guard<std::mutex> hold(channel.lock);
        if (channel.command.kind == 0) break;
        command = channel.command;
        channel.command = CLirumAdviserCtrl::CCommand();
      }
      CBackgroundActivity activity(command.statusText.IsEmpty() ? kTextRunning
                                                                : static_cast<const wchar_t*>(command.statusText));
      if (!RunCommand(channel, command)) return;
      if (channel.IsStopped()) return;
    }
  }
}

}  // namespace

// ---- answers ----

CLirumAdviserCtrl::CResponse::CResponse() : errorCode(7) { ++g_liveResponses; }

CLirumAdviserCtrl::CResponse::CResponse(CFileInfo* file, uint64_t key, float value)
    : record(file), trackKey(key), similarity(static_cast<int32_t>(value * 100.0f)) {
  if (record != nullptr) record->AddRef();
  ++g_liveResponses;
}

CLirumAdviserCtrl::CResponse::~CResponse() {
  if (record != nullptr) record->Release();
  --g_liveResponses;
}

ULONG CLirumAdviserCtrl::CResponse::AddRef() {
  return static_cast<ULONG>(++m_nRefs);
}

ULONG CLirumAdviserCtrl::CResponse::Release() {
  const long count = --m_nRefs;
  if (count == 0) delete this;
  return static_cast<ULONG>(count);
}

long CLirumAdviserCtrl::CResponse::GetLiveCount() { return g_liveResponses.load(); }

// ---- the control ----

void CLirumAdviserCtrl::SetConfigIntSource(ConfigIntSource source) { g_configSource = source; }

CLirumAdviserCtrl::CLirumAdviserCtrl() = default;

CLirumAdviserCtrl::~CLirumAdviserCtrl() {
  ++m_nGeneration;
  ClearCommands();
  StopWorker();
  DeleteBlocks();
}

bool CLirumAdviserCtrl::Create(const wchar_t* skinFile, UINT id, CWnd* parent, const RECT& rect) {
  // WS_CHILD | WS_VISIBLE | SS_NOTIFY | SS_USERITEM
  if (!CStatic::Create(L"", WS_CHILD | WS_VISIBLE | SS_NOTIFY | SS_USERITEM, rect, parent, id)) return false;

  auto channel = std::make_shared<CChannel>();
  channel->stopEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  channel->commandEvent = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  if (channel->stopEvent == nullptr || channel->commandEvent == nullptr) return false;
  channel->window = m_hWnd;

  auto* argument = new std::shared_ptr<CChannel>(channel);
  COVJorvoThread* thread =
      COVJorvoThread::Create(&CLirumAdviserCtrl::WorkerMain, argument, L"Lirum SOAP Thread", 0, 0, CREATE_SUSPENDED);
  if (thread == nullptr) {
    delete argument;
    return false;
  }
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
  ResumeThread(own);

  COVIniFile skin(skinFile);
  if (skinFile == nullptr || !skin.IsLoaded()) return false;
  m_nSpeedCallDelay = skin.GetInt(L"general", L"SpeedCallDelay", 0);
  CRect client;
  GetClientRect(&client);
  m_nBlockLength = skin.GetInt(L"BLOCK", L"Length", 2 * client.Height());
  RECT placement{};
  if (skin.GetRect(L"PLACEMENTS", L"LArrow_Std", &placement)) m_nLeftArrowWidth = placement.right - placement.left;
  placement = RECT{};
  if (skin.GetRect(L"PLACEMENTS", L"RArrow_Std", &placement)) m_nRightArrowWidth = placement.right - placement.left;
  m_bLeftArrowEnabled = m_bRightArrowEnabled = false;
  return true;
}

UINT CLirumAdviserCtrl::WorkerMain(LPVOID parameter) {
  std::shared_ptr<CChannel> channel = std::move(*static_cast<std::shared_ptr<CChannel>*>(parameter));
  delete static_cast<std::shared_ptr<CChannel>*>(parameter);
  CommandLoop(*channel);
  return 0;
}

void CLirumAdviserCtrl::StopWorker() {
  if (!m_pChannel) return;
  {
    std::lock_guard<std::mutex> hold(m_pChannel->lock);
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
  m_pChannel.reset();
  // Answers still queued for the window carry a reference each.
  if (m_hWnd != nullptr) {
    MSG message;
    while (PeekMessageW(&message, m_hWnd, WM_ADVISER_RESPONSE, WM_ADVISER_RESPONSE, PM_REMOVE)) {
      reinterpret_cast<CResponse*>(message.wParam)->Release();
    }
  }
}

bool CLirumAdviserCtrl::QueueFileQuery(DWORD keyLow, DWORD keyHigh, bool immediate) {
  CCommand command;
  command.kind = 1;
  command.generation = m_nGeneration;
  command.statusText = kTextPreparing;
  command.analysisKey = (static_cast<uint64_t>(keyHigh) << 32) | keyLow;
  m_pending = command;
  m_bHasPending = true;
  if (m_nSpeedCallDelay <= 0 || immediate || m_hWnd == nullptr) return SendPendingQuery();
  KillTimer(kQueryTimer);
  SetTimer(kQueryTimer, static_cast<UINT>(m_nSpeedCallDelay), nullptr);
  return true;
}

bool CLirumAdviserCtrl::SendPendingQuery() {
  if (!m_bHasPending) return true;
  m_bListComplete = true;
  CCommand command = m_pending;
  m_bHasPending = false;
  m_pending = CCommand();
  m_bShowMessage = false;
  Reset(eBuilding);
  return PostCommand(command);
}

bool CLirumAdviserCtrl::PostCommand(CCommand command) {
  command.generation = m_nGeneration;
  if (!m_pChannel || m_pChannel->commandEvent == nullptr) return false;
  std::lock_guard<std::mutex> hold(m_pChannel->lock);
  m_pChannel->command = command;
  return SetEvent(m_pChannel->commandEvent) != FALSE;
}

bool CLirumAdviserCtrl::GetNextCommand(CCommand& command) {
  if (!m_pChannel) return false;
  std::lock_guard<std::mutex> hold(m_pChannel->lock);
  if (m_pChannel->command.kind == 0) return false;
  command = m_pChannel->command;
  m_pChannel->command = CCommand();
  return true;
}

void CLirumAdviserCtrl::ClearCommands() {
  if (!m_pChannel) return;
  std::lock_guard<std::mutex> hold(m_pChannel->lock);
  m_pChannel->command = CCommand();
}

void CLirumAdviserCtrl::Reset(EEmptyState state) {
  if (m_hWnd != nullptr) {
    for (UINT_PTR timer = 100; timer <= 107; ++timer) KillTimer(timer);
  }
  ++m_nGeneration;
  m_bListComplete = true;
  ClearCommands();
  if (m_hWnd != nullptr && GetCapture() == this) ReleaseCapture();
  DeleteBlocks();
  m_bLeftArrowEnabled = m_bRightArrowEnabled = false;
  m_nScrollOffset = 0;
  m_eState = state;
  m_bBusy = false;
  if (m_hWnd != nullptr) {
    Invalidate();
    UpdateWindow();
  }
}

void CLirumAdviserCtrl::ShowMessage(const wchar_t* text, bool keepBuilding) {
  if (m_bBusy) return;
  m_strMessage = text != nullptr ? text : L"";
  m_bShowMessage = true;
  Reset(keepBuilding ? eBuilding : eNoResult);
}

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
    if (block.record != nullptr) block.record->Release();
  }
  m_blocks.clear();
}

int CLirumAdviserCtrl::VisibleWidth() const {
  if (m_hWnd == nullptr) return 0;
  CRect client;
  GetClientRect(&client);
  return client.Width() - m_nLeftArrowWidth - m_nRightArrowWidth;
}

void CLirumAdviserCtrl::OnResponse(CResponse* response, int32_t generation) {
  m_bShowMessage = false;
  if (response->command.kind == 1 && generation == m_nGeneration) {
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
    if (block.trackKey == response.trackKey) return;
  }
  ++g_crmKAVREL_Ctrl_Search_Offline_Titles;
  CBlock block;
  block.record = response.record;
  if (block.record != nullptr) block.record->AddRef();
  block.trackKey = response.trackKey;
  block.similarity = response.similarity;
  m_blocks.push_back(block);
  m_eState = eShowsBlocks;
  const int count = static_cast<int>(m_blocks.size());
  const bool captured = m_hWnd != nullptr && GetCapture() == this;
  if (!captured && !m_bRightArrowEnabled && CeilDiv(-m_nScrollOffset, m_nBlockLength) < count - 1) {
    m_bRightArrowEnabled = true;
  }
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
        KillTimer(kQueryTimer);
        SendPendingQuery();
        return 0;
      }
      break;
    case WM_SHOWWINDOW:
      if (wParam == FALSE) Reset(eNoSong);
      break;
    case WM_DESTROY:
      ++m_nGeneration;
      StopWorker();
      break;
    default:
      break;
  }
  return CStatic::WindowProc(message, wParam, lParam);
}
