#pragma once
#include <string>

namespace test_support {

// A fresh folder under the system temporary folder, removed with everything in it.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& Path() const { return path_; }
    // Writes bytes to a file under the folder (making folders on the way) and answers its path.
    std::string Write(const std::string& relative, const std::string& bytes) const;

private:
    std::string path_;
};

}  // namespace test_support
