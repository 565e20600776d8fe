# The hook through which "register" and "unregister" reach the media
# hand-over's receiver registration (scanning/OvVelquin.h).
target_sources(app PRIVATE MediaExchangeHook.cpp)
