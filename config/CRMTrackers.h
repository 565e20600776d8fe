#pragma once
// The small users of the statistics on the data manager's side: the help
// topic mix-in of the skinned dialogs, the import and print flow trackers,
// and the cover-cache statistics object.

#include <array>

#include "config/CRMCounter.h"
#include "foundation/OvString.h"

// Carried by every skinned dialog and option page: the topic under which
// its help requests are counted ("%s_%u" of topic and help id, section HELP).
class CCRMHelp {
 public:
  CCRMHelp() : m_topic(GetDefaultTopic()) {}
  virtual ~CCRMHelp() = default;
  static OvOSAL::OvString GetDefaultTopic() { return OvOSAL::OvString(L"VORNI"); }
  const OvOSAL::OvString& GetHelpTopic() const { return m_topic; }
  // Dialogs and pages name their own topic (the help and usage name).
  void SetHelpTopic(const OvOSAL::OvString& topic) { m_topic = topic; }

 private:
  OvOSAL::OvString m_topic;
};

// A multi-step flow: three ways it was started, three ways it ended.
class CCRMStateBase {
 public:
  virtual ~CCRMStateBase() = default;
  virtual void Reset() {}
  virtual void Prepare() = 0;
  virtual void CountUnfinished() = 0;
  virtual void CountFinished() = 0;

  bool GetOrigin(int i) const { return m_origin[static_cast<size_t>(i)]; }
  bool GetTarget(int i) const { return m_target[static_cast<size_t>(i)]; }

 protected:
  void ClearFlags() {
    m_origin.fill(false);
    m_target.fill(false);
  }
  // Counts every counter[origin][target] whose two flags are set, origins in
  // order and for each its targets in order; null entries are no rows.
  void CountRows(OvCRM::CJorvoCrmInt* const (&rows)[3][3]);

  std::array<bool, 3> m_origin{};
  std::array<bool, 3> m_target{};
};

// Origins: button, photo-album button, menu; targets: database, device, photo album.
class CCRMStateImport : public CCRMStateBase {
 public:
  enum { originButton = 0, originAlbumButton = 1, originMenu = 2 };
  enum { targetDatabase = 0, targetDevice = 1, targetAlbum = 2 };
  void Reset() override { ClearFlags(); }
  void Prepare() override {}
  void CountUnfinished() override;
  void CountFinished() override;

  // The main window before it opens the import dialog.
  void OnMenuImport();
  // The database scan dialog on confirmation.
  void OnDatabaseImportDone();
  // The photo-album download dialog's download commands.
  void OnZomraImportDone();
};

// Origins: copy by button, print by button, print by menu; targets: local,
// YBS service, photo book. Nothing sets its flags yet, so it counts nothing.
class CCRMStatePrint : public CCRMStateBase {
 public:
  void Reset() override { ClearFlags(); }
  void Prepare() override {}
  void CountUnfinished() override;
  void CountFinished() override;
};

// What the cover and photo-preview cache reports.
class ICRM_OVC3 {
 public:
  virtual ~ICRM_OVC3() = default;
  virtual void CountAutoCleanSwitchOff() = 0;
  virtual void CountAutoCleanSwitchOn() = 0;
  virtual void CountAutoCleanSizeChange() = 0;
  virtual void AddAutoCleanSizeValue(int amount) = 0;
  virtual void CountEnabledSwitchOff() = 0;
  virtual void CountEnabledSwitchOn() = 0;
  virtual void CountFilesCountCounter() = 0;
  virtual void AddFilesSum(int amount) = 0;
  virtual void CountGlobalSwitchOff() = 0;
  virtual void CountGlobalSwitchOn() = 0;
  virtual void CountInternIncreaseIndexSize() = 0;
  virtual void CountPathChanged() = 0;
  virtual void CountInternRewriteCacheFileUnused() = 0;
  virtual void CountStateOff() = 0;
  virtual void CountStateOn() = 0;
};

class CCRM_OVC3 : public ICRM_OVC3 {
 public:
  CCRM_OVC3();
  ~CCRM_OVC3() override;
  void CountAutoCleanSwitchOff() override { ++Counter(0); }
  void CountAutoCleanSwitchOn() override { ++Counter(1); }
  void CountAutoCleanSizeChange() override { ++Counter(2); }
  void AddAutoCleanSizeValue(int amount) override { Counter(3) += amount; }
  void CountEnabledSwitchOff() override { ++Counter(4); }
  void CountEnabledSwitchOn() override { ++Counter(5); }
  void CountFilesCountCounter() override { ++Counter(6); }
  void AddFilesSum(int amount) override { Counter(7) += amount; }
  void CountGlobalSwitchOff() override { ++Counter(8); }
  void CountGlobalSwitchOn() override { ++Counter(9); }
  void CountInternIncreaseIndexSize() override { ++Counter(10); }
  void CountPathChanged() override { ++Counter(11); }
  void CountInternRewriteCacheFileUnused() override { ++Counter(12); }
  void CountStateOff() override { ++Counter(13); }
  void CountStateOn() override { ++Counter(14); }

  OvCRM::CJorvoCrmInt& Counter(int slot) { return *m_counters[static_cast<size_t>(slot)]; }

 private:
  std::array<OvCRM::CJorvoCrmInt*, 15> m_counters{};
};
