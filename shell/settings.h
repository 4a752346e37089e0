// SPDX-License-Identifier: GPL-3.0-or-later
// config.dat: window mode and the two volumes, three little-endian ints.
#pragma once

void read_settings();    // missing file: 0, 40, 60
void store_settings();   // replaces config.dat whole; an unwritable folder is not an error
