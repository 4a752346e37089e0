// SPDX-License-Identifier: GPL-3.0-or-later
// The online scene: host, join or watch, the games on this network, the
// player's name, back. Fields take text as the keyboard's layout types it;
// Enter confirms, Esc leaves the field with its text kept, Backspace deletes.
// A bad entry is refused on the screen with the field as it was; a refusal
// from the network, and the reason an online game started here ended, are
// shown when the loop comes back to this scene.
#include "net/online_scene.h"
#include "net/join_code.h"
#include "net/lan.h"
#include "net/net.h"
#include "net/online_text.h"
#include "shell/assets.h"
#include "shell/fade.h"
#include "shell/input.h"
#include "shell/replay.h"
#include "shell/scenes.h"
#include "shell/shell_state.h"
#include "menus/menu_screen.h"
#include "platform/platform.h"
#include <arpa/inet.h>
#include <cstring>

enum Entry { HOST_ENTRY, JOIN_ENTRY, WATCH_ENTRY, FIND_ENTRY, NAME_ENTRY, ROUTER_ENTRY, BACK_ENTRY, ENTRY_COUNT };
constexpr int ENTRY_WORDS[ENTRY_COUNT] = {WORD_HOST, WORD_JOIN, WORD_WATCH, WORD_FIND, WORD_NAME, WORD_ROUTER, WORD_BACK};
enum Mode { MODE_MENU, MODE_FIELD, MODE_LIST };
enum Field { FIELD_NONE, FIELD_PORT, FIELD_CODE, FIELD_ADDRESS, FIELD_NAME };

constexpr const char* FIELD_NAMES[] = {"", "port", "code", "address", "name"};
constexpr int FIELD_PROMPT[] = {-1, WORD_PORT_PROMPT, WORD_CODE_PROMPT, WORD_ADDRESS_PROMPT, WORD_NAME_PROMPT};
constexpr size_t FIELD_LONGEST[] = {0, 5, 16, 253 + 6, NAME_BYTES};   // a host name and ":PORT" at most
constexpr int REPEAT_AFTER = 30, REPEAT_EVERY = 3;   // a held Backspace deletes on
constexpr int LINE_CHARS = 60;                       // glyphs across a line of the screen
constexpr int LIST_ROWS = 8;

struct SceneState {
    int mode = MODE_MENU;
    int field = FIELD_NONE;
    int role = NET_OFFLINE;      // what the fields lead to: hosting, joining, watching; offline for the name
    bool selected = false;       // the field shows what it held before: typing replaces it
    std::string port = std::to_string(DEFAULT_PORT), host_code, address, join_code, name;
    int list_index = 0;
    bool list_looking = false;   // queries go out (the runner sends none unless asked)
    int phrase = -1;             // about the last game: an online phrase
    int word = -1;               // a refusal in the scene's own words
    std::string line;            // a reason in glyphs
    bool restart_music = false;  // back from a shared game, which stopped the music
    bool was_under_way = false;
    bool name_known = false;     // the login name until the player types another
};
static SceneState state;

static std::string& field_text() {
    switch (state.field) {
    case FIELD_PORT: return state.port;
    case FIELD_CODE: return state.role == NET_HOST ? state.host_code : state.join_code;
    case FIELD_ADDRESS: return state.address;
    default: return state.name;
    }
}

static void say(int word, const std::string& line) {
    state.phrase = -1;
    state.word = word;
    state.line = line;
}

static void refuse(const std::string& line) {
    say(-1, line);
    play_effect(se.select);
}

static void open_field(int field) {
    state.mode = MODE_FIELD;
    state.field = field;
    // the host's code: one made up, which the player may keep or type over
    if (field == FIELD_CODE && state.role == NET_HOST && state.host_code.empty()) make_join_code(state.host_code);
    state.selected = !field_text().empty();
    start_text_input();
}

static void close_field() {
    state.mode = MODE_MENU;
    state.field = FIELD_NONE;
    stop_text_input();
}

// ---- the game starts

static void start_online_game() {
    NetOptions options;
    options.role = state.role;
    options.code = state.role == NET_HOST ? state.host_code : state.join_code;
    options.name = state.name;
    std::string error;
    if (state.role == NET_HOST) {
        options.port = atoi(state.port.c_str());
    } else if (!parse_join_target(state.address, options, error)) {
        refuse(error);
        return;
    }
    close_field();
    say(-1, "");
    if (!net_start_from_scene(options, error)) {
        refuse(error);
        return;
    }
    // a host's scene takes no step until the game is over: its end is noticed then
    state.was_under_way = true;
    play_effect(se.enter);
}

