// SPDX-License-Identifier: GPL-3.0-or-later
// Each program's man page keeps up with its --help: every option the program
// prints is described under OPTIONS, and every option described there is one
// the program still prints; and --help itself says a line about every option
// its usage names. The options are read from the programs
// themselves, so an option added later fails here until its page lists it.
#include "test_support.h"
#include <gtest/gtest.h>
#include <regex>
#include <set>
#include <string>

namespace {

struct Program {
    const char* binary;     // under the build folder
    const char* man_page;   // under the source folder
};

const Program PROGRAMS[] = {
    {"velmora", "docs/man/velmora.6"},
    {"velmora-headless", "docs/man/velmora-headless.6"},
    {"tools/archive/velmora-archive", "docs/man/velmora-archive.1"},
#ifdef VELMORA_COORDINATOR_BUILT
    {"coordinator/velmora-coordinator", "docs/man/velmora-coordinator.8"},
#endif
};

std::set<std::string> options_in(const std::string& text) {
    std::set<std::string> found;
    static const std::regex option("--[a-z][a-z0-9-]*");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), option); it != std::sregex_iterator(); ++it)
        found.insert(it->str());
    return found;
}

std::string help_of(const Program& p, const std::string& dir) {
    std::string out = dir + "/help.txt";
    std::string command = std::string("'") + VELMORA_BINARY_DIR + "/" + p.binary + "' --help >'" + out + "' 2>&1";
    EXPECT_EQ(system(command.c_str()), 0) << command;
    return read_file(out);
}

// The OPTIONS section with roff's escaped hyphens made plain, and the options
// its entries name (the line after each .TP).
struct OptionsSection {
    std::string text;
    std::set<std::string> entries;
};

OptionsSection options_section(const std::string& page) {
    OptionsSection s;
    size_t start = page.find("\n.SH OPTIONS");
    if (start == std::string::npos) return s;
    size_t end = page.find("\n.SH ", start + 1);
    std::string section = page.substr(start, end == std::string::npos ? std::string::npos : end - start);
    for (size_t at; (at = section.find("\\-")) != std::string::npos;) section.replace(at, 2, "-");
    s.text = section;
    for (size_t at = 0; (at = section.find("\n.TP\n", at)) != std::string::npos;) {
        at += 5;
        std::string entry = section.substr(at, section.find('\n', at) - at);
        for (const std::string& o : options_in(entry)) s.entries.insert(o);
    }
    return s;
}

TEST(ManPages, ListEveryOptionThatHelpPrintsAndNoOther) {
    std::string dir = scratch_dir("man_pages");
    for (const Program& p : PROGRAMS) {
        SCOPED_TRACE(p.man_page);
        std::set<std::string> printed = options_in(help_of(p, dir));
        ASSERT_FALSE(printed.empty()) << p.binary << " --help prints no options";
        OptionsSection section = options_section(read_file(std::string(VELMORA_SOURCE_DIR) + "/" + p.man_page));
        ASSERT_FALSE(section.entries.empty()) << "no OPTIONS entries";
        for (const std::string& o : printed)
            EXPECT_TRUE(section.entries.count(o)) << o << " is printed by --help but has no entry under OPTIONS";
        for (const std::string& o : section.entries)
            EXPECT_TRUE(printed.count(o) || o == "--help") << o << " is described but --help no longer prints it";
    }
}

// The options a --help text describes: those that open one of its lines
// ("  --window, --fullscreen  play in a window ...").
std::set<std::string> described_in(const std::string& help) {
    std::set<std::string> found;
    static const std::regex entry("^ +(--[a-z][a-z0-9-]*(, --[a-z][a-z0-9-]*)*)");
    size_t at = 0;
    while (at < help.size()) {
        size_t end = help.find('\n', at);
        std::string line = help.substr(at, end == std::string::npos ? std::string::npos : end - at);
        std::smatch m;
        if (std::regex_search(line, m, entry))
            for (const std::string& o : options_in(m[1].str())) found.insert(o);
        at = end == std::string::npos ? help.size() : end + 1;
    }
    return found;
}

TEST(ManPages, HelpDescribesEveryOptionItNames) {
    std::string dir = scratch_dir("help_lines");
    for (const Program& p : PROGRAMS) {
        SCOPED_TRACE(p.binary);
        std::string help = help_of(p, dir);
        std::set<std::string> described = described_in(help);
        for (const std::string& o : options_in(help))
            EXPECT_TRUE(described.count(o)) << o << " has no line of its own in --help";
    }
}

}  // namespace
