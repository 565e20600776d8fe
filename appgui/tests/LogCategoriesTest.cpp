// The loggers of the log categories: their names, the kept logger and its
// renewal after a rename, and that a category switched off in the log
// configuration silences its objects' loggers.
#include "appgui/LogCategories.h"

#include <gtest/gtest.h>

#include <log4cplus/hierarchy.h>
#include <log4cplus/loglevel.h>

#include <string>

namespace {

class Job : public CJorvoLogBase {
 public:
  Job(int category, const wchar_t* name) : CJorvoLogBase(category, name) {}
};

std::wstring Name(const CJorvoLogBase& object) { return static_cast<const wchar_t*>(object.GetLoggerName()); }

TEST(LogCategories, TheLoggerNameIsTheCategoryAPointAndTheName) {
  struct Case {
    int category;
    const wchar_t* expected;
  } cases[] = {{0, L"Webradio.JobWebRadio"}, {2, L"GUI.JobWebRadio"},        {3, L"Playlist.JobWebRadio"},
               {4, L"Database.JobWebRadio"}, {5, L"PlayEngine.JobWebRadio"}, {1, L".JobWebRadio"},
               {6, L".JobWebRadio"},         {-1, L".JobWebRadio"}};
  for (const Case& c : cases) EXPECT_EQ(Name(Job(c.category, L"JobWebRadio")), c.expected) << c.category;
}

TEST(LogCategories, TheLoggerIsKeptUntilARename) {
  Job job(eLogWebradio, L"JobWebRadio");
  EXPECT_EQ(job.GetLogger().getName(), "Webradio.JobWebRadio");
  EXPECT_EQ(&job.GetLogger(), &job.GetLogger());
  job.SetName(L"WebRadioSession");
  EXPECT_EQ(job.GetLogger().getName(), "Webradio.WebRadioSession");
  EXPECT_EQ(job.GetSubLogger(L"Stream").getName(), "Webradio.WebRadioSession.Stream");
  // The object's logger is a child of its category's logger.
  log4cplus::Logger::getInstance("Webradio");
  EXPECT_EQ(job.GetLogger().getParent().getName(), "Webradio");
}

TEST(LogCategories, SwitchingTheCategoryOffSilencesItsObjects) {
  Job job(eLogPlaylist, L"Generator");
  log4cplus::Logger category = log4cplus::Logger::getInstance("Playlist");
  category.setLogLevel(log4cplus::OFF_LOG_LEVEL);
  EXPECT_FALSE(job.GetLogger().isEnabledFor(log4cplus::FATAL_LOG_LEVEL));
  category.setLogLevel(log4cplus::TRACE_LOG_LEVEL);
  EXPECT_TRUE(job.GetLogger().isEnabledFor(log4cplus::DEBUG_LOG_LEVEL));
  category.setLogLevel(log4cplus::NOT_SET_LOG_LEVEL);
}

}  // namespace
