// Every area's dialog templates on a real X server (the test command starts
// Xvfb): each area registers its templates as its dialogs do when they are
// first made, and the dialog manager lays each new template out in its own
// font; no visible label may be cut at its control's edge.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "adviser/panorama/LirumPanoramaCoordDlg.h"
#include "adviser/panorama/LirumPanoramaIntermissionDlg.h"
#include "adviser/panorama/LirumPanoramaLegendDlg.h"
#include "adviser/panorama/LirumPanoramaMinimapDlg.h"
#include "app/AboutDlg.h"
#include "app/tests/AppDialogsSupport.h"
#include "app/FirstStart.h"
#include "app/Language.h"
#include "app/SleepTimer.h"
#include "app/SystemInfo.h"
#include "app/TipOfTheDay.h"
#include "app/WaveEditor.h"
#include "app/tests/X11TestSupport.h"
#include "appgui/CRMDataPreviewDlg.h"
#include "appgui/ChoiceDialogs.h"
#include "appgui/ChooseFolderDlg.h"
#include "appgui/ColumnEditDlg.h"
#include "appgui/ConfirmationDlg.h"
#include "appgui/EmbeddedEmptyDlg.h"
#include "appgui/FoundationSeams.h"
#include "appgui/InformationDlg.h"
#include "appgui/ProgressDlg.h"
#include "appgui/WizardDlg.h"
#include "appgui/tests/InfoDlgTestSupport.h"
#include "conversion/dialogs/AACEncOptionsDlg.h"
#include "conversion/dialogs/ACMCodecDlg.h"
#include "conversion/dialogs/EncoderOptionsNew.h"
#include "disc/AudioCDConvertDlg.h"
#include "disc/BurnModeDlg.h"
#include "disc/CdRecorderDlgs.h"
#include "disc/MsgBar.h"
#include "disc/RecOptDlg.h"
#include "disc/PropPageDAC.h"
#include "disc/PropPageFreedb.h"
#include "disc/ResultWnd.h"
#include "effects/dialogs/MasterEQDlg.h"
#include "images/CoverPrintDlg.h"
#include "images/CoverViewDlg.h"
#include "images/PhotoPrintLayout.h"
#include "maintenance/DBCleanupDestFolderDlg.h"
#include "maintenance/DBCleanupMissingVolumesDlg.h"
#include "maintenance/DBCleanupSimpleDlg.h"
#include "maintenance/DBErrorDlg.h"
#include "maintenance/DBErrorWizardDlg.h"
#include "maintenance/DBPrintExportDlg.h"
#include "maintenance/DBRecoveryDlg.h"
#include "maintenance/DBScanDlg.h"
#include "maintenance/DBSearchDlg.h"
#include "maintenance/DuplicateResultDlg.h"
#include "maintenance/OVDBStats.h"
#include "maintenance/RequestDBDeleteDlg.h"
#include "mainwindow/JorvoNewsFeedDlg.h"
#include "mainwindow/NewsFeedDropdownDlg.h"
#include "mainwindow/PromotionScreen.h"
#include "mainwindow/SelectImportSource.h"
#include "mainwindow/detail/MainWindowResources.h"
#include "navigation/console/MiniModeDlg.h"
#include "navigation/console/TransportConsoleDlg.h"
#include "navigation/console/TransportConsoleTouchDlg.h"
#include "navigation/navigator/NavigatorTreeContainer.h"
#include "navigation/navigator/NavigatorTreeNodeButtons.h"
#include "navigation/tabs/TabContainer.h"
#include "navigation/tabs/TabViewBrimset.h"
#include "navigation/tabs/TabViewCD.h"
#include "navigation/tabs/TabViewKelmo.h"
#include "navigation/tabs/TabViewOnline.h"
#include "online/albums/GeneralGetNameDlg.h"
#include "online/albums/OvWebLogDlg.h"
#include "online/albums/ZomraDownloadDlg.h"
#include "online/albums/ZomraGetQuestionDlg.h"
#include "online/albums/ZomraNewAlbumDlg.h"
#include "online/albums/ZomraSelectAlbumDlg.h"
#include "online/tabs/ZomraTabsDlg.h"
#include "platform/testing/LabelFit.h"
#include "platform/testing/TestEnv.h"
#include "platform/testing/Tool.h"
#include "platform/win32/base/Text.h"
#include "platform/win32/gdi/Testing.h"
#include "app/tests/X11TestSupport.h"
#include "playback/dialogs/DSDeviceDescDlg.h"
#include "playback/dialogs/MissingFileDlg.h"
#include "playlists/ImportITunesDlg.h"
#include "playlists/KavrelMoodSelectDlg.h"
#include "playlists/PLGenParameters.h"
#include "playlists/PLGenEngineAsync.h"
#include "portable/dialogs/PortableDeviceSettings.h"
#include "recording/RecordAudioDlg.h"
#include "recording/RegionFileDlg.h"
#include "scanning/ExtMediaDataDlg.h"
#include "scanning/WatchFolderDlg.h"
#include "skin/controls/SkinnedControls.h"
#include "skin/drawing/GUIUtils.h"
#include "tagtools/dialogs/AbbrevDlg.h"
#include "tagtools/dialogs/ArtistCleanDlg.h"
#include "tagtools/dialogs/AutoNumberingDlg.h"
#include "tagtools/dialogs/MultiRenameDlg.h"
#include "tagtools/dialogs/PresetListDlg.h"
#include "tagtools/dialogs/TagsFromFilenameDlg.h"
#include "tagtools/dialogs/TagsSearchXchgDlg.h"
#include "video/VideoMonitorSizeDlg.h"
#include "views/CopyToDlg.h"
#include "views/lists/DesktopTreeListbox.h"
#include "views/lists/FTFVFilterDlg.h"
#include "views/lists/FVFilesDlg.h"
#include "visuals/pictures/SlideShowDlg.h"
#include "webradio/recording/BrimsetDlg.h"
#include "webradio/recording/DlgJobWebRadio.h"
#include "webradio/ui/SelectStation.h"
#include "webradio/ui/WebRadioOptionDlg.h"
#include "webradio/ui/WebRadioRecListDlg.h"
#include "webradio/ui/WebRadioRecordOptionsDlg.h"
#include "webradio/ui/WebRadioSearchDialog.h"
#include "webradio/ui/WebRecOptionsDlg.h"
#include "webradio/ui/WebSenderFilterDlg.h"

