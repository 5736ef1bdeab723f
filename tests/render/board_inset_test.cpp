/*
 * Checks how a tactics board written as JSON becomes a picture inset in a video frame. Text goes
 * through BoardInset::decode, which yields a board or nothing; rect then sizes the inset for that
 * board, positions picks the places and marks for a moment, and draw paints the result. The
 * decoding tests feed literal texts, the timing tests compare numbers, and the painting tests
 * sample pixels of an image filled with black. The folder tests use real files and point
 * BOARD_DATA_DIR at a scratch folder. That variable belongs to the whole process, so the fixture
 * saves it before each test and restores it afterwards.
 */
#include "render/finish/board_inset.h"

#include "platform/graphics/context.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// One row of the decoding table. The text is a C string and so ends at its first NUL, which is why
// the text with an embedded NUL is tested on its own further down.
struct DecodeCase {
    // Becomes the last part of the test's name, so it must be unique in the table and made of
    // letters and digits only, as GoogleTest requires.
    const char* name;
    const char* text;
    bool accepted;
};

class BoardDecode : public testing::TestWithParam<DecodeCase> { };

TEST_P(BoardDecode, AcceptsOnlyWellTypedBoards)
{
    const DecodeCase& c = GetParam();
    EXPECT_EQ(BoardInset::decode(c.text).has_value(), c.accepted) << c.text;
}

