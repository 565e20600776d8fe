// The own video format's sound-track reader over a stand-in for the video
// import library: every step of opening, the stream information's fields,
// reads, and what is released when.

#include "conversion/OVVAudioFile.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "conversion/SourceReaders.h"
#include "platform/win32/base/Errors.h"

namespace {

// The controller holds this record, so the counts can still be read after the stream and importer
// have deleted themselves.
struct Log {
  std::string identified, opened;
  int streamReleases = 0, importerReleases = 0, closes = 0;
};

class FakeStream : public IVideoImportAudioStream {
 public:
  FakeStream(Log& log, HRESULT prepare) : m_log(log), m_prepare(prepare) {
    // Byte i holds i * 7 modulo 256, so byte 100 is 700 - 512 = 188. The pattern repeats only
    // after 256 bytes, which makes a read from a slightly wrong position show up in the
    // comparison.
    for (int i = 0; i < 1000; ++i) data.push_back(BYTE(i * 7));
  }
  HRESULT Open(const char* path, DWORD a, DWORD b) override {
    m_log.opened = path;
    // Both values must be zero. The test that calls the reader's Open with 5, TRUE and 9 would get
    // E_FAIL here if those arguments were passed through.
    return a == 0 && b == 0 ? S_OK : E_FAIL;
  }
  HRESULT Prepare(DWORD, DWORD) override { return m_prepare; }
  HRESULT GetInfo(BYTE* info) override {
    // The filler makes a field taken from a wrong offset come out as 0xEE bytes instead of a
    // harmless-looking zero. It also covers the two bytes after the format fields, so the cbSize
    // of 0 expected below cannot have been copied from this block. The caller's buffer must hold
    // kInfoSize bytes.
    std::memset(info, 0xEE, COVVAudioFile::kInfoSize);
    const ULONGLONG length = data.size();
    // The length is a 64-bit byte count at offset 8. The fields from offset 152 to 167 follow the
    // order of WAVEFORMATEX up to wBitsPerSample.
    std::memcpy(info + 8, &length, 8);
    const WORD tag = 1, channels = 2, align = 4, bits = 16;
    const DWORD rate = 48000, bytes = 192000;
    std::memcpy(info + 152, &tag, 2);
    std::memcpy(info + 154, &channels, 2);
    std::memcpy(info + 156, &rate, 4);
    std::memcpy(info + 160, &bytes, 4);
    std::memcpy(info + 164, &align, 2);
    std::memcpy(info + 166, &bits, 2);
    return S_OK;
  }
  // Succeeds for any range that starts inside the data (the stream pads).
  HRESULT Read(LONGLONG position, int count, void* buffer) override {
    // A start at or past the end fails, but a range that merely runs over it succeeds: 64 bytes
    // from position 990 give 10 data bytes and 54 zeros.
    if (position >= LONGLONG(data.size())) return E_FAIL;
    std::memset(buffer, 0, size_t(count));
    const size_t n = std::min(size_t(count), data.size() - size_t(position));
    std::memcpy(buffer, data.data() + position, n);
    return S_OK;
  }
  void Close() override { ++m_log.closes; }
  ULONG Release() override {
    ++m_log.streamReleases;
    // The object lives on the heap and ends here, so its holder must call this once and not touch
    // the pointer again. The log is outside the object and keeps the count.
    delete this;
    return 0;
  }
  std::vector<BYTE> data;

 private:
  Log& m_log;
  HRESULT m_prepare;
};

class FakeImporter : public IVideoImporter {
 public:
  FakeImporter(Log& log, bool hasStream, HRESULT prepare) : m_log(log), m_hasStream(hasStream), m_prepare(prepare) {}
  HRESULT QueryInterface(const GUID& iid, void** object) override {
    // On refusal the output pointer is left as it was. On success the caller receives a new stream
    // that it has to release separately from the importer.
    if (!m_hasStream || !(iid == kIID_VideoImportAudioStream)) return E_NOINTERFACE;
    *object = static_cast<IVideoImportAudioStream*>(new FakeStream(m_log, m_prepare));
    return S_OK;
  }
  ULONG Release() override {
    ++m_log.importerReleases;
    delete this;
    return 0;
  }

