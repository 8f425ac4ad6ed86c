// The update check's rule: once the build is two months old, ask at most once a week.  Dates
// are "%04i-%02i-%02i" texts, whose text order is their date order.
#include <stdio.h>
#include <string.h>

#include "player/player_settings.h"

const char kPlayerBuildDate[] = "2002-09-09";
const char kPlayerVersion[] = "1.5k";
const char kDefaultSiteAddress[] = "http://www.example.com";

namespace {
constexpr size_t kDateTextSize = 16;
}

void FormatCheckDate(char* out, size_t outSize, CalendarDate d) {
  snprintf(out, outSize, "%04i-%02i-%02i", d.year, d.month, d.day);
}

// The day is kept as it is, even where the month is shorter: the texts only need to order.
CalendarDate TwoMonthsBefore(CalendarDate d) {
  if (d.month <= 2) {
    d.year--;
    d.month += 10;
  } else {
    d.month -= 2;
  }
  return d;
}

// Early in a month, "a week ago" is the day plus 23 in the previous month: close enough for a
// question asked once a week.
CalendarDate WeekBefore(CalendarDate d) {
  if (d.day > 7) {
    d.day -= 7;
    return d;
  }
  d.day += 23;
  if (d.month <= 1) {
    d.year--;
    d.month = 12;
  } else {
    d.month--;
  }
  return d;
}

bool UpdateQuestionDue(CalendarDate today, const char* buildDate, const char* lastCheckDate) {
  char twoMonths[kDateTextSize], week[kDateTextSize];
  FormatCheckDate(twoMonths, sizeof(twoMonths), TwoMonthsBefore(today));
  if (strcmp(twoMonths, buildDate) <= 0) return false;   // the build is too new to ask about
  const char* last = lastCheckDate ? lastCheckDate : buildDate;
  FormatCheckDate(week, sizeof(week), WeekBefore(today));
  return strcmp(last, week) < 0;
}

// The address is a setting, and the shell opens whatever it names: only a plain web address is
// taken, anything else falls back to the default.
const char* UsableSiteAddress(const char* site) {
  if (!site) return kDefaultSiteAddress;
  size_t scheme;
  if (strncmp(site, "http://", 7) == 0) scheme = 7;
  else if (strncmp(site, "https://", 8) == 0) scheme = 8;
  else return kDefaultSiteAddress;
  size_t length = strlen(site);
  if (length == scheme || length > kMaxSiteAddressChars) return kDefaultSiteAddress;
  for (const char* p = site + scheme; *p; p++) {
    if ((signed char)*p <= 0x20 || *p == '"' || *p == '?' || *p == '#')
      return kDefaultSiteAddress;
  }
  return site;
}

// The front end carries this check as its own build, with its own version.
void FormatVersionPageOf(char* out, size_t outSize, const char* site, const char* version) {
  snprintf(out, outSize, "%s/scripts/zivover.asp?ver=%s", UsableSiteAddress(site), version);
}

void FormatVersionPage(char* out, size_t outSize, const char* site) {
  FormatVersionPageOf(out, outSize, site, kPlayerVersion);
}

void FormatHomePage(char* out, size_t outSize, const char* site) {
  snprintf(out, outSize, "%s?from=zivoplay&ver=%s", UsableSiteAddress(site), kPlayerVersion);
}
