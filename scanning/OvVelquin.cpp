/*
 * Exchanges lists of media files with other programs by numbered use cases, in both directions.
 * Outgoing, the receivers of each configured sender use case are looked up once, kept, and are the
 * only targets SendFiles accepts. Incoming, a call on the exchange object and a block from the
 * local socket both end in OnReceive, which checks the paths, parks the list under a running
 * number and posts that number to the GUI thread, where HandleReceived takes the list and queues
 * scan jobs or shows a message. The use case lists, receiver cache, parked lists and server share
 * one recursive lock. Configuration has to come first, since without an application key both use
 * case lists stay empty.
 */
#include "scanning/OvVelquin.h"

#include <atomic>
#include <iterator>
#include <set>
#include <string>

#include "appgui/GUIThreadCallsAdapter.h"
#include "appgui/OvAPCManagerGUIThread.h"
#include "config/CRMCounterMaps.h"
#include "media/FileInfo.h"
#include "media/FileInfoArray.h"
#include "platform/win32/resources/StringTable.h"
#include "platform/win32/dialogs/Dialogs.h"
#include "platform/win32/base/HostDirs.h"
#include "platform/win32/base/Text.h"
#include "platform/win32/files/PathMapping.h"
#include "platform/win32/localserver/LocalServer.h"
#include "scanning/MediaExchangeBlock.h"
#include "scanning/MediaScanEngine.h"

using OvOSAL::OvString;
using OvOSAL::OvStringList;

namespace {

// One use case: the name used in the configuration text and in counter names, and the kind that
// GetUseCaseKind returns. No row has kind 0, because 0 is the answer for a number outside the
// table.
struct SUseCaseRow {
  const wchar_t* name;
  int kind;
};
// Indexed by the use case's number.
constexpr SUseCaseRow kUseCases[COvVelquin::kUseCaseCount] = {
    {L"SongAsBackground", 1},  {L"SongAddToCollection", 1},      {L"SongPublishOnline", 1},
    {L"SongEdit", 1},          {L"SongBurnAudioCD", 1},          {L"VideoMakeBackgroundMusic", 2},
    {L"VideoOriginalSoundEdit", 2}, {L"VideoPublishOnline", 2},  {L"VideoEdit", 2},
    {L"PhotoEdit", 3},         {L"PhotoIntoVideo", 3},           {L"PhotoAddToCollection", 3},
    {L"PhotoPublishOnline", 3}, {L"PhotoOrderPrints", 3},        {L"PhotoOrderPhotobook", 3},
    {L"PhotoMakeDiashow", 3},  {L"TitleEdit", 5},                {L"BurnBackup", 5},
};

// Has to be asked before kUseCases is indexed. The number is signed and comes from callers, so
// values such as -1 are refused as well as those past the end.
bool InTable(LONG number) { return number >= 0 && number < COvVelquin::kUseCaseCount; }

// The %s takes the use case's name; HandleReceived appends the received paths, one per line, after
// the closing blank line.
const sonvera::win32::StringResource kStrings[] = {
    {COvVelquin::kIdsNotImplemented,
     L"Die Operation \"%s\" ist noch nicht implementiert oder hat keinen Sinn im Kontext dieser Applikation. "
     L"Folgende Dateien wurden entgegengenommen:\n\n"},
};

// The strings are registered on the first load; call_once makes a second thread wait until that is
// done before it loads its text.
OvString LoadText(UINT id) {
  static std::once_flag once;
  std::call_once(once, [] { sonvera::win32::RegisterMissingStrings(nullptr, std::data(kStrings), std::size(kStrings)); });
  OvString text;
  text.LoadStringW(id);
  return text;
}

}  // namespace

