#pragma once
#include <string>
#include <vector>

#include "test_support/temp_dir.h"

namespace archive_test {

// A pack written by the project's writer and then damaged in one way.
struct DamagedPack {
    std::string name;  // the fault it holds
    int kind;
    std::string path;
    // Empty: the pack must not open. Else the entry that must fail to decode.
    std::string badEntry;
};

// Every damaged fixture, written under dir.
std::vector<DamagedPack> MakeDamagedPacks(const test_support::TempDir& dir);

// The class name that decoding errors of a kind carry.
const char* ReaderNameOfKind(int kind);

}  // namespace archive_test
