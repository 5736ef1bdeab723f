#pragma once

#include "support/scratch.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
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
inline std::string quoted(const std::filesystem::path& path) { return '\'' + path.string() + '\''; }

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

// A 4 s clip whose MP2 sound changes its channel layout every second, as a
// TV recording does at a programme boundary: a 440 Hz stereo second, a 660 Hz
// mono second (at `monoRate`), then both again, each tone at level 1/8, under
// a 64 × 48 picture. `file`'s extension picks the container.
inline void makeChangingSound(const std::filesystem::path& file, int monoRate = 48000)
{
    const std::filesystem::path folder = file.parent_path();
    // The tone copied to both channels, at the same level as the mono one;
    // both written by one run.
    const auto stereo = folder / "stereo.mp2", mono = folder / "mono.mp2";
    commandOutput("ffmpeg -v error -y -f lavfi -i sine=f=440:d=1:r=48000 -f lavfi -i sine=f=660:d=1:r="
                  + std::to_string(monoRate) + " -map 0 -af 'pan=stereo|c0=c0|c1=c0' -c:a mp2 " + quoted(stereo)
                  + " -map 1 -af 'pan=mono|c0=c0' -c:a mp2 " + quoted(mono));
    const auto joined = folder / "changing.mp2";
    {
        std::ofstream out(joined, std::ios::binary);
        for (const auto& part : {stereo, mono, stereo, mono}) out << std::ifstream(part, std::ios::binary).rdbuf();
    }
    commandOutput("ffmpeg -v error -y -f lavfi -i testsrc=s=64x48:r=25:d=4 -i " + quoted(joined)
                  + " -c:v mpeg4 -c:a copy -shortest " + quoted(file));
    ASSERT_TRUE(std::filesystem::exists(file)) << file;
}
