#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "foundation/Base64Coder.h"
#include "foundation/CodeCrypt.h"
#include "foundation/UNCConnection.h"
#include "platform/testing/TestEnv.h"
#include "platform/win32/base/HostDirs.h"
#include "platform/win32/files/PathMapping.h"

using OvOSAL::OvPath;
using OvOSAL::OvString;

namespace {

std::wstring W(const OvString& s) { return static_cast<const wchar_t*>(s); }

std::string Base64(const std::string& in, bool breaks = false) {
  CBase64Coder coder;
  coder.SetLineBreaks(breaks);
  std::string out(static_cast<size_t>(coder.GetEncodedSize(static_cast<int>(in.size()))), '\0');
  int n = coder.Encode(reinterpret_cast<const BYTE*>(in.data()), out.data(), static_cast<int>(in.size()));
  EXPECT_LE(static_cast<size_t>(n), out.size());
  EXPECT_EQ(out[static_cast<size_t>(n) - 1], '\0');
  return out.substr(0, static_cast<size_t>(n) - 1);
}

}  // namespace

TEST(UNCBase64, StandardVectorsAndDecodingRules) {
  // RFC 4648 section 10.
  const char* vectors[][2] = {{"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},      {"foo", "Zm9v"},
                              {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"}};
  CBase64Coder coder;
  for (auto& v : vectors) {
    EXPECT_EQ(Base64(v[0]), v[1]);
    BYTE out[16];
    int n = coder.Decode(v[1], out, sizeof out);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out), static_cast<size_t>(n)), v[0]);
    EXPECT_EQ(coder.GetDecodedSize(v[1]), static_cast<int>(strlen(v[0])));
  }
  BYTE out[16];
  EXPECT_EQ(coder.Decode("Zm9v\r\n Ym9v", out, sizeof out), 6);    // blanks skipped between groups
  EXPECT_EQ(coder.Decode("Zm9v Ym\tFy", out, sizeof out), 3);      // but end the text inside one
  EXPECT_EQ(coder.Decode("Zm9v!Ym", out, sizeof out), 3);           // stops at a stranger
  EXPECT_EQ(coder.Decode("Zm9vYmFy", out, 4), 4);                   // and at the capacity
  EXPECT_EQ(coder.GetDecodedSize("Zm9v!"), -1);
  EXPECT_EQ(coder.GetDecodedSize("Zm9v Y"), -1);
  // With line breaks: line feed and carriage return after every 45 input bytes.
  std::string long46(46, 'x');
  std::string broken = Base64(long46, true);
  EXPECT_EQ(broken.substr(60, 2), "\n\r");
  EXPECT_EQ(broken.find_first_of("\r\n"), 60u);
}

TEST(UNCCodeCrypt, ScrambleRoundTripsEveryLengthForOddAndEvenKeys) {
  for (size_t L : {1u, 2u, 5u, 8u, 11u}) {
    CCodeCrypt::KeyRecord record;
    record.mask = 0x3C;
    for (size_t i = 0; i < L; ++i) record.key.push_back(static_cast<BYTE>((0x91 * (i + 1)) ^ record.mask));
    const auto maskedKey = record.key;
    for (int n = 2; n <= 64; n += 2) {
      std::vector<BYTE> plain(static_cast<size_t>(n));
      for (int i = 0; i < n; ++i) plain[static_cast<size_t>(i)] = static_cast<BYTE>(i * 7 + n);
      std::vector<BYTE> data = plain;
      ASSERT_TRUE(CCodeCrypt::Scramble(data.data(), n, &record)) << L << " " << n;
      EXPECT_NE(data, plain) << L << " " << n;
      ASSERT_TRUE(CCodeCrypt::Unscramble(data.data(), n, &record));
      EXPECT_EQ(data, plain) << L << " " << n;
      EXPECT_EQ(record.key, maskedKey);  // the mask is put back
    }
  }
}

TEST(UNCCodeCrypt, RefusesWhatItCannotScramble) {
  CCodeCrypt::KeyRecord record;
  record.key = {1, 2, 3};
  std::vector<BYTE> data{1, 2, 3, 4, 5};
  const auto before = data;
  EXPECT_FALSE(CCodeCrypt::Scramble(data.data(), 5, &record));  // odd
  EXPECT_FALSE(CCodeCrypt::Scramble(data.data(), 0, &record));
  EXPECT_FALSE(CCodeCrypt::Scramble(nullptr, 4, &record));
  EXPECT_FALSE(CCodeCrypt::Scramble(data.data(), 4, nullptr));
  record.mode = 2;
  EXPECT_FALSE(CCodeCrypt::Scramble(data.data(), 4, &record));
  EXPECT_EQ(data, before);
  // Version 0: the key ends at its first zero byte; an empty key scrambles nothing.
  record.mode = 1;
  record.version = 0;
  record.key = {0, 9, 9};
  EXPECT_FALSE(CCodeCrypt::Scramble(data.data(), 4, &record));
  record.key = {7, 0, 9};
  ASSERT_TRUE(CCodeCrypt::Scramble(data.data(), 4, &record));
  CCodeCrypt::KeyRecord oneByte;
  oneByte.key = {7};
  ASSERT_TRUE(CCodeCrypt::Unscramble(data.data(), 4, &oneByte));
  EXPECT_EQ(std::vector<BYTE>(data.begin(), data.begin() + 4), std::vector<BYTE>(before.begin(), before.begin() + 4));
}