// The exchange object other programs call; it holds no reference on its
// owner, which releases it at its end.
class COvVelquin::CImplVelquin final : public IOVMediaExchange {
 public:
  // The count starts at 1, and that reference belongs to the owner, which gives it up in its
  // destructor.
  explicit CImplVelquin(COvVelquin* owner) : m_pOwner(owner) {}
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (out == nullptr) return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IOVMediaExchange) {
      *out = static_cast<IOVMediaExchange*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++m_nRef; }
  ULONG STDMETHODCALLTYPE Release() override {
    // The new count is kept in a local because the member is gone once the object has deleted
    // itself.
    const ULONG left = --m_nRef;
    if (left == 0) delete this;
    return left;
  }
  // Runs on the caller's thread. The owner pointer is read once, so the test and the call use the
  // same value; after Detach the answer is E_FAIL.
  HRESULT STDMETHODCALLTYPE InvokeUseCase(LONG useCase, UseCaseNameList* names, DWORD, DWORD) override {
    COvVelquin* owner = m_pOwner.load();
    return owner != nullptr ? owner->OnReceive(useCase, names) : E_FAIL;
  }
  // The owner ends: later calls fail.
  void Detach() { m_pOwner = nullptr; }

 private:
  // Private, so that outside code can end the object only through Release.
  ~CImplVelquin() = default;
  std::atomic<COvVelquin*> m_pOwner;
  std::atomic<ULONG> m_nRef{1};
};

namespace {
std::atomic<MediaExchangeConfigurationSource> g_configurationSource{nullptr};
}

// The constructor of COvVelquin reads the source once. Setting it later does not change an
// existing instance; that one needs a call of Configure.
void SetMediaExchangeConfigurationSource(MediaExchangeConfigurationSource source) {
  g_configurationSource.store(source);
}

COvVelquin::COvVelquin() {
  const MediaExchangeConfigurationSource source = g_configurationSource.load();
  std::wstring key, senders, receivers;
  // Without a source, or when it answers false, key and lists stay empty: nothing is offered for
  // sending and each receive is refused with E_NOTIMPL.
  if (source == nullptr || !source(key, senders, receivers)) return;
  Configure(key.c_str(), senders.c_str(), receivers.c_str());
}

COvVelquin::~COvVelquin() {
  // No block arrives from now on.
  StopListening();
  // Withdrawn before the lock is taken: a call that runs now takes it.
  m_pGuiCalls.reset();
  std::lock_guard<std::recursive_mutex> guard(m_lock);
  if (m_pExchange != nullptr) {
    // Other programs may still hold references, so the object can outlive this Release. It is
    // detached first so that their later calls fail instead of reaching the ended owner.
    m_pExchange->Detach();
    m_pExchange->Release();
    m_pExchange = nullptr;
  }
}

// Names are separated by exactly a comma and one blank and compared without case. "SongEdit,
// VideoEdit" gives number 3 of kind 1 and number 8 of kind 2; "SongEdit,VideoEdit" is one unknown
// name and adds nothing. Unknown names are skipped, and the order of the text is kept.
void COvVelquin::ParseUseCases(const wchar_t* names, std::vector<SUseCase>& out) {
  if (names == nullptr) return;
  const std::wstring text(names);
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find(L", ", start);
    if (end == std::wstring::npos) end = text.size();
    const OvString name(text.substr(start, end - start).c_str());
    for (LONG n = 0; n < kUseCaseCount; ++n)
      if (name.CompareNoCase(kUseCases[n].name) == 0) {
        out.push_back(SUseCase{n, kUseCases[n].kind});
        break;
      }
    // Steps over the two separator characters. After the last name this passes the end of the text
    // and ends the loop: for "SongEdit" end is 8 and start becomes 10.
    start = end + 2;
  }
}

// Replaces the whole configuration. The receiver cache is dropped too, so the next query looks the
// receivers up again for the new senders. A null or empty key leaves both lists empty.
void COvVelquin::Configure(const wchar_t* appKey, const wchar_t* senders, const wchar_t* receivers) {
  std::lock_guard<std::recursive_mutex> guard(m_lock);
  m_senders.clear();
  m_receivers.clear();
  m_receiversByUseCase.clear();
  m_receiversFilled = false;
  m_appKey = appKey != nullptr ? appKey : L"";
  if (m_appKey.IsEmpty()) return;
  ParseUseCases(senders, m_senders);
  ParseUseCases(receivers, m_receivers);
}

void COvVelquin::RegisterAsReceiver() {
  if (m_appKey.IsEmpty()) return;
  for (const SUseCase& u : m_receivers) OvUseCases::RegisterUseCaseApp(u.number, m_appKey, CLSID_OvVelquinReceiver);
}

