// The hand-over of media files between applications: the use cases of the
// configuration, receivers and sends, received lists on the GUI thread.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "appgui/OvAPCManagerGUIThread.h"
#include "platform/win32/process/Threads.h"
#include "platform/win32/user/Messages.h"

#include "config/CRMCounterMaps.h"
#include "config/UseCaseRegistry.h"
#include "media/FileInfo.h"
#include "media/FileInfoArray.h"
#include "platform/win32/registry/Registry.h"
#include "scanning/MediaScanEngine.h"
#include "scanning/OvVelquin.h"
#include "scanning/MediaExchangeBlock.h"
#include "platform/testing/TestEnv.h"
#include "platform/testing/Tool.h"
#include "platform/win32/files/PathMapping.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <mutex>

using OvOSAL::OvString;
using OvOSAL::OvStringList;

namespace {

// Checks the exchange of file lists at three depths: with a subclass that records calls, through
// the real GUI message window, and over a socket fed by a separate Python process. A received list
// goes from OnReceive to PostToGuiThread, and only running the posted call leads to QueuePathJob
// or ShowMessage, so a test must run or pump the calls before it looks at results. Usage counters
// and scan settings belong to the process, hence the comparisons with an earlier amount. The
// variable exists only for its initializer, which sets the environment before main and keeps a
// value already there.
[[maybe_unused]] const int kHeadless = (setenv("SONVERA_HEADLESS", "1", 0), 0);

// Overrides the points where COvVelquin reaches the GUI, the scan jobs and other programs. Tests
// choose the answers through installed and sendResult and read the effects from the other fields.
class TestVelquin : public COvVelquin {
 public:
  std::vector<std::function<void()>> posted;
  std::vector<std::pair<std::wstring, DWORD>> jobs;
  std::vector<std::wstring> messages;
  // A use case missing here makes ListReceivers fail, while one with an empty vector succeeds
  // without receivers. The tests use both ways of having nobody to send to.
  std::map<LONG, std::vector<Receiver>> installed;
  struct Sent {
    LONG useCase;
    std::vector<std::wstring> paths;
    std::wstring receiver;
  };
  std::vector<Sent> sent;
  HRESULT sendResult = S_OK;
  // Counts failed listings too, since it is raised before the lookup. This is how a test notices
  // that a list is asked for again instead of being kept.
  int listed = 0;

  void RunPosted() {
    // Moving the calls out first lets a call post again without changing the vector being walked;
    // such a new call waits for the next RunPosted.
    auto calls = std::move(posted);
    // The standard leaves a moved-from vector valid but with unspecified content, so it is emptied
    // explicitly.
    posted.clear();
    for (auto& call : calls) call();
  }

