// A bounded fuzz driver for the unfinished-jobs file: valid files made from
// random jobs and their mutations (damaged counts, types, ids, hexadecimal
// texts, line ends, binary garbage) are read back as the next start reads
// them. What is restored is written again and read once more: the second
// read must give the same jobs. A crash or a sanitizer report fails it too.
//
//   unfinished_jobs_fuzz [iterations] [seed]

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>

#include "config/IniFile.h"
#include "scanning/ScanMessages.h"

namespace {

using JobList = std::list<TScanRef<CMediaScanMessage2>>;

const char* const kTokens[] = {"[", "]", "=", "\n", "\r\n", "Msg_", "Type=", "4", "1", "0", "-1", "Bulks=",
                               "Bulk_0_FileID=", "Bulk_1_FileID=", "NumberOfEntries=", "99999999999",
                               "4294967295", "ffffffffffffffffff", "Flags=", "Options=", "Path=", "\xC3\xA9", "\x80",
                               "[Common]", "SourceType=", " "};

std::string RandomFile(std::mt19937& random) {
  std::string text = "[Common]\nNumberOfEntries=";
  const int count = static_cast<int>(random() % 6);
  text += std::to_string(count) + "\n";
  for (int i = 0; i < count; ++i) {
    const int type = static_cast<int>(random() % 7);
    text += "[Msg_" + std::to_string(i) + "]\nType=" + std::to_string(type) + "\nFlags=" +
            std::to_string(random() % 100) + "\nOptions=ff\n";
    if (type == 4) {
      const int items = static_cast<int>(random() % 4);
      text += "Bulks=" + std::to_string(items) + "\n";
      for (int k = 0; k < items; ++k)
        text += "Bulk_" + std::to_string(k) + "_FileID=" + std::to_string(1 + random() % 50) + "\n";
    } else {
      text += "Path=Z:\\music\\f" + std::to_string(i) + "\nSourceType=3\nSourceName=x\nViewLongPhaseText=1\n";
    }
  }
  return text;
}

std::string Mutate(std::mt19937& random, std::string text) {
  const int steps = static_cast<int>(random() % 6);
  for (int i = 0; i < steps; ++i) {
    const size_t at = text.empty() ? 0 : random() % (text.size() + 1);
    switch (random() % 4) {
      case 0: text.insert(at, kTokens[random() % (sizeof kTokens / sizeof *kTokens)]); break;
      case 1:
        if (at < text.size()) text.erase(at, 1 + random() % 6);
        break;
      case 2:
        if (at < text.size()) text[at] = static_cast<char>(random() % 256);
        break;
      default: text.insert(at, std::string(random() % 16, static_cast<char>(random() % 256)));
    }
    if (text.size() > 16384) text.resize(16384);
  }
  return text;
}

JobList Read(COVIniFile& ini) {
  JobList jobs;
  ReadUnfinishedScanJobs(
      ini,
      [&](CMediaScanMessage2* job, int) {
        jobs.emplace_back(job, true);
        return true;
      },
      [] { return false; });
  return jobs;
}

// A text of the job's persistent values, for comparing two reads.
std::string Describe(CMediaScanMessage2& job) {
  std::string out = std::to_string(job.GetType()) + "/" + std::to_string(job.GetFlags()) + "/" +
                    std::to_string(job.GetOptions());
  if (const OvOSAL::OvString* path = job.GetJobPath()) out += "/" + std::to_string(path->GetLength());
  if (job.IsBulk())
    for (const auto& item : static_cast<CMSM_Bulk&>(job).GetItems())
      out += "/" + std::to_string(item.fileId) + ":" + std::to_string(item.options);
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  const long iterations = argc > 1 ? std::atol(argv[1]) : 2000;
  const unsigned seed = argc > 2 ? static_cast<unsigned>(std::atol(argv[2])) : 20261228u;
  std::mt19937 random(seed);
  char folder[] = "/tmp/unfinished-fuzz-XXXXXX";
  if (mkdtemp(folder) == nullptr) return 2;
  int failures = 0;
  for (long i = 0; i < iterations; ++i) {
    const std::string text = Mutate(random, RandomFile(random));
    // A file of its own per case: the ini layer caches contents by path.
    const std::string host = std::string(folder) + "/case" + std::to_string(i) + ".ini";
    std::ofstream(host, std::ios::binary) << text;
    std::wstring path = L"Z:";
    for (char c : host) path += c == '/' ? L'\\' : static_cast<wchar_t>(c);
    JobList first;
    {
      COVIniFile ini(path.c_str());
      first = Read(ini);
    }
    std::remove(host.c_str());
    const std::wstring again = path + L".again";
    JobList second;
    {
      COVIniFile out(again.c_str());
      WriteUnfinishedScanJobs(out, first);
      second = Read(out);
    }
    bool same = first.size() == second.size();
    for (auto a = first.begin(), b = second.begin(); same && a != first.end(); ++a, ++b) {
      // The second read adds the restored flag the first already has.
      same = Describe(**a) == Describe(**b);
    }
    if (!same) {
      std::fprintf(stderr, "case %ld: %zu jobs read, %zu after writing them again\n", i, first.size(), second.size());
      ++failures;
    }
  }
  rmdir(folder);
  std::printf("%ld cases, %d failures\n", iterations, failures);
  return failures == 0 ? 0 : 1;
}