// Withdraws the use cases of the current configuration under the current key. Entries made under
// an earlier key or list are not touched, so withdraw them before calling Configure again.
void COvVelquin::UnregisterAsReceiver() {
  if (m_appKey.IsEmpty()) return;
  for (const SUseCase& u : m_receivers) OvUseCases::UnregisterUseCaseApp(u.number, m_appKey, CLSID_OvVelquinReceiver);
}

// Each entry is a pair with the receiver's id first and its title second; GetNextReceiver and
// SendFiles rely on that order.
HRESULT COvVelquin::ListReceivers(LONG useCase, std::vector<Receiver>& receivers) {
  OvUseCases::AppList apps;
  const HRESULT hr = OvUseCases::GetAppsForUseCase(useCase, m_appKey, apps);
  receivers.assign(apps.begin(), apps.end());
  return hr;
}

HRESULT COvVelquin::SendToReceiver(LONG useCase, UseCaseNameList* list, const wchar_t* receiverId) {
  return OvUseCases::InvokeUseCase(useCase, list, receiverId);
}

void COvVelquin::FillReceivers() {
  std::lock_guard<std::recursive_mutex> guard(m_lock);
  if (m_receiversFilled) return;
  // Set before the lookups, so a use case that yields no receivers is not asked for again until
  // Configure clears the flag.
  m_receiversFilled = true;
  for (const SUseCase& u : m_senders) {
    std::vector<Receiver> receivers;
    ListReceivers(u.number, receivers);
    if (!receivers.empty()) m_receiversByUseCase[u.number] = std::move(receivers);
  }
}

bool COvVelquin::HasReceivers(LONG useCase) {
  FillReceivers();
  std::lock_guard<std::recursive_mutex> guard(m_lock);
  // -1 asks whether there is a receiver for any of the sender use cases.
  if (useCase == -1) {
    for (const auto& [number, receivers] : m_receiversByUseCase)
      if (!receivers.empty()) return true;
    return false;
  }
  auto it = m_receiversByUseCase.find(useCase);
  return it != m_receiversByUseCase.end() && !it->second.empty();
}

// Steps through the sender use cases: start with -1 and pass the last number back in. With senders
// 3 and 8 the calls give 3, then 8, then false with the number left at 8.
bool COvVelquin::GetNextSenderUseCase(LONG& number) {
  std::lock_guard<std::recursive_mutex> guard(m_lock);
  if (m_senders.empty()) return false;
  if (number == -1) {
    number = m_senders.front().number;
    return true;
  }
  // The last entry is not compared because it has no successor; reaching it ends the walk, as does
  // a number that is not in the list.
  for (size_t i = 0; i + 1 < m_senders.size(); ++i)
    if (m_senders[i].number == number) {
      number = m_senders[i + 1].number;
      return true;
    }
  return false;
}

// Steps through the receivers of a use case, with id and title as the position. Unless both are
// filled the walk starts at the first receiver, so clear them before a new walk. At the end they
// keep their last values.
bool COvVelquin::GetNextReceiver(LONG useCase, OvString& title, OvString& id) {
  FillReceivers();
  std::lock_guard<std::recursive_mutex> guard(m_lock);
  auto it = m_receiversByUseCase.find(useCase);
  if (it == m_receiversByUseCase.end() || it->second.empty()) return false;
  const std::vector<Receiver>& receivers = it->second;
  size_t next = 0;
  if (!id.IsEmpty() && !title.IsEmpty()) {
    // Assumes the end until the pair is found, so a pair that is not in the list ends the walk
    // instead of starting it over.
    next = receivers.size();
    for (size_t i = 0; i < receivers.size(); ++i)
      if (receivers[i].first == id && receivers[i].second == title) {
        next = i + 1;
        break;
      }
  }
  if (next >= receivers.size()) return false;
  id = receivers[next].first;
  title = receivers[next].second;
  return true;
}

