// SPDX-License-Identifier: GPL-3.0-or-later
#include "archive/archive_table.h"
#include "platform/file_system.h"
#include <cstring>
#include <set>
#include <string_view>

ArchiveSettings archive_settings;

namespace {

constexpr uint64_t UNKNOWN_POSITION = ~(uint64_t)0;
constexpr size_t READ_BUFFER_SIZE = 64 * 1024;   // the loaders read in small pieces

struct ArchiveRecord {
    bool in_use = false;
    std::string name;
    int references = 0;
    ArchiveHeader header{};
    std::vector<uint8_t> block;        // the header block, unscrambled
    ArchiveKey key{};
    FILE* file = nullptr;
    uint64_t file_size = 0;
    uint64_t file_position = UNKNOWN_POSITION;   // spares a seek when reads follow each other
    uint32_t current_directory = 0;
    DoubleByteRule name_rule = DOUBLE_BYTE_SHIFT_JIS;
    std::vector<char> read_buffer;
};

ArchiveRecord archives[MAX_ARCHIVES];

// The last successful search: paths under this folder use this archive.
struct SearchCache {
    bool valid = false;
    std::string folded_prefix;
    std::string archive_name;
    int index = -1;
} search_cache;

bool read_at(FILE* f, uint64_t offset, uint8_t* out, size_t count) {
    return fseeko(f, (off_t)offset, SEEK_SET) == 0 && fread(out, 1, count, f) == count;
}

bool has_magic(const uint8_t* head, const ArchiveKey& key) {
    uint8_t plain[2] = {head[0], head[1]};
    scramble_bytes(plain, 2, 0, key);
    return plain[0] == ARCHIVE_MAGIC_0 && plain[1] == ARCHIVE_MAGIC_1;
}

// Reads and checks the header and the header block into `a`; false when the
// file is no archive this layer can read.
bool load_archive(FILE* f, ArchiveRecord& a) {
    if (fseeko(f, 0, SEEK_END) != 0) return false;
    off_t end = ftello(f);
    if (end < HEADER_LEADING_BYTES) return false;
    a.file_size = (uint64_t)end;

    uint8_t head[header_size_of(ARCHIVE_NEWEST_VERSION)];
    if (!read_at(f, 0, head, HEADER_LEADING_BYTES)) return false;
    a.key = make_archive_key(archive_settings.key_given ? archive_settings.key_string.c_str() : nullptr);
    if (!has_magic(head, a.key)) {
        a.key = fallback_archive_key();
        if (!has_magic(head, a.key)) return false;
    }
    uint8_t leading[HEADER_LEADING_BYTES];
    memcpy(leading, head, sizeof leading);
    scramble_bytes(leading, sizeof leading, 0, a.key);
    int version = read_le16(leading + 2);
    if (version > ARCHIVE_NEWEST_VERSION) return false;

    size_t header_size = header_size_of(version);
    if (a.file_size < header_size || !read_at(f, 0, head, header_size)) return false;
    scramble_bytes(head, header_size, 0, a.key);
    a.header = parse_archive_header(head);
    const ArchiveHeader& h = a.header;

    // Everything the tables point at must lie inside the file and the block.
    if ((uint64_t)h.block_offset + h.block_size > a.file_size) return false;
    if (h.data_offset > a.file_size) return false;
    if (h.entries_offset > h.block_size) return false;
    if ((uint64_t)h.directories_offset + DIRECTORY_RECORD_SIZE > h.block_size) return false;

    a.block.resize(h.block_size);
    if (h.block_size && !read_at(f, h.block_offset, a.block.data(), h.block_size)) return false;
    scramble_bytes(a.block.data(), a.block.size(), h.block_offset, a.key);
    a.name_rule = double_byte_rule_of((int)h.code_page);
    a.current_directory = 0;   // the root's record comes first
    a.file_position = UNKNOWN_POSITION;
    return true;
}

void close_record(ArchiveRecord& a) {
    if (a.file) fclose(a.file);
    a = ArchiveRecord{};
}

int free_slot() {
    for (int i = 0; i < MAX_ARCHIVES; i++)
        if (!archives[i].in_use) return i;
    return -1;
}

const uint8_t* directory_record(const ArchiveRecord& a, uint32_t offset) {
    uint64_t at = (uint64_t)a.header.directories_offset + offset;
    return at + DIRECTORY_RECORD_SIZE <= a.block.size() ? a.block.data() + at : nullptr;
}

// Entry `i` of the directory whose record is `dir`; false when it lies outside the block.
bool directory_entry(const ArchiveRecord& a, const uint8_t* dir, uint32_t i, ArchiveEntry& e) {
    size_t size = entry_size_of(a.header.version);
    uint64_t at = (uint64_t)a.header.entries_offset + read_le32(dir + DIRECTORY_FIRST) + (uint64_t)i * size;
    if (at + size > a.block.size()) return false;
    const uint8_t* p = a.block.data() + at;
    e.name_offset = read_le32(p + ENTRY_NAME);
    e.attributes = read_le32(p + ENTRY_ATTRIBUTES);
    e.created = read_le64(p + ENTRY_CREATED);
    e.accessed = read_le64(p + ENTRY_ACCESSED);
    e.written = read_le64(p + ENTRY_WRITTEN);
    e.data_offset = read_le32(p + ENTRY_DATA);
    e.size = read_le32(p + ENTRY_SIZE);
    e.packed_size = a.header.version >= ARCHIVE_FIRST_COMPRESSING_VERSION ? read_le32(p + ENTRY_PACKED_SIZE)
                                                                          : STORED_UNCOMPRESSED;
    return true;
}

// The entry's name record, when the whole record lies inside the block.
const uint8_t* name_record(const ArchiveRecord& a, const ArchiveEntry& e) {
    if ((uint64_t)e.name_offset + 4 > a.block.size()) return nullptr;
    const uint8_t* p = a.block.data() + e.name_offset;
    if (e.name_offset + name_record_size(read_le16(p)) > a.block.size()) return nullptr;
    return p;
}

bool is_directory(const ArchiveEntry& e) { return (e.attributes & ATTRIBUTE_DIRECTORY) != 0; }

enum Walk { WALK_ON, WALK_FOUND, WALK_BROKEN };

// Shows each entry of directory `dir`, with its name record, to `visit` until
// it answers other than WALK_ON; WALK_BROKEN when the directory, an entry or a
// name lies outside the block.
template <typename Visit>
Walk walk_directory(const ArchiveRecord& a, uint32_t dir, Visit visit) {
    const uint8_t* record = directory_record(a, dir);
    if (!record) return WALK_BROKEN;
    uint32_t count = read_le32(record + DIRECTORY_COUNT);
    for (uint32_t i = 0; i < count; i++) {
        ArchiveEntry e;
        if (!directory_entry(a, record, i, e)) return WALK_BROKEN;
        const uint8_t* name = name_record(a, e);
        if (!name) return WALK_BROKEN;
        Walk next = visit(e, name);
        if (next != WALK_ON) return next;
    }
    return WALK_ON;
}

// Finds `name` among the entries of directory `dir`, a directory or a file as asked.
bool find_in_directory(const ArchiveRecord& a, uint32_t dir, const SearchName& name, bool want_directory,
                       ArchiveEntry& found) {
    Walk result = walk_directory(a, dir, [&](const ArchiveEntry& e, const uint8_t* n) {
        bool same = is_directory(e) == want_directory && read_le16(n) == name.units &&
                    read_le16(n + 2) == name.check_sum && memcmp(n + 4, name.upper.data(), name.upper.size()) == 0;
        if (same) found = e;
        return same ? WALK_FOUND : WALK_ON;
    });
    return result == WALK_FOUND;
}

// Splits a path inside an archive at its separators, by the archive's double-byte rule.
std::vector<std::string_view> split_inside_path(const char* path, DoubleByteRule rule) {
    std::vector<std::string_view> parts;
    size_t start = 0, i = 0;
    for (; path[i]; i++) {
        if (begins_double_byte((uint8_t)path[i], rule) && path[i + 1]) {
            i++;
        } else if (is_separator(path[i])) {
            parts.emplace_back(path + start, i - start);
            start = i + 1;
        }
    }
    parts.emplace_back(path + start, i - start);
    return parts;
}

std::string written_name(const uint8_t* record) {
    size_t copy = 4 * (size_t)read_le16(record);
    const char* name = (const char*)record + 4 + copy;
    return std::string(name, strnlen(name, copy));
}

bool list_directory(const ArchiveRecord& a, uint32_t dir, const std::string& prefix, int depth,
                    std::set<uint32_t>& visited, std::vector<ArchiveListing>& files) {
    // a directory that contains itself, directly or not, is a broken table
    if (depth > DEEPEST_ARCHIVE_LISTING || !visited.insert(dir).second) return false;
    Walk result = walk_directory(a, dir, [&](const ArchiveEntry& e, const uint8_t* n) {
        std::string path = prefix + written_name(n);
        if (!is_directory(e)) {
            files.push_back({path, e});
            return WALK_ON;
        }
        return list_directory(a, e.data_offset, path + "/", depth + 1, visited, files) ? WALK_ON : WALK_BROKEN;
    });
    return result == WALK_ON;
}

}  // namespace

