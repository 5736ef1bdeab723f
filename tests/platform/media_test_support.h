#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

// A fresh scratch folder under BV_TEST_TMP, named after the running test
// (or `name` outside a test) and this process, so suites run in parallel
// never share one.
inline std::filesystem::path scratchFolder(std::string name = {})
{
    if (name.empty()) {
        const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
        name = std::string(test->test_suite_name()) + "." + test->name();
    }
    const char* root = std::getenv("BV_TEST_TMP");
    std::filesystem::path folder = std::filesystem::path(root ? root : std::filesystem::temp_directory_path().string())
        / "media" / (name + "-" + std::to_string(getpid()));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    return folder;
}
