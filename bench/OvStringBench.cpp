// OvString against std::wstring for the everyday operations: copying,
// appending, searching and formatting. Run: build/bin/bench_ovstring
// The std::wstring rows are the baseline each OvString row is read against.

#include <benchmark/benchmark.h>

#include <cwchar>
#include <string>

#include "foundation/OvString.h"
#include "platform/crt/Printf.h"

using OvOSAL::OvString;

namespace {

// At 70 characters the path is too long for the small in-object storage of the usual std::wstring,
// so the copy rows include its heap allocation. "Titel" starts at index 51, so a search has to
// pass most of the string before it matches.
const wchar_t* kPath = L"C:\\Users\\Musik\\Sammlung\\Künstler\\Album (2004)\\07 - Titel mit Namen.mp3";

void OvString_Copy(benchmark::State& state) {
  OvString source(kPath);
  for (auto _ : state) {
    OvString copy(source);
    // Makes the compiler treat the copy as used; otherwise it could drop the work being timed.
    benchmark::DoNotOptimize(copy);
  }
}
void WString_Copy(benchmark::State& state) {
  std::wstring source(kPath);
  for (auto _ : state) {
    std::wstring copy(source);
    benchmark::DoNotOptimize(copy);
  }
}

void OvString_Append(benchmark::State& state) {
  for (auto _ : state) {
    // Starting empty in each pass puts the growth from nothing into the timing: 20 appends of 8
    // characters end at 160, with no reserve beforehand.
    OvString s;
    for (int i = 0; i < 20; ++i) s += L"segment\\";
    benchmark::DoNotOptimize(s);
  }
}
void WString_Append(benchmark::State& state) {
  for (auto _ : state) {
    std::wstring s;
    for (int i = 0; i < 20; ++i) s += L"segment\\";
    benchmark::DoNotOptimize(s);
  }
}

void OvString_Find(benchmark::State& state) {
  OvString s(kPath);
  for (auto _ : state) benchmark::DoNotOptimize(s.Find(L"Titel"));
}
void WString_Find(benchmark::State& state) {
  std::wstring s(kPath);
  for (auto _ : state) benchmark::DoNotOptimize(s.find(L"Titel"));
}

void OvString_Format(benchmark::State& state) {
  for (auto _ : state) {
    OvString s;
    // The result is "Titel - 07 - 123456789 Bytes", 28 characters.
    s.Format(L"%s - %02d - %I64d Bytes", L"Titel", 7, 123456789LL);
    benchmark::DoNotOptimize(s);
  }
}
void WString_Format(benchmark::State& state) {
  for (auto _ : state) {
    wchar_t buffer[128];
    // glibc's own formatter (%ls) as the baseline.
    std::swprintf(buffer, 128, L"%ls - %02d - %lld Bytes", L"Titel", 7, 123456789LL);
    // Building a string from the buffer makes this row end with an owned string too, as the
    // OvString row does.
    std::wstring s(buffer);
    benchmark::DoNotOptimize(s);
  }
}

}  // namespace

BENCHMARK(WString_Copy);
BENCHMARK(OvString_Copy);
BENCHMARK(WString_Append);
BENCHMARK(OvString_Append);
BENCHMARK(WString_Find);
BENCHMARK(OvString_Find);
BENCHMARK(WString_Format);
BENCHMARK(OvString_Format);
BENCHMARK_MAIN();
