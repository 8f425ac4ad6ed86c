// The front end's web pages: help by three-letter page code, the two FAQ pages and the version
// page, all under the site address setting (the same setting and rule as the player's).
#ifndef FRONTEND_HELP_LINKS_H
#define FRONTEND_HELP_LINKS_H

#include <string>

extern const char kFrontBuildDate[];   // "2002-10-18"
extern const char kFrontVersion[];     // "1.5p"

// site may be null or anything the settings hold; only a plain web address is used.
std::string HelpPageAddress(const char* site, const char* code);
std::string ZivoFaqAddress(const char* site);
std::string KestrFaqAddress(const char* site);
std::string FrontVersionPageAddress(const char* site);

extern const char kNewVersionQuestion[];
extern const char kNewVersionCaption[];

#endif
