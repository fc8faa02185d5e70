// Building the demo title twice gives the same bytes.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "demo_title.h"
#include "test_support/temp_dir.h"

extern char** environ;

namespace demo_test {
namespace {

namespace fs = std::filesystem;

std::vector<char> Bytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(in), {});
}

TEST(DemoBuild, SecondBuildGivesTheSameBytes) {
    test_support::TempDir dir;
    std::string builder = BuildDir() + "/bin/orventis-demo-builder";
    const char* argv[] = {builder.c_str(), dir.Path().c_str(), nullptr};
    pid_t pid;
    ASSERT_EQ(posix_spawn(&pid, builder.c_str(), nullptr, nullptr, const_cast<char**>(argv), environ), 0);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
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
