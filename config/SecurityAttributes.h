#pragma once
// Security descriptors with which the program creates or repairs folders,
// files and objects, and the test for membership in a built-in group.
//
// CSID names one of five well-known accounts by a small kind number;
// CSecurityAttributes holds a descriptor in absolute form (its DACL built
// entry by entry, or copied from another record or from a named object) and
// hands it out as SECURITY_ATTRIBUTES.
//
// Shared configuration: a descriptor that grants Everyone GENERIC_ALL means
// mode 0777 here, so that any local user could rewrite everyone's settings.
// The shared configuration folders and files use SharedFolder()/SharedFile()
// instead (owner full access, everyone else read and, for folders, enter:
// 0755 and 0644) and PrivateFolder()/PrivateFile() where secrets live
// (owner only: 0700 / 0600).

#include "platform/win32/base/Types.h"
#include "platform/win32/security/ObjectSecurity.h"

class CSID {
 public:
  // Kinds: 0 Everyone (S-1-1-0), 1 Local (S-1-2-0), 2 Creator owner
  // (S-1-3-0), 3 BUILTIN\Administrators (S-1-5-32-544), 4 Local system
  // (S-1-5-18); any other kind gives no SID.
  explicit CSID(int kind);
  virtual ~CSID();
  CSID(const CSID&) = delete;
  CSID& operator=(const CSID&) = delete;

  // Frees the SID and builds the one of `kind`.
  void Init(int kind);
  PSID GetSid() const { return m_sid; }
  TRUSTEE_TYPE GetTrusteeType() const { return m_trusteeType; }
  bool IsEmpty() const { return m_sid == nullptr; }

  // Added: the calling process's own user (TRUSTEE_IS_USER); empty when the
  // token cannot be read. Stands for "the owner" in the shared descriptors.
  static bool InitCurrentUser(CSID& sid);

 private:
  void Free();
  PSID m_sid = nullptr;
  TRUSTEE_TYPE m_trusteeType = TRUSTEE_IS_INVALID;
};

class CSecurityAttributes {
 public:
  CSecurityAttributes();
  CSecurityAttributes(int kind, DWORD permissions, ACCESS_MODE mode, DWORD inheritance, WORD controlBits);
  // A copy of another record's descriptor; null, (SECURITY_ATTRIBUTES*)-1 or
  // a record without descriptor give an empty object.
  explicit CSecurityAttributes(const SECURITY_ATTRIBUTES* other);
  // The DACL of a named object (GetNamedSecurityInfoW); empty on failure.
  CSecurityAttributes(const wchar_t* objectName, SE_OBJECT_TYPE type);
  virtual ~CSecurityAttributes();
  CSecurityAttributes(const CSecurityAttributes&) = delete;
  CSecurityAttributes& operator=(const CSecurityAttributes&) = delete;

  // Null when there is no descriptor.
  SECURITY_ATTRIBUTES* Get();
  bool HasDescriptor() const { return m_descriptor != nullptr; }

  bool AddAccessEntry(int kind, DWORD permissions, ACCESS_MODE mode, DWORD inheritance);
  bool AddAccessEntry(const CSID& sid, DWORD permissions, ACCESS_MODE mode, DWORD inheritance);
  bool MergeAccessEntry(const EXPLICIT_ACCESS_W* entry);
  // ERROR_INVALID_HANDLE for an empty SID, else GetEffectiveRightsFromAclW's code.
  DWORD GetEffectiveRights(const CSID& sid, ACCESS_MASK* rights) const;
  // Modes: 1 unprotected DACL (inherited entries flow in), 2 protected, other: DACL only.
  bool ApplyToObject(const wchar_t* name, SE_OBJECT_TYPE type, int mode) const;
  bool ApplyToHandle(HANDLE handle, SE_OBJECT_TYPE type, int mode) const;
  bool SetControl(WORD bitsOfInterest, WORD bitsToSet);

  PACL GetDacl() const { return m_dacl; }

  // ---- the descriptors of shared configuration (see the file comment) ----
  // Each builds the DACL into `attributes` (which should be empty) and
  // returns false, leaving it without descriptor, when the current user's
  // SID cannot be read. Entries are inherited by folders and files below.
  static bool SharedFolder(CSecurityAttributes& attributes);   // 0755
  static bool SharedFile(CSecurityAttributes& attributes);     // 0644
  static bool PrivateFolder(CSecurityAttributes& attributes);   // 0700
  static bool PrivateFile(CSecurityAttributes& attributes);     // 0600

 private:
  void FreeAll();
  bool CopyFrom(PSECURITY_DESCRIPTOR descriptor);
  bool EnsureDescriptor();

  // The layout: the record, the absolute descriptor, then the parts it points to.
  SECURITY_ATTRIBUTES m_attributes{};
  PSECURITY_DESCRIPTOR m_descriptor = nullptr;
  PACL m_dacl = nullptr;
  PACL m_sacl = nullptr;
  PSID m_owner = nullptr;
  PSID m_group = nullptr;
};

// True when the calling thread's token (or the process token) belongs to
// BUILTIN\<relativeId> (544: administrators). False when the check cannot run.
bool IsUserInBuiltinGroup(DWORD relativeId);
