// The client library as the program loads it (by its full path), against
// the album service on loopback: sign-in, folders, albums and media, media
// downloaded and uploaded byte for byte (judged by cmp), deletion, and the
// failures the program reports.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/outside/OrvelZomra/OrvelZomra.h"
#include "platform/outside/OrvelZomra/tests/AlbumService.h"
#include "platform/testing/TestEnv.h"
#include "platform/win32/base/Text.h"
#include "platform/win32/files/PathMapping.h"
#include "platform/win32/process/Modules.h"

namespace fs = std::filesystem;
using orvelzomra::testing::AlbumService;

namespace {

std::wstring Wide(const std::string& s) { return sonvera::win32::Utf8ToWide(s); }
std::string Narrow(const std::wstring& s) { return sonvera::win32::WideToUtf8(s); }
std::string Text(const char16_t* field) { return orvelzomra::Utf16ToUtf8(field); }

// The module is not freed, so its code stays loaded for the objects it made. The caller owns the
// returned reference; null stands for a library that did not load or lacks the entry point.
IUnknown* NewInstance() {
  HMODULE module = LoadLibraryW(sonvera::win32::HostToMappedPath(ORVELZOMRA_LIBRARY).c_str());
  if (module == nullptr) return nullptr;
  auto create = reinterpret_cast<CreateZomraInstanceWProc>(GetProcAddress(module, "CreateZomraInstanceW"));
  return create == nullptr ? nullptr : create();
}

// A negative HRESULT becomes null. On success the caller holds a reference of its own and has to
// release it.
template <class I>
I* Query(IUnknown* unknown, REFIID iid) {
  I* out = nullptr;
  return unknown->QueryInterface(iid, reinterpret_cast<void**>(&out)) >= 0 ? out : nullptr;
}

bool Cmp(const std::string& a, const std::string& b) {
  // The single quotes keep names such as "Forum (2).jpg" whole in the shell. cmp exits with 0 only
  // for equal files, so a missing file counts as different.
  return std::system(("cmp -s '" + a + "' '" + b + "'").c_str()) == 0;
}

void WriteFile(const std::string& path, const std::string& bytes) {
  // The temporary stream is closed at the end of the statement, so the bytes are in the file
  // before the library or cmp opens it.
  std::ofstream(path, std::ios::binary) << bytes;
}

// Repeatable bytes: 131 is odd, so each full block of 256 holds every byte value, zero and line
// breaks included. The i >> 8 term shifts each block, so with seed 1 the first begins with 7 and
// the second with 8, and a swapped or repeated neighbour shows up in the comparison.
std::string Binary(size_t n, unsigned seed) {
  std::string s(n, '\0');
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 131 + seed * 7 + (i >> 8)) & 0xFF);
  return s;
}

// Each test gets its own service, library instance and directory. The service starts with one
// user, one folder, one album and one photo, and the tests' expected counts build on that.
class ZomraLibrary : public ::testing::Test {
 protected:
  void SetUp() override {
    instance = NewInstance();
    ASSERT_NE(nullptr, instance);
    session = Query<IOvZomra_Session>(instance, IID_IOvZomra_Session);
    ASSERT_NE(nullptr, session);
    service.AddUser("anna@example.org", "geheim");
    folder = service.AddFolder("Reisen");
    album = service.AddAlbum(folder, "Rom", "1,3");
    photo = Binary(70000, 1);
    photoId = service.AddMedium(album, "Forum.jpg", photo, 1);
    dir = sonvera::testing::TestRoot() + "/album-" + ::testing::UnitTest::GetInstance()->current_test_info()->name();
    // Files left by an earlier run would change the names the library picks and break the checks
    // for an empty directory.
    fs::remove_all(dir);
    fs::create_directories(dir);
    windowsDir = sonvera::win32::HostToMappedPath(dir);
  }
  // Runs even when SetUp stopped at a failed assertion, hence the null checks.
  void TearDown() override {
    if (session != nullptr) session->Release();
    if (instance != nullptr) instance->Release();
  }
  HRESULT SignIn(const char* password = "geheim") {
    return session->Login(nullptr, Wide(service.Address()).c_str(), L"anna@example.org", Wide(password).c_str());
  }
  LONG LastCode() {
    // The start value differs from any code expected here, so a call that leaves it alone is
    // noticed.
    LONG code = -1;
    wchar_t text[256];
    session->GetLastError(&code, text, 256);
    return code;
  }

  AlbumService service;
  IUnknown* instance = nullptr;
  IOvZomra_Session* session = nullptr;
  long folder = 0, album = 0, photoId = 0;
  std::string photo, dir;
  std::wstring windowsDir;
};