 protected:
  bool PostToGuiThread(std::function<void()> call) override {
    posted.push_back(std::move(call));
    return true;
  }
  bool QueuePathJob(const OvString& path, DWORD options) override {
    jobs.emplace_back(static_cast<const wchar_t*>(path), options);
    return true;
  }
  void ShowMessage(const OvString& text) override { messages.emplace_back(static_cast<const wchar_t*>(text)); }
  HRESULT ListReceivers(LONG useCase, std::vector<Receiver>& receivers) override {
    ++listed;
    auto it = installed.find(useCase);
    if (it == installed.end()) return E_FAIL;
    receivers = it->second;
    return S_OK;
  }
  HRESULT SendToReceiver(LONG useCase, UseCaseNameList* list, const wchar_t* receiverId) override {
    OvStringList names;
    // An expectation, not a bare call: a list that cannot be unpacked would otherwise show up only
    // as a send with too few paths.
    EXPECT_EQ(OvUseCases::UnpackNameList(*list, names), S_OK);
    Sent s{useCase, {}, receiverId};
    for (const OvString& n : names) s.paths.emplace_back(static_cast<const wchar_t*>(n));
    sent.push_back(s);
    return sendResult;
  }
};

// A packed list of the paths, freed with the object.
struct Packed {
  // Has to stay alive until the call that takes the pointer has returned. It need not live until
  // the posted call runs.
  UseCaseNameList list{};
  explicit Packed(std::initializer_list<const wchar_t*> paths) {
    OvStringList names;
    for (const wchar_t* p : paths) names.push_back(OvString(p));
    OvUseCases::PackNameList(names, list);
  }
  ~Packed() { OvUseCases::FreeNameList(list); }
};

std::vector<LONG> Numbers(const std::vector<COvVelquin::SUseCase>& cases) {
  std::vector<LONG> out;
  for (const auto& c : cases) out.push_back(c.number);
  return out;
}

TEST(OvVelquin, UseCasesOfTheConfiguration) {
  struct Case {
    const wchar_t* key;
    const wchar_t* senders;
    const wchar_t* receivers;
    // Expected in the order of the text, not sorted, and matched without regard to case:
    // "photoedit, SONGEDIT, BurnBackup" gives 9, 3, 17. Unknown names are dropped without
    // affecting their neighbours, and an empty application key leaves both lists empty.
    std::vector<LONG> senderNumbers, receiverNumbers;
  } const cases[] = {
      {L"Sonvera", L"", L"SongAddToCollection, PhotoAddToCollection, NoSuchUseCase", {}, {1, 11}},
      {L"Sonvera", L"photoedit, SONGEDIT, BurnBackup", L"songasbackground", {9, 3, 17}, {0}},
      // Only ", " separates: a name with a bare comma is unknown.
      {L"Sonvera", L"SongEdit,PhotoEdit, VideoEdit", L"", {8}, {}},
      {L"", L"SongEdit", L"SongAddToCollection", {}, {}},
  };
  for (const Case& c : cases) {
    TestVelquin v;
    v.Configure(c.key, c.senders, c.receivers);
    EXPECT_EQ(Numbers(v.GetSenderUseCases()), c.senderNumbers) << c.senders;
    EXPECT_EQ(Numbers(v.GetReceiverUseCases()), c.receiverNumbers) << c.receivers;
  }
  TestVelquin v;
  v.Configure(L"Sonvera", L"PhotoEdit", L"PhotoAddToCollection");
  EXPECT_EQ(v.GetReceiverUseCases().at(0).kind, 3);
  // The kind follows from the number alone and not from the configuration, so no object is needed.
  // Neighbours can differ: 15 gives 3 but 16 gives 5.
  EXPECT_EQ(COvVelquin::GetUseCaseKind(0), 1);
  EXPECT_EQ(COvVelquin::GetUseCaseKind(6), 2);
  EXPECT_EQ(COvVelquin::GetUseCaseKind(15), 3);
  EXPECT_EQ(COvVelquin::GetUseCaseKind(16), 5);
}

TEST(OvVelquin, WithoutAnApplicationKeyNothingIsSentOrReceived) {
  TestVelquin v;
  // Use case 9 is PhotoEdit, so a receiver for the configured sender does exist. The refusals
  // below can therefore only come from the empty application key.
  v.installed[9] = {{L"512_Other", L"Anderes Programm"}};
  v.Configure(L"", L"PhotoEdit", L"PhotoAddToCollection");
  EXPECT_FALSE(v.HasReceivers(-1));
  LONG number = -1;
  EXPECT_FALSE(v.GetNextSenderUseCase(number));
  Packed files{L"C:\\a.jpg"};
  EXPECT_EQ(v.OnReceive(PhotoAddToCollection, &files.list), E_NOTIMPL);
  // Nothing registered: another program sees no receiver of the use case.
  v.RegisterAsReceiver();
  OvUseCases::AppList apps;
  OvUseCases::GetAppsForUseCase(PhotoAddToCollection, L"SomeoneElse", apps);
  EXPECT_TRUE(apps.empty());
}

TEST(OvVelquin, RegisterAndUnregisterAsReceiver) {
  TestVelquin v;
  // A key of its own keeps the test's registry values apart from those of other tests;
  // UnregisterAsReceiver at the end takes them out again.
  v.Configure(L"SonveraVelquinTest", L"", L"SongAddToCollection, PhotoAddToCollection");
  v.RegisterAsReceiver();
  // Whether the use case's list of receivers holds the key, read from the
  // registry as another program reads it.
  auto registered = [](const wchar_t* useCase) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, OvUseCases::BuildUseCaseAppsKey(useCase), 0, KEY_READ, &key) !=
        ERROR_SUCCESS)
      return false;
    const bool found = RegQueryValueExW(key, L"SonveraVelquinTest", nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
    RegCloseKey(key);
    return found;
  };
  EXPECT_TRUE(registered(L"SongAddToCollection"));
  EXPECT_TRUE(registered(L"PhotoAddToCollection"));
  EXPECT_FALSE(registered(L"SongEdit"));
  // Other programs reach this one by its class id.
  CLSID clsid{};
  // Each call looks into one registry view, and finding the class id in either the 64-bit or the
  // 32-bit view is enough. The second read is skipped when the first succeeds, so clsid holds the
  // value of the view that had it.
  EXPECT_TRUE(OvUseCases::ReadServerCLSID(L"SonveraVelquinTest", KEY_WOW64_64KEY, clsid) ||
              OvUseCases::ReadServerCLSID(L"SonveraVelquinTest", KEY_WOW64_32KEY, clsid));
  EXPECT_TRUE(clsid == CLSID_OvVelquinReceiver);
  v.UnregisterAsReceiver();
  EXPECT_FALSE(registered(L"SongAddToCollection"));
  EXPECT_FALSE(registered(L"PhotoAddToCollection"));
}

