#pragma once
// The main controller's effect settings files as the playback connection
// serves them: read into settings kept for the next steps, applied to the
// engine, taken from it and written. The file format belongs to the master
// effect, which sits above the engine; it installs the store.

class CPlayEngine;

class IEffectSettingsStore {
 public:
  virtual ~IEffectSettingsStore() = default;
  // The file into the kept settings; false when it cannot be read.
  virtual bool Read(const wchar_t* path) = 0;
  // The kept settings into the engine's master effect; false when there are
  // none or the engine refuses them.
  virtual bool Apply(CPlayEngine& engine) = 0;
  // The engine's master effect into the kept settings; false when it gives none.
  virtual bool TakeFromEngine(CPlayEngine& engine) = 0;
  // The kept settings into the file; false when there are none or it cannot
  // be written.
  virtual bool Write(const wchar_t* path) = 0;
};

// Without a store every effect settings request of the controller fails.
void SetEffectSettingsStore(IEffectSettingsStore* store);
IEffectSettingsStore* GetEffectSettingsStore();
