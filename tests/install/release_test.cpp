// SPDX-License-Identifier: GPL-3.0-or-later
// One release, named alike everywhere: the game's version (shown by --version
// and written into every record), the package's changelog and the
// software-centre listing.
#include "test_support.h"
#include <gtest/gtest.h>
#include <cstdio>
#include <cstring>

namespace {

struct ChangelogTop {
    std::string version;
    std::string date;   // YYYY-MM-DD, as the trailer line writes it
};

// The newest entry: "velmora (VERSION) ..." and its " -- NAME  Day, DD Mon YYYY ..." line.
ChangelogTop newest_changelog_entry(const std::string& text) {
    ChangelogTop top;
    size_t open = text.find('('), close = text.find(')');
    if (text.rfind("velmora (", 0) != 0 || close == std::string::npos) return top;
    top.version = text.substr(open + 1, close - open - 1);
    size_t trailer = text.find("\n -- ");
    size_t comma = trailer == std::string::npos ? trailer : text.find(", ", trailer);
    if (comma == std::string::npos) return top;
    int day = 0, year = 0;
    char month[4] = {};
    if (sscanf(text.c_str() + comma + 2, "%d %3s %d", &day, month, &year) != 3) return top;
    const char* months = "JanFebMarAprMayJunJulAugSepOctNovDec";
    const char* at = strstr(months, month);
    if (!at || (at - months) % 3 != 0) return top;
    char date[16];
    snprintf(date, sizeof date, "%04d-%02d-%02d", year, (int)(at - months) / 3 + 1, day);
    top.date = date;
    return top;
}

// The first <release .../> of the listing, as written.
std::string newest_listed_release(const std::string& xml) {
    size_t at = xml.find("<release ");
    return at == std::string::npos ? "" : xml.substr(at, xml.find('>', at) - at + 1);
}

TEST(Release, ChangelogAndListingNameTheGamesVersion) {
    ChangelogTop top = newest_changelog_entry(read_file(VELMORA_SOURCE_DIR "/debian/changelog"));
    EXPECT_EQ(top.version, VELMORA_VERSION) << "raise the changelog with the version in CMakeLists.txt";
    ASSERT_FALSE(top.date.empty()) << "no date in the changelog's newest entry";
    std::string listed = newest_listed_release(read_file(VELMORA_SOURCE_DIR "/docs/org.velmora.Velmora.metainfo.xml"));
    EXPECT_EQ(listed, "<release version=\"" VELMORA_VERSION "\" date=\"" + top.date + "\"/>")
        << "the listing's newest release must be this version, dated as the changelog";
}

TEST(Release, ChangelogDatesAreReadAsWritten) {
    struct Case {
        const char* text;
        const char* version;
        const char* date;
    } cases[] = {
        {"velmora (2.1.0) unstable; urgency=medium\n\n  * x\n\n -- A <a@b>  Mon, 02 Mar 2026 23:59:00 -0500\n",
         "2.1.0", "2026-03-02"},
        {"velmora (1.0.0) unstable; urgency=medium\n\n -- A <a@b>  Sun, 13 Dec 2026 21:00:00 +0000\n\n"
         "velmora (0.9.0) unstable; urgency=low\n\n -- A <a@b>  Thu, 01 Jan 2026 10:00:00 +0000\n",
         "1.0.0", "2026-12-13"},
        {"velmora (1.0.0) unstable\n\n -- A <a@b>  Sun, 13 Dek 2026 21:00:00 +0000\n", "1.0.0", ""},
        {"other (1.0.0) unstable\n", "", ""},
    };
    for (const Case& c : cases) {
        ChangelogTop top = newest_changelog_entry(c.text);
        EXPECT_EQ(top.version, c.version) << c.text;
        EXPECT_EQ(top.date, c.date) << c.text;
    }
}

}  // namespace
