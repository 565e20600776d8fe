// The web-radio information manager: posted title records become title,
// position and bit-rate calls (repeats within a second dropped), the deck
// events pass through, the manager is a player listener exactly while it
// has listeners, and a post travels to the GUI thread's call manager.
#include "webradio/streams/WebradioInformationManager.h"

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/win32/base/Text.h"

namespace {

// Turns the wide strings of the calls into UTF-8, so that heard lines compare directly with narrow
// literals.
std::string N(const std::wstring& s) { return sonvera::win32::WideToUtf8(s); }

// What a listener heard, one line a call.
class Heard final : public IWebradioRuntimeListener {
 public:
  void OnTitleChanged(const wchar_t* station, const wchar_t* title) override {
    lines.push_back("title " + N(station) + " " + N(title));
  }
  void OnBitRateChanged(const wchar_t* station, const wchar_t* rate) override {
    lines.push_back("rate " + N(station) + " " + N(rate));
  }
  void OnPositionChanged(const wchar_t* station, int64_t position, int64_t length) override {
    lines.push_back("position " + N(station) + " " + std::to_string(position) + " " + std::to_string(length));
  }
  void OnDeckStarted(int deck) override { lines.push_back("started " + std::to_string(deck)); }
  void OnDeckStopped(int deck) override { lines.push_back("stopped " + std::to_string(deck)); }
  void OnDeckPauseToggled(int deck) override { lines.push_back("paused " + std::to_string(deck)); }
  std::vector<std::string> lines;
};

// The player registrations the manager asked for.
std::vector<bool> g_registrations;
// While false, Register refuses and records nothing, so g_registrations holds only the requests
// that succeeded.
bool g_playerThere = true;
bool Register(IPlaylistPlayerListener*, bool add) {
  if (!g_playerThere) return false;
  g_registrations.push_back(add);
  return true;
}

// A call manager that queues the posted calls until the test runs them.
struct QueueManager : COvAPCManagerBase {
  // Guards the queue, which the stream thread fills through Post while the test thread empties it.
  std::mutex mutex;
  std::deque<COvAPCInvokation*> queue;
  bool Wait(COvAPCInvokation*, DWORD) override { return false; }
  bool IsShuttingDown() override { return false; }
  bool Post(COvAPCInvokation* call) override {
    // The queue owns one reference for each call it holds; Withdraw and RunAll give it back.
    call->AddRef();
    std::lock_guard<std::mutex> lock(mutex);
    queue.push_back(call);
    return true;
  }
  // Cancels and releases the queued calls whose user data is the given owner, leaves the others in
  // order, and returns how many went.
  int Withdraw(void* owner) override {
    std::lock_guard<std::mutex> lock(mutex);
    int n = 0;
    for (auto it = queue.begin(); it != queue.end();) {
      if ((*it)->GetUserData() != owner) {
        ++it;
        continue;
      }
      (*it)->Cancel();
      (*it)->Release();
      // erase returns the next element, which is why the loop header has no increment.
      it = queue.erase(it);
      ++n;
    }
    return n;
  }
  void RunAll() {
    std::deque<COvAPCInvokation*> calls;
    {
      std::lock_guard<std::mutex> lock(mutex);
      // Takes the whole queue in one step, so the calls run without the mutex. A call that posts
      // again would otherwise lock a mutex its own thread holds; its new call waits for the next
      // RunAll.
      calls.swap(queue);
    }
    for (COvAPCInvokation* call : calls) {
      Run(call);
      call->Release();
    }
  }
};

// The test clock counts in days, so a second is 1/86400 of a day.
constexpr double kSecond = 1.0 / 86400.0;

class WebradioInformationManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_registrations.clear();
    g_playerThere = true;
    previous = SetWebradioPlayerRegistration(&Register);
    manager = std::make_unique<CWebradioInformationManager>();
    // The clock reads the fixture's member at each call; a test moves time on by adding to now.
    manager->SetClock([this] { return now; });
  }
  void TearDown() override {
    // The manager goes first, while Register is still installed, so a registration it gives up on
    // destruction does not reach the restored function.
    manager.reset();
    SetWebradioPlayerRegistration(previous);
  }
  // A record as a decoder posts it.
  static CWebRadioMetaInfo* Record(const std::wstring& title, const std::wstring& author, DWORD rate = 128) {
    auto* m = new CWebRadioMetaInfo;
    m->title = title;
    m->author = author;
    m->bitRate = rate;
    m->stationAddress = L"http://radio.example/live";
    return m;
  }
  WebradioPlayerRegistration previous = nullptr;
  std::unique_ptr<CWebradioInformationManager> manager;
  double now = 46000.5;
};