// The rows come in pairs around one rule. An optional field may be null, as with gk, pitch and a
// step's marks, while null for the required x refuses the whole text. Types are not converted: x
// may be 60 or 60.5 but not "60", and n may be "10" but not 10. Unknown keys are skipped whatever
// they hold. A point with three numbers still decodes, because the number count matters only when
// the mark is painted.
INSTANTIATE_TEST_SUITE_P(
    Table, BoardDecode,
    testing::Values(
        DecodeCase{"emptyObject", "{}", true}, DecodeCase{"emptyText", "", false},
        DecodeCase{"topLevelArray", "[]", false}, DecodeCase{"topLevelString", "\"board\"", false},
        DecodeCase{"badSyntax", "{\"title\": }", false}, DecodeCase{"trailingGarbage", "{} x", false},
        DecodeCase{"comment", "{/* no */}", false}, DecodeCase{"invalidUtf8", "{\"title\": \"\xff\"}", false},
        DecodeCase{"numberN", R"({"pieces":[{"kind":"home","x":1,"y":2,"n":10}]})", false},
        DecodeCase{"stringN", R"({"pieces":[{"kind":"home","x":1,"y":2,"n":"10"}]})", true},
        DecodeCase{"missingX", R"({"pieces":[{"kind":"home","y":2}]})", false},
        DecodeCase{"nullX", R"({"pieces":[{"kind":"home","x":null,"y":2}]})", false},
        DecodeCase{"stringX", R"({"pieces":[{"kind":"home","x":"60","y":2}]})", false},
        DecodeCase{"integralX", R"({"pieces":[{"kind":"home","x":60,"y":2}]})", true},
        DecodeCase{"fractionX", R"({"pieces":[{"kind":"home","x":60.5,"y":2}]})", true},
        DecodeCase{"missingKind", R"({"pieces":[{"x":1,"y":2}]})", false},
        DecodeCase{"gkNumber", R"({"pieces":[{"kind":"away","x":1,"y":2,"gk":1}]})", false},
        DecodeCase{"gkTrue", R"({"pieces":[{"kind":"away","x":1,"y":2,"gk":true}]})", true},
        DecodeCase{"gkNull", R"({"pieces":[{"kind":"away","x":1,"y":2,"gk":null}]})", true},
        DecodeCase{"nullPiece", R"({"pieces":[null]})", false},
        DecodeCase{"threeNumberPoint", R"({"marks":[{"kind":"pass","pts":[[1,2,3],[4,5]]}]})", true},
        DecodeCase{"stringInPoint", R"({"marks":[{"kind":"pass","pts":[[1,"2"]]}]})", false},
        DecodeCase{"markWithoutPts", R"({"marks":[{"kind":"run"}]})", false},
        DecodeCase{"numberColour", R"({"marks":[{"kind":"run","color":16711680,"pts":[]}]})", false},
        DecodeCase{"teamNotObject", R"({"teams":{"home":"#ff0000"}})", false},
        DecodeCase{"teamColourNumber", R"({"teams":{"home":{"c":1}}})", false},
        DecodeCase{"posString", R"({"steps":[{"pos":{"a":"1,2"}}]})", false},
        DecodeCase{"posThreeNumbers", R"({"steps":[{"pos":{"a":[1,2,3]}}]})", true},
        DecodeCase{"stepMarksNull", R"({"steps":[{"marks":null}]})", true},
        DecodeCase{"titleNumber", R"({"title":7})", false}, DecodeCase{"sportBool", R"({"sport":true})", false},
        DecodeCase{"pitchNull", R"({"pitch":null})", true},
        DecodeCase{"unknownKeys", R"({"version":3,"pieces":[{"kind":"cone","x":1,"y":2,"label":{}}]})", true}),
    [](const testing::TestParamInfo<DecodeCase>& info) { return std::string(info.param.name); });

// The table above registers as Table/BoardDecode, so this and the other plain tests form a
// separate suite. A filter of BoardDecode.* runs only these and leaves the table out.
TEST(BoardDecode, ReadsEveryField)
{
    const auto board = BoardInset::decode(R"({
        "sport": "rugby", "title": "High press", "look": "slate", "pitch": "half",
        "teams": {"home": {"c": "#112233", "t": "#ffffff"}, "away": {}},
        "pieces": [{"id": "a", "kind": "home", "x": 10, "y": 20.5, "n": "9", "gk": false},
                   {"kind": "ball", "x": 50, "y": 35}],
        "marks": [{"kind": "zone", "color": "#00ff00", "pts": [[1, 2], [3, 4]]}],
        "steps": [{"pos": {"a": [12, 22]}, "marks": []}, {}]
    })");
    ASSERT_TRUE(board);
    EXPECT_EQ(board->sportKind(), Sport::rugby);
    EXPECT_EQ(board->title, "High press");
    EXPECT_EQ(board->look, "slate");
    EXPECT_EQ(board->pitch, "half");
    ASSERT_TRUE(board->teams);
    EXPECT_EQ(board->teams->at("home"), (BoardInset::Team{"#112233", "#ffffff"}));
    // An empty team object is kept as an entry with neither colour set, so at() finds it instead
    // of throwing.
    EXPECT_EQ(board->teams->at("away"), BoardInset::Team{});
    ASSERT_TRUE(board->pieces);
    EXPECT_EQ(board->pieces->at(0), (BoardInset::Piece{"a", "home", 10, 20.5, "9", false}));
    // Fields the text leaves out stay nullopt, so a missing gk can be told from the explicit false
    // of the piece before it.
    EXPECT_EQ(board->pieces->at(1), (BoardInset::Piece{std::nullopt, "ball", 50, 35, std::nullopt, std::nullopt}));
    ASSERT_TRUE(board->marks);
    EXPECT_EQ(board->marks->at(0), (BoardInset::Mark{"zone", "#00ff00", {{1, 2}, {3, 4}}}));
    ASSERT_TRUE(board->steps);
    ASSERT_EQ(board->steps->size(), 2u);
    EXPECT_EQ(board->steps->at(0).pos, (std::map<std::string, std::vector<double>>{{"a", {12, 22}}}));
    EXPECT_EQ(board->steps->at(0).marks, std::vector<BoardInset::Mark>{});
    EXPECT_EQ(board->steps->at(1), BoardInset::Step{});

    // Compares an optional with a plain Board, so a refused text would fail here as well as a
    // board with stray values.
    EXPECT_EQ(BoardInset::decode("{}"), BoardInset::Board{});
}