 private:
  Log& m_log;
  bool m_hasStream;
  HRESULT m_prepare;
};

class FakeController : public IVideoImportController {
 public:
  // The defaults describe an import that works, and a test changes single fields to make one step
  // fail. An identify result of 1 means recognised; the table below expects both 0 and -1 to stop
  // the opening.
  int identify = 1;
  bool creates = true, hasStream = true;
  HRESULT prepare = S_OK;
  Log log;
  int Identify(const char* path, GUID* classId) override {
    log.identified = path;
    // This marker is checked again in CreateImporter, which shows that the reader hands on the
    // class id it got from Identify.
    classId->Data1 = 0x1234;
    return identify;
  }
  HRESULT CreateImporter(const GUID& classId, DWORD flags, IVideoImporter** importer) override {
    if (!creates || classId.Data1 != 0x1234 || flags != 1) return E_FAIL;
    *importer = new FakeImporter(log, hasStream, prepare);
    return S_OK;
  }
};

// Registers a controller for the whole process and clears it again, so a later test finds none
// set. Declare it after the controller: it is then destroyed first, and the global pointer never
// outlives its target.
struct ControllerScope {
  explicit ControllerScope(IVideoImportController* c) { SetVideoImportController(c); }
  ~ControllerScope() { SetVideoImportController(nullptr); }
};

TEST(OVVAudioFile, WithoutTheImportLibraryNothingOpens) {
  ASSERT_EQ(GetVideoImportController(), nullptr);
  for (const wchar_t* path : {L"C:\\Video\\clip.ovv", L"C:\\Video\\clip.mov"}) {
    COVVAudioFile file{OvOSAL::OvString(path)};
    EXPECT_EQ(0u, file.GetBlockAlign());
    EXPECT_EQ(2, file.Open(0, FALSE, 0));
    EXPECT_EQ(0u, file.GetLength());
    // The same 128.0 is expected of the opened stream, whose 192000 bytes per second would come to
    // 1536 kbit/s, so the figure is not derived from the format.
    EXPECT_EQ(128.0, file.GetBitRate());
    EXPECT_EQ(10, file.GetReaderKind());
    char buffer[8];
    EXPECT_EQ(0, file.Read(0, 8, buffer));
  }
  // The common source reader's reader of both types.
  for (int type : {conversion::eReaderOvv, conversion::eReaderMov}) {
    // Creating the reader succeeds without the import library; the failure appears only when Open
    // is called.
    std::unique_ptr<CFMFile> reader(conversion::CreateReader(type, OvOSAL::OvString(L"C:\\Video\\x")));
    ASSERT_NE(reader, nullptr) << type;
    EXPECT_EQ(10, reader->GetReaderKind());
    EXPECT_EQ(2, reader->Open(0, FALSE, 0));
  }
}

TEST(OVVAudioFile, OpensTheImportersAudioStream) {
  FakeController controller;
  ControllerScope scope(&controller);
  {
    COVVAudioFile file{OvOSAL::OvString(L"C:\\Video\\\u00dcber.ovv")};
    ASSERT_EQ(0, file.Open(5, TRUE, 9));
    // The path went over in the ANSI code page.
    EXPECT_EQ("C:\\Video\\\xDC" "ber.ovv", controller.log.identified);
    EXPECT_EQ(controller.log.identified, controller.log.opened);
    const WAVEFORMATEX* format = file.GetFormat();
    ASSERT_NE(format, nullptr);
    EXPECT_EQ(1, format->wFormatTag);
    EXPECT_EQ(2, format->nChannels);
    EXPECT_EQ(48000u, format->nSamplesPerSec);
    EXPECT_EQ(192000u, format->nAvgBytesPerSec);
    EXPECT_EQ(4, format->nBlockAlign);
    EXPECT_EQ(16, format->wBitsPerSample);
    EXPECT_EQ(0, format->cbSize);
    EXPECT_EQ(4u, file.GetBlockAlign());
    EXPECT_EQ(1000u, file.GetLength());
    EXPECT_EQ(128.0, file.GetBitRate());
    EXPECT_EQ(0, file.IsVariableBitRate());

    std::vector<BYTE> buffer(64);
    ASSERT_EQ(64, file.Read(100, 64, buffer.data()));
    for (int i = 0; i < 64; ++i) EXPECT_EQ(BYTE((100 + i) * 7), buffer[i]);
    // Near the end the full count is reported, as the stream accepted it.
    EXPECT_EQ(64, file.Read(990, 64, buffer.data()));
    // The stream refuses a read that starts at its length, and the reader turns this into a count
    // of 0.
    EXPECT_EQ(0, file.Read(1000, 64, buffer.data()));
    EXPECT_EQ(64u, file.GetBuffer(0, 64, buffer.data()));

    file.Close();
    EXPECT_EQ(1, controller.log.closes);
    EXPECT_EQ(1, controller.log.streamReleases);
    EXPECT_EQ(1, controller.log.importerReleases);
    EXPECT_EQ(0, file.Read(0, 4, buffer.data()));
  }
  // The destructor of a closed reader releases nothing twice.
  EXPECT_EQ(1, controller.log.streamReleases);
  EXPECT_EQ(1, controller.log.importerReleases);
}

TEST(OVVAudioFile, EveryFailingStepGivesTwo) {
  // The two release counts follow from how far opening got: nothing was made, an importer alone,
  // or an importer and its stream. S_FALSE is a success code to the SUCCEEDED macro, yet the
  // reader must still give 2 for it.
  struct Case {
    const char* what;
    int identify;
    bool creates, hasStream;
    HRESULT prepare;
    int streamReleases, importerReleases;  // after the reader is gone
  } cases[] = {
      {"not identified", 0, true, true, S_OK, 0, 0},
      {"identify error", -1, true, true, S_OK, 0, 0},
      {"no importer", 1, false, true, S_OK, 0, 0},
      {"no audio stream", 1, true, false, S_OK, 0, 1},
      {"prepare not exactly 0", 1, true, true, S_FALSE, 1, 1},
      {"prepare fails", 1, true, true, E_FAIL, 1, 1},
  };
  for (const Case& c : cases) {
    // A new controller for each case starts the release counts at zero.
    FakeController controller;
    controller.identify = c.identify;
    controller.creates = c.creates;
    controller.hasStream = c.hasStream;
    controller.prepare = c.prepare;
    ControllerScope scope(&controller);
    {
      // The inner block ends the reader's life before the final counts are checked, while the
      // controller with its log is still there.
      COVVAudioFile file{OvOSAL::OvString(L"C:\\Video\\clip.mov")};
      EXPECT_EQ(2, file.Open(0, FALSE, 0)) << c.what;
      // What was made so far stays held until Close (here the destructor).
      EXPECT_EQ(0, controller.log.streamReleases) << c.what;
      EXPECT_EQ(0, controller.log.importerReleases) << c.what;
    }
    EXPECT_EQ(c.streamReleases, controller.log.streamReleases) << c.what;
    EXPECT_EQ(c.importerReleases, controller.log.importerReleases) << c.what;
  }
}

}  // namespace
