// "KnownPortables.xml": read when the list is made, written back when it
// goes, normalised; the written file is judged by xmllint. A file that
// exists but cannot be read is kept as it was.

#include <gtest/gtest.h>

#include <cstring>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/KnownPortables.h"
#include "platform/testing/TestEnv.h"
#include "platform/testing/Tool.h"
#include "platform/win32/files/PathMapping.h"

namespace fs = std::filesystem;
using sonvera::testing::RunTool;

namespace {

// Gives each test a folder of its own and counts the messages the list wants to show. The list
// reads its file when constructed and writes it when destroyed, so tests put it in an inner block
// and look at the file only after that block has closed. Write and Bytes handle the raw file, and
// Query lets xmllint judge the result.
class KnownPortables : public ::testing::Test {
 protected:
  void SetUp() override {
    // The counter is shared by all tests of the process and goes up first, giving known-1, known-2
    // and so on. Only the folder is made, so a test that writes nothing starts with a missing
    // file.
    m_file = fs::path(sonvera::testing::TestRoot()) / ("known-" + std::to_string(++s_run)) / "KnownPortables.xml";
    fs::create_directories(m_file.parent_path());
    CKnownPortableList::SetMessageShower([this](const wchar_t*) { ++m_messages; });
  }
  // The message function captures this fixture, so it has to be taken away before the fixture is
  // destroyed.
  void TearDown() override { CKnownPortableList::SetMessageShower(nullptr); }
  // The list wants a path in the program's own form, while the streams and xmllint use the host's
  // path; both name the same file.
  std::wstring Path() const { return sonvera::win32::HostToMappedPath(m_file.string()); }
  // Binary mode keeps the bytes exact for the later comparison. The temporary stream closes at the
  // end of the statement, so the text is in the file before a list opens it.
  void Write(const std::string& xml) { std::ofstream(m_file, std::ios::binary) << xml; }
  std::string Bytes() const {
    std::ifstream in(m_file, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  // xmllint's answer to an XPath expression over the written file.
  std::string Query(const std::string& xpath) const {
    auto r = RunTool({"xmllint", "--xpath", xpath, m_file.string()});
    // A failed query returns xmllint's error as text, so the comparison in the test fails and
    // shows the reason instead of looking like an empty value.
    if (r.exitCode != 0) return "<xmllint: " + r.err + ">";
    // xmllint ends its answer with a newline, which would spoil every comparison.
    if (!r.out.empty() && r.out.back() == '\n') r.out.pop_back();
    return r.out;
  }

  static inline int s_run = 0;
  fs::path m_file;
  int m_messages = 0;
};

TEST_F(KnownPortables, AMissingFileIsWrittenWithTheRootAndVersionOne) {
  { CKnownPortableList list(Path().c_str()); EXPECT_EQ(list.GetCount(), 0); }
  EXPECT_EQ(Query("string(/KnownPortableList/@MajorVersion)"), "1");
  EXPECT_EQ(Query("string(/KnownPortableList/@MinorVersion)"), "1");
  EXPECT_EQ(Query("count(/KnownPortableList/*)"), "0");
  // A missing file is an ordinary first start and shows no message.
  EXPECT_EQ(m_messages, 0);
}

TEST_F(KnownPortables, ADeviceWithOnlyItsNameGetsEveryDefaultWrittenBack) {
  // The file says MinorVersion 0 and the check below wants 1, so the version is written anew and
  // not copied from the input.
  Write("<?xml version=\"1.0\"?><KnownPortableList MajorVersion=\"1\" MinorVersion=\"0\">"
        "<KnownPortable Name=\"Walkman\"/><Unknown a=\"1\"><Deeper/></Unknown></KnownPortableList>");
  {
    CKnownPortableList list(Path().c_str());
    ASSERT_EQ(list.GetCount(), 1);
    EXPECT_STREQ(static_cast<const wchar_t*>(list.GetAt(0)->name), L"Walkman");
  }
  const std::string d = "/KnownPortableList/KnownPortable[@Name='Walkman']";
  EXPECT_EQ(Query("string(/KnownPortableList/@MinorVersion)"), "1");
  EXPECT_EQ(Query("count(/KnownPortableList/*)"), "1");  // the unknown element is not carried
  EXPECT_EQ(Query("string(" + d + "/Synchronisation/@LocalSyncPath)"), "C:\\Music\\Sync");
  EXPECT_EQ(Query("string(" + d + "/Synchronisation/@RemoteSyncPath)"), "__");
  EXPECT_EQ(Query("string(" + d + "/GeneralOptions/@TreatAsPortable)"), "true");
  EXPECT_EQ(Query("string(" + d + "/RenameOptions/@PreservePlayOrder)"), "true");
  EXPECT_EQ(Query("string(" + d + "/ConvertOption/@ConvertType)"), "true");
  EXPECT_EQ(Query("string(" + d + "/KavrelOptions/@TransferKavrel)"), "true");
  EXPECT_EQ(Query("string(" + d + "/EncoderOptions/@EncoderType)"), "7");
  EXPECT_EQ(Query("string(" + d + "/EncoderOptions/@SampleRate)"), "0");
  EXPECT_EQ(Query("string(" + d + "/EncoderOptions/@MP3ProEnabled)"), "0");
  // The groups in their order.
  std::vector<std::string> groups;
  for (const char* g : {"Identification", "GeneralOptions", "Synchronisation", "RenameOptions", "ConvertOption",
                        "EncoderOptions", "KavrelOptions"})
    groups.push_back(Query("name(" + d + "/*[" + std::to_string(groups.size() + 1) + "])") == g ? g : "?");
  EXPECT_EQ(groups, (std::vector<std::string>{"Identification", "GeneralOptions", "Synchronisation", "RenameOptions",
                                              "ConvertOption", "EncoderOptions", "KavrelOptions"}));
}

TEST_F(KnownPortables, ValuesAreReadAsTheirKindsAndWrittenBack) {
  struct Case {
    const char* what;
    std::string element;  // inside the device
    std::string xpath;    // below the device
    // What the query must give after the file was written back. In "10/128000" the 1 is Downmix,
    // the 0 is LCStereo, which the input leaves out, and 128000 is the Bitrate.
    std::string written;
  };
  // "D/" stands for the device element.
  const std::vector<Case> cases = {
      {"type 4 keeps its three values",
       "<EncoderOptions EncoderType=\"4\" SampleRate=\"32000\" BitRate=\"96000\" Channels=\"1\"/>",
       "concat(D/EncoderOptions/@EncoderType,'/',D/EncoderOptions/@SampleRate,'/',D/EncoderOptions/@BitRate,'/',"
       "D/EncoderOptions/@Channels)",
       "4/32000/96000/1"},
      {"true in capitals is true", "<ConvertOption ConvertAlways=\"TRUE\"/>", "string(D/ConvertOption/@ConvertAlways)",
       "true"},
      {"1 is true", "<ConvertOption ConvertAlways=\"1\"/>", "string(D/ConvertOption/@ConvertAlways)", "true"},
      {"another word is false", "<ConvertOption ConvertType=\"yes\"/>", "string(D/ConvertOption/@ConvertType)",
       "false"},
      {"a number that does not parse is 0", "<Synchronisation SyncMode=\"abc\"/>",
       "string(D/Synchronisation/@SyncMode)", "0"},
      {"texts stay as they are",
       "<Identification CanonicalName=\"MTP:10458A3B\" DisplayName=\"Mein &amp; Player\"/>",
       "concat(D/Identification/@CanonicalName,'|',D/Identification/@DisplayName)", "MTP:10458A3B|Mein & Player"},
      {"a flag of type 7 sets its bit", "<EncoderOptions EncoderType=\"7\" Downmix=\"1\" Bitrate=\"128000\"/>",
       "concat(D/EncoderOptions/@Downmix,D/EncoderOptions/@LCStereo,'/',D/EncoderOptions/@Bitrate)", "10/128000"},
      {"type 5 reads its values over the record, a missing one stays",
       "<EncoderOptions EncoderType=\"5\" BitRate=\"256000\" WriteXINGVBRHeader=\"true\"/>",
       "concat(D/EncoderOptions/@BitRate,'/',D/EncoderOptions/@WriteXINGVBRHeader,'/',D/EncoderOptions/@SampleRate)",
       "256000/true/0"},
  };
  // Every case replaces the file, lets a list read and write it, and then asks for the result, so
  // no case sees the values of the one before.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Write("<?xml version=\"1.0\"?><KnownPortableList MajorVersion=\"1\"><KnownPortable Name=\"P\">" + c.element +
          "</KnownPortable></KnownPortableList>");
    { CKnownPortableList list(Path().c_str()); }
    std::string xpath = c.xpath;
    // Runs until no "D/" is left, as an expression may hold several. The inserted path contains no
    // "D/" itself, so the loop ends. "string(D/ConvertOption/@ConvertAlways)" becomes
    // "string(/KnownPortableList/KnownPortable/ConvertOption/@ConvertAlways)".
    for (size_t at; (at = xpath.find("D/")) != std::string::npos;)
      xpath.replace(at, 2, "/KnownPortableList/KnownPortable/");
    EXPECT_EQ(Query(xpath), c.written);
  }
}

TEST_F(KnownPortables, AnotherMajorVersionIsToldOnceAndTheDevicesStillLoad) {
  Write("<?xml version=\"1.0\"?><KnownPortableList MajorVersion=\"2\"><KnownPortable Name=\"A\"/>"
        "<KnownPortable Name=\"B\"/></KnownPortableList>");
  {
    CKnownPortableList list(Path().c_str());
    EXPECT_EQ(list.GetCount(), 2);
  }
  // One message for the whole file, not one for each of its two devices.
  EXPECT_EQ(m_messages, 1);
  // The written file carries version 1 in place of the 2 that was read, and both devices are still
  // in it.
  EXPECT_EQ(Query("string(/KnownPortableList/@MajorVersion)"), "1");
  EXPECT_EQ(Query("count(/KnownPortableList/KnownPortable)"), "2");
}

TEST_F(KnownPortables, AFileThatCannotBeReadIsKeptAsItWas) {
  // The first text breaks off with its elements still open, the second has no markup at all; both
  // must count as unreadable.
  const std::vector<std::string> broken = {
      "<?xml version=\"1.0\"?><KnownPortableList MajorVersion=\"1\"><KnownPortable Name=\"A\">",
      "not xml at all",
  };
  for (const std::string& bytes : broken) {
    Write(bytes);
    {
      CKnownPortableList list(Path().c_str());
      // The flag can be asked only while the list lives, but the bytes are compared after the
      // block, since the destructor is where the file would be overwritten.
      EXPECT_TRUE(list.IsFileUnreadable());
    }
    EXPECT_EQ(Bytes(), bytes);
  }
}

}  // namespace