// A drawing's board is decoded once for every copy that shares its text, and
// again once its text is changed.
TEST(BoardDecode, ParsedOncePerText)
{
    Drawing inset(Kind::inset, "#c8f03a", {{0.7, 0.1}});
    inset.board = R"({"title":"Press","steps":[{},{}]})";
    const Drawing copy = inset;
    const auto first = BoardInset::parsed(inset.board);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->title, "Press");
    // The copy has not been edited yet, so both drawings must lead to the same parsed result.
    EXPECT_EQ(BoardInset::parsed(copy.board), first);

    // Editing one drawing's text must not reach the copy: afterwards this one reads Block and the
    // copy still reads Press. Both words have five letters, so the change has to be noticed even
    // though the text keeps its length.
    inset.board.edit().replace(inset.board->find("Press"), 5, "Block");
    const auto changed = BoardInset::parsed(inset.board);
    ASSERT_TRUE(changed);
    EXPECT_EQ(changed->title, "Block");
    EXPECT_EQ(BoardInset::parsed(copy.board)->title, "Press");

    inset.board = "not a board";
    EXPECT_FALSE(BoardInset::parsed(inset.board));
    // A drawing whose board was never set gives no result either, so callers have to test what
    // they get before using it.
    EXPECT_FALSE(BoardInset::parsed(Drawing(Kind::inset, "#c8f03a", {{0, 0}}).board));
}

TEST(BoardDecode, SportIsRugbyOnlyForTheExactWord)
{
    // std::pair deduces const char* from each literal, so texts of different lengths still share
    // one type and fit in one list. An unknown or missing sport is not an error: the board decodes
    // and counts as football.
    for (const auto& [text, sport] :
         {std::pair{R"({"sport":"rugby"})", Sport::rugby}, std::pair{R"({"sport":"Rugby"})", Sport::football},
          std::pair{R"({"sport":"union"})", Sport::football}, std::pair{R"({})", Sport::football}}) {
        const auto board = BoardInset::decode(text);
        ASSERT_TRUE(board) << text;
        EXPECT_EQ(board->sportKind(), sport) << text;
    }
}

TEST(BoardDecode, RefusesHostileTextsWithoutCrashing)
{
    // Brackets nested this deep would exhaust the stack of a parser that recursed without a limit.
    // A top-level array is refused in any case, so the second text hides the nesting under a key
    // the decoder knows.
    const std::string deep = std::string(200000, '[') + std::string(200000, ']');
    EXPECT_FALSE(BoardInset::decode(deep));
    const std::string deepInside = R"({"pieces":)" + std::string(100000, '[') + std::string(100000, ']') + "}";
    EXPECT_FALSE(BoardInset::decode(deepInside));
    // The title alone fills the whole allowance, and the twelve characters around it push the text
    // over maxTextBytes.
    std::string oversized = R"({"title":")" + std::string(BoardInset::maxTextBytes, 'a') + "\"}";
    EXPECT_FALSE(BoardInset::decode(oversized));
    // The explicit length keeps the NUL and the closing brace in the view; built from the bare
    // literal it would end after the first brace.
    EXPECT_FALSE(BoardInset::decode(std::string_view("{\0}", 3)));
    // 1e999 is valid JSON syntax but lies beyond the largest double, about 1.8e308, so it must be
    // refused and not become infinity.
    EXPECT_FALSE(BoardInset::decode(R"({"pieces":[{"kind":"home","x":1e999,"y":0}]})"));
}

// --- Listing the boards on this computer -----------------------------------

class BoardFolder : public testing::Test {
protected:
    // Each test gets a folder named after itself, so tests run in parallel processes don't disturb
    // each other. Clearing it first removes what an interrupted run left behind.
    void SetUp() override
    {
        const char* tmp = std::getenv("BV_TEST_TMP");
        root_ = fs::path(tmp != nullptr ? tmp : fs::temp_directory_path().string()) / "board_folder"
            / testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::remove_all(root_);
        fs::create_directories(root_);
        const char* old = std::getenv("BOARD_DATA_DIR");
        // Copied into a string before setenv runs, because the pointer from getenv may stop being
        // valid once the variable is changed.
        saved_ = old != nullptr ? std::optional<std::string>(old) : std::nullopt;
        setenv("BOARD_DATA_DIR", root_.c_str(), 1);
    }
    // GoogleTest calls this even after a failed assertion, so the variable is put back either way.
    // An unset variable is unset again and not left empty, to keep the environment exactly as it
    // was found.
    void TearDown() override
    {
        if (saved_) {
            setenv("BOARD_DATA_DIR", saved_->c_str(), 1);
        } else {
            unsetenv("BOARD_DATA_DIR");
        }
        fs::remove_all(root_);
    }
    // Creates a file with a chosen date and returns its full path for comparison with the listing.
    // The temporary stream closes at the end of its statement, before the date is set; a stream
    // still open could write later and replace the date with the current time.
    fs::path write(const fs::path& relative, fs::file_time_type date)
    {
        const fs::path path = root_ / relative;
        fs::create_directories(path.parent_path());
        std::ofstream(path) << "{}";
        fs::last_write_time(path, date);
        return path;
    }

