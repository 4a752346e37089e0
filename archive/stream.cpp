// placeholder until the archive reader lands: loose files only
#include "archive/stream.h"
#include <cstdio>
#include <string>
static FILE* open_files[512];
void archive_set_extension(const char*) {}
void archive_set_enabled(int) {}
void archive_set_key(const char*) {}
int stream_open(const char* path) {
    std::string p(path);
    for (char& c : p) if (c == '\\') c = '/';
    for (int i = 0; i < 512; i++) if (!open_files[i]) {
        open_files[i] = fopen(p.c_str(), "rb");
        return open_files[i] ? i : -1;
    }
    return -1;
}
size_t stream_read(int h, void* b, size_t n) { return fread(b, 1, n, open_files[h]); }
int stream_seek(int h, long long o, int origin) { return fseek(open_files[h], (long)o, origin); }
long long stream_tell(int h) { return ftell(open_files[h]); }
int stream_at_end(int h) { return feof(open_files[h]); }
void stream_close(int h) { fclose(open_files[h]); open_files[h] = nullptr; }
bool stream_read_file(const char* path, std::vector<uint8_t>& bytes) {
    int h = stream_open(path);
    if (h < 0) return false;
    bytes.clear();
    uint8_t buf[65536];
    size_t n;
    while ((n = stream_read(h, buf, sizeof buf)) > 0) bytes.insert(bytes.end(), buf, buf + n);
    stream_close(h);
    return true;
}