TEST(OvVelquin, ReceivedPhotosGoToTheScanEngine) {
  TestVelquin v;
  v.Configure(L"Sonvera", L"", L"SongAddToCollection, PhotoAddToCollection");
  const OvString counter = COvVelquin::UseCaseCounterName(PhotoAddToCollection, false, nullptr);
  EXPECT_EQ(std::wstring(static_cast<const wchar_t*>(counter)), L"Receive_PhotoAddToCollection");
  // The counter may already have been raised by other tests in the same process, so only the
  // difference is checked at the end.
  const int before = g_crmMapOvMediaUsage.GetAmount(counter);

  Packed burn{L"C:\\x.mp3"};
  // E_NOTIMPL means that the use case is not among the configured receivers; E_FAIL below means
  // that it is, but that the list is unusable.
  EXPECT_EQ(v.OnReceive(SongBurnAudioCD, &burn.list), E_NOTIMPL);
  EXPECT_EQ(v.OnReceive(PhotoAddToCollection, nullptr), E_FAIL);
  // A list of the right kind with a null data pointer although its other members are not zero. It
  // has to be refused before the pointer is followed.
  UseCaseNameList bad{kUseCaseNameListKind, 1, 4, nullptr};
  EXPECT_EQ(v.OnReceive(PhotoAddToCollection, &bad), E_FAIL);
  EXPECT_TRUE(v.posted.empty());

  // 1.jpg appears twice. The repeat is dropped and the first position kept, so four names give
  // three jobs in the order 1, 2, 3.
  Packed photos{L"C:\\Bilder\\1.jpg", L"C:\\Bilder\\2.jpg", L"C:\\Bilder\\1.jpg", L"C:\\Bilder\\3.png"};
  EXPECT_EQ(v.OnReceive(PhotoAddToCollection, &photos.list), S_OK);
  // Nothing happens before the GUI thread runs the posted call.
  EXPECT_TRUE(v.jobs.empty());
  ASSERT_EQ(v.posted.size(), 1u);
  // The first pass runs the call posted above; the second has to post a list of its own, because
  // RunPosted uses up the calls.
  for (bool after : {true, false}) {
    // With 0xFF as the last flags a job must still carry exactly 0x30, or 0x38 when scanning after
    // import is off. The two values differ only in bit 0x08.
    CMediaScanEngine2::SetLastScanFlags(0xFF);
    CMediaScanEngine2::SetScanAfterImport(after);
    v.jobs.clear();
    if (!after) {
      // This list is freed at the end of the block, before RunPosted. The posted call must
      // therefore own copies of the paths and not point into the sender's memory.
      Packed again{L"C:\\Bilder\\1.jpg", L"C:\\Bilder\\2.jpg", L"C:\\Bilder\\3.png"};
      ASSERT_EQ(v.OnReceive(PhotoAddToCollection, &again.list), S_OK);
    }
    v.RunPosted();
    ASSERT_EQ(v.jobs.size(), 3u);
    EXPECT_EQ(v.jobs[0].first, L"C:\\Bilder\\1.jpg");
    EXPECT_EQ(v.jobs[1].first, L"C:\\Bilder\\2.jpg");
    EXPECT_EQ(v.jobs[2].first, L"C:\\Bilder\\3.png");
    for (const auto& job : v.jobs) EXPECT_EQ(job.second, after ? 0x30u : 0x38u);
  }
  // The settings are static and would otherwise reach later tests as 0xFF and false.
  CMediaScanEngine2::SetLastScanFlags(9);
  CMediaScanEngine2::SetScanAfterImport(true);
  // Two lists were accepted. The two that ended in E_FAIL for the same use case must not have been
  // counted.
  EXPECT_EQ(g_crmMapOvMediaUsage.GetAmount(counter), before + 2);
  EXPECT_TRUE(v.messages.empty());
}

TEST(OvVelquin, OtherReceivedUseCasesAreShown) {
  TestVelquin v;
  v.Configure(L"Sonvera", L"", L"PhotoEdit");
  Packed files{L"C:\\a.jpg", L"D:\\b c.jpg"};
  // The caller owns a reference to the exchange object and gives it back with the Release further
  // down; QueryInterface adds a second one, which is released on its own.
  auto* exchange = v.GetExchange();
  ASSERT_NE(exchange, nullptr);
  IUnknown* unknown = nullptr;
  EXPECT_EQ(exchange->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&unknown)), S_OK);
  unknown->Release();
  // The exchange object is what other programs call.
  EXPECT_EQ(exchange->InvokeUseCase(PhotoEdit, &files.list, 0, 0), S_OK);
  // SongEdit is not configured as a receiver, so this call must post nothing. That is why exactly
  // one message is expected after RunPosted.
  EXPECT_EQ(exchange->InvokeUseCase(SongEdit, &files.list, 0, 0), E_NOTIMPL);
  exchange->Release();
  v.RunPosted();
  EXPECT_TRUE(v.jobs.empty());
  ASSERT_EQ(v.messages.size(), 1u);
  EXPECT_EQ(v.messages[0],
            L"Die Operation \"PhotoEdit\" ist noch nicht implementiert oder hat keinen Sinn im Kontext dieser "
            L"Applikation. Folgende Dateien wurden entgegengenommen:\n\nC:\\a.jpg\nD:\\b c.jpg\n");
}

