# Security descriptors and group membership, the write-protection handler
# and the usage-counter bases.
list(APPEND config_sources SecurityAttributes.cpp WriteProtHandler.cpp CRMBase.cpp)
list(APPEND config_tests tests/SecurityAttributesTest.cpp tests/WriteProtHandlerTest.cpp tests/CRMBaseTest.cpp)
