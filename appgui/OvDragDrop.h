#pragma once
// The program's drag and drop and clipboard transfer over the OLE layer:
// - COvDataSource: what a window drags or copies, as typed elements turned
//   into clipboard formats (a file list, the first file name, the preferred
//   drop effect, and the program's own "OvSourceDesc" and "OvDataElement");
// - COvDataObject: the receiving side's view of such data, each format
//   parsed once on first request;
// - COvDropTarget: the base of windows that accept drops.
//
// The program's own records never carry addresses. A source that is alive
// is listed in a process-wide table under a random token; the records name
// the source by that token and each element by its place in the source.
// Only a reader in the same process that finds the token in the table gets
// the provider and the value pointers, and then from the live source
// itself, never from the bytes (which anyone can forge).
//
// Everything runs on the GUI thread; reference counts are interlocked.

#include <atomic>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "appgui/RCPtr.h"
#include "platform/mfc/AfxOle.h"

// The program's own clipboard formats, registered on first use.
UINT GetOvSourceDescFormat();
UINT GetOvDataElementFormat();
UINT GetFileNameWFormat();
UINT GetFileNameFormat();
UINT GetPreferredDropEffectFormat();

// One typed element of a drag source, counted (starts at 0; deletes itself
// when Release brings it to 0).
class COvObjectElement {
 public:
  COvObjectElement(const std::wstring& text, int context, const std::string& typeName, void* value, int fileFlag);
  virtual ~COvObjectElement();
  COvObjectElement(const COvObjectElement&) = delete;
  COvObjectElement& operator=(const COvObjectElement&) = delete;
  virtual LONG AddRef();
  virtual LONG Release();

  bool IsOfType(const std::type_info& type) const { return m_typeName == type.name(); }
  template <class T>
  T* GetValueAs() const {
    return IsOfType(typeid(T)) ? static_cast<T*>(m_value) : nullptr;
  }

  std::string m_typeName;
  int m_context;
  std::wstring m_text;
  void* m_value;
  int m_fileFlag;

 private:
  std::atomic<LONG> m_refs{0};
};

// Keeps a counted element; the default one is empty.
using COvElementPtr = CRCPtr<COvObjectElement>;

// The base of every window that starts drags. Destroying a provider whose
// data is on the clipboard empties the clipboard, and no live source keeps
// naming it.
class COvDataSourceProvider {
 public:
  COvDataSourceProvider() = default;
  virtual ~COvDataSourceProvider();
  COvDataSourceProvider(const COvDataSourceProvider&) = delete;
  COvDataSourceProvider& operator=(const COvDataSourceProvider&) = delete;
};

// The provider whose data the program last put on the clipboard, or null.
COvDataSourceProvider* GetCurrentClipboardSource();

class COvDataSource : public COleDataSource {
 public:
  template <class T>
  class COvObjectElement_spec : public COvObjectElement {
   public:
    COvObjectElement_spec(T* value, const std::wstring& text, int context, int fileFlag)
        : COvObjectElement(text, context, typeid(T).name(), value, fileFlag), m_copy(value) {}

   private:
    std::unique_ptr<T> m_copy;
  };

  // The provider may be null; its class name is the run-time name of T.
  template <class T>
  COvDataSource(T* provider, const std::wstring& description)
      : COvDataSource(static_cast<COvDataSourceProvider*>(provider), typeid(T).name(), description) {}
  COvDataSource(COvDataSourceProvider* provider, const char* providerClass, const std::wstring& description);
  ~COvDataSource() override;

  // The element takes over the value (made with new).
  template <class T>
  void AddFileElement(T* value, const std::wstring& path, int context) {
    Append(new COvObjectElement_spec<T>(value, path, context, 1));
  }
  template <class T>
  void AddObjectElement(T* value, const std::wstring& text, int context) {
    Append(new COvObjectElement_spec<T>(value, text, context, 0));
  }
  // An element the caller made (for values the source must not own).
  void Append(COvObjectElement* element);

  void SetPreferredDropEffect(DWORD effect) { m_preferredEffect = effect; }
  void CacheFormats();
  DROPEFFECT StartDrag(DWORD allowed = DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK | DROPEFFECT_SCROLL,
                       LPCRECT startRect = nullptr, COleDropSource* dropSource = nullptr);
  COvDataSourceProvider* CopyToClipboard();

