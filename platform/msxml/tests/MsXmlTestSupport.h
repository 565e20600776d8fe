#pragma once
// Small helpers of the MSXML class tests.

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "platform/msxml/MsXml.h"

#define EXPECT_FAILED(expr) EXPECT_TRUE(FAILED(expr)) << #expr

namespace sonvera::xml::testing {

// A BSTR freed at the end of the full expression or scope.
class Bstr {
 public:
  explicit Bstr(const std::wstring& text) : m_text(SysAllocStringLen(text.data(), static_cast<UINT>(text.size()))) {}
  ~Bstr() { SysFreeString(m_text); }
  Bstr(const Bstr&) = delete;
  Bstr& operator=(const Bstr&) = delete;
  operator BSTR() const { return m_text; }

 private:
  BSTR m_text;
};

// A VT_BSTR variant for calls that take a VARIANT by value; the string is
// freed at the end of the full expression.
struct BstrVariant {
  explicit BstrVariant(const std::wstring& text) {
    VariantInit(&value);
    value.vt = VT_BSTR;
    value.bstrVal = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
  }
  ~BstrVariant() { VariantClear(&value); }
  operator VARIANT() const { return value; }
  VARIANT value;
};

template <class I>
I* Make(const wchar_t* progId, REFIID iid) {
  CLSID clsid;
  if (FAILED(CLSIDFromProgID(progId, &clsid))) return nullptr;
  void* object = nullptr;
  if (FAILED(CoCreateInstance(clsid, nullptr, CLSCTX_ALL, iid, &object))) return nullptr;
  return static_cast<I*>(object);
}

inline IXMLDOMDocument2* MakeDocument(const wchar_t* progId) {
  return Make<IXMLDOMDocument2>(progId, IID_IXMLDOMDocument2);
}

inline std::wstring Text(IXMLDOMNode* node) {
  BSTR text = nullptr;
  if (node == nullptr || FAILED(node->get_text(&text))) return L"<failed>";
  std::wstring out = text ? std::wstring(text, SysStringLen(text)) : std::wstring();
  SysFreeString(text);
  return out;
}

struct ErrorRecord {
  LONG errorCode = 0;
  LONG line = 0;
  LONG linepos = 0;
  std::wstring reason;
  std::wstring srcText;
};

inline ErrorRecord ErrorOf(IXMLDOMDocument* doc) {
  ErrorRecord record;
  IXMLDOMParseError* error = nullptr;
  if (FAILED(doc->get_parseError(&error))) return record;
  error->get_errorCode(&record.errorCode);
  error->get_line(&record.line);
  error->get_linepos(&record.linepos);
  BSTR text = nullptr;
  error->get_reason(&text);
  record.reason = text ? text : L"";
  SysFreeString(text);
  text = nullptr;
  error->get_srcText(&text);
  record.srcText = text ? text : L"";
  SysFreeString(text);
  error->Release();
  return record;
}

// Ten levels of ten references each: 10^9 copies when expanded.
inline std::string BillionLaughs() {
  std::string text = "<?xml version=\"1.0\"?>\n<!DOCTYPE lolz [\n<!ENTITY lol0 \"lol\">\n";
  for (int level = 1; level <= 9; ++level) {
    text += "<!ENTITY lol" + std::to_string(level) + " \"";
    for (int i = 0; i < 10; ++i) text += "&lol" + std::to_string(level - 1) + ";";
    text += "\">\n";
  }
  return text + "]>\n<lolz>&lol9;</lolz>\n";
}

// Watches a FIFO for a reader: a reader's open blocks until a writer comes,
// so the watcher's non-blocking open for writing succeeds exactly when some
// code opened the FIFO to read it (and then lets it go on, at end of file).
class FifoWatch {
 public:
  explicit FifoWatch(const std::string& path) : m_path(path) {
    unlink(path.c_str());
    m_made = mkfifo(path.c_str(), 0600) == 0;
    m_thread = std::thread([this] {
      while (!m_stop) {
        int fd = open(m_path.c_str(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0) {
          m_opened = true;
          close(fd);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
    });
  }
  ~FifoWatch() {
    m_stop = true;
    m_thread.join();
    unlink(m_path.c_str());
  }
  bool Made() const { return m_made; }
  bool Opened() {
    // One more look after the work ended: a reader still blocked shows now.
    int fd = open(m_path.c_str(), O_WRONLY | O_NONBLOCK);
    if (fd >= 0) {
      m_opened = true;
      close(fd);
    }
    return m_opened;
  }

 private:
  std::string m_path;
  bool m_made = false;
  std::atomic<bool> m_stop{false};
  std::atomic<bool> m_opened{false};
  std::thread m_thread;
};

// A loopback listener that never accepts: a connection attempt leaves a
// pending connection behind.
class ConnectWatch {
 public:
  ConnectWatch() {
    m_fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    listen(m_fd, 8);
    socklen_t size = sizeof address;
    getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &size);
    m_port = ntohs(address.sin_port);
  }
  ~ConnectWatch() { close(m_fd); }
  int Port() const { return m_port; }
  bool Connected() const {
    fcntl(m_fd, F_SETFL, O_NONBLOCK);
    int client = accept(m_fd, nullptr, nullptr);
    if (client >= 0) close(client);
    return client >= 0;
  }

 private:
  int m_fd = -1;
  int m_port = 0;
};

}  // namespace sonvera::xml::testing
