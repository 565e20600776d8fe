#pragma once
// OvPath: a local ("C:\dir\name.ext"), UNC ("\\server\share\dir\") or URL
// ("ftp://host/dir/name.ext") path held as one text, the full path, which is
// the authority. Root, directory, file name and extension are split from it
// lazily, the first time one of them is asked for, and cached until the next
// assignment. Every change of a component joins the four again (MakePath)
// and assigns the new full path, so the text is never edited in place.
//
// Texts given as `const wchar_t*` follow OvString's resource-identifier
// rule: a pointer value from 1 to 0xFFFF is the id of a string resource.
//
// Objects are not synchronised; even the const getters fill the cache.

#include "foundation/OvString.h"
#include "platform/win32/base/Types.h"

namespace OvOSAL {

// Drive letters A..Z as 0..25.
enum EDriveNumber : int {
  eDriveNone = -1,
  eDriveA = 0, eDriveB, eDriveC, eDriveD, eDriveE, eDriveF, eDriveG, eDriveH, eDriveI,
  eDriveJ, eDriveK, eDriveL, eDriveM, eDriveN, eDriveO, eDriveP, eDriveQ, eDriveR,
  eDriveS, eDriveT, eDriveU, eDriveV, eDriveW, eDriveX, eDriveY, eDriveZ,
  eDriveNetwork = 100,  // GetDriveNumber of a UNC path
};

// Steps a drive number in place. ++ stops one past Z (26), -- one before A
// (-1); loops over drives run from eDriveA while the value is below 26.
EDriveNumber& operator++(EDriveNumber& drive);
EDriveNumber& operator--(EDriveNumber& drive);

enum EPathType : int {
  ePathTypeOtherRoot = 0,  // a root that is no drive letter
  ePathTypeRelative = 1,   // no root
  ePathTypeDrive = 2,
  ePathTypeUNC = 3,
  ePathTypeURL = 4,
};

class OvPath {
 public:
  // The special folders of Windows; see the constructor below.
  enum ESpecialFolders : int {
    eAppData = 0,
    eCommonAppData,
    eCommonDocuments,
    eCommonPrograms,
    eCommonStartMenu,
    eCommonStartup,
    eCommonTemplates,
    eTemp,
    eCookies,
    eDesktop,  // also every value above eCDBurnArea
    eDesktopDirectory,
    eMyComputer,
    eFavorites,
    eFonts,
    eInternetCache,
    eLocalAppData,
    eMyMusic,
    eMyPictures,
    eMyDocuments,
    eProfile,
    eTemplates,
    eProgramFiles,
    eProgramFilesCommon,
    eSystem,
    eWindows,
    eNetwork,
    eNetHood,
    eCommonAdminTools,
    eCommonMusic,
    eCommonOemLinks,
    eCommonPictures,
    eCommonVideo,
    eComputersNearMe,
    eConnections,
    ePersonal,
    eMyVideo,
    eVstPlugins,  // program files with "VSTPlugins\"
    eProgramFilesX86,
    eProgramFilesCommonX86,
    eResources,
    eResourcesLocalized,
    eSystemX86,
    eApplicationFolder,  // the running program's folder
    eApplicationFile,    // the running program's own file
    eHistory,
    eAdminTools,
    eCDBurnArea,  // 46
  };

  static constexpr const wchar_t* PathSeparator = L"\\";
  static constexpr const wchar_t* UPnPProtocol = L"upnp://";

  // ---- construction, assignment, comparison ----
  OvPath();
  OvPath(const wchar_t* path);
  OvPath(const OvString& path);
  OvPath(const OvPath& other);
  // The path of a special folder, with subPath appended as a directory when
  // the folder was found; empty when the folder cannot be resolved.
  OvPath(ESpecialFolders folder, const wchar_t* subPath = nullptr);
  // The root of a drive: eDriveC gives "C:\".
  OvPath(EDriveNumber drive);
  virtual ~OvPath();

  virtual OvPath& operator=(const OvPath& other);
  // Stores the text; exactly "X:" is stored as "X:\".
  virtual OvPath& operator=(const OvString& path);
  virtual OvPath& operator=(const wchar_t* const path);

  // Case-insensitive; canonicalised copies are compared when either path
  // holds "." or ".." components. Separators count as they are.
  bool operator==(const OvPath& other) const;
  bool operator==(const OvString& other) const;
  bool operator==(const wchar_t* other) const;
  bool operator!=(const OvPath& other) const;
  bool operator!=(const OvString& other) const;
  bool operator!=(const wchar_t* other) const;

  bool IsEmpty() const;
  const OvString& ToString() const;
  operator const wchar_t*() const;

  // ---- components ----
  const OvString& GetRoot() const;
  const OvString& GetDir() const;
  const OvString& GetFileName() const;
  const OvString& GetExt() const;
  bool SplitPath(OvString& root, OvString& dir, OvString& fileName, OvString& ext) const;
  static bool SplitPath(const OvPath& path, OvString& root, OvString& dir, OvString& fileName, OvString& ext);
  OvString GetRootAndDir() const;
  OvString GetFileNameAndExt() const;
  OvString GetPathWithoutExtension() const;
  OvString GetPathWithoutRoot() const;
  bool HasRoot() const;
  bool HasDirectory() const;
  bool HasFilename() const;
  bool HasExtension() const;
  OvString GetDirLastComponent() const;
  bool SetDirLastComponent(const OvString& name);
  EDriveNumber GetDriveNumber() const;
  EPathType GetPathType() const;

