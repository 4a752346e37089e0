// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/headless/trace.h"
#include "shell/assets.h"
#include "shell/shell_state.h"
#include "match/rules/match_model.h"
#include "match/view/effects.h"
#include "menus/save_file.h"
#include "net/online_scene.h"
#include "platform/sound_log.h"

static void field(std::string& out, const char* name, int value) {
    out += ",\"";
    out += name;
    out += "\":";
    out += std::to_string(value);
}

static void int_array(std::string& out, const char* name, const int* values, int count) {
    out += ",\"";
    out += name;
    out += "\":[";
    for (int i = 0; i < count; i++) {
        if (i) out += ',';
        out += std::to_string(values[i]);
    }
    out += ']';
}

static void seat_object(std::string& out, const SeatRecord& s) {
    out += "{\"is_cpu\":" + std::to_string(s.is_cpu);
    field(out, "colour", s.colour);
    field(out, "character", s.character);
    field(out, "hp", s.hp);
    field(out, "charge", s.charge);
    field(out, "can_move", s.can_move);
    field(out, "ally_a", s.ally_a);
    field(out, "ally_b", s.ally_b);
    field(out, "double_move_count", s.double_move_count);
    field(out, "stone_count", s.stone_count);
    out += '}';
}

// Sound stems are plain file names; anything else is escaped to stay valid JSON.
static void json_string(std::string& out, const char* text) {
    out += '"';
    for (const char* c = text; *c; c++) {
        unsigned char ch = (unsigned char)*c;
        if (ch == '"' || ch == '\\') {
            out += '\\';
            out += (char)ch;
        } else if (ch < 0x20) {
            char buf[8];
            snprintf(buf, sizeof buf, "\\u%04x", ch);
            out += buf;
        } else {
            out += (char)ch;
        }
    }
    out += '"';
}

// What the online scene shows, while it is the scene.
static void online_scene_object(std::string& out) {
    OnlineSceneView view = online_scene_view();
    out += ",\"online_scene\":{\"mode\":";
    json_string(out, view.mode);
    out += ",\"field\":";
    json_string(out, view.field);
    out += ",\"text\":";
    json_string(out, view.text.c_str());
    field(out, "phrase", view.phrase);
    field(out, "word", view.word);
    out += ",\"line\":";
    json_string(out, view.line.c_str());
    field(out, "looking", view.looking ? 1 : 0);
    field(out, "port_mapping", view.port_mapping ? 1 : 0);
    out += ",\"games\":[";
    for (size_t i = 0; i < view.games.size(); i++) {
        if (i) out += ',';
        json_string(out, view.games[i].c_str());
    }
    out += "]}";
}

static int loading_steps_done() {
    if (scene != SCENE_LOADING) return LOADING_STEPS;
    return scene_timer < 0 ? 0 : scene_timer > LOADING_STEPS ? LOADING_STEPS : scene_timer;
}

std::string trace_line() {
    std::string out = "{\"frame\":" + std::to_string(frame_count);
    field(out, "scene", scene);
    field(out, "scene_timer", scene_timer);
    field(out, "fade", fade);
    field(out, "fading_out", fading_out);
    field(out, "menu_index", menu_index);
    field(out, "windowed", windowed);
    field(out, "bgm_volume", bgm_volume);
    field(out, "se_volume", se_volume);
    int_array(out, "save_data", save_data, 16);
    field(out, "match_phase", match_phase);
    field(out, "talk_step", talk_step);
    field(out, "story_mode", story_mode);
    field(out, "story_chapter", story_chapter);
    field(out, "run_score", run_score);
    field(out, "best_score", best_score);
    field(out, "human_count", human_count);
    field(out, "cpu_count", cpu_count);
    field(out, "cpu_level", cpu_level);
    field(out, "stage", stage);
    field(out, "match_music", match_music);
    field(out, "current_seat", current_seat);
    field(out, "turn_seat", turn_seat);
    field(out, "stone_owner", stone_owner);
    field(out, "cursor_col", cursor_col);
    field(out, "cursor_row", cursor_row);
    field(out, "skill_active", skill_active);
    field(out, "skip_next", skip_next);
    field(out, "turn_clock", turn_clock);
    field(out, "cpu_use_skill", cpu_use_skill);
    field(out, "reset_skill_used", reset_skill_used);
    field(out, "pause_choice", pause_choice);
    int_array(out, "board", &board[0][0], 64);
    int_array(out, "move_marks", &move_marks[0][0], 64);
    out += ",\"seats\":[";
    for (int s = 0; s < SEAT_COUNT; s++) {
        if (s) out += ',';
        seat_object(out, seats[s]);
    }
    out += ']';
    field(out, "live_effects", live_effect_count());
    field(out, "missing_assets", count_missing_assets(loading_steps_done()));
    out += ",\"sounds\":[";
    for (int i = 0; i < sounds_started_count(); i++) {
        if (i) out += ',';
        json_string(out, sounds_started_name(i));
    }
    out += ']';
    if (scene == SCENE_ONLINE) online_scene_object(out);
    out += '}';
    return out;
}
