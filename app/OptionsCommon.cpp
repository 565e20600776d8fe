// The general, explorer and database pages of the options.
#include "app/AppSettings.h"
#include "app/OptionsPages.h"
#include "app/OptionsSheet.h"
#include "appgui/InformationDlg.h"
#include "config/ConfigurationManager.h"
#include "config/IniFile.h"
#include "config/SettingsEncoding.h"
#include "config/SettingsLibrary.h"
#include "config/SettingsPlayer.h"
#include "platform/mfc/WinApp.h"

namespace {

// Ids without a control are skipped. Hidden check boxes still take part in the data exchange, so
// their members come back with the values they had.
void HideItems(CWnd* page, std::initializer_list<int> ids) {
  for (int id : ids)
    if (HWND item = ::GetDlgItem(page->GetSafeHwnd(), id)) ::ShowWindow(item, SW_HIDE);
}
void EnableItem(CWnd* page, int id, bool enable) {
  if (HWND item = ::GetDlgItem(page->GetSafeHwnd(), id)) ::EnableWindow(item, enable ? TRUE : FALSE);
}

}  // namespace

// ---------------------------------------------------------------------------
BEGIN_MESSAGE_MAP(CPropPage_Common, CJorvoPropertyPage)
  ON_BN_CLICKED(IDC_FAST_COVER, OnFastCover)
  ON_BN_CLICKED(IDC_RESET_MESSAGES, OnResetMessages)
END_MESSAGE_MAP()

CPropPage_Common::CPropPage_Common() : CJorvoPropertyPage(IDD) {
  RegisterOptionsResources();
  SetHelpTopic(OvOSAL::OvString(L"PropertyPage_Common"));
  m_dialogAnimations = g_regOVJorvoDialog_AllowAnimation != 0;
  m_autoUpdate = g_regUPDATE_Enabled != 0;
}

BOOL CPropPage_Common::OnInitDialog() {
  // Hidden rather than removed, because DoDataExchange still addresses check boxes among them.
  HideItems(this, {IDC_BPM_MARKER, IDC_SAMPLE_TIPS, IDC_RECENT_PLAYLIST, IDC_PRINT_WIZARD, IDC_MULTI_USER,
                   IDC_VISUALIZER});
  // The auto-completion of the edit fields has no switch of its own here.
  EnableItem(this, IDC_AUTO_COMPLETE, false);
  CJorvoPropertyPage::OnInitDialog();
  // The title option only matters with fast cover tips, so it follows that box here and in
  // OnFastCover.
  EnableItem(this, IDC_COVER_TITLE, m_fastCoverTips != 0);
  return TRUE;
}

// Runs in both directions: with m_bSaveAndValidate false the members fill the controls, with true
// the controls fill the members.
void CPropPage_Common::DoDataExchange(CDataExchange* pDX) {
  CJorvoPropertyPage::DoDataExchange(pDX);
  DDX_Check(pDX, IDC_VISUALIZER, m_visualizerAlways);
  DDX_Check(pDX, IDC_SAMPLE_TIPS, m_sampleButtonTips);
  DDX_Check(pDX, IDC_BPM_MARKER, m_bpmMarkers);
  DDX_Check(pDX, IDC_FUNCTION_TIPS, m_functionKeyTips);
  DDX_Check(pDX, IDC_PRINT_WIZARD, m_photoPrintWizard);
  DDX_Check(pDX, IDC_ENCODER_DIALOG, m_encoderDialog);
  DDX_Check(pDX, IDC_MULTI_USER, m_multiUser);
  DDX_Check(pDX, IDC_ANIMATIONS, m_dialogAnimations);
  // The news centre's switch is the setting itself: its listeners hear of
  // a change at once.
  if (!pDX->m_bSaveAndValidate) m_newsCenter = g_regNewsFeedCtrl_ShowCtrl != 0;
  DDX_Check(pDX, IDC_NEWS_CENTER, m_newsCenter);
  // Both sides are reduced to bool before the comparison, and listeners are called only on a real
  // change. That matters because OnFastCover, OnResetMessages and OnOK all fetch the data; a
  // changed switch can thus take effect before the sheet is confirmed.
  if (pDX->m_bSaveAndValidate && (g_regNewsFeedCtrl_ShowCtrl != 0) != (m_newsCenter != 0)) {
    g_regNewsFeedCtrl_ShowCtrl = m_newsCenter != 0;
    g_regNewsFeedCtrl_ShowCtrl.FireChanged(&g_regNewsFeedCtrl_ShowCtrl);
  }
  DDX_Check(pDX, IDC_AUTO_UPDATE, m_autoUpdate);
  DDX_Check(pDX, IDC_AUTO_COMPLETE, m_autoCompletion);
  DDX_Check(pDX, IDC_FAST_COVER, m_fastCoverTips);
  DDX_Check(pDX, IDC_COVER_TITLE, m_titleInCoverTips);
  DDX_Check(pDX, IDC_TIP_OF_THE_DAY, m_tipOfTheDay);
}

