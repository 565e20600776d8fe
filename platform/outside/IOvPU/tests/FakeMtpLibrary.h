/*
 * Keeps a map from id to object that Add fills, both for a test's preparation and for the sending,
 * folder and playlist calls, so what a call creates can be listed and found like prepared content.
 * The calls that change or copy something, and those that detect, open and close, first append a
 * line to the shared call log, which a test compares as text. Listings and the reading of names,
 * serial number and storage leave no line, so the last entry stays the last logged operation.
 */
#pragma once
// A player in memory behind the MTP plug-in's call interface: a tree of
// objects on one storage, files with their bytes, and the calls made, one
// line each, in order.

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/outside/IOvPU/MtpLibrary.h"

namespace mtptest {

class FakeMtpLibrary : public sonvera::outside::IMtpLibrary {
 public:
  struct Object {
    sonvera::outside::MtpEntry entry;
    std::string bytes;
    std::vector<uint32_t> tracks;  // a playlist's
    bool playlist = false;
  };

  bool attached = true;
  uint64_t total = 8000000000ull, free = 6000000000ull;
  std::vector<std::string> calls;
  std::map<uint32_t, Object> objects;
  int closed = 0;

  // Ids count up from 1, so a new object never gets 0, the answer for a refused call. The size is
  // taken from the bytes, which keeps the two in step.
  uint32_t Add(uint32_t parent, const std::string& name, bool folder, const std::string& bytes = "") {
    Object o;
    o.entry.id = m_next++;
    o.entry.parent = parent;
    o.entry.storage = kStorage;
    o.entry.name = name;
    o.entry.folder = folder;
    o.entry.size = bytes.size();
    o.bytes = bytes;
    objects[o.entry.id] = o;
    return o.entry.id;
  }
  // The comparison is exact, case included. The pointer leads into the map and holds until that
  // object is erased; adding others does not move it.
  const Object* Named(uint32_t parent, const std::string& name) const {
    for (auto& [id, o] : objects)
      if (o.entry.parent == parent && o.entry.name == name) return &o;
    return nullptr;
  }

  std::vector<sonvera::outside::MtpFoundDevice> Detect() override {
    calls.push_back("Detect");
    if (!attached) return {};
    return {sonvera::outside::MtpFoundDevice{0x054c, 0x0327, "Sony", "Walkman NWZ"}};
  }
  void* Open(size_t index) override {
    calls.push_back("Open " + std::to_string(index));
    // The fake itself serves as the device handle; the other methods ignore the handle they are
    // given.
    return index == 0 && attached ? this : nullptr;
  }
  void Close(void*) override {
    calls.push_back("Close");
    ++closed;
  }
  std::string ModelName(void*) override { return "NWZ-E463"; }
  std::string SerialNumber(void*) override { return "10458A3B"; }
  bool FirstStorage(void*, uint32_t* storage, uint64_t* t, uint64_t* f) override {
    *storage = kStorage;
    *t = total;
    *f = free;
    return true;
  }
  std::vector<sonvera::outside::MtpEntry> List(void*, uint32_t storage, uint32_t parent) override {
    std::vector<sonvera::outside::MtpEntry> out;
    // The map is ordered by id, so a listing comes in the order of creation, which the tests'
    // expected lists rely on.
    for (auto& [id, o] : objects)
      if (o.entry.parent == parent && storage == kStorage) out.push_back(o.entry);
    return out;
  }
  uint32_t SendFile(void*, const std::string& hostPath, const std::string& name, uint64_t size, uint32_t parent,
                    uint32_t storage) override {
    calls.push_back("Send " + name + " " + std::to_string(size) + " into " + Where(parent) + " storage " +
                    std::to_string(storage));
    std::ifstream in(hostPath, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A file that cannot be opened fails the stream and yields no bytes, hence 0. An existing
    // empty file leaves the stream good and is stored with size 0. The size argument is merely
    // logged.
    if (!in && bytes.empty()) return 0;
    return Add(parent, name, false, bytes);
  }
  bool GetFile(void*, uint32_t id, const std::string& hostPath) override {
    calls.push_back("Get " + objects[id].entry.name);
    std::ofstream(hostPath, std::ios::binary) << objects[id].bytes;
    return true;
  }
  bool Delete(void*, uint32_t id) override {
    calls.push_back("Delete " + objects[id].entry.name);
    return objects.erase(id) == 1;
  }
  uint32_t CreateFolder(void*, const std::string& name, uint32_t parent, uint32_t) override {
    calls.push_back("CreateFolder " + name + " in " + Where(parent));
    return Add(parent, name, true);
  }
  bool Rename(void*, const sonvera::outside::MtpEntry& entry, const std::string& name) override {
    calls.push_back(std::string(entry.folder ? "RenameFolder " : "RenameFile ") + entry.name + " to " + name);
    objects[entry.id].entry.name = name;
    return true;
  }
  uint32_t CreatePlaylist(void*, const std::string& name, const std::vector<uint32_t>& tracks, uint32_t parent,
                          uint32_t) override {
    std::string list;
    // Each name brings its own leading space, giving "in Music: a.mp3 b.mp3".
    for (uint32_t t : tracks) list += " " + objects[t].entry.name;
    calls.push_back("CreatePlaylist " + name + " in " + Where(parent) + ":" + list);
    // The playlist is stored as a non-folder without bytes, so it shows up in listings like an
    // empty file.
    const uint32_t id = Add(parent, name, false);
    objects[id].tracks = tracks;
    objects[id].playlist = true;
    return id;
  }

  // Logged in decimal, as 65537.
  static constexpr uint32_t kStorage = 0x00010001;

 private:
  std::string Where(uint32_t parent) {
    // The root has no object in the map and is spelled out.
    return parent == sonvera::outside::kMtpRoot ? std::string("root") : objects[parent].entry.name;
  }
  uint32_t m_next = 1;
};

}  // namespace mtptest
