/*
 * Starts and stops GDI+ around each test and gives the tests their tools: running outside
 * programs, making temporary paths, finding encoders and reading pixels. A typical codec test
 * takes a host path from HostTemp, passes its WindowsPath form to GDI+ and gives the host form to
 * RunTool. EncoderClsid and Pixels call GDI+, so they need the startup done in SetUp.
 */
#include "platform/gdiplus/tests/GdiplusTestUtil.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <atomic>
#include <cstdlib>
#include <cstring>

#include "platform/testing/TestEnv.h"
#include "platform/win32/files/PathMapping.h"

extern char** environ;

namespace sonvera::gdiplus::testing {

void GdiPlusTest::SetUp() {
  Gdiplus::GdiplusStartupInput input;
  ASSERT_EQ(Gdiplus::GdiplusStartup(&token_, &input, nullptr), Gdiplus::Ok);
}

void GdiPlusTest::TearDown() { Gdiplus::GdiplusShutdown(token_); }

bool RunTool(const std::vector<std::string>& argv, std::string* out) {
  std::vector<char*> args;
  // The pointers borrow from argv, which must hold at least the program name and outlive the
  // spawn.
  for (auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  int pipefd[2];
  if (pipe(pipefd) != 0) return false;
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_adddup2(&fa, pipefd[1], 1);
  posix_spawn_file_actions_addclose(&fa, pipefd[0]);
  posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid;
  int rc = posix_spawnp(&pid, args[0], &fa, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  // The parent must close its own write end, or the read loop would never see the end of the
  // output.
  close(pipefd[1]);
  std::string text;
  if (rc == 0) {
    char buf[4096];
    ssize_t n;
    while ((n = read(pipefd[0], buf, sizeof buf)) > 0) text.append(buf, static_cast<size_t>(n));
  }
  close(pipefd[0]);
  if (rc != 0) return false;
  int status = 0;
  // Waiting comes after reading, since a child with much output would block on a full pipe and
  // never exit.
  if (waitpid(pid, &status, 0) != pid) return false;
  if (out) *out = text;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool HaveTool(const std::string& name) {
  const char* path = std::getenv("PATH");
  if (!path) return false;
  std::string p = path;
  size_t start = 0;
  // With "/bin:/usr/bin" start takes the values 0 and 5, then 14, which is past the length of 13
  // and ends the loop.
  while (start <= p.size()) {
    size_t end = p.find(':', start);
    if (end == std::string::npos) end = p.size();
    std::string candidate = p.substr(start, end - start) + "/" + name;
    if (access(candidate.c_str(), X_OK) == 0) return true;
    start = end + 1;
  }
  return false;
}

std::string HostTemp(const std::string& name) {
  static std::atomic<int> counter{0};
  return sonvera::testing::TestRoot() + "/" + std::to_string(counter++) + "-" + name;
}

std::wstring WindowsPath(const std::string& host) { return sonvera::win32::HostToMappedPath(host); }

CLSID EncoderClsid(const wchar_t* mime) {
  UINT n = 0, size = 0;
  if (Gdiplus::DllExports::GdipGetImageEncodersSize(&n, &size) != Gdiplus::Ok || size == 0) return CLSID{};
  std::vector<uint8_t> buf(size);
  auto* info = reinterpret_cast<Gdiplus::ImageCodecInfo*>(buf.data());
  if (Gdiplus::DllExports::GdipGetImageEncoders(n, size, info) != Gdiplus::Ok) return CLSID{};
  for (UINT i = 0; i < n; ++i)
    if (std::wcscmp(info[i].MimeType, mime) == 0) return info[i].Clsid;
  return CLSID{};
}

std::vector<Gdiplus::ARGB> Pixels(Gdiplus::Bitmap& b) {
  std::vector<Gdiplus::ARGB> v;
  for (UINT y = 0; y < b.GetHeight(); ++y)
    for (UINT x = 0; x < b.GetWidth(); ++x) {
      Gdiplus::Color c;
      b.GetPixel(static_cast<INT>(x), static_cast<INT>(y), &c);
      v.push_back(c.GetValue());
    }
  return v;
}

Gdiplus::ARGB Premul(Gdiplus::ARGB c) {
  uint32_t a = c >> 24;
  // Adding 127 rounds to nearest: 255 at alpha 128 gives (32640 + 127) / 255 = 128.
  auto m = [a](uint32_t v) { return (v * a + 127) / 255; };
  return (a << 24) | (m((c >> 16) & 0xFF) << 16) | (m((c >> 8) & 0xFF) << 8) | m(c & 0xFF);
}

}  // namespace sonvera::gdiplus::testing
