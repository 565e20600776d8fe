#pragma once
// CEffPal: a palette of 768 colours through which the effects and the
// audio visualisers turn a brightness-like value of 0..767 into a colour.
// It is read from a 768 x 1 pixel, 24-bit uncompressed bitmap (usually one
// of the "Palette\" folder beside the program); the file's row is stored
// right to left, so entry k is pixel 767 - k. A palette whose file cannot
// be read stays all black and its loaded flag 0: its owners use it anyway.

#include <atomic>
#include <cstdint>
#include <string>

class CEffPal {
 public:
  static constexpr int kColours = 768;

  // where 0: `path` is a name in the program's folder ("Palette\\Fire.bmp");
  // any other value: `path` is used as it stands.
  CEffPal(const std::wstring& path, int where);
  virtual ~CEffPal();
  CEffPal(const CEffPal&) = delete;
  CEffPal& operator=(const CEffPal&) = delete;

  // Interlocked reference count (0 after construction); Release deletes
  // the palette when the count reaches 0. Both answer the new count.
  virtual int AddRef();
  virtual int Release();

  // The three bytes (blue, green, red) of entry `index`; callers keep the
  // index in 0..767.
  const uint8_t* GetColor(int index) const { return m_colours + 3 * index; }
  int IsLoaded() const { return m_loaded; }

 private:
  void Load(const std::wstring& file);

  std::atomic<int> m_refs{0};
  uint8_t m_colours[3 * kColours] = {};
  int m_loaded = 0;
};
