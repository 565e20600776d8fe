// The scan jobs' own rules: the unfinished-jobs file written and read back
// (judged by python3's configparser), what a damaged file restores, and the
// bulk jobs' item rules.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "config/IniFile.h"
#include "platform/testing/TestEnv.h"
#include "platform/testing/Tool.h"
#include "scanning/ScanMessages.h"

namespace fs = std::filesystem;
using OvOSAL::OvString;
using sonvera::testing::IniValue;

namespace {

// Turns a host path into its form on drive Z:, so "/tmp/a.ini" becomes "Z:\tmp\a.ini". Each byte
// is widened by itself, without UTF-8 decoding, and the cast through unsigned char keeps bytes
// above 0x7F from being sign-extended where char is signed.
std::wstring Mapped(const std::string& host) {
  std::wstring out = L"Z:";
  for (char c : host) out += c == '/' ? L'\\' : static_cast<wchar_t>(static_cast<unsigned char>(c));
  return out;
}

// Deletes what an earlier run left under this name before creating the folder. Tests need
// different names, or one would wipe the other's files.
std::string Scratch(const std::string& name) {
  const std::string dir = sonvera::testing::TestRoot() + "/scanmsg-" + name;
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

using JobList = std::list<TScanRef<CMediaScanMessage2>>;

CMSM_Bulk::CBulkItem Item(int id, DWORD flags = 0, DWORD options = 0x08) {
  CMSM_Bulk::CBulkItem item;
  item.fileId = id;
  item.flags = flags;
  item.options = options;
  return item;
}

// Collects the jobs in the order the reader hands them over, which the tests rely on when they
// step through the list. The callback accepts each job, and the second one answers false each time
// it is asked.
JobList Restore(const std::wstring& path) {
  COVIniFile ini(path.c_str());
  JobList out;
  ReadUnfinishedScanJobs(
      ini,
      [&](CMediaScanMessage2* job, int) {
        out.emplace_back(job, true);
        return true;
      },
      [] { return false; });
  return out;
}

}  // namespace

// Writes six jobs, checks the raw text of the file through a second reader, then restores them.
// Checking both sides catches a mistake that writer and reader share, which a round trip alone
// would hide.
TEST(ScanMessages, UnfinishedJobsRoundTripThroughTheFile) {
  const std::string dir = Scratch("roundtrip");
  const std::string host = dir + "/UnfinishedScanJobs2.ini";
  JobList jobs;
  auto* walk = new CMSM_NewFolderCheck();
  walk->SetPath(L"Z:\\music\\Bach");
  walk->SetOptions(0x09);
  // These bits add up to 0x16, which the file holds as the bare hex digits "16".
  walk->SetFlags(0x02 | 0x04 | 0x10);
  walk->m_bViewLongPhaseText = true;
  jobs.emplace_back(walk, false);
  jobs.emplace_back(new CMSM_NewFilesCheck(), false);  // type 0: never written
  auto* read = new CMSM_ReadNewFolder();
  read->SetPath(L"Z:\\music\\Brahms\\Sinfonien");
  read->m_nSourceType = 7;
  read->m_sourceName = L"Import von CD";
  read->SetOptions(0x80000000u);  // sign-extended on the way out
  jobs.emplace_back(read, false);
  auto* empty = new CMSM_ScanFile(4);  // a bulk job without items: not written
  jobs.emplace_back(empty, false);
  auto* bulk = new CMSM_ScanFile(4);
  bulk->AddItem(Item(17, 0x06, 0x18), false);
  bulk->AddItem(Item(4242, 0x08, 0x80), false);
  jobs.emplace_back(bulk, false);
  auto* load = new CMSM_LoadFile();
  load->SetPath(L"Z:\\music\\single.mp3");
  load->m_bViewLongPhaseTextByFolder = true;
  jobs.emplace_back(load, false);
  {
    // The inner block ends this object's life before the file is read by anyone else.
    COVIniFile ini(Mapped(host).c_str());
    // Six jobs go in and four come out. The two that are skipped use up no number, so the sections
    // run from Msg_0 to Msg_3 without a gap.
    EXPECT_EQ(4, WriteUnfinishedScanJobs(ini, jobs));
    ASSERT_TRUE(ini.Save());
  }

  // What another reader sees.
  EXPECT_EQ("4", IniValue(host, "Common", "NumberOfEntries"));
  EXPECT_EQ("1", IniValue(host, "Msg_0", "Type"));
  EXPECT_EQ("16", IniValue(host, "Msg_0", "Flags"));
  EXPECT_EQ("9", IniValue(host, "Msg_0", "Options"));
  EXPECT_EQ("Z:\\music\\Bach", IniValue(host, "Msg_0", "Path"));
  EXPECT_EQ("1", IniValue(host, "Msg_0", "ViewLongPhaseText"));
  EXPECT_EQ("2", IniValue(host, "Msg_1", "Type"));
  // The 32-bit value is written as 64 bits, so the set top bit fills the upper eight digits with
  // f.
  EXPECT_EQ("ffffffff80000000", IniValue(host, "Msg_1", "Options"));
  EXPECT_EQ("7", IniValue(host, "Msg_1", "SourceType"));
  EXPECT_EQ("Import von CD", IniValue(host, "Msg_1", "SourceName"));
  EXPECT_EQ("4", IniValue(host, "Msg_2", "Type"));
  EXPECT_EQ("2", IniValue(host, "Msg_2", "Bulks"));
  // Items are numbered from 0, so this is the second one added. File ids are decimal, unlike the
  // options, which are hex.
  EXPECT_EQ("4242", IniValue(host, "Msg_2", "Bulk_1_FileID"));
  EXPECT_EQ("80", IniValue(host, "Msg_2", "Bulk_1_Options"));
  EXPECT_EQ("3", IniValue(host, "Msg_3", "Type"));
  EXPECT_EQ("1", IniValue(host, "Msg_3", "ViewLongPhaseTextByFolder"));
  EXPECT_EQ("<missing>", IniValue(host, "Msg_4", "Type"));

  // Read back: the callback flags are gone, the restored flag is set.
  const JobList back = Restore(Mapped(host));
  ASSERT_EQ(4u, back.size());
  auto it = back.begin();
  auto* walkBack = dynamic_cast<CMSM_NewFolderCheck*>(it->Get());
  ASSERT_NE(nullptr, walkBack);
  EXPECT_EQ(OvString(L"Z:\\music\\Bach"), walkBack->GetPath());
  // 0x16 loses 0x02 and 0x04, keeps 0x10 and gains 0x20, which gives 0x30.
  EXPECT_EQ(0x30u, walkBack->GetFlags());
  EXPECT_EQ(0x09u, walkBack->GetOptions());
  EXPECT_TRUE(walkBack->m_bViewLongPhaseText);
  auto* readBack = dynamic_cast<CMSM_ReadNewFolder*>((++it)->Get());
  ASSERT_NE(nullptr, readBack);
  // Only the low 32 bits of ffffffff80000000 remain, so the sign extension does no harm.
  EXPECT_EQ(0x80000000u, readBack->GetOptions());
  EXPECT_EQ(7, readBack->m_nSourceType);
  EXPECT_EQ(OvString(L"Import von CD"), readBack->m_sourceName);
  auto* bulkBack = dynamic_cast<CMSM_ScanFile*>((++it)->Get());
  ASSERT_NE(nullptr, bulkBack);
  const auto items = bulkBack->GetItems();
  ASSERT_EQ(2u, items.size());
  EXPECT_EQ(17, items.front().fileId);
  // Items follow the same rule as jobs: 0x06 is dropped entirely and 0x20 is added.
  EXPECT_EQ(0x20u, items.front().flags);
  EXPECT_EQ(0x18u, items.front().options);
  // 0x08 is not among the bits dropped, so it survives beside 0x20.
  EXPECT_EQ(0x28u, items.back().flags);
  auto* loadBack = dynamic_cast<CMSM_LoadFile*>((++it)->Get());
  ASSERT_NE(nullptr, loadBack);
  EXPECT_EQ(OvString(L"Z:\\music\\single.mp3"), loadBack->GetPath());
  EXPECT_TRUE(loadBack->m_bViewLongPhaseTextByFolder);
}

// Damaged and partial files: what is restored of each entry.
TEST(ScanMessages, DamagedEntriesAreSkippedAndTheRestIsRead) {
  const std::string dir = Scratch("damaged");
  const std::string host = dir + "/UnfinishedScanJobs2.ini";
  // The temporary stream closes at the end of this statement, so the whole text is on file before
  // Restore opens it. The count of 7 covers Msg_0 to Msg_6, including the absent Msg_3.
  std::ofstream(host) << "[Common]\nNumberOfEntries=7\n"
                         "[Msg_0]\nType=2\nFlags=0\nOptions=1\nPath=\n"          // empty path
                         "[Msg_1]\nType=9\nPath=Z:\\x\n"                          // unknown type
                         "[Msg_2]\nType=4\nBulks=3\nBulk_0_FileID=5\nBulk_1_FileID=0\nBulk_2_FileID=6\n"
                         "[Msg_4]\nType=4\nBulks=1\nBulk_0_FileID=9\nBulk_0_Options=fffffffffffffff08\n"
                         "[Msg_5]\nType=3\nFlags=zz\nPath=Z:\\ok.mp3\n"
                         "[Msg_6]\nType=1\nPath=Z:\\tree\n";
  const JobList back = Restore(Mapped(host));
  // Msg_3 is missing (type 0), Msg_2 has a hole in its items.
  ASSERT_EQ(3u, back.size());
  // The three are Msg_4, Msg_5 and Msg_6, in file order. The file id 0 in Msg_2 costs the whole
  // entry, not just that item.
  auto it = back.begin();
  auto* bulk = dynamic_cast<CMSM_ScanFile*>(it->Get());
  ASSERT_NE(nullptr, bulk);
  ASSERT_EQ(1, bulk->GetItemCount());
  // Only the first 16 digits count.
  EXPECT_EQ(0xFFFFFF00u | 0xF0u, bulk->GetItems().front().options);
  auto* load = dynamic_cast<CMSM_LoadFile*>((++it)->Get());
  ASSERT_NE(nullptr, load);
  // "zz" is no hex number and counts as 0, so only the restored flag 0x20 is left. The entry
  // itself is kept.
  EXPECT_EQ(0x20u, load->GetFlags());
  // Msg_6 has neither Flags nor Options; a type and a path are enough.
  EXPECT_NE(nullptr, dynamic_cast<CMSM_NewFolderCheck*>((++it)->Get()));
}

TEST(ScanMessages, BulkItemsStayUniqueAndUrgentOnesMoveToTheHead) {
  TScanRef<CMSM_ScanFile> bulk(new CMSM_ScanFile(), false);
  bulk->AddItem(Item(1), false);
  bulk->AddItem(Item(2), false);
  bulk->AddItem(Item(3), false);
  bulk->AddItem(Item(3, 0x08, 0x80), true);  // known id: updated and moved
  auto items = bulk->GetItems();
  ASSERT_EQ(3u, items.size());
  EXPECT_EQ(3, items.front().fileId);
  // The new options replace the old 0x08; combining them would give 0x88.
  EXPECT_EQ(0x80u, items.front().options);

  TScanRef<CMSM_ScanFile> other(new CMSM_ScanFile(), false);
  other->SetPriority(0);
  other->m_nUrgency = 2;
  other->AddItem(Item(4), false);
  other->AddItem(Item(2), false);
  other->AddItem(Item(5), false);
  // 5 is being analysed by some worker: counted as merged, not added.
  EXPECT_TRUE(bulk->Merge(*other, true, [](int id) { return id == 5; }));
  items = bulk->GetItems();
  std::vector<int> ids;
  for (const auto& item : items) ids.push_back(item.fileId);
  // The list was 3, 1, 2. Merging at the head takes the other job's items in turn: 4 is new and
  // goes first (4, 3, 1, 2), then 2 is known and moves ahead of it (2, 4, 3, 1).
  EXPECT_EQ((std::vector<int>{2, 4, 3, 1}), ids);
  // The merged job takes over the other one's priority and urgency as well as its items.
  EXPECT_EQ(0, bulk->GetPriority());
  EXPECT_EQ(2, bulk->m_nUrgency);

  TScanRef<CMSM_ScanFile> none(new CMSM_ScanFile(), false);
  // A job without items has nothing to merge, and the result says so.
  EXPECT_FALSE(bulk->Merge(*none, false, [](int) { return false; }));
}

TEST(ScanMessages, StripOptionsKeepsOnlyItemsWithAKeepBit) {
  TScanRef<CMSM_ScanFile> bulk(new CMSM_ScanFile(), false);
  bulk->AddItem(Item(1, 0, 0x08), false);         // analysis only: removed
  bulk->AddItem(Item(2, 0, 0x18), false);         // tempo stays
  bulk->AddItem(Item(3, 0, 0x01), false);         // untouched
  bulk->AddItem(Item(4, 0, 0x88 | 0x20), false);  // loudness stays
  // Clears the bits of 0x88 and removes an item that loses one and has no bit of 0x30 left. 0x08
  // becomes 0 and goes, 0x18 becomes 0x10, and 0xA8 becomes 0x20.
  EXPECT_EQ(1, bulk->StripOptions(0x88, 0x30));
  const auto items = bulk->GetItems();
  ASSERT_EQ(3u, items.size());
  auto it = items.begin();
  EXPECT_EQ(0x10u, it->options);
  // This item has no keep bit either, but it had nothing to strip and so stays.
  EXPECT_EQ(0x01u, (++it)->options);
  EXPECT_EQ(0x20u, (++it)->options);
  EXPECT_EQ(1, bulk->CountItemsWithOptions(0x10));
}
