# Shared by every area of the engine.
list(APPEND database_sources Engine.cpp detail/EngineSlots.cpp)
