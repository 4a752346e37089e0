// SPDX-License-Identifier: GPL-3.0-or-later
// Drawing of the match screen around the phases and the effect passes.
#pragma once

// Under the fade's brightness: the stage picture, the turning background of a
// seat choosing a skill, the border and the board with its ring.
void draw_board_layers();

// At full brightness: the screen frame, the status panels with the story
// score, and the win and lose portraits of the result.
// `frame_follows_fade`: in free battle the screen frame fades with the screen
// (the fade-out, and the frame on which the match is left).
void draw_status_layers(bool frame_follows_fade);