  // ---- building and changing ----
  bool MakePath(const OvString& root, const OvString& dir, const OvString& fileName, const OvString& ext);
  bool MakePath(const wchar_t* root, const wchar_t* dir, const wchar_t* fileName, const wchar_t* ext);
  bool MakePath(EDriveNumber drive, const wchar_t* dir, const wchar_t* fileName, const wchar_t* ext);
  static bool MakePath(OvPath& path, const OvString& root, const OvString& dir, const OvString& fileName,
                       const OvString& ext);
  bool SetRoot(const OvString& root);
  bool SetDir(const OvString& dir);
  bool SetFileName(const OvString& fileName);  // an empty name also drops the extension
  bool SetExt(const OvString& ext);
  bool SetFileNameAndExt(const OvString& nameAndExt);
  bool SetRootAndDir(const OvString& rootAndDir);
  bool AppendDir(const OvPath& subDir);
  bool AppendDir(const OvString& subDir);
  bool AppendDir(const wchar_t* subDir);
  static bool CombinePath(const OvPath& a, const OvPath& b, OvPath& result);
  bool GotoParent();
  bool Canonicalize();
  bool IsCanonicalized() const;
  bool MakePretty();

  // ---- relations ----
  OvString GetCommonPath(const OvPath& other) const;
  OvString GetCommonPath(const OvString& other) const;
  OvString GetCommonPath(const wchar_t* other) const;
  static OvPath GetCommonPath(const OvString& a, const OvString& b);
  bool RelativePathTo(const OvPath& to, OvPath& result) const;
  bool RelativePathTo(const OvString& to, OvString& result) const;
  bool RelativePathTo(const wchar_t* to, OvString& result) const;
  bool IsSameRoot(const OvPath& other) const;
  bool IsSameRoot(const OvString& other) const;
  bool IsSameRoot(const wchar_t* other) const;
  bool IsSubPath(const OvPath& folder) const;
  bool IsDirectSubDir(const OvPath& folder) const;

  // ---- classification ----
  bool IsUNC() const;
  bool IsURL() const;
  bool IsNetwork() const;
  bool IsUNCServer() const;
  bool IsUNCServerShare() const;
  bool IsRelative() const;
  static bool IsRelative(const OvString& path);
  bool IsRoot() const;
  bool IsDirectory() const;
  bool IsFile() const;
  bool IsFullPath() const;

  // ---- special folders ----
  // Compares with every folder's path; an empty path equals the folders
  // that have none (the computer, the network ...).
  bool IsSpecialFolder() const;
  bool IsSpecialFolder(ESpecialFolders folder) const;
  static bool IsSpecialFolder(const OvPath& path);
  static bool IsSpecialFolder(const OvPath& path, ESpecialFolders folder);

  // ---- text helpers (change the text in place) ----
  static void VerifyTrailingPathSeparator(OvString& text);
  static void VerifyTrailingBackSlash(OvString& text);
  static void RemoveTrailingPathSeparator(OvString& text);
  static void VerifyLeadingPathSeparator(OvString& text);
  static void VerifyLeadingPeriod(OvString& text);
  // Makes a text valid as a path on a Windows file system: forbidden
  // characters are dropped or replaced, trailing dots removed. True when a
  // character was replaced.
  static bool CorrectPathForFileSystem(OvString& text);
  static bool CorrectPathForFileSystem(OvPath& path);
  // The same for one name (":" and separators are replaced too).
  static bool CorrectPathComponentForFileSystem(OvString& name);
  // Collapses every pair of back slashes; true when any was found.
  static bool CheckAndRepairLocalPath(OvString& text);
  static OvString GetRootFromDriveNumber(EDriveNumber drive);
  static EDriveNumber GetDriveNumberFromRoot(const OvString& root);

 protected:
  static constexpr const wchar_t* sPathIgnore = L"\\.\\";
  static constexpr const wchar_t* sPathLeading = L".\\";
  static constexpr const wchar_t* sPathParent = L"\\..\\";
  static constexpr const wchar_t* m_sRootColon = L":";

  static void VerifyLeadingBackSlash(OvString& text);
  static void VerifyRootColon(OvString& text);
  static void TrimTrailingSpaces(OvString& text);
  static void TrimTrailingDots(OvString& text);
  static bool PathIsValidDriveLetter(const OvString& text);

  // Splits `text` (a local path) into the components asked for; the root
  // and the directory are split together only when both are asked for.
  void SplitLocalPath(const OvString& text, bool wantRoot, bool wantDir, bool wantNameAndExt) const;
  void SplitUNCPath(const OvString& text) const;
  void SplitURLPath(const OvString& text) const;
  void SplitFullPathIntoComponents(bool wantRoot, bool wantDir, bool wantNameAndExt) const;
  void AssignAndSplit(const OvString& text);
  void RebuildFullPath();
  void Reset();
  void ResetFlags();
  // The known-folder id the shell documents for a CSIDL, or null.
  static const GUID* GetKnownFolderIDFromCSIDL(int csidl);

  mutable bool m_bAllComponents;
  mutable bool m_bDirValid;
  mutable bool m_bFileNameValid;
  mutable bool m_bExtValid;
  mutable bool m_bRootValid;
  mutable OvString m_sRoot;
  mutable OvString m_sDir;
  mutable OvString m_sFileName;
  mutable OvString m_sExt;
  OvString m_sFullPath;
};

}  // namespace OvOSAL
