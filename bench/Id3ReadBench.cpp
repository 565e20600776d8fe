// Reading the tags of 10 000 MP3 files through the ID3v2 tag server, as the
// program does: the OvID3v2 library loaded by file name, its tag manager
// from DllGetClassObject, and a read stream over each file's IStream.
// The files (an ID3v2.4 tag with the usual frames and a small cover, MPEG
// audio frames and an ID3v1 block) are generated in a temporary folder and
// removed afterwards.
//
// Run: build/bin/bench_id3read [files]
// Baseline printed beside it: reading every file whole through the same
// IStream, i.e. what the disk and the stream layer cost without parsing.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "id3server/OvID3v2Interfaces.h"
#include "platform/com/Com.h"
#include "platform/win32/files/PathMapping.h"
#include "platform/win32/process/Modules.h"
#include "platform/win32/process/Processes.h"

namespace {

// The program's read stream over an IStream.
class FileReadStream final : public OvDevEnv::IOvDevReadStream {
 public:
  // Takes over the caller's reference without an AddRef; the destructor gives it back, so the
  // caller must not release the IStream itself.
  explicit FileReadStream(IStream* stream) : stream_(stream) {}
  ~FileReadStream() { stream_->Release(); }
  // Offers no interface at all, not even IUnknown, and clears the result pointer so that a caller
  // does not keep a stale one.
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** object) override {
    if (object) *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
  ULONG STDMETHODCALLTYPE Release() override {
    // The count is copied to a local because the member no longer exists after the delete. It
    // starts at 1, which is the creator's reference.
    ULONG left = --refs_;
    if (!left) delete this;
    return left;
  }
  HRESULT STDMETHODCALLTYPE Seek(LONGLONG offset, DWORD origin, ULONGLONG* position) override {
    LARGE_INTEGER move;
    move.QuadPart = offset;
    ULARGE_INTEGER at;
    // Origin 1 is relative to the current position and 2 to the end; any other value counts from
    // the start.
    HRESULT hr = stream_->Seek(move, origin == 1 ? STREAM_SEEK_CUR : origin == 2 ? STREAM_SEEK_END : STREAM_SEEK_SET, &at);
    if (position) *position = at.QuadPart;
    return hr;
  }
  HRESULT STDMETHODCALLTYPE GetSize(ULONGLONG* size) override {
    STATSTG stat;
    // STATFLAG_NONAME leaves out the name string, which would otherwise be allocated and have to
    // be freed here.
    HRESULT hr = stream_->Stat(&stat, STATFLAG_NONAME);
    *size = stat.cbSize.QuadPart;
    return hr;
  }
  HRESULT STDMETHODCALLTYPE Read(void* buffer, DWORD count, DWORD* read) override {
    ULONG got = 0;
    HRESULT hr = stream_->Read(buffer, count, &got);
    *read = got;
    return hr;
  }
  HRESULT STDMETHODCALLTYPE Peek(void*, DWORD, DWORD*) override { return E_NOTIMPL; }

 private:
  IStream* stream_;
  ULONG refs_ = 1;
};

void Put(std::vector<unsigned char>& out, const std::string& text) { out.insert(out.end(), text.begin(), text.end()); }
// Writes four bytes of seven bits each, highest first, so no size byte has its top bit set. The
// 3014-byte cover payload becomes 00 00 17 46 (23 * 128 + 70). Values of 2^28 or more would lose
// their upper bits.
void PutSynchsafe(std::vector<unsigned char>& out, size_t value) {
  for (int shift = 21; shift >= 0; shift -= 7) out.push_back((unsigned char)((value >> shift) & 0x7F));
}
// The id must be four characters, which with the size and two flag bytes makes a 10-byte header.
// The size counts the payload alone.
void PutFrame(std::vector<unsigned char>& out, const char* id, const std::vector<unsigned char>& payload) {
  Put(out, id);
  PutSynchsafe(out, payload.size());
  out.push_back(0);
  out.push_back(0);
  out.insert(out.end(), payload.begin(), payload.end());
}
std::vector<unsigned char> Text(const std::string& text) {
  std::vector<unsigned char> payload{3};  // UTF-8
  Put(payload, text);
  return payload;
}

// Everything follows from the index, so a run with the same count produces the same bytes. The
// moduli make artists and albums repeat, 97 and 311 different ones, as in a real collection. The
// order is fixed by the formats: tag, padding, audio, and the ID3v1 block at the very end.
std::vector<unsigned char> MakeFile(int index) {
  std::vector<unsigned char> frames;
  PutFrame(frames, "TIT2", Text("Titel Nummer " + std::to_string(index) + " \xC3\xBC"));
  PutFrame(frames, "TPE1", Text("K\xC3\xBCnstler " + std::to_string(index % 97)));
  PutFrame(frames, "TALB", Text("Album " + std::to_string(index % 311)));
  PutFrame(frames, "TDRC", Text(std::to_string(1970 + index % 50)));
  PutFrame(frames, "TRCK", Text(std::to_string(index % 20 + 1) + "/20"));
  PutFrame(frames, "TCON", Text("Rock"));
  // Encoding byte, three-letter language, then the zero that ends an empty description; the
  // comment text follows directly.
  std::vector<unsigned char> comment{3, 'd', 'e', 'u', 0};
  Put(comment, "Kommentar zur Datei " + std::to_string(index));
  PutFrame(frames, "COMM", comment);
  std::vector<unsigned char> popm;
  Put(popm, "owner@example.org");
  // The first zero ends the owner text, 196 is the rating, and the last four bytes are a
  // big-endian play counter of 7.
  popm.insert(popm.end(), {0, 196, 0, 0, 0, 7});
  PutFrame(frames, "POPM", popm);
  std::vector<unsigned char> apic{0};
  Put(apic, "image/jpeg");
  // Ends the MIME type, sets picture type 3 (front cover) and ends an empty description.
  apic.insert(apic.end(), {0, 3, 0});
  // Filler that differs from file to file, not a decodable picture.
  for (int i = 0; i < 3000; ++i) apic.push_back((unsigned char)(i * 31 + index));
  PutFrame(frames, "APIC", apic);
  std::vector<unsigned char> file;
  Put(file, "ID3");
  file.insert(file.end(), {4, 0, 0});
  size_t padding = 512;
  // The tag size includes the padding but not the 10-byte tag header. Leaving the padding out
  // would make a reader look for audio 512 bytes too early.
  PutSynchsafe(file, frames.size() + padding);
  file.insert(file.end(), frames.begin(), frames.end());
  file.insert(file.end(), padding, 0);
  // MPEG-1 layer III frames at 128 kbit/s (417 bytes each).
  for (int f = 0; f < 24; ++f) {
    file.insert(file.end(), {0xFF, 0xFB, 0x90, 0x00});
    // 413 bytes plus the 4-byte header make 417, from 144 * 128000 / 44100 rounded down. The next
    // header must start exactly there, or the frame chain breaks.
    file.insert(file.end(), 413, (unsigned char)(f + index));
  }
  // ID3v1 is found by position, 128 bytes before the end of the file, so nothing may be appended
  // after it. Fields left at zero are empty.
  std::vector<unsigned char> v1(128, 0);
  memcpy(v1.data(), "TAG", 3);
  memcpy(v1.data() + 3, "Titel", 5);
  file.insert(file.end(), v1.begin(), v1.end());
  return file;
}

}  // namespace