TEST_F(ZomraLibrary, SignsInAndListsFoldersAlbumsAndMedia) {
  EXPECT_EQ(ZomraFailure(kZomraErrBadLogin), SignIn("falsch"));
  EXPECT_EQ(kZomraErrBadLogin, LastCode());
  LONG count = -1;
  EXPECT_LT(session->GetFolderCount(&count), 0) << "listing without a session";

  ASSERT_EQ(S_OK, SignIn());
  ASSERT_EQ(S_OK, session->GetFolderCount(&count));
  ASSERT_EQ(1, count);
  TZomraFolderRecord f{};
  f.size = sizeof(f);
  ASSERT_EQ(S_OK, session->GetFolder(1, &f));
  EXPECT_EQ(598, f.size);
  EXPECT_EQ("Reisen", Text(f.name));
  EXPECT_EQ(folder, f.folderId);
  EXPECT_EQ(1, f.albumCount);
  // Positions count from 1, so with one folder 2 is the first one out of range.
  EXPECT_LT(session->GetFolder(2, &f), 0);

  TZomraAlbumRecord a{};
  ASSERT_EQ(S_OK, session->GetAlbum(folder, 1, &a));
  EXPECT_EQ("Rom", Text(a.name));
  EXPECT_EQ(album, a.albumId);
  EXPECT_EQ(folder, a.folderId);
  // The service's "1,3" arrives as the numbers 1 and 3, and the unused places stay 0.
  EXPECT_EQ(1, a.mediaKinds[0]);
  EXPECT_EQ(3, a.mediaKinds[1]);
  EXPECT_EQ(0, a.mediaKinds[2]);

  ASSERT_EQ(S_OK, session->GetMediaCount(album, &count));
  ASSERT_EQ(1, count);
  TZomraMediaRecord m{};
  ASSERT_EQ(S_OK, session->GetMedia(album, 1, &m));
  EXPECT_EQ("Forum.jpg", Text(m.fileName));
  EXPECT_EQ(photoId, m.mediaId);
  EXPECT_EQ(1, m.kind);
  EXPECT_EQ(static_cast<int64_t>(photo.size()), m.fileSize);

  wchar_t page[256];
  ASSERT_EQ(S_OK, session->GetPersonalPageUrl(page, 256));
  EXPECT_EQ(service.Address() + "/people/anna@example.org", Narrow(page));
  // One, not two: the refused attempt at the start must not have opened a session.
  EXPECT_EQ(1, service.Sessions());
  EXPECT_EQ(S_OK, session->Logout());
  EXPECT_EQ(0, service.Sessions()) << "the service still holds the session";
}

TEST_F(ZomraLibrary, DownloadsAndUploadsByteForByte) {
  ASSERT_EQ(S_OK, SignIn());
  wchar_t path[260] = L"";
  ASSERT_EQ(S_OK, session->DownloadMedia(album, photoId, windowsDir.c_str(), 5, path, 260));
  EXPECT_EQ(windowsDir + L"\\Forum.jpg", std::wstring(path));
  WriteFile(dir + "/served", photo);
  EXPECT_TRUE(Cmp(dir + "/served", dir + "/Forum.jpg"));
  // Again: the first file keeps its name and content.
  ASSERT_EQ(S_OK, session->DownloadMedia(album, photoId, windowsDir.c_str(), 5, path, 260));
  // The second download must neither overwrite nor fail: the number goes before the extension.
  EXPECT_EQ(windowsDir + L"\\Forum (2).jpg", std::wstring(path));
  EXPECT_TRUE(Cmp(dir + "/served", dir + "/Forum (2).jpg"));

  const std::string music = Binary(300000, 2);
  WriteFile(dir + "/Lied.mp3", music);
  TZomraMediaRecord m{};
  m.size = sizeof(m);
  ASSERT_EQ(S_OK, session->UploadMedia(album, (windowsDir + L"\\Lied.mp3").c_str(), &m));
  EXPECT_GT(m.mediaId, 0);
  // The service only repeats the kind it was sent, so the 2 for an .mp3 file was chosen on the
  // library's side.
  EXPECT_EQ(2, m.kind);
  const auto media = service.Media();
  ASSERT_EQ(1u, media.count(m.mediaId));
  EXPECT_EQ("Lied.mp3", media.at(m.mediaId).name);
  WriteFile(dir + "/arrived", media.at(m.mediaId).bytes);
  EXPECT_TRUE(Cmp(dir + "/Lied.mp3", dir + "/arrived"));
  // The listing is read again after the upload.
  LONG count = 0;
  ASSERT_EQ(S_OK, session->GetMediaCount(album, &count));
  // The count was 1 before the upload; a listing remembered from earlier would still say so.
  EXPECT_EQ(2, count);
}

// The slashes become '_', giving ".._.._escape.jpg", and then the leading dots go, which leaves
// "_.._escape.jpg" as a single component.
TEST_F(ZomraLibrary, NamesFromTheServiceStayInTheTargetFolder) {
  const long evil = service.AddMedium(album, "../../escape.jpg", "x", 1);
  const fs::path outside = fs::path(dir).parent_path().parent_path() / "escape.jpg";
  // A file left there by something else would make the last check fail without cause.
  fs::remove(outside);
  ASSERT_EQ(S_OK, SignIn());
  wchar_t path[260] = L"";
  ASSERT_EQ(S_OK, session->DownloadMedia(album, evil, windowsDir.c_str(), 5, path, 260));
  EXPECT_EQ(windowsDir + L"\\_.._escape.jpg", std::wstring(path));
  EXPECT_TRUE(fs::exists(dir + "/_.._escape.jpg"));
  EXPECT_FALSE(fs::exists(outside));
}

