# The timed background jobs: the job base with its schedule and log, the
# job list with its worker and its file "JobList.xml".
list(APPEND conversion_sources Job.cpp JobList.cpp XmlLogger.cpp)
list(APPEND conversion_tests tests/JobListTest.cpp)
# The gogo MP3 type's block, lists and availability (no library here).
list(APPEND conversion_sources GogoMP3Encoder.cpp)
list(APPEND conversion_tests tests/GogoMP3EncoderTest.cpp)