TEST(OvVelquin, ReceiversAndSends) {
  TestVelquin v;
  // Three situations for the three sender use cases: SongEdit has two receivers, PhotoEdit is
  // listed without any, and BurnBackup has no entry, so its listing fails.
  v.installed[SongEdit] = {{L"512_Schnitt", L"Schnittprogramm"}, {L"256_Studio", L"Studio"}};
  v.installed[PhotoEdit] = {};
  v.Configure(L"Sonvera", L"SongEdit, PhotoEdit, BurnBackup", L"");
  // The number -1 asks about all sender use cases together; the two receivers of SongEdit are
  // enough for a yes.
  EXPECT_TRUE(v.HasReceivers(-1));
  EXPECT_TRUE(v.HasReceivers(SongEdit));
  EXPECT_FALSE(v.HasReceivers(PhotoEdit));
  EXPECT_FALSE(v.HasReceivers(BurnBackup));
  // The lists are asked once per sender use case and kept.
  EXPECT_EQ(v.listed, 3);
  v.HasReceivers(SongEdit);
  EXPECT_EQ(v.listed, 3);

  std::vector<LONG> order;
  // The number is both input and output. Starting from -1, each successful call replaces it with
  // the next sender in configured order, here 3, 9, 17, and the call after the last returns false.
  for (LONG n = -1; v.GetNextSenderUseCase(n);) order.push_back(n);
  EXPECT_EQ(order, (std::vector<LONG>{SongEdit, PhotoEdit, BurnBackup}));

  OvString title, id;
  // The walk over receivers works in the same manner: title and id go in empty for the first
  // receiver, and the values of one call lead to the next. They must not be reset between calls.
  ASSERT_TRUE(v.GetNextReceiver(SongEdit, title, id));
  EXPECT_EQ(id, L"512_Schnitt");
  ASSERT_TRUE(v.GetNextReceiver(SongEdit, title, id));
  EXPECT_EQ(id, L"256_Studio");
  EXPECT_EQ(title, L"Studio");
  EXPECT_FALSE(v.GetNextReceiver(SongEdit, title, id));
  OvString none, noId;
  EXPECT_FALSE(v.GetNextReceiver(PhotoEdit, none, noId));

  CFileInfoArray records;
  EXPECT_FALSE(v.SendFiles(SongEdit, L"512_Schnitt", records));  // no files
  // The array holds the records (they start with the count 0).
  for (const wchar_t* path : {L"C:\\Musik\\a.mp3", L"C:\\Musik\\b.mp3"}) {
    auto* record = new CFileInfo();
    record->SetPath(OvOSAL::OvPath(path));
    records.Add(record);
  }
  EXPECT_FALSE(v.SendFiles(SongEdit, L"512_Fremd", records));  // not listed
  // The id is known, but only for SongEdit. Receivers are checked per use case, and the empty sent
  // list below shows that all three refusals happen before SendToReceiver.
  EXPECT_FALSE(v.SendFiles(PhotoEdit, L"512_Schnitt", records));
  EXPECT_TRUE(v.sent.empty());

  const OvString counter = COvVelquin::UseCaseCounterName(SongEdit, true, L"512_Schnitt");
  EXPECT_EQ(std::wstring(static_cast<const wchar_t*>(counter)), L"Send_SongEdit_Schnitt");
  // Taken after the refused sends, so the later difference of 2 covers just the accepted send and
  // the one the receiver turned down.
  const int before = g_crmMapOvMediaUsage.GetAmount(counter);
  EXPECT_TRUE(v.SendFiles(SongEdit, L"512_Schnitt", records));
  ASSERT_EQ(v.sent.size(), 1u);
  EXPECT_EQ(v.sent[0].useCase, SongEdit);
  EXPECT_EQ(v.sent[0].receiver, L"512_Schnitt");
  EXPECT_EQ(v.sent[0].paths, (std::vector<std::wstring>{L"C:\\Musik\\a.mp3", L"C:\\Musik\\b.mp3"}));
  // A refusing receiver: false, and the send still counts.
  v.sendResult = E_NOTIMPL;
  EXPECT_FALSE(v.SendFiles(SongEdit, L"512_Schnitt", records));
  EXPECT_EQ(g_crmMapOvMediaUsage.GetAmount(counter), before + 2);
}