// ---- the fields

static bool valid_port(const std::string& text) {
    if (text.empty() || text.size() > 5 || text.find_first_not_of("0123456789") != std::string::npos) return false;
    return atoi(text.c_str()) <= 65535;
}

static void confirm_field() {
    std::string& text = field_text();
    std::string error, code;
    switch (state.field) {
    case FIELD_PORT:
        if (!valid_port(text)) return refuse("'" + text + "' is not a port: 1 to 65535, or 0 for any free one");
        play_effect(se.enter);
        return open_field(FIELD_CODE);
    case FIELD_ADDRESS: {
        // a game code holds its own code: the game is found through the coordinator at once
        NetOptions target;
        if (!parse_join_target(text, target, error)) return refuse(error);
        if (!target.locator.empty()) return start_online_game();
        play_effect(se.enter);
        return open_field(FIELD_CODE);
    }
    case FIELD_CODE:
        if (!parse_join_code(text, code)) return refuse("'" + text + "' is not a join code: 4 to 16 letters and digits");
        text = code;
        return start_online_game();
    case FIELD_NAME:
        if (text.find_first_not_of(' ') == std::string::npos) return refuse("a name needs a letter or a digit");
        text = clean_player_name(text);
        play_effect(se.enter);
        return close_field();
    }
}

// Whatever is typed goes in, up to the field's length in letters (a name's
// letters beyond ASCII are folded when it is sent); whether it makes a port,
// an address or a code is said on Enter. Control characters and bytes that
// are no letter are left out.
static void type_into_field(const std::string& typed) {
    std::string& text = field_text();
    for (size_t at = 0; at < typed.size();) {
        size_t length = utf8_character_at(typed, at);
        if (length == 0) {
            at++;
            continue;
        }
        if (state.selected) text.clear();
        state.selected = false;
        if ((size_t)utf8_characters(text) < FIELD_LONGEST[state.field]) text += typed.substr(at, length);
        at += length;
    }
}

static bool enter_pressed() {
    // Alt+Enter belongs to the window (full screen)
    bool alt = key_state[KEY_LALT] || key_state[KEY_RALT];
    return !alt && (key_pressed(KEY_ENTER) || key_pressed(KEY_PAD_ENTER));
}

static void read_field_keys() {
    type_into_field(read_text_input());
    int held = key_hold[KEY_BACKSPACE];
    if (held == 1 || (held > REPEAT_AFTER && held % REPEAT_EVERY == 0)) {
        std::string& text = field_text();
        if (state.selected) text.clear();
        else utf8_drop_last(text);
        state.selected = false;
    }
    if (enter_pressed()) confirm_field();
    else if (key_pressed(KEY_ESC)) {
        close_field();
        play_effect(se.select);
    }
}

// ---- the list of games on this network

static std::string game_address(const LanGame& game) {
    in_addr ip{};
    ip.s_addr = game.ip;
    char text[INET_ADDRSTRLEN] = "?";
    inet_ntop(AF_INET, &ip, text, sizeof text);
    return std::string(text) + ":" + std::to_string(game.answer.port);
}

static void open_list() {
    std::vector<uint32_t> addresses = lan_query_networks ? lan_broadcast_addresses() : lan_query_addresses;
    state.mode = MODE_LIST;
    state.list_index = 0;
    state.list_looking = !addresses.empty();
    std::string error;
    if (state.list_looking && !lan_search_start(addresses, error)) {
        state.mode = MODE_MENU;
        return refuse(error);
    }
    say(-1, "");
    play_effect(se.enter);
}

static void close_list() {
    lan_search_stop();
    state.mode = MODE_MENU;
}

static void read_list_keys() {
    lan_search_poll();
    const std::vector<LanGame>& games = lan_games();
    int count = (int)games.size() < LIST_ROWS ? (int)games.size() : LIST_ROWS;
    if (state.list_index >= count) state.list_index = count > 0 ? count - 1 : 0;
    if (count > 0 && key_pressed(KEY_UP)) state.list_index = menu_previous(state.list_index, count);
    if (count > 0 && key_pressed(KEY_DOWN)) state.list_index = menu_next(state.list_index, count);
    if (count > 0 && (key_pressed(KEY_Z) || key_pressed(KEY_C))) {
        state.address = game_address(games[state.list_index]);
        state.role = key_pressed(KEY_Z) ? NET_GUEST : NET_WATCHER;
        close_list();
        play_effect(se.enter);
        return open_field(FIELD_CODE);
    }
    if (key_pressed(KEY_X) || key_pressed(KEY_ESC)) {
        close_list();
        play_effect(se.select);
    }
}

