# The program's tooltip, link controls and pop-up help texts, the skinned
# tab control, the picture button, the palette combo box and the expert-view
# key.
list(APPEND appgui_sources Tooltip.cpp LinkCtrl.cpp HelpText.cpp TabCtrl.cpp PaletteCombo.cpp ExpertView.cpp PictureButton.cpp)
list(APPEND appgui_tests tests/TooltipTest.cpp tests/LinkCtrlTest.cpp tests/TabCtrlTest.cpp tests/PaletteComboTest.cpp tests/ExpertViewTest.cpp tests/PictureButtonTest.cpp)

# "Tooltip.ini" lies beside the program and beside the test programs.
set(tooltip_ini_source ${PROJECT_SOURCE_DIR}/resources/Tooltip.ini)
add_custom_command(OUTPUT ${SONVERA_PROGRAM_DIR}/Tooltip.ini ${CMAKE_BINARY_DIR}/bin/Tooltip.ini
  COMMAND ${CMAKE_COMMAND} -E make_directory ${SONVERA_PROGRAM_DIR} ${CMAKE_BINARY_DIR}/bin
  COMMAND ${CMAKE_COMMAND} -E copy ${tooltip_ini_source} ${SONVERA_PROGRAM_DIR}/Tooltip.ini
  COMMAND ${CMAKE_COMMAND} -E copy ${tooltip_ini_source} ${CMAKE_BINARY_DIR}/bin/Tooltip.ini
  DEPENDS ${tooltip_ini_source}
  VERBATIM)
add_custom_target(tooltip_file ALL DEPENDS ${SONVERA_PROGRAM_DIR}/Tooltip.ini ${CMAKE_BINARY_DIR}/bin/Tooltip.ini)
list(APPEND appgui_test_needs tooltip_file)

# The tooltip of a control and the tab control on a real X server, saved
# as pictures for a person to look at: their own program, run under Xvfb.
sonvera_x11_tests(appgui_tips_x11_tests TEST AppguiX11.TooltipAndTabsUnderXvfb SCREEN 1024x768
  SOURCES tests/TipsX11Test.cpp DEPS appgui NEEDS default_skin tooltip_file)
