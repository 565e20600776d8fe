#pragma once
// The message library of our burning kit: the kit reports notes, warnings
// and errors of its own through a call-back the program registers (the
// newest registration of the process takes them), and the write procedure
// writes its results log through it.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// One text of a kit message.
struct KitMsgText {
  std::uint32_t value = 0;  // not used
  const char* text = nullptr;
};
// A kit message as the kit hands it: kind 0 note, 1 warning, 2 error, 3
// severe error (other kinds are ignored), and its texts.
struct MsgStruct {
  std::int32_t kind = 0;
  std::uint32_t count = 0;
  const KitMsgText* texts = nullptr;
};
using KitMsgCallback = int (*)(const MsgStruct* message);

constexpr int kKitMaxRegistrations = 10;

// Registers the call-back (with the program's name, cut to 63 characters)
// as the newest one; none unregisters the process's newest registration.
// False when ten are registered already, or when there is nothing to
// unregister.
bool RegisterKitMessageCallback(KitMsgCallback callback, const char* programName);
// How many registrations are left, and the newest one's program name.
int KitMessageRegistrations();
std::string KitMessageProgramName();

// The kit's side: hands a message of `kind` with its texts to the newest
// registered call-back; false when none is registered (nothing is shown).
bool KitReportMessage(int kind, const std::vector<std::string>& texts);

// The text a call-back shows for a kit message: every text's bytes as the
// characters of the same codes, a carriage return dropped and a line feed
// written as carriage return and line feed, cut where 2048 wide characters
// (the terminator included) are full.
std::wstring KitMessageText(const MsgStruct& message);

// The results log of a burn: a line with its severity (0 note, 1 warning,
// 2 error). The log goes to the installed sink (the result window while a
// burn runs); without one it is dropped.
using KitLogSink = std::function<void(int severity, const std::wstring& line)>;
KitLogSink SetKitLogSink(KitLogSink sink);
void KitPrintMessage(int severity, const std::wstring& line);
