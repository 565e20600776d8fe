/*
 * Keeps a stack of message callbacks, each tied to the process that registered it, and one log
 * sink, all behind a single mutex. KitReportMessage hands texts to the newest callback of the
 * calling process, and KitMessageText joins the texts of such a message into one wide string.
 * Callbacks and sink run after the mutex is released, so they may call back into these functions.
 */
#include "disc/KitMessages.h"

#include <unistd.h>

#include <mutex>

namespace {

struct Registration {
  pid_t process = 0;
  KitMsgCallback callback = nullptr;
  std::string programName;
};

std::mutex g_lock;
std::vector<Registration> g_stack;  // newest last
KitLogSink g_log;

constexpr std::size_t kTextBuffer = 2048;

}  // namespace

// A null callback removes the newest entry of this process. The pid matters after a fork: the
// child inherits the parent's entries but neither calls nor removes them.
bool RegisterKitMessageCallback(KitMsgCallback callback, const char* programName) {
  std::lock_guard<std::mutex> hold(g_lock);
  const pid_t self = getpid();
  if (callback != nullptr) {
    if (g_stack.size() >= static_cast<std::size_t>(kKitMaxRegistrations)) return false;
    Registration r;
    r.process = self;
    r.callback = callback;
    r.programName = programName != nullptr ? std::string(programName).substr(0, 63) : std::string();
    g_stack.push_back(r);
    return true;
  }
  for (auto it = g_stack.rbegin(); it != g_stack.rend(); ++it) {
    if (it->process == self) {
      // A reverse iterator's base() lies one element further on, so the iterator is advanced first
      // to make base() point at the matched entry.
      g_stack.erase(std::next(it).base());
      return true;
    }
  }
  return false;
}

int KitMessageRegistrations() {
  std::lock_guard<std::mutex> hold(g_lock);
  return static_cast<int>(g_stack.size());
}

std::string KitMessageProgramName() {
  std::lock_guard<std::mutex> hold(g_lock);
  return g_stack.empty() ? std::string() : g_stack.back().programName;
}

bool KitReportMessage(int kind, const std::vector<std::string>& texts) {
  KitMsgCallback callback = nullptr;
  {
    std::lock_guard<std::mutex> hold(g_lock);
    const pid_t self = getpid();
    for (auto it = g_stack.rbegin(); it != g_stack.rend() && callback == nullptr; ++it)
      if (it->process == self) callback = it->callback;
  }
  if (callback == nullptr) return false;
  // The entries point into texts, so the callback must copy what it wants to keep.
  std::vector<KitMsgText> entries(texts.size());
  for (std::size_t i = 0; i < texts.size(); ++i) entries[i].text = texts[i].c_str();
  MsgStruct message;
  message.kind = kind;
  message.count = static_cast<std::uint32_t>(entries.size());
  message.texts = entries.empty() ? nullptr : entries.data();
  callback(&message);
  return true;
}

// The result has at most 2047 characters. A line feed becomes two, so it fits up to size 2045, any
// other byte up to 2046; the first that does not fit ends the text. Each byte becomes one
// character, without UTF-8 decoding.
std::wstring KitMessageText(const MsgStruct& message) {
  std::wstring out;
  // Room for the text: the buffer less its terminator.
  const std::size_t room = kTextBuffer - 1;
  bool full = false;
  for (std::uint32_t t = 0; t < message.count && message.texts != nullptr && !full; ++t) {
    const char* text = message.texts[t].text;
    if (text == nullptr) continue;
    for (const char* p = text; *p != 0; ++p) {
      const unsigned char byte = static_cast<unsigned char>(*p);
      if (byte == '\r') continue;
      if (byte == '\n') {
        if (out.size() + 3 > room + 1) {
          full = true;
          break;
        }
        out += L"\r\n";
        continue;
      }
      if (out.size() + 2 > room + 1) {
        full = true;
        break;
      }
      out += static_cast<wchar_t>(byte);
    }
  }
  return out;
}

KitLogSink SetKitLogSink(KitLogSink sink) {
  std::lock_guard<std::mutex> hold(g_lock);
  KitLogSink previous = std::move(g_log);
  g_log = std::move(sink);
  return previous;
}

void KitPrintMessage(int severity, const std::wstring& line) {
  KitLogSink sink;
  {
    std::lock_guard<std::mutex> hold(g_lock);
    // Works on a copy, so a call under way may still use the old sink after SetKitLogSink has
    // returned.
    sink = g_log;
  }
  if (sink) sink(severity, line);
}
