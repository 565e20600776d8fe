#include "appgui/ZipArchive.h"

#include <iterator>
#include <mutex>

#include "media/ProgressDialogHost.h"
#include "platform/win32/resources/StringTable.h"

namespace {

const sonvera::win32::StringResource kStrings[] = {
    {CJorvoZipArchive::eStrExtracting, L"Die Dateien werden aus dem Archiv ausgepackt..."},
    {CJorvoZipArchive::eStrAdding, L"Die Dateien werden zum Archiv hinzugef\u00fcgt..."},
    {CJorvoZipArchive::eStrEncrypting, L"Das Archiv wird mit dem Passwort verschl\u00fcsselt..."},
};

// The progress texts, unless the program's resources carry them already.
void EnsureStrings() {
  static std::once_flag once;
  std::call_once(once, [] {
    sonvera::win32::RegisterMissingStrings(nullptr, std::data(kStrings), std::size(kStrings));
  });
}

void ShowText(IProgressDlg* progress, UINT id) {
  if (!progress) return;
  EnsureStrings();
  progress->SetTextId(id);
}

// Position, update, and whether the user cancelled.
bool Cancelled(IProgressDlg* progress, int index, int count) {
  if (!progress) return false;
  progress->SetPos(count > 0 ? index * 100 / count : 0);
  progress->PumpMessages();
  return progress->IsCancelled();
}

}  // namespace

bool CJorvoZipArchive::ExtractAll(const wchar_t* archivePath, const wchar_t* destination, const wchar_t* password,
                                  IProgressDlg* progress) {
  try {
    Open(archivePath, zipOpenReadOnly);
  } catch (CZipException* e) {
    e->Delete();
    return false;
  }
  if (password && *password) SetPassword(password);
  const int count = GetCount();
  // A restore writes into the library's folders: one entry that would land
  // outside the destination (or a link that later writes could follow)
  // refuses the whole archive before anything is written.
  for (int i = 0; i < count; ++i) {
    if (IsEntryNameUnsafe(i) || IsEntryLink(i)) {
      Close(1);
      return false;
    }
  }
  ShowText(progress, eStrExtracting);
  bool ok = true;
  for (int i = 0; i < count && ok; ++i) {
    try {
      ok = ExtractFile(i, destination, true, nullptr, 65536);
    } catch (CZipException* e) {
      e->Delete();
      ok = false;
    }
    if (Cancelled(progress, i, count)) {
      Close(1);
      return false;
    }
  }
  Close(1);  // read-only: nothing to write
  return ok;
}

bool CJorvoZipArchive::CreateFromFiles(const wchar_t* archivePath, const std::vector<CString>& files,
                                       const wchar_t* rootPath, const wchar_t* password, IProgressDlg* progress) {
  bool opened = false;
  try {
    opened = Open(archivePath, zipCreate);
  } catch (CZipException* e) {
    e->Delete();
  }
  if ((password && *password && !SetPassword(password)) || !opened) {
    Close(1);
    return false;
  }
  SetRootPath(rootPath);
  ShowText(progress, eStrAdding);
  const int count = static_cast<int>(files.size());
  for (int i = 0; i < count; ++i) {
    bool added = false;
    try {
      added = AddNewFile(files[i], levelDefault, true);
    } catch (CZipException* e) {
      e->Delete();
    }
    // A backup without one of its files would restore an incomplete
    // library as if it were whole: abandon it.
    if (!added || Cancelled(progress, i, count)) {
      Close(1);
      return false;
    }
  }
  if (progress) {
    ShowText(progress, eStrEncrypting);
    progress->SetPos(0);
  }
  try {
    Close();
  } catch (CZipException* e) {
    e->Delete();
    return false;
  }
  return true;
}
