#pragma once
// Helpers shared by the test executables.
#include <string>

namespace testsupport {

// A fresh folder under the system's temporary folder, removed with its contents
// when the object goes away.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

// Changes the working folder for the lifetime of the object.
class ScopedChdir {
public:
    explicit ScopedChdir(const std::string& dir);
    ~ScopedChdir();
    ScopedChdir(const ScopedChdir&) = delete;
    ScopedChdir& operator=(const ScopedChdir&) = delete;

private:
    std::string old_;
};

std::string read_file(const std::string& path);
void write_file(const std::string& path, const std::string& text);

// Number of non-overlapping occurrences of needle in text.
int count_occurrences(const std::string& text, const std::string& needle);

}  // namespace testsupport
