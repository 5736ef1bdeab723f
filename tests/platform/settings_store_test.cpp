#include "model/settings.h"
#include "model/settings_json.h"
#include "model/user_failure.h"
#include "platform/files/defaults_store.h"
#include "platform/files/stored_settings.h"
#include "platform/files/xdg_folders.h"
#include "support/full_disk.h"
#include "support/scratch.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <pwd.h>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using nlohmann::json;
namespace fs = std::filesystem;

namespace {

// Points the config, data and home folders into a fresh scratch folder, so no
// test reads or writes the real user's files.
class SettingsStore : public testing::Test {
protected:
    void SetUp() override
    {
        dir = support::freshFolder("model-settings", testing::UnitTest::GetInstance()->current_test_info()->name());
        setenv("HOME", (dir / "home").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
        setenv("XDG_DATA_HOME", (dir / "data").c_str(), 1);
        unsetenv("VELL_DATA_DIR");
        StoredSettings::setTesting(false);
    }
    void TearDown() override
    {
        Defaults::onUnreadable(nullptr);
        StoredSettings::setTesting(false);
    }

    void storeRaw(const std::string& text)
    {
        fs::create_directories(Defaults::file().parent_path());
        std::ofstream(Defaults::file(), std::ios::binary) << text;
    }

    std::string storedText() const
    {
        std::ifstream in(Defaults::file(), std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }

    fs::path dir;
};

} // namespace

TEST_F(SettingsStore, FileLivesInTheConfigFolder)
{
    EXPECT_EQ(Defaults::file(), dir / "config" / "Brenvik Vell" / "settings.json");
    unsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(Defaults::file(), dir / "home" / ".config" / "Brenvik Vell" / "settings.json");
    setenv("XDG_CONFIG_HOME", "", 1);
    EXPECT_EQ(Defaults::file(), dir / "home" / ".config" / "Brenvik Vell" / "settings.json");
    // Started without HOME (some session managers do), the account's home folder is used.
    unsetenv("HOME");
    const passwd* account = ::getpwuid(::getuid());
    ASSERT_NE(account, nullptr);
    EXPECT_EQ(Defaults::file(), fs::path(account->pw_dir) / ".config" / "Brenvik Vell" / "settings.json");
    setenv("HOME", (dir / "home").c_str(), 1);
}

TEST_F(SettingsStore, ReadingStoredValues)
{
    struct Case {
        const char* stored; // null: no file at all
        Settings expected;
    };
    Settings set;
    set.pauseLength = 4.5;
    set.zoneShape = "oval";
    Settings mixed;
    mixed.slowIn = true;
    const Case cases[] = {
        {nullptr, Settings()},
        {R"({})", Settings()},
        {R"({"defaults":{}})", Settings()},
        {R"({"defaults":{"pauseLength":4.5,"zoneShape":"oval","favouriteTeam":"Hollin"}})", set},
        {R"({"defaults":{"pauseLength":"long","keepSound":"false","logo":null,"slowIn":true}})", mixed},
        {R"({"defaults":[1,2]})", Settings()},
        {R"({"defaults":"{\"pauseLength\":9}"})", Settings()},
        {R"(not json at all)", Settings()},
        {R"([{"defaults":{"pauseLength":9}}])", Settings()},
    };
    for (const Case& c : cases) {
        if (c.stored != nullptr)
            storeRaw(c.stored);
        else
            fs::remove(Defaults::file());
        EXPECT_EQ(StoredSettings::current(), c.expected) << (c.stored ? c.stored : "(nothing)");
    }
    // What a coach starts with before choosing anything.
    const Settings first = StoredSettings::current();
    EXPECT_EQ(first.pauseLength, 3);
    EXPECT_EQ(first.look, "broadcast");
    EXPECT_EQ(first.freezeBackground, "none");
    EXPECT_EQ(first.freezeIn, "none");
    EXPECT_EQ(first.logo, "");
    EXPECT_EQ(first.logoCorner, "off");
    EXPECT_EQ(first.colour, "#ffe14d");
    EXPECT_EQ(first.labelFont, "");
    EXPECT_EQ(first.zoneShape, "box");
    EXPECT_EQ((std::vector<bool>{first.keepSound, first.slowIn, first.straightArrows, first.playersInFront}),
              (std::vector<bool>{true, false, false, true}));
    // A pause length outside what the settings window offers is read as one
    // that can't be read, and the rest is still read: a freeze of 0 s would
    // vanish from the export, and one of a year be refused by it.
    const struct {
        const char* length;
        double read;
    } lengths[] = {{"-1", 3},  {"0", 3},     {"0.99", 3},     {"1", 1},     {"4.5", 4.5},
                   {"15", 15}, {"15.01", 3}, {"31536000", 3}, {"1e308", 3}, {"-1e308", 3}};
    for (const auto& l : lengths) {
        storeRaw(std::string(R"({"defaults":{"slowIn":true,"pauseLength":)") + l.length + "}}");
        const Settings read = StoredSettings::current();
        EXPECT_EQ(read.pauseLength, l.read) << l.length;
        EXPECT_TRUE(read.slowIn) << l.length;
    }
}

TEST_F(SettingsStore, AssignedValueReadsBackAndKeepsOtherKeys)
{
    Defaults::write("recentLogos", json::array({"/a.png", "/b.png"}));
    Settings s;
    s.pauseLength = 5.25;
    s.look = "classic";
    s.keepSound = false;
    s.freezeBackground = "blur";
    s.freezeIn = "flash";
    s.slowIn = true;
    s.logo = "/logos/club.png";
    s.logoCorner = "bl";
    s.colour = "#3fa9ff";
    s.labelFont = "Marker-Regular";
    s.zoneShape = "free";
    s.straightArrows = true;
    s.playersInFront = false;
    StoredSettings::setCurrent(s);
    EXPECT_EQ(StoredSettings::current(), s);
    EXPECT_EQ(Defaults::read("recentLogos"), json::array({"/a.png", "/b.png"}));
    EXPECT_EQ(Defaults::read("defaults")->size(), 13u);

    StoredSettings::modifyCurrent([](Settings& v) { v.pauseLength = 8; });
    Settings expected = s;
    expected.pauseLength = 8;
    EXPECT_EQ(StoredSettings::current(), expected);

    Defaults::remove("recentLogos");
    EXPECT_FALSE(Defaults::read("recentLogos").has_value());
    EXPECT_EQ(StoredSettings::current(), expected);
    // Nothing but the store is left in its folder.
    EXPECT_EQ(std::distance(fs::directory_iterator(Defaults::file().parent_path()), fs::directory_iterator()), 1);
}

TEST_F(SettingsStore, TestingIgnoresTheStore)
{
    Settings s;
    s.pauseLength = 7;
    StoredSettings::setCurrent(s);
    const std::string before = storedText();

    StoredSettings::setTesting(true);
    EXPECT_EQ(StoredSettings::current(), Settings());
    Settings other;
    other.look = "classic";
    StoredSettings::setCurrent(other);
    EXPECT_EQ(StoredSettings::current(), Settings());
    EXPECT_EQ(storedText(), before);

    StoredSettings::setTesting(false);
    EXPECT_EQ(StoredSettings::current(), s);
}

TEST_F(SettingsStore, ValueThatCannotBeWrittenIsDropped)
{
    Settings s;
    s.pauseLength = 4;
    StoredSettings::setCurrent(s);
    Settings bad;
    bad.pauseLength = std::numeric_limits<double>::quiet_NaN();
    StoredSettings::setCurrent(bad);
    EXPECT_EQ(StoredSettings::current(), s);
    EXPECT_THROW(ModelJson::write(bad), UserFailure);
}

TEST_F(SettingsStore, UnwritableStoreIsAnError)
{
    // The config folder is a file, so the store's folder cannot be made.
    std::ofstream(dir / "config") << "in the way";
    EXPECT_THROW(StoredSettings::setCurrent(Settings()), UserFailure);
}

TEST_F(SettingsStore, AStoreWrittenOntoAFullDiskKeepsTheOldBytesAndLeavesNothingBeside)
{
    Settings s;
    s.pauseLength = 4;
    StoredSettings::setCurrent(s);
    const std::string before = storedText();
    ASSERT_GT(before.size(), FullDisk::room);

    s.pauseLength = 9;
    EXPECT_EQ(FullDisk::write([&] { StoredSettings::setCurrent(s); }), FullDisk::Outcome::refused);
    EXPECT_EQ(storedText(), before);
    const fs::path folder = Defaults::file().parent_path();
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
}

TEST_F(SettingsStore, DataFolder)
{
    EXPECT_EQ(XdgFolders::appData(), dir / "data" / "Brenvik Vell");
    unsetenv("XDG_DATA_HOME");
    EXPECT_EQ(XdgFolders::appData(), dir / "home" / ".local" / "share" / "Brenvik Vell");
    setenv("VELL_DATA_DIR", "/tmp/x", 1);
    EXPECT_EQ(XdgFolders::appData(), fs::path("/tmp/x"));
    EXPECT_FALSE(fs::exists(dir / "home"));
    // An empty value would name the working folder; it counts as unset.
    setenv("VELL_DATA_DIR", "", 1);
    EXPECT_EQ(XdgFolders::appData(), dir / "home" / ".local" / "share" / "Brenvik Vell");
}

namespace {

std::string nested(std::size_t levels) { return std::string(levels, '[') + std::string(levels, ']'); }

} // namespace

// A store that can't be read is neither a reason to hang or crash at every
// start nor to be replaced unseen by the next write: it is set aside under a
// name that says so, the defaults are used, and the coach is told once.
TEST_F(SettingsStore, UnreadableStoreIsSetAsideAndTheDefaultsUsed)
{
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> make;
        const char* why;
    };
    const auto text = [](std::string t) { return [t](const fs::path& f) { std::ofstream(f, std::ios::binary) << t; }; };
    const Case cases[] = {
        // A hand edit's trailing comma.
        {"comma", text(R"({"defaults":{"pauseLength":4.5,},"recentLogos":["/a.png"]})"),
         "it isn't valid JSON at line 1, column 32"},
        // About 400 KB of "[": the library copies and writes trees by recursion.
        {"deep", text(R"({"defaults":)" + nested(200'000) + "}"), "it nests more than 64 levels deep"},
        {"fifo", [](const fs::path& f) { ASSERT_EQ(::mkfifo(f.c_str(), 0600), 0); }, "it is a device or a pipe"},
        {"zero", [](const fs::path& f) { fs::create_symlink("/dev/zero", f); }, "it is a device or a pipe"},
        {"folder", [](const fs::path& f) { fs::create_directory(f); }, "it is a folder"},
        {"list", text(R"([{"defaults":{"pauseLength":9}}])"), "it doesn't hold a JSON object"},
        // Settings are a few kilobytes: one valid object of 2 MB is no store of ours.
        {"huge", text(R"({"defaults":{"pauseLength":9},"note":")" + std::string(2 << 20, 'n') + "\"}"),
         "it is larger than 1 MB"},
    };
    const fs::path store = Defaults::file();
    const fs::path aside = store.parent_path() / "settings (unreadable).json";
    std::vector<std::string> told;
    Defaults::onUnreadable([&](const std::string& sentence) { told.push_back(sentence); });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(store.parent_path());
        fs::create_directories(store.parent_path());
        c.make(store);
        const fs::file_type type = fs::symlink_status(store).type();
        const std::string before = type == fs::file_type::regular ? storedText() : "";
        told.clear();

        EXPECT_EQ(StoredSettings::current(), Settings());
        ASSERT_EQ(told.size(), 1u);
        EXPECT_TRUE(told[0].starts_with("The settings couldn't be read (" + std::string(c.why))) << told[0];
        EXPECT_TRUE(
            told[0].ends_with(R"(, so the defaults are used; the file is kept as "settings (unreadable).json".)"))
            << told[0];
        // What was there is kept as it was, under a name that says so.
        EXPECT_FALSE(fs::exists(fs::symlink_status(store)));
        EXPECT_EQ(fs::symlink_status(aside).type(), type);
        if (type == fs::file_type::regular) {
            std::ifstream in(aside, std::ios::binary);
            EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), before);
        }

