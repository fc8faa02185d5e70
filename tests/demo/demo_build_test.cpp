// Building the demo title twice gives the same bytes.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "demo_title.h"
#include "test_support/temp_dir.h"

namespace demo_test {
namespace {

namespace fs = std::filesystem;

std::vector<char> Bytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(in), {});
}

TEST(DemoBuild, SecondBuildGivesTheSameBytes) {
    test_support::TempDir dir;
    ASSERT_EQ(RunBuildProgram({"orventis-demo-builder", dir.Path()}), 0);
    size_t compared = 0;
    for (const char* tree : {"data", "data-folders"}) {
        for (const auto& f : fs::recursive_directory_iterator(BuildDir() + "/" + tree)) {
            if (!f.is_regular_file()) continue;
            fs::path again = dir.Path() / fs::relative(f.path(), BuildDir());
            ASSERT_TRUE(fs::exists(again)) << again;
            EXPECT_TRUE(Bytes(f.path()) == Bytes(again)) << fs::relative(f.path(), BuildDir());
            ++compared;
        }
    }
    EXPECT_GT(compared, 100u);
}

}  // namespace
}  // namespace demo_test
