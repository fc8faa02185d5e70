// Building the demo title twice gives the same bytes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>

#include "demo_title.h"
#include "test_support/temp_dir.h"

namespace demo_test {
namespace {

namespace fs = std::filesystem;

std::vector<char> Bytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(in), {});
}

// Compares every file of the two title trees under `want` with its copy under `got`; answers how many.
size_t CompareTitleTrees(const fs::path& want, const fs::path& got) {
    size_t compared = 0;
    for (const char* tree : {"data", "data-folders"}) {
        for (const auto& f : fs::recursive_directory_iterator(want / tree)) {
            if (!f.is_regular_file()) continue;
            fs::path again = got / fs::relative(f.path(), want);
            EXPECT_TRUE(fs::exists(again)) << again;
            EXPECT_TRUE(Bytes(f.path()) == Bytes(again)) << fs::relative(f.path(), want);
            ++compared;
        }
    }
    return compared;
}

// Sets an environment variable for the life of the object.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const std::string& value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        setenv(name, value.c_str(), 1);
    }
    ~ScopedEnv() {
        if (old_)
            setenv(name_, old_->c_str(), 1);
        else
            unsetenv(name_);
    }

private:
    const char* name_;
    std::optional<std::string> old_;
};

TEST(DemoBuild, SecondBuildGivesTheSameBytes) {
    test_support::TempDir dir;
    ASSERT_EQ(RunBuildProgram({"orventis-demo-builder", dir.Path()}), 0);
    EXPECT_GT(CompareTitleTrees(BuildDir(), dir.Path()), 100u);
}

// Two builds into clean folders, the second under a caller's environment that would change what
// espeak-ng says (a broken voice folder under HOME, another data path, another locale).
TEST(DemoBuild, TheCallersEnvironmentDoesNotShapeTheBytes) {
    test_support::TempDir first, second, home;
    ASSERT_EQ(RunBuildProgram({"orventis-demo-builder", first.Path()}), 0);
    fs::create_directories(fs::path(home.Path()) / "espeak-ng-data");
    ScopedEnv h("HOME", home.Path()), data("ESPEAK_DATA_PATH", home.Path()), lang("LC_ALL", "C");
    ASSERT_EQ(RunBuildProgram({"orventis-demo-builder", second.Path()}), 0);
    EXPECT_GT(CompareTitleTrees(first.Path(), second.Path()), 100u);
}

}  // namespace
}  // namespace demo_test
