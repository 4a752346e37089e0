// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/archive/pack.h"
#include "tools/archive/compress.h"
#include "archive/archive_format.h"
#include "archive/archive_table.h"
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <map>
#include <sys/stat.h>
#include <vector>

namespace {

constexpr uint64_t FILETIME_UNIX_EPOCH = 11644473600ull;   // seconds from 1601 to 1970

// A compressed file is unpacked whole when it is opened; a block that saves
// less than a thirty-second of the file is not worth that, and the file is
// stored as it is (most pictures and sounds, already compressed, end there).
bool compression_pays(size_t size, size_t packed) { return packed < size - size / 32; }

struct PackNode {
    std::string name;
    bool directory;
    uint64_t time;                   // FILETIME of the last change
    std::vector<PackNode> children;  // a directory's, in byte order of their names
};

uint64_t filetime_of(const struct stat& info) {
    return ((uint64_t)info.st_mtim.tv_sec + FILETIME_UNIX_EPOCH) * 10000000ull +
           (uint64_t)info.st_mtim.tv_nsec / 100;
}

// The reader compares names by their upper case and walks the path with '\\'
// and '/' as separators and double-byte lead bytes from 0x81: a name it could
// not give back exactly is refused, so a packed archive never answers with
// another file's bytes. Nothing is written for such a folder.
bool name_can_be_read_back(const std::string& name, const std::string& path, const PackOptions& options,
                           std::string& error) {
    for (unsigned char c : name) {
        if (c >= 0x80 && options.ascii_names_only) {
            error = path + ": name has bytes outside ASCII, which the archive cannot hold";
            return false;
        }
        if (c == '\\') {
            error = path + ": name holds a backslash, which the archive reads as a separator";
            return false;
        }
    }
    return true;
}

std::string upper_name(std::string name) {
    for (char& c : name)
        if (c >= 'a' && c <= 'z') c = (char)(c - 'a' + 'A');
    return name;
}

bool read_folder(const std::string& path, PackNode& node, int depth, const PackOptions& options,
                 std::string& error) {
    DIR* dir = opendir(path.c_str());
    if (!dir) {
        error = path + ": cannot read the folder";
        return false;
    }
    bool ok = true;
    while (dirent* d = readdir(dir)) {
        if (d->d_name[0] == '.') continue;   // ".", "..", and hidden files such as the data set's stamp
        std::string child_path = path + "/" + d->d_name;
        struct stat info;
        if (stat(child_path.c_str(), &info) != 0) {
            error = child_path + ": cannot read";
            ok = false;
            break;
        }
        if (!S_ISDIR(info.st_mode) && !S_ISREG(info.st_mode)) continue;
        if (!name_can_be_read_back(d->d_name, child_path, options, error)) {
            ok = false;
            break;
        }
        PackNode child{d->d_name, S_ISDIR(info.st_mode), options.time_stamps ? filetime_of(info) : 0, {}};
        // the reader lists no deeper (which also ends a folder linked into itself)
        if (child.directory && depth + 1 > DEEPEST_ARCHIVE_LISTING) {
            error = child_path + ": folders nested deeper than " + std::to_string(DEEPEST_ARCHIVE_LISTING) +
                    ", which the archive cannot list";
            ok = false;
            break;
        }
        if (child.directory && !read_folder(child_path, child, depth + 1, options, error)) {
            ok = false;
            break;
        }
        node.children.push_back(std::move(child));
    }
    closedir(dir);
    if (!ok) return false;
    std::sort(node.children.begin(), node.children.end(),
              [](const PackNode& a, const PackNode& b) { return a.name < b.name; });
    std::map<std::string, const std::string*> seen;   // upper-case name -> the name as written
    for (const PackNode& child : node.children) {
        auto [at, fresh] = seen.emplace(upper_name(child.name), &child.name);
        if (!fresh) {
            error = path + "/" + child.name + ": differs from " + *at->second +
                    " only in case, and the archive finds names regardless of case";
            return false;
        }
    }
    return true;
}

bool read_whole_file(const std::string& path, std::vector<uint8_t>& bytes) {
    FILE* f = fopen(path.c_str(), "rb");
    if (!f) return false;
    bytes.clear();
    uint8_t chunk[65536];
    size_t n;
    while ((n = fread(chunk, 1, sizeof chunk, f)) > 0) bytes.insert(bytes.end(), chunk, chunk + n);
    bool ok = !ferror(f);
    fclose(f);
    return ok;
}

// The archive file being written: every byte is scrambled by its offset.
struct ArchiveWriter {
    FILE* file;
    ArchiveKey key;
    uint64_t offset;
    bool ok;
};

void put_bytes(ArchiveWriter& w, const uint8_t* bytes, size_t count) {
    std::vector<uint8_t> scrambled(bytes, bytes + count);
    scramble_bytes(scrambled.data(), count, w.offset, w.key);
    if (count && fwrite(scrambled.data(), 1, count, w.file) != count) w.ok = false;
    w.offset += count;
}

// The three tables of the header block, filled directory by directory.
struct HeaderTables {
    std::vector<uint8_t> names, entries, directories;
};

struct PendingDirectory {
    const PackNode* node;
    std::string path;
    uint32_t record;        // its offset in the directory table
    uint32_t parent;
    uint32_t own_entry;     // its entry in its parent (the root has none)
};

void put_name(HeaderTables& t, const std::string& name, DoubleByteRule rule, uint32_t& offset) {
    SearchName search;
    make_search_name(name.data(), name.size(), rule, search);
    offset = (uint32_t)t.names.size();
    size_t at = t.names.size();
    t.names.resize(at + name_record_size(search.units), 0);
    uint8_t* p = t.names.data() + at;
    write_le16(p, search.units);
    write_le16(p + 2, search.check_sum);
    memcpy(p + 4, search.upper.data(), search.upper.size());
    memcpy(p + 4 + search.upper.size(), name.data(), name.size());
}

}  // namespace

