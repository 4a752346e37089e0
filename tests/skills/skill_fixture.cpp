// SPDX-License-Identifier: GPL-3.0-or-later
#include "skill_fixture.h"
#include "match/rules/turn_flow.h"
#include "match/view/effects.h"
#include "menus/save_file.h"
#include "platform/platform.h"
#include "platform/sound_log.h"
#include "shell/assets.h"
#include "shell/shell_state.h"
#include "test_support.h"
#include <cstring>
#include <gtest/gtest.h>

void draw_board(Board& cells, const char* const rows[BOARD_SIZE]) {
    for (int row = 0; row < BOARD_SIZE; row++)
        for (int col = 0; col < BOARD_SIZE; col++) {
            char c = rows[row][col];
            int value = EMPTY_CELL;
            if (c >= '0' && c <= '3') value = c - '0';
            if (c >= 'a' && c <= 'd') value = c - 'a' + BLOCK_OFFSET;
            if (c == 'n') value = NEUTRAL_STONE;
            cells[col][row] = value;
        }
}

std::vector<std::string> board_rows(const Board& cells) {
    std::vector<std::string> rows;
    for (int row = 0; row < BOARD_SIZE; row++) {
        std::string line;
        for (int col = 0; col < BOARD_SIZE; col++) {
            int v = cells[col][row];
            line += v < 0 ? '.' : v < 4 ? char('0' + v) : v < 8 ? char('a' + v - 4) : v == 8 ? 'n' : '?';
        }
        rows.push_back(line);
    }
    return rows;
}

std::vector<std::string> rows_of(const char* const rows[BOARD_SIZE]) {
    return std::vector<std::string>(rows, rows + BOARD_SIZE);
}

// Every sound effect of the data set, loaded once per test program; each
// field of Sounds is named after its file.
static const Sounds& loaded_sounds() {
    static Sounds sounds = [] {
        Sounds s;
        struct Named {
            const char* stem;
            int Sounds::*field;
        };
        const Named named[] = {
            {"black", &Sounds::black}, {"skill_border", &Sounds::skill_border}, {"ground", &Sounds::ground},
            {"zasiki", &Sounds::zasiki}, {"magic", &Sounds::magic}, {"change", &Sounds::change},
            {"daidara", &Sounds::daidara}, {"enter", &Sounds::enter}, {"elf", &Sounds::elf},
            {"mandra", &Sounds::mandra}, {"ready", &Sounds::ready}, {"nekopan", &Sounds::nekopan},
            {"select", &Sounds::select}, {"river", &Sounds::river}, {"charge", &Sounds::charge},
            {"set", &Sounds::set}, {"skill", &Sounds::skill}, {"star", &Sounds::star},
            {"start", &Sounds::start}, {"talk", &Sounds::talk}, {"time", &Sounds::time},
            {"up", &Sounds::up}, {"water", &Sounds::water}, {"damage", &Sounds::damage},
            {"die", &Sounds::die}, {"sleep", &Sounds::sleep}, {"wind", &Sounds::wind},
        };
        for (const Named& n : named) {
            std::string path = data_dir() + "/data/se/" + n.stem + ".ogg";
            s.*n.field = load_sound(path.c_str(), 3, -1);
        }
        return s;
    }();
    return sounds;
}

void start_match(int seat_count) {
    reset_shell_state();
    reset_match_model();
    clear_asset_handles();
    clear_effects();
    memset(key_hold, 0, sizeof key_hold);
    se = loaded_sounds();
    ASSERT_GE(se.nekopan, 0) << "the data set's sound effects are missing";
    for (int c = 0; c < 8; c++) {
        pic.item[c] = ITEM_HANDLE + c;
        pic.bomb[c] = BOMB_HANDLE + c;
    }
    pic.skip = SKIP_HANDLE;
    human_count = seat_count;
    cpu_count = 0;
    for (int s = 0; s < SEAT_COUNT; s++) {
        seats[s].colour = s + 1;
        seats[s].hp = s < seat_count ? 100 : 0;
        seats[s].can_move = s < seat_count ? 1 : 0;
    }
    run_score = 0;
    scene = SCENE_MATCH;
    fade = 255;
    match_phase = 1;
    sounds_started_clear();
}

FrameRecord run_frame(std::initializer_list<int> pressed) {
    for (int k : pressed) key_hold[k] = 1;
    sounds_started_clear();
    scene_timer++;
    FrameRecord record;
    record.timer = scene_timer;
    record.board_before = board_rows(board);
    switch (match_phase) {
    case 1: turn_setup_phase(); break;
    case 2: play_phase(); break;
    case 3: resolution_phase(); break;
    default: break;
    }
    advance_effects();
    for (int k : pressed) key_hold[k] = 0;
    record.phase = match_phase;
    for (int i = 0; i < sounds_started_count(); i++) record.sounds.push_back(sounds_started_name(i));
    record.board = board_rows(board);
    return record;
}

void use_skill(int skill) {
    ASSERT_EQ(match_phase, 1);
    run_frame();
    menu_index = skill;
    seats[current_seat].charge += skill_cost[skill];
    activate_skill();
}

FrameRecord run_until_timer(int timer) {
    FrameRecord last{};
    for (int i = 0; i < 1000 && !(skill_active == 1 && scene_timer == timer); i++) last = run_frame();
    EXPECT_EQ(scene_timer, timer);
    return last;
}

std::vector<FrameRecord> run_to_hand_over(int limit) {
    std::vector<FrameRecord> trace;
    for (int i = 0; i < limit; i++) {
        trace.push_back(run_frame());
        if (match_phase == 1 || match_phase == 4) break;
    }
    return trace;
}

// Phase 2 ends on the frame that sets phase 3; that frame still belongs to the script.
static bool in_script(const std::vector<FrameRecord>& trace, size_t i) {
    return i == 0 || trace[i - 1].phase == 2;
}

std::vector<int> board_change_timers(const std::vector<FrameRecord>& trace) {
    std::vector<int> timers;
    for (size_t i = 0; i < trace.size(); i++)
        if (in_script(trace, i) && trace[i].board != trace[i].board_before) timers.push_back(trace[i].timer);
    return timers;
}

std::vector<int> sound_timers(const std::vector<FrameRecord>& trace, const std::string& sound) {
    std::vector<int> timers;
    for (size_t i = 0; i < trace.size(); i++)
        if (in_script(trace, i))
            for (const std::string& s : trace[i].sounds)
                if (s == sound) timers.push_back(trace[i].timer);
    return timers;
}

int end_timer(const std::vector<FrameRecord>& trace) {
    for (size_t i = 0; i < trace.size(); i++)
        if (in_script(trace, i) && trace[i].phase == 3) return trace[i].timer;
    return -1;
}

int live_effects_of_kind(int kind) {
    int n = 0;
    for (auto& e : effects) n += e.kind == kind;
    return n;
}
