#pragma once
// The base of the program's property pages (the options pages and other
// settings pages): the framework's page with the help and usage name of
// CCRMHelp, answering context help through the application's help call.

#include "config/CRMTrackers.h"
#include "platform/mfc/PropertySheet.h"

class CJorvoPropertyPage : public CPropertyPage, public CCRMHelp {
 public:
  // The page's help id is its template id; its topic starts empty and is
  // named by the derived page (e.g. "PropertyPage_Common").
  explicit CJorvoPropertyPage(UINT nIDTemplate);
  ~CJorvoPropertyPage() override;

 protected:
  afx_msg LRESULT OnCommandHelp(WPARAM wParam, LPARAM lParam);
  DECLARE_MESSAGE_MAP()
};