bool pack_folder(const std::string& folder, const std::string& archive_path, const PackOptions& options,
                 std::string& error) {
    if (options.version < 0 || options.version > ARCHIVE_NEWEST_VERSION) {
        error = archive_path + ": no archive version " + std::to_string(options.version);
        return false;
    }
    PackNode root{"", true, 0, {}};
    if (!read_folder(folder, root, 0, options, error)) return false;

    std::string temporary = archive_path + ".tmp";
    ArchiveWriter w{fopen(temporary.c_str(), "wb"), options.key, 0, true};
    if (!w.file) {
        error = archive_path + ": cannot write";
        return false;
    }
    const size_t header_size = header_size_of(options.version);
    const size_t entry_size = entry_size_of(options.version);
    const bool may_compress = options.compress && options.version >= ARCHIVE_FIRST_COMPRESSING_VERSION;
    const DoubleByteRule rule = options.version >= 4 ? double_byte_rule_of((int)options.code_page)
                                                     : DOUBLE_BYTE_SHIFT_JIS;
    std::vector<uint8_t> header(header_size, 0);
    put_bytes(w, header.data(), header.size());   // written again at the end

    // Directories are laid out breadth first: the root's record comes first,
    // and each directory's entries follow one another.
    HeaderTables t;
    std::vector<PendingDirectory> queue{{&root, folder, 0, NO_PARENT, NO_PARENT}};
    t.directories.resize(DIRECTORY_RECORD_SIZE);
    uint64_t data_size = 0;
    std::vector<uint8_t> bytes, block;
    for (size_t q = 0; q < queue.size() && w.ok; q++) {
        PendingDirectory dir = queue[q];
        uint8_t* record = t.directories.data() + dir.record;   // before the table grows below
        write_le32(record + DIRECTORY_SELF, dir.own_entry);
        write_le32(record + DIRECTORY_PARENT, dir.parent);
        write_le32(record + DIRECTORY_COUNT, (uint32_t)dir.node->children.size());
        write_le32(record + DIRECTORY_FIRST, (uint32_t)t.entries.size());
        size_t first = t.entries.size();
        t.entries.resize(first + entry_size * dir.node->children.size(), 0);

        for (size_t i = 0; i < dir.node->children.size() && w.ok; i++) {
            const PackNode& child = dir.node->children[i];
            std::string child_path = dir.path + "/" + child.name;
            uint32_t entry_offset = (uint32_t)(first + i * entry_size);
            uint32_t name_offset;
            put_name(t, child.name, rule, name_offset);
            uint8_t* e = t.entries.data() + entry_offset;
            write_le32(e + ENTRY_NAME, name_offset);
            write_le32(e + ENTRY_ATTRIBUTES, child.directory ? ATTRIBUTE_DIRECTORY : ATTRIBUTE_ARCHIVE);
            write_le64(e + ENTRY_CREATED, child.time);
            write_le64(e + ENTRY_ACCESSED, child.time);
            write_le64(e + ENTRY_WRITTEN, child.time);
            if (child.directory) {
                uint32_t child_record = (uint32_t)t.directories.size();
                t.directories.resize(child_record + DIRECTORY_RECORD_SIZE, 0);
                write_le32(e + ENTRY_DATA, child_record);
                write_le32(e + ENTRY_SIZE, 0);
                if (options.version >= ARCHIVE_FIRST_COMPRESSING_VERSION)
                    write_le32(e + ENTRY_PACKED_SIZE, STORED_UNCOMPRESSED);
                queue.push_back({&child, child_path, child_record, dir.record, entry_offset});
                continue;
            }
            if (!read_whole_file(child_path, bytes)) {
                error = child_path + ": cannot read";
                w.ok = false;
                break;
            }
            bool compressed = may_compress && !bytes.empty() && compress_block(bytes.data(), bytes.size(), block) &&
                              compression_pays(bytes.size(), block.size());
            const std::vector<uint8_t>& stored = compressed ? block : bytes;
            if (data_size + stored.size() > 0xFFFFFFFFu || bytes.size() > 0xFFFFFFFFu) {
                error = child_path + ": too big for an archive";
                w.ok = false;
                break;
            }
            write_le32(e + ENTRY_DATA, (uint32_t)data_size);
            write_le32(e + ENTRY_SIZE, (uint32_t)bytes.size());
            if (options.version >= ARCHIVE_FIRST_COMPRESSING_VERSION)
                write_le32(e + ENTRY_PACKED_SIZE, compressed ? (uint32_t)block.size() : STORED_UNCOMPRESSED);
            put_bytes(w, stored.data(), stored.size());
            data_size += stored.size();
        }
    }

    if (w.ok) {
        // the header block: names, then entries, then directories
        std::vector<uint8_t> header_block = t.names;
        ArchiveHeader h{};
        h.version = (uint16_t)options.version;
        h.data_offset = (uint32_t)header_size;
        h.block_offset = (uint32_t)(header_size + data_size);
        h.entries_offset = (uint32_t)header_block.size();
        header_block.insert(header_block.end(), t.entries.begin(), t.entries.end());
        h.directories_offset = (uint32_t)header_block.size();
        header_block.insert(header_block.end(), t.directories.begin(), t.directories.end());
        h.block_size = (uint32_t)header_block.size();
        h.code_page = options.code_page;
        if ((uint64_t)h.block_offset + header_block.size() > 0xFFFFFFFFu) {
            error = archive_path + ": too big for an archive";
            w.ok = false;
        } else {
            put_bytes(w, header_block.data(), header_block.size());
            write_archive_header(h, header.data());
            w.ok = w.ok && fseeko(w.file, 0, SEEK_SET) == 0;
            w.offset = 0;
            put_bytes(w, header.data(), header.size());
        }
    }
    bool written = w.ok && fflush(w.file) == 0;
    written = fclose(w.file) == 0 && written;
    if (written) written = rename(temporary.c_str(), archive_path.c_str()) == 0;
    if (!written) {
        remove(temporary.c_str());
        if (error.empty()) error = archive_path + ": cannot write";
        return false;
    }
    return true;
}