using namespace infodlg_test;
using appx11::g_useDisplay;

namespace {

class DialogLabelsX11 : public appdlg_test::DialogTest {
 protected:
  void SetUp() override {
    (void)g_useDisplay;
    ASSERT_FALSE(sonvera::win32::user::IsHeadless()) << "needs the X server the test command starts";
    appdlg_test::DialogTest::SetUp();
  }

  // Registers an area's templates and lays out the ones that were not
  // there before; at least `atLeast` must be new.
  void ExpectNoCutLabel(const std::function<void()>& registerTemplates, size_t atLeast) {
    std::vector<UINT> before = sonvera::testing::RegisteredDialogTemplates();
    registerTemplates();
    std::vector<UINT> added;
    for (UINT id : sonvera::testing::RegisteredDialogTemplates())
      if (std::find(before.begin(), before.end(), id) == before.end()) added.push_back(id);
    RecordProperty("templates", static_cast<int>(added.size()));
    std::vector<std::wstring> cut;
    EXPECT_GE(sonvera::testing::CutLabelsOfDialogTemplates(main.GetSafeHwnd(), added, cut), atLeast);
    std::wstring all;
    for (const std::wstring& line : cut) all += line + L"\n";
    EXPECT_TRUE(cut.empty()) << added.size() << " templates\n" << sonvera::win32::WideToUtf8(all);
  }
};

TEST_F(DialogLabelsX11, TheApplicationsDialogs) {
  ExpectNoCutLabel(
      [] {
        CAboutBoxDlg::RegisterResources();
        CFirstStartWizard::RegisterResources();
        CFirstStartLirumFeedbackDlg::RegisterResources();
        CSelectLanguageDlg::RegisterResources();
        CSleepTimerConfigurationDlg::RegisterResources();
        CSleepTimerExecutionDlg::RegisterResources();
        CSystemMonitorDlg::RegisterResources();
        CTippOfTheDayDlg::RegisterResources();
        CExternWaveEditorDlg::RegisterResources();
      },
      9);
}

TEST_F(DialogLabelsX11, TheSharedDialogs) {
  ExpectNoCutLabel(
      [this] {
        CCRMDataPreviewDlg::RegisterTemplate();
        CChooseFolderDlg::RegisterResources();
        CColumnEditDlg::RegisterResources();
        CConfirmationDlg::RegisterResources();
        CBookmarkDlg::RegisterResources();
        CEmbeddedEmptyDlg::RegisterResources();
        CCrashDlg::RegisterResources();
        CInformationDlg::RegisterResources();
        CProgressMessageDlg::RegisterResources();
        CWizardDlgBase::RegisterResources();
        CFilenameDlg name(L"Name", &main, false);
      },
      10);
}

TEST_F(DialogLabelsX11, TheEncodersDialogs) {
  ExpectNoCutLabel(
      [] {
        CAACEncOptionsDlg::RegisterResources();
        CACMCodecDlg::RegisterResources();
        CEncoderOptionsNew::RegisterResources();
      },
      3);
}

TEST_F(DialogLabelsX11, TheDiscDialogs) {
  ExpectNoCutLabel(
      [this] {
        CPropPage_DAC::RegisterResources();
        CPropertyPageFreedb2 freedb;
        CResult result(&main);
        CAudioCDConvertDlg convert(&main);
        CAudioCDRequestDlg request(CAudioCDRequestDlg::IDD, &main);
        int mode = 0;
        TAryOfBurnArrays projects;
        CBurnModeDlg burn(&mode, &projects, CBurnModeDlg::IDD, &main);
        CSelDrv drives({}, &main);
        CdRecorderConfig config{};
        CRecOpt options(&main, 0xffff, &config, false);
        ProgressBar bar(&main);
      },
      6);
}

TEST_F(DialogLabelsX11, TheEffectsDialogs) {
  ExpectNoCutLabel([] { RegisterEffectDialogResources(); }, 1);
}

TEST_F(DialogLabelsX11, TheLibraryMaintenanceDialogs) {
  ExpectNoCutLabel(
      [] {
        CDBCleanupDestFolderDlg::RegisterResources();
        CDBCleanupMissingVolumesDlg::RegisterResources();
        CDBCleanupSimpleDlg::RegisterResources();
        CDBErrorDlg::RegisterResources();
        CDBErrorWizardDlg::RegisterResources();
        CDBPrintExportDlg::RegisterResources();
        CDBRecoveryDlg::RegisterResources();
        CDBScanDlg::RegisterResources();
        CImportMusicDlg::RegisterResources();
        CDBSearchDlg::RegisterResources();
        CSearchExDoubletResultDlg::RegisterResources();
        COVDBStats::RegisterResources();
        CRequestDBDeleteDlg::RegisterResources();
      },
      12);
}

TEST_F(DialogLabelsX11, TheMainWindowsDialogs) {
  ExpectNoCutLabel(
      [] {
        CJorvoNewsFeedDlg::RegisterResources();
        CJorvoNewsFeedDropdownDlg::RegisterResources();
        CPromotionScreen::RegisterResources();
        CSelectImportSource::RegisterResources();
        mainwindow_detail::RegisterMainWindowResources();
      },
      5);
}

TEST_F(DialogLabelsX11, TheNavigationsPanels) {
  ExpectNoCutLabel(
      [this] {
        CNavigatorTreeContainer::RegisterResources();
        CTabContainer::RegisterResources();
        CNavigatorTreePLMyListsNodeDlg node(&main);
        CTabViewCD::RegisterResources();
        CTabViewKelmo::RegisterResources();
        CTabViewOnline::RegisterResources();
        CTabViewBrimset::RegisterResources();
        CTransportConsoleDlg console(&main);
        CTransportConsoleTouchDlg touch(&main);
        CMiniModeDlg mini(false, &main);
      },
      6);
}

TEST_F(DialogLabelsX11, TheOnlineAlbumsDialogs) {
  ExpectNoCutLabel(
      [this] {
        CGeneralGetNameDlg name(0, 0, 0, L"", &main);
        COvWebLogDlg log(true, &main);
        CZomraDownloadDlg download(&main);
        CZomraNewAlbumDlg album(&main);
        CZomraSelectectAlbumDlg select(&main);
        CChooseAudioSourceDlg source(&main);
        CZomraUploadPage::RegisterResources();
        CZomraGetQuestionDlg::RegisterResources();
      },
      8);
}

TEST_F(DialogLabelsX11, ThePlaybackAndPlaylistDialogs) {
  ExpectNoCutLabel(
      [this] {
        CDSDeviceDescDlg::RegisterResources();
        CMissingFileDlg::RegisterResources();
        CMissingFileDlgEx::RegisterResources();
        CReportDlg::RegisterTemplate();
        CImportITunesDlg itunes(nullptr, &main);
        CPLGenParameters parameters;
        CKavrelMoodSelectDlg mood(&parameters, true, 0, nullptr, &main);
        RegisterRecordAudioDialogs();
        CRegionFileDlg regions(nullptr, 0, &main);
      },
      6);
}

TEST_F(DialogLabelsX11, ThePortableScanningVideoViewsAndPicturesDialogs) {
  ExpectNoCutLabel(
      [this] {
        CPortableDeviceSettings::RegisterResources();
        CWatchFolderDlg::RegisterResources();
        CExtMediaDataDlg media(&main);
        CVideoMonitorSizeDlg size(&main);
        CCopyToDlg copy(&main);
        CSlideShowDlg slides(&main);
        CFTFVFilterDlg filter(nullptr, &main);
        CDesktopTreeDlg desktop(&main);
        CPhotoPrintOptions print;
        CCoverPrintBookletDlg booklet(print, &main);
        CCoverViewDlg cover(CoverItemPtr(), false, &main);
        views_lists::EnsureFilesDialogResources();
      },
      9);
}

TEST_F(DialogLabelsX11, TheTagToolsDialogs) {
  ExpectNoCutLabel(
      [] {
        CAbbrevDlg::RegisterResources();
        CArtistCleanDlg::RegisterResources();
        CAutoNumberingDlg::RegisterResources();
        CMultiRenameDlg::RegisterResources();
        CNewMNameDlg::RegisterResources();
        CPresetListDlg::RegisterResources();
        CTagsFromFilenameDlg::RegisterResources();
        CTagsFromFilenameExpertOptions::RegisterResources();
        CID3TagsSearchXchgDlg::RegisterResources();
        CID3XhgListDlg::RegisterResources();
      },
      10);
}

TEST_F(DialogLabelsX11, TheWebRadioDialogs) {
  ExpectNoCutLabel(
      [] {
        CBrimsetDlg::RegisterResources();
        CBrimsetResultDlg::RegisterResources();
        CDlgJobWebRadio::RegisterResources();
        CDlgJobWebRadioLog::RegisterResources();
        CSelectStation::RegisterResources();
        CWebRadioOptionDlg options;
        CWebRadioRecListDlg::RegisterResources();
        CWebRadioRecordOptionsDlg::RegisterResources();
        CWebRadioSearchDialog::RegisterResources();
        CWebRecOptionsDlg::RegisterResources();
        CWebSenderFilterDlg::RegisterResources();
      },
      10);
}

TEST_F(DialogLabelsX11, TheThreeDViewsPanels) {
  ExpectNoCutLabel(
      [this] {
        CLirumPanoramaCoordXDlg x(&main);
        CLirumPanoramaNavigationDlg navigation(&main);
        CLirumPanoramaIntermissionDlg intermission(&main);
        CLirumPanoramaLegendDlg legend(&main);
        CLirumPanoramaMinimapDlg minimap(&main);
      },
      5);
}

// The feedback dialog as the default skin lays it out, its radios widened
// for their texts: each radio lies inside the dialog and beside the next,
// none over another.
TEST_F(DialogLabelsX11, TheFeedbackDialogsRadiosSitSideBySideInsideIt) {
  CCRMDataPreviewDlg dialog(&main, nullptr);
  ASSERT_TRUE(dialog.Create(CCRMDataPreviewDlg::IDD, &main));
  dialog.ShowWindow(SW_SHOW);
  ::RedrawWindow(dialog.GetSafeHwnd(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
  for (int i = 0; i < 20; ++i) {
    Pump();
    ::Sleep(10);
  }
  const std::string png = sonvera::testing::ScreenshotPath("feedback-dialog.png");
  EXPECT_TRUE(sonvera::gdi::testing::SaveWindowPng(dialog.GetSafeHwnd(), png));
  appx11::ExpectPicture(png, 500, 300);
  RECT client{};
  ::GetClientRect(dialog.GetSafeHwnd(), &client);
  int lastRight = 0;
  for (int id : {CCRMDataPreviewDlg::IDC_RADIO_CRM, CCRMDataPreviewDlg::IDC_RADIO_HISTOGRAM,
                 CCRMDataPreviewDlg::IDC_RADIO_SONGLIST}) {
    HWND radio = ::GetDlgItem(dialog.GetSafeHwnd(), id);
    ASSERT_NE(radio, nullptr) << id;
    RECT r{};
    ::GetWindowRect(radio, &r);
    ::MapWindowPoints(nullptr, dialog.GetSafeHwnd(), reinterpret_cast<POINT*>(&r), 2);
    EXPECT_GE(r.left, lastRight) << "radio " << id << " lies over the one before it";
    EXPECT_LE(r.right, client.right) << "radio " << id << " runs out of the dialog";
    lastRight = r.right;
  }
  // The group box's caption stands whole at its top, above the radios (it
  // was centred in the box, the radios covering all but "Au"), as tesseract
  // reads it from the picture.
  RECT window{}, group{};
  ::GetWindowRect(dialog.GetSafeHwnd(), &window);
  ::GetWindowRect(::GetDlgItem(dialog.GetSafeHwnd(), CCRMDataPreviewDlg::IDC_GRP_LISTBOX), &group);
  const std::string crop = sonvera::testing::TestRoot() + "/feedback-group-caption.png";
  const std::string geometry = std::to_string(group.right - group.left) + "x16+" +
                               std::to_string(group.left - window.left) + "+" + std::to_string(group.top - window.top);
  ASSERT_EQ(sonvera::testing::RunTool({"/usr/bin/convert", png, "-crop", geometry, "+repage", "-colorspace", "Gray",
                                       "-negate", "-resize", "400%", crop})
                .exitCode,
            0);
  const auto read = sonvera::testing::RunTool({"/usr/bin/tesseract", crop, "stdout", "-l", "deu", "--psm", "7"});
  EXPECT_NE(read.out.find("Auswahl der anzuzeigenden Daten"), std::string::npos) << "the group box's top reads \""
                                                                                  << read.out << "\"";
  // Each radio's caption begins right after its box: the first 92 pixels
  // of the widest one's box read its whole text (the skin drew it at the
  // box's right end).
  RECT songs{};
  ::GetWindowRect(::GetDlgItem(dialog.GetSafeHwnd(), CCRMDataPreviewDlg::IDC_RADIO_SONGLIST), &songs);
  const std::string start = std::to_string(92) + "x" + std::to_string(songs.bottom - songs.top) + "+" +
                            std::to_string(songs.left - window.left) + "+" + std::to_string(songs.top - window.top);
  ASSERT_EQ(sonvera::testing::RunTool({"/usr/bin/convert", png, "-crop", start, "+repage", "-colorspace", "Gray",
                                       "-negate", "-resize", "400%", crop})
                .exitCode,
            0);
  const auto radio = sonvera::testing::RunTool({"/usr/bin/tesseract", crop, "stdout", "-l", "deu", "--psm", "7"});
  EXPECT_NE(radio.out.find("Gehörte Titel"), std::string::npos) << "the radio's start reads \"" << radio.out << "\"";
  dialog.DestroyWindow();
  Pump();
}

}  // namespace
