# Proposing a station: the HTTP query to the station service, else a mail.
list(APPEND webradio_sources StationSending.cpp)
list(APPEND webradio_link_deps online_mail online_transfer)
list(APPEND webradio_tests tests/StationSendingTest.cpp ${CMAKE_CURRENT_SOURCE_DIR}/../online/mail/tests/MailSinks.cpp)
