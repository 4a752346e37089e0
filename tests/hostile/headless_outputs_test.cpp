// SPDX-License-Identifier: GPL-3.0-or-later
// velmora-headless with outputs it cannot write or may not write, and key
// scripts and records it cannot use: a non-zero exit, one line naming the
// file, and no file touched.
#include "hostile_support.h"
#include "tools/headless/key_script.h"
#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

TEST(HostileHeadless, OutputsThatCannotBeWrittenFailWithoutTouchingOtherFiles) {
    struct Case {
        const char* name;
        std::string arguments;   // {dir} stands for the case's folder
        int status;
        std::string named;       // the message names this; "" when there is none
        const char* made = nullptr;   // the one file the run may make, under {dir}
    };
    const Case cases[] = {
        {"trace_on_a_full_device", "--frames 5 --trace {dir}/full", 1, "{dir}/full"},
        {"record_on_a_full_device", "--frames 5 --record {dir}/full", 2, "{dir}/full"},
        {"audio_on_a_full_device", "--frames 5 --audio-out {dir}/full", 1, "{dir}/full"},
        {"shot_on_a_full_device", "--frames 5 --shot 2:{dir}/full", 1, "{dir}/full"},
        {"shot_in_a_missing_folder", "--frames 5 --shot 2:{dir}/none/a.png", 1, "{dir}/none/a.png"},
        {"trace_in_a_missing_folder", "--frames 5 --trace {dir}/none/t.jsonl", 2, "{dir}/none/t.jsonl"},
        {"missing_dir_leaves_the_trace", "--dir {dir}/nowhere --trace {dir}/old.trace", 2, "{dir}/nowhere"},
        {"keys_from_a_fifo", "--keys {dir}/fifo --trace {dir}/old.trace", 2, "{dir}/fifo"},
        {"keys_from_a_folder", "--keys {dir} --trace {dir}/old.trace", 2, "{dir}"},
        {"empty_record_name", "--frames 5 --record ''", 2, "--record needs a value"},
        {"empty_dir_name", "--frames 5 --dir ''", 2, "--dir needs a value"},
        {"empty_audio_name", "--frames 5 --audio-out ''", 2, "--audio-out needs a value"},
        // no output may land on a file the game keeps, an input or another output
        {"record_over_save", "--dir {dir} --frames 5 --record {dir}/save.dat", 2, "would write over save.dat"},
        {"record_over_config_not_made_yet", "--dir {dir} --frames 5 --record {dir}/config.dat", 2, "config.dat"},
        {"record_over_save_through_a_link", "--dir {dir} --frames 5 --record {dir}/to_save", 2, "save.dat"},
        {"record_over_save_by_a_hard_link", "--dir {dir} --frames 5 --record {dir}/hard_save", 2, "save.dat"},
        {"record_over_the_archive", "--dir {dir} --frames 5 --record {dir}/data.dat", 2, "the data set"},
        // a new name, so that a runner that lets it through cannot spoil the shared data set
        {"shot_into_the_data_folder", "--dir {dir} --frames 5 --shot 2:{dir}/data/img/shot.png", 2, "the data set"},
        // beside the data folder is not inside it, however the name begins
        {"trace_beside_the_data_folder", "--dir {dir}/unpacked --frames 5 --trace {dir}/unpacked/data-run.jsonl", 0, "",
         "unpacked/data-run.jsonl"},
        {"record_over_the_key_script", "--dir {dir} --keys {dir}/keys.txt --record {dir}/keys.txt", 2,
         "--keys '{dir}/keys.txt'"},
        {"trace_over_the_replay", "--dir {dir} --replay {dir}/run.rec --trace {dir}/run.rec", 2, "--replay '{dir}/run.rec'"},
        {"trace_and_sound_in_one_file", "--dir {dir} --frames 5 --trace {dir}/old.trace --audio-out {dir}/./old.trace", 2,
         "is also named by --audio-out"},
        {"two_shots_in_one_file", "--dir {dir} --frames 5 --shot 2:{dir}/a.png --shot 3:{dir}/a.png", 2, "--shot"},
        {"devices_take_any_number_of_outputs",
         "--dir {dir} --keys {dir}/keys.txt --frames 5 --trace /dev/null --audio-out /dev/null --record /dev/null", 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string dir = game_dir(c.name);
        // a private device that accepts no bytes, like /dev/full
        if (mknod((dir + "/full").c_str(), S_IFCHR | 0666, makedev(1, 7)) != 0)
            GTEST_SKIP() << "cannot make a device node here (needs root): output cases not run";
        ASSERT_EQ(mkfifo((dir + "/fifo").c_str(), 0666), 0);
        write_file(dir + "/old.trace", "{\"frame\":1}\n");
        write_file(dir + "/keep.txt", "kept");
        write_file(dir + "/save.dat", std::string(64, '\1'));
        ASSERT_EQ(symlink("save.dat", (dir + "/to_save").c_str()), 0);
        ASSERT_EQ(link((dir + "/save.dat").c_str(), (dir + "/hard_save").c_str()), 0);
        write_file(dir + "/keys.txt", "3 Z\n");
        write_file(dir + "/run.rec", "# Velmora record\n# end 5\n");
        // a game folder whose data folder is a folder of its own, as in a build
        ASSERT_EQ(system(("mkdir -p " + sh_quote(dir + "/unpacked/data") + " && ln -s " + sh_quote(data_dir()) +
                          "/data/* " + sh_quote(dir + "/unpacked/data"))
                             .c_str()),
                  0);
        auto expand = [&](std::string text) {
            for (size_t at; (at = text.find("{dir}")) != std::string::npos;) text.replace(at, 5, dir);
            return text;
        };
        auto before = snapshot(dir);
        CommandRun run = run_command(sh_quote(headless_binary()) + " " + expand(c.arguments), 60);
        EXPECT_EQ(run.status, c.status) << run.errors;
        EXPECT_EQ(line_count(run.errors), c.named.empty() ? 0 : 1) << run.errors;
        EXPECT_NE(run.errors.find(expand(c.named)), std::string::npos) << run.errors;
        if (!c.named.empty()) {
            EXPECT_EQ(run.errors.rfind("velmora-headless: ", 0), 0u) << run.errors;
        }
        auto after = snapshot(dir);
        if (c.made) {
            EXPECT_EQ(after.count(c.made), 1u) << c.made << " was not written";
            after.erase(c.made);
        }
        EXPECT_EQ(after, before);
    }
}

// Key scripts and records come from a regular file of bounded size with
// bounded lines, both checked before the file is read whole; a record begins
// with its head line. Each file is tried as --keys and as --replay.
TEST(HostileHeadless, ScriptsAndRecordsThatCannotBeUsedAreRefusedAtOnce) {
    struct Case {
        const char* name;
        std::function<std::string(const std::string& dir)> plant;   // the path to name
        const char* keys_say;     // what the refusal of --keys says; nullptr when the file is a fine script
        const char* replay_says;
    };
    const Case cases[] = {
        {"endless_device", [](const std::string&) { return std::string("/dev/zero"); }, "regular file", "regular file"},
        {"fifo",
         [](const std::string& dir) {
             mkfifo((dir + "/fifo").c_str(), 0666);
             return dir + "/fifo";
         },
         "regular file", "regular file"},
        {"folder", [](const std::string& dir) { return dir; }, "regular file", "regular file"},
        {"sparse_17_mb",
         [](const std::string& dir) {
             write_file(dir + "/sparse", "");
             if (truncate((dir + "/sparse").c_str(), 17 << 20) != 0) abort();
             return dir + "/sparse";
         },
         "larger than 16 MB", "larger than 16 MB"},
        {"line_of_257_kb",
         [](const std::string& dir) {
             write_file(dir + "/long", "# Velmora record\n# version " + std::string(257 << 10, '1') + "\n");
             return dir + "/long";
         },
         "line 2 is longer than 256 KB", "line 2 is longer than 256 KB"},
        {"empty", [](const std::string& dir) { write_file(dir + "/empty", ""); return dir + "/empty"; }, nullptr,
         "not a Velmora record"},
        {"dev_null", [](const std::string&) { return std::string("/dev/null"); }, "regular file", "regular file"},
        {"keys_without_the_head",
         [](const std::string& dir) {
             write_file(dir + "/keys", "5 Z\n");
             return dir + "/keys";
         },
         nullptr, "not a Velmora record"},
        {"a_frame_past_a_day",
         [](const std::string& dir) {
             write_file(dir + "/far", "# Velmora record\n999999999 Z\n");
             return dir + "/far";
         },
         "lies past 5184000,", "lies past 5184000,"},
    };
    for (const Case& c : cases) {
        for (const char* option : {"--keys", "--replay"}) {
            SCOPED_TRACE(std::string(c.name) + " " + option);
            const char* says = std::string(option) == "--keys" ? c.keys_say : c.replay_says;
            if (!says) continue;
            std::string dir = game_dir(std::string(c.name) + option);
            std::string path = c.plant(dir);
            write_file(dir + "/old.trace", "kept");
            auto before = snapshot(dir);
            CommandRun run = run_command(sh_quote(headless_binary()) + " --dir " + sh_quote(dir) + " " + option + " " +
                                             sh_quote(path) + " --trace " + sh_quote(dir + "/old.trace"),
                                         30);
            EXPECT_EQ(run.status, 2) << run.errors;
            EXPECT_EQ(line_count(run.errors), 1) << run.errors.substr(0, 300);
            EXPECT_NE(run.errors.find(says), std::string::npos) << run.errors.substr(0, 300);
            EXPECT_LT(run.errors.size(), 300u);
            EXPECT_EQ(snapshot(dir), before);
        }
    }
}

// The runner walks its key script frame by frame through an index; it must
// press exactly what the script says, overlapping ranges included.
TEST(HostileHeadless, IndexedKeyScriptPressesWhatTheScriptSays) {
    std::vector<KeyScriptLine> lines;
    std::string error;
    ASSERT_TRUE(parse_key_script("3 Z\n2-6 X Z\n5-5 UP\n9-12 Z\n4-10 0x10\n12 Z Z\n", lines, error)) << error;
    KeyScriptIndex index;
    index_key_script(lines, index);
    for (int pass = 0; pass < 2; pass++) {   // the second pass starts again from frame 1
        for (int frame = 1; frame <= 14; frame++) {
            unsigned char expected[256] = {}, state[256];
            for (const KeyScriptLine& l : lines)
                if (frame >= l.first && frame <= l.last)
                    for (int k = 0; k < 256; k++) expected[k] |= key_in_set(l.keys, k);
            keys_for_indexed_frame(index, frame, state);
            for (int k = 0; k < 256; k++) ASSERT_EQ(state[k], expected[k]) << "frame " << frame << " key " << k;
        }
    }
}
