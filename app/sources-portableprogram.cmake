# The program's portable devices: the device manager behind the navigator's
# device seam, with the mass-storage plug-in laid out beside the program,
# and the conversion of files sent to a device.
target_sources(sonvera PRIVATE PortableDeviceHost.cpp PortableTransferPreparation.cpp KnownPortables.cpp
                       OvPDeviceManager.cpp)
target_link_libraries(sonvera PRIVATE portable)
add_dependencies(sonvera IOvPU_MassStorage IOvPU_Mtp)

# Converted files named by the device's mask, sent to a folder player.
# "KnownPortables.xml" read and written back.
sonvera_tests(app_portable_tests SOURCES tests/PortableTransferTest.cpp PortableTransferPreparation.cpp
  tests/KnownPortablesTest.cpp KnownPortables.cpp OvPDeviceManager.cpp
  DEPS conversion portable playlists appgui)
target_compile_definitions(app_portable_tests PRIVATE PORTABLE_PROGRAM_DIR="${SONVERA_PROGRAM_DIR}")
# The MP3 encoder loads "lame_enc.dll" from beside the test program.
add_dependencies(app_portable_tests IOvPU_MassStorage)
add_dependencies(app_portable_tests conversion_lame_beside_tests)
