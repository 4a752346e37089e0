// SPDX-License-Identifier: GPL-3.0-or-later
// A build without online play: both programs refuse --host, --join and
// --watch in one line with status 2, before they write anything.
#include "test_support.h"
#include <gtest/gtest.h>
#include <dirent.h>
#include <sys/wait.h>
#include <set>
#include <unistd.h>

namespace {

std::set<std::string> names_in(const std::string& dir) {
    std::set<std::string> names;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d))
            if (e->d_name[0] != '.') names.insert(e->d_name);
        closedir(d);
    }
    return names;
}

TEST(NoOnlinePlay, HostJoinAndWatchAreRefusedBeforeAnythingIsWritten) {
    const std::string programs[] = {"velmora", "velmora-headless"};
    const std::string roles[] = {"--host", "--host 7000 --code K7QZ2M", "--join 127.0.0.1 --code K7QZ2M",
                                 "--watch example.org:7001 --code K7QZ2M --name Ilse"};
    std::string dir = scratch_dir("no_online");
    add_data_archive(dir);
    std::set<std::string> before = names_in(dir);
    for (const std::string& program : programs) {
        std::string path = std::string(VELMORA_BINARY_DIR) + "/" + program;
        if (program == "velmora" && access(path.c_str(), X_OK) != 0) continue;   // no window program in this build
        for (const std::string& role : roles) {
            SCOPED_TRACE(program + " " + role);
            std::string outputs = program == "velmora" ? "" : " --trace '" + dir + "/t.jsonl' --shot '1:" + dir + "/s.png'";
            std::string command = "cd '" + dir + "' && DISPLAY= '" + path + "' " + role + " --dir '" + dir +
                                  "' --record '" + dir + "/r.rec'" + outputs + " >out.txt 2>err.txt </dev/null";
            int raw = system(command.c_str());
            ASSERT_TRUE(WIFEXITED(raw));
            EXPECT_EQ(WEXITSTATUS(raw), 2);
            std::string err = read_file(dir + "/err.txt");
            EXPECT_EQ(err, program + ": this build has no online play\n");
            EXPECT_EQ(read_file(dir + "/out.txt"), "");
            std::set<std::string> after = names_in(dir);
            after.erase("out.txt");
            after.erase("err.txt");
            EXPECT_EQ(after, before);
        }
    }
}

}  // namespace