// ---- the menu

static void choose_entry() {
    if (menu_index == BACK_ENTRY) {
        fading_out = 1;
        play_effect(se.enter);
        return;
    }
    // a setting, not the network: it may change in any run
    if (menu_index == ROUTER_ENTRY) {
        say(-1, toggle_port_mapping_setting() ? "" : "--no-port-mapping keeps the port closed in this run");
        play_effect(port_mapping_option_off ? se.select : se.enter);
        return;
    }
    // a recorded or replayed run must play back as it was: no network in it
    if (run_is_recorded_or_replayed()) {
        say(WORD_CLOSED_WHILE_RECORDED, "");
        play_effect(se.select);
        return;
    }
    say(-1, "");
    switch (menu_index) {
    case HOST_ENTRY: state.role = NET_HOST; break;
    case JOIN_ENTRY: state.role = NET_GUEST; break;
    case WATCH_ENTRY: state.role = NET_WATCHER; break;
    case FIND_ENTRY: return open_list();
    case NAME_ENTRY: state.role = NET_OFFLINE; break;
    }
    play_effect(se.enter);
    open_field(menu_index == HOST_ENTRY ? FIELD_PORT : menu_index == NAME_ENTRY ? FIELD_NAME : FIELD_ADDRESS);
}

static void read_menu_keys() {
    read_cursor_keys(ENTRY_COUNT, BACK_ENTRY);
    if (key_pressed(KEY_Z)) choose_entry();
    else if (key_pressed(KEY_ESC)) {
        menu_index = BACK_ENTRY;
        choose_entry();
    }
}

// ---- drawing

static int entry_y(int entry) { return 84 + 30 * entry; }

static void draw_word(int word, int x, int y) { draw_picture(x, y, online_menu_picture(word), 1); }

static void draw_menu() {
    set_draw_blend(BLEND_ALPHA, 255);
    // the entry stays lit while its fields are open
    if (fade == 255 && state.mode != MODE_LIST && !net_under_way())
        draw_word(ENTRY_WORDS[menu_index], 40, entry_y(menu_index));
    set_draw_blend(BLEND_ALPHA, fade / 2);
    for (int entry = 0; entry < ENTRY_COUNT; entry++) draw_word(ENTRY_WORDS[entry], 40, entry_y(entry));
    set_draw_blend(BLEND_ALPHA, 255);
    draw_text(200, entry_y(NAME_ENTRY) + 6, state.name.c_str(), false);
    const char* router = scene_net_options.port_mapping ? "opened while hosting"
                         : port_mapping_option_off     ? "left closed (--no-port-mapping)"
                                                       : "left closed";
    draw_text(200, entry_y(ROUTER_ENTRY) + 6, router, false);
}

static void draw_field() {
    draw_word(FIELD_PROMPT[state.field], 40, 300);
    std::string text = field_text();
    // a long address shows its end, where the typing is (addresses are ASCII)
    if ((int)text.size() > LINE_CHARS - 2) text = text.substr(text.size() - (LINE_CHARS - 2));
    // the field's room, as a faint line under it
    size_t room = FIELD_LONGEST[state.field] < (size_t)LINE_CHARS - 2 ? FIELD_LONGEST[state.field] : LINE_CHARS - 2;
    set_draw_blend(BLEND_ALPHA, 80);
    draw_text(50, 338, std::string(room + 1, '_').c_str(), false);
    set_draw_blend(BLEND_ALPHA, state.selected ? 150 : 255);
    draw_text(50, 334, text.c_str(), false);
    set_draw_blend(BLEND_ALPHA, 255);
    if (scene_timer / 20 % 2 == 0) draw_text(50 + GLYPH_W * utf8_characters(text), 336, "_", false);
    draw_word(WORD_FIELD_KEYS, 40, 362);
}

