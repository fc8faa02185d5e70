#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "archive/archive.h"
#include "base/misc.h"
#include "pack/pack_writer.h"
#include "test_support/temp_dir.h"

namespace archive_test {

using FileList = std::vector<std::pair<std::string, std::string>>;  // Shift-JIS path, bytes

std::vector<uint8_t> ToBytes(const std::string& text);
std::string FromBytes(const uint8_t* data, size_t size);
// Deterministic bytes that do not compress to nothing.
std::string PatternBytes(size_t size, uint32_t seed);

// Writes a pack of the files with the project's writer and answers its path.
std::string WritePack(const test_support::TempDir& dir, const std::string& name, const PackOptions& options,
                      const FileList& files);
std::vector<uint8_t> ReadFileBytes(const std::string& path);
void WriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes);

// LoadArchiveEntry into a string (raises like it).
std::string LoadText(Archive* archive, const char* name);
// The message of the ExceptionHandle that f raises, or "" when it raises none.
template <typename F>
std::string RaisedMessage(F&& f) {
    try {
        f();
    } catch (const ExceptionHandle& e) {
        return e.message;
    }
    return "";
}

// Number of open file descriptors of this process.
int OpenDescriptorCount();

}  // namespace archive_test
