// A computer seat's turn: called every phase-2 frame of a seat with is_cpu 1,
// for placement turns and for the cell choice of skills 0, 1, 4 and 5.
#pragma once

void computer_turn_frame();
