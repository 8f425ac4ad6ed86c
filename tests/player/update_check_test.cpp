// The update check's dates: two months and a week before today as texts, the rule that decides
// whether to ask, and the page addresses built from the site setting.
#include <string.h>

#include <string>

#include <gtest/gtest.h>

#include "player/player_settings.h"

namespace {

std::string Text(CalendarDate d) {
  char out[16];
  FormatCheckDate(out, sizeof(out), d);
  return out;
}

TEST(UpdateDates, TwoMonthsAndAWeekBefore) {
  struct Case {
    CalendarDate today;
    const char* twoMonths;
    const char* week;
  } cases[] = {
      {{2003, 1, 5}, "2002-11-05", "2002-12-28"},
      {{2002, 11, 10}, "2002-09-10", "2002-11-03"},
      {{2002, 11, 8}, "2002-09-08", "2002-11-01"},
      {{2004, 2, 29}, "2003-12-29", "2004-02-22"},
      {{2002, 3, 31}, "2002-01-31", "2002-03-24"},
      {{2002, 4, 30}, "2002-02-30", "2002-04-23"},   // the day is not fitted to the month
      {{2002, 5, 7}, "2002-03-07", "2002-04-30"},
      {{2002, 5, 8}, "2002-03-08", "2002-05-01"},
      {{2002, 3, 1}, "2002-01-01", "2002-02-24"},
      {{2003, 1, 1}, "2002-11-01", "2002-12-24"},
      {{2003, 2, 3}, "2002-12-03", "2003-01-26"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Text(TwoMonthsBefore(c.today)), c.twoMonths) << Text(c.today);
    EXPECT_EQ(Text(WeekBefore(c.today)), c.week) << Text(c.today);
  }
}

TEST(UpdateDates, WhenTheQuestionIsAsked) {
  struct Case {
    CalendarDate today;
    const char* stored;   // null: nothing stored yet
    bool asks;
  } cases[] = {
      {{2002, 11, 8}, nullptr, false},          // two months ago is not after the build date
      {{2002, 11, 9}, nullptr, false},          // 2002-09-09 itself is not later
      {{2002, 11, 10}, nullptr, true},          // the build date stands in for the stored one
      {{2002, 11, 10}, "2002-11-02", true},
      {{2002, 11, 10}, "2002-11-03", false},    // a week ago is not earlier than itself
      {{2002, 11, 10}, "2002-11-09", false},
      {{2003, 1, 5}, "2002-12-27", true},
      {{2003, 1, 5}, "2002-12-28", false},
      {{2026, 12, 19}, nullptr, true},
      {{2026, 12, 19}, "9999-12-31", false},    // what test runs store
      {{2026, 12, 19}, "", true},               // an empty value is earlier than any date
  };
  for (const Case& c : cases) {
    EXPECT_EQ(UpdateQuestionDue(c.today, kPlayerBuildDate, c.stored), c.asks)
        << Text(c.today) << " with " << (c.stored ? c.stored : "(none)");
  }
  EXPECT_STREQ(kPlayerBuildDate, "2002-09-09");
  EXPECT_STREQ(kPlayerVersion, "1.5k");
}

TEST(UpdatePages, AddressesFromTheSiteSetting) {
  char out[kPageAddressSize];
  FormatVersionPage(out, sizeof(out), "https://zivo.example.org");
  EXPECT_STREQ(out, "https://zivo.example.org/scripts/zivover.asp?ver=1.5k");
  FormatHomePage(out, sizeof(out), "http://www.example.net");
  EXPECT_STREQ(out, "http://www.example.net?from=zivoplay&ver=1.5k");
  FormatVersionPage(out, sizeof(out), nullptr);
  EXPECT_EQ(std::string(out), std::string(kDefaultSiteAddress) + "/scripts/zivover.asp?ver=1.5k");

  // Whatever is not a plain web address falls back to the default: the shell would run it.
  std::string tooLong = "http://" + std::string(kMaxSiteAddressChars, 'w');
  const char* refused[] = {"",          "C:\\Windows\\notepad.exe", "file:///C:/x.exe",
                           "http://",   "http://a b",               "http://a\"b",
                           "ftp://x.y", "http://x.y?evil=1",        tooLong.c_str()};
  for (const char* site : refused) {
    EXPECT_STREQ(UsableSiteAddress(site), kDefaultSiteAddress) << site;
    FormatHomePage(out, sizeof(out), site);
    EXPECT_EQ(std::string(out), std::string(kDefaultSiteAddress) + "?from=zivoplay&ver=1.5k");
  }
  std::string longest = "http://" + std::string(kMaxSiteAddressChars - 7, 'w');
  EXPECT_STREQ(UsableSiteAddress(longest.c_str()), longest.c_str());
  FormatVersionPage(out, sizeof(out), longest.c_str());
  EXPECT_EQ(std::string(out), longest + "/scripts/zivover.asp?ver=1.5k");

  // A short buffer is cut, never overrun.
  char small[12];
  FormatHomePage(small, sizeof(small), "http://www.example.net");
  EXPECT_STREQ(small, "http://www.");
}

}  // namespace
