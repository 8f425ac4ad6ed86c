/*
 * Builds page addresses by joining a site address, passed through UsableSiteAddress, to page
 * names; the version page is formatted by FormatVersionPageOf instead.
 */
#include "frontend/help_links.h"

#include "player/player_settings.h"

const char kFrontBuildDate[] = "2002-10-18";
const char kFrontVersion[] = "1.5p";

const char kNewVersionQuestion[] =
    "Would you like to check for a newer version of Zivo on the Internet?\n\n"
    "If you choose to check for a new version, Zivo will close to allow the update to install.";
const char kNewVersionCaption[] = "New version check...";

// The code lp2 gives the page zivohlp2.htm, opened at its START anchor.
std::string HelpPageAddress(const char* site, const char* code) {
  return std::string(UsableSiteAddress(site)) + "/zivoh" + code + ".htm#START";
}
std::string ZivoFaqAddress(const char* site) {
  return std::string(UsableSiteAddress(site)) + "/zivofaq.htm";
}
std::string KestrFaqAddress(const char* site) {
  return std::string(UsableSiteAddress(site)) + "/ksxfaq.htm";
}
std::string FrontVersionPageAddress(const char* site) {
  // The formatter writes into this fixed buffer, and the return copies it into a string before the
  // buffer goes.
  char page[kPageAddressSize];
  FormatVersionPageOf(page, sizeof page, site, kFrontVersion);
  return page;
}
