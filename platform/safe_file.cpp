#include "platform/safe_file.h"
#include <cstdio>
#include <string>
#include <unistd.h>

int read_small_file(const char* name, unsigned char* bytes, size_t size) {
    FILE* f = fopen(name, "rb");
    if (!f) return -1;
    size_t got = fread(bytes, 1, size, f);
    fclose(f);
    return (int)got;
}

bool replace_file(const char* name, const unsigned char* bytes, size_t size) {
    std::string temporary = std::string(name) + ".tmp";
    FILE* f = fopen(temporary.c_str(), "wb");
    if (!f) return false;
    bool ok = fwrite(bytes, 1, size, f) == size;
    ok = fflush(f) == 0 && ok;
    ok = fsync(fileno(f)) == 0 && ok;
    ok = fclose(f) == 0 && ok;
    if (ok) ok = rename(temporary.c_str(), name) == 0;
    if (!ok) remove(temporary.c_str());
    return ok;
}
