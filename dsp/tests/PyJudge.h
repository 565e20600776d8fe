#pragma once
// numpy/scipy (the system's /usr/bin/python3) as the outside judge of the
// engine's numbers: a script reads whitespace-separated numbers from
// standard input and prints its answer as whitespace-separated numbers.

#include <string>
#include <vector>

namespace dsptest {

// Runs the script with input on standard input; the printed numbers, or an
// empty list (and a test failure) when python fails.
std::vector<double> PyNumbers(const std::string& script, const std::string& input = {});

// Numbers as text with full float (or double) precision, one line.
std::string ToText(const std::vector<float>& v);
std::string ToText(const std::vector<double>& v);

}  // namespace dsptest