TEST(UNCStoredForm, EncodeDecodeTexts) {
  for (const wchar_t* text : {L"a", L"\\\\server\\share\\", L"M\u00FCller", L"\U0001F3B5 notes", L"x y z 1 2 3"}) {
    OvString stored = CUNCServerConnection::EncodeText(text);
    EXPECT_FALSE(stored.IsEmpty());
    EXPECT_EQ(stored.Find(L"\r"), -1);  // no line breaks
    EXPECT_EQ(W(CUNCServerConnection::DecodeText(stored)), text);
  }
  EXPECT_TRUE(CUNCServerConnection::EncodeText(L"").IsEmpty());
  EXPECT_TRUE(CUNCServerConnection::DecodeText(L"").IsEmpty());
  EXPECT_TRUE(CUNCServerConnection::DecodeText(L"YQ==").IsEmpty());  // one byte: odd
  EXPECT_TRUE(CUNCServerConnection::DecodeText(L"!!!!").IsEmpty());
}

TEST(UNCStoredForm, PasswordsAreSealedForTheUser) {
  bool ok = false;
  OvString sealed = CUNCServerConnection::ProtectText(L"geheim", &ok);
  ASSERT_TRUE(ok);
  EXPECT_NE(W(sealed), W(CUNCServerConnection::EncodeText(L"geheim")));
  EXPECT_EQ(W(CUNCServerConnection::UnprotectText(sealed, &ok)), L"geheim");
  EXPECT_TRUE(ok);
  // A scrambled value is no sealed one.
  EXPECT_TRUE(CUNCServerConnection::UnprotectText(CUNCServerConnection::EncodeText(L"geheim"), &ok).IsEmpty());
  EXPECT_FALSE(ok);
  EXPECT_TRUE(CUNCServerConnection::ProtectText(L"", &ok).IsEmpty());
  EXPECT_TRUE(ok);
}

