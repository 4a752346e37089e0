// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/stb/stb.h"

const DecoderSet stb_decoders = {
    "stb_image and stb_vorbis", stb_decode_png, stb_encode_png,
    stb_open_sound, stb_read_sound, stb_seek_sound, stb_close_sound,
};
