// Computer seats press nothing yet: their turns end at time-up with the random pick.
#include "match/rules/computer.h"
void computer_turn_frame() {}