TEST_F(WebradioInformationManagerTest, ARecordBecomesTitlePositionAndRate) {
  const int64_t open = CWebradioInformationManager::kOpenLength;
  // 2^47 - 1 = 140737488355327, the length the cases without time shift expect.
  EXPECT_EQ(open, (int64_t(1) << 47) - 1);
  const struct {
    const char* what;
    const wchar_t* title;
    const wchar_t* author;
    DWORD rate;
    bool timeShift;
    double span;
    std::vector<std::string> heard;
  } cases[] = {
      {"blanks around the title, no author", L"  Station: FM Titel: News \t", L"", 128, false, 0,
       {"title http://radio.example/live Station: FM Titel: News", "position http://radio.example/live 0 " +
        std::to_string(open), "rate http://radio.example/live 128"}},
      {"an author follows the title; bit/s become kbit/s", L"Song", L" Artist ", 128000, false, 2.0 * kSecond,
       {"title http://radio.example/live Song - Artist", "position http://radio.example/live 88200 " +
        std::to_string(open), "rate http://radio.example/live 128"}},
      {"with the time shift its read position and length", L"Mark", L"", 96, true, 0,
       {"title http://radio.example/live Mark", "position http://radio.example/live 4410 441000",
        "rate http://radio.example/live 96"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Heard heard;
    manager->AddListener(&heard);
    CWebRadioMetaInfo* m = Record(c.title, c.author, c.rate);
    m->isTimeShift = c.timeShift;
    m->timeSpan = c.span;
    // Set for every case, but expected only where isTimeShift is true. Otherwise the position
    // comes from timeSpan: 2 s at 44100 samples a second give 88200.
    m->sampleFilePos = 4410;
    m->sampleLength = 441000;
    now += 10 * kSecond;
    EXPECT_EQ(manager->OnMetaInfoPosted(m, 0), 0);
    // Comparing the whole list also fixes the order title, position, rate, and rules out extra
    // calls.
    EXPECT_EQ(heard.lines, c.heard);
    // The listener lives for one pass of the loop, so it must leave the manager before it is
    // destroyed.
    manager->RemoveListener(&heard);
  }
  EXPECT_EQ(manager->OnMetaInfoPosted(nullptr, 0), 0) << "a null record is nothing";
}

// A repeat of the same title and author is announced again only after more
// than a second (to the nearest second); another title at once.
TEST_F(WebradioInformationManagerTest, RepeatsAreDroppedWithinASecond) {
  Heard heard;
  manager->AddListener(&heard);
  // For B, 1.4 s rounds to 1, which is not more than 1, so it is dropped; 1.6 s rounds to 2 and is
  // told. The second A told comes 1.6 s after the previous record and 2.4 s after the last one
  // told; both round to 2.
  const struct {
    double after;  // seconds after the previous record
    const wchar_t* title;
    bool told;
  } steps[] = {
      {0, L"A", true}, {0.4, L"A", false}, {0.4, L"A", false}, {1.6, L"A", true},
      {0.1, L"B", true}, {1.4, L"B", false}, {1.6, L"B", true},
  };
  size_t before = 0;
  int at = 0;
  for (const auto& s : steps) {
    now += s.after * kSecond;
    manager->OnMetaInfoPosted(Record(s.title, L"X"), 0);
    // A told record adds several lines, so only growth is checked, not the count.
    EXPECT_EQ(heard.lines.size() > before, s.told) << "step " << at;
    before = heard.lines.size();
    ++at;
  }
  manager->RemoveListener(&heard);
}

TEST_F(WebradioInformationManagerTest, ItListensToThePlayerExactlyWhileItHasListeners) {
  Heard one, two;
  EXPECT_FALSE(manager->IsRegisteredWithPlayer());
  manager->AddListener(&one);
  // Adding the same listener twice counts once: the single removal below is enough, or the player
  // registration would outlast the removal of the second listener.
  manager->AddListener(&one);
  manager->AddListener(&two);
  EXPECT_TRUE(manager->IsRegisteredWithPlayer());
  manager->RemoveListener(&one);
  EXPECT_TRUE(manager->IsRegisteredWithPlayer());
  manager->RemoveListener(&two);
  EXPECT_FALSE(manager->IsRegisteredWithPlayer());
  // Only the first listener's arrival and the last one's departure reach the player.
  EXPECT_EQ(g_registrations, (std::vector<bool>{true, false}));
  // Without a player nothing is registered; the next listener tries again.
  g_playerThere = false;
  manager->AddListener(&one);
  // The listener stays added although the registration failed; it hears the deck events below.
  EXPECT_FALSE(manager->IsRegisteredWithPlayer());
  g_playerThere = true;
  manager->AddListener(&two);
  EXPECT_TRUE(manager->IsRegisteredWithPlayer());
  // The deck events pass through to every listener.
  manager->OnDeckStarted(1);
  manager->OnDeckPauseToggled(0);
  manager->OnDeckStopped(1);
  EXPECT_EQ(two.lines, (std::vector<std::string>{"started 1", "paused 0", "stopped 1"}));
  EXPECT_EQ(one.lines, two.lines);
  // Both listeners are still added here, so the last false comes from the manager's destruction.
  // The refused attempt left no entry.
  manager.reset();
  EXPECT_EQ(g_registrations, (std::vector<bool>{true, false, true, false})) << "the manager leaves the player";
}

// A decoder's post from another thread reaches the listeners only when the
// GUI thread runs it; without a GUI thread the post fails.
TEST_F(WebradioInformationManagerTest, APostIsToldOnTheGuiThread) {
  Heard heard;
  manager->AddListener(&heard);
  // No call manager is set yet. The title must not turn up in the list at the end either.
  EXPECT_FALSE(manager->Post(std::unique_ptr<CWebRadioMetaInfo>(Record(L"Lost", L""))));
  QueueManager calls;
  // The call manager lives on the stack; the test takes a reference of its own and does not give
  // it back.
  calls.AddRef();
  SetGuiCallManager(&calls);
  bool posted = false;
  std::thread stream([&] {
    posted = manager->Post(std::unique_ptr<CWebRadioMetaInfo>(Record(L"Eins", L"")));
    now += 5 * kSecond;
    // Post stands before the && so that the second record is posted even if the first failed;
    // posted ends true only if both succeeded.
    posted = manager->Post(std::unique_ptr<CWebRadioMetaInfo>(Record(L"Zwei", L""))) && posted;
  });
  // After the join, posted, now and the heard lines can be read here without a lock.
  stream.join();
  EXPECT_TRUE(posted);
  EXPECT_TRUE(heard.lines.empty()) << "nothing before the GUI thread runs the call";
  calls.RunAll();
  std::vector<std::string> titles;
  for (const std::string& line : heard.lines)
    if (line.rfind("title ", 0) == 0) titles.push_back(line);
  EXPECT_EQ(titles, (std::vector<std::string>{"title http://radio.example/live Eins",
                                              "title http://radio.example/live Zwei"}));
  manager->RemoveListener(&heard);
  // The call manager ends with this test body, before TearDown, so the global pointer must be
  // cleared first.
  SetGuiCallManager(nullptr);
}

}  // namespace
