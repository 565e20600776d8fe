#pragma once
// COvID3v2Core: the program's one way to the ID3v2 tag server library. It
// loads the library on first use (one attempt per run), checks the
// server's interface version (major 1) and offers the few operations the
// program needs: read a file's tag, create a tag, put the values the
// program stores into a tag, write a tag back into its file. Files reach
// the server as COvCompoundStream objects.
//
// Threads: the core is shared; its lock guards loading and unloading, the
// server's ReadTag, CreateTag and WriteTag and the frame creation of
// SetText. The other setters work on a tag the calling thread owns.

#include <string>

#include "foundation/OvCriticalSection.h"
#include "id3server/OvID3v2Interfaces.h"

class COvID3v2Core {
 public:
  // The comment description and popularimeter owner of the program's own
  // frames.
  static const wchar_t* const kOwnFieldName;   // "_ORVcrtdField"
  static const wchar_t* const kRatingOwner;    // "_ORVcrtdField@sonvera.invalid"

  // The library is looked up by this name when first needed: a bare name
  // in the program's folder, or a full path.
  explicit COvID3v2Core(const wchar_t* libraryName = L"OvID3v2.dll");
  ~COvID3v2Core();
  COvID3v2Core(const COvID3v2Core&) = delete;
  COvID3v2Core& operator=(const COvID3v2Core&) = delete;

  // The process-wide instance (destroyed at exit).
  static COvID3v2Core& GetInstance();

  // True once the server is loaded (loads it on the first call).
  bool IsAvailable();

  // Every operation answers false at once when the server is not loaded.
  bool OpenTag(const wchar_t* path, IOvID3Tag** tag, bool readV1);
  // The same over a read stream on a file the caller has open (one open
  // for all of a file's readers). Obsolete ID3v2.3 frames are counted and
  // dropped as with OpenTag.
  bool ReadTag(OvDevEnv::IOvDevReadStream* stream, IOvID3Tag** tag, bool readV1);
  bool CreateTag(IOvID3Tag** tag);
  // A missing file gets the tag alone (WriteTagToNewFile).
  bool WriteTagToFile(const wchar_t* path, IOvID3Tag* tag);
  bool WriteTagToNewFile(const wchar_t* path, IOvID3Tag* tag);

  bool SetText(IOvID3Tag* tag, const wchar_t* text, const char* frameId);
  bool SetAlbum(IOvID3Tag* tag, const wchar_t* text) { return SetText(tag, text, "TALB"); }
  bool SetArtist(IOvID3Tag* tag, const wchar_t* text) { return SetText(tag, text, "TPE1"); }
  bool SetGenre(IOvID3Tag* tag, const wchar_t* text) { return SetText(tag, text, "TCON"); }
  bool SetTitle(IOvID3Tag* tag, const wchar_t* text) { return SetText(tag, text, "TIT2"); }
  // Rounded down, plus one when the fraction is above 0.44.
  bool SetBPM(IOvID3Tag* tag, float tempo);
  bool SetComment(IOvID3Tag* tag, const wchar_t* text);
  bool SetPicture(IOvID3Tag* tag, const char* mimeType, const BYTE* bytes, DWORD size, const wchar_t* description,
                  bool addNew);
  bool SetRating(IOvID3Tag* tag, BYTE rating, LONG counter);
  bool SetTrack(IOvID3Tag* tag, int track, int total = -1);
  bool SetPlayCount(IOvID3Tag* tag, DWORD count);
  bool SetDate(IOvID3Tag* tag, const SYSTEMTIME& date);
  // A year-only date (month 0): the frame holds the year alone.
  bool SetYear(IOvID3Tag* tag, WORD year);

  // Removes every frame of the id (none there is no failure).
  bool RemoveFrames(IOvID3Tag* tag, const char* frameId);
  // Removes the picture the readers show: the front cover, else the first
  // picture (none there is no failure).
  bool RemovePicture(IOvID3Tag* tag);
  // The numbers of `text` ("1/2") as a numeric frame of the id, in place
  // of the frames of the id there were; a text without a number removes
  // them.
  bool SetNumbers(IOvID3Tag* tag, const wchar_t* text, const char* frameId);

  // The interface language of the program, for new comment frames.
  static LANGID GetInterfaceLangId();

 private:
  bool Load();
  void Unload();
  // The first frame of the id, or a new one added to the tag, as the typed
  // interface; false when it cannot be had.
  template <class Typed>
  bool FirstOrNew(IOvID3Tag* tag, const char* frameId, REFIID iid, Typed** typed);
  bool NewFrame(IOvID3Tag* tag, const char* frameId, REFIID iid, void** typed);

  std::wstring m_strLibrary;
  OvOSAL::OvCriticalSection m_Lock;
  HMODULE m_hLibrary = nullptr;
  HRESULT(STDMETHODCALLTYPE* m_pfnGetClassObject)(REFCLSID, REFIID, void**) = nullptr;
  HRESULT(STDMETHODCALLTYPE* m_pfnCanUnloadNow)() = nullptr;
  IOvID3TagManager* m_pManager = nullptr;
  bool m_bLoaded = false;
  bool m_bTried = false;
};
