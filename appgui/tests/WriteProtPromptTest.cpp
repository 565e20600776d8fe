// The write-protection prompts in a real tag write: a read-only Ogg file
// (made with sox and oggenc) brings the program's message box; "Nein"
// leaves the file as it was, byte for byte, "Ja" writes it and puts the
// read-only attribute back, "Nein Alle" answers the next files too.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "appgui/WriteBackMessages.h"
#include "appgui/WriteProtHandlerJorvoUI.h"
#include "appgui/tests/InfoDlgTestSupport.h"
#include "media/ContentInfo.h"
#include "media/FileInfo.h"
#include "media/FileInfoLibrary.h"
#include "media/WriteContentInfo.h"
#include "media/detail/OrvelFM.h"
#include "platform/win32/files/FileApi.h"
#include "skin/controls/SkinnedControls.h"
#include "skin/drawing/GUIUtils.h"

using namespace infodlg_test;

namespace {

// Runs tag writes on real files with a scripted user. The fixture registers the prompt handler and
// a main window whose script steps receive the message box and click in it; a test then makes an
// Ogg file, loads it into a record with a new title and passes that to CWriteContentInfo. The
// outcome is judged by the file's bytes, its read-only attribute and the number of script steps
// run. The last test also installs its own library and message factory, which it has to take out
// again at its end.
[[maybe_unused]] const int kHeadless = (setenv("SONVERA_HEADLESS", "1", 0), 0);

using Bytes = std::vector<char>;
// Binary mode keeps each byte as stored, which the before and after comparisons need. A file that
// cannot be opened gives an empty vector.
Bytes ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
bool HaveTool(const char* name) {
  // "command -v" is built into the shell, hence the detour through sh; it exits with 0 when the
  // tool is found.
  return sonvera::testing::RunTool({"sh", "-c", std::string("command -v ") + name}).exitCode == 0;
}
bool IsReadOnly(const std::string& path) {
  const DWORD attributes = GetFileAttributesW(sonvera::win32::HostToMappedPath(path).c_str());
  // INVALID_FILE_ATTRIBUTES has all bits set, so without the first test a missing file would pass
  // as read-only.
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0;
}

class WriteProtPromptTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A skip leaves SetUp here and the test body does not run, but TearDown still does; that is
    // why it checks for a window before destroying it.
    if (!HaveTool("sox") || !HaveTool("oggenc")) GTEST_SKIP() << "sox and oggenc are needed";
    static Factory factory;
    OvConfigurationManager::SetFactory(&factory);
    App();
    RegisterSkinnedControlsWithDesigner();
    ASSERT_TRUE(main.Make());
    App().m_pMainWnd = &main;
    CWriteContentInfo::RegisterPrompt(&prompt);
  }
  // The prompt is unregistered while the member still exists, and the application lets go of the
  // main window before that window is destroyed.
  void TearDown() override {
    CWriteContentInfo::UnregisterPrompt(&prompt);
    // Balances the AddRef made in Record.
    for (CFileInfo* record : records) record->Release();
    App().m_pMainWnd = nullptr;
    if (main.GetSafeHwnd() != nullptr) main.DestroyWindow();
    Pump();
  }
  // A read-only Ogg file.
  std::string Make(const std::string& name, bool readOnly = true) {
    const std::string path = HostPath(name);
    const std::string wav = path + ".wav";
    std::filesystem::remove(path);
    // A mono sine of 0.3 seconds at 44100 Hz, so 13230 samples: enough for a real Ogg file that is
    // quick to make.
    EXPECT_EQ(0, sonvera::testing::RunTool({"sox", "-n", "-r", "44100", "-c", "1", "-b", "16", wav, "synth", "0.3",
                                            "sine", "440"})
                     .exitCode);
    EXPECT_EQ(0, sonvera::testing::RunTool({"oggenc", "-Q", "-q", "1", "-o", path, wav}).exitCode);
    std::filesystem::remove(wav);
    if (!readOnly) return path;
    // Set last, once the encoder has finished writing the file.
    EXPECT_TRUE(SetFileAttributesW(sonvera::win32::HostToMappedPath(path).c_str(), FILE_ATTRIBUTE_READONLY));
    return path;
  }
  // Loads the file into a new record and changes the title in memory only; the file changes when a
  // writer stores it. The fixture keeps the reference, so callers must not release the pointer.
  CFileInfo* Record(const std::string& path) {
    auto* record = new CFileInfo;
    record->AddRef();
    records.push_back(record);
    EXPECT_TRUE(media_detail::COrvelFM::GetInstance().GetFileInfo(
        OvOSAL::OvPath(sonvera::win32::HostToMappedPath(path).c_str()), *record, 0, 0));
    record->SetUpToDate(true);
    CContentInfo& content = *record;
    // Comes after the load, so that the load cannot replace the new title.
    content.SetTitle(L"Neuer Titel");
    return record;
  }
  COVGUIUtils utils;
  MainWindow main;
  CWriteProtHandlerJorvoUI prompt;
  std::vector<CFileInfo*> records;
};

