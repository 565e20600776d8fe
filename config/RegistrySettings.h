#pragma once
// The typed settings objects. Each one names its place in one of the two
// program ini files (section, key), carries a default, says whether it
// belongs to the current user (flag 4: the per-user program ini) or to all
// users (flag clear: the all-users program ini), and holds the value in
// memory. Every object enters the dynamic registry when it is built, so one
// CDynamicRegistryBase::LoadAll at start-up loads all of them and one
// StoreAll at shut-down writes them back; in between the value changes in
// memory only.
//
// Each Load and Store opens the setting's ini file, does one typed read or
// write of the ini library and lets the file object go again; the content
// stays in the ini cache and reaches the disk when the cache is flushed.
//
// A setting that was never loaded and still holds its constructor default
// is not written by Store: an object built after the start-up load must not
// overwrite a stored value it never saw with its default.

#include "config/IniFile.h"
#include "foundation/DynamicRegistry.h"
#include "foundation/ListenerAccu.h"
#include "foundation/OvPath.h"
#include "foundation/OvString.h"
#include "platform/win32/base/Types.h"

class CJorvoDRBase : public CDynamicRegistryBase {
 public:
  // Bit value of the flags that selects the per-user program ini.
  enum : int { ePerUser = 4 };

  CJorvoDRBase(const wchar_t* section, const wchar_t* key, int flags);
  ~CJorvoDRBase() override;

  void Load() override = 0;
  void Store() override = 0;

  // Binds `ini` to the per-user program ini when flag 4 is set, else to the
  // all-users program ini.
  void OpenIniFile(COVIniFile& ini) const;
  // Same section and same key, both ignoring case; the flags don't count.
  bool IsSameSetting(const CJorvoDRBase& other) const;

  bool IsPerUser() const { return (m_nFlags & ePerUser) != 0; }
  // True once Load has run on this object.
  bool WasLoaded() const { return m_bLoaded; }

  OvOSAL::OvString m_strSection;
  OvOSAL::OvString m_strKey;
  int m_nFlags;

 protected:
  void MarkLoaded() { m_bLoaded = true; }
  // Whether Store may write: after a Load always, else only a value that
  // differs from the constructor default.
  bool MayStore(bool holdsDefault) const { return m_bLoaded || !holdsDefault; }

 private:
  bool m_bLoaded = false;
};

// ---------------------------------------------------------------------------
// Change notification of the listenable settings.

class IRegistryListener {
 public:
  virtual ~IRegistryListener() = default;
  virtual void OnSettingChanged(CJorvoDRBase* setting) = 0;
};

class CRegistryListening {
 public:
  // The listener list with its notification depth: the first notification
  // holds the list lock over its walk; a notification started from inside
  // it (a listener changing the same setting again) does not take it again.
  class CAccu : public CListenerAccu<IRegistryListener> {
   public:
    void FireChanged(CJorvoDRBase* setting);
  };

  CRegistryListening() = default;
  virtual ~CRegistryListening();
  CRegistryListening(const CRegistryListening&) = delete;
  CRegistryListening& operator=(const CRegistryListening&) = delete;

  // Creates the list on first use; a null or present listener is ignored.
  void AddListener(IRegistryListener* listener);
  // Nothing while no list exists.
  void RemoveListener(IRegistryListener* listener);
  // Calls every listener, in the order of adding, on the calling thread.
  void FireChanged(CJorvoDRBase* setting);

 protected:
  CAccu* m_pAccu = nullptr;
};

// ---------------------------------------------------------------------------
// Numbers.

// Stored "%u" (1 or 0); loaded with the value as default.
class CRegBOOL : public CJorvoDRBase {
 public:
  CRegBOOL(const wchar_t* section, const wchar_t* key, int def, int flags);
  void Load() override;
  void Store() override;
  operator int() const { return m_nValue; }
  CRegBOOL& operator=(int value) {
    m_nValue = value;
    return *this;
  }

  int m_nValue;
  const int m_nDefault;
};

class CRegInt : public CJorvoDRBase {
 public:
  CRegInt(const wchar_t* section, const wchar_t* key, int def, int flags);
  void Load() override;
  void Store() override;
  operator int() const { return m_nValue; }
  CRegInt& operator=(int value) {
    m_nValue = value;
    return *this;
  }

