// SPDX-License-Identifier: GPL-3.0-or-later
// The story's picture pages: the opening before chapter 1, the losing ending
// after a lost chapter and the ending after the sixth win. Z or X turns a
// page, Ctrl skips the rest; music 4 plays under every set of pages.
#include "menus/story.h"
#include "menus/menu_screen.h"
#include "menus/save_file.h"
#include "match/rules/match_model.h"
#include "shell/assets.h"
#include "shell/fade.h"
#include "shell/input.h"
#include "shell/scenes.h"
#include "shell/shell_state.h"
#include "platform/platform.h"
#include <iterator>

constexpr int STORY_MUSIC = 4;
constexpr int ENDING_CHAPTER = 7;

constexpr StoryPage OPENING_PAGES[] = {
    {STORY_OP1, 0, 6},   {STORY_OP1, 7, 14},  {STORY_OP2, 15, 23}, {STORY_OP2, 24, 32}, {STORY_OP3, 33, 36},
    {STORY_OP4, 37, 45}, {STORY_OP2, 46, 53}, {STORY_OP2, 54, 63}, {STORY_OP5, 64, 71}, {STORY_NO_PICTURE, 72, 75},
};
constexpr StoryPage LOSING_PAGES[] = {
    {STORY_OP2, 0, 4}, {STORY_BADED, 5, 12}, {STORY_BADED, 13, 19},
};
// the last page repeats the four lines of the one before and goes on; line 39 never shows
constexpr StoryPage ENDING_PAGES[] = {
    {STORY_ED1, 0, 2},   {STORY_ED2, 3, 9},   {STORY_ED2, 10, 13}, {STORY_ED2, 14, 21},
    {STORY_ED1, 22, 27}, {STORY_ED3, 28, 31}, {STORY_ED3, 28, 38},
};

struct PageSet {
    const StoryPage* pages;
    int count;
    StoryPicture picture_after;   // once the last page is turned
};
constexpr PageSet OPENING = {OPENING_PAGES, (int)std::size(OPENING_PAGES), STORY_NO_PICTURE};
constexpr PageSet LOSING_ENDING = {LOSING_PAGES, (int)std::size(LOSING_PAGES), STORY_BADED};
constexpr PageSet ENDING = {ENDING_PAGES, (int)std::size(ENDING_PAGES), STORY_ED3};

static const PageSet& story_page_set(int chapter) {
    if (chapter == 0) return OPENING;
    return chapter >= ENDING_CHAPTER ? ENDING : LOSING_ENDING;
}

int story_page_count(int chapter) { return story_page_set(chapter).count; }

StoryPage story_page(int chapter, int page) {
    const PageSet& set = story_page_set(chapter);
    if (page < 0 || page >= set.count) return {set.picture_after, 0, -1};
    return set.pages[page];
}

static int picture_handle(StoryPicture picture) {
    switch (picture) {
    case STORY_OP1: return pic.op1;
    case STORY_OP2: return pic.op2;
    case STORY_OP3: return pic.op3;
    case STORY_OP4: return pic.op4;
    case STORY_OP5: return pic.op5;
    case STORY_BADED: return pic.baded;
    case STORY_ED1: return pic.ed1;
    case STORY_ED2: return pic.ed2;
    case STORY_ED3: return pic.ed3;
    default: return -1;
    }
}

// The first line's top: its letters stand as far inside the frame's window
// (from y 40) as the sheets keep them inside its sides.
constexpr int STORY_LINES_TOP = 54;

static int line_handle(int chapter, int line) {
    if (chapter == 0) return line >= 0 && line < 76 ? pic.op[line] : -1;
    if (chapter >= ENDING_CHAPTER) return line >= 0 && line < 40 ? pic.ed[line] : -1;
    return line >= 0 && line < 20 ? pic.bad[line] : -1;
}

// The opening leads into chapter 1: the run starts and the centre is set.
static void start_first_chapter() {
    scene = SCENE_MATCH;
    story_chapter = 1;
    run_start();
    for (auto& column : board)
        for (int& cell : column) cell = EMPTY_CELL;
    set_two_seat_centre();
}

static void hand_over() {
    if (story_chapter == 0) {
        start_first_chapter();
    } else if (story_chapter >= ENDING_CHAPTER) {
        story_chapter = 0;
        scene = SCENE_STAFF_ROLL;
    } else {
        // a lost chapter: the progress stays as the match left it
        story_chapter = 0;
        scene = SCENE_TITLE;
    }
}

static void read_page_keys() {
    // Z and X in the same frame turn one page
    if (key_pressed(KEY_Z) || key_pressed(KEY_X)) {
        talk_step += 1;
        play_effect(se.talk);
    }
    if (ctrl_held() || talk_step >= story_page_count(story_chapter)) fading_out = 1;
}

static void draw_page() {
    StoryPage page = story_page(story_chapter, talk_step);
    set_draw_bright(fade, fade, fade);
    set_draw_blend(BLEND_ALPHA, 128);
    int picture = picture_handle(page.picture);
    if (picture >= 0) draw_picture_rotated(320, 240, 200, 200, 1.0, 0.0, picture, 0, 0);
    set_draw_blend(BLEND_ADD, 255);
    for (int line = page.first_line; line <= page.last_line; line++)
        draw_picture(120, STORY_LINES_TOP + 30 * (line - page.first_line), line_handle(story_chapter, line), 1);
    set_draw_blend(BLEND_NONE, 0);
    draw_picture(0, 0, pic.flame, 1);
    // the frame stays bright where a match shows it on the other side of the fade:
    // the endings fading in after a match, the opening fading out into one
    bool bright_frame = fading_out ? story_chapter == 0 : story_chapter > 0;
    if (bright_frame) {
        set_draw_bright(255, 255, 255);
        draw_picture(0, 0, pic.flame, 1);
    }
}

void story_step() {
    if (menu_fade_in()) {
        story_mode = 1;
        start_music(STORY_MUSIC);
    }
    if (fade_out_step(STORY_MUSIC)) {
        scene_timer = 0;
        talk_step = 0;
        hand_over();
        finish_fade_out(STORY_MUSIC);
    }
    if (fade == 255) read_page_keys();
    draw_page();
}
