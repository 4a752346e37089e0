#include "platform/safe_file.h"
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

// While a replay runs the data files live here: reads come from the recorded
// contents and writes stay in memory, so a replay never touches the player's files.
struct FileInMemory {
    std::string name;
    std::string bytes;
    bool present;
};
static bool files_in_memory = false;
static FileInMemory memory_files[4];
static int memory_file_count = 0;

static FileInMemory* memory_file(const char* name) {
    for (int i = 0; i < memory_file_count; i++)
        if (memory_files[i].name == name) return &memory_files[i];
    if (memory_file_count == (int)(sizeof memory_files / sizeof memory_files[0])) return nullptr;
    memory_files[memory_file_count] = FileInMemory{name, "", false};
    return &memory_files[memory_file_count++];
}

void keep_data_files_in_memory() {
    files_in_memory = true;
    memory_file_count = 0;
}

void set_file_in_memory(const char* name, const unsigned char* bytes, int size) {
    FileInMemory* f = memory_file(name);
    if (!f) return;
    f->present = size >= 0;
    f->bytes.assign((const char*)bytes, size > 0 ? (size_t)size : 0);
}

int read_small_file(const char* name, unsigned char* bytes, size_t size) {
    if (files_in_memory) {
        FileInMemory* f = memory_file(name);
        if (!f || !f->present) return -1;
        size_t got = f->bytes.size() < size ? f->bytes.size() : size;
        memcpy(bytes, f->bytes.data(), got);
        return (int)got;
    }
    FILE* f = fopen(name, "rb");
    if (!f) return -1;
    size_t got = fread(bytes, 1, size, f);
    fclose(f);
    return (int)got;
}

bool replace_file(const char* name, const unsigned char* bytes, size_t size) {
    if (files_in_memory) {
        set_file_in_memory(name, bytes, (int)size);
        return true;
    }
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