int open_archive(const std::string& path) {
    for (int i = 0; i < MAX_ARCHIVES; i++) {
        if (archives[i].in_use && archives[i].name == path) {
            archives[i].references++;
            return i;
        }
    }
    int slot = free_slot();
    if (slot < 0) {
        for (ArchiveRecord& a : archives)
            if (a.in_use && a.references == 0) close_record(a);
        search_cache.valid = false;
        slot = free_slot();
        if (slot < 0) return -1;
    }
    // a FIFO or a device named like an archive must not stall the game
    FILE* f = open_regular_file(path.c_str());
    if (!f) return -1;
    ArchiveRecord& a = archives[slot];
    a.read_buffer.resize(READ_BUFFER_SIZE);
    setvbuf(f, a.read_buffer.data(), _IOFBF, a.read_buffer.size());
    a.file = f;
    if (!load_archive(f, a)) {
        close_record(a);
        return -1;
    }
    a.in_use = true;
    a.name = path;
    a.references = 1;
    return slot;
}

void retain_archive(int index) { archives[index].references++; }

void release_archive(int index) {
    if (index >= 0 && index < MAX_ARCHIVES && archives[index].references > 0) archives[index].references--;
}

// Where the part of `full` strictly inside the working folder starts: the
// length of the working folder's path (0 for the root), or npos when `full`
// lies outside it.
static size_t working_folder_length(const FullPath& full) {
    FullPath here;
    if (!make_full_path(".", here)) return std::string::npos;
    size_t length = here.real == "/" ? 0 : here.real.size();
    if (full.real.size() <= length + 1 || full.real.compare(0, length, here.real, 0, length) != 0 ||
        full.real[length] != '/')
        return std::string::npos;
    return length;
}

