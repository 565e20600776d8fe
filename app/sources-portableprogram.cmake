# The program's portable devices: the device manager behind the navigator's
# device seam, with the mass-storage plug-in laid out beside the program.
target_sources(sonvera PRIVATE PortableDeviceHost.cpp)
target_link_libraries(sonvera PRIVATE portable)
add_dependencies(sonvera IOvPU_MassStorage)
