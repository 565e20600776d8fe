# The transport console driven by the mouse in the running program under
# Xvfb: play, pause, resume, next title and the list playing on, heard in
# the WAV-file sound device's file.
sonvera_program_test(app_transport_program_tests AppProgram.TheTransportAsAPersonUsesIt 900
                     tests/TransportProgramTest.cpp)
