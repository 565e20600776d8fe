#pragma once
// The tip of the day: one tip (a topic line and a text) from the tip file
// beside the program, a button to the next tip, and the check box that
// decides whether the tips are shown at start ("COMMON"/"TippOfTheDayDialog").

#include <string>
#include <vector>

#include "appgui/JorvoDialog.h"
#include "foundation/OvPath.h"
#include "skin/controls/Static.h"
#include "skin/controls/UniButton.h"

class CWnd;

// The tips of one tip file, topics and texts in file order.
class CTippOfTheDayXML {
 public:
  // True when the whole file was read. Tips read before an error stay.
  // A file with a document type definition is not read at all.
  bool Load(const OvOSAL::OvPath& path);
  // The pair at `index` of the topic and text lists walked side by side; an
  // index not below the number of texts means position 0, a negative one
  // matches nothing (both outputs then stay empty).
  void GetTip(int index, std::wstring& topic, std::wstring& text) const;
  int GetTextCount() const { return static_cast<int>(m_texts.size()); }
  const std::vector<std::wstring>& GetTopics() const { return m_topics; }
  const std::vector<std::wstring>& GetTexts() const { return m_texts; }
  unsigned short GetLanguageId() const { return m_languageId; }
  int GetCodePage() const { return m_codePage; }

 private:
  OvOSAL::OvPath m_path;
  unsigned short m_languageId = 0;
  int m_codePage = 0;
  std::vector<std::wstring> m_topics;
  std::vector<std::wstring> m_texts;
};

class CTippOfTheDayDlg : public CJorvoDlg {
 public:
  enum {
    IDD = 2275,
    IDC_STC_TOPIC = 7221,
    IDC_STC_TXT_TIPP = 7224,
    ID_NEXT_TIPP = 7226,
    IDC_TIPP_EVERY_START = 7227,
    kCloseCommand = 8,  // the close button of a skin layout
  };
  // The tip file beside the program (its variant for the interface language
  // when there is one).
  explicit CTippOfTheDayDlg(CWnd* pParent);
  // Another tip file.
  CTippOfTheDayDlg(CWnd* pParent, const OvOSAL::OvPath& tipFile);

  const wchar_t* GetLayoutFileName() const override { return L"Dialogs\\TippOfTheDayDlg.ini"; }
  void MapLayoutControls() override;
  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;

  void ShowNextTip();
  int GetCurrentIndex() const { return m_nCurrent; }
  bool GetShowAtStart() const { return m_bShowAtStart != 0; }
  const CTippOfTheDayXML& GetStore() const { return m_store; }

  static std::wstring DefaultTipFile();
  static void RegisterResources();

 protected:
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

 private:
  void ShowTip();
  void StoreAndEnd(int result);

  int m_bShowAtStart = 1;
  int m_nCurrent = 0;
  CTippOfTheDayXML m_store;
  COV_UniButton m_btnClose;
  COV_UniButton m_btnNext;
  COV_UniButton m_chkEveryStart;
  COV_Static m_topic;
  COV_Static m_text;
};

// The main window's start: the dialog, modal, when "TippOfTheDayDialog" is
// 1; false when it was not shown.
bool ShowTipOfTheDayAtStart(CWnd* parent);
// The menu command: sets "TippOfTheDayDialog" to 1, then opens the dialog.
void ShowTipOfTheDayFromMenu(CWnd* parent);
