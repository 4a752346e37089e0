// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/libpng_vorbis/libpng_vorbis.h"

const DecoderSet system_decoders = {
    "libpng and vorbisfile", libpng_decode, libpng_encode,
    vorbisfile_open, vorbisfile_read, vorbisfile_seek, vorbisfile_close,
};
