#pragma once
// Everything of the security layer: SIDs, ACLs and descriptors, tokens and
// access checks, file security, local accounts and the LSA policy.

#include "platform/win32/security/AccountSid.h"
#include "platform/win32/security/Accounts.h"
#include "platform/win32/security/Acl.h"
#include "platform/win32/security/ObjectSecurity.h"
#include "platform/win32/security/Sid.h"
#include "platform/win32/security/Token.h"