int main(int argc, char** argv) {
  int count = argc > 1 ? atoi(argv[1]) : 10000;
  namespace fs = std::filesystem;
  // The process id keeps runs going on at the same time in separate folders.
  fs::path folder = fs::temp_directory_path() / ("id3bench-" + std::to_string(GetCurrentProcessId()));
  fs::create_directories(folder);
  std::vector<std::wstring> paths;
  unsigned long long totalBytes = 0;
  for (int i = 0; i < count; ++i) {
    fs::path path = folder / ("track" + std::to_string(i) + ".mp3");
    std::vector<unsigned char> data = MakeFile(i);
    // The temporary stream is closed at the end of this statement, so the data is written out
    // before the file is read back.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(data.data()), std::streamsize(data.size()));
    totalBytes += data.size();
    paths.push_back(sonvera::win32::HostToMappedPath(path.string()));
  }

  // The library lies in the program's folder, beside bin/.
  WCHAR self[1024];
  GetModuleFileNameW(nullptr, self, 1024);
  std::wstring library(self);
  // The first cut drops the file name and the next one the bin folder: Z:\b\bin\bench becomes
  // Z:\b\bin, then Z:\b, giving Z:\b\program\OvID3v2.dll.
  library = library.substr(0, library.find_last_of(L'\\'));
  library = library.substr(0, library.find_last_of(L'\\')) + L"\\program\\OvID3v2.dll";
  HMODULE module = LoadLibraryW(library.c_str());
  if (!module) {
    fprintf(stderr, "cannot load %ls (error %u)\n", library.c_str(), unsigned(GetLastError()));
    return 1;
  }
  auto getClassObject = reinterpret_cast<LPFNGETCLASSOBJECT>(GetProcAddress(module, "DllGetClassObject"));
  void* object = nullptr;
  if (!getClassObject || getClassObject(CLSID_OvID3TagManager, IID_IClassFactory, &object) != S_OK) return 1;
  // The object is used as the manager directly, with no CreateInstance in between, so the cast
  // relies on the library returning the manager itself for this request.
  auto* manager = static_cast<IOvID3TagManager*>(object);

  using Clock = std::chrono::steady_clock;
  // Baseline: every file read whole through its IStream.
  std::vector<unsigned char> buffer(1 << 16);
  auto start = Clock::now();
  for (const std::wstring& path : paths) {
    IStream* stream = nullptr;
    if (FAILED(SHCreateStreamOnFileW(path.c_str(), STGM_READ | STGM_SHARE_DENY_WRITE, &stream))) return 1;
    ULONG got = 0;
    // A short read ends the loop. The generated files are about 14 KB, so one read into the 64 KB
    // buffer is enough; a file of exactly 65,536 bytes would take a second read that returns
    // nothing.
    do {
      stream->Read(buffer.data(), ULONG(buffer.size()), &got);
    } while (got == buffer.size());
    stream->Release();
  }
  double baseline = std::chrono::duration<double>(Clock::now() - start).count();

  // Through the server: ID3v2 tag, ID3v1 block and the audio start, with
  // every frame's text looked at as the program's client does.
  unsigned long long tagBytes = 0;
  int failures = 0;
  start = Clock::now();
  for (const std::wstring& path : paths) {
    IStream* file = nullptr;
    if (FAILED(SHCreateStreamOnFileW(path.c_str(), STGM_READ | STGM_SHARE_DENY_WRITE, &file))) return 1;
    // The wrapper now owns the file's reference, so the single stream->Release() below lets go of
    // both, on success and on failure alike.
    auto* stream = new FileReadStream(file);
    IOvID3Tag* tag = nullptr;
    // Any result other than S_OK counts as unreadable, and the run goes on with the next file.
    if (manager->ReadTag(stream, &tag, OVID3_V1_ALWAYS, nullptr) == S_OK) {
      tagBytes += tag->GetTagSize();
      IOvID3Frame* frame = nullptr;
      if (tag->GetFirstFrame(OvID3FrameId("TIT2"), &frame) == S_OK) frame->Release();
      tag->Release();
    } else {
      ++failures;
    }
    stream->Release();
  }
  double server = std::chrono::duration<double>(Clock::now() - start).count();
  // The manager's code lives in the library, so it must be released before the module is unloaded.
  manager->Release();
  FreeLibrary(module);
  fs::remove_all(folder);

  double megabytes = double(totalBytes) / (1024.0 * 1024.0);
  printf("ID3 tag reading, %d files of %.1f KB (tag %.1f KB)\n", count, double(totalBytes) / count / 1024.0,
         double(tagBytes) / count / 1024.0);
  printf("  through the server    %8.0f files/s  %8.1f MB/s of files  %8.1f MB/s of tags  (%d unreadable)\n",
         count / server, megabytes / server, double(tagBytes) / (1024.0 * 1024.0) / server, failures);
  printf("  baseline: whole-file  %8.0f files/s  %8.1f MB/s of files\n", count / baseline, megabytes / baseline);
  // A single unreadable file makes the exit code 1, although the figures are still printed.
  return failures ? 1 : 0;
}
