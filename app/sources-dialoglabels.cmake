# The labels of every area's dialog templates on a real X server: one
# program that links the areas the program links.
sonvera_x11_tests(app_dialog_labels_x11_tests TEST AppDialogLabelsX11.NoAreasDialogTemplateCutsALabelUnderXvfb
  SOURCES tests/DialogLabelsX11Test.cpp
  DEPS app app_player mainwindow mediadialogs playback effects effectsdialogs conversiondialogs plgen_mainwindow
       playlists_mooddlg maintenance adviser adviser_panorama online_albums online_tabs disc_burn disc_import tagtoolsdialogs
       portable views visuals_pictures video webradio navigation scanning
  NEEDS default_skin)
