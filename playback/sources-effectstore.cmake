# Where the main controller's effect settings files go: a store the master
# effect installs.
list(APPEND playback_sources EffectSettingsStore.cpp)