    fs::path root_;
    std::optional<std::string> saved_;
};

TEST_F(BoardFolder, ListsJsonFilesNewestFirstThenTheLastOpenBoard)
{
    // The base time lies five hours back, so the latest offset used, three hours, is still in the
    // past.
    const auto ten = fs::file_time_type::clock::now() - 5h;
    const auto b = write("Boards/b.json", ten);
    const auto high = write("Boards/High press.json", ten + 2h);
    const auto ab = write("Boards/a.b.json", ten + 1h);
    const auto innerCurrent = write("Boards/current.json", ten - 1h);
    // These two carry the newest dates and the folder below is created just now, so if one of them
    // were wrongly listed it would turn up near the top and break the comparison.
    write("Boards/c.JSON", ten + 3h);
    write("Boards/d.txt", ten + 3h);
    fs::create_directories(root_ / "Boards" / "folder.json");
    const auto current = write("current.json", ten);

    // Dates fall from two hours after the base to one hour before it. The current.json beside the
    // Boards folder comes last although it is newer than the one inside, so it is appended and not
    // sorted in. Only the last extension is dropped, which turns a.b.json into a.b.
    const std::vector<BoardInset::Entry> expected{
        {"High press", high}, {"a.b", ab}, {"b", b}, {"current", innerCurrent}, {"Last open board", current}};
    EXPECT_EQ(BoardInset::available(), expected);
}

TEST_F(BoardFolder, EqualDatesKeepTheListingOrder)
{
    const auto date = fs::file_time_type::clock::now() - 1h;
    for (const char* name : {"p.json", "q.json", "r.json", "s.json"}) {
        write(fs::path("Boards") / name, date);
    }
    std::vector<std::string> listed;
    // The order of a directory iterator is unspecified, so the expected names are read from the
    // folder itself and not written down. Sorting by date must therefore be stable: entries with
    // equal dates may not change places.
    for (fs::directory_iterator it(root_ / "Boards"); it != fs::directory_iterator(); ++it) {
        listed.push_back(it->path().stem().string());
    }
    std::vector<std::string> names;
    for (const auto& entry : BoardInset::available()) {
        names.push_back(entry.name);
    }
    EXPECT_EQ(names, listed);
}

TEST_F(BoardFolder, MissingOrEmptyFoldersListNothingButTheLastOpenBoard)
{
    // The data folder exists here but has no Boards folder in it; the next check points at a data
    // folder that doesn't exist at all. Both must give an empty list and not throw.
    EXPECT_TRUE(BoardInset::available().empty());
    setenv("BOARD_DATA_DIR", (root_ / "missing").c_str(), 1);
    EXPECT_TRUE(BoardInset::available().empty());
    setenv("BOARD_DATA_DIR", root_.c_str(), 1);
    const auto current = write("current.json", fs::file_time_type::clock::now());
    EXPECT_EQ(BoardInset::available(), (std::vector<BoardInset::Entry>{{"Last open board", current}}));
}

TEST_F(BoardFolder, FolderComesFromTheEnvironmentOrTheDataFolder)
{
    EXPECT_EQ(BoardInset::folder(), root_);
    // An empty variable counts as unset, so the folder is taken from XDG_DATA_HOME instead.
    setenv("BOARD_DATA_DIR", "", 1);
    const char* xdg = std::getenv("XDG_DATA_HOME");
    // The fixture restores only BOARD_DATA_DIR, so this test has to save and restore XDG_DATA_HOME
    // itself. The check in between is an EXPECT, as a failing ASSERT would return before the
    // restoring code.
    const std::optional<std::string> savedXdg = xdg != nullptr ? std::optional<std::string>(xdg) : std::nullopt;
    setenv("XDG_DATA_HOME", "/data/home", 1);
    EXPECT_EQ(BoardInset::folder(), fs::path("/data/home/Brenvik Board"));
    if (savedXdg) {
        setenv("XDG_DATA_HOME", savedXdg->c_str(), 1);
    } else {
        unsetenv("XDG_DATA_HOME");
    }
}