int find_archive_for(const FullPath& full, size_t& inside_start) {
    if (!archive_settings.enabled) return -1;
    // Archives are looked for only strictly inside the working folder: a
    // folder above it is not the game's, and any `NAME.dat` beside one of its
    // parents (a download folder, a home folder) would take over every load.
    size_t working = working_folder_length(full);
    if (working == std::string::npos) return -1;
    if (search_cache.valid) {
        const std::string& prefix = search_cache.folded_prefix;
        if (prefix.size() > working && full.folded.size() > prefix.size() &&
            full.folded.compare(0, prefix.size(), prefix) == 0 && full.folded[prefix.size()] == '/') {
            int index = search_cache.index;
            if (archives[index].in_use && archives[index].name == search_cache.archive_name)
                archives[index].references++;
            else
                index = open_archive(search_cache.archive_name);
            if (index >= 0) {
                search_cache.index = index;
                inside_start = prefix.size() + 1;
                return index;
            }
            search_cache.valid = false;
        }
    }
    // Every folder of the path below the working folder, shortest first; the
    // file name itself is never tried.
    for (size_t s = working + 2; s < full.real.size(); s++) {
        if (full.real[s] != '/') continue;
        // the folded prefix names the folder; the file opened keeps the path's own letters
        std::string name = full.real.substr(0, s) + "." + archive_settings.extension;
        int index = open_archive(name);
        if (index >= 0) {
            search_cache = {true, full.folded.substr(0, s), name, index};
            inside_start = s + 1;
            return index;
        }
    }
    return -1;
}

void close_unused_archives() {
    for (ArchiveRecord& a : archives)
        if (a.in_use && a.references == 0) close_record(a);
    search_cache = SearchCache{};
}

bool is_compressed(int index, const ArchiveEntry& entry) {
    return archives[index].header.version >= ARCHIVE_FIRST_COMPRESSING_VERSION &&
           entry.packed_size != STORED_UNCOMPRESSED;
}

bool find_archive_file(int index, const char* inside_path, ArchiveEntry& entry) {
    const ArchiveRecord& a = archives[index];
    std::vector<std::string_view> parts = split_inside_path(inside_path, a.name_rule);
    uint32_t dir = a.current_directory;
    for (size_t i = 0; i < parts.size(); i++) {
        std::string_view part = parts[i];
        bool last = i + 1 == parts.size();
        if (last && (part.empty() || part == "." || part == "..")) return false;
        if (part.empty()) {
            if (i == 0) dir = 0;   // a leading separator starts at the root
            continue;
        }
        if (part == ".") continue;
        if (part == "..") {
            const uint8_t* record = directory_record(a, dir);
            if (!record) return false;
            uint32_t parent = read_le32(record + DIRECTORY_PARENT);
            if (parent != NO_PARENT) dir = parent;
            continue;
        }
        SearchName name;
        if (!make_search_name(part.data(), part.size(), a.name_rule, name)) return false;
        ArchiveEntry found;
        if (!find_in_directory(a, dir, name, !last, found)) return false;
        if (last) {
            entry = found;
            return true;
        }
        dir = found.data_offset;
    }
    return false;
}

bool archive_entry_span(int index, const ArchiveEntry& entry, uint64_t& start, uint64_t& length) {
    const ArchiveRecord& a = archives[index];
    start = (uint64_t)a.header.data_offset + entry.data_offset;
    length = is_compressed(index, entry) ? entry.packed_size : entry.size;
    return start + length <= a.file_size;
}

size_t read_archive_bytes(int index, uint64_t file_offset, void* out, size_t count) {
    ArchiveRecord& a = archives[index];
    if (a.file_position != file_offset && fseeko(a.file, (off_t)file_offset, SEEK_SET) != 0) {
        a.file_position = UNKNOWN_POSITION;
        return 0;
    }
    size_t got = fread(out, 1, count, a.file);
    scramble_bytes((uint8_t*)out, got, file_offset, a.key);
    if (got == count) {
        a.file_position = file_offset + got;
    } else {
        clearerr(a.file);
        a.file_position = UNKNOWN_POSITION;
    }
    return got;
}

bool list_archive(int index, std::vector<ArchiveListing>& files) {
    std::set<uint32_t> visited;
    return list_directory(archives[index], 0, "", 0, visited, files);
}

int archive_version(int index) { return archives[index].header.version; }