TEST_F(WriteProtPromptTest, NoLeavesTheReadOnlyFileByteForByte) {
  const std::string path = Make("nein.ogg");
  const Bytes before = ReadAll(path);
  std::wstring text;
  std::vector<bool> shown;
  // The step captures by reference, so text and shown have to outlive the write that brings up the
  // box.
  main.Script({[&](HWND box) {
    text = sonvera::controls::tests::raw::TextOf(::GetDlgItem(box, IDC_INFORMATION));
    shown = {Visible(box, IDYES), Visible(box, IDNO), Visible(box, IDYESALL), Visible(box, IDNOALL)};
    ClickItem(box, IDNO);
  }});
  {
    // The inner block ends the writer before the checks, so a box shown by its destructor would be
    // counted too. With false as the first argument the two "all" buttons stay hidden.
    CWriteContentInfo writer(false, true);
    EXPECT_FALSE(writer.WriteTags(Record(path), false, false, true));
  }
  EXPECT_EQ(main.StepsRun(), 1u);
  EXPECT_FALSE(main.Exhausted());
  const std::wstring windowsPath = sonvera::win32::HostToMappedPath(path);
  // The message names the mapped Windows path, not the host path used to make the file.
  EXPECT_EQ(text, L"Die Datei " + windowsPath + L" ist schreibgeschützt!\nMöchten Sie dennoch fortfahren?");
  EXPECT_EQ(shown, (std::vector<bool>{true, true, false, false}));
  EXPECT_EQ(ReadAll(path), before);
  EXPECT_TRUE(IsReadOnly(path));
}

TEST_F(WriteProtPromptTest, YesWritesTheFileAndItIsReadOnlyAgain) {
  const std::string path = Make("ja.ogg");
  const Bytes before = ReadAll(path);
  main.Script({[&](HWND box) { ClickItem(box, IDYES); }});
  {
    CWriteContentInfo writer(false, true);
    EXPECT_TRUE(writer.WriteTags(Record(path), false, false, true));
  }
  EXPECT_EQ(main.StepsRun(), 1u);
  const Bytes after = ReadAll(path);
  EXPECT_NE(after, before);
  const std::string title = "Neuer Titel";
  // Vorbis comments store text as plain UTF-8, so the ASCII title can be found by a byte search.
  EXPECT_NE(std::search(after.begin(), after.end(), title.begin(), title.end()), after.end());
  EXPECT_TRUE(IsReadOnly(path));
}