namespace {

class UNCConnectionMgrStore : public ::testing::Test {
 protected:
  void SetUp() override {
    sonvera::win32::EnsureHostDir(sonvera::win32::HostConfigDir());
    ASSERT_TRUE(sonvera::win32::MapToHostPath(static_cast<const wchar_t*>(CUNCConnectionMgr::GetIniPath()),
                                              sonvera::win32::MapPurpose::Existing, ini_));
    std::filesystem::remove(ini_);
    root_ = sonvera::testing::TestRoot() + "/unc";
    std::filesystem::create_directories(root_ + "/media");
    mounts_ = root_ + "/mounts";
    std::ofstream(mounts_, std::ios::trunc) << "//fileserver/media " << root_ << "/media cifs rw 0 0\n";
    setenv("SONVERA_MOUNTS_FILE", mounts_.c_str(), 1);
    drives_ = sonvera::win32::HostConfigDir() + "/drives.ini";
    std::ofstream(drives_ + ".new", std::ios::trunc) << "[Drives]\nM=" << root_ << "/media\n";
    std::filesystem::rename(drives_ + ".new", drives_);
  }
  void TearDown() override {
    unsetenv("SONVERA_MOUNTS_FILE");
    std::ofstream(drives_ + ".new", std::ios::trunc) << "";
    std::filesystem::rename(drives_ + ".new", drives_);
    std::filesystem::remove(ini_);
  }
  std::string Read() {
    std::ifstream in(ini_, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  void WriteIni(const std::wstring& text) {
    std::string narrow;
    for (wchar_t c : text) narrow += static_cast<char>(c);
    std::ofstream(ini_, std::ios::binary | std::ios::trunc) << narrow;
  }
  static std::wstring Enc(const wchar_t* t) { return W(CUNCServerConnection::EncodeText(t)); }
  std::string ini_, root_, mounts_, drives_;
};

}  // namespace

TEST_F(UNCConnectionMgrStore, OldScrambledPasswordsAreMigratedAtOnce) {
  const std::wstring oldPass = Enc(L"geheim");
  WriteIni(L"[Common]\r\nCount=3\r\n[path0]\r\nUNCShare=" + Enc(L"\\\\SERVER\\share\\") + L"\r\nUser=" + Enc(L"anna") +
           L"\r\nPass=" + oldPass + L"\r\n[path2]\r\nUNCShare=" + Enc(L"\\\\other\\music\\") +
           L"\r\nUser=\r\nPass=\r\n[path1]\r\nUNCShare=\r\n");
  {
    CUNCConnectionMgr mgr;
    const auto& shares = mgr.GetStoredShares();
    ASSERT_EQ(shares.size(), 2u);
    EXPECT_EQ(shares.front().m_nIndex, 0);
    EXPECT_EQ(shares.back().m_nIndex, 2);
    EXPECT_EQ(W(shares.front().m_strPassword), L"geheim");
    EXPECT_EQ(W(shares.front().m_strUser), L"anna");
    // Already rewritten: no scrambled password left, owner-only file.
    std::string now = Read();
    EXPECT_EQ(now.find("Pass="), std::string::npos);
    EXPECT_EQ(now.find(std::string(oldPass.begin(), oldPass.end())), std::string::npos);
    EXPECT_NE(now.find("PassProtected="), std::string::npos);
    EXPECT_NE(now.find("Count=2"), std::string::npos);
    EXPECT_EQ(std::filesystem::status(ini_).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  }
  // Saved again at the end, renumbered; read back the same.
  CUNCConnectionMgr again;
  const auto& shares = again.GetStoredShares();
  ASSERT_EQ(shares.size(), 2u);
  EXPECT_EQ(W(shares.front().m_sharePath.ToString()), L"\\\\SERVER\\share\\");
  EXPECT_EQ(W(shares.front().m_strPassword), L"geheim");
  EXPECT_EQ(W(shares.back().m_sharePath.ToString()), L"\\\\other\\music\\");
  EXPECT_EQ(shares.back().m_nIndex, 1);
  EXPECT_TRUE(shares.back().m_strPassword.IsEmpty());
  std::string text = Read();
  EXPECT_NE(text.find("[path1]"), std::string::npos);
  EXPECT_EQ(text.find("geheim"), std::string::npos);
}

TEST_F(UNCConnectionMgrStore, FindsSharesByRootWithoutCaseAndDrivesWithCase) {
  WriteIni(L"[Common]\r\nCount=1\r\n[path0]\r\nUNCShare=" + Enc(L"\\\\SERVER\\share\\") + L"\r\n");
  CUNCConnectionMgr mgr;
  CUNCServerConnection found;
  EXPECT_TRUE(mgr.FindStoredShare(OvPath(L"\\\\server\\share\\music"), found));
  EXPECT_EQ(W(found.m_sharePath.ToString()), L"\\\\SERVER\\share\\");
  EXPECT_FALSE(mgr.FindStoredShare(OvPath(L"\\\\server\\other\\music"), found));

  auto& drives = mgr.GetMappedDrives();
  ASSERT_EQ(drives.size(), 1u);
  EXPECT_EQ(W(drives.front().m_drivePath.ToString()), L"M:\\");
  EXPECT_EQ(W(drives.front().m_sharePath.ToString()), L"\\\\fileserver\\media\\");
  CUNCMappedDriveConnection drive;
  EXPECT_TRUE(mgr.FindMappedDrive(OvPath(L"M:\\Albums"), drive));
  EXPECT_FALSE(mgr.FindMappedDrive(OvPath(L"m:\\Albums"), drive));
  EXPECT_TRUE(mgr.ReconnectMappedDrive(OvPath(L"M:\\")));
  EXPECT_FALSE(mgr.ReconnectMappedDrive(OvPath(L"M:\\Albums")));  // not a root
}

TEST_F(UNCConnectionMgrStore, ConnectsOnlyWhatIsThere) {
  CUNCServerConnection share;
  share.m_sharePath = OvPath(L"\\\\fileserver\\media\\");
  share.m_strUser = L"anna";
  EXPECT_TRUE(share.Connect(true));
  EXPECT_TRUE(share.m_bConnected);
  EXPECT_TRUE(share.Disconnect());
  EXPECT_FALSE(share.m_bConnected);
  EXPECT_FALSE(share.Disconnect());  // nothing left to cancel
  share.m_sharePath = OvPath(L"\\\\nobody\\media\\");
  EXPECT_FALSE(share.Connect(false));
  EXPECT_FALSE(share.m_bConnected);
  CUNCServerConnection copy(share);
  EXPECT_TRUE(copy.IsSamePath(share));
  EXPECT_FALSE(copy.IsUserEmpty());
}

TEST_F(UNCConnectionMgrStore, MissingFileGivesNoSharesAndAnEmptyStore) {
  CUNCConnectionMgr mgr;
  EXPECT_TRUE(mgr.GetStoredShares().empty());
  EXPECT_TRUE(std::filesystem::exists(ini_));  // made empty on first use
}
