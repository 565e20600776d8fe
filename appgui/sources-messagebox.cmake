# The program's message box with its remembered answers and the batch
# collector, the write-protection prompts, the confirmation and bookmark
# dialogs.
list(APPEND appgui_sources
  InformationDlg.cpp WriteProtHandlerJorvoUI.cpp WriteBackMessages.cpp ConfirmationDlg.cpp)
list(APPEND appgui_tests
  tests/InformationDlgTest.cpp tests/WriteProtPromptTest.cpp tests/ConfirmationDlgTest.cpp)
# The prompt test writes tags through the media model's write-back.
list(APPEND appgui_test_deps media)

# The message box on a real X server, saved as a picture for a person to
# look at: its own program, run under Xvfb.
sonvera_x11_tests(appgui_x11_tests TEST AppguiX11.MessageBoxScreenshotUnderXvfb
  SOURCES tests/InformationDlgX11Test.cpp DEPS appgui NEEDS default_skin)
