// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/input.h"
#include "shell/assists.h"
#include "shell/online_rules.h"
#include "platform/platform.h"

bool old_key_rule = false;

void update_key_hold() {
    for (int k = 0; k < 256; k++) {
        if (key_state[k] != 0)
            key_hold[k]++;
        else
            key_hold[k] = 0;
    }
}

void fold_player_keys(unsigned char* keys, KeyFold& fold) {
    bool alt = keys[KEY_LALT] || keys[KEY_RALT];
    bool enter = keys[KEY_ENTER] || keys[KEY_PAD_ENTER];
    // a field being typed into takes Enter (to confirm) and Space (a letter)
    // as they are
    if (text_input_started()) enter = false, keys[KEY_SPACE] = 0;
    if (!enter) fold.enter_with_alt = false;
    else if (alt) fold.enter_with_alt = true;
    if (enter && !fold.enter_with_alt) keys[KEY_Z] = 1;
    if (keys[KEY_SPACE] && !alt) keys[KEY_Z] = 1;
    // nothing of the game reads Enter or Space themselves, but for a field
    if (!text_input_started()) keys[KEY_ENTER] = keys[KEY_PAD_ENTER] = 0;
    keys[KEY_SPACE] = 0;

    bool tab = keys[KEY_TAB] != 0;
    if (tab && !fold.tab_down) toggle_assists();
    fold.tab_down = tab;
    keys[KEY_TAB] = 0;
}

static KeyFold keyboard_fold;

int read_player_keys(unsigned char* keys) {
    if (read_key_states(keys) == -1) return -1;
    fold_player_keys(keys, keyboard_fold);
    return 0;
}

bool esc_means_back() {
    if (old_key_rule || !key_pressed(KEY_ESC)) return false;
    // online, an Esc from a machine that is not choosing only pauses matches
    return !online_game() || esc_from_controlling_machine();
}

bool back_pressed() { return key_pressed(KEY_X) || esc_means_back(); }
