/*
 * Checks a shared-memory message channel on three levels: the byte layout and block allocator on a
 * plain buffer, communicators inside this process, and communicators in two processes. A receiver
 * claims a slot in the area; a sender writes its program path, the payload and the header fields
 * there, then signals the slot's named event, and the receiver's thread hands the message to a
 * callback. The single message header is the shared state, so a second send has to wait until the
 * first message is taken. The two-process tests start this same program again with a filter for
 * the child test and pass it a mode and a qualifier through the environment. Tests build their
 * object names from a fresh qualifier, which keeps parallel runs apart.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "foundation/Communicator.h"
#include "foundation/detail/IpcArea.h"
#include "platform/win32/base/Errors.h"
#include "platform/win32/kernel/Memory.h"
#include "platform/win32/kernel/Sync.h"
#include "platform/win32/process/Modules.h"
#include "platform/win32/process/Processes.h"
#include "platform/win32/system/Environment.h"

using namespace OvIPC;
using namespace OvIPC::detail;
using OvOSAL::OvPath;
using OvOSAL::OvString;

namespace {

// ------------------------------------------------------------ the area alone

struct AreaBytes {
  // Must stay declared before area: members are initialised in declaration order, and area's
  // initialiser takes bytes.data().
  std::vector<BYTE> bytes = std::vector<BYTE>(kAreaSize, 0);
  CArea area{bytes.data()};
  AreaBytes() { area.Initialise(); }
  // Writes the slot fields directly instead of going through Allocate, so a test can place blocks
  // at offsets the allocator would not choose. The block is filled with the letter 'a' + slot,
  // which lets a test see afterwards whose bytes ended up where. The offset counts from
  // kDataStart, not from the start of the area.
  void HoldSlot(int slot, LONG offset, LONG size, DWORD pid = 4242) {
    area.SetSlot(slot, kSlotAppId, 1);
    area.SetSlot(slot, kSlotProcessId, static_cast<LONG>(pid));
    area.SetSlot(slot, kSlotPathOffset, offset);
    area.SetSlot(slot, kSlotPathSize, size);
    std::memset(bytes.data() + kDataStart + offset, 'a' + slot, static_cast<size_t>(size));
  }
};

// Spells the offsets as plain numbers on purpose: programs sharing the area must agree on these
// bytes, so a changed constant has to fail here.
TEST(CommunicatorArea, NewAreaLayout) {
  AreaBytes a;
  const BYTE* p = a.bytes.data();
  auto at = [p](int offset) { return std::vector<BYTE>(p + offset, p + offset + 4); };
  EXPECT_EQ(at(0), (std::vector<BYTE>{0xA4, 0x01, 0, 0}));  // 420, little-endian
  // Slot i starts at 4 + 24 * i. The last one, i = 15, starts at 364 and ends at 388, where the
  // message header begins.
  for (int i = 0; i < 16; ++i) {
    EXPECT_EQ(at(4 + 24 * i), (std::vector<BYTE>{0, 0, 0, 0})) << i;             // free
    EXPECT_EQ(at(4 + 24 * i + 16), (std::vector<BYTE>{0xFF, 0xFF, 0xFF, 0xFF})) << i;  // no path
  }
  EXPECT_EQ(at(388), (std::vector<BYTE>{0xFF, 0xFF, 0xFF, 0xFF}));  // no message
  EXPECT_EQ(at(400), (std::vector<BYTE>{0xFF, 0xFF, 0xFF, 0xFF}));
  EXPECT_EQ(at(408), (std::vector<BYTE>{0xFF, 0xFF, 0xFF, 0xFF}));
  EXPECT_EQ(at(404), (std::vector<BYTE>{0, 0, 0, 0}));
  EXPECT_EQ(at(416), (std::vector<BYTE>{0, 0, 0, 0}));
  // The data follows the 420 header bytes: 420 + 1048156 = 1048576, which is 1 MiB in all.
  EXPECT_EQ(kDataSize, 1048156);
}

TEST(CommunicatorArea, TextBlocksAreUtf16lePaddedToFour) {
  EXPECT_EQ(EncodeTextBlock(L"C:\\a\\b.exe").size(), 24u);  // 10 characters: 22 bytes, padded to 24
  // Even an empty text has its terminator: 2 bytes, padded to 4. A block size of 0 therefore does
  // not come from encoding a text.
  EXPECT_EQ(EncodeTextBlock(L"").size(), 4u);
  EXPECT_EQ(EncodeTextBlock(L"ab").size(), 8u);  // 6 bytes -> 8
  // One UTF-16 unit for the first character, a surrogate pair (D83D DE00) for the second and the
  // terminator give 4 units, 8 bytes, so no padding is added.
  const std::string bytes = EncodeTextBlock(L"\u00e4\U0001F600");
  const unsigned char expected[] = {0xE4, 0, 0x3D, 0xD8, 0x00, 0xDE, 0, 0};
  ASSERT_EQ(bytes.size(), sizeof expected);
  EXPECT_EQ(std::memcmp(bytes.data(), expected, sizeof expected), 0);
  EXPECT_EQ(DecodeTextBlock(reinterpret_cast<const BYTE*>(bytes.data()), 8), L"\u00e4\U0001F600");
  // No terminator inside the block: the text ends with the block.
  const BYTE unterminated[] = {'x', 0, 'y', 0};
  EXPECT_EQ(DecodeTextBlock(unterminated, 4), L"xy");
  // With an odd length of 3 the half unit at the end is dropped rather than read beyond the block.
  EXPECT_EQ(DecodeTextBlock(unterminated, 3), L"x");
}

// The allocator derives free space from the blocks that slots and a waiting message own; there is
// no separate free list. It returns the lowest offset where the request fits. In the fifth case
// the gap from 8 to 20 holds exactly 12 bytes, so 8 is returned; in the sixth the gap from 8 to 12
// holds 4, so the search goes on to 20.
TEST(CommunicatorArea, AllocatesFirstFitBetweenBlocks) {
  struct Case {
    std::vector<std::pair<LONG, LONG>> blocks;  // offset, size of slots 0..
    LONG request;
    // Offset from the start of the data, or -1 when no gap is large enough.
    LONG expected;
  } cases[] = {
      {{}, 24, 0},
      {{{0, 24}}, 8, 24},
      {{{16, 24}}, 16, 0},                   // room before the first block
      {{{16, 24}}, 20, 40},                  // not before it: after it
      {{{0, 8}, {20, 8}, {40, 8}}, 12, 8},   // the first gap that fits
      {{{0, 8}, {12, 8}, {40, 8}}, 12, 20},  // the first gap is too small
      {{{0, 8}, {kDataSize - 8, 8}}, kDataSize - 16, 8},
      {{{0, kDataSize}}, 4, -1},
  };
  // A new area for each case, since held slots would otherwise carry over into the next one.
  for (const Case& c : cases) {
    AreaBytes a;
    for (size_t i = 0; i < c.blocks.size(); ++i) a.HoldSlot(static_cast<int>(i), c.blocks[i].first, c.blocks[i].second);
    EXPECT_EQ(a.area.Allocate(c.request), c.expected) << c.request;
  }
}

// A message owns two blocks, its path and its payload, and both must be kept from being
// overwritten while it waits.
TEST(CommunicatorArea, CountsTheWaitingMessagesBlocks) {
  AreaBytes a;
  a.area.Set(kOffPathOffset, 0);
  a.area.Set(kOffPathSize, 24);
  a.area.Set(kOffPayloadOffset, 24);
  a.area.Set(kOffPayloadSize, 8);
  EXPECT_EQ(a.area.Allocate(4), 0);  // no message waiting: its fields do not count
  // Any kind other than -1 makes the header count here. The path takes 0 to 24 and the payload 24
  // to 32, so the next free offset is 32.
  a.area.Set(kOffKind, 2);
  EXPECT_EQ(a.area.Allocate(4), 32);
}

TEST(CommunicatorArea, CompactsOnceWhenFreeSpaceLiesOnlyBetweenBlocks) {
  AreaBytes a;
  // Three blocks leaving 1000-byte gaps and no room at the end.
  const LONG big = (kDataSize - 4000) / 2;
  a.HoldSlot(3, 1000, big);
  a.HoldSlot(7, 2000 + big, big);
  a.area.Set(kOffKind, 5);
  a.area.Set(kOffPathOffset, 3000 + 2 * big);
  a.area.Set(kOffPathSize, kDataSize - (3000 + 2 * big));
  std::memset(a.bytes.data() + kDataStart + 3000 + 2 * big, 'P', static_cast<size_t>(kDataSize - (3000 + 2 * big)));
  // No single gap fits, so the allocator has to move the blocks together first. That changes
  // offsets stored in slots and header: an offset read before a call to Allocate may be stale
  // after it.
  const LONG got = a.area.Allocate(2000);
  // After compaction: back to back from 0, old order, owners updated.
  EXPECT_EQ(a.area.GetSlot(3, kSlotPathOffset), 0);
  EXPECT_EQ(a.area.GetSlot(7, kSlotPathOffset), big);
  EXPECT_EQ(a.area.Get(kOffPathOffset), 2 * big);
  const LONG end = 2 * big + a.area.Get(kOffPathSize);
  EXPECT_EQ(got, end);
  // The first and last byte of each moved block are compared, which would show a copy that
  // overwrote its own source or a neighbour.
  EXPECT_EQ(a.bytes[kDataStart + 0], 'a' + 3);
  EXPECT_EQ(a.bytes[kDataStart + big - 1], 'a' + 3);
  EXPECT_EQ(a.bytes[kDataStart + big], 'a' + 7);
  EXPECT_EQ(a.bytes[kDataStart + 2 * big - 1], 'a' + 7);
  EXPECT_EQ(a.bytes[kDataStart + 2 * big], 'P');
  EXPECT_EQ(a.bytes[kDataStart + end - 1], 'P');
  // More than all free space together: no room even after compacting.
  EXPECT_EQ(a.area.Allocate(3004), -1);
}

// Offsets and sizes come from memory that other processes write, so they are checked before they
// are used as pointers. The last case is the subtle one: 0x7FFFFFF0 + 0x20 exceeds a signed 32-bit
// value, so a plain comparison of the sum with the data size could wrap to a negative number and
// pass.
TEST(CommunicatorArea, FieldsPointingOutsideTheAreaAreDropped) {
  struct Case {
    LONG offset, size;
  } broken[] = {{kDataSize, 4}, {-8, 4}, {100, -4}, {kDataSize - 4, 8}, {0x7FFFFFF0, 0x20}};
  for (const Case& c : broken) {
    AreaBytes a;
    a.area.SetSlot(2, kSlotAppId, 1);
    a.area.SetSlot(2, kSlotProcessId, 1);
    a.area.SetSlot(2, kSlotPathOffset, c.offset);
    a.area.SetSlot(2, kSlotPathSize, c.size);
    EXPECT_EQ(a.area.Block(c.offset, c.size), nullptr) << c.offset;
    // The broken block takes no space away: the area counts as empty and the first offset is
    // handed out.
    EXPECT_EQ(a.area.Allocate(16), 0) << c.offset;
    a.area.Compact();  // never moves a broken block
    // The bad offset has been reset to "no path", so later calls do not meet it again.
    EXPECT_EQ(a.area.GetSlot(2, kSlotPathOffset), -1) << c.offset;
  }
}

// The predicate tells whether a process still runs, and the return value is the number of slots
// freed. A waiting message is dropped together with the last held slot, because the header would
// otherwise stay occupied and block later senders.
TEST(CommunicatorArea, ReclaimsSlotsOfEndedProcesses) {
  AreaBytes a;
  a.HoldSlot(0, 0, 8, 100);
  a.HoldSlot(1, 8, 8, 200);
  a.area.Set(kOffKind, 3);
  // Process 100 counts as ended, so slot 0 is freed, while slot 1 of process 200 stays.
  EXPECT_EQ(a.area.ReclaimDeadSlots([](DWORD pid) { return pid == 200; }), 1);
  EXPECT_EQ(a.area.GetSlot(0, kSlotAppId), 0);
  EXPECT_EQ(a.area.GetSlot(0, kSlotPathOffset), -1);
  EXPECT_EQ(a.area.GetSlot(1, kSlotAppId), 1);
  EXPECT_TRUE(a.area.IsMessageWaiting());  // a receiver is left to take it
  EXPECT_EQ(a.area.ReclaimDeadSlots([](DWORD) { return false; }), 1);
  EXPECT_FALSE(a.area.IsMessageWaiting());  // nobody can ever take it now
}

// ------------------------------------------------------------ communicators

std::wstring UniqueQualifier() {
  // The process id separates test programs running side by side, the counter separates tests
  // within one program. Kernel object names are shared between processes, so a reused qualifier
  // would join two tests to one area.
  static std::atomic<int> counter{0};
  return L"t" + std::to_wstring(GetCurrentProcessId()) + L"_" + std::to_wstring(++counter);
}

class TestCommunicator : public CCommunicator {
 public:
  explicit TestCommunicator(const std::wstring& qualifier) : CCommunicator(qualifier.c_str()) {}
  // This value shows up in the application id field of a claimed slot, where 0 stands for a free
  // slot.
  ULONG GetApplicationId() override { return 1; }
  // Lets a test shorten or fix the pause between send attempts so that it can measure them.
  void SetRetryDelay(DWORD ms) { m_dwRetryDelay = ms; }
};

// Collects messages; optionally declines them.
class Collector : public ICallback {
 public:
  // The event resets itself after one wake-up, and several messages may set it just once. Nothing
  // is lost by that, since Wait looks at the list before it blocks again.
  explicit Collector(bool take = true) : m_take(take), m_arrived(CreateEventW(nullptr, FALSE, FALSE, nullptr)) {}
  ~Collector() override {
    // Gives back the references taken in OnMessage. Tests declare the collector before the
    // communicator that calls it from its receive thread, so it is destroyed after that
    // communicator.
    for (IMsg* m : m_messages) m->Release();
    CloseHandle(m_arrived);
  }
  // Runs on the receive thread, hence the lock. The message is kept beyond the callback, which
  // needs a reference of its own. Returning false leaves the message with the communicator, which
  // queues it for DeliverPending.
  bool OnMessage(IMsg* message) override {
    {
      std::lock_guard<std::mutex> lock(m_lock);
      message->AddRef();
      m_messages.push_back(message);
    }
    // Signalled after the message is in the list; the other way round a waiter could wake, find
    // nothing and block again.
    SetEvent(m_arrived);
    return m_take;
  }
  // The n-th message, waiting up to 20 s for it.
  IMsg* Wait(size_t n) {
    for (;;) {
      {
        std::lock_guard<std::mutex> lock(m_lock);
        if (m_messages.size() > n) return m_messages[n];
      }
      if (WaitForSingleObject(m_arrived, 20000) != WAIT_OBJECT_0) return nullptr;
    }
  }
  size_t Count() {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_messages.size();
  }

 private:
  bool m_take;
  HANDLE m_arrived;
  std::mutex m_lock;
  std::vector<IMsg*> m_messages;
};

// The test's own view of a communicator's area.
struct AreaView {
  HANDLE mapping = nullptr;
  BYTE* view = nullptr;
  // Opens the mapping but does not create it, so a communicator with the same qualifier must
  // already exist; otherwise view stays null. The %s pairs are literal characters of the object
  // name, since no formatting is applied.
  explicit AreaView(const std::wstring& qualifier) {
    mapping = OpenFileMappingW(FILE_MAP_ALL_ACCESS, FALSE, (L"ORVEL_INFO_AREA2_%s_%s_" + qualifier).c_str());
    if (mapping) view = static_cast<BYTE*>(MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, kAreaSize));
  }
  ~AreaView() {
    if (view) UnmapViewOfFile(view);
    if (mapping) CloseHandle(mapping);
  }
  // Works on the live shared bytes, not on a copy, so a value read twice can differ when another
  // thread or process writes. It must not be used after the AreaView has been unmapped.
  CArea area() { return CArea(view); }
};

std::wstring Text(const OvString& s) { return static_cast<const wchar_t*>(s); }

std::wstring OwnProgram() {
  wchar_t buffer[32768];
  GetModuleFileNameW(nullptr, buffer, 32768);
  return buffer;
}

TEST(Communicator, ClaimedSlotHasTheDocumentedBytes) {
  const std::wstring q = UniqueQualifier();
  Collector collector;
  TestCommunicator receiver(q);
  ASSERT_TRUE(receiver.IsReady());
  int slot = -1;
  // Slot numbers are handed out from the lowest free one, and in a new area that is 0.
  ASSERT_EQ(receiver.StartReceiving(&collector, &slot), 0);
  EXPECT_EQ(slot, 0);
  AreaView v(q);
  ASSERT_NE(v.view, nullptr);
  CArea area = v.area();
  const std::string path = EncodeTextBlock(OwnProgram().c_str());
  EXPECT_EQ(area.Get(0), 420);
  EXPECT_EQ(area.GetSlot(0, kSlotAppId), 1);
  EXPECT_EQ(area.GetSlot(0, kSlotProcessId), static_cast<LONG>(GetCurrentProcessId()));
  EXPECT_EQ(area.GetSlot(0, kSlotPathOffset), 0);
  EXPECT_EQ(area.GetSlot(0, kSlotPathSize), static_cast<LONG>(path.size()));
  // The path block is the first allocation, so it starts at data offset 0, byte 420 of the area.
  EXPECT_EQ(std::memcmp(v.view + 420, path.data(), path.size()), 0);
  EXPECT_EQ(area.GetSlot(1, kSlotAppId), 0);
  // Stopping must clear the application id and the path offset; otherwise the slot and its block
  // would stay taken.
  EXPECT_TRUE(receiver.StopReceiving());
  EXPECT_EQ(area.GetSlot(0, kSlotAppId), 0);
  EXPECT_EQ(area.GetSlot(0, kSlotPathOffset), -1);
}

TEST(Communicator, SentWordsLieInTheHeaderUntilTaken) {
  const std::wstring q = UniqueQualifier();
  TestCommunicator sender(q);
  ASSERT_TRUE(sender.IsReady());
  AreaView v(q);
  ASSERT_NE(v.view, nullptr);
  CArea area = v.area();
  // A receiver of our own making that does not take the message: slot 4
  // with a path block, and its event.
  area.SetSlot(4, kSlotAppId, 9);
  area.SetSlot(4, kSlotProcessId, static_cast<LONG>(GetCurrentProcessId()));
  area.SetSlot(4, kSlotPathOffset, 0);
  area.SetSlot(4, kSlotPathSize, 8);
  // Created before the send, because the sender signals the receiver through this name. The name
  // carries the slot number and the qualifier.
  HANDLE event = CreateEventW(nullptr, FALSE, FALSE, (L"INFO_PL_EVENT2_4_" + q).c_str());
  ASSERT_NE(event, nullptr);
  ASSERT_EQ(sender.SendWords(4, 7, 0x1234, 0xABCD), 0);
  // A timeout of 0 demands that the event is already set when SendWords returns. The wait also
  // resets it.
  EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_OBJECT_0);
  const std::string path = EncodeTextBlock(OwnProgram().c_str());
  const LONG pathSize = static_cast<LONG>(path.size());
  EXPECT_EQ(area.Get(388), 7);
  EXPECT_EQ(area.Get(400), 8);  // after the slot's block
  EXPECT_EQ(area.Get(404), pathSize);
  EXPECT_EQ(std::memcmp(v.view + 420 + 8, path.data(), path.size()), 0);
  // The slot's block takes 0 to 8, the sender's path follows at 8 and the payload directly after
  // it. Two 16-bit words make 4 bytes, stored as payload type 2.
  EXPECT_EQ(area.Get(408), 8 + pathSize);
  EXPECT_EQ(area.Get(412), 4);
  EXPECT_EQ(area.Get(416), 2);
  const BYTE words[] = {0x34, 0x12, 0xCD, 0xAB};
  EXPECT_EQ(std::memcmp(v.view + 420 + 8 + pathSize, words, 4), 0);

  // The header stays occupied: a second send tries 4 times and gives up.
  sender.SetRetryDelay(100);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(sender.SendCommand(4, 8), 4);
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(300));
  // The failed send must leave the waiting message untouched.
  EXPECT_EQ(area.Get(388), 7);
  // Sending to a free slot fails rather than leaving a message nobody takes.
  EXPECT_EQ(sender.SendCommand(5, 8), 1);
  // Slots run from 0 to 15, so 16 is rejected with the same code as a free slot.
  EXPECT_EQ(sender.SendCommand(16, 8), 1);
  area.FreeSlot(4);
  CloseHandle(event);
}

TEST(Communicator, PeerInTheSameProcessReceivesText) {
  const std::wstring q = UniqueQualifier();
  Collector collector;
  // Being the second instance depends on whether the area already existed, not on the process, so
  // two objects in one process can play both parts.
  TestCommunicator first(q), second(q);
  EXPECT_FALSE(first.IsSecondInstance());
  EXPECT_TRUE(second.IsSecondInstance());
  int slot = -1;
  ASSERT_EQ(first.StartReceiving(&collector, &slot), 0);
  EXPECT_EQ(first.FindPeer(-1), -1);  // its own slot is skipped
  // The search starts after the slot given and skips the caller's own. -1 starts at slot 0, and
  // passing the last result continues the search. Nothing follows 15, while an index out of range
  // such as 99 starts over from the beginning.
  const int peer = second.FindPeer(-1);
  EXPECT_EQ(peer, slot);
  EXPECT_EQ(second.FindPeer(peer), -1);
  EXPECT_EQ(second.FindPeer(15), -1);
  EXPECT_EQ(second.FindPeer(99), peer);

  OvPath path;
  DWORD high = 1, low = 1, pid = 0;
  ASSERT_TRUE(second.ReadSlot(peer, path, high, low, pid));
  EXPECT_EQ(pid, GetCurrentProcessId());
  EXPECT_TRUE(path == OvPath(OwnProgram().c_str()));
  // The next slot is free, so there is nothing to read and the call fails.
  EXPECT_FALSE(second.ReadSlot(peer + 1, path, high, low, pid));

  ASSERT_EQ(second.SendText(peer, 3, OvString(L"Z:\\music\\B\u00e4r.mp3")), 0);
  IMsg* message = collector.Wait(0);
  ASSERT_NE(message, nullptr);
  EXPECT_EQ(message->GetKind(), 3);
  EXPECT_EQ(message->GetPayloadType(), 1);
  OvString text;
  message->GetText(text);
  EXPECT_EQ(Text(text), L"Z:\\music\\B\u00e4r.mp3");
  EXPECT_TRUE(message->GetSenderPath() == second.GetOwnPath());
  void* object = &text;
  // Even IID_IUnknown is refused, so holders manage a message through AddRef and Release alone.
  EXPECT_EQ(message->QueryInterface(IID_IUnknown, &object), E_FAIL);

  ASSERT_EQ(second.SendWords(peer, 2, 640, 480), 0);
  IMsg* words = collector.Wait(1);
  ASSERT_NE(words, nullptr);
  WORD a = 0, b = 0;
  words->GetWords(a, b);
  EXPECT_EQ(a, 640);
  EXPECT_EQ(b, 480);
  // text still holds the path from the first message, so this also checks that GetText empties its
  // output when there is no text.
  words->GetText(text);
  EXPECT_TRUE(text.IsEmpty());  // payload type 2 has no text
  ASSERT_EQ(second.SendCommand(peer, 9), 0);
  ASSERT_NE(collector.Wait(2), nullptr);
  EXPECT_EQ(collector.Wait(2)->GetPayloadType(), 0);
}

TEST(Communicator, DeclinedMessagesWaitForDelivery) {
  const std::wstring q = UniqueQualifier();
  Collector declining(false);
  TestCommunicator receiver(q), sender(q);
  int slot = -1;
  ASSERT_EQ(receiver.StartReceiving(&declining, &slot), 0);
  EXPECT_FALSE(receiver.HasPending());
  ASSERT_EQ(sender.SendCommand(slot, 11), 0);
  // Waiting here before sending the next one fixes the order in which 11 and 12 arrive.
  ASSERT_NE(declining.Wait(0), nullptr);
  ASSERT_EQ(sender.SendCommand(slot, 12), 0);
  ASSERT_NE(declining.Wait(1), nullptr);
  // The receive thread queues each after its callback returned.
  for (int i = 0; i < 2000 && !receiver.HasPending(); ++i) Sleep(10);
  // True as soon as one message is queued; the second may still be on its way, which is why the
  // loop below delivers repeatedly.
  EXPECT_TRUE(receiver.HasPending());
  Collector later;
  for (int i = 0; i < 2000 && later.Count() < 2; ++i) {
    // Offers the queued messages to a callback on the calling thread. One that is accepted leaves
    // the queue; the order of arrival is kept, as the kinds 11 and 12 show.
    receiver.DeliverPending(&later);
    if (later.Count() < 2) Sleep(10);
  }
  EXPECT_FALSE(receiver.HasPending());
  ASSERT_EQ(later.Count(), 2u);
  EXPECT_EQ(later.Wait(0)->GetKind(), 11);
  EXPECT_EQ(later.Wait(1)->GetKind(), 12);
}

TEST(Communicator, TextLargerThanTheAreaFindsNoRoom) {
  const std::wstring q = UniqueQualifier();
  Collector collector;
  TestCommunicator receiver(q), sender(q);
  int slot = -1;
  ASSERT_EQ(receiver.StartReceiving(&collector, &slot), 0);
  // 600000 units and a terminator need 1200002 bytes, more than the 1048156 the data part holds
  // even when empty. Moving blocks cannot help.
  const std::wstring huge(600000, L'x');  // 1.2 MB as UTF-16
  EXPECT_EQ(sender.SendText(slot, 1, OvString(huge.c_str())), 3);
  AreaView v(q);
  // The path was already placed when the payload failed to fit. Without resetting the kind, the
  // header would look occupied and later sends would run out of attempts.
  EXPECT_EQ(v.area().Get(kOffKind), -1);  // the half-written message is gone
  // The header is usable at once.
  ASSERT_EQ(sender.SendText(slot, 2, OvString(L"small")), 0);
  ASSERT_NE(collector.Wait(0), nullptr);
  EXPECT_EQ(collector.Wait(0)->GetKind(), 2);
}

TEST(Communicator, ForeignAreaLeavesItNotReady) {
  struct Case {
    DWORD size;
    LONG dataStart;
  } cases[] = {{4096, 420}, {kAreaSize, 999}};  // too small; another layout
  for (const Case& c : cases) {
    const std::wstring q = UniqueQualifier();
    // Made before the communicator, which then gets this existing object instead of a new one and
    // has to check its size and layout before using it.
    HANDLE mapping = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, c.size,
                                        (L"ORVEL_INFO_AREA2_%s_%s_" + q).c_str());
    ASSERT_NE(mapping, nullptr);
    BYTE* view = static_cast<BYTE*>(MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, 0));
    ASSERT_NE(view, nullptr);
    CArea(view).Set(kOffDataStart, c.dataStart);
    {
      // The inner scope ends the communicator before the bytes are checked, so its destructor is
      // covered as well.
      Collector collector;
      TestCommunicator c2(q);
      EXPECT_FALSE(c2.IsReady()) << c.size;
      // A communicator that is not ready answers calls with an error value instead of touching the
      // area. The slot pointer may be null.
      EXPECT_EQ(c2.StartReceiving(&collector, nullptr), 1);
      EXPECT_EQ(c2.FindPeer(-1), -1);
      EXPECT_EQ(c2.SendText(0, 1, OvString(L"x")), 1);
      EXPECT_EQ(c2.SendCommand(0, 1), 1);
      EXPECT_FALSE(c2.StopReceiving());
      OvPath path;
      DWORD high, low, pid;
      EXPECT_FALSE(c2.ReadSlot(0, path, high, low, pid));
    }
    EXPECT_EQ(CArea(view).Get(kOffDataStart), c.dataStart);  // nothing was written
    UnmapViewOfFile(view);
    CloseHandle(mapping);
  }
}

TEST(Communicator, AllSixteenSlotsHeldGivesFive) {
  const std::wstring q = UniqueQualifier();
  Collector collector;
  std::vector<std::unique_ptr<TestCommunicator>> receivers;
  for (int i = 0; i < 16; ++i) {
    receivers.push_back(std::make_unique<TestCommunicator>(q));
    int slot = -1;
    // Receivers in the same process take separate slots; the limit is per area, not per process.
    ASSERT_EQ(receivers.back()->StartReceiving(&collector, &slot), 0);
    EXPECT_EQ(slot, i);
  }
  TestCommunicator extra(q);
  EXPECT_EQ(extra.StartReceiving(&collector, nullptr), 5);
  // The area is still full here, yet the answer is 1 and not 5: a missing callback is reported
  // before a slot is looked for.
  EXPECT_EQ(extra.StartReceiving(nullptr, nullptr), 1);
  receivers[3].reset();  // its destructor frees slot 3
  int slot = -1;
  EXPECT_EQ(extra.StartReceiving(&collector, &slot), 0);
  EXPECT_EQ(slot, 3);
}

TEST(Communicator, BrokenHeaderFieldsAreNotFollowed) {
  const std::wstring q = UniqueQualifier();
  Collector collector;
  TestCommunicator receiver(q);
  int slot = -1;
  ASSERT_EQ(receiver.StartReceiving(&collector, &slot), 0);
  AreaView v(q);
  CArea area = v.area();
  {
    // Written behind the race mutex's back would be a fault of ours; the
    // test takes it as a well-behaved writer does.
    HANDLE race = OpenMutexW(SYNCHRONIZE, FALSE, (L"IPC_RACE_MTX2{425B6AFE-F4B0-4184-BC6E-1C3057EF7263}_" + q).c_str());
    ASSERT_NE(race, nullptr);
    ASSERT_EQ(WaitForSingleObject(race, 20000), WAIT_OBJECT_0);
    area.Set(kOffKind, 6);
    // Both blocks are out of range in different ways: 0x7FFFFFF0 + 64 overflows a signed 32-bit
    // sum, and kDataSize - 2 with 16 bytes ends 14 bytes past the data.
    area.Set(kOffPathOffset, 0x7FFFFFF0);
    area.Set(kOffPathSize, 64);
    area.Set(kOffPayloadOffset, kDataSize - 2);
    area.Set(kOffPayloadSize, 16);
    area.Set(kOffPayloadType, 1);
    ReleaseMutex(race);
    CloseHandle(race);
  }
  HANDLE event = OpenEventW(EVENT_MODIFY_STATE, FALSE, (L"INFO_PL_EVENT2_" + std::to_wstring(slot) + L"_" + q).c_str());
  ASSERT_NE(event, nullptr);
  // Set after the fields are complete and the mutex is released, in the order a sender uses; the
  // receive thread wakes up and reads the header.
  SetEvent(event);
  CloseHandle(event);
  IMsg* message = collector.Wait(0);
  ASSERT_NE(message, nullptr);
  // A message with broken blocks is still delivered, with an empty path and payload, so the
  // receiver learns its kind.
  EXPECT_EQ(message->GetKind(), 6);
  EXPECT_TRUE(message->GetSenderPath().IsEmpty());
  EXPECT_EQ(message->GetPayloadSize(), 0);
  OvString text;
  message->GetText(text);
  EXPECT_TRUE(text.IsEmpty());
  // Leaving the kind set would keep the header occupied for later senders.
  EXPECT_EQ(area.Get(kOffKind), -1);  // the header was freed
}

// ------------------------------------------------------------ two processes

// Starts this test program again running only the child test, with the
// mode and the qualifier in its environment.
HANDLE StartChild(const std::wstring& mode, const std::wstring& qualifier, const std::wstring& text = L"") {
  // This process's environment with the child's three variables in front.
  std::wstring block = L"SONVERA_IPC_CHILD=" + mode + L'\0' + L"SONVERA_IPC_QUALIFIER=" + qualifier + L'\0' +
                       L"SONVERA_IPC_TEXT=" + text + L'\0';
  // An environment block is a run of null-terminated entries closed by an empty one. Older
  // SONVERA_IPC_ entries are left out so that the names set in front do not occur twice. The rest
  // is passed on, as the child needs it to start.
  if (LPWCH own = GetEnvironmentStringsW()) {
    for (const wchar_t* entry = own; *entry; entry += std::wcslen(entry) + 1)
      if (std::wcsncmp(entry, L"SONVERA_IPC_", 12) != 0) block.append(entry, std::wcslen(entry) + 1);
    FreeEnvironmentStringsW(own);
  }
  // The extra null is the empty entry that ends the block.
  block.push_back(L'\0');
  // Kept in a string of its own because CreateProcessW may write to the command line buffer. The
  // quotes keep a path with spaces together.
  std::wstring command = L"\"" + OwnProgram() + L"\" --gtest_filter=CommunicatorChild.Run";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info{};
  if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, CREATE_UNICODE_ENVIRONMENT, block.data(),
                      nullptr, &startup, &info))
    return nullptr;
  // The thread handle is not needed. The process handle goes to the caller, who must close it;
  // null means the start failed.
  CloseHandle(info.hThread);
  return info.hProcess;
}

DWORD WaitForExit(HANDLE process) {
  if (WaitForSingleObject(process, 40000) != WAIT_OBJECT_0) {
    // A child that hangs is ended with 99, so a test expecting 0 fails instead of blocking. The
    // second wait lets the exit code settle before it is read.
    TerminateProcess(process, 99);
    WaitForSingleObject(process, 5000);
  }
  DWORD code = 0;
  GetExitCodeProcess(process, &code);
  return code;
}

std::wstring Env(const wchar_t* name) {
  wchar_t buffer[1024];
  const DWORD length = GetEnvironmentVariableW(name, buffer, 1024);
  // Length 0 means missing or empty. A value of 1024 or more is the size that would have been
  // needed, with the buffer not usable. Both give an empty string.
  return length > 0 && length < 1024 ? std::wstring(buffer, length) : std::wstring();
}

TEST(Communicator, SecondProcessHandsItsRequestOverAndEnds) {
  const std::wstring q = UniqueQualifier();
  Collector collector;
  TestCommunicator first(q);
  ASSERT_TRUE(first.IsReady());
  int slot = -1;
  ASSERT_EQ(first.StartReceiving(&collector, &slot), 0);
  HANDLE child = StartChild(L"send", q, L"/play Titel 7");
  ASSERT_NE(child, nullptr);
  // The child ends with 0 only after its send succeeded.
  EXPECT_EQ(WaitForExit(child), 0u);
  CloseHandle(child);
  IMsg* message = collector.Wait(0);
  ASSERT_NE(message, nullptr);
  // The kind the child passes to SendText in its "send" mode.
  EXPECT_EQ(message->GetKind(), 4);
  EXPECT_EQ(message->GetPayloadType(), 1);
  OvString text;
  message->GetText(text);
  EXPECT_EQ(Text(text), L"/play Titel 7");
  // Parent and child run the same program file, so their paths are equal.
  EXPECT_TRUE(message->GetSenderPath() == first.GetOwnPath());
}

TEST(Communicator, SlotOfAnEndedProcessIsReclaimed) {
  const std::wstring q = UniqueQualifier();
  // A manual-reset event stays set, so it does not matter whether the child signals before or
  // after this process starts to wait. It is created before the child, which just opens it.
  HANDLE ready = CreateEventW(nullptr, TRUE, FALSE, (L"ready_" + q).c_str());
  ASSERT_NE(ready, nullptr);
  HANDLE child = StartChild(L"hold", q);
  ASSERT_NE(child, nullptr);
  ASSERT_EQ(WaitForSingleObject(ready, 30000), WAIT_OBJECT_0);
  TestCommunicator self(q);
  const int peer = self.FindPeer(-1);
  ASSERT_GE(peer, 0);
  OvPath path;
  DWORD high = 0, low = 0, pid = 0;
  ASSERT_TRUE(self.ReadSlot(peer, path, high, low, pid));
  EXPECT_EQ(pid, GetProcessId(child));
  // The child dies without freeing its slot.
  TerminateProcess(child, 9);
  WaitForSingleObject(child, 20000);
  CloseHandle(child);
  // The search checks whether a slot's process still runs and frees the slot if not, so the read
  // below fails too.
  EXPECT_EQ(self.FindPeer(-1), -1);
  EXPECT_FALSE(self.ReadSlot(peer, path, high, low, pid));
  CloseHandle(ready);
}

// The child side of the tests above; does nothing in a normal run.
TEST(CommunicatorChild, Run) {
  const std::wstring mode = Env(L"SONVERA_IPC_CHILD");
  // A normal run has no mode set and skips here; otherwise this test would run without a parent to
  // talk to.
  if (mode.empty()) GTEST_SKIP() << "child mode of the two-process tests";
  Collector collector;
  TestCommunicator self(Env(L"SONVERA_IPC_QUALIFIER"));
  ASSERT_TRUE(self.IsReady());
  if (mode == L"send") {
    // The parent made its communicator before starting this process, so the area must exist
    // already.
    ASSERT_TRUE(self.IsSecondInstance());
    const int peer = self.FindPeer(-1);
    ASSERT_GE(peer, 0);
    ASSERT_EQ(self.SendText(peer, 4, OvString(Env(L"SONVERA_IPC_TEXT").c_str())), 0);
  } else if (mode == L"hold") {
    ASSERT_EQ(self.StartReceiving(&collector, nullptr), 0);
    HANDLE ready = OpenEventW(EVENT_MODIFY_STATE, FALSE, (L"ready_" + Env(L"SONVERA_IPC_QUALIFIER")).c_str());
    ASSERT_NE(ready, nullptr);
    // Signalled after the slot is claimed, so the parent finds it on its first search.
    SetEvent(ready);
    // The limit also ends this process if the parent goes away without terminating it.
    Sleep(60000);  // until the parent ends it
  }
}

}  // namespace
