/*
 * Turns user flows and cover-cache events into usage counters. A flow tracker remembers in two
 * sets of three flags how a flow started and how it ended; CountFinished hands its counter table
 * to the shared CountRows, and the import handlers then clear the flags with Reset. The
 * cover-cache object instead owns 15 counters reached by slot number.
 */
#include "config/CRMTrackers.h"

#include "config/CRMCounterTable.h"

void CCRMStateBase::CountRows(OvCRM::CJorvoCrmInt* const (&rows)[3][3]) {
  for (int o = 0; o < 3; ++o) {
    if (!m_origin[static_cast<size_t>(o)]) continue;
    for (int t = 0; t < 3; ++t)
      if (m_target[static_cast<size_t>(t)] && rows[o][t]) ++*rows[o][t];
  }
}

// ------------------------------------------------------------------ import

void CCRMStateImport::CountUnfinished() {
  if (m_target[0] || m_target[1] || m_target[2]) ++g_crmIMPORT_Trace_Unfinished;
}

void CCRMStateImport::CountFinished() {
  // Rows are origins and columns targets, in the order of the class's enums. The photo-album
  // button has a counter for the album target alone, so its other two cells are null and CountRows
  // passes over them.
  static OvCRM::CJorvoCrmInt* const rows[3][3] = {
      {&g_crmIMPORT_Trace_Button_Import_DB, &g_crmIMPORT_Trace_Button_Import_Device,
       &g_crmIMPORT_Trace_Button_Import_Zomra},
      {nullptr, nullptr, &g_crmIMPORT_Trace_Button_Zomra_Zomra},
      {&g_crmIMPORT_Trace_Menu_DB, &g_crmIMPORT_Trace_Menu_Device, &g_crmIMPORT_Trace_Menu_Zomra},
  };
  CountRows(rows);
}

void CCRMStateImport::OnMenuImport() {
  CountUnfinished();
  Reset();
  m_origin[originMenu] = true;
}

void CCRMStateImport::OnDatabaseImportDone() {
  Prepare();
  // After OnMenuImport origin 2 is set, so target 0 makes CountRows increment
  // g_crmIMPORT_Trace_Menu_DB. Without an origin nothing is counted, and the Reset below keeps a
  // second call from counting again.
  m_target[targetDatabase] = true;
  CountFinished();
  Reset();
}

void CCRMStateImport::OnZomraImportDone() {
  Prepare();
  m_target[targetAlbum] = true;
  CountFinished();
  Reset();
}

// ------------------------------------------------------------------- print

void CCRMStatePrint::CountUnfinished() {
  if (m_origin[0] || m_origin[1] || m_origin[2]) ++g_crmPRINT_Trace_Unfinished;
}

void CCRMStatePrint::CountFinished() {
  static OvCRM::CJorvoCrmInt* const rows[3][3] = {
      {&g_crmPRINT_Trace_Button_Copy_Local, &g_crmPRINT_Trace_Button_Copy_YBS,
       &g_crmPRINT_Trace_Button_Copy_PhotoBook},
      {&g_crmPRINT_Trace_Button_Print_Local, &g_crmPRINT_Trace_Button_Print_YBS,
       &g_crmPRINT_Trace_Button_Print_PhotoBook},
      {&g_crmPRINT_Trace_Menu_Print_Local, &g_crmPRINT_Trace_Menu_Print_YBS, &g_crmPRINT_Trace_Menu_Print_PhotoBook},
  };
  CountRows(rows);
}

// -------------------------------------------------------------------- OVC3

CCRM_OVC3::CCRM_OVC3() {
  // The position in this list is the slot number used by the counting methods, so an insertion in
  // the middle would shift later events to the wrong names.
  static const wchar_t* const names[15] = {
      L"AutoClean_SwitchOff", L"AutoClean_SwitchOn", L"AutoClean_SizeChange", L"AutoClean_SizeValue",
      L"Enabled_SwitchOff",   L"Enabled_SwitchOn",   L"Files_CountCounter",   L"Files_Sum",
      L"Global_SwitchOff",    L"Global_SwitchOn",    L"Intern_IncreaseIndexSize", L"PathChanged",
      L"Intern_RewriteCacheFile_Unused", L"State_Off", L"State_On"};
  for (size_t i = 0; i < m_counters.size(); ++i)
    m_counters[i] = new OvCRM::CJorvoCrmInt(CRM::OVC3, names[i], L"none", CRM::eVersion0, true, false);
}

CCRM_OVC3::~CCRM_OVC3() {
  // Each counter adds its count to the file as it goes, last slot first.
  for (size_t i = m_counters.size(); i-- > 0;) delete m_counters[i];
}
