/*
 * Runs a Python script as a child process, with a common prelude in front and the input on its
 * standard input, and parses what it prints back into doubles. The text helpers produce that input
 * with enough digits for each value to survive the trip.
 */
#include "dsp/tests/PyJudge.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>

#include "platform/testing/Tool.h"

namespace dsptest {

std::vector<double> PyNumbers(const std::string& script, const std::string& input) {
  const std::string prelude =
      "import sys\nimport numpy as np\nfrom scipy import signal\n"
      "np.set_printoptions(threshold=sys.maxsize)\n"
      "data = sys.stdin.read().split()\n"
      "def out(v):\n    print(' '.join(repr(float(x)) for x in np.ravel(v)))\n";
  const auto result = sonvera::testing::RunTool({"/usr/bin/python3", "-c", prelude + script}, input);
  if (!result.started || result.exitCode != 0) {
    ADD_FAILURE() << "python3 failed (" << result.exitCode << "): " << result.err;
    return {};
  }
  std::vector<double> numbers;
  std::istringstream in(result.out);
  // Extraction ends at the first token that is not a number, so callers check the count before
  // indexing.
  double x;
  while (in >> x) numbers.push_back(x);
  return numbers;
}

std::string ToText(const std::vector<float>& v) {
  std::string s;
  char buf[32];
  for (float x : v) {
    // Nine significant digits identify a float uniquely; a double needs seventeen.
    std::snprintf(buf, sizeof buf, "%.9g ", static_cast<double>(x));
    s += buf;
  }
  return s;
}

std::string ToText(const std::vector<double>& v) {
  std::string s;
  char buf[40];
  for (double x : v) {
    std::snprintf(buf, sizeof buf, "%.17g ", x);
    s += buf;
  }
  return s;
}

}  // namespace dsptest
