#pragma once
// The video engine's mailbox: values posted by small integer ids, mostly by
// the GUI thread, taken by the engine thread when it renders the next frame,
// with what the engine applied written back for the GUI to read.

#include <cstdint>
#include <mutex>
#include <vector>

// One value. The first successful set fixes its kind and size for its whole
// life; a set of another kind, or a longer byte block, is refused and
// leaves the stored value as it was.
class CVideoEngineParameter {
 public:
  enum EType { kNone = 0, kInt = 1, kInt64 = 2, kBytes = 3 };

  explicit CVideoEngineParameter(int id) : m_id(id) {}
  virtual ~CVideoEngineParameter();
  CVideoEngineParameter(const CVideoEngineParameter&) = delete;
  CVideoEngineParameter& operator=(const CVideoEngineParameter&) = delete;

  // 1 when stored, 0 when the kind or the size does not fit.
  int SetInt(int value);
  int SetInt64(int64_t value);
  // A block shorter than the fixed size overwrites only its own bytes at
  // the start of the stored one.
  int SetBytes(const void* data, int length);

  int m_hasValue = 0;
  int m_id = 0;
  int m_type = kNone;
  unsigned char* m_data = nullptr;
  int m_size = 0;

 private:
  int Store(int type, const void* data, int length);
};

// Three lists: requests for the engine, what the engine applied (same
// index and id as the request list) and independent state values. Each
// operation is atomic with respect to the others (one lock). Operations
// answer 1 on success and 0 otherwise unless said.
class CVideoEngineParameterStore {
 public:
  CVideoEngineParameterStore();
  virtual ~CVideoEngineParameterStore();
  CVideoEngineParameterStore(const CVideoEngineParameterStore&) = delete;
  CVideoEngineParameterStore& operator=(const CVideoEngineParameterStore&) = delete;

  // Index of the first entry with the id, -1 when there is none.
  int FindRequest(int id);
  int FindState(int id);
  // Appends a request (and its applied twin); the index, -1 when the list
  // cannot grow.
  int AddRequest(int id);
  int AddState(int id);

  // The request's value only when it exists, has a value of the asked kind
  // (and, for blocks, fits the capacity; exactly the stored size is copied).
  // With `clear` non-zero the request is consumed.
  int TakeInt(int id, int* out, int clear);
  int TakeInt64(int id, int64_t* out, int clear);
  int TakeBytes(int id, void* buffer, int capacity, int clear);
  // The request's has-value flag; 0 for an id never posted.
  int IsPending(int id);

  int GetAppliedInt(int id, int* out);
  int GetAppliedBytes(int id, void* buffer, int capacity);
  int GetStateInt(int id, int* out);
  int GetStateBytes(int id, void* buffer, int capacity);

  // Set the request's value, adding the id first when it is missing.
  int RequestInt(int id, int value);
  int RequestInt64(int id, int64_t value);
  int RequestBytes(int id, const void* data, int length);
  int SetAppliedInt(int id, int value);
  int SetAppliedBytes(int id, const void* data, int length);
  int SetStateInt(int id, int value);
  int SetStateBytes(int id, const void* data, int length);

  // Deletes every parameter of the three lists.
  void Clear();

  int GetRequestCount();
  int GetAppliedCount();

 private:
  using List = std::vector<CVideoEngineParameter*>;
  static int Find(const List& list, int id);
  int AddRequestLocked(int id);
  int AddStateLocked(int id);
  CVideoEngineParameter* RequestFor(int id, bool add);
  CVideoEngineParameter* StateFor(int id, bool add);

  std::mutex m_lock;
  List m_requests;
  List m_applied;
  List m_states;
};
