// A computer seat's turn. It presses nothing yet: its placement and its
// skills' targets fall to the random pick when the clock runs out.
#include "match/rules/computer.h"

void computer_turn_frame() {}