void CPropPage_Common::OnOK() {
  // The boxes must be read first, otherwise the setting would get the member's old value.
  UpdateData(TRUE);
  g_regUPDATE_Enabled = m_autoUpdate != 0;
  CJorvoPropertyPage::OnOK();
}

void CPropPage_Common::OnFastCover() {
  // The click has changed the box but not yet the member.
  UpdateData(TRUE);
  EnableItem(this, IDC_COVER_TITLE, m_fastCoverTips != 0);
}

// Acts at once: a later Abbrechen does not hide the messages again.
void CPropPage_Common::OnResetMessages() {
  // Fetches the user's unsaved ticks, which the UpdateData(FALSE) at the end would otherwise
  // overwrite with the members' older values.
  UpdateData(TRUE);
  CBaseInformationDlg<>::ResetStoredAnswers();
  // Ticks the encoder dialog's box again; it becomes visible with the final UpdateData.
  m_encoderDialog = 1;
  g_regENCODE_LastDlgMode = 24140;
  g_regChooseDirectory_ImportCD = 0;
  g_regChooseDirectory_ImportDownload = 0;
  g_regChooseDirectory_ImportPortable = 0;
  g_regChooseDirectory_LirumStorageDownload = 0;
  UpdateData(FALSE);
}

// ---------------------------------------------------------------------------
CPropPage_Explorer::CPropPage_Explorer() : CJorvoPropertyPage(IDD) {
  RegisterOptionsResources();
  SetHelpTopic(OvOSAL::OvString(L"PropertyPage_Explorer"));
}

BOOL CPropPage_Explorer::OnInitDialog() {
  CJorvoPropertyPage::OnInitDialog();
  // Both boxes remain bound in DoDataExchange and pass their values through unchanged.
  HideItems(this, {IDC_NON_EXIF, IDC_PARENT_ITEM});
  return TRUE;
}

void CPropPage_Explorer::DoDataExchange(CDataExchange* pDX) {
  CJorvoPropertyPage::DoDataExchange(pDX);
  DDX_Check(pDX, IDC_TITLE_INFO, m_titleInfoAsNames);
  DDX_Check(pDX, IDC_NON_EXIF, m_nonExifThumbnails);
  DDX_Check(pDX, IDC_PARENT_ITEM, m_showParentItem);
}

// ---------------------------------------------------------------------------
CPropPage_Database::CPropPage_Database() : CJorvoPropertyPage(IDD) {
  RegisterOptionsResources();
  SetHelpTopic(OvOSAL::OvString(L"PropertyPage_Database"));
}

namespace {
// Its functions may be called only while g_hasSimilarity is true.
CPropPage_Database::SimilarityAnalysis g_similarity;
bool g_hasSimilarity = false;
}  // namespace

// Accepts the analysis only when all three scan-length and reset functions are there; `ask` may be
// missing, as StoreTo has a replacement for it. The structure is copied, so the caller need not
// keep it. Null or an incomplete set removes the one installed before.
void CPropPage_Database::SetSimilarityAnalysis(const SimilarityAnalysis* analysis) {
  g_hasSimilarity = analysis != nullptr && analysis->getScanLength != nullptr && analysis->setScanLength != nullptr &&
                    analysis->resetAllAnalyses != nullptr;
  g_similarity = g_hasSimilarity ? *analysis : SimilarityAnalysis{};
}

