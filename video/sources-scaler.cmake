# The image scaler: crop, bars, centring, zoom, resize and area reduction.
list(APPEND video_sources VideoImageScaler.cpp)
list(APPEND video_tests tests/VideoImageScalerTest.cpp)
list(APPEND video_link_deps skin_drawing foundation)
