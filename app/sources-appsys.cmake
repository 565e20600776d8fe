# System integration of the application: the update client, the AutoPlay
# handler, the remote control, the shell icons with the Explorer
# extension's setting, and sending files by mail.
target_sources(app PRIVATE UpdateClient.cpp AutoPlay.cpp RemoteControlManager.cpp ShellIcons.cpp MailSender.cpp
                           detail/IntegrationLog.cpp)
target_link_libraries(app PUBLIC platform_shell platform_mapi)

sonvera_tests(app_appsys_tests
  SOURCES tests/UpdateClientTest.cpp tests/AutoPlayTest.cpp tests/RemoteControlManagerTest.cpp
          tests/ShellIconsTest.cpp tests/MailSenderTest.cpp
  DEPS app)
