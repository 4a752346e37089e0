// SPDX-License-Identifier: GPL-3.0-or-later
// The game state as one block: frames run again from a saved state give the
// same state byte for byte, draw nothing and make the same sound calls.
#include <gtest/gtest.h>
#include <cstring>
#include <unistd.h>
#include <vector>
#include "test_support.h"
#include "shell/frame_loop.h"
#include "shell/game_state.h"
#include "shell/shell_state.h"
#include "match/rules/match_model.h"
#include "platform/platform.h"
#include "platform/screen.h"
#include "platform/sound_calls.h"
#include "tools/headless/headless.h"
#include "match/view/effects.h"
#include "match/view/talk.h"
#include "menus/menu_state.h"
#include "shell/online_rules.h"

// Four computer seats of characters 3 to 6 (every skill family), after the
// menus: the set-up keys of tools/bench/headless_fps.sh.
static std::string four_computer_battle_script() {
    std::string script = "260 DOWN\n270 Z\n";
    const char* keys[] = {"DOWN", "RIGHT", "RIGHT", "UP", "LEFT", "DOWN", "RIGHT", "DOWN", "DOWN", "DOWN",
                          "DOWN", "RIGHT", "RIGHT", "RIGHT", "DOWN", "DOWN", "RIGHT", "RIGHT", "RIGHT", "RIGHT",
                          "DOWN", "DOWN", "RIGHT", "RIGHT", "RIGHT", "RIGHT", "RIGHT", "DOWN", "DOWN", "RIGHT",
                          "RIGHT", "RIGHT", "RIGHT", "RIGHT", "RIGHT", "DOWN", "DOWN"};
    int frame = 380;
    for (const char* key : keys) {
        script += std::to_string(frame) + " " + key + "\n";
        frame += 10;
    }
    return script;
}

constexpr int RERUN = 8;   // frames run again each time, as a rollback of an online game would

struct FrameRun {
    std::vector<unsigned char> state;         // after the frame
    unsigned char keys[256];
    std::vector<SoundCall> sound_calls;
};
static FrameRun kept[RERUN + 1];
static std::vector<SoundCall>* sound_calls_now;
static int reruns_done, rerun_mismatches, rerun_sound_mismatches, rerun_pixels_touched;

static void note_sound_call(const SoundCall& call) {
    if (sound_calls_now) sound_calls_now->push_back(call);
    perform_sound_call(call);
}
static void swallow_sound_call(const SoundCall& call) {
    if (sound_calls_now) sound_calls_now->push_back(call);
}

static bool same_calls(const std::vector<SoundCall>& a, const std::vector<SoundCall>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); i++)
        if (a[i].kind != b[i].kind || a[i].handle != b[i].handle || a[i].value != b[i].value) return false;
    return true;
}

// After every frame: keep its state, keys and sound calls; every RERUN frames
// go back RERUN frames and run them again without drawing or sound.
static void keep_and_rerun() {
    FrameRun& now = kept[frame_count % (RERUN + 1)];
    now.state.resize(game_state_size());
    save_game_state(now.state.data());
    memcpy(now.keys, key_state, sizeof now.keys);
    if (frame_count < 200 || frame_count % RERUN != 0) {   // the Loading scene loads: never run again
        sound_calls_now = &kept[(frame_count + 1) % (RERUN + 1)].sound_calls;
        sound_calls_now->clear();
        return;
    }
    std::vector<uint32_t> shown(screen_pixels, screen_pixels + SCREEN_WIDTH * SCREEN_HEIGHT);
    int last = frame_count;
    restore_game_state(kept[(last - RERUN) % (RERUN + 1)].state.data());
    set_drawing_enabled(0);
    sound_call_hook = swallow_sound_call;
    for (int f = last - RERUN + 1; f <= last; f++) {
        FrameRun& original = kept[f % (RERUN + 1)];
        std::vector<SoundCall> calls;
        sound_calls_now = &calls;
        memcpy(key_state, original.keys, sizeof original.keys);
        step_frame();
        std::vector<unsigned char> again(game_state_size());
        save_game_state(again.data());
        if (again != original.state) rerun_mismatches++;
        if (!same_calls(calls, original.sound_calls)) rerun_sound_mismatches++;
    }
    set_drawing_enabled(1);
    sound_call_hook = note_sound_call;
    if (memcmp(shown.data(), screen_pixels, shown.size() * 4) != 0) rerun_pixels_touched++;
    reruns_done++;
    sound_calls_now = &kept[(last + 1) % (RERUN + 1)].sound_calls;
    sound_calls_now->clear();
}