// Refuses a receiver that the cache does not list for this use case, so an id from elsewhere is
// not called. Also false when no record is left to send or the send itself fails.
bool COvVelquin::SendFiles(LONG useCase, const wchar_t* receiverId, const CFileInfoArray& records) {
  if (receiverId == nullptr) return false;
  FillReceivers();
  {
    // Held only for the check; the call into the other program runs without this lock.
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    auto it = m_receiversByUseCase.find(useCase);
    if (it == m_receiversByUseCase.end()) return false;
    bool listed = false;
    for (const Receiver& r : it->second) listed = listed || r.first == receiverId;
    if (!listed) return false;
  }
  OvStringList paths;
  for (int i = 0; i < records.GetCount(); ++i)
    if (records.GetAt(i) != nullptr) paths.push_back(OvString(static_cast<const wchar_t*>(records.GetPathAt(i))));
  if (paths.empty()) return false;
  UseCaseNameList list{};
  OvUseCases::PackNameList(paths, list);
  const HRESULT hr = SendToReceiver(useCase, &list, receiverId);
  // Freed before the result is looked at, so the packed names are released after a failed send as
  // well.
  OvUseCases::FreeNameList(list);
  CountUseCase(useCase, true, receiverId);
  return SUCCEEDED(hr);
}

int COvVelquin::GetUseCaseKind(LONG number) { return InTable(number) ? kUseCases[number].kind : 0; }

// Builds the name of a usage counter. Sending number 3 with suffix "App_Two" gives
// "Send_SongEdit_Two": the part before the underscore is dropped. Suffix "Two" gives the same
// name, with the underscore added. When receiving, the suffix is ignored: "Receive_SongEdit". A
// number outside the table gives an empty name, which CountUseCase does not count.
OvString COvVelquin::UseCaseCounterName(LONG number, bool sending, const wchar_t* suffix) {
  if (!InTable(number)) return OvString();
  OvString name(sending ? L"Send_" : L"Receive_");
  name += kUseCases[number].name;
  if (sending && suffix != nullptr && suffix[0] != 0) {
    const OvString text(suffix);
    // The search starts at 1, so an underscore at the very start does not count as the separator.
    const int underscore = text.Find(L'_', 1);
    if (underscore > 0) {
      name += text.Mid(underscore);
    } else {
      name += L"_";
      name += text;
    }
  }
  return name;
}

void COvVelquin::CountUseCase(LONG number, bool sending, const wchar_t* suffix) {
  const OvString name = UseCaseCounterName(number, sending, suffix);
  if (!name.IsEmpty()) g_crmMapOvMediaUsage.Add(name, 1);
}

// Takes no lock itself; OnReceive calls it with the lock held.
bool COvVelquin::IsReceiverUseCase(LONG useCase) const {
  for (const SUseCase& u : m_receivers)
    if (u.number == useCase) return true;
  return false;
}

// Runs on the thread of the calling program's request. S_OK means that the list was accepted and
// posted, not that it was handled. E_NOTIMPL tells the sender that the use case is not among the
// configured receivers; other refusals give E_FAIL.
HRESULT COvVelquin::OnReceive(LONG useCase, UseCaseNameList* list) {
  if (list == nullptr) return E_FAIL;
  int receive = 0;
  {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    if (!IsReceiverUseCase(useCase)) return E_NOTIMPL;
    OvStringList unpacked;
    if (FAILED(OvUseCases::UnpackNameList(*list, unpacked))) return E_FAIL;
    // The limit applies to the list as sent, before unacceptable and repeated paths are taken out.
    if (unpacked.size() > kMaxMediaExchangeFiles) return E_FAIL;
    OvStringList paths;
    std::set<std::wstring> seen;
    // A bad path is dropped without refusing the rest. Repeats are found by exact text, so two
    // spellings that differ only in case both stay.
    for (const OvString& path : unpacked)
      if (IsAcceptablePath(path) && seen.insert(std::wstring(static_cast<const wchar_t*>(path))).second)
        paths.push_back(path);
    if (paths.empty()) return E_FAIL;
    // The list is parked before the call is posted, because the GUI thread may run the call before
    // the post returns. Only the number travels with it.
    receive = m_nextReceive++;
    m_received[receive] = std::move(paths);
  }
  if (!PostToGuiThread([this, useCase, receive] { HandleReceived(useCase, receive); })) {
    // Nothing will take the list: it is not kept.
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    m_received.erase(receive);
    return E_FAIL;
  }
  return S_OK;
}