  int m_nValue;
  const int m_nDefault;
};

class CRegInt64 : public CJorvoDRBase {
 public:
  CRegInt64(const wchar_t* section, const wchar_t* key, LONGLONG def, int flags);
  void Load() override;
  void Store() override;
  operator LONGLONG() const { return m_nValue; }
  CRegInt64& operator=(LONGLONG value) {
    m_nValue = value;
    return *this;
  }

  LONGLONG m_nValue;
  const LONGLONG m_nDefault;
};

// Stored "%lf" (six decimals).
class CRegDouble : public CJorvoDRBase {
 public:
  CRegDouble(const wchar_t* section, const wchar_t* key, double def, int flags);
  void Load() override;
  void Store() override;
  operator double() const { return m_dValue; }
  CRegDouble& operator=(double value) {
    m_dValue = value;
    return *this;
  }

  double m_dValue;
  const double m_dDefault;
};

// ---------------------------------------------------------------------------
// Texts and paths: the object is the text (the path).

class CRegString : public CJorvoDRBase, public OvOSAL::OvString {
 public:
  CRegString(const wchar_t* section, const wchar_t* key, const wchar_t* def, int flags);
  void Load() override;
  void Store() override;
  CRegString& operator=(const wchar_t* text) {
    OvOSAL::OvString::operator=(text);
    return *this;
  }
  CRegString& operator=(const OvOSAL::OvString& text) {
    OvOSAL::OvString::operator=(text);
    return *this;
  }

 private:
  OvOSAL::OvString m_strDefault;
};

class CRegPath : public CJorvoDRBase, public OvOSAL::OvPath {
 public:
  CRegPath(const OvOSAL::OvString& section, const OvOSAL::OvString& key, OvOSAL::OvPath def, int flags);
  void Load() override;
  void Store() override;
  // Assignment sets the path and does nothing else.
  CRegPath& operator=(const OvOSAL::OvPath& path) override {
    OvOSAL::OvPath::operator=(path);
    return *this;
  }
  CRegPath& operator=(const OvOSAL::OvString& path) override {
    OvOSAL::OvPath::operator=(path);
    return *this;
  }
  CRegPath& operator=(const wchar_t* const path) override {
    OvOSAL::OvPath::operator=(path);
    return *this;
  }

 private:
  OvOSAL::OvString m_strDefault;
};

// ---------------------------------------------------------------------------
// Listenable settings.

// An enumeration stored as an unsigned number. Its Load reads with the
// held default, never the current value: a missing key brings the default
// back.
class CRegEnumBase : public CJorvoDRBase, public CRegistryListening {
 public:
  CRegEnumBase(const wchar_t* section, const wchar_t* key, int flags) : CJorvoDRBase(section, key, flags) {}
  virtual int ReadNumber(int def);
  virtual void WriteNumber(int number);
};

template <class E>
class CRegEnum : public CRegEnumBase {
  static_assert(sizeof(E) == 4, "settings enumerations are 32 bits wide");

 public:
  CRegEnum(const wchar_t* section, const wchar_t* key, E def, int flags)
      : CRegEnumBase(section, key, flags), m_Value(static_cast<E>(0)), m_Default(def) {}
  void Load() override {
    m_Value = static_cast<E>(ReadNumber(static_cast<int>(m_Default)));
    MarkLoaded();
  }
  // Before its first load the value is 0, which is no choice of the owner
  // either, so a never-loaded 0 is not written.
  void Store() override {
    if (!MayStore(m_Value == m_Default || static_cast<int>(m_Value) == 0)) return;
    WriteNumber(static_cast<int>(m_Value));
  }
  operator E() const { return m_Value; }
  CRegEnum& operator=(E value) {
    m_Value = value;
    return *this;
  }

  E m_Value;
  E m_Default;
};

class CRegBoolListenable : public CRegistryListening, public CRegBOOL {
 public:
  CRegBoolListenable(const wchar_t* section, const wchar_t* key, int def, int flags)
      : CRegBOOL(section, key, def, flags) {}
  using CRegBOOL::operator=;
};
