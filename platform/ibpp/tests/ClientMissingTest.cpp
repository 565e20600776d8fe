// A process in which the Firebird client cannot be loaded: every way to a
// database or a service is refused as a logic error naming the library,
// nothing crashes, and the standard error has one line about it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/ibpp/Ibpp.h"

namespace {

// The count of answers that differ.
int WrongAnswersWithoutClient() {
  sonvera::ibpp::testing::SetClientLibrary("libfbclient.so.0-not-there");
  int wrong = 0;
  auto refused = [&wrong](auto&& action) {
    try {
      action();
      ++wrong;
    } catch (const IBPP::LogicException& e) {
      wrong += std::string(e.what()).find("libfbclient.so.0-not-there") == std::string::npos;
    } catch (...) {
      ++wrong;
    }
  };
  IBPP::Database db = IBPP::DatabaseFactory("127.0.0.1/1", "/nowhere/x.fdb", "SYSDBA", "secret");
  refused([&] { db->Connect(); });
  refused([&] { db->Create(3); });
  wrong += db->Connected();
  IBPP::Service service = IBPP::ServiceFactory("127.0.0.1/1", "SYSDBA", "secret");
  refused([&] { service->Connect(); });
  wrong += service->Connected();
  return wrong;
}

TEST(IbppClientMissing, ConnectionsAreRefusedNamingTheLibrary) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(std::exit(WrongAnswersWithoutClient()), ::testing::ExitedWithCode(0),
              "The Firebird client is not available \\(cannot load libfbclient\\.so\\.0-not-there");
}

}  // namespace
