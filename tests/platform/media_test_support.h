#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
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
        const char* root = std::getenv("BV_TEST_TMP");
        path_ = std::filesystem::path(root ? root : std::filesystem::temp_directory_path().string()) / "media"
            / (name + "-" + std::to_string(getpid()));
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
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
