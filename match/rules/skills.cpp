// The skills' scripts, one row per skill: a start on frame 60 of the skill
// turn and a rule for every later frame. Rows without a script yet leave the
// turn to run until time-up.
#include "match/rules/skills.h"
#include "match/rules/match_model.h"

struct SkillScript {
    void (*start)();
    void (*frame)();
};

static void no_script() {}

// The bomb and the take-over may aim at any piece on the board.
static void mark_occupied_cells() {
    for (int col = 0; col < BOARD_SIZE; col++)
        for (int row = 0; row < BOARD_SIZE; row++) move_marks[col][row] = board[col][row] >= 0 ? 1 : 0;
    seats[current_seat].can_move = 1;
}

static constexpr SkillScript SKILL_SCRIPTS[SKILL_COUNT] = {
    {mark_occupied_cells, no_script},   // 0 destroy the piece on a chosen cell
    {mark_occupied_cells, no_script},   // 1 take over the piece on a chosen cell
    {no_script, no_script},             // 2 one stone on a random empty cell
    {no_script, no_script},             // 3 rest: four charge gems
    {no_script, no_script},             // 4 the next seat loses its turn, then place
    {no_script, no_script},             // 5 as 4
    {no_script, no_script},             // 6 stones up a random column
    {no_script, no_script},             // 7 clear a random column
    {no_script, no_script},             // 8 stones on the four centre cells
    {no_script, no_script},             // 9 leaves, three random stones
    {no_script, no_script},             // 10 slide everything toward a random side
    {no_script, no_script},             // 11 a stone on top of every column's pile
    {no_script, no_script},             // 12 four extra moves
    {no_script, no_script},             // 13 fill every empty cell
    {no_script, no_script},             // 14 slide everything up
    {no_script, no_script},             // 15 slide everything down
    {no_script, no_script},             // 16 slide everything left, with shaking
    {no_script, no_script},             // 17 slide everything right
    {no_script, no_script},             // 18 stones on the four corners
    {no_script, no_script},             // 19 clear a ring of 20 cells
    {no_script, no_script},             // 20 31 stones on random cells
    {no_script, no_script},             // 21 exchange pieces with the side of colour 4
    {no_script, no_script},             // 22 ... of colour 7
    {no_script, no_script},             // 23 ... of colour 1
    {no_script, no_script},             // 24 ... of colour 3
    {no_script, no_script},             // 25 neutral stones around the centre
    {no_script, no_script},             // 26 remove pieces at random
    {no_script, no_script},             // 27 exchange the pieces of two random sides
    {no_script, no_script},             // 28 every piece to a random side
    {no_script, no_script},             // 29 clear the board, starting position, all charge 0
};

static bool is_skill(int skill) { return skill >= 0 && skill < SKILL_COUNT; }

void skill_start(int skill) {
    if (is_skill(skill)) SKILL_SCRIPTS[skill].start();
}

void skill_frame(int skill) {
    if (is_skill(skill)) SKILL_SCRIPTS[skill].frame();
}

bool skill_needs_cell(int skill) { return skill == 0 || skill == 1 || skill == 4 || skill == 5; }
