// SPDX-License-Identifier: GPL-3.0-or-later
// The code of the three stb libraries the stb decoder set uses, built once.
// Only what the game needs: PNG in and out from memory, Ogg Vorbis from
// memory as floats. Their asserts stay off whatever the build type: a broken
// file is refused by their error paths, never by ending the game.
#ifndef NDEBUG
#define NDEBUG
#endif

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_NO_STDIO
#define STBI_NO_LINEAR
#define STBI_NO_HDR
#define STBI_MAX_DIMENSIONS 8192
#include <stb_image.h>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_WRITE_NO_STDIO
#include <stb_image_write.h>

#define STB_VORBIS_NO_PUSHDATA_API
#define STB_VORBIS_NO_STDIO
#define STB_VORBIS_NO_INTEGER_CONVERSION
#include <stb_vorbis.h>
