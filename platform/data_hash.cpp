// The hash two machines compare before playing together: the same pictures,
// sounds and music on both, byte for byte.
#include "platform/platform.h"
#include "platform/safe_file.h"
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <dirent.h>
#include <string>
#include <sys/stat.h>
#include <vector>

// 64-bit FNV-1a, fed piece by piece.
static void hash_bytes(uint64_t& h, const unsigned char* bytes, size_t size) {
    for (size_t i = 0; i < size; i++) {
        h ^= bytes[i];
        h *= 1099511628211ull;
    }
}

static bool hash_file(uint64_t& h, const std::string& path) {
    FILE* in = open_regular_file(path.c_str());
    if (!in) return false;
    unsigned char chunk[65536];
    size_t n;
    while ((n = fread(chunk, 1, sizeof chunk, in)) > 0) hash_bytes(h, chunk, n);
    bool ok = !ferror(in);
    fclose(in);
    return ok;
}

// Every regular file under `folder`, by its path inside, in name order.
static void list_files(const std::string& folder, const std::string& inside, std::vector<std::string>& files, int depth) {
    DIR* dir = opendir(folder.c_str());
    if (!dir || depth > 8) {
        if (dir) closedir(dir);
        return;
    }
    std::vector<std::string> names;
    while (dirent* entry = readdir(dir)) {
        std::string name = entry->d_name;
        if (name != "." && name != ".." && name[0] != '.') names.push_back(name);
    }
    closedir(dir);
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
        struct stat facts;
        std::string path = folder + "/" + name;
        if (stat(path.c_str(), &facts) != 0) continue;
        if (S_ISDIR(facts.st_mode)) list_files(path, inside + name + "/", files, depth + 1);
        else if (S_ISREG(facts.st_mode)) files.push_back(inside + name);
    }
}

bool hash_data_set(unsigned long long& result) {
    uint64_t h = 14695981039346656037ull;
    struct stat facts;
    if (stat("data.dat", &facts) == 0 && S_ISREG(facts.st_mode)) {
        if (!hash_file(h, "data.dat")) return false;
        result = h;
        return true;
    }
    std::vector<std::string> files;
    list_files("data", "", files, 0);
    if (files.empty()) return false;
    for (const std::string& file : files) {
        hash_bytes(h, (const unsigned char*)file.c_str(), file.size() + 1);
        if (!hash_file(h, "data/" + file)) return false;
    }
    result = h;
    return true;
}