static void draw_list() {
    set_draw_blend(BLEND_ALPHA, 255);
    const std::vector<LanGame>& games = lan_games();
    if (!state.list_looking) return draw_word(WORD_NOT_LOOKING, 40, 90);
    if (games.empty()) return draw_word(scene_timer / 60 % 2 ? WORD_LOOKING : WORD_NONE_FOUND, 40, 90);
    draw_word(WORD_COLUMN_HOST, 40, 84);
    draw_word(WORD_COLUMN_ADDRESS, 230, 84);
    draw_word(WORD_COLUMN_SEATS, 430, 84);
    draw_word(WORD_COLUMN_VERSION, 520, 84);
    for (int row = 0; row < (int)games.size() && row < LIST_ROWS; row++) {
        const LanGame& game = games[row];
        bool other_version = strcmp(game.answer.version, VELMORA_VERSION) != 0;
        set_draw_blend(BLEND_ALPHA, row == state.list_index ? 255 : other_version ? 90 : 150);
        int y = 120 + 24 * row;
        draw_text(40, y, row == state.list_index ? ">" : " ", false);
        draw_text(54, y, game.answer.name, false);
        draw_text(230, y, game_address(game).c_str(), false);
        draw_text(450, y, std::to_string(game.answer.seats_free).c_str(), false);
        draw_text(520, y, game.answer.version, false);
    }
    set_draw_blend(BLEND_ALPHA, 255);
    draw_word(WORD_LIST_KEYS, 40, 330);
}

static void draw_joining() {
    set_draw_blend(BLEND_ALPHA, 255);
    // the phrase ends at its cell's right edge, the address follows it
    draw_picture(0, 300, online_phrase_picture(PHRASE_JOINING), 1);
    draw_text(PHRASE_W + 6, 300, net_view().address, false);
    draw_word(WORD_GIVE_UP, 40, 330);
}

// What was refused or why the last game ended, at the foot of the screen.
static void draw_reason() {
    set_draw_blend(BLEND_ALPHA, 255);
    int y = 400;
    // the line says it all when there is one; the phrase says it otherwise
    if (state.phrase >= 0 && state.line.empty()) {
        draw_picture(40, y, online_phrase_picture(state.phrase), 1);
        y += 22;
    }
    if (state.word >= 0) {
        draw_word(state.word, 40, y - 4);
        y += 26;
    }
    for (const std::string& text : wrap_text(state.line, LINE_CHARS)) {
        if (y > 460) break;
        draw_text(40, y, text.c_str(), false);
        y += 20;
    }
}

// ---- the step

// Back from an online game (or a try to join one): its reason, once.
static void notice_return() {
    bool under_way = net_under_way();
    if (state.was_under_way && !under_way) {
        NetEnd end = net_take_end();
        state.phrase = end.phrase;
        state.word = -1;
        state.line = end.line;
        if (end.shared) state.restart_music = true;
        close_field();
    }
    state.was_under_way = under_way;
}

static void leave_scene() {
    close_field();
    if (state.mode == MODE_LIST) close_list();
    say(-1, "");
    scene = SCENE_TITLE;
}

void online_scene_step() {
    load_online_sheets();
    if (!state.name_known) {
        state.name = login_name();
        state.name_known = true;
    }
    notice_return();
    if (menu_fade_in() && state.restart_music) {
        start_music(0);
        state.restart_music = false;
    }
    if (fade_out_step(0)) {
        leave_scene();
        finish_fade_out(0);
    }

    set_draw_blend(BLEND_NONE, 0);
    set_draw_bright(fade, fade, fade);
    draw_picture(0, 0, pic.flame3, 0);
    set_draw_blend(BLEND_ALPHA, 255);
    draw_word(WORD_HEADING, 30, 28);

    if (fade == 255 && !fading_out) {
        if (net_under_way()) {
            if (key_pressed(KEY_ESC)) net_give_up();
        } else if (state.mode == MODE_FIELD) {
            read_field_keys();
        } else if (state.mode == MODE_LIST) {
            read_list_keys();
        } else {
            read_menu_keys();
        }
    }

    if (state.mode == MODE_LIST && !net_under_way()) draw_list();
    else draw_menu();
    if (net_under_way()) draw_joining();
    else if (state.mode == MODE_FIELD) draw_field();
    draw_reason();
}

OnlineSceneView online_scene_view() {
    OnlineSceneView view;
    view.mode = net_under_way() ? "joining" : state.mode == MODE_FIELD ? "field" : state.mode == MODE_LIST ? "list" : "menu";
    view.field = FIELD_NAMES[state.mode == MODE_FIELD ? state.field : FIELD_NONE];
    view.text = state.mode == MODE_FIELD ? field_text() : "";
    view.phrase = state.phrase;
    view.word = state.word;
    view.line = state.line;
    view.looking = state.mode == MODE_LIST && state.list_looking;
    view.port_mapping = scene_net_options.port_mapping;
    if (state.mode == MODE_LIST)
        for (const LanGame& game : lan_games())
            view.games.push_back(std::string(game.answer.name) + " " + game_address(game) + " " +
                                 std::to_string(game.answer.seats_free) + " " + game.answer.version);
    return view;
}