// --- Inset rectangle and step timing ----------------------------------------

Drawing insetDrawing(const std::string& board)
{
    // No points are given, so rect falls back to its default place near the top right corner.
    Drawing drawing(Kind::inset, "#c8f03a", {});
    drawing.board = board;
    return drawing;
}

TEST(BoardRect, PlacesAndSizesTheInset)
{
    struct Case {
        const char* board;
        // Height divided by width: the pitch with a margin of 4 on every side, plus a title band
        // of 0.09 of the width. A whole football pitch gives (68 + 8) / (105 + 8) + 0.09, about
        // 0.763, so a width of 384 makes the inset about 293 high.
        double heightFactor;
    };
    const QSizeF size(1280, 720);
    for (const Case& c : {Case{"{}", 76.0 / 113 + 0.09}, Case{R"({"sport":"rugby"})", 78.0 / 128 + 0.09},
                          Case{R"({"pitch":"half"})", 76.0 / 60.5 + 0.09},
                          Case{R"({"sport":"rugby","pitch":"half"})", 78.0 / 68 + 0.09}}) {
        const auto board = BoardInset::decode(c.board);
        ASSERT_TRUE(board);
        const QRectF r = BoardInset::rect(insetDrawing(c.board), *board, size);
        // With no point set, the corner lies at 0.68 of the width and 0.04 of the height, and the
        // inset is 0.3 of the width: 870.4, 28.8 and 384 on a 1280 by 720 target.
        EXPECT_NEAR(r.x(), 870.4, 1e-9) << c.board;
        EXPECT_NEAR(r.y(), 28.8, 1e-9) << c.board;
        EXPECT_NEAR(r.width(), 384, 1e-9) << c.board;
        EXPECT_NEAR(r.height(), c.heightFactor * 384, 1e-9) << c.board;
    }
    const auto board = BoardInset::decode("{}");
    Drawing moved = insetDrawing("{}");
    // The first point, in fractions of the target, becomes the top left corner: 0.1 × 1280 = 128
    // and 0.5 × 720 = 360. The size scales the default width, so 0.5 gives 192.
    moved.points = {Pt{0.1, 0.5}};
    moved.size = 0.5;
    const QRectF r = BoardInset::rect(moved, *board, size);
    EXPECT_EQ(r.topLeft(), QPointF(128, 360));
    EXPECT_NEAR(r.width(), 192, 1e-9);
}

// Every step has a mark of its own kind and the board itself has a pen mark, so the kind alone
// tells which source was used. Piece b appears only in the last step and keeps its own place of
// 50, 50 until then.
constexpr const char* threeSteps = R"({
    "pieces": [{"id": "a", "kind": "home", "x": 0, "y": 0}, {"id": "b", "kind": "away", "x": 50, "y": 50}],
    "marks": [{"kind": "pen", "pts": [[9, 9], [8, 8]]}],
    "steps": [
        {"pos": {"a": [10, 0]}, "marks": [{"kind": "pass", "pts": [[0, 0], [1, 1]]}]},
        {"pos": {"a": [20, 0]}, "marks": [{"kind": "run", "pts": [[0, 0], [1, 1]]}]},
        {"pos": {"a": [30, 0], "b": [60, 50]}, "marks": [{"kind": "zone", "pts": [[0, 0], [1, 1]]}]}
    ]})";

