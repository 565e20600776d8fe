#pragma once
// Watches an X server for top-level windows being mapped: what a person sees
// appear. For benchmarks and tests that time a program to its first window.

#include <memory>
#include <string>

namespace sonvera::testing {

class XMapWatch {
 public:
  // Connects to `display` (":90"); IsOpen() tells whether that worked.
  explicit XMapWatch(const std::string& display);
  ~XMapWatch();
  XMapWatch(const XMapWatch&) = delete;
  XMapWatch& operator=(const XMapWatch&) = delete;

  bool IsOpen() const;
  // Forgets the map notifications that arrived so far.
  void Drain();
  // Waits for the next top-level window to be mapped; false after
  // `timeoutMs` without one.
  bool WaitForMap(int timeoutMs);

 private:
  struct State;
  std::unique_ptr<State> m_state;
};

}  // namespace sonvera::testing
