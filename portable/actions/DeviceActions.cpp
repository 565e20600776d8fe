/*
 * Carries out the work of the device actions on an IOvPDevice and keeps the program's folder cache
 * in step with it. Constructors settle the text and some progress weights, MustFollow compares an
 * action with another one to keep dependent work in order, and RunOnDevice enters the folder with
 * ChangeToDirectory before it looks for objects or changes them. Results travel as parameter
 * objects: they are posted from RunOnDevice or PostResult, and DispatchToListeners casts them back
 * and tells the listeners. A playlist action mostly queues further actions, either recorder
 * entries or copies with renames, so its own success means that work was queued, not that files
 * arrived.
 */
#include "portable/actions/DeviceActions.h"

#include <algorithm>
#include <cwchar>
#include <cwctype>
#include <mutex>
#include <set>

#include "foundation/OvPath.h"
#include "media/FileInfo.h"
#include "media/PlaylistSource.h"
#include "platform/outside/IOvPU/OvPInterfaces.h"
#include "platform/win32/base/Handles.h"
#include "platform/win32/files/FileSystem.h"
#include "platform/win32/nls/CodePage.h"
#include "portable/devices/ThreadedPortableManager.h"
#include "portable/plugins/OvPortableFileInfo.h"

namespace portable {

namespace {

std::wstring FolderError(const std::wstring& path) { return L"Der Ordner \"" + path + L"\" kann nicht geöffnet werden."; }

// Fills the first "%s" of the pattern; a pattern without one comes back unchanged. The value is
// put in as plain text and not read as a format, so a percent sign in a file name does no harm.
std::wstring Format1(const wchar_t* pattern, const std::wstring& value) {
  std::wstring text = pattern;
  size_t at = text.find(L"%s");
  if (at != std::wstring::npos) text.replace(at, 2, value);
  return text;
}

std::wstring Lower(std::wstring s) {
  for (auto& c : s) c = static_cast<wchar_t>(std::towlower(c));
  return s;
}

// The root "\" becomes empty here, and callers rely on that to recognise the root or to append "\"
// and a name without doubling the separator.
std::wstring WithoutTrailingSeparators(std::wstring s) {
  while (!s.empty() && (s.back() == L'\\' || s.back() == L'/')) s.pop_back();
  return s;
}

// A device folder with one trailing "\" (empty stays empty).
std::wstring WithOneSeparator(const std::wstring& folder) {
  std::wstring s = WithoutTrailingSeparators(folder);
  return s.empty() ? s : s + L"\\";
}

// A folder's path from the device root for the order of the queue: the
// leading separators go, so that "\Music" and "Music" are one folder.
std::wstring QueuePath(const std::wstring& path) {
  // A path made of separators alone gives an empty string, which Nest finds in every path: an
  // action on the device root is therefore ordered against work in any folder.
  size_t start = path.find_first_not_of(L"\\/");
  return start == std::wstring::npos ? std::wstring() : path.substr(start);
}

// Two paths nest when the shorter one occurs in the longer; an empty path
// occurs in every path.
bool Nest(const std::wstring& a, const std::wstring& b) {
  // The order of the arguments does not matter. "Music\Neu" (9 characters) occurs in "Music\Neu\"
  // (10), so a copy into the folder and the making of that folder nest; "Music\Pop\" does not
  // occur in "Music\Rock\". The comparison respects case.
  const std::wstring& shorter = a.size() <= b.size() ? a : b;
  const std::wstring& longer = a.size() <= b.size() ? b : a;
  return longer.find(shorter) != std::wstring::npos;
}

std::wstring FileNameOf(const std::wstring& path) {
  size_t cut = path.find_last_of(L"\\/");
  return cut == std::wstring::npos ? path : path.substr(cut + 1);
}

// The result includes the dot. A separator behind the last dot means the dot belongs to a folder,
// so "\a.b\song" has no extension.
std::wstring ExtensionOf(const std::wstring& name) {
  size_t dot = name.rfind(L'.');
  if (dot == std::wstring::npos || name.find_first_of(L"\\/", dot) != std::wstring::npos) return {};
  return name.substr(dot);
}

// Replaces an existing file of that path. Success needs the full byte count, as WriteFile may
// report fewer bytes than asked for; empty content skips the write and leaves an empty file, which
// counts as success.
bool WriteWholeFile(const std::wstring& path, const std::string& bytes) {
  HANDLE file = ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  bool ok = bytes.empty() ||
            (::WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) != FALSE &&
             written == bytes.size());
  ::CloseHandle(file);
  return ok;
}

// Converts in two passes, first asking for the size and then filling the buffer. The length is
// passed explicitly, so no terminating null gets into the result. Characters outside the system's
// ANSI code page are replaced or approximated by Windows.
std::string ToAnsi(const std::wstring& text) {
  if (text.empty()) return {};
  int bytes = ::WideCharToMultiByte(CP_ACP, 0, text.c_str(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
  std::string out(bytes > 0 ? bytes : 0, '\0');
  if (bytes > 0)
    ::WideCharToMultiByte(CP_ACP, 0, text.c_str(), static_cast<int>(text.size()), out.data(), bytes, nullptr, nullptr);
  return out;
}

}  // namespace

std::wstring CleanTagFileName(const std::wstring& name) {
  std::wstring out;
  for (wchar_t c : name)
    if (c != L'\\' && c != L'/' && c != L':' && c >= 0x20) out += c;
  // Separators have to be gone before this step, since ".\." turns into ".." once its "\" is
  // dropped. The search restarts after each removal because removing a pair can bring two other
  // dots together: "...." takes two rounds.
  for (size_t at; (at = out.find(L"..")) != std::wstring::npos;) out.erase(at, 2);
  // Only spaces are trimmed at the ends, those inside stay. A missing artist shows the effect: " -
  // Title" becomes "- Title".
  size_t start = out.find_first_not_of(L" ");
  if (start == std::wstring::npos) return {};
  out = out.substr(start, out.find_last_not_of(L" ") - start + 1);
  return out;
}

// ---- scan ----

CPDAScanDirectory::CPDAScanDirectory(std::wstring path) : m_path(std::move(path)) {
  // Reads the member and not the parameter, which has been moved from by now.
  std::wstring shown = WithoutTrailingSeparators(m_path);
  SetDescription(QueuePath(shown).empty() ? L"Scan des Gerätes"  // string 64751
                                          : Format1(L"Scan des Verzeichnisses %s", shown));  // string 64746
}

bool CPDAScanDirectory::IsNoticeCount(size_t count) {
  // Zero passes too, so a call with nothing found yet stores an empty folder.
  if (count <= 25 || count == 50) return true;
  if (count <= 1000) return count % 100 == 0;
  // Above 1000 the steps widen: 1100 leaves a remainder of 100 and is no notice, 2000 is one. This
  // keeps a long scan from storing its growing list too often.
  return count % 1000 == 0;
}

bool CPDAScanDirectory::RunOnDevice(IOvPDevice* device) {
  // Emptied first so that a repeated run does not append to old results, and a failed one leaves
  // no objects behind.
  m_objects.clear();
  std::vector<CRCPtr<CPortableFileInfo>> records;
  IThreadedPortableFileList* list = GetFileList();
  // Handed to ReadFolder to be called with the records found so far. These steps reach the cache
  // alone; m_objects is filled after the whole folder was read.
  auto shown = [this, list](const std::vector<CRCPtr<CPortableFileInfo>>& sofar) {
    if (list != nullptr && IsNoticeCount(sofar.size())) StoreFolder(list, m_path, sofar);
  };
  if (!ReadFolder(device, m_path, records, shown)) {
    // A folder that went is no longer known.
    if (list != nullptr) {
      IThreadedPortableDirectory* known = nullptr;
      if (list->FindDirectory(m_path, &known)) {
        // Attach takes over the reference FindDirectory returned. It keeps the entry alive past
        // RemoveDirectory, so that Clear can still empty it for others who hold it.
        CRCPtr<IThreadedPortableDirectory> entry = CRCPtr<IThreadedPortableDirectory>::Attach(known);
        list->RemoveDirectory(m_path);
        entry->Clear();
      }
    }
    SetError(FolderError(m_path));
    return false;
  }
  for (const CRCPtr<CPortableFileInfo>& record : records) {
    CDeviceObject entry;
    // The qualified calls pick the base class's own versions, whatever the record class declares
    // under the same name.
    entry.name = static_cast<const wchar_t*>(record->CFileInfo::GetName());
    entry.path = static_cast<const wchar_t*>(record->CFileInfo::GetPath());
    entry.fileType = record->GetFileType();
    entry.size = record->CItemBase::GetFileSize();
    m_objects.push_back(std::move(entry));
  }
  // Stores the complete list whatever its length: with 30 objects the last step on the way was at
  // 25, and this call brings the other five.
  StoreFolder(GetFileList(), m_path, records);
  return true;
}

// ---- copy to the device ----

CPDAFileTransferer::CPDAFileTransferer(std::vector<std::wstring> files, std::wstring target)
    : m_files(std::move(files)), m_target(std::move(target)) {
  // One unit per file, so a copy of several files weighs more in the progress than a single one.
  // The description names the first file alone.
  SetProgressWeight(static_cast<int>(m_files.size()));
  SetDescription(Format1(L"Kopiere Datei %s", m_files.empty() ? std::wstring() : FileNameOf(m_files[0])));  // 64750
}

std::vector<std::wstring> CPDAFileTransferer::GetFileNames() const {
  std::vector<std::wstring> names;
  for (const std::wstring& f : m_files) names.push_back(FileNameOf(f));
  return names;
}

bool CPDAFileTransferer::MustFollow(IPortableAction* other) {
  // The separator at the end keeps names with a common start apart: "Music\Rock\" does not occur
  // in "Music\Rock 2\".
  const std::wstring mine = WithOneSeparator(QueuePath(m_target));
  if (auto* make = dynamic_cast<CPDACreateDirectory*>(other)) return Nest(mine, QueuePath(make->GetFullPath()));
  if (auto* copy = dynamic_cast<CPDAFileTransferer*>(other)) return Nest(mine, WithOneSeparator(QueuePath(copy->m_target)));
  // Any playlist entry goes first, whatever its folder, so a later copy does not slip between the
  // entries that belong to one recorded playlist.
  if (dynamic_cast<CPDACreateMTPPlaylist*>(other) != nullptr) return true;
  return false;
}

bool CPDAFileTransferer::RunOnDevice(IOvPDevice* device) {
  m_copied = 0;
  m_skipped = 0;
  // Entered once for the whole list, before the loop; FindObject below is given no folder and
  // looks for bare names.
  if (ChangeToDirectory(m_target, device) != kOvPSuccess) {
    SetError(FolderError(m_target));
    return false;
  }
  bool all = true;
  for (const std::wstring& file : m_files) {
    // A cancel stops the copy before its next file; the plug-in drops the
    // file it was writing when the cancel came.
    if (IsCancelRequested()) {
      // Files sent before the cancel have already taken room, so the capacity is asked again
      // although the action fails.
      if (m_copied > 0) UpdateCapacity(device);
      SetError(L"Das Kopieren wurde abgebrochen.");
      return false;
    }
    CRCPtr<COvPortableFileInfo> record(new COvPortableFileInfo);
    record->SetPathText(file.c_str());
    record->CFileInfo::SetName(record->CFileInfo::GetPath().GetFileNameAndExt());
    // Whether the object exists is all that matters here, so its reference goes back at once. A
    // skipped file does not turn the action into a failure: if every file is there already, the
    // copy succeeds with a count of zero.
    IOvPObject* there = nullptr;
    if (FindObject(device, &there, static_cast<const wchar_t*>(record->CFileInfo::GetName())) == kOvPSuccess) {
      there->Release();
      ++m_skipped;
      continue;
    }
    const int result = device->UploadFile(record.Get(), 1);
    if (result == kOvPSuccess)
      ++m_copied;
    else
      all = false;
    // Read from the record after the upload, so that a name changed in the record during the
    // upload is the one reported.
    const std::wstring sent = static_cast<const wchar_t*>(record->CFileInfo::GetName());
    // The callback runs right here, before the next file is tried, so a slow one holds up the
    // copy. Listeners get a posted parameter instead, which carries its own result, folder and
    // name.
    if (m_fileResult) m_fileResult(result, m_target, sent);
    if (CActionListeners<IPDAFileTransferListener>::HasListeners())
      PostToListeners(new CPDAFileTransferListenerParameter(result, m_target, sent));
  }
  // The files sent took their room.
  if (m_copied > 0) UpdateCapacity(device);
  // A refused file does not stop the loop, so this one message stands for any number of failures;
  // which files failed is told by the results above.
  if (!all) SetError(L"Nicht alle Dateien konnten auf das Gerät kopiert werden.");
  return all;
}

// ---- folders, deletions, renames ----

CPDACreateDirectory::CPDACreateDirectory(std::wstring parent, std::wstring name)
    : m_parent(std::move(parent)), m_name(std::move(name)) {
  SetDescription(Format1(L"Erstelle Ordner %s", m_name));  // string 64749
}

// Trimming the parent first makes the root work: "\" and "Neu" give "\Neu", not two separators.
std::wstring CPDACreateDirectory::GetFullPath() const { return WithoutTrailingSeparators(m_parent) + L"\\" + m_name; }

// Making "Music\Neu" waits behind making "Music", because the parent has to exist first, and
// behind copies into a nesting folder.
bool CPDACreateDirectory::MustFollow(IPortableAction* other) {
  const std::wstring mine = QueuePath(GetFullPath());
  if (auto* make = dynamic_cast<CPDACreateDirectory*>(other)) return Nest(mine, QueuePath(make->GetFullPath()));
  if (auto* copy = dynamic_cast<CPDAFileTransferer*>(other)) return Nest(mine, WithOneSeparator(QueuePath(copy->GetTarget())));
  return false;
}

bool CPDACreateDirectory::RunOnDevice(IOvPDevice* device) {
  if (ChangeToDirectory(m_parent, device) != kOvPSuccess) {
    SetError(FolderError(m_parent));
    return false;
  }
  // A refusal ends the action before the cache is touched, so the cache shows no folder the device
  // did not make.
  if (device->CreateDirectory(m_name.c_str()) != kOvPSuccess) return false;
  if (IThreadedPortableFileList* list = GetFileList()) {
    // The parent's entry, when the cache knows it, lists the folder at
    // once (it is read again after the action), and the new folder is
    // known as empty: shown, it needs no wait for a scan.
    IThreadedPortableDirectory* parent = nullptr;
    if (list->FindDirectory(m_parent, &parent)) {
      // The lookup only answers whether the parent is cached; AddToFileList is given the path, not
      // this entry.
      parent->Release();
      CRCPtr<CPortableFileInfo> record(new CPortableFileInfo);
      record->CFileInfo::SetName(m_name.c_str());
      record->CFileInfo::SetPathText(GetFullPath().c_str());
      // 25 is the type code CDeviceObject::IsFolder tests for; with another code the new entry
      // would not be taken for a folder.
      record->SetFileType(25);
      AddToFileList(record.Get(), m_parent);
    }
    IThreadedPortableDirectory* made = nullptr;
    if (list->GetOrCreateDirectory(GetFullPath(), &made)) made->Release();
  }
  return true;
}

CPDADeleteObject::CPDADeleteObject(std::wstring parent, std::wstring name)
    : m_parent(std::move(parent)), m_name(std::move(name)) {
  SetProgressWeight(1);
  SetDescription(Format1(L"Lösche %s", m_name));  // string 64747
}

bool CPDADeleteObject::RunOnDevice(IOvPDevice* device) {
  if (ChangeToDirectory(m_parent, device) != kOvPSuccess) {
    SetError(FolderError(m_parent));
    return false;
  }
  if (device->DeleteObject(m_name.c_str()) != kOvPSuccess) return false;
  IOvPObject* still = nullptr;
  // Looks again instead of relying on the delete call's answer. Two codes count as gone, failure
  // and not found; any other code leaves the object counted as present and the cache untouched.
  int found = FindObject(device, &still, m_name);
  if (still != nullptr) still->Release();
  const bool gone = found == kOvPFailure || found == kOvPNotFound;
  // A deleted folder is no longer known, nor what was below it.
  if (IThreadedPortableFileList* list = GetFileList(); gone && list != nullptr) {
    // Built in the cache's own key form, so that it can be compared with the paths the structure
    // lists.
    const std::wstring deleted = CThreadedPortableFileList::KeyOf(
        WithOneSeparator(CThreadedPortableFileList::KeyOf(m_parent)) + m_name);
    IPortableDirectoryStructure* known = nullptr;
    if (list->GetStructure(&known)) {
      CRCPtr<IPortableDirectoryStructure> paths = CRCPtr<IPortableDirectoryStructure>::Attach(known);
      // The paths are collected first and removed afterwards, so the cache is not changed while
      // Next walks it. For a deleted "Music\Rock", "Music\Rock\Live" matches, but "Music\Rock 2"
      // does not, because the character behind the common part must be "\".
      std::vector<std::wstring> below;
      for (const wchar_t* p = nullptr; paths->Next(&p);)
        if (EqualNoCase(p, deleted) || (wcslen(p) > deleted.size() && EqualNoCase(std::wstring(p, deleted.size()), deleted) &&
                                        p[deleted.size()] == L'\\'))
          below.emplace_back(p);
      for (const std::wstring& b : below) list->RemoveDirectory(b);
    }
  }
  if (gone) UpdateCapacity(device);
  return gone;
}

CPDARenameObject::CPDARenameObject(std::wstring parent, std::wstring oldName, std::wstring newName)
    : m_parent(std::move(parent)), m_oldName(std::move(oldName)), m_newName(std::move(newName)) {
  SetProgressWeight(1);
  std::wstring text = L"Umbenennen von %s in %s ...";  // string 64753
  // The places are filled from left to right, the old name first. An empty old name is shown as
  // "*".
  text.replace(text.find(L"%s"), 2, m_oldName.empty() ? L"*" : m_oldName);
  text.replace(text.find(L"%s"), 2, m_newName);
  SetDescription(text);
}

// Both checks go by the old name and leave the parent folder out. Renaming "Neu" waits behind
// making "Music\Neu", and renaming "song.mp3" waits behind a copy that brings "Song.MP3". The
// playlist sends depend on the second check: a rename that ran before its copy would find no
// object.
bool CPDARenameObject::MustFollow(IPortableAction* other) {
  if (auto* make = dynamic_cast<CPDACreateDirectory*>(other)) return Nest(m_oldName, QueuePath(make->GetFullPath()));
  if (auto* copy = dynamic_cast<CPDAFileTransferer*>(other)) {
    const std::wstring old = Lower(m_oldName);
    for (const std::wstring& name : copy->GetFileNames())
      if (Lower(name) == old) return true;
  }
  return false;
}

bool CPDARenameObject::RunOnDevice(IOvPDevice* device) {
  // Stays false on the early exits, so a missing folder or object is not told as a refusal;
  // PostResult reads the flag afterwards.
  m_refused = false;
  if (ChangeToDirectory(m_parent, device) != kOvPSuccess) {
    SetError(FolderError(m_parent));
    return false;
  }
  IOvPObject* object = nullptr;
  if (FindObject(device, &object, m_oldName) != kOvPSuccess) return false;
  const bool renamed = object->Rename(m_newName.c_str(), 0) == kOvPSuccess;
  object->Release();
  m_refused = !renamed;
  return renamed;
}

// ---- copy from the device ----

CPDACopyFromPortable::CPDACopyFromPortable(std::wstring folder, std::wstring name, bool isFolder,
                                           std::wstring localFolder)
    : m_folder(std::move(folder)), m_name(std::move(name)), m_localFolder(std::move(localFolder)), m_isFolder(isFolder) {
  SetProgressWeight(1);
  if (m_isFolder) {
    // Works on a copy of the name: the separators go from the shown text, while m_name keeps them
    // and RunOnDevice strips them again for its lookup.
    std::wstring shown = m_name;
    while (!shown.empty() && shown.front() == L'\\') shown.erase(shown.begin());
    while (!shown.empty() && shown.back() == L'\\') shown.pop_back();
    SetDescription(Format1(L"Kopiere Ordner %s und dessen Inhalt. Bitte warten!", shown));  // string 64769
  } else {
    SetDescription(Format1(L"Kopiere Datei %s", m_name));  // string 64750
  }
}

bool CPDACopyFromPortable::RunOnDevice(IOvPDevice* device) {
  // Set before anything can fail, so an early exit reports eFailed with an empty path instead of
  // the outcome of an earlier run.
  m_result = eFailed;
  m_localPath.clear();
  if (ChangeToDirectory(m_folder, device) != kOvPSuccess) {
    SetError(FolderError(m_folder));
    return false;
  }
  std::wstring name = m_name;
  while (!name.empty() && name.front() == L'\\') name.erase(name.begin());
  while (!name.empty() && name.back() == L'\\') name.pop_back();
  IOvPObject* object = nullptr;
  if (FindObject(device, &object, name) != kOvPSuccess) return false;
  CRCPtr<COvPortableFileInfo> record(new COvPortableFileInfo);
  // A missing description does not end the copy; the file then keeps its device name. The same
  // record later carries the local target path to CopyTo.
  const bool described = object->GetFileInfo(record.Get(), 0) == kOvPSuccess;
  std::wstring localName = name;
  if (described && !m_isFolder) {
    const std::wstring devicePath = static_cast<const wchar_t*>(record->CFileInfo::GetPath());
    const wchar_t *title = nullptr, *artist = nullptr, *album = nullptr, *comment = nullptr, *genre = nullptr;
    int16_t year = 0;
    record->GetTags(&title, &artist, &album, &year, &comment, &genre);
    // Copied into strings at once, with null read as empty. One of the two tags is enough to build
    // a name.
    const std::wstring t = title != nullptr ? title : L"", a = artist != nullptr ? artist : L"";
    if (Lower(devicePath).find(L"ipod_control") != std::wstring::npos && (!t.empty() || !a.empty())) {
      // The player's own names are codes; the tags give the file its name.
      // They are the device's text: they may name no other folder.
      std::wstring tagged = CleanTagFileName(a + L" - " + t);
      std::wstring extension = CleanTagFileName(ExtensionOf(FileNameOf(devicePath)));
      if (!extension.empty() && extension[0] != L'.') extension.insert(extension.begin(), L'.');
      if (!tagged.empty()) localName = tagged + extension;
    }
  }
  // This pass also covers names that did not come from tags, as the device's own object names must
  // not lead out of the local folder either. If nothing is left there is no file to write, and the
  // object is released before leaving.
  localName = CleanTagFileName(localName);
  if (localName.empty()) {
    object->Release();
    return false;
  }
  // Set before the copy runs, so listeners learn the intended path even when the result is a
  // failure or a partial copy.
  m_localPath = WithOneSeparator(m_localFolder) + localName;
  record->SetPath(m_localPath.c_str());
  const int code = object->CopyTo(record.Get(), 0, 2);
  object->Release();
  // A partial copy returns false like a failure; the difference survives in m_result, which
  // PostResult passes on.
  m_result = code == kOvPSuccess ? eCopied : code == kOvPNotFound ? eNotFound : code == kOvPPartialData ? ePartial : eFailed;
  return m_result == eCopied;
}

// ---- capacity ----

CPDAGetCapacity::CPDAGetCapacity() { SetDescription(L"Freien Speicherplatz ermitteln"); }  // string 64748

// Two queries match when both know their device and it is the same one. If either has no device
// information, both stay separate.
bool CPDAGetCapacity::IsSameAs(IPortableAction* other) {
  auto* query = dynamic_cast<CPDAGetCapacity*>(other);
  if (query == nullptr) return false;
  IPortableInfo* mine = GetPortableInfo();
  IPortableInfo* theirs = query->GetPortableInfo();
  return mine != nullptr && theirs != nullptr && mine->IsSame(theirs, 0);
}

bool CPDAGetCapacity::RunOnDevice(IOvPDevice* device) {
  // Held in locals until the device has answered, so a failed query leaves the last known numbers
  // in place.
  uint64_t total = 0, used = 0;
  if (device->GetCapacity(&total, &used) != kOvPSuccess) return false;
  m_total = total;
  m_used = used;
  if (IThreadedPortableFileList* list = GetFileList()) list->SetCapacity(total, used);
  if (CActionListeners<IPDAGetCapacityListener>::HasListeners())
    PostToListeners(new CPDAGetCapacityListenerParam(total, used));
  return true;
}

void CPDAGetCapacity::DispatchToListeners(IPortableDeviceActionListenerParameter* parameter) {
  // A parameter of another type, or null, gives a null cast and is ignored; the other
  // DispatchToListeners methods keep the same rule.
  auto* p = dynamic_cast<CPDAGetCapacityListenerParam*>(parameter);
  if (p == nullptr) return;
  // The listeners get addresses inside the parameter object, so they should copy the numbers
  // rather than keep the pointers.
  Tell([&](IPDAGetCapacityListener& l) { l.OnCapacity(&p->total, &p->used); });
}

// ---- what the listener-owning actions tell ----

void CPDAFileTransferer::DispatchToListeners(IPortableDeviceActionListenerParameter* parameter) {
  auto* p = dynamic_cast<CPDAFileTransferListenerParameter*>(parameter);
  if (p == nullptr) return;
  Tell([&](IPDAFileTransferListener& l) { l.OnFileTransferred(p->result, p->folder, p->name); });
}

void CPDACreateDirectory::PostResult(bool ok) {
  // The flag turns round on its way out: true becomes 0, false becomes 1. No parameter is built
  // when nobody listens.
  if (HasListeners()) PostToListeners(new CPDACreateDirParameter(ok ? 0 : 1, m_parent, m_name));
}

void CPDACreateDirectory::DispatchToListeners(IPortableDeviceActionListenerParameter* parameter) {
  auto* p = dynamic_cast<CPDACreateDirParameter*>(parameter);
  if (p == nullptr) return;
  Tell([&](IPDACreateDirectoryListener& l) { l.OnDirectoryCreated(p->result, p->parent, p->name); });
}

std::wstring CPDADeleteObject::GetObjectPath() const {
  std::wstring path = m_parent;
  while (!path.empty() && path.back() == L'\\') path.pop_back();
  return path + L'\\' + m_name;
}

void CPDADeleteObject::PostResult(bool ok) {
  if (HasListeners()) PostToListeners(new CPDADeleteObjectParameter(ok ? 0 : 1, GetObjectPath()));
}

void CPDADeleteObject::DispatchToListeners(IPortableDeviceActionListenerParameter* parameter) {
  auto* p = dynamic_cast<CPDADeleteObjectParameter*>(parameter);
  if (p == nullptr) return;
  Tell([&](IPDADeleteObjectListener& l) { l.OnObjectDeleted(p->result, p->path); });
}

void CPDARenameObject::PostResult(bool ok) {
  if (!ok && m_refused && HasListeners()) PostToListeners(new CPDARenameParameter(1, m_oldName));
}

void CPDARenameObject::DispatchToListeners(IPortableDeviceActionListenerParameter* parameter) {
  auto* p = dynamic_cast<CPDARenameParameter*>(parameter);
  if (p == nullptr) return;
  Tell([&](IPDARenamePortableListener& l) { l.OnRenameFailed(p->result, p->oldName); });
}

// The flag is ignored because m_result says more than yes or no. An action that never ran still
// has its initial values, eFailed and an empty path.
void CPDACopyFromPortable::PostResult(bool) {
  if (HasListeners()) PostToListeners(new CPDACopyFromPortableParameter(m_result, m_localPath));
}

void CPDACopyFromPortable::DispatchToListeners(IPortableDeviceActionListenerParameter* parameter) {
  auto* p = dynamic_cast<CPDACopyFromPortableParameter*>(parameter);
  if (p == nullptr) return;
  Tell([&](IPDACopyFromPortableListener& l) { l.OnCopiedFromPortable(p->result, p->localPath); });
}

// ---- playlists ----

CPDACreateMTPPlaylist::CPDACreateMTPPlaylist(std::wstring entry, std::wstring folder, IOvPPlaylistRecorder* recorder,
                                             bool first, bool last)
    : m_entry(std::move(entry)), m_folder(std::move(folder)), m_recorder(recorder), m_first(first), m_last(last) {
  SetProgressWeight(1);
  SetDescription(Format1(L"Kopiere Datei %s", FileNameOf(m_entry)));  // string 64750
}

CPDACreateMTPPlaylist::~CPDACreateMTPPlaylist() {
  // The last entry owns the recorder; dropped unrun it still lets it go.
  if (m_last && m_recorder != nullptr) m_recorder->Release();
}

bool CPDACreateMTPPlaylist::MustFollow(IPortableAction* other) {
  // Waiting behind other entries keeps a playlist in sequence: the first entry must begin it
  // before anything is uploaded, and the last may save it only after the others. Waiting behind
  // copies leaves earlier transfers in front.
  return dynamic_cast<CPDAFileTransferer*>(other) != nullptr || dynamic_cast<CPDACreateMTPPlaylist*>(other) != nullptr;
}

bool CPDACreateMTPPlaylist::RunOnDevice(IOvPDevice* device) {
  // The pointer is null again once the last entry has run, so running that action a second time
  // fails here.
  if (m_recorder == nullptr) return false;
  if (m_first) m_recorder->BeginPlaylist();
  ChangeToDirectory(m_folder, device);
  CRCPtr<COvPortableFileInfo> record(new COvPortableFileInfo);
  record->SetPathText(m_entry.c_str());
  record->CFileInfo::SetName(record->CFileInfo::GetPath().GetFileNameAndExt());
  const bool uploaded = device->UploadFile(record.Get(), 0) == kOvPSuccess;
  if (uploaded) UpdateCapacity(device);
  if (m_last) {
    // The playlist is named after its folder ("\Music\Party" gives
    // "\Music\Party\Party.pla").
    std::wstring folder = WithoutTrailingSeparators(m_folder);
    std::wstring name = FileNameOf(folder);
    CRCPtr<COvPortableFileInfo> list(new COvPortableFileInfo);
    std::wstring path = WithOneSeparator(folder) + (name.empty() ? L"Playlist" : name) + L".pla";
    // A device path starts at the root. For the root folder the name falls back to "Playlist" and
    // the path built so far is "Playlist.pla", which becomes "\Playlist.pla".
    if (path[0] != L'\\') path.insert(path.begin(), L'\\');
    list->SetPath(path.c_str());
    list->CFileInfo::SetName(((name.empty() ? std::wstring(L"Playlist") : name) + L".pla").c_str());
    // Saved even when the upload of this last entry failed, so the entries before it still get
    // their list. The return value tells about the upload alone.
    m_recorder->SavePlaylist(list.Get());
    m_recorder->Release();
    // Cleared so that the destructor does not release the same reference again.
    m_recorder = nullptr;
  }
  return uploaded;
}

CPDATransferPlaylist::CPDATransferPlaylist(std::vector<CPlaylistEntry> entries, std::wstring name, std::wstring folder)
    : m_entries(std::move(entries)), m_name(std::move(name)), m_folder(std::move(folder)) {}

bool CPDATransferPlaylist::MustFollow(IPortableAction* other) {
  // Behind the making of its folder, and behind copies queued before it.
  const std::wstring mine = WithOneSeparator(QueuePath(m_folder));
  if (auto* make = dynamic_cast<CPDACreateDirectory*>(other)) return Nest(mine, QueuePath(make->GetFullPath()));
  if (auto* copy = dynamic_cast<CPDAFileTransferer*>(other)) return Nest(mine, WithOneSeparator(QueuePath(copy->GetTarget())));
  return false;
}

std::wstring CPDATransferPlaylist::NumberedName(int index, int count, const std::wstring& fileName) {
  size_t digits = std::to_wstring(count).size();
  std::wstring number = std::to_wstring(index);
  // At least two digits, more when the count needs them, so that the names sort in play order:
  // entry 3 of 12 gives "03_", entry 7 of 150 is padded to "007" and with the letter becomes
  // "a007_".
  size_t width = std::max<size_t>(2, digits);
  if (number.size() < width) number.insert(0, width - number.size(), L'0');
  if (count >= 100) number.insert(number.begin(), L'a');
  return number + L"_" + fileName;
}

std::wstring CPDATransferPlaylist::M3UText(const std::vector<CPlaylistEntry>& entries) {
  std::wstring text;
  const int count = static_cast<int>(entries.size());
  for (int i = 0; i < count; ++i) {
    const CPlaylistEntry& e = entries[i];
    // An empty slot writes nothing but keeps its number: with three slots and the second empty,
    // the list names "01_" and "03_". RunOnDevice numbers its renames the same way, and both must
    // agree or the list would point to names that do not exist.
    if (e.path.empty()) continue;
    if (text.empty()) text += L"#EXTM3U\r\n";
    // A title is one line of the list, whatever it holds.
    std::wstring title = e.title;
    for (wchar_t& c : title)
      if (c == L'\r' || c == L'\n') c = L' ';
    // Whole seconds, the rest is cut off: 215900 ms gives 215.
    text += L"#EXTINF:" + std::to_wstring(e.lengthMs / 1000) + L"," + title + L"\r\n";
    // A bare file name without a folder, so the list works only when it lies beside the files it
    // names.
    text += NumberedName(i + 1, count, FileNameOf(e.path)) + L"\r\n";
  }
  return text;
}

std::wstring CPDATransferPlaylist::M3UPath(const std::wstring& name) {
  OvOSAL::OvPath folder(OvOSAL::OvPath::eMyMusic, L"Orvel Portable Sync");
  std::wstring path = static_cast<const wchar_t*>(folder.ToString());
  // The playlist's name may hold separators, so it is cleaned before it becomes a file name. Names
  // that clean to the same text share one file, and the later send overwrites the earlier.
  std::wstring file = CleanTagFileName(name);
  // Without a music folder there is no place for the list.
  if (path.empty()) return {};
  return WithOneSeparator(path) + (file.empty() ? L"Playlist" : file) + L".m3u";
}

namespace {

// Guards g_writtenLists, which RunOnDevice fills while RemoveWrittenLists may be called from
// another thread.
std::mutex g_writtenLock;
std::set<std::wstring> g_writtenLists;  // compared as written

}  // namespace

int CPDATransferPlaylist::RemoveWrittenLists() {
  std::set<std::wstring> lists;
  {
    std::lock_guard<std::mutex> hold(g_writtenLock);
    // Taking the whole set out under the lock lets the files be deleted without holding it. The
    // set starts empty again, so a path whose deletion fails is not tried by a later call.
    lists.swap(g_writtenLists);
  }
  int removed = 0;
  for (const std::wstring& path : lists)
    if (::DeleteFileW(path.c_str()) != FALSE) ++removed;
  return removed;
}

bool CPDATransferPlaylist::RunOnDevice(IOvPDevice* device) {
  IOvPPlaylistRecorder* recorder = nullptr;
  if (device->GetPlaylistRecorder(&recorder) != kOvPSuccess) {
    // A recorder handed out along with a failure code is given back and not used; the null pointer
    // then selects the way with numbered files.
    if (recorder != nullptr) recorder->Release();
    recorder = nullptr;
  }
  const int count = static_cast<int>(m_entries.size());
  if (recorder != nullptr) {
    bool queued = false;
    for (int i = 0; i < count; ++i) {
      if (m_entries[i].path.empty()) continue;
      const bool last = i == count - 1 && i > 0;
      // The call stands to the left of "||" on purpose: the other way round, the first success
      // would keep all later entries from being queued.
      queued = QueueFollowUp(new CPDACreateMTPPlaylist(m_entries[i].path, m_folder, recorder, i == 0, last)) || queued;
      if (last) recorder = nullptr;  // the last entry owns it now
    }
    if (recorder != nullptr) recorder->Release();
    return queued;
  }
  // CreateDirectoryW makes one level at a time, so the path is cut twice below and the outer
  // folder comes first. The results are not checked, since a folder that exists already also
  // reports failure; one that is really missing shows when the file is written.
  const std::wstring m3u = M3UPath(m_name);
  // The music folder and its sync folder are made when missing.
  const std::wstring folder = m3u.substr(0, m3u.find_last_of(L'\\'));
  ::CreateDirectoryW(folder.substr(0, folder.find_last_of(L'\\')).c_str(), nullptr);
  ::CreateDirectoryW(folder.c_str(), nullptr);
  if (m3u.empty()) {
    SetError(L"Der Musikordner des Benutzers ist nicht bekannt.");
    return false;
  }
  if (!WriteWholeFile(m3u, ToAnsi(M3UText(m_entries)))) {
    SetError(L"Die Wiedergabeliste \"" + m3u + L"\" kann nicht geschrieben werden.");
    return false;
  }
  {
    std::lock_guard<std::mutex> hold(g_writtenLock);
    // Noted after the write succeeded, so RemoveWrittenLists has no path in its set that this run
    // did not write. Sending the same list twice keeps one entry.
    g_writtenLists.insert(m3u);
  }
  for (int i = 0; i < count; ++i) {
    const CPlaylistEntry& e = m_entries[i];
    if (e.path.empty()) continue;
    // One copy action per file, so that each rename has its own copy to wait for. The file arrives
    // under its plain name, and the rename adds the number.
    QueueFollowUp(new CPDAFileTransferer({e.path}, m_folder));
    QueueFollowUp(new CPDARenameObject(m_folder, FileNameOf(e.path), NumberedName(i + 1, count, FileNameOf(e.path))));
  }
  // The list goes last, and whether it could be queued decides the result of the whole action.
  return QueueFollowUp(new CPDAFileTransferer({m3u}, m_folder));
}

bool TransferPlaylistFiles(IPortable* device, const CFileInfo& playlist, const std::wstring& folder, bool createFolder) {
  if (device == nullptr || playlist.GetMediaClass() != CFileInfo::eMediaPlaylist) return false;
  IPlaylistLoader* loader = GetPlaylistLoader();
  // The loaded list must be released; everything needed from it is copied into strings before
  // that.
  ISetupPlaylist* list = loader != nullptr ? loader->LoadFromItem(playlist) : nullptr;
  if (list == nullptr) return false;
  // The entries are read here, on the GUI thread, which owns the list.
  std::vector<std::wstring> paths;
  const int count = list->GetEntryCount();
  for (int i = 0; i < count; ++i) {
    const CFileInfo* entry = list->GetEntryFileInfo(i);
    // An entry without file information becomes an empty path instead of being left out, so the
    // entries behind it keep their play positions.
    paths.push_back(entry != nullptr ? std::wstring(static_cast<const wchar_t*>(entry->GetPath().ToString()))
                                     : std::wstring());
  }
  const std::wstring name = static_cast<const wchar_t*>(list->GetName());
  list->Release();
  std::wstring target = folder;
  if (createFolder) {
    std::wstring sub = name;
    if (sub.empty()) {
      // The folder the list lies in.
      const std::wstring path = static_cast<const wchar_t*>(playlist.GetPath().ToString());
      const size_t slash = path.find_last_of(L"\\/");
      const std::wstring dir = slash == std::wstring::npos ? std::wstring() : path.substr(0, slash);
      // For "C:\Music\Party\list.m3u" the folder part is "C:\Music\Party" and the new sub-folder
      // is called "Party".
      sub = FileNameOf(dir);
    }
    if (!sub.empty()) {
      // Queued before the copies, which wait behind it because their target nests with its path.
      device->QueueAction(new CPDACreateDirectory(folder, sub));
      // An empty folder gives "Party" without a leading "\", while the create action's path is
      // "\Party"; QueuePath drops leading separators, so both still count as one folder in the
      // queue.
      target = (folder.empty() || folder.back() == L'\\' ? folder : folder + L"\\") + sub;
    }
  }
  bool queued = false;
  for (int i = 0; i < count; ++i) {
    const std::wstring& path = paths[size_t(i)];
    if (path.empty()) continue;
    const std::wstring file = FileNameOf(path);
    // The copy is queued whatever the earlier ones returned, because the call is evaluated first.
    // The rename's answer is left out, so the result speaks for the copies.
    queued = device->QueueAction(new CPDAFileTransferer({path}, target)) || queued;
    device->QueueAction(new CPDARenameObject(target, file, CPDATransferPlaylist::NumberedName(i + 1, count, file)));
  }
  return queued;
}

}  // namespace portable
