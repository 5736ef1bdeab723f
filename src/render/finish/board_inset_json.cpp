/*
 * Turns a board's text into a `Board`, or into nothing. `decode` parses the text once, then hands
 * the value of each known key to a reader; the array and map readers take another reader for their
 * elements, so nested types are built by passing readers to readers. A refusal travels up as an
 * empty optional until `decode` returns it. Unknown keys are not looked up, so they refuse
 * nothing.
 */
#include "render/finish/board_inset.h"

#include <nlohmann/json.hpp>

// The board application's files are read strictly: one bad value anywhere
// refuses the whole board, so a board is never shown half right. Every reader
// below returns nothing on the first value of the wrong JSON type.

namespace BoardInset {

namespace {

using Json = nlohmann::json;

// An absent key and a JSON null both leave an optional field absent.
const Json* member(const Json& object, const char* key)
{
    const auto it = object.find(key);
    if (it == object.end() || it->is_null()) {
        return nullptr;
    }
    // Points into the parsed document, so it is good only while that lives.
    return &*it;
}

// Reads an optional key with `read`; false when the key is present and unreadable.
template <typename T, typename Read>
bool optionalField(const Json& object, const char* key, std::optional<T>& field, Read read)
{
    const Json* value = member(object, key);
    if (value == nullptr) {
        return true;
    }
    std::optional<T> parsed = read(*value);
    if (!parsed) {
        return false;
    }
    field = std::move(*parsed);
    return true;
}

std::optional<std::string> readString(const Json& value)
{
    // Checked before the `get`, which would throw on another type.
    if (!value.is_string()) {
        return std::nullopt;
    }
    return value.get<std::string>();
}

std::optional<bool> readBool(const Json& value)
{
    if (!value.is_boolean()) {
        return std::nullopt;
    }
    return value.get<bool>();
}

std::optional<double> readNumber(const Json& value)
{
    // Whole numbers count too and become doubles; a number in quotes is refused.
    if (!value.is_number()) {
        return std::nullopt;
    }
    return value.get<double>();
}

std::optional<std::vector<double>> readNumbers(const Json& value)
{
    // Lists of any length pass: a position of three numbers still decodes, and is passed over only
    // when a step's positions are worked out.
    if (!value.is_array()) {
        return std::nullopt;
    }
    std::vector<double> numbers;
    numbers.reserve(value.size());
    for (const Json& element : value) {
        const auto number = readNumber(element);
        if (!number) {
            return std::nullopt;
        }
        numbers.push_back(*number);
    }
    return numbers;
}

// `T` cannot be deduced from the arguments, so callers name it. An empty array gives an empty
// list, not a refusal, while a null element is refused: null stands for absence only as the value
// of an optional key.
template <typename T, typename Read> std::optional<std::vector<T>> readArray(const Json& value, Read read)
{
    if (!value.is_array()) {
        return std::nullopt;
    }
    std::vector<T> items;
    items.reserve(value.size());
    for (const Json& element : value) {
        std::optional<T> item = read(element);
        if (!item) {
            return std::nullopt;
        }
        items.push_back(std::move(*item));
    }
    return items;
}

template <typename T, typename Read> std::optional<std::map<std::string, T>> readMap(const Json& value, Read read)
{
    if (!value.is_object()) {
        return std::nullopt;
    }
    std::map<std::string, T> items;
    for (const auto& [key, element] : value.items()) {
        std::optional<T> item = read(element);
        if (!item) {
            return std::nullopt;
        }
        items.emplace(key, std::move(*item));
    }
    return items;
}

// A required key: present, not null, and readable.
template <typename T, typename Read> bool requiredField(const Json& object, const char* key, T& field, Read read)
{
    const Json* value = member(object, key);
    // Null counts as missing here, so it refuses the object where an optional key would let it
    // pass.
    if (value == nullptr) {
        return false;
    }
    std::optional<T> parsed = read(*value);
    if (!parsed) {
        return false;
    }
    field = std::move(*parsed);
    return true;
}

std::optional<Team> readTeam(const Json& value)
{
    // Looking up a key in a value that is no object finds nothing, so without this check a plain 5
    // would pass as a team with no colours.
    if (!value.is_object()) {
        return std::nullopt;
    }
    Team team;
    if (!optionalField(value, "c", team.c, readString) || !optionalField(value, "t", team.t, readString)) {
        return std::nullopt;
    }
    return team;
}

std::optional<Piece> readPiece(const Json& value)
{
    if (!value.is_object()) {
        return std::nullopt;
    }
    Piece piece;
    // Stops at the first failure, and the half-filled piece is dropped. A kind of "ball" with x 10
    // and y 5 is enough; the other fields then stay absent.
    const bool ok = optionalField(value, "id", piece.id, readString)
        && requiredField(value, "kind", piece.kind, readString) && requiredField(value, "x", piece.x, readNumber)
        && requiredField(value, "y", piece.y, readNumber) && optionalField(value, "n", piece.n, readString)
        && optionalField(value, "gk", piece.gk, readBool);
    if (!ok) {
        return std::nullopt;
    }
    return piece;
}

std::optional<Mark> readMark(const Json& value)
{
    if (!value.is_object()) {
        return std::nullopt;
    }
    Mark mark;
    // Two levels of arrays: [[1, 2], [3, 4]] gives two points. An empty list passes, but a missing
    // `pts` refuses the mark.
    const auto readPoints = [](const Json& v) { return readArray<std::vector<double>>(v, readNumbers); };
    const bool ok = requiredField(value, "kind", mark.kind, readString)
        && optionalField(value, "color", mark.color, readString) && requiredField(value, "pts", mark.pts, readPoints);
    if (!ok) {
        return std::nullopt;
    }
    return mark;
}

std::optional<Step> readStep(const Json& value)
{
    if (!value.is_object()) {
        return std::nullopt;
    }
    Step step;
    const auto readPos = [](const Json& v) { return readMap<std::vector<double>>(v, readNumbers); };
    const auto readMarks = [](const Json& v) { return readArray<Mark>(v, readMark); };
    // Both keys may be absent: {} is a step that moves nothing and shows no marks.
    if (!optionalField(value, "pos", step.pos, readPos) || !optionalField(value, "marks", step.marks, readMarks)) {
        return std::nullopt;
    }
    return step;
}

} // namespace

Sport Board::sportKind() const { return sport == "rugby" ? Sport::rugby : Sport::football; }

std::optional<Board> decode(std::string_view text)
{
    // Refused before parsing, so no document is built from it; a text of exactly the limit is
    // still read.
    if (text.size() > maxTextBytes) {
        return std::nullopt;
    }
    // Without exceptions: a syntax error gives a discarded value. The parser
    // rejects comments, trailing garbage and invalid UTF-8, and it neither
    // recurses nor frees recursively, so deep nesting cannot exhaust the stack.
    const Json root = Json::parse(text.begin(), text.end(), nullptr, false);
    // An empty text is a syntax error; [] and 5 are valid JSON but no board.
    if (root.is_discarded() || !root.is_object()) {
        return std::nullopt;
    }
    Board board;
    // The templates need their element type named, so these wrappers make callables that the field
    // readers can take.
    const auto readTeams = [](const Json& v) { return readMap<Team>(v, readTeam); };
    const auto readPieces = [](const Json& v) { return readArray<Piece>(v, readPiece); };
    const auto readMarks = [](const Json& v) { return readArray<Mark>(v, readMark); };
    const auto readSteps = [](const Json& v) { return readArray<Step>(v, readStep); };
    // No key is required here: {} decodes to a board with every field absent, while a `steps` of 3
    // refuses the whole board.
    const bool ok = optionalField(root, "sport", board.sport, readString)
        && optionalField(root, "title", board.title, readString) && optionalField(root, "look", board.look, readString)
        && optionalField(root, "pitch", board.pitch, readString) && optionalField(root, "teams", board.teams, readTeams)
        && optionalField(root, "pieces", board.pieces, readPieces)
        && optionalField(root, "marks", board.marks, readMarks) && optionalField(root, "steps", board.steps, readSteps);
    if (!ok) {
        return std::nullopt;
    }
    return board;
}

} // namespace BoardInset