TEST(GameState, FramesRunAgainFromASavedStateGiveTheSameStateDrawNothingAndCallTheSameSounds) {
    std::string dir = scratch_dir("game_state_rerun");
    add_data_folder(dir);
    std::string save(64, '\0');
    save[0] = 6;   // every character
    write_file(dir + "/save.dat", save);
    std::vector<KeyScriptLine> lines;
    std::string error;
    ASSERT_TRUE(parse_key_script(four_computer_battle_script(), lines, error)) << error;
    headless = HeadlessConfig{};
    index_key_script(lines, headless.script);
    headless.frames = 5000;   // the menus, the countdown and well into the match
    ASSERT_EQ(chdir(dir.c_str()), 0);
    after_frame_hook = keep_and_rerun;
    sound_call_hook = note_sound_call;
    EXPECT_EQ(game_main(), 0);
    after_frame_hook = nullptr;
    sound_call_hook = nullptr;
    EXPECT_EQ(frame_count, 5000);
    EXPECT_EQ(scene, SCENE_MATCH) << "the battle should still be on";
    EXPECT_GT(reruns_done, 550);
    EXPECT_EQ(rerun_mismatches, 0) << "frames run again from a saved state differ";
    EXPECT_EQ(rerun_sound_mismatches, 0) << "frames run again call other sounds";
    EXPECT_EQ(rerun_pixels_touched, 0) << "frames run again drew on the screen";
}

TEST(GameState, TheHashTellsStatesApartAndHasNoPaddingToDisagreeOn) {
    std::vector<unsigned char> a(game_state_size()), b;
    save_game_state(a.data());
    b = a;
    EXPECT_EQ(hash_game_state(a.data(), a.size()), hash_game_state(b.data(), b.size()));
    for (size_t at : {size_t(0), a.size() / 2, a.size() - 1}) {
        b = a;
        b[at] ^= 1;
        EXPECT_NE(hash_game_state(a.data(), a.size()), hash_game_state(b.data(), b.size())) << at;
    }
    // a state put back and saved again is the same bytes
    board[2][5] = 3;
    save_game_state(b.data());
    board[2][5] = -1;
    restore_game_state(b.data());
    EXPECT_EQ(board[2][5], 3);
    std::vector<unsigned char> c(game_state_size());
    save_game_state(c.data());
    EXPECT_EQ(b, c);
}

// A machine whose game went apart in any part of the state (the shell's
// counters, the match and its turn clock, the effects, the talk, the random
// generator, the menus, the online rules) shows it in the next hash.
TEST(GameState, ABitFlippedInAnyPartOfTheStateChangesTheHash) {
    struct Part {
        const char* name;
        unsigned char* bytes;
        size_t size;
    };
    const Part parts[] = {
        {"frame_count", (unsigned char*)&frame_count, sizeof frame_count},
        {"key_hold", (unsigned char*)key_hold, sizeof key_hold},
        {"board", (unsigned char*)board, sizeof board},
        {"turn_clock", (unsigned char*)&turn_clock, sizeof turn_clock},
        {"effects", (unsigned char*)&effects[EFFECT_POOL_SIZE - 1], sizeof effects[0]},
        {"talk_lines", (unsigned char*)talk_lines, sizeof talk_lines},
        {"random generator", (unsigned char*)&random_state, sizeof random_state},
        {"menu_state", (unsigned char*)&menu_state, sizeof menu_state},
        {"online_state", (unsigned char*)&online_state, sizeof online_state},
    };
    std::vector<unsigned char> saved(game_state_size());
    save_game_state(saved.data());
    uint64_t before = hash_game_state(saved.data(), saved.size());
    for (const Part& part : parts) {
        for (size_t at : {size_t(0), part.size / 2, part.size - 1}) {
            part.bytes[at] ^= 0x10;
            save_game_state(saved.data());
            part.bytes[at] ^= 0x10;
            EXPECT_NE(hash_game_state(saved.data(), saved.size()), before) << part.name << ", byte " << at;
        }
    }
    // the generator as the game moves it: a number drawn is a state changed
    get_random(100);
    save_game_state(saved.data());
    EXPECT_NE(hash_game_state(saved.data(), saved.size()), before) << "a number drawn";
}
