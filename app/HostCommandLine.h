#pragma once
// The command line the application parses, built from the host's argument
// vector, and the words of a configuration entry read back from it.

#include <cstddef>
#include <string>
#include <vector>

// The application's command line from the host's arguments (without the
// program's own). Switches, arguments that begin with "-" (a leading "/" is
// a host path here), go on as they are. The three arguments after the
// switch "cfgentry" are its section, key and value: they go on as given.
// Every other argument stands where a path stands: it is made absolute
// against the working folder and goes on in its Windows form. Values and
// paths are quoted by the Windows rules where they need it, so that
// CommandLineToArgvW gives each of them back unchanged.
std::wstring BuildCommandLine(const std::vector<std::string>& arguments);

// The Windows form a path argument goes on in: absolute against the working
// folder, without the trailing separators a folder may be typed with (a
// closing backslash would have to be doubled before a closing quote).
std::wstring CommandLinePathForm(const std::string& argument);

// True for a switch argument that names "cfgentry" (any number of leading
// dashes, any case).
bool IsConfigEntrySwitch(const std::string& argument);

// Reads one word of a configuration entry at `at` by the Windows argument
// rules: blanks end a word outside quotes, double quotes group, a backslash
// escapes a quote that follows it. `at` moves past the word and the one
// character after it. False when the text ends before a word begins or a
// quote is left open.
bool ReadCommandLineWord(const std::wstring& text, size_t& at, std::wstring& word);
