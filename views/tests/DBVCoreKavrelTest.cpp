// The similarity-sorted library view over a library in a private server.
#include <gtest/gtest.h>