  COvDataSourceProvider* GetProvider() const { return m_provider; }
  const std::vector<COvElementPtr>& GetElementList() const { return m_elements; }
  // The token under which this source is listed among the live sources.
  DWORD GetToken() const { return m_token; }

  // The live source listed under a token, or null.
  static COvDataSource* FindLive(DWORD token);

 private:
  friend class COvDataSourceProvider;
  COvDataSourceProvider* m_provider;
  COvDataSourceProvider* m_clipboardProvider = nullptr;
  std::wstring m_description;
  std::string m_providerClass;
  std::vector<COvElementPtr> m_elements;
  DWORD m_preferredEffect = 0;
  DWORD m_token = 0;
};

class COvDataObject {
 public:
  explicit COvDataObject(IDataObject* data);
  COvDataObject();
  virtual ~COvDataObject();
  COvDataObject(const COvDataObject&) = delete;
  COvDataObject& operator=(const COvDataObject&) = delete;
  virtual LONG AddRef();
  virtual LONG Release();
  virtual void Reset();

  BOOL ReadClipboard();
  bool IsFromThisProcess();
  bool GetSourceProvider(COvDataSourceProvider** provider);
  template <class T>
  bool GetSourceAs(T** out) {
    COvDataSourceProvider* p = nullptr;
    T* t = GetSourceProvider(&p) ? dynamic_cast<T*>(p) : nullptr;
    if (out) *out = t;
    return t != nullptr;
  }
  const std::string& GetProviderClassName();
  const std::vector<COvElementPtr>& GetElements();
  const std::vector<std::wstring>& GetFilePaths();
  bool HasFilePaths() { return !GetFilePaths().empty(); }
  DWORD GetPreferredDropEffect();
  bool HasBitmap();
  // The packed bitmap (header first), or null when there is none or its
  // header does not fit the data.
  const BYTE* GetBitmapInfo();
  size_t GetBitmapSize() const { return m_bitmap.size(); }

  COleDataObject& GetOleData() { return m_data; }

 private:
  void ParseSource();
  std::atomic<LONG> m_refs{0};
  COleDataObject m_data;
  std::string m_providerClass;
  bool m_sourceParsed = false;
  bool m_sameProcess = false;
  COvDataSourceProvider* m_provider = nullptr;
  // The live source the record named; kept counted while parse results
  // point into it.
  COvDataSource* m_liveSource = nullptr;
  bool m_elementsParsed = false;
  std::vector<COvElementPtr> m_elements;
  bool m_pathsParsed = false;
  std::vector<std::wstring> m_paths;
  bool m_bitmapChecked = false;
  bool m_bitmapAvailable = false;
  bool m_bitmapCopied = false;
  std::vector<BYTE> m_bitmap;
  bool m_effectParsed = false;
  DWORD m_preferredEffect = 0;
};

class COvDropTarget {
 public:
  class CTargetImpl;
  COvDropTarget();
  virtual ~COvDropTarget();
  COvDropTarget(const COvDropTarget&) = delete;
  COvDropTarget& operator=(const COvDropTarget&) = delete;

  virtual void OnDrop(COvDataObject* data, POINT* pt) = 0;
  virtual HRESULT OnDragEnter(DWORD keyState, COvDataObject* data, DWORD* effect) = 0;
  virtual HRESULT OnDragOver(DWORD keyState, LONG x, LONG y, DWORD* effect, COvDataObject* data);
  virtual void OnDragLeave() {}
  virtual void OnDropDone(COvDataObject* data, POINT* pt);
  virtual BOOL CreateDataObject(IDataObject* data, COvDataObject** slot);

  HRESULT Register(HWND window);
  void Revoke(HWND window);
  HWND GetRegisteredWindow() const { return m_window; }
  // The inner target, for callers that feed it directly.
  IDropTarget* GetDropTargetInterface() const;

 private:
  HWND m_window = nullptr;
  CTargetImpl* m_impl = nullptr;
  friend class CTargetImpl;
};
