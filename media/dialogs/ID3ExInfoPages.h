#pragma once
// "ID3-Erweiterung": two pages that edit ID3v2 text frames the record keeps
// as extra fields of the extended record, keyed by the frame identifier.
// CID3Ex1InfoPage: credits and grouping; CID3Ex2InfoPage: station name,
// tempo, key and content type. A frame is written only when its text
// changed from what was loaded.
// Interface thread only.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "media/dialogs/InfoPages.h"

class CFileInfo;
class COV_Edit;

namespace mediadialogs_detail {

// One frame of a page: its identifier, its edit and label and their
// layout names.
struct SFrameField {
  const wchar_t* frame;
  UINT labelId;
  const wchar_t* label;
  UINT editId;
  const wchar_t* editName;
  const wchar_t* labelName;
};

// The frames, strings and loaded values both pages hold.
class CFramePageFields {
 public:
  explicit CFramePageFields(std::vector<SFrameField> frames);
  ~CFramePageFields();
  void Register(COV_BeautyDialogDesigner& designer);
  void Exchange(CDataExchange* pDX);
  void ClearLoaded() { m_loaded.clear(); }
  void Load(const CFileInfo* record);
  // True when any frame was written.
  bool Apply(CFileInfo* record);
  void AttachToTrap(OvOSAL::CMsgTrap& trap, HWND page);
  CString& Text(const wchar_t* frame);
  const std::vector<SFrameField>& Frames() const { return m_frames; }

 private:
  bool ApplyExtraField(CFileInfo* record, const SFrameField& field, const CString& text);

  std::vector<SFrameField> m_frames;
  std::vector<std::unique_ptr<COV_Edit>> m_edits;
  std::vector<CString> m_texts;
  std::map<std::wstring, std::wstring> m_loaded;  // only frames loaded with a text
};

}  // namespace mediadialogs_detail

class CID3Ex1InfoPage : public CSubPageBase {
 public:
  enum : UINT { IDD = 1194 };
  explicit CID3Ex1InfoPage(CWnd* pParent = nullptr, UINT nIDTemplate = IDD);
  ~CID3Ex1InfoPage() override;

  UINT GetDialogId() const override { return IDD; }
  const wchar_t* GetLayoutFileName() const override { return L"Dialogs\\ID3Ex1InfoPage.ini"; }
  void MapLayoutControls() override;
  BOOL OnInitDialog() override;
  virtual int SetFileInfo(CFileInfo* record);
  virtual int ApplyToFileInfo(CFileInfo* record, UINT command);
  CString& FrameText(const wchar_t* frame) { return m_fields.Text(frame); }

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  afx_msg void OnShowWindow(BOOL bShow, UINT nStatus);
  DECLARE_MESSAGE_MAP()

 private:
  mediadialogs_detail::CFramePageFields m_fields;
};

class CID3Ex2InfoPage : public CSubPageBase {
 public:
  enum : UINT { IDD = 1195 };
  explicit CID3Ex2InfoPage(CWnd* pParent = nullptr, UINT nIDTemplate = IDD);
  ~CID3Ex2InfoPage() override;

  UINT GetDialogId() const override { return IDD; }
  const wchar_t* GetLayoutFileName() const override { return L"Dialogs\\ID3Ex2InfoPage.ini"; }
  void MapLayoutControls() override;
  BOOL OnInitDialog() override;
  virtual int SetFileInfo(CFileInfo* record);
  virtual int ApplyToFileInfo(CFileInfo* record, UINT command);
  CString& FrameText(const wchar_t* frame) { return m_fields.Text(frame); }

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  afx_msg void OnShowWindow(BOOL bShow, UINT nStatus);
  DECLARE_MESSAGE_MAP()

 private:
  mediadialogs_detail::CFramePageFields m_fields;
  CString m_strGenre;  // of the record loaded last
};
