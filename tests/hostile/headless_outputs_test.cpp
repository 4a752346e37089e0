// velmora-headless with outputs it cannot write or arguments it cannot use:
// a non-zero exit, one line naming the file, and no other file touched.
#include "hostile_support.h"
#include "tools/headless/key_script.h"
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

TEST(HostileHeadless, OutputsThatCannotBeWrittenFailWithoutTouchingOtherFiles) {
    struct Case {
        const char* name;
        std::string arguments;   // {dir} stands for the case's folder
        int status;
        std::string named;       // the message names this
    };
    const Case cases[] = {
        {"trace_on_a_full_device", "--frames 5 --trace {dir}/full", 1, "{dir}/full"},
        {"audio_on_a_full_device", "--frames 5 --audio-out {dir}/full", 1, "{dir}/full"},
        {"shot_on_a_full_device", "--frames 5 --shot 2:{dir}/full", 1, "{dir}/full"},
        {"shot_in_a_missing_folder", "--frames 5 --shot 2:{dir}/none/a.png", 1, "{dir}/none/a.png"},
        {"trace_in_a_missing_folder", "--frames 5 --trace {dir}/none/t.jsonl", 2, "{dir}/none/t.jsonl"},
        {"missing_dir_leaves_the_trace", "--dir {dir}/nowhere --trace {dir}/old.trace", 2, "{dir}/nowhere"},
        {"keys_from_a_fifo", "--keys {dir}/fifo --trace {dir}/old.trace", 2, "{dir}/fifo"},
        {"keys_from_a_folder", "--keys {dir} --trace {dir}/old.trace", 2, "{dir}"},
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
        auto expand = [&](std::string text) {
            for (size_t at; (at = text.find("{dir}")) != std::string::npos;) text.replace(at, 5, dir);
            return text;
        };
        auto before = snapshot(dir);
        CommandRun run = run_command(sh_quote(headless_binary()) + " " + expand(c.arguments), 60);
        EXPECT_EQ(run.status, c.status) << run.errors;
        EXPECT_EQ(line_count(run.errors), 1) << run.errors;
        EXPECT_NE(run.errors.find(expand(c.named)), std::string::npos) << run.errors;
        EXPECT_EQ(snapshot(dir), before);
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
                    for (int k : l.keys) expected[k] = 1;
            keys_for_indexed_frame(index, frame, state);
            for (int k = 0; k < 256; k++) ASSERT_EQ(state[k], expected[k]) << "frame " << frame << " key " << k;
        }
    }
}