void COvVelquin::HandleReceived(LONG useCase, int receiveNumber) {
  OvStringList paths;
  {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    auto it = m_received.find(receiveNumber);
    if (it == m_received.end()) return;
    // Moved out and erased under the lock, so a list is handled once. The work below then runs
    // unlocked, and an open message box does not hold up other receives.
    paths = std::move(it->second);
    m_received.erase(it);
  }
  CountUseCase(useCase, false, nullptr);
  // These three use cases are carried out by queueing one scan job per path; the others only show
  // the user what arrived.
  if (useCase == SongAsBackground || useCase == SongAddToCollection || useCase == PhotoAddToCollection) {
    const DWORD options = CMediaScanEngine2::ImportedScanOptions();
    for (const OvString& path : paths) QueuePathJob(path, options);
    return;
  }
  OvString text;
  text.Format(LoadText(kIdsNotImplemented), InTable(useCase) ? kUseCases[useCase].name : L"");
  for (const OvString& path : paths) {
    text += path;
    text += L"\n";
  }
  ShowMessage(text);
}

bool COvVelquin::PostToGuiThread(std::function<void()> call) {
  CGUIThreadCallsAdapter* calls = nullptr;
  {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    // Made by the first post, so an instance that receives nothing has no adapter.
    if (!m_pGuiCalls) m_pGuiCalls = std::make_unique<CGUIThreadCallsAdapter>(COvAPCManagerGUIThread::Instance());
    calls = m_pGuiCalls.get();
  }
  return calls->Post(std::move(call));
}

bool COvVelquin::QueuePathJob(const OvString& path, DWORD options) {
  CMediaScanEngine2* engine = nullptr;
  if (!CMediaScanEngine2::GetEngine(&engine)) return false;
  const bool queued = engine->AddPathJob(path, options);
  // GetEngine hands out a reference, which is given back whether or not the job was queued.
  engine->Release();
  return queued;
}

void COvVelquin::ShowMessage(const OvString& text) { ::MessageBoxW(nullptr, text, L"", MB_OK); }

// The caller gets a reference of its own and has to release it. After the first call the count is
// 2: one for this owner, one for the caller.
IOVMediaExchange* COvVelquin::GetExchange() {
  std::lock_guard<std::recursive_mutex> guard(m_lock);
  if (m_pExchange == nullptr) m_pExchange = new CImplVelquin(this);
  m_pExchange->AddRef();
  return m_pExchange;
}

// Accepts only full paths on a drive letter, such as "C:\Music\a.mp3", "C:\Music\" or "C:\".
// Relative, drive-relative ("C:a.mp3") and UNC paths are refused. It judges the text alone and
// does not look at the disk.
bool COvVelquin::IsAcceptablePath(const OvString& path) {
  const std::wstring text(static_cast<const wchar_t*>(path), static_cast<size_t>(path.GetLength()));
  if (text.size() < 3 || text.size() > kMaxMediaExchangePathChars) return false;
  const wchar_t drive = text[0];
  if (!((drive >= L'A' && drive <= L'Z') || (drive >= L'a' && drive <= L'z')) || text[1] != L':' || text[2] != L'\\')
    return false;
  if (text.size() == 3) return true;  // the drive's root
  size_t start = 3;
  while (start <= text.size()) {
    size_t end = text.find(L'\\', start);
    if (end == std::wstring::npos) end = text.size();
    const std::wstring level = text.substr(start, end - start);
    // A trailing separator (a folder) leaves one empty level at the end.
    if (level.empty() && end != text.size()) return false;
    if (level == L"." || level == L"..") return false;
    // Wildcards, control characters and a second colon, which on NTFS would name a stream of a
    // file, cannot be part of a level.
    for (wchar_t c : level)
      if (c < 0x20 || c == 0x7F || c == L'/' || c == L':' || c == L'*' || c == L'?' || c == L'"' || c == L'<' ||
          c == L'>' || c == L'|')
        return false;
    // Windows drops trailing dots and blanks: such a level names another.
    if (!level.empty() && (level.back() == L'.' || level.back() == L' ')) return false;
    if (end == text.size()) break;
    start = end + 1;
  }
  return true;
}

std::string COvVelquin::GetDefaultSocketPath() { return sonvera::win32::HostConfigDir() + "/MediaExchange.socket"; }

