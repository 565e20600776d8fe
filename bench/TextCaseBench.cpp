// Sorting titles without regard to case: the letter-case helper's
// CompareNoCase (no strings made) beside the comparator it replaced, which
// lowered both texts into new strings on every comparison (the baseline).
// 50 000 titles with umlauts, capitals and shared beginnings, sorted with
// std::stable_sort as the list orders sort. Run: build/bin/bench_textcase

#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "foundation/TextCase.h"

namespace {

const std::vector<std::wstring>& Titles() {
  static const std::vector<std::wstring> titles = [] {
    const wchar_t* words[] = {L"Über",  L"über",   L"Ärger", L"arger", L"Öl",     L"Straße", L"STRASSE",
                              L"Liebe", L"LIEBE",  L"Nacht", L"nacht", L"Zürich", L"Sommer", L"Winterreise",
                              L"Die",   L"der",    L"Das",   L"Lied",  L"Welt",   L"Grün",   L"Mädchen"};
    std::mt19937 random(20270103);
    std::uniform_int_distribution<size_t> word(0, std::size(words) - 1), count(1, 5);
    std::vector<std::wstring> out;
    out.reserve(50000);
    for (int i = 0; i < 50000; ++i) {
      std::wstring title;
      for (size_t n = count(random); n > 0; --n) {
        if (!title.empty()) title += L' ';
        title += words[word(random)];
      }
      out.push_back(std::move(title));
    }
    return out;
  }();
  return titles;
}

void SortByLoweredCopies(benchmark::State& state) {
  for (auto _ : state) {
    std::vector<std::wstring> titles = Titles();
    std::stable_sort(titles.begin(), titles.end(), [](const std::wstring& a, const std::wstring& b) {
      return sonvera::text::Lower(a).compare(sonvera::text::Lower(b)) < 0;
    });
    benchmark::DoNotOptimize(titles.data());
  }
}

void SortByCompareNoCase(benchmark::State& state) {
  for (auto _ : state) {
    std::vector<std::wstring> titles = Titles();
    std::stable_sort(titles.begin(), titles.end(), [](const std::wstring& a, const std::wstring& b) {
      return sonvera::text::CompareNoCase(a, b) < 0;
    });
    benchmark::DoNotOptimize(titles.data());
  }
}

}  // namespace

BENCHMARK(SortByLoweredCopies)->Unit(benchmark::kMillisecond);
BENCHMARK(SortByCompareNoCase)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
