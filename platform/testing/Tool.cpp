/*
 * Starts an outside tool, feeds it standard input, collects what it prints and turns that into
 * answers for a test. RunTool does the process work; IniValue and GreyShare build an argument
 * vector, hand it to RunTool and read the answer from the captured standard output. A call blocks
 * until the tool has closed both outputs and ended, with no time limit.
 */
#include "platform/testing/Tool.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

extern char** environ;

namespace sonvera::testing {

ToolResult RunTool(const std::vector<std::string>& argv, const std::string& input,
                   const std::vector<std::string>& environment) {
  ToolResult result;
  if (argv.empty()) return result;
  int in[2], out[2], err[2];
  if (pipe2(in, O_CLOEXEC) != 0) return result;
  if (pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) {
    close(in[0]);
    close(in[1]);
    return result;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // dup2 leaves the copies 0, 1 and 2 without the close-on-exec flag, while the original pipe ends
  // vanish at exec.
  posix_spawn_file_actions_adddup2(&actions, in[0], 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_adddup2(&actions, err[1], 2);
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  std::vector<std::string> envStrings;
  for (char** e = environ; *e; ++e) envStrings.emplace_back(*e);
  for (const auto& extra : environment) envStrings.push_back(extra);
  std::vector<char*> env;
  for (auto& e : envStrings) env.push_back(e.data());
  env.push_back(nullptr);
  pid_t pid = 0;
  int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), env.data());
  posix_spawn_file_actions_destroy(&actions);
  // The parent must give up the child's ends: while it held the write ends itself, the reads below
  // would never reach end of file.
  close(in[0]);
  close(out[1]);
  close(err[1]);
  // posix_spawnp returns its error number instead of setting errno, so the message is made from
  // the result.
  if (spawned != 0) {
    close(in[1]);
    close(out[0]);
    close(err[0]);
    result.err = std::strerror(spawned);
    return result;
  }
  result.started = true;
  // Feed the input and drain both outputs together, so no pipe fills up.
  size_t written = 0;
  int inFd = in[1];
  if (input.empty()) {
    close(inFd);
    inFd = -1;
  } else {
    // A blocking write larger than the room in the pipe would wait here while the tool waits for
    // its output to be read.
    fcntl(inFd, F_SETFL, O_NONBLOCK);
  }
  bool outOpen = true, errOpen = true;
  while (outOpen || errOpen || inFd >= 0) {
    pollfd fds[3];
    int n = 0;
    if (outOpen) fds[n++] = {out[0], POLLIN, 0};
    if (errOpen) fds[n++] = {err[0], POLLIN, 0};
    if (inFd >= 0) fds[n++] = {inFd, POLLOUT, 0};
    if (poll(fds, static_cast<nfds_t>(n), -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (int i = 0; i < n; ++i) {
      // A hang-up or error sets revents too, so the read or write below is what notices that the
      // other side is gone.
      if (!fds[i].revents) continue;
      if (fds[i].fd == inFd) {
        ssize_t w = write(inFd, input.data() + written, input.size() - written);
        if (w > 0) written += static_cast<size_t>(w);
        if (w < 0 && errno != EAGAIN) written = input.size();
        if (written >= input.size()) {
          close(inFd);
          inFd = -1;
        }
        continue;
      }
      char buffer[8192];
      ssize_t r = read(fds[i].fd, buffer, sizeof buffer);
      bool isOut = fds[i].fd == out[0];
      if (r > 0) {
        (isOut ? result.out : result.err).append(buffer, static_cast<size_t>(r));
      } else if (r == 0 || errno != EINTR) {
        (isOut ? outOpen : errOpen) = false;
      }
    }
  }
  if (inFd >= 0) close(inFd);
  close(out[0]);
  close(err[0]);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // A tool that calls exit(3) gives 3; one ended by a signal gives -1.
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

std::string IniValue(const std::string& file, const std::string& section, const std::string& key, bool* ok) {
  // File, section and key travel as arguments, so they need no quoting in the script.
  // Interpolation is off to keep percent signs as they are, repeated sections and keys are
  // accepted, and optionxform=str keeps the case of keys.
  const std::string script =
      "import configparser,sys\n"
      "c=configparser.ConfigParser(interpolation=None,strict=False)\n"
      "c.optionxform=str\n"
      "raw=open(sys.argv[1],'rb').read()\n"
      "text=raw.decode('utf-16') if raw[:2] in (b'\\xff\\xfe',b'\\xfe\\xff') else raw.decode('utf-8-sig')\n"
      "c.read_string(text)\n"
      "print(c.get(sys.argv[2],sys.argv[3],fallback='<missing>'))\n";
  const ToolResult r = RunTool({"python3", "-c", script, file, section, key});
  // A missing key still exits with 0, because the script prints its fallback; an exception in
  // python gives another code.
  if (ok != nullptr) *ok = r.exitCode == 0;
  std::string out = r.out;
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  return out;
}

// The threshold turns pixels above `percent` white and the others black, so the mean is the share
// of white: with 25 of 100 pixels at or below it, the mean is 0.75, and 0.25 once negated for
// `darker`.
double GreyShare(const std::string& png, int percent, bool darker, int x, int y, int width, int height) {
  std::vector<std::string> argv{"convert", png};
  if (width > 0) {
    // Width 40, height 20 at 5, 6 becomes "40x20+5+6".
    const std::string crop = std::to_string(width) + "x" + std::to_string(height) + "+" + std::to_string(x) + "+" +
                             std::to_string(y);
    for (const std::string& a : {std::string("-crop"), crop, std::string("+repage")}) argv.push_back(a);
  }
  for (const char* a : {"-colorspace", "Gray", "-threshold"}) argv.push_back(a);
  argv.push_back(std::to_string(percent) + "%");
  if (darker) argv.push_back("-negate");
  for (const char* a : {"-format", "%[fx:mean]", "info:"}) argv.push_back(a);
  const ToolResult run = RunTool(argv);
  return run.exitCode == 0 && !run.out.empty() ? std::atof(run.out.c_str()) : -1.0;
}

}  // namespace sonvera::testing
