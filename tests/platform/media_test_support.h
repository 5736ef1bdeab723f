#pragma once

#include "support/scratch.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

// A fresh scratch folder under BV_TEST_TMP, named after the running test
// (or `name` outside a test) and this process, so suites run in parallel
// never share one. It is removed with the object.
class ScratchFolder {
public:
    explicit ScratchFolder(std::string name = {})
    {
        if (name.empty()) {
            const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
            name = std::string(test->test_suite_name()) + "." + test->name();
        }
        path_ = support::freshFolder("media", name + "-" + std::to_string(getpid()));
    }
    ~ScratchFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::filesystem::path& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

// A path as one word of a shell command (the tests' own folders hold no quote).
inline std::string quoted(const std::filesystem::path& path) { return "'" + path.string() + "'"; }

// Everything a shell command writes to its standard output.
inline std::string commandOutput(const std::string& command)
{
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    std::string bytes;
    std::array<char, 4096> buffer{};
    while (pipe) {
        const std::size_t n = fread(buffer.data(), 1, buffer.size(), pipe.get());
        if (n == 0) break;
        bytes.append(buffer.data(), n);
    }
    return bytes;
}