// A name is the direction, the use case and, for sends only, the receiver without its prefix. The
// prefix ends at the first underscore: "512_Mein_Programm" leaves "Mein_Programm". An id without
// an underscore stays whole, and so does one that begins with it, which gives the double
// underscore of "Send_BurnBackup__Brenner". Valid numbers run from 0 to 17; -1 and 18 give an
// empty name.
TEST(OvVelquin, CounterNames) {
  struct Case {
    LONG number;
    bool sending;
    const wchar_t* suffix;
    const wchar_t* name;
  } const cases[] = {
      {SongAsBackground, false, nullptr, L"Receive_SongAsBackground"},
      {SongAsBackground, false, L"512_App", L"Receive_SongAsBackground"},
      {SongPublishOnline, true, nullptr, L"Send_SongPublishOnline"},
      {SongPublishOnline, true, L"", L"Send_SongPublishOnline"},
      {SongPublishOnline, true, L"512_Mein_Programm", L"Send_SongPublishOnline_Mein_Programm"},
      {BurnBackup, true, L"Brenner", L"Send_BurnBackup_Brenner"},
      {BurnBackup, true, L"_Brenner", L"Send_BurnBackup__Brenner"},
      {18, true, L"512_App", L""},
      {-1, false, nullptr, L""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(std::wstring(static_cast<const wchar_t*>(COvVelquin::UseCaseCounterName(c.number, c.sending, c.suffix))),
              c.name)
        << c.number;
  // Numbers outside the table are not counted.
  const size_t entries = g_crmMapOvMediaUsage.GetEntryCount();
  COvVelquin::CountUseCase(18, true, L"512_App");
  EXPECT_EQ(g_crmMapOvMediaUsage.GetEntryCount(), entries);
}

// The program's own road to the GUI thread: the receive returns on the
// calling thread, the scan jobs are queued on the thread of the GUI-thread
// manager's window.
class GuiVelquin : public COvVelquin {
 public:
  // Static, so that the work of an object is still visible after that object has been destroyed.
  // The test resets both static fields before use.
  static inline std::atomic<int> handled{0};
  // What was handled, in order (on the GUI thread only).
  static inline std::vector<std::wstring> seen;
  std::vector<DWORD> threads;

 protected:
  bool QueuePathJob(const OvString& path, DWORD) override {
    threads.push_back(GetCurrentThreadId());
    seen.emplace_back(static_cast<const wchar_t*>(path));
    ++handled;
    return true;
  }
  void ShowMessage(const OvString&) override {
    seen.emplace_back(L"message");
    ++handled;
  }
};

// Posted calls arrive as window messages and run only while the thread that owns the window
// dispatches them. Gives up after 20 seconds without reporting it, so a caller has to check its
// condition again afterwards.
void PumpUntil(const std::function<bool()>& done) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!done() && std::chrono::steady_clock::now() < end) {
    MSG m;
    while (::PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
      ::TranslateMessage(&m);
      ::DispatchMessageW(&m);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

TEST(OvVelquin, ReceivedListsAreHandledOnTheGuiThread) {
  // The window belongs to the thread that creates it, which makes the test's thread the GUI
  // thread. The static creates it only once, even if the test is repeated in one process.
  static const bool window = COvAPCManagerGUIThread::Instance()->CreateMessageWindow();
  ASSERT_TRUE(window);
  GuiVelquin::handled = 0;
  GuiVelquin::seen.clear();
  GuiVelquin v;
  v.Configure(L"Sonvera", L"", L"SongAddToCollection");
  // Starts with a failure code so that S_OK can only have come from the other thread.
  HRESULT result = E_UNEXPECTED;
  std::thread com([&] {
    Packed songs{L"C:\\Musik\\1.mp3", L"C:\\Musik\\2.mp3"};
    result = v.OnReceive(SongAddToCollection, &songs.list);
  });
  com.join();
  EXPECT_EQ(result, S_OK);
  // The receive has already returned S_OK, but nothing may be handled yet, because this thread has
  // not dispatched a message since the list was posted.
  EXPECT_EQ(GuiVelquin::handled.load(), 0);
  PumpUntil([] { return GuiVelquin::handled.load() == 2; });
  ASSERT_EQ(GuiVelquin::handled.load(), 2);
  for (DWORD thread : v.threads) EXPECT_EQ(thread, GetCurrentThreadId());

  // A list still waiting when its receiver ends is never handled.
  {
    // Goes out of scope with its call still pending. The call must not reach the destroyed object,
    // and 3.mp3 must never appear in seen.
    GuiVelquin gone;
    gone.Configure(L"Sonvera", L"", L"SongAddToCollection");
    Packed songs{L"C:\\Musik\\3.mp3"};
    EXPECT_EQ(gone.OnReceive(SongAddToCollection, &songs.list), S_OK);
  }
  // PhotoEdit ends in ShowMessage, so its entry marks the point by which every earlier call has
  // had its turn. Without such a marker the absence of 3.mp3 could just mean that it was still
  // waiting.
  GuiVelquin after;
  after.Configure(L"Sonvera", L"", L"PhotoEdit");
  Packed photo{L"C:\\a.jpg"};
  ASSERT_EQ(after.OnReceive(PhotoEdit, &photo.list), S_OK);
  PumpUntil([] { return !GuiVelquin::seen.empty() && GuiVelquin::seen.back() == L"message"; });
  // Calls run in posting order: the withdrawn list would have come first.
  EXPECT_EQ(GuiVelquin::seen,
            (std::vector<std::wstring>{L"C:\\Musik\\1.mp3", L"C:\\Musik\\2.mp3", L"message"}));
}


// Accepted is a drive letter of either case, a colon and a backslash, followed by plain
// components. A backslash at the end is fine, an empty component in the middle is not. Components
// ending in a dot or a space are refused because Windows drops these characters, so that two
// spellings would name one folder; a second colon would name a stream inside a file.
TEST(OvVelquin, AcceptablePaths) {
  const struct {
    const wchar_t* path;
    bool accepted;
  } cases[] = {
      {L"C:\\Musik\\a.mp3", true},
      {L"d:\\Bilder\\Urlaub 2024\\b.jpg", true},
      {L"C:\\Musik\\", true},
      {L"Z:\\", true},
      {L"C:\\M\u00fcsik\\\U0001F3B5.flac", true},
      {L"", false},
      {L"a.mp3", false},
      {L"Musik\\a.mp3", false},
      {L"C:Musik\\a.mp3", false},
      {L"C:/Musik/a.mp3", false},
      {L"\\\\server\\share\\a.mp3", false},
      {L"\\\\?\\C:\\a.mp3", false},
      {L"1:\\a.mp3", false},
      {L"C:\\Musik\\..\\..\\Windows\\a.mp3", false},
      {L"C:\\Musik\\.\\a.mp3", false},
      {L"C:\\Musik\\\\a.mp3", false},
      {L"C:\\Musik\\*.mp3", false},
      {L"C:\\Musik\\a?.mp3", false},
      {L"C:\\Musik\\a.mp3:stream", false},
      {L"C:\\Musik\\a\nb.mp3", false},
      {L"C:\\Musik.\\a.mp3", false},
      {L"C:\\Musik \\a.mp3", false},
      {L"C:\\Musik\\a|b.mp3", false},
  };
  for (const auto& c : cases) EXPECT_EQ(COvVelquin::IsAcceptablePath(OvString(c.path)), c.accepted) << c.path;
  std::wstring longPath = L"C:\\";
  // The bound covers the whole path with its drive: 3 characters for "C:\" plus the rest make
  // exactly the maximum, which is accepted, and one more is refused.
  longPath.append(kMaxMediaExchangePathChars - 3, L'a');
  EXPECT_TRUE(COvVelquin::IsAcceptablePath(OvString(longPath.c_str())));
  longPath += L'a';
  EXPECT_FALSE(COvVelquin::IsAcceptablePath(OvString(longPath.c_str())));
}

TEST(OvVelquin, ReceivedListsKeepOnlyAcceptablePathsAndAreBounded) {
  TestVelquin v;
  v.Configure(L"Sonvera", L"", L"SongAddToCollection");
  // Unacceptable paths are dropped one by one, and the others keep their order. Only when none is
  // left, as in the next list, does the receive fail.
  Packed mixed{L"C:\\Musik\\a.mp3", L"..\\..\\etc\\passwd", L"C:\\Musik\\..\\b.mp3", L"C:\\Musik\\c.mp3"};
  ASSERT_EQ(v.OnReceive(SongAddToCollection, &mixed.list), S_OK);
  v.RunPosted();
  ASSERT_EQ(v.jobs.size(), 2u);
  EXPECT_EQ(v.jobs[0].first, L"C:\\Musik\\a.mp3");
  EXPECT_EQ(v.jobs[1].first, L"C:\\Musik\\c.mp3");
  Packed none{L"relative.mp3", L"C:\\a\\*"};
  EXPECT_EQ(v.OnReceive(SongAddToCollection, &none.list), E_FAIL);
  // One name more than the bound refuses the whole list.
  OvStringList many;
  // The loop runs up to and including the bound and so makes one name too many; the pop_back
  // further down brings the list to exactly the bound, which must pass. An oversized list is
  // refused, not cut short.
  for (size_t i = 0; i <= kMaxMediaExchangeFiles; ++i) many.push_back(OvString((L"C:\\M\\" + std::to_wstring(i) + L".mp3").c_str()));
  UseCaseNameList list{};
  OvUseCases::PackNameList(many, list);
  EXPECT_EQ(v.OnReceive(SongAddToCollection, &list), E_FAIL);
  many.pop_back();
  // The same structure is packed again below, so its first content has to be freed before it is
  // overwritten.
  OvUseCases::FreeNameList(list);
  OvUseCases::PackNameList(many, list);
  EXPECT_EQ(v.OnReceive(SongAddToCollection, &list), S_OK);
  OvUseCases::FreeNameList(list);
  v.jobs.clear();
  v.RunPosted();
  EXPECT_EQ(v.jobs.size(), kMaxMediaExchangeFiles);
}

std::vector<uint8_t> Bytes(std::initializer_list<int> values) {
  std::vector<uint8_t> out;
  for (int v : values) out.push_back(static_cast<uint8_t>(v));
  return out;
}

// A block is four little-endian 32-bit words, 16 bytes, followed by UTF-16 names that each end
// with a zero unit. The fourth word is the byte size of the names: "a" and "b" take two units
// each, 8 bytes, which makes a block of 24.
TEST(MediaExchangeBlock, ReadsOnlyWellFormedBlocks) {
  // Use case 11, kind 16, zero, 8 bytes: "a" and "b", each ended.
  const std::vector<uint8_t> good = Bytes({11, 0, 0, 0, 16, 0, 0, 0, 0, 0, 0, 0, 8, 0, 0, 0, 'a', 0, 0, 0, 'b', 0, 0, 0});
  LONG useCase = -1;
  OvStringList names;
  ASSERT_EQ(ReadMediaExchangeBlock(good.data(), good.size(), useCase, names), S_OK);
  EXPECT_EQ(useCase, 11);
  ASSERT_EQ(names.size(), 2u);
  EXPECT_STREQ(names.front(), L"a");
  EXPECT_STREQ(names.back(), L"b");
  OvStringList two;
  two.push_back(OvString(L"a"));
  two.push_back(OvString(L"b"));
  // The writer has to produce the same bytes the reader was given, which ties both to one layout.
  EXPECT_EQ(WriteMediaExchangeBlock(11, two), good);

  const struct {
    const char* what;
    // Each block breaks one rule. The stated size must equal the bytes that follow the header: 8
    // with only 4 present is refused, and so is 2. The huge size guards the comparison itself,
    // since 0xFFFFFFFF plus the 16 header bytes wraps to 15 in 32 bits.
    std::vector<uint8_t> block;
  } bad[] = {
      {"empty", {}},
      {"header only", Bytes({11, 0, 0, 0, 16, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0})},
      {"other kind", Bytes({11, 0, 0, 0, 15, 0, 0, 0, 0, 0, 0, 0, 4, 0, 0, 0, 'a', 0, 0, 0})},
      {"second word set", Bytes({11, 0, 0, 0, 16, 0, 0, 0, 1, 0, 0, 0, 4, 0, 0, 0, 'a', 0, 0, 0})},
      {"size beyond the block", Bytes({11, 0, 0, 0, 16, 0, 0, 0, 0, 0, 0, 0, 8, 0, 0, 0, 'a', 0, 0, 0})},
      {"size short of the block", Bytes({11, 0, 0, 0, 16, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 'a', 0, 0, 0})},
      {"huge size", Bytes({11, 0, 0, 0, 16, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff, 0xff, 0xff, 'a', 0, 0, 0})},
      {"odd size", Bytes({11, 0, 0, 0, 16, 0, 0, 0, 0, 0, 0, 0, 3, 0, 0, 0, 'a', 0, 0})},
      {"last name not ended", Bytes({11, 0, 0, 0, 16, 0, 0, 0, 0, 0, 0, 0, 4, 0, 0, 0, 'a', 0, 'b', 0})},
      {"empty name", Bytes({11, 0, 0, 0, 16, 0, 0, 0, 0, 0, 0, 0, 6, 0, 0, 0, 'a', 0, 0, 0, 0, 0})},
      {"lone high surrogate", Bytes({11, 0, 0, 0, 16, 0, 0, 0, 0, 0, 0, 0, 4, 0, 0, 0, 0x00, 0xD8, 0, 0})},
      {"lone low surrogate", Bytes({11, 0, 0, 0, 16, 0, 0, 0, 0, 0, 0, 0, 6, 0, 0, 0, 'a', 0, 0x00, 0xDC, 0, 0})},
  };
  for (const auto& b : bad) {
    OvStringList out;
    // A failed read must leave the caller's list as it was, so one entry is put in beforehand and
    // has to be the only one afterwards.
    out.push_back(OvString(L"kept"));
    EXPECT_EQ(ReadMediaExchangeBlock(b.block.empty() ? nullptr : b.block.data(), b.block.size(), useCase, out),
              E_INVALIDARG)
        << b.what;
    EXPECT_EQ(out.size(), 1u) << b.what;
  }
  // The bounds: names and their length.
  OvStringList many;
  for (size_t i = 0; i < kMaxMediaExchangeFiles; ++i) many.push_back(OvString(L"x"));
  std::vector<uint8_t> block = WriteMediaExchangeBlock(1, many);
  EXPECT_EQ(ReadMediaExchangeBlock(block.data(), block.size(), useCase, names), S_OK);
  many.push_back(OvString(L"x"));
  block = WriteMediaExchangeBlock(1, many);
  EXPECT_EQ(ReadMediaExchangeBlock(block.data(), block.size(), useCase, names), E_INVALIDARG);
  OvStringList longName;
  // The length is counted without the ending zero: a name of exactly the maximum passes, and the
  // one character added below makes it fail.
  longName.push_back(OvString(std::wstring(kMaxMediaExchangePathChars, L'y').c_str()));
  block = WriteMediaExchangeBlock(1, longName);
  EXPECT_EQ(ReadMediaExchangeBlock(block.data(), block.size(), useCase, names), S_OK);
  longName.front() += L"y";
  block = WriteMediaExchangeBlock(1, longName);
  EXPECT_EQ(ReadMediaExchangeBlock(block.data(), block.size(), useCase, names), E_INVALIDARG);
}

// The receiver of the socket tests: blocks arrive on the server's thread.
class SocketVelquin : public TestVelquin {
 public:
  // Guards posted, which the server's thread fills while the test's thread reads it. The inherited
  // RunPosted does not take this lock, so the socket test uses RunPostedLocked.
  std::mutex lock;
  size_t PostedCount() {
    std::lock_guard<std::mutex> guard(lock);
    return posted.size();
  }
  void RunPostedLocked() {
    std::vector<std::function<void()>> calls;
    {
      std::lock_guard<std::mutex> guard(lock);
      calls = std::move(posted);
      posted.clear();
    }
    // The calls run after the lock is released. The mutex is not recursive, so a call that posted
    // again would otherwise block forever.
    for (auto& call : calls) call();
  }

 protected:
  bool PostToGuiThread(std::function<void()> call) override {
    std::lock_guard<std::mutex> guard(lock);
    posted.push_back(std::move(call));
    return true;
  }
};

// Another program of the user: packs its own block (not through our writer)
// and prints the answer word as a signed number. The block's kind, a size
// correction and the number of names can be spoiled; a uid >= 0 connects as
// that user.
const char kPeer[] = R"(
import os, socket, struct, sys
path, use_case, kind, uid = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4])
names = b''.join(n.encode('utf-16-le') + b'\0\0' for n in sys.argv[5:])
block = struct.pack('<iIII', use_case, kind, 0, len(names)) + names
if uid >= 0:
    os.setgid(uid); os.setuid(uid)
s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
s.settimeout(20)
# Through the folder's handle: a socket path may be longer than an address holds.
folder, name = os.path.split(path)
s.connect('/proc/self/fd/%d/%s' % (os.open(folder, os.O_PATH), name))
try:
    s.sendall(struct.pack('<I', len(block)) + block)
except OSError:
    pass  # a refusing server answers at once and closes: its answer is still read
data = b''
while len(data) < 4:
    try:
        chunk = s.recv(4 - len(data))
    except OSError:
        break
    if not chunk:
        break
    data += chunk
print(struct.unpack('<i', data)[0] if len(data) == 4 else 'none')
)";

