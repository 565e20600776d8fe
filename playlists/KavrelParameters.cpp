/*
 * Ends the life of a query's parameter set and of its answer when the last reference goes, and
 * guards what enters them: weights are range-checked, and a file is held by reference.
 */
#include "playlists/KavrelParameters.h"

#include "media/FileInfo.h"

unsigned long CKavrelParameters2::Release() {
  const unsigned long left = --m_refs;
  if (left == 0) delete this;
  return left;
}

bool CKavrelParameters2::SetParameter(EParameter key, int32_t value) {
  if (static_cast<uint32_t>(value) > 100u) return false;
  m_parameters[key] = value;
  return true;
}

void CKavrelParameters2::CopyFrom(const CKavrelParameters2& other) {
  if (&other == this) return;
  m_parameters.clear();
  m_count = other.m_count;
  m_threshold = other.m_threshold;
  m_mode = other.m_mode;
  m_parameters = other.m_parameters;
}

unsigned long CKavrelRespond2::Release() {
  const unsigned long left = --m_refs;
  if (left == 0) delete this;
  return left;
}

void CKavrelRespond2::Set(CFileInfo* file, uint64_t tuid, float similarity) {
  // The new file is counted before the old one is let go, so setting the same file again can't
  // drop its last reference.
  if (file != nullptr) file->AddRef();
  if (m_file != nullptr) m_file->Release();
  m_file = file;
  m_tuid = tuid;
  m_similarity = similarity;
}

CKavrelRespond2::~CKavrelRespond2() {
  if (m_file != nullptr) m_file->Release();
}