// Fills members only; the controls get them later through DoDataExchange. StoreTo is the way back
// and expects the members to be current.
void CPropPage_Database::LoadFrom(const CAppSettings& settings) {
  m_syncLibrary = settings.autoUpdateOVDB != 0;
  // Every scan length but 0 ticks the box. The analysis has to be installed before this call: if
  // it came later, the box would be clear, and StoreTo could take the difference for the user's
  // change.
  m_excerpt = g_hasSimilarity && g_similarity.getScanLength() != 0;
  COVIniFile common = OvConfigurationManager::GetInstance()->OpenCommonProgramIni();
  m_similarityTooltip = common.GetUInt(L"COMMON", L"EnableKavrelTooltip", 0) != 0;
  m_profileDownload = g_regLIRUM_ProfileDownload != 0;
  m_sortUnplayableLast = g_regLIRUM_SortWithoutPlay != 0;
  m_separateFreedbView = g_regLIRUM_FreeDBResultNode != 0;
  // The box asks the opposite of the setting.
  m_analyseAfterImport = g_regLirum_ScanAfterImport == 0;
}

// The page itself stays unchanged; the values go to the settings object, the global settings, the
// common ini file and the similarity analysis.
void CPropPage_Database::StoreTo(CAppSettings& settings) const {
  settings.autoUpdateOVDB = m_syncLibrary != 0;
  g_regLIRUM_ProfileDownload = m_profileDownload != 0;
  COVIniFile common = OvConfigurationManager::GetInstance()->OpenCommonProgramIni();
  // Compared with the file's present value, so the file is saved only when the switch differs.
  if ((common.GetUInt(L"COMMON", L"EnableKavrelTooltip", 0) != 0) != (m_similarityTooltip != 0)) {
    common.WriteUInt(L"COMMON", L"EnableKavrelTooltip", m_similarityTooltip != 0 ? 1u : 0u);
    common.Save();
  }
  // A new scan length makes the analyses of the old one a different kind:
  // the user may have them all made again.
  if (g_hasSimilarity && (m_excerpt != 0) != (g_similarity.getScanLength() != 0)) {
    // Reached only when the box and the stored length disagree on being 0. A length of 60000 under
    // a ticked box is therefore kept and not turned into 90000. The new length is set before the
    // question, so it also applies when the user answers no and keeps the old analyses.
    g_similarity.setScanLength(m_excerpt != 0 ? 90000 : 0);
    CString question;
    question.LoadString(kStrResetQuestion);
    const UINT type = MB_YESNO | MB_ICONQUESTION;
    // An installed `ask` replaces the message box and gets the same text, type and id.
    const int answer = g_similarity.ask != nullptr ? g_similarity.ask(kStrResetQuestion, question.GetString(), type)
                                                   : AfxMessageBox(question.GetString(), type, kStrResetQuestion);
    if (answer == IDYES) g_similarity.resetAllAnalyses();
  }
  g_regLIRUM_SortWithoutPlay = m_sortUnplayableLast != 0;
  // Turned round again as in LoadFrom: a ticked box stores false.
  g_regLirum_ScanAfterImport = m_analyseAfterImport == 0;
  g_regLIRUM_FreeDBResultNode = m_separateFreedbView != 0;
}

BOOL CPropPage_Database::OnInitDialog() {
  CJorvoPropertyPage::OnInitDialog();
  // LoadFrom's values for the hidden boxes return through them to StoreTo, which writes them back
  // as they were.
  HideItems(this, {IDC_SYNC_LIBRARY, IDC_KEEP_STATES, IDC_PROFILE_DOWNLOAD, IDC_SORT_UNPLAYABLE, IDC_SIM_TOOLTIP});
  // The scan length belongs to the similarity analysis.
  EnableItem(this, IDC_EXCERPT, g_hasSimilarity);
  return TRUE;
}

void CPropPage_Database::DoDataExchange(CDataExchange* pDX) {
  CJorvoPropertyPage::DoDataExchange(pDX);
  DDX_Check(pDX, IDC_SYNC_LIBRARY, m_syncLibrary);
  DDX_Check(pDX, IDC_KEEP_STATES, m_keepOldStates);
  DDX_Check(pDX, IDC_EXCERPT, m_excerpt);
  DDX_Check(pDX, IDC_SIM_TOOLTIP, m_similarityTooltip);
  DDX_Check(pDX, IDC_PROFILE_DOWNLOAD, m_profileDownload);
  DDX_Check(pDX, IDC_SORT_UNPLAYABLE, m_sortUnplayableLast);
  DDX_Check(pDX, IDC_FREEDB_VIEW, m_separateFreedbView);
  DDX_Check(pDX, IDC_ANALYSE_AFTER_IMPORT, m_analyseAfterImport);
}
