# The universal button: behaviour, set-up, animation and its registration
# with the dialog designer. Its tests are their own program.
list(APPEND skin_controls_sources
  UniButton.cpp)
sonvera_tests(skin_controls_button_tests
  SOURCES tests/UniButtonTest.cpp tests/UniButtonDesignerTest.cpp ${CMAKE_CURRENT_SOURCE_DIR}/../drawing/tests/BitmapTestUtil.cpp
  DEPS skin_controls skin_treelist)
# The tests read the default skin's button strip and templates
# (resources/, target default_skin).
add_dependencies(skin_controls_button_tests default_skin)
# The skin's focus frame and the dialog's focus cues in a real dialog,
# driven by XTest.
if(TARGET platform_testing_xinput)
  sonvera_x11_tests(skin_controls_focus_cues_x11_tests TEST SkinFocusCuesX11
    SOURCES tests/FocusCuesX11Test.cpp
    DEPS skin_controls skin_treelist platform_testing_xinput
    NEEDS default_skin)
endif()
# The skin's check boxes and radio buttons in a real dialog, driven by XTest.
if(TARGET platform_testing_xinput)
  sonvera_x11_tests(skin_controls_checkbox_x11_tests TEST SkinCheckBoxKeysX11
    SOURCES tests/CheckBoxKeysX11Test.cpp
    DEPS skin_controls skin_treelist platform_testing_xinput
    NEEDS default_skin)
endif()
