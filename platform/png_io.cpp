// placeholder until the PNG reader lands
#include "platform/png_decode.h"
bool decode_png(const uint8_t*, size_t, std::vector<uint32_t>&, int&, int&) { return false; }
bool write_png(const char*, const uint32_t*, int, int) { return false; }