TEST(BoardPositions, PlaysThroughTheStepsDuringThePause)
{
    const auto board = BoardInset::decode(threeSteps);
    ASSERT_TRUE(board);
    Drawing drawing = insetDrawing(threeSteps);
    drawing.boardPlay = true;

    struct Case {
        double clock;
        double ax;
        double bx;
        const char* mark;
    };
    // Duration 5: moves 0→1 over 0.6…2.5 s, 1→2 over 2.5…4.4 s, marks switch midway.
    for (const Case& c :
         {Case{0.0, 10, 50, "pass"}, Case{0.6, 10, 50, "pass"},
          Case{1.0, 10 + 10 * 2 * (0.4 / 1.9) * (0.4 / 1.9), 50, "pass"},
          Case{1.54, 10 + 10 * 2 * (0.94 / 1.9) * (0.94 / 1.9), 50, "pass"},
          Case{1.56, 10 + 10 * (1 - (2 - 2 * 0.96 / 1.9) * (2 - 2 * 0.96 / 1.9) / 2), 50, "run"},
          Case{2.5, 20, 50, "run"}, Case{3.45, 25, 55, "zone"}, Case{4.4, 30, 60, "zone"}, Case{9.0, 30, 60, "zone"}}) {
        const auto moment = BoardInset::positions(drawing, *board, c.clock, 5);
        EXPECT_NEAR(moment.positions.at("a").x, c.ax, 1e-9) << c.clock;
        EXPECT_NEAR(moment.positions.at("b").x, c.bx, 1e-9) << c.clock;
        ASSERT_EQ(moment.marks.size(), 1u) << c.clock;
        EXPECT_EQ(moment.marks[0].kind, c.mark) << c.clock;
    }

    // A 1.2 s pause plays over a 0.5 s window from 0.6 s.
    EXPECT_NEAR(BoardInset::positions(drawing, *board, 0.85, 1.2).positions.at("a").x, 20, 1e-9);
    // The two moves share the half second, 0.25 s each, so the first ends at 0.85 s and the second
    // at 1.1 s.
    EXPECT_NEAR(BoardInset::positions(drawing, *board, 1.1, 1.2).positions.at("a").x, 30, 1e-9);
}

TEST(BoardPositions, StillPicturesShowTheChosenStepOrTheBoard)
{
    const auto board = BoardInset::decode(threeSteps);
    ASSERT_TRUE(board);
    Drawing drawing = insetDrawing(threeSteps);
    drawing.boardPlay = true;

    // No clock: no animation, the chosen step.
    drawing.boardStep = 1;
    auto moment = BoardInset::positions(drawing, *board, std::nullopt, 5);
    EXPECT_EQ(moment.positions.at("a"), (Pt{20, 0}));
    EXPECT_EQ(moment.positions.at("b"), (Pt{50, 50}));
    EXPECT_EQ(moment.marks.at(0).kind, "run");

    // One below the first index and one past the last: both mean no step, so the pieces stand at
    // their own places with the board's own marks.
    for (const std::int64_t step : {std::int64_t{-1}, std::int64_t{3}}) {
        drawing.boardStep = step;
        moment = BoardInset::positions(drawing, *board, std::nullopt, 5);
        EXPECT_EQ(moment.positions.at("a"), (Pt{0, 0}));
        ASSERT_EQ(moment.marks.size(), 1u);
        EXPECT_EQ(moment.marks[0].kind, "pen");
    }

    // A step without marks shows none, even though the board has its own.
    const char* bare =
        R"({"pieces":[{"id":"a","kind":"home","x":1,"y":1}],"marks":[{"kind":"pen","pts":[]}],"steps":[{}]})";
    const auto bareBoard = BoardInset::decode(bare);
    ASSERT_TRUE(bareBoard);
    Drawing first = insetDrawing(bare);
    first.boardStep = 0;
    first.boardPlay = true; // a single step cannot play
    moment = BoardInset::positions(first, *bareBoard, 2.0, 5);
    EXPECT_TRUE(moment.marks.empty());
    EXPECT_EQ(moment.positions.at("a"), (Pt{1, 1}));
}

// --- Painting ------------------------------------------------------------------

namespace painting {

const QSizeF target(1280, 720);

// Target point of pitch metres inside the inset of a whole football board.
QPointF at(const QRectF& r, double x, double y)
{
    const double k = r.width() / 113;
    return {r.x() + (x + 4) * k, r.y() + 0.09 * r.width() + (y + 4) * k};
}

// Paints on opaque black without a clock, so steps never animate here. The parameter p is how far
// the inset has faded in, from 0 to 1.
QImage paint(const Drawing& drawing, double p = 1)
{
    QImage image(target.toSize(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::black);
    gfx::Context ctx(image);
    BoardInset::draw(ctx, drawing, p, std::nullopt, 6, target);
    return image;
}

QColor pixel(const QImage& image, QPointF p)
{
    return image.pixelColor(int(std::floor(p.x())), int(std::floor(p.y())));
}

TEST(BoardPaint, PaintsPiecesInTheirColours)
{
    const char* text = R"({
        "teams": {"home": {"c": "#112233"}, "away": {"c": "#445566", "t": "#000000"}},
        "pieces": [
            {"kind": "home", "x": 20, "y": 20},
            {"kind": "away", "x": 40, "y": 20},
            {"kind": "away", "x": 60, "y": 20, "gk": true},
            {"kind": "home", "x": 80, "y": 20, "gk": true},
            {"kind": "ball", "x": 20, "y": 50},
            {"kind": "cone", "x": 40, "y": 50},
            {"kind": "flag", "x": 60, "y": 50},
            {"id": "m", "kind": "home", "x": 80, "y": 50}],
        "steps": [{"pos": {"m": [90, 60]}}]})";
    // The pieces have no number, so the pixel at a piece's centre can be compared with its fill.
    // Goalkeepers take a fixed colour of their own for each side, even though both teams set
    // theirs.
    Drawing drawing = insetDrawing(text);
    drawing.boardStep = 0;
    const QImage image = paint(drawing);
    const auto board = BoardInset::decode(text);
    const QRectF r = BoardInset::rect(drawing, *board, target);