// Sends one block from a separate process and returns the answer as decimal text, or "none" if the
// connection ended before four bytes came. It returns only after the answer, so a test can check
// the effects on the server right away.
std::string Peer(const std::string& path, LONG useCase, const std::vector<std::string>& names, int kind = 16,
                 int uid = -1) {
  // With -c Python puts "-c" itself into sys.argv[0], so the path after the script is argv[1] and
  // the names start at argv[5].
  std::vector<std::string> argv{"python3", "-c", kPeer, path, std::to_string(useCase), std::to_string(kind),
                                std::to_string(uid)};
  argv.insert(argv.end(), names.begin(), names.end());
  const auto result = sonvera::testing::RunTool(argv);
  EXPECT_EQ(result.exitCode, 0) << result.err;
  std::string out = result.out;
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

// The peer prints the word as signed, so the code is turned into the same form: E_FAIL,
// 0x80004005, becomes "-2147467259".
std::string Hr(HRESULT hr) { return std::to_string(static_cast<int32_t>(hr)); }

TEST(OvVelquin, BlocksOfAnotherProgramReachTheScanEngine) {
  const std::string folder = sonvera::testing::TestRoot() + "/exchange";
  const std::string path = folder + "/MediaExchange.socket";
  {
    // Without receiver use cases nothing listens.
    SocketVelquin none;
    none.Configure(L"Sonvera", L"SongEdit", L"");
    EXPECT_FALSE(none.StartListening(path));
    EXPECT_FALSE(std::filesystem::exists(path));
  }
  SocketVelquin v;
  v.Configure(L"Sonvera", L"", L"SongAddToCollection, PhotoEdit");
  ASSERT_TRUE(v.StartListening(path));
  EXPECT_TRUE(v.IsListening());
  struct stat st{};
  ASSERT_EQ(::stat(folder.c_str(), &st), 0);
  // The test did not create this folder; StartListening did, and it must be open to its owner
  // alone.
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  // A second instance finds the place taken.
  SocketVelquin second;
  second.Configure(L"Sonvera", L"", L"SongAddToCollection");
  // The failed attempt must also leave the first socket in place, as all the blocks below still go
  // through it.
  EXPECT_FALSE(second.StartListening(path));

  // A real file given as a host path arrives in its Windows form.
  const std::string host = sonvera::testing::TestRoot() + "/Musik/Lied 1.mp3";
  std::filesystem::create_directories(sonvera::testing::TestRoot() + "/Musik");
  std::ofstream(host) << "x";
  const std::wstring mapped = sonvera::win32::HostToMappedPath(host);
  ASSERT_FALSE(mapped.empty());
  // Six names give two jobs. The host path becomes its mapped form and b.mp3 is kept once; the
  // relative path and the Windows path with ".." are dropped, and the host path with ".." adds no
  // job of its own.
  EXPECT_EQ(Peer(path, SongAddToCollection,
                 {host, "C:\\Musik\\b.mp3", "C:\\Musik\\..\\..\\x.mp3", "relative.mp3",
                  sonvera::testing::TestRoot() + "/Musik/../Musik/Lied 1.mp3", "C:\\Musik\\b.mp3"}),
            "0");
  ASSERT_EQ(v.PostedCount(), 1u);
  v.RunPostedLocked();
  ASSERT_EQ(v.jobs.size(), 2u);
  EXPECT_EQ(v.jobs[0].first, mapped);
  EXPECT_EQ(v.jobs[1].first, L"C:\\Musik\\b.mp3");

  // The answers other programs learn.
  EXPECT_EQ(Peer(path, SongBurnAudioCD, {"C:\\Musik\\b.mp3"}), Hr(E_NOTIMPL));
  // Here the block is well formed but no path in it is acceptable, so the answer is E_FAIL. Blocks
  // that break the format get E_INVALIDARG.
  EXPECT_EQ(Peer(path, SongAddToCollection, {"C:\\Musik\\..\\b.mp3"}), Hr(E_FAIL));
  EXPECT_EQ(Peer(path, SongAddToCollection, {"C:\\Musik\\b.mp3"}, 15), Hr(E_INVALIDARG));
  EXPECT_EQ(Peer(path, SongAddToCollection, {}), Hr(E_INVALIDARG));
  std::vector<std::string> many(kMaxMediaExchangeFiles + 1, "C:\\M\\a.mp3");
  // Called directly, OnReceive answers E_FAIL to too many names. Over the socket the block
  // reader's bound applies first, hence the other code.
  EXPECT_EQ(Peer(path, SongAddToCollection, many), Hr(E_INVALIDARG));
  EXPECT_EQ(v.PostedCount(), 0u);
  // Only root can start a peer that switches to another user id, so this part is left out for
  // ordinary users.
  if (::geteuid() == 0) {
    // Another user reaches the socket only when its folder lets it; the
    // peer check refuses it even then.
    ::chmod(folder.c_str(), 0755);
    ::chmod(sonvera::testing::TestRoot().c_str(), 0755);
    ::chmod(path.c_str(), 0666);
    EXPECT_EQ(Peer(path, SongAddToCollection, {"C:\\Musik\\b.mp3"}, 16, 65534), Hr(E_ACCESSDENIED));
    ::chmod(folder.c_str(), 0700);
    // The refused peer sent a well-formed block for a configured use case, so an empty queue shows
    // that its identity alone kept it out.
    EXPECT_EQ(v.PostedCount(), 0u);
  }
  // Other use cases are shown.
  EXPECT_EQ(Peer(path, PhotoEdit, {"C:\\Bilder\\a.jpg"}), "0");
  v.RunPostedLocked();
  ASSERT_EQ(v.messages.size(), 1u);
  EXPECT_NE(v.messages[0].find(L"C:\\Bilder\\a.jpg\n"), std::wstring::npos);
  v.StopListening();
  EXPECT_FALSE(v.IsListening());
  // Stopping also removes the socket file, so no dead entry is left at the path.
  EXPECT_FALSE(std::filesystem::exists(path));
}

}  // namespace