// What a device's groups hold after reading, as the program sees them: the
// file's values where it has them, each group's defaults elsewhere, the
// group names found without regard to case; a second device of the file
// keeps its own values.
TEST_F(KnownPortables, EachGroupHoldsTheFilesValuesOverItsDefaults) {
  // Device A leaves out GeneralOptions and Synchronisation and writes "identification" in small
  // letters; device B has only Synchronisation. So each device shows the defaults of the groups it
  // lacks.
  Write("<?xml version=\"1.0\"?><KnownPortableList MajorVersion=\"1\">"
        "<KnownPortable Name=\"A\"><identification CanonicalName=\"MTP:1\"/>"
        "<ConvertOption ConvertAlways=\"TRUE\" ConvertType=\"no\"/>"
        "<RenameOptions DoRenameFiles=\"1\" NameMask=\"%a - %t\" EncFNameMask=\"3\"/>"
        "<EncoderOptions EncoderType=\"4\" SampleRate=\"32000\" BitRate=\"96000\" Channels=\"1\"/>"
        "<KavrelOptions TransferKavrel=\"false\"/></KnownPortable>"
        "<KnownPortable Name=\"B\"><Synchronisation DoSync=\"true\" SyncMode=\"2\"/></KnownPortable>"
        "</KnownPortableList>");
  // This list stays alive to the end of the test, because a and b refer to devices obtained from
  // it.
  CKnownPortableList list(Path().c_str());
  ASSERT_EQ(list.GetCount(), 2);
  const CKnownPortable& a = *list.GetAt(0);
  const CKnownPortable& b = *list.GetAt(1);
  EXPECT_STREQ(static_cast<const wchar_t*>(a.identification.canonicalName), L"MTP:1");
  EXPECT_TRUE(a.convert.convertAlways);
  // "no" is neither "true" nor "1" and so reads as false. The default is true, as device B shows
  // below, so this value did come from the file.
  EXPECT_FALSE(a.convert.convertType);
  EXPECT_FALSE(a.convert.convertNone);
  EXPECT_TRUE(a.rename.doRenameFiles);
  EXPECT_STREQ(static_cast<const wchar_t*>(a.rename.nameMask), L"%a - %t");
  EXPECT_EQ(a.rename.encFNameMask, 3);
  EXPECT_TRUE(a.rename.preservePlayOrder);  // its default
  EXPECT_EQ(a.encode.encoder.type, 4);
  // For type 4 the parameters begin with three 32-bit numbers in the order sample rate, bit rate,
  // channels. Copying the bytes out avoids reading the parameter block through a pointer of
  // another type.
  int32_t values[3] = {};
  std::memcpy(values, a.encode.encoder.params, sizeof values);
  EXPECT_EQ(values[0], 32000);
  EXPECT_EQ(values[1], 96000);
  EXPECT_EQ(values[2], 1);
  // The default here is true, as device B shows, so false proves that the file's value was taken.
  EXPECT_FALSE(a.kavrel.transferKavrel);
  EXPECT_TRUE(a.general.treatAsPortable);
  EXPECT_FALSE(a.synchronisation.doSync);
  EXPECT_STREQ(static_cast<const wchar_t*>(a.synchronisation.localSyncPath), L"C:\\Music\\Sync");
  // Device A has DoSync false by default, so B's true shows that the two records are separate.
  EXPECT_TRUE(b.synchronisation.doSync);
  EXPECT_EQ(b.synchronisation.syncMode, 2);
  EXPECT_EQ(b.encode.encoder.type, 7);  // the default record
  EXPECT_TRUE(b.kavrel.transferKavrel);
  EXPECT_TRUE(b.convert.convertType);
}
