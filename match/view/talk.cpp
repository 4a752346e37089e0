// SPDX-License-Identifier: GPL-3.0-or-later
// The story talk over the board: the player's character on the left, the
// chapter's keeper on the right, a window below them and one or two lines a
// page. talk_step 0..99 runs the talk before a match (fade-in, pages,
// fade-out), 100..199 the talk after a won chapter, in the same three parts.
#include "match/view/talk.h"
#include "match/rules/match_model.h"
#include "match/view/effects.h"
#include "shell/assets.h"
#include "shell/fade.h"
#include "shell/input.h"
#include "shell/shell_state.h"
#include "platform/platform.h"

constexpr int FADE_IN_END = 30, PAGES_END = 70, TALK_END = 100;
constexpr int LEFT = 0, RIGHT = 1;
constexpr int LAST_CHAPTER = 6;

struct Tint { int r, g, b; };
constexpr Tint LEFT_TINT = {255, 128, 128};
constexpr Tint NO_TINT = {255, 255, 255};

// One talk: its script, who speaks first and the tint of the keeper's lines.
struct Talk {
    TalkScript script;
    int first_speaker;
    Tint keeper_tint;
};

// A chapter's talk before and after its match; the keeper's name plate
// comes in when talk_step reaches `name_plate_step` (30: the end of the
// fade-in; later: the press onto the line that names them).
struct ChapterTalk {
    Talk before, after;
    int name_plate_step;
};

// Chapter 0 has no match; chapter 6 has no talk after it, the ending follows.
constexpr ChapterTalk CHAPTER_TALKS[LAST_CHAPTER + 1] = {
    {},
    {{{0, 6, {1, {5}}, {}, {}}, RIGHT, {255, 192, 128}},
     {{7, 8, {}, {}, {}}, LEFT, NO_TINT}, 30},
    {{{8, 15, {1, {12}}, {1, {13}}, {}}, RIGHT, {128, 255, 128}},
     {{15, 16, {1, {15}}, {}, {}}, LEFT, NO_TINT}, 32},
    {{{17, 24, {2, {21, 23}}, {1, {22}}, {}}, LEFT, {128, 255, 255}},
     {{25, 27, {}, {}, {1, {{26, LEFT}}}}, LEFT, NO_TINT}, 31},
    {{{27, 52, {7, {32, 34, 37, 39, 41, 44, 48}}, {7, {33, 35, 38, 40, 42, 45, 49}},
       {3, {{31, LEFT}, {37, RIGHT}, {42, RIGHT}}}}, RIGHT, {255, 128, 255}},
     {{52, 59, {1, {55}}, {1, {56}}, {1, {{58, LEFT}}}}, LEFT, {255, 128, 255}}, 32},
    {{{59, 77, {6, {59, 63, 65, 68, 70, 73}}, {6, {60, 64, 66, 69, 71, 74}},
       {3, {{73, LEFT}, {66, RIGHT}, {76, RIGHT}}}}, RIGHT, {255, 255, 128}},
     {{77, 81, {}, {}, {}}, RIGHT, {255, 255, 128}}, 30},
    {{{81, 119, {14, {83, 85, 88, 92, 94, 98, 100, 102, 105, 107, 109, 112, 114, 118}},
       {13, {84, 86, 89, 93, 95, 99, 101, 103, 106, 108, 110, 113, 115}},
       {4, {{84, LEFT}, {102, LEFT}, {103, LEFT}, {110, RIGHT}}}}, LEFT, {128, 128, 255}},
     {}, 31},
};

// The last page of the last chapter: Ilse's line over the Eclipse's answer.
constexpr int LAST_PAGE_LINE = 118;

int talk_lines[2] = {-1, -1};

static bool listed(const TalkLineSet& set, int line) {
    for (int i = 0; i < set.count; i++)
        if (set.lines[i] == line) return true;
    return false;
}

static int forced_speaker(const TalkScript& script, int line) {
    for (int i = 0; i < script.forced.count; i++)
        if (script.forced.list[i].line == line) return script.forced.list[i].side;
    return -1;
}

TalkPage talk_script_page(const TalkScript& script, int index) {
    TalkPage page;
    // the second line belongs to the index the frame starts on, so a press that
    // lands on a skipped index shows the following line alone for one frame
    page.second_line = listed(script.second_lines, index) ? index + 1 : -1;
    page.speaker = forced_speaker(script, index);
    if (listed(script.skipped, index)) {
        index += 1;
        int forced = forced_speaker(script, index);
        if (forced >= 0) page.speaker = forced;
    }
    page.index = index;
    page.ended = index >= script.end;
    page.first_line = page.ended ? -1 : index;
    if (page.ended) page.second_line = -1;
    return page;
}

const TalkScript& pre_match_script(int chapter) { return CHAPTER_TALKS[chapter].before.script; }
const TalkScript& after_match_script(int chapter) { return CHAPTER_TALKS[chapter].after.script; }

static int line_picture(int line) { return line >= 0 && line < 120 ? pic.talk[line] : -1; }
static int keeper_picture() { return pic.chars_stand[story_chapter]; }

