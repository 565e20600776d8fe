/*
 * Works out where below a destination folder a source file's output goes. Prepare settles
 * m_sCommonRoot from the file list, and GetDestinationFolder then cuts that root off each source
 * folder and appends the rest to the destination. With no root, GetDestinationByFolderName takes
 * over and uses the last component of the source folder. Both destination methods give a path with
 * a trailing separator and can create it.
 */
#include "media/SubDirProcessor.h"

#include <cwchar>

#include "foundation/OvFileSystemItem.h"
#include "media/BurnFilesArray.h"
#include "media/FileInfo.h"
#include "media/FileInfoArray.h"
#include "platform/crt/Strings.h"

using OvOSAL::OvFileSystemItem;
using OvOSAL::OvPath;
using OvOSAL::OvString;

namespace {

bool StartsWithNoCase(const OvString& text, const OvString& prefix) {
  return text.GetLength() >= prefix.GetLength() && _wcsnicmp(text, prefix, static_cast<size_t>(prefix.GetLength())) == 0;
}

OvString ParentFolder(const OvString& path) {
  OvString text(path);
  OvPath::RemoveTrailingPathSeparator(text);
  int slash = text.ReverseFind(L'\\');
  return slash < 0 ? OvString() : text.Left(slash + 1);
}

bool MakeFolder(const OvPath& folder, bool create) {
  // Without `create` the path is just computed, which counts as success, and the disk is not
  // touched.
  if (!create) return true;
  return OvFileSystemItem::CreateDirectoryAndIntermediate(folder, nullptr) == OvFileSystemItem::eFileOperationOK;
}

}  // namespace

void CSubDirProcessor::Prepare(const CFileInfoArray& list, int mode) {
  if (mode == 5) {
    // Replaces a root set earlier, unlike ComputeCommonRoot, which keeps it. An empty list path
    // leaves the root as it was.
    if (!list.GetPath().IsEmpty()) m_sCommonRoot = list.GetPath().ToString();
    return;
  }
  CBurnFilesArray burn(list);
  ComputeCommonRoot(burn, mode);
}

void CSubDirProcessor::ComputeCommonRoot(IBurnFilesIface& source, int mode) {
  if (!m_sCommonRoot.IsEmpty() || mode != 3) return;
  int count = source.GetCount();
  if (count <= 0) return;
  CFileInfo record;
  source.GetFileInfo(&record, 0);
  OvString root = record.GetPath().ToString();
  for (int i = 0; i < count && !root.IsEmpty(); ++i) {
    CFileInfo current;
    source.GetFileInfo(&current, i);
    const OvString& path = current.GetPath().ToString();
    while (!root.IsEmpty() && !StartsWithNoCase(path, root)) {
      // The parent folder of the root, with its separator; a drive root
      // (three characters or fewer) is no common folder.
      root = root.GetLength() > 3 ? ParentFolder(root) : OvString();
      if (root.GetLength() <= 3) root.Empty();
    }
  }
  m_sCommonRoot = root;
}

bool CSubDirProcessor::GetDestinationFolder(OvPath& out, const OvPath& destinationFolder, const CFileInfo& record,
                                            bool create) const {
  if (m_sCommonRoot.IsEmpty()) return GetDestinationByFolderName(out, destinationFolder, record, create);
  OvString folder = record.GetPath().GetRootAndDir();
  OvString relative;
  if (StartsWithNoCase(folder, m_sCommonRoot))
    relative = folder.Mid(m_sCommonRoot.GetLength());
  else if (StartsWithNoCase(m_sCommonRoot, folder))
    relative.Empty();  // the root is a source file's own path
  else
    relative = OvPath(folder).GetPathWithoutRoot();
  relative.TrimLeft(L"\\/");
  OvString text = destinationFolder.ToString();
  OvPath::VerifyTrailingPathSeparator(text);
  text += relative;
  OvPath::VerifyTrailingPathSeparator(text);
  out = OvPath(text);
  return MakeFolder(out, create);
}

bool CSubDirProcessor::GetDestinationByFolderName(OvPath& out, const OvPath& destinationFolder,
                                                  const CFileInfo& record, bool create) const {
  OvPath folder(record.GetPath().GetRootAndDir());
  OvString text = destinationFolder.ToString();
  OvPath::VerifyTrailingPathSeparator(text);
  out = OvPath(text);
  out.AppendDir(folder.GetDirLastComponent());
  OvString result = out.ToString();
  OvPath::VerifyTrailingPathSeparator(result);
  out = OvPath(result);
  return MakeFolder(out, create);
}
