// CFileDialog, CColorDialog and CFontDialog over the layer's common dialogs.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/mfc/tests/DialogTestSupport.h"
#include "platform/testing/TestEnv.h"
#include "platform/win32/files/PathMapping.h"

using namespace mfc_dialog_test;

namespace {

// ---- the result buffer ----

struct Selection {
  // Becomes the suffix of the generated test name, so it has to be unique and limited to
  // characters valid in an identifier.
  const char* name;
  DWORD flags;
  std::wstring buffer;  // with its NULs
  // The full paths expected from walking the positions, in buffer order.
  std::vector<std::wstring> paths;
  // With several files selected, the buffer's first string is the folder alone, so this and the
  // name parts below describe the folder, not a file.
  const wchar_t* pathName;
  const wchar_t* fileName;
  // The text after the last dot, without the dot: x.tar.gz gives gz, and the title keeps x.tar.
  const wchar_t* ext;
  const wchar_t* title;
  // Has no trailing backslash, except for a drive root such as C:\.
  const wchar_t* folder;
};

// The explicit lengths keep the embedded NULs, which a plain literal conversion would cut at. In
// MultiThree the folder is followed by three names, and each is joined to it with a backslash. In
// MultiAtRoot the folder already ends in one, so none is added.
const Selection kSelections[] = {
    {"OneFile", 0, std::wstring(L"C:\\Musik\\Lied.mp3\0", 18), {L"C:\\Musik\\Lied.mp3"}, L"C:\\Musik\\Lied.mp3",
     L"Lied.mp3", L"mp3", L"Lied", L"C:\\Musik"},
    {"DotsInName", 0, std::wstring(L"Z:\\a.b\\x.tar.gz\0", 16), {L"Z:\\a.b\\x.tar.gz"}, L"Z:\\a.b\\x.tar.gz",
     L"x.tar.gz", L"gz", L"x.tar", L"Z:\\a.b"},
    {"NoExtension", 0, std::wstring(L"C:\\Liste\0", 9), {L"C:\\Liste"}, L"C:\\Liste", L"Liste", L"", L"Liste",
     L"C:\\"},
    {"MultiOne", OFN_ALLOWMULTISELECT, std::wstring(L"C:\\Musik\\Lied.mp3\0\0", 19), {L"C:\\Musik\\Lied.mp3"},
     L"C:\\Musik\\Lied.mp3", L"Lied.mp3", L"mp3", L"Lied", L"C:\\Musik"},
    {"MultiThree", OFN_ALLOWMULTISELECT, std::wstring(L"C:\\Musik\0a.mp3\0b.ogg\0c\0\0", 25),
     {L"C:\\Musik\\a.mp3", L"C:\\Musik\\b.ogg", L"C:\\Musik\\c"}, L"C:\\Musik", L"Musik", L"", L"Musik",
     L"C:\\Musik"},
    {"MultiAtRoot", OFN_ALLOWMULTISELECT, std::wstring(L"D:\\\0eins.wav\0zwei.wav\0\0", 24),
     {L"D:\\eins.wav", L"D:\\zwei.wav"}, L"D:\\", L"", L"", L"", L"D:\\"},
};

class MfcFileDialogBuffer : public ::testing::TestWithParam<Selection> {};

TEST_P(MfcFileDialogBuffer, PathsAndPartsComeFromTheResultBuffer) {
  const Selection& c = GetParam();
  CFileDialog dlg(TRUE, nullptr, nullptr, OFN_HIDEREADONLY | c.flags);
  // The structure takes a writable pointer, so the constant row is copied. The copy has to outlive
  // the getter calls, which read through that pointer.
  std::vector<wchar_t> buffer(c.buffer.begin(), c.buffer.end());
  // The extra NULs give even a single-selection row the double terminator that ends a list.
  buffer.resize(buffer.size() + 2, L'\0');
  dlg.m_ofn.lpstrFile = buffer.data();
  dlg.m_ofn.nMaxFile = static_cast<DWORD>(buffer.size());
  std::vector<std::wstring> paths;
  // GetNextPathName advances pos and leaves it null after the last file. The cap of 10 keeps a
  // walk that does not end from hanging the test.
  POSITION pos = dlg.GetStartPosition();
  while (pos != nullptr && paths.size() < 10) paths.push_back(dlg.GetNextPathName(pos).GetString());
  EXPECT_EQ(paths, c.paths);
  EXPECT_EQ(std::wstring(dlg.GetPathName().GetString()), c.pathName);
  EXPECT_EQ(std::wstring(dlg.GetFileName().GetString()), c.fileName);
  EXPECT_EQ(std::wstring(dlg.GetFileExt().GetString()), c.ext);
  EXPECT_EQ(std::wstring(dlg.GetFileTitle().GetString()), c.title);
  EXPECT_EQ(std::wstring(dlg.GetFolderPath().GetString()), c.folder);
}

INSTANTIATE_TEST_SUITE_P(Cases, MfcFileDialogBuffer, ::testing::ValuesIn(kSelections),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(MfcFileDialog, EmptyBufferHasNoPositionAndTheFilterIsConverted) {
  CFileDialog dlg(FALSE, L"mp3", nullptr, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
                  L"MP3-Dateien (*.mp3)|*.mp3|Alle Dateien (*.*)|*.*||");
  EXPECT_EQ(dlg.GetStartPosition(), nullptr);
  const wchar_t* f = dlg.m_ofn.lpstrFilter;
  std::vector<std::wstring> parts;
  // The filter is a run of NUL-terminated strings closed by an empty one. Each step skips a string
  // and its terminator, so the bars of the original text must have become NULs.
  while (f && *f) {
    parts.push_back(f);
    f += std::wcslen(f) + 1;
  }
  EXPECT_EQ(parts, (std::vector<std::wstring>{L"MP3-Dateien (*.mp3)", L"*.mp3", L"Alle Dateien (*.*)", L"*.*"}));
  EXPECT_EQ(std::wstring(dlg.m_ofn.lpstrDefExt), L"mp3");
  // This flag was not passed in, so the constructor has to add it.
  EXPECT_TRUE(dlg.m_ofn.Flags & OFN_EXPLORER);
  EXPECT_TRUE(dlg.m_ofn.Flags & OFN_OVERWRITEPROMPT);
}

// ---- the real dialog ----

class PickyFileDialog : public CFileDialog {
 public:
  explicit PickyFileDialog(CWnd* parent) : CFileDialog(TRUE, nullptr, nullptr, OFN_HIDEREADONLY | OFN_FILEMUSTEXIST,
                                                       nullptr, parent) {}
  // Count how often each hook ran, so that a missing or doubled call shows up.
  int m_init = 0, m_initDone = 0, m_fileOk = 0;
  CString m_nameSeen, m_folderSeen;
  bool m_parentIsDialog = false;

 protected:
  // The object's own window is a child placed inside the dialog box, so controls such as the file
  // name field are looked up in the parent.
  BOOL OnInitDialog() override {
    ++m_init;
    m_parentIsDialog = GetParent() != nullptr && GetParent()->GetDlgItem(edt1) != nullptr;
    return CFileDialog::OnInitDialog();
  }
  void OnInitDone() override { ++m_initDone; }
  // A nonzero answer refuses the name and keeps the dialog open. Refusing the first call and
  // accepting the second makes the count end at 2. The paths are read here while the dialog is
  // still open.
  BOOL OnFileNameOK() override {
    ++m_fileOk;
    m_nameSeen = GetPathName();
    m_folderSeen = GetFolderPath();
    return m_fileOk == 1;  // the first answer is refused
  }
};

std::string MakeHostFile(const std::string& name) {
  // The process id in the directory name keeps test runs going on at the same time apart.
  std::string dir = sonvera::testing::TestRoot() + "/mfc-filedlg-" + std::to_string(getpid());
  std::filesystem::create_directories(dir);
  std::string path = dir + "/" + name;
  // The temporary stream closes at the end of the statement, so the file is complete before the
  // dialog looks for it.
  std::ofstream(path) << "x";
  return path;
}

TEST(MfcFileDialog, ModalOpenRunsTheHooksAndAFileNameOkRefusal) {
  Owner owner;
  std::wstring path = sonvera::win32::HostToMappedPath(MakeHostFile("Titel.mp3"));
  std::wstring folder = path.substr(0, path.find_last_of(L'\\'));
  PickyFileDialog dlg(owner.wnd());
  // Only the pointer is stored, so folder has to live until DoModal returns.
  dlg.m_ofn.lpstrInitialDir = folder.c_str();
  bool attached = false;
  // The steps are registered first because DoModal blocks until the dialog closes. The first
  // enters the name and presses Enter, which OnFileNameOK refuses; the second presses Enter again
  // and is accepted.
  owner.Steps({
      [&](HWND box) {
        attached = dlg.m_hWnd != nullptr && ::GetParent(dlg.m_hWnd) == box;
        SetDlgItemTextW(box, edt1, L"Titel.mp3");
        SetFocus(GetDlgItem(box, edt1));
        Press(VK_RETURN);
      },
      [&](HWND box) { Press(VK_RETURN); (void)box; },
  });
  EXPECT_EQ(dlg.DoModal(), IDOK);
  EXPECT_TRUE(attached);
  EXPECT_EQ(dlg.m_init, 1);
  EXPECT_EQ(dlg.m_initDone, 1);
  EXPECT_TRUE(dlg.m_parentIsDialog);
  EXPECT_EQ(dlg.m_fileOk, 2);
  EXPECT_EQ(std::wstring(dlg.m_nameSeen.GetString()), path);
  EXPECT_EQ(std::wstring(dlg.GetPathName().GetString()), path);
  EXPECT_EQ(std::wstring(dlg.GetFileName().GetString()), L"Titel.mp3");
  EXPECT_EQ(std::wstring(dlg.GetFileTitle().GetString()), L"Titel");
  EXPECT_EQ(std::wstring(dlg.m_folderSeen.GetString()), folder);
  EXPECT_EQ(std::wstring(dlg.GetFolderPath().GetString()), folder);
  // The wrapper must have let go of its window by the time DoModal returns.
  EXPECT_EQ(dlg.m_hWnd, nullptr);
}

TEST(MfcFileDialog, CancelAnswersIdCancelWithoutAnError) {
  Owner owner;
  CFileDialog dlg(TRUE, nullptr, L"vorher.txt", OFN_HIDEREADONLY, nullptr, owner.wnd());
  owner.Steps({[](HWND) { Press(VK_ESCAPE); }});
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
  // Zero tells a plain cancel from a failure, since both end without a chosen file. The initial
  // name is still in the buffer afterwards.
  EXPECT_EQ(CommDlgExtendedError(), 0u);
  EXPECT_EQ(std::wstring(dlg.GetPathName().GetString()), L"vorher.txt");
}

TEST(MfcColorDialog, OkGivesTheColourAndEscapeCancels) {
  Owner owner;
  CColorDialog ok(RGB(200, 10, 30), CC_FULLOPEN | CC_ANYCOLOR, owner.wnd());
  // A nonzero start colour sets CC_RGBINIT, while 0 leaves it off, as the second dialog shows.
  EXPECT_TRUE(ok.m_cc.Flags & CC_RGBINIT);
  EXPECT_EQ(ok.m_cc.lpCustColors, CColorDialog::GetSavedCustomColors());
  owner.Steps({[](HWND) { Press(VK_RETURN); }});
  EXPECT_EQ(ok.DoModal(), IDOK);
  // Enter is pressed without touching the controls, so the start colour has to come back
  // unchanged.
  EXPECT_EQ(ok.GetColor(), RGB(200, 10, 30));

  CColorDialog black(0, CC_FULLOPEN | CC_ANYCOLOR, owner.wnd());
  EXPECT_FALSE(black.m_cc.Flags & CC_RGBINIT);
  owner.Steps({[](HWND) { Press(VK_ESCAPE); }});
  EXPECT_EQ(black.DoModal(), IDCANCEL);
}

TEST(MfcFontDialog, OkReportsTheFontItStartedWith) {
  Owner owner;
  LOGFONTW lf{};
  // A negative height asks for the character height, not the cell height.
  lf.lfHeight = -16;
  lf.lfWeight = FW_BOLD;
  lf.lfItalic = 1;
  std::wcscpy(lf.lfFaceName, L"DejaVu Sans");
  CFontDialog dlg(&lf, CF_EFFECTS | CF_SCREENFONTS, nullptr, owner.wnd());
  // Passing a LOGFONTW makes the constructor set this flag, which has the dialog start from that
  // font.
  EXPECT_TRUE(dlg.m_cf.Flags & CF_INITTOLOGFONTSTRUCT);
  owner.Steps({[](HWND) { Press(VK_RETURN); }});
  EXPECT_EQ(dlg.DoModal(), IDOK);
  EXPECT_EQ(std::wstring(dlg.GetFaceName().GetString()), L"DejaVu Sans");
  EXPECT_TRUE(dlg.IsBold());
  EXPECT_TRUE(dlg.IsItalic());
  // The size is in tenths of a point and follows from pixel height and screen resolution, so only
  // its sign is checked.
  EXPECT_GT(dlg.GetSize(), 0);
}

}  // namespace
