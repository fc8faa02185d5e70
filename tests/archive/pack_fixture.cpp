/*
 * Helpers that the archive tests share for making packs, changing their bytes and reading entries
 * back. Tests describe files as path and content strings; WritePack passes them to PackWriter and
 * returns the path to open. Set-up failures are thrown as std::runtime_error, which keeps them
 * apart from the ExceptionHandle that the reader raises and RaisedMessage catches.
 */
#include "pack_fixture.h"

#include <dirent.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "base/misc.h"

namespace archive_test {

std::vector<uint8_t> ToBytes(const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); }

std::string FromBytes(const uint8_t* data, size_t size) {
    return std::string(reinterpret_cast<const char*>(data), size);
}

// The same size and seed give the same bytes on each run, as the arithmetic is unsigned and wraps
// at 32 bits. Bytes 0 to 63 are noise, 64 to 127 letters, and so on; byte 64 is 'b' because 64 % 7
// is 1. Noise comes from the top byte of x, since the low bits of such a generator repeat quickly.
std::string PatternBytes(size_t size, uint32_t seed) {
    std::string out(size, '\0');
    uint32_t x = seed * 2654435761u + 1;
    for (size_t i = 0; i < size; ++i) {
        x = x * 1103515245u + 12345u;
        // Half text-like runs, half noise, so deflate has something to do and something it cannot.
        out[i] = (i / 64) % 2 ? static_cast<char>('a' + (i % 7)) : static_cast<char>(x >> 24);
    }
    return out;
}

std::string WritePack(const test_support::TempDir& dir, const std::string& name, const PackOptions& options,
                      const FileList& files) {
    PackWriter writer(options);
    for (const auto& [path, bytes] : files) writer.AddFile(path, ToBytes(bytes));
    std::string path = dir.Path() + "/" + name;
    std::string error;
    if (!writer.Write(path, &error)) throw std::runtime_error("pack writer: " + error);
    return path;
}

std::vector<uint8_t> ReadFileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

void WriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    // A new file each time: truncating one in place makes some file systems flush it at once.
    std::remove(path.c_str());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + path);
}

std::string LoadText(Archive* archive, const char* name) {
    uint32_t size = 0;
    // The buffer owns the loaded bytes, so they are released after the copy into the string.
    ArchiveBuffer data(LoadArchiveEntry(archive, name, nullptr, &size));
    return FromBytes(data.get(), size);
}

int OpenDescriptorCount() {
    DIR* dir = opendir("/proc/self/fd");
    int count = 0;
    // The descriptor that opendir holds is counted too, so compare two results of this function
    // rather than reading one as exact.
    while (dirent* entry = readdir(dir))
        if (entry->d_name[0] != '.') ++count;
    closedir(dir);
    return count;
}

}  // namespace archive_test