static void draw_speakers(int alpha) {
    set_draw_blend(BLEND_ALPHA, alpha);
    draw_picture_rotated(170, 240, 150, 250, 1.0, 0, pic.chars_stand[0], 1, 0);
    draw_picture_rotated(470, 240, 150, 250, 1.0, 0, keeper_picture(), 1, 1);
}

static void draw_speaker_again() {
    set_draw_blend(BLEND_ALPHA, 255);
    if (talk_speaker == LEFT)
        draw_picture_rotated(170, 240, 150, 250, 1.0, 0, pic.chars_stand[0], 1, 0);
    else
        draw_picture_rotated(470, 240, 150, 250, 1.0, 0, keeper_picture(), 1, 1);
}

static void draw_window(int strength) {
    set_draw_blend(BLEND_MULTIPLY, strength);
    draw_picture_rotated(320, 390, 200, 50, 1.0, 0, pic.window, 0, 0);
}

static void draw_line(int line, int y) {
    if (line >= 0) draw_picture_rotated(320, y, 200, 15, 1.0, 0, line_picture(line), 1, 0);
}

// The pictures and the window during a fade: `step` of 30 frames shown.
static void draw_fading(int step) {
    draw_speakers((int)(step / 30.0 * 128));
    draw_window((int)(step / 30.0 * 255));
}

static void spawn_name_plate() {
    int i = spawn_effect(360, 290, 0, 0, pic.name[story_chapter - 1], EFFECT_NAME_PLATE, 0, 0, 0, 0);
    if (i >= 0) effects[i].alpha = 0;
}

// Ilse's last line over the Eclipse's answer, both lit at once.
static void draw_last_page() {
    const Tint& keeper = CHAPTER_TALKS[LAST_CHAPTER].before.keeper_tint;
    set_draw_bright(255, 255, 255);
    draw_speakers(255);
    draw_window(255);
    set_draw_blend(BLEND_ADD, 255);
    set_draw_bright(keeper.r, keeper.g, keeper.b);
    draw_line(LAST_PAGE_LINE + 1, 410);
    set_draw_bright(LEFT_TINT.r, LEFT_TINT.g, LEFT_TINT.b);
    draw_line(LAST_PAGE_LINE, 370);
}

// One frame of pages; `base` is 0 before the match and 100 after it.
static void pages_frame(const Talk& talk, int base) {
    const TalkScript& script = talk.script;
    if (key_pressed(KEY_Z) || key_pressed(KEY_X)) {
        talk_step += 1;
        play_effect(se.talk);
        talk_speaker = 1 - talk_speaker;
        if (base == 0 && talk_step == CHAPTER_TALKS[story_chapter].name_plate_step) spawn_name_plate();
    }
    TalkPage page{};
    if (ctrl_held()) {
        talk_step = base + PAGES_END;
        page.ended = true;
    } else {
        page = talk_script_page(script, script.first + talk_step - base - FADE_IN_END);
        if (page.speaker >= 0) talk_speaker = page.speaker;
        talk_step = page.ended ? base + PAGES_END : base + FADE_IN_END + page.index - script.first;
    }

    draw_speakers(128);
    draw_speaker_again();
    draw_window(255);
    set_draw_blend(BLEND_ADD, 255);
    const Tint& tint = talk_speaker == LEFT ? LEFT_TINT : talk.keeper_tint;
    set_draw_bright(tint.r, tint.g, tint.b);
    if (!page.ended) {
        talk_lines[0] = page.first_line;
        talk_lines[1] = page.second_line;
        if (base == 0 && story_chapter == LAST_CHAPTER && page.first_line == LAST_PAGE_LINE) {
            draw_last_page();
        } else {
            draw_line(page.first_line, 370);
            draw_line(page.second_line, 410);
        }
    }
    set_draw_bright(255, 255, 255);
}

void pre_match_talk_step() {
    talk_lines[0] = talk_lines[1] = -1;
    if (story_chapter < 1 || story_chapter > LAST_CHAPTER) {
        talk_step = TALK_END;
        return;
    }
    if (talk_step < FADE_IN_END) {
        talk_step += 1;
        talk_speaker = CHAPTER_TALKS[story_chapter].before.first_speaker;
        draw_fading(talk_step);
        if (talk_step == CHAPTER_TALKS[story_chapter].name_plate_step) spawn_name_plate();
    } else if (talk_step < PAGES_END) {
        pages_frame(CHAPTER_TALKS[story_chapter].before, 0);
    } else {
        talk_step += 1;
        draw_fading(TALK_END - talk_step);
        // the countdown starts on the frame after the talk
        scene_timer = 0;
    }
}

void after_match_talk_step() {
    talk_lines[0] = talk_lines[1] = -1;
    if (story_chapter < 1 || story_chapter >= LAST_CHAPTER) {
        talk_step = 2 * TALK_END;
        return;
    }
    int t = talk_step - TALK_END;
    if (t < FADE_IN_END) {
        talk_step += 1;
        talk_speaker = CHAPTER_TALKS[story_chapter].after.first_speaker;
        draw_fading(t + 1);
    } else if (t < PAGES_END) {
        pages_frame(CHAPTER_TALKS[story_chapter].after, TALK_END);
    } else {
        talk_step += 1;
        draw_fading(TALK_END - (t + 1));
    }
}