bool COvVelquin::StartListening(const std::string& hostPath) {
  std::lock_guard<std::recursive_mutex> guard(m_lock);
  if (m_receivers.empty()) return false;
  // A running server is kept, and the given path is not looked at; call StopListening first to
  // move to another socket.
  if (m_pServer && m_pServer->IsRunning()) return true;
  const std::string path = hostPath.empty() ? GetDefaultSocketPath() : hostPath;
  // The socket's folder is its user's only.
  const std::string folder = path.substr(0, path.rfind('/'));
  if (!folder.empty() && !sonvera::win32::EnsureHostDir(folder)) return false;
  // Kept in a local until it has started, so a failed start leaves the member as it was. The
  // handler captures this instance, so the server has to be stopped before the instance ends.
  auto server = std::make_unique<sonvera::win32::CLocalMessageServer>();
  if (!server->Start(path, kMaxMediaExchangeBlockBytes,
                     [this](const std::vector<uint8_t>& block) { return static_cast<int32_t>(OnReceiveBlock(block)); }))
    return false;
  m_pServer = std::move(server);
  return true;
}

void COvVelquin::StopListening() {
  std::unique_ptr<sonvera::win32::CLocalMessageServer> server;
  {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    // Taken out of the member under the lock, so of two calls at once only one gets the server to
    // stop.
    server = std::move(m_pServer);
  }
  // Outside the lock: a block being handled takes it.
  if (server) server->Stop();
}

bool COvVelquin::IsListening() const {
  // The method is const, but locking changes the mutex, hence the cast.
  std::lock_guard<std::recursive_mutex> guard(const_cast<std::recursive_mutex&>(m_lock));
  return m_pServer && m_pServer->IsRunning();
}

// Turns a block from the socket into the list a direct call would bring and hands it to OnReceive,
// so the same checks hold for both ways in. A block that cannot be read gives E_INVALIDARG, one
// without a usable name E_FAIL.
HRESULT COvVelquin::OnReceiveBlock(const std::vector<uint8_t>& block) {
  LONG useCase = -1;
  OvStringList names;
  if (FAILED(ReadMediaExchangeBlock(block.data(), block.size(), useCase, names))) return E_INVALIDARG;
  OvStringList paths;
  for (const OvString& name : names) {
    // Only names starting with a slash are host paths to be mapped; the others go on unchanged and
    // are judged by IsAcceptablePath.
    if (name.GetLength() > 0 && name[0] == L'/') {
      // A host path: its Windows form, when it is a plain absolute path.
      const std::string host = sonvera::win32::WideToUtf8(static_cast<const wchar_t*>(name));
      // Checked before the mapping, while the levels are still those the sender wrote.
      // "/music/../x" is skipped, and the other names of the block still count.
      if (host.find("/./") != std::string::npos || host.find("/../") != std::string::npos ||
          host.find("//") != std::string::npos || host.ends_with("/.") || host.ends_with("/.."))
        continue;
      const std::wstring mapped = sonvera::win32::HostToMappedPath(host);
      if (!mapped.empty()) paths.push_back(OvString(mapped.c_str()));
      continue;
    }
    paths.push_back(name);
  }
  if (paths.empty()) return E_FAIL;
  UseCaseNameList list{};
  OvUseCases::PackNameList(paths, list);
  const HRESULT hr = OnReceive(useCase, &list);
  // Can be freed at once: OnReceive has unpacked the names into its own list, and the posted call
  // does not refer to this one.
  OvUseCases::FreeNameList(list);
  return hr;
}

// The result of the start is not passed on, so the caller is not told when no listener could be
// started.
void StartMediaExchangeListener() {
  if (COvVelquin* exchange = COvVelquin::GetInstance()) exchange->StartListening();
}

void StopMediaExchangeListener() {
  if (COvVelquin* exchange = COvVelquin::PeekInstance()) exchange->StopListening();
}

void RegisterMediaExchangeReceiver(bool registering) {
  COvVelquin* exchange = COvVelquin::GetInstance();
  if (exchange == nullptr) return;
  if (registering)
    exchange->RegisterAsReceiver();
  else
    exchange->UnregisterAsReceiver();
}
