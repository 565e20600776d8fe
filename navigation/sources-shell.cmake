# The tray icon.
list(APPEND navigation_sources shell/SystemTray.cpp)
list(APPEND navigation_link_deps platform_shell)
list(APPEND navigation_tests tests/SystemTrayTest.cpp)
