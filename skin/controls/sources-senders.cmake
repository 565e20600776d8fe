# Property notices of the skinned controls: one sender address per control.
sonvera_tests(skin_controls_sender_tests SOURCES tests/SenderTest.cpp DEPS skin_controls skin_treelist)