    struct Case {
        double x, y;
        QColor colour;
    };
    for (const Case& c :
         {Case{20, 20, QColor("#112233")}, Case{40, 20, QColor("#445566")}, Case{60, 20, QColor("#2ecc71")},
          Case{80, 20, QColor("#ffd23f")}, Case{20, 50, QColor(Qt::white)}, Case{40, 50, QColor("#ff7a1a")},
          Case{90, 60, QColor("#112233")}}) {
        EXPECT_EQ(pixel(image, at(r, c.x, c.y)), c.colour) << c.x << "," << c.y;
    }
    // Nothing for the unknown kind, and the moved piece left its own place: grass.
    for (const QPointF p : {at(r, 60, 50), at(r, 80, 50)}) {
        const QColor grass = pixel(image, p);
        // Grass is recognised by green well above red, not by an exact colour, so the check
        // doesn't depend on the pitch's precise shade.
        EXPECT_GT(grass.green(), grass.red() + 50) << p.x() << "," << p.y();
    }
}

TEST(BoardPaint, FadesInAndHonoursThePanelOpacity)
{
    const char* text = R"({"pieces": [{"kind": "home", "x": 52.5, "y": 34}]})";
    Drawing drawing = insetDrawing(text);
    const QRectF r = BoardInset::rect(drawing, *BoardInset::decode(text), target);
    const QPointF panel(r.right() - 4, r.y() + 4); // title band, clear of the title
    const QPointF piece = at(r, 52.5, 34);

    const QImage black = [] {
        QImage image(target.toSize(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::black);
        return image;
    }();
    EXPECT_EQ(paint(drawing, 0), black);
    // A board that doesn't decode paints nothing at all, not even an empty panel.
    EXPECT_EQ(paint(insetDrawing("{\"pieces\": 1}")), black);

    // Panel sRGB (0.05, 0.09, 0.13) at 0.92 × eased p over black.
    struct Case {
        double p;
        double opacity;
        double panelAlpha;
        double pieceAlpha;
    };
    // A p of 0.5 eases to 1 − 0.5³ = 0.875. Full opacity then gives a panel blue of 0.13 × 255 ×
    // 0.92, about 30.5, or 26.7 at half time. The last row shows that boxOpacity hides the panel
    // but leaves the piece solid.
    for (const Case& c : {Case{1, 1, 0.92, 1}, Case{0.5, 1, 0.92 * 0.875, 0.875}, Case{1, 0, 0, 1}}) {
        drawing.boxOpacity = c.opacity;
        const QImage image = paint(drawing, c.p);
        EXPECT_NEAR(pixel(image, panel).blue(), 0.13 * 255 * c.panelAlpha, 1.5) << c.p << " " << c.opacity;
        // Each shape fades on its own, so a half-faded piece lets the pitch through.
        const int red = pixel(image, piece).red();
        // The piece's full red is 215. At 0.875 it contributes 188, and what lies below can only
        // add to that, so the result must fall between 188 and 213.
        EXPECT_GE(red, int(0xd7 * c.pieceAlpha)) << c.p << " " << c.opacity;
        EXPECT_LE(red, c.pieceAlpha < 1 ? 0xd7 - 2 : 0xd7) << c.p << " " << c.opacity;
    }
}

TEST(BoardPaint, TitlesWithTheDrawingsTextOrTheBoardsInUpperCase)
{
    const auto titled = [](const char* board, const char* text) {
        Drawing drawing = insetDrawing(board);
        drawing.text = text;
        return paint(drawing);
    };
    // Whole images are compared, so the boards differ in nothing but the title. The second pair
    // shows that the drawing's text wins over the board's title and is put in upper case too.
    const QImage boardTitle = titled(R"({"title": "High press"})", "");
    EXPECT_EQ(boardTitle, titled("{}", "HIGH PRESS"));
    EXPECT_EQ(titled(R"({"title": "High press"})", "Press"), titled("{}", "PRESS"));
    // Without these two checks, the equalities above would also hold if no title were painted at
    // all.
    EXPECT_NE(titled("{}", ""), boardTitle);
    EXPECT_NE(titled("{}", ""), titled("{}", "PRESS"));
}

TEST(BoardPaint, DrawsMarksByTheirKind)
{
    // A large whole football inset at the top left: 960 wide, 8.5 units a metre.
    const auto paintWith = [](const std::string& marks) {
        Drawing drawing = insetDrawing(R"({"marks": [)" + marks + "]}");
        drawing.points = {Pt{0, 0}};
        drawing.size = 2.5;
        return paint(drawing);
    };
    const QImage bare = paintWith("");
    // The same corner and width that the point and size above produce: 2.5 × 384 = 960. The height
    // stays 0 because at() never reads it.
    const QRectF r(0, 0, 960, 0);
    enum Expect { mark, untouched, quarter };
    struct Case {
        std::string mark;
        double x, y;
        Expect expect;
    };
    const QColor red(255, 0, 0);
    const auto straight = [](const char* kind) {
        return std::string(R"({"color": "#ff0000", "pts": [[10, 40], [50, 40]], "kind": ")") + kind + "\"}";
    };
    for (const Case& c : {
             // A zone fills the box of its first and last usable points at 0.25.
             Case{R"({"kind": "zone", "color": "#ff0000", "pts": [[30, 30], [99, 99, 99], [10, 10]]})", 20, 20,
                  quarter},
             Case{R"({"kind": "zone", "color": "#ff0000", "pts": [[30, 30], [99, 99, 99], [10, 10]]})", 35, 20,
                  untouched},
             // A pass goes straight from its first to its last point, head on.
             Case{R"({"kind": "pass", "color": "#ff0000", "pts": [[10, 40], [30, 55], [50, 40]]})", 30, 40, mark},
             Case{R"({"kind": "pass", "color": "#ff0000", "pts": [[10, 40], [30, 55], [50, 40]]})", 20, 47.5,
                  untouched},
             Case{R"({"kind": "pass", "color": "#ff0000", "pts": [[10, 40], [30, 55], [50, 40]]})", 48.6, 40.35, mark},
             // A pen stroke has no head; a run is dashed 1.3 m on, 0.9 m off.
             Case{straight("pen"), 30, 40, mark},
             Case{straight("pen"), 48.6, 40.35, untouched},
             Case{straight("run"), 10.65, 40, mark},
             Case{straight("run"), 11.75, 40, untouched},
             Case{straight("run"), 48.6, 40.35, mark},
             // Other kinds are solid arrows; one usable point paints nothing.
             Case{straight("flag"), 11.75, 40, mark},
             Case{R"({"kind": "pass", "color": "#ff0000", "pts": [[10, 40], [50, 40, 0]]})", 30, 40, untouched},
         }) {
        const QImage image = paintWith(c.mark);
        const QPointF p = at(r, c.x, c.y);
        const QColor got = pixel(image, p);
        const QColor before = pixel(bare, p);
        switch (c.expect) {
        case mark:
            EXPECT_EQ(got, red) << c.mark << " at " << c.x << "," << c.y;
            break;
        case untouched:
            EXPECT_EQ(got, before) << c.mark << " at " << c.x << "," << c.y;
            break;
        case quarter:
            // A quarter of full red over three quarters of the pitch. The tolerance of 2 allows
            // for rounding in the blend.
            EXPECT_NEAR(got.red(), 0.25 * 255 + 0.75 * before.red(), 2) << c.mark;
            EXPECT_NEAR(got.green(), 0.75 * before.green(), 2) << c.mark;
            break;
        }
    }
}

} // namespace painting

} // namespace