TEST_F(WriteProtPromptTest, NoToAllWithSeveralFilesAnswersTheNextFileWithoutAsking) {
  const std::string first = Make("alle1.ogg"), second = Make("alle2.ogg");
  const Bytes before1 = ReadAll(first), before2 = ReadAll(second);
  std::vector<bool> shown;
  // One step serves two files: the second write has to be answered by the first click.
  main.Script({[&](HWND box) {
    shown = {Visible(box, IDYES), Visible(box, IDYESALL), Visible(box, IDNO), Visible(box, IDNOALL)};
    ClickItem(box, IDNOALL);
  }});
  {
    // Both files go through the same writer, and true as the first argument brings all four
    // buttons.
    CWriteContentInfo writer(true, true);
    EXPECT_FALSE(writer.WriteTags(Record(first), false, false, true));
    EXPECT_FALSE(writer.WriteTags(Record(second), false, false, true));
  }
  EXPECT_EQ(main.StepsRun(), 1u);
  EXPECT_FALSE(main.Exhausted());
  EXPECT_EQ(shown, (std::vector<bool>{true, true, true, true}));
  EXPECT_EQ(ReadAll(first), before1);
  EXPECT_EQ(ReadAll(second), before2);
}

}  // namespace

namespace {

// A library that has something to say about every record it stores.
class TalkativeLibrary : public IFileInfoLibrary {
 public:
  bool EnsureOpen() override { return true; }
  bool FlushFileInfo(CFileInfo&) override { return ++flushes, true; }
  bool StoreFileInfo(CFileInfo& record, bool prompt, IFileInfoMessages* messages) override {
    seenPrompt = prompt;
    // Without a collector the call is only counted; with one, a line naming the record's path is
    // added. The test tells the two ways apart by this counter.
    if (messages == nullptr) return ++alone, true;
    std::wstring line = L"Gespeichert: ";
    line += static_cast<const wchar_t*>(record.GetPath());
    messages->AddMessage(line.c_str(), MB_ICONWARNING);
    return true;
  }
  int flushes = 0, alone = 0;
  bool seenPrompt = false;
};

TEST_F(WriteProtPromptTest, TheLibraryMessagesOfSeveralFilesAreShownInOneSummaryWhenTheWriterGoes) {
  // Neither file is read-only, so no write-protection box can add to the step count.
  const std::string first = Make("summe1.ogg", false), second = Make("summe2.ogg", false);
  TalkativeLibrary library;
  SetFileInfoLibrary(&library);
  // Has to be set before the writer is built, whose collector is checked right after construction.
  CWriteContentInfo::SetMessagesFactory(&CFileInfoMessagesJorvo::Create);
  std::wstring text;
  main.Script({[&](HWND box) {
    text = sonvera::controls::tests::raw::TextOf(::GetDlgItem(box, IDC_INFORMATION));
    ClickItem(box, IDOK);
  }});
  {
    CWriteContentInfo writer(true, true);
    ASSERT_NE(writer.GetMessages(), nullptr);
    EXPECT_TRUE(writer.WriteTags(Record(first), true, false, false));
    EXPECT_TRUE(writer.WriteTags(Record(second), true, false, false));
    // Waits up to 60000 ms for both writes, so that both messages are in. No box may have appeared
    // by then; it comes when the block ends the writer.
    EXPECT_TRUE(writer.WaitForQueuedWrites(60000));
    EXPECT_EQ(main.StepsRun(), 0u);
  }
  EXPECT_EQ(main.StepsRun(), 1u);
  // Each message gets a leading "* ", a blank line stands between two of them, and they keep the
  // order of the writes.
  EXPECT_EQ(text, L"* Gespeichert: " + sonvera::win32::HostToMappedPath(first) + L"\r\n\r\n* Gespeichert: " +
                      sonvera::win32::HostToMappedPath(second));
  EXPECT_TRUE(library.seenPrompt);
  EXPECT_EQ(library.alone, 0);

  // One file, or no prompts: no collector, the library reports by itself.
  {
    CWriteContentInfo writer(false, true);
    EXPECT_EQ(writer.GetMessages(), nullptr);
    EXPECT_TRUE(writer.WriteTags(Record(first), true, false, true));
  }
  // The collector took the first two stores, so this is the first one without it. The step count
  // stays at 1: no further summary box came up.
  EXPECT_EQ(library.alone, 1);
  EXPECT_EQ(main.StepsRun(), 1u);
  // The library is a local object, so its pointer must be taken out before the test returns.
  CWriteContentInfo::SetMessagesFactory(nullptr);
  SetFileInfoLibrary(nullptr);
}

}  // namespace