TEST_F(ZomraLibrary, ABrokenDownloadLeavesNoFile) {
  ASSERT_EQ(S_OK, SignIn());
  // The service announces 70000 bytes and sends 35000, so the library has to treat the short body
  // as a failure and clear away what it wrote.
  service.BreakNextDownload();
  wchar_t path[260] = L"";
  EXPECT_LT(session->DownloadMedia(album, photoId, windowsDir.c_str(), 5, path, 260), 0);
  EXPECT_TRUE(fs::is_empty(dir)) << "a part of the medium or its temporary file was left";
  // No medium has this id, so the service answers with a failure code instead of a body, and that
  // code must come through as the last error.
  EXPECT_LT(session->DownloadMedia(album, 9999, windowsDir.c_str(), 5, path, 260), 0);
  EXPECT_EQ(kZomraErrNoSuchMedia, LastCode());
  EXPECT_TRUE(fs::is_empty(dir));
}

TEST_F(ZomraLibrary, CreatesAndDeletes) {
  ASSERT_EQ(S_OK, SignIn());
  TZomraFolderRecord f{};
  f.size = sizeof(f);
  // Copies the letters without a terminator; the record was zeroed above, so the name still ends
  // correctly.
  std::copy_n(u"Neu", 3, f.name);
  ASSERT_EQ(S_OK, session->CreateFolder(&f));
  ASSERT_EQ(1u, service.Folders().count(f.folderId));
  EXPECT_EQ("Neu", service.Folders().at(f.folderId).name);
  TZomraAlbumRecord a{};
  a.size = sizeof(a);
  // The service refuses an album for a folder it does not know, so the id has to come from the
  // folder just created.
  a.folderId = f.folderId;
  std::copy_n(u"Fotos", 5, a.name);
  a.mediaKinds[0] = 1;
  ASSERT_EQ(S_OK, session->CreateAlbum(&a));
  ASSERT_EQ(1u, service.Albums().count(a.albumId));
  EXPECT_EQ("1", service.Albums().at(a.albumId).kinds);

  EXPECT_EQ(S_OK, session->DeleteMedia(photoId));
  EXPECT_EQ(0u, service.Media().count(photoId));
  // Deleting the same medium again finds nothing, and the service's refusal must reach the caller
  // as a failure of its own.
  EXPECT_EQ(ZomraFailure(kZomraErrNotDeleted), session->DeleteMedia(photoId));
  EXPECT_EQ(S_OK, session->DeleteAlbum(a.albumId, 1));
  EXPECT_EQ(0u, service.Albums().count(a.albumId));
  EXPECT_EQ(S_OK, session->DeleteFolder(f.folderId, 1));
  EXPECT_EQ(0u, service.Folders().count(f.folderId));
  TZomraStorageInfo storage{};
  storage.size = sizeof(storage);
  ASSERT_EQ(S_OK, session->GetStorageInfo(&storage));
  EXPECT_EQ(1000000, storage.total);
  EXPECT_EQ(1234, storage.used);
}

TEST_F(ZomraLibrary, WithoutAnAddressTheServiceIsUnreachable) {
  EXPECT_EQ(ZomraFailure(kZomraErrUnreachable),
            session->Login(nullptr, L"", L"anna@example.org", L"geheim"));
  LONG code = 0;
  wchar_t text[256];
  session->GetLastError(&code, text, 256);
  EXPECT_EQ(kZomraErrUnreachable, code);
  EXPECT_EQ(L"Der Online-Dienst ist nicht erreichbar.", std::wstring(text));
  // Nor is a service that is not there.
  EXPECT_EQ(ZomraFailure(kZomraErrUnreachable),
            session->Login(nullptr, L"http://127.0.0.1:1", L"anna@example.org", L"geheim"));
  // The fixture's service is running all the while; an empty record shows that neither attempt
  // went to it.
  EXPECT_TRUE(service.Requests().empty());
}

TEST_F(ZomraLibrary, ThePasswordTravelsOnlyInTheSignInBody) {
  ASSERT_EQ(S_OK, SignIn());
  LONG count = 0;
  ASSERT_EQ(S_OK, session->GetFolderCount(&count));
  ASSERT_EQ(S_OK, session->Logout());
  const auto requests = service.Requests();
  // Sign-in, folder listing and sign-out, one request each and in this order; the indexes below
  // rely on it.
  ASSERT_EQ(3u, requests.size());
  // The head holds the request line as well as the headers, so a password put in the address would
  // be found too.
  for (const auto& r : requests) {
    SCOPED_TRACE(r.head);
    EXPECT_EQ(std::string::npos, r.head.find("OrvelHttpUser"));
    EXPECT_EQ(std::string::npos, r.head.find("geheim"));
    EXPECT_EQ(std::string::npos, r.head.find("Authorization"));
  }
  EXPECT_NE(std::string::npos, requests[0].body.find("password=geheim"));
  EXPECT_EQ(std::string::npos, requests[1].body.find("geheim"));
}

}  // namespace