        // The next write makes a new store and leaves the old one alone.
        Settings s;
        s.pauseLength = 6;
        StoredSettings::setCurrent(s);
        EXPECT_EQ(StoredSettings::current(), s);
        EXPECT_EQ(fs::symlink_status(aside).type(), type);
        EXPECT_EQ(told.size(), 1u);
    }

    // A second broken store doesn't take the place of the first one set aside.
    text("{,}")(store);
    EXPECT_FALSE(Defaults::read("defaults"));
    EXPECT_TRUE(fs::exists(store.parent_path() / "settings (unreadable 2).json"));
    EXPECT_EQ(told.size(), 2u);
}

// The settings are kept once read; a store changed by another program, even
// to a text of the same length, or a store in another folder, is read again.
TEST_F(SettingsStore, AStoreChangedOutsideIsReadAgain)
{
    storeRaw(R"({"defaults":{"pauseLength":4}})");
    EXPECT_EQ(StoredSettings::current().pauseLength, 4);
    storeRaw(R"({"defaults":{"pauseLength":5}})");
    EXPECT_EQ(StoredSettings::current().pauseLength, 5);
    fs::remove(Defaults::file());
    EXPECT_EQ(StoredSettings::current(), Settings());

    setenv("XDG_CONFIG_HOME", (dir / "other").c_str(), 1);
    storeRaw(R"({"defaults":{"pauseLength":7}})");
    EXPECT_EQ(StoredSettings::current().pauseLength, 7);
}

// A store that looks as it did when it was read, written long enough before,
// is not read again: the settings asked for at every press come from memory.
TEST_F(SettingsStore, AnUnchangedStoreIsReadOnce)
{
    storeRaw(R"({"defaults":{"pauseLength":4}})");
    const auto written = fs::last_write_time(Defaults::file()) - std::chrono::hours(1);
    fs::last_write_time(Defaults::file(), written);
    EXPECT_EQ(StoredSettings::current().pauseLength, 4);
    storeRaw(R"({"defaults":{"pauseLength":5}})");
    fs::last_write_time(Defaults::file(), written);
    EXPECT_EQ(StoredSettings::current().pauseLength, 4);
}
