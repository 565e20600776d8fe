#include "conversion/BatchConverter.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "conversion/ConversionInfo.h"
#include "conversion/EncFileInfo.h"
#include "conversion/Encoders.h"
#include "conversion/tests/ConversionTestUtil.h"
#include "media/FileInfo.h"
#include "media/FileInfoArray.h"
#include "media/detail/OrvelFM.h"
#include "platform/win32/dialogs/Dialogs.h"

using namespace convtest;
using OvOSAL::OvPath;
using OvOSAL::OvString;

namespace {

int Quiet(const wchar_t*, UINT) { return IDOK; }

// Every file below a folder, relative to it, sorted.
std::vector<std::string> Tree(const std::string& root) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root))
    if (entry.is_regular_file()) names.push_back(std::filesystem::relative(entry.path(), root).string());
  std::sort(names.begin(), names.end());
  return names;
}

class BatchConverterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!HaveTool("sox") || !HaveTool("ffprobe")) GTEST_SKIP() << "sox and ffprobe are needed";
    conversion::RegisterEncoders();
    media_detail::COrvelFM::SetInstance(&fm_);
    CConversionManager::SetMessageHandler(&Quiet);
    dir_ = ScratchDir("batch");
    out_ = ScratchDir("batch_out");
    std::filesystem::create_directories(dir_ + "/Urlaub");
    ASSERT_TRUE(MakeWav(dir_ + "/Urlaub/lied.wav", 1.0));
    WriteBytes(dir_ + "/Urlaub/a.jpg", "\xff\xd8\xff\xe0 bild a");
    WriteBytes(dir_ + "/Urlaub/b.jpg", "\xff\xd8\xff\xe0 bild b");
    EncoderSettings& settings = conversion::GetConversionManager()->GetSettings();
    settings = EncoderSettings{};
    CAudioEncoder::InitDefaultSettings(eEncFlac, &settings);
    settings.type = eEncFlac;
  }
  void TearDown() override {
    if (dir_.empty()) return;
    conversion::ShutdownConversion();
    CConversionManager::SetMessageHandler(nullptr);
    media_detail::COrvelFM::SetInstance(nullptr);
    conversion::UnregisterEncoders();
  }
  CFileInfo* Record(const std::string& host, UINT type) {
    auto* record = new CFileInfo();
    record->SetPathText(WinPath(host).c_str());
    record->SetFileType(type);
    return record;
  }

  std::string dir_, out_;
  media_detail::COrvelFM fm_;
};

TEST_F(BatchConverterTest, AFolderIsRecreatedWithItsPicturesCopiedAndItsAudioConverted) {
  CFileInfoArray selection;
  selection.Add(Record(dir_ + "/Urlaub", CFileInfo::eTypeFolder));
  CBatchConverterParams params;
  params.convertAudio = 1;
  params.queueDirect = 0;  // all at once, here
  params.options.words[EncoderDialogOptions::eSkipDialog] = 1;
  CBatchConverter converter;
  CFileInfoArray out;
  ASSERT_EQ(converter.Convert(OvString(WinPath(out_).c_str()), selection, out, params, nullptr), 1);
  const std::vector<std::string> tree = Tree(out_);
  ASSERT_EQ(tree.size(), 3u) << ::testing::PrintToString(tree);
  EXPECT_EQ(tree[0], "Urlaub/a.jpg");
  EXPECT_EQ(tree[1], "Urlaub/b.jpg");
  EXPECT_EQ(ReadBytes(out_ + "/Urlaub/a.jpg"), ReadBytes(dir_ + "/Urlaub/a.jpg"));
  // The audio file is converted below the recreated folder.
  EXPECT_EQ(tree[2].rfind("Urlaub/", 0), 0u);
  EXPECT_EQ(tree[2].substr(tree[2].size() - 9), "lied.flac");
  ToolResult probe = RunTool({"ffprobe", "-v", "error", "-show_entries", "stream=codec_name", "-of", "csv=p=0",
                              out_ + "/" + tree[2]});
  EXPECT_EQ(probe.out, "flac\n");
  EXPECT_EQ(out.GetCount(), 3);
}

TEST_F(BatchConverterTest, ExistingCopiesAreNotOverwrittenAndQueuedConversionsGoToTheDialog) {
  std::filesystem::create_directories(out_);
  WriteBytes(out_ + "/a.jpg", "alt");
  CFileInfoArray selection;
  selection.Add(Record(dir_ + "/Urlaub/a.jpg", CFileInfo::eTypePicture));
  selection.Add(Record(dir_ + "/Urlaub/lied.wav", CFileInfo::eTypeWav));
  struct Sink : IConversionJobSink {
    int jobs = 0;
    bool AddJob(CConversionInfo*, bool) override { return ++jobs > 0; }
  } sink;
  CConversionManager::SetJobSink(&sink);
  CBatchConverterParams params;
  params.convertAudio = 1;
  params.options.words[EncoderDialogOptions::eSkipDialog] = 1;
  CBatchConverter converter;
  CFileInfoArray out;
  EXPECT_EQ(converter.Convert(OvString(WinPath(out_).c_str()), selection, out, params, nullptr), 1);
  CConversionManager::SetJobSink(nullptr);
  EXPECT_EQ(ReadBytes(out_ + "/a.jpg"), "alt");
  EXPECT_EQ(sink.jobs, 1);  // one direct conversion, queued
}

TEST(BatchConverterCaption, WordsByMediaClass) {
  auto make = [](UINT type) {
    auto* r = new CFileInfo();
    r->SetFileType(type);
    r->SetPathText(type == CFileInfo::eTypePicture ? L"C:\\a.jpg" : L"C:\\a.mp3");
    return r;
  };
  CFileInfoArray none, one, three, mixed;
  one.Add(make(CFileInfo::eTypeMp3));
  for (int i = 0; i < 3; ++i) three.Add(make(CFileInfo::eTypeMp3));
  mixed.Add(make(CFileInfo::eTypeMp3));
  mixed.Add(make(CFileInfo::eTypePicture));
  EXPECT_EQ(std::wstring(CBatchConverter::GetSelectionCaption(none)), L"Files");
  EXPECT_EQ(std::wstring(CBatchConverter::GetSelectionCaption(one)), L"Audiodatei");
  EXPECT_EQ(std::wstring(CBatchConverter::GetSelectionCaption(three)), L"Audiodateien");
  EXPECT_EQ(std::wstring(CBatchConverter::GetSelectionCaption(mixed)), L"Dateien");
}

}  // namespace
