#include "model/json_tree.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <type_traits>
#include <utility>

namespace JsonTree {

using nlohmann::json;

namespace {

constexpr std::size_t pointNumbers = 2;
constexpr std::size_t rowNumbers = 9;
// Values a point object (the object and its two numbers) and a row (the
// array and its nine numbers) take in the tree before they are packed.
constexpr std::size_t pointValues = 1 + pointNumbers;
constexpr std::size_t rowValues = 1 + rowNumbers;

// A number a reader takes: a tree built in code can hold infinity or NaN,
// which could not be written back.
bool isFinite(const json& value) { return value.is_number() && std::isfinite(value.get<double>()); }

bool isPoint(const json& value)
{
    if (!value.is_object() || value.size() != pointNumbers) return false;
    const auto x = value.find("x"), y = value.find("y");
    return x != value.end() && y != value.end() && isFinite(*x) && isFinite(*y);
}

bool isRow(const json& value)
{
    if (!value.is_array() || value.size() != rowNumbers) return false;
    for (const json& v : value)
        if (!isFinite(v)) return false;
    return true;
}

json::binary_t block(const std::vector<double>& numbers, std::uint64_t subtype)
{
    json::binary_t bytes(std::vector<std::uint8_t>(numbers.size() * sizeof(double)), subtype);
    if (!numbers.empty()) std::memcpy(bytes.data(), numbers.data(), bytes.size());
    return bytes;
}

// A block's doubles as records of a few doubles each (points, rows).
template <typename Record> std::vector<Record> unpacked(const json::binary_t& bytes)
{
    static_assert(std::is_trivially_copyable_v<Record> && sizeof(Record) % sizeof(double) == 0);
    std::vector<Record> out(bytes.size() / sizeof(Record));
    if (!out.empty()) std::memcpy(out.data(), bytes.data(), out.size() * sizeof(Record));
    return out;
}

bool isBlock(const json& value, std::uint64_t subtype)
{
    return value.is_binary() && value.get_binary().has_subtype() && value.get_binary().subtype() == subtype;
}

// Builds the tree from the parser's events, packing as it goes: an array is
// kept as a block while every element so far fits one, and is turned back
// into plain elements at the first one that doesn't.
class Builder : public nlohmann::json_sax<json> {
public:
    Builder(std::string_view text, Packing packing, const Limits& limits)
        : text_(text), packing_(packing), limits_(limits)
    {
    }

    json take() { return std::move(root_); }
    const std::string& refusal() const { return refusal_; }

    bool null() override { return add(json(nullptr)); }
    bool boolean(bool value) override { return add(json(value)); }
    bool number_integer(number_integer_t value) override { return add(json(value)); }
    bool number_unsigned(number_unsigned_t value) override { return add(json(value)); }
    bool number_float(number_float_t value, const string_t&) override { return add(json(value)); }
    bool string(string_t& value) override { return add(json(std::move(value))); }
    bool binary(binary_t& value) override { return add(json::binary(std::move(value))); }

    bool start_object(std::size_t) override { return open(json::value_t::object); }
    bool key(string_t& name) override
    {
        slot_ = &(*stack_.back().value)[name];
        return true;
    }
    bool end_object() override { return close(); }
    bool start_array(std::size_t) override { return open(json::value_t::array); }
    bool end_array() override { return close(); }

    bool parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception& error) override
    {
        // Where, not what: the reader's own words quote the bytes it stopped
        // at, and those are whatever the file holds (a broken letter, a
        // control character), shown to the coach in an alert.
        const std::string_view said = error.what();
        const auto [line, column] = placeOf(position);
        return refuse(said.find("ill-formed UTF-8") != std::string_view::npos
                          ? "it isn't valid UTF-8 text at line " + std::to_string(line)
                          : "it isn't valid JSON at line " + std::to_string(line) + ", column "
                              + std::to_string(column));
    }

private:
    enum class Mode { unknown, points, rows, plain };

    struct Frame {
        json* value;
        Mode mode = Mode::unknown;
        std::vector<double> packed;
    };

    // The line and the column (in bytes), counted from 1, of the reader's
    // count of bytes read when it stopped: the last of them is where it did.
    std::pair<std::size_t, std::size_t> placeOf(std::size_t position) const
    {
        const std::string_view before = text_.substr(0, position > 0 ? position - 1 : 0);
        const std::size_t line = 1 + std::size_t(std::count(before.begin(), before.end(), '\n'));
        const std::size_t lineStart = before.rfind('\n') == std::string_view::npos ? 0 : before.rfind('\n') + 1;
        return {line, before.size() - lineStart + 1};
    }

    bool refuse(std::string why)
    {
        if (refusal_.empty()) refusal_ = std::move(why);
        return false;
    }

    bool counted()
    {
        if (++values_ <= limits_.values) return true;
        return refuse("it holds more than " + std::to_string(limits_.values) + " values");
    }

    // Puts a completed value where the parser is: the root, the key just
    // read, or the end of the array being read.
    json* place(json&& value)
    {
        if (stack_.empty()) {
            root_ = std::move(value);
            return &root_;
        }
        Frame& top = stack_.back();
        if (top.value->is_object()) {
            *slot_ = std::move(value);
            return slot_;
        }
        top.value->push_back(std::move(value));
        return &top.value->back();
    }

    bool add(json&& value)
    {
        if (!counted()) return false;
        place(std::move(value));
        settle();
        return true;
    }

    bool open(json::value_t type)
    {
        if (int(stack_.size()) >= limits_.depth)
            return refuse("it nests more than " + std::to_string(limits_.depth) + " levels deep");
        if (!counted()) return false;
        stack_.push_back(Frame{place(json(type)), Mode::unknown, {}});
        return true;
    }

    bool close()
    {
        Frame done = std::move(stack_.back());
        stack_.pop_back();
        if (done.mode == Mode::points) *done.value = block(done.packed, pointsBlock);
        if (done.mode == Mode::rows) *done.value = block(done.packed, rowsBlock);
        settle();
        return refusal_.empty();
    }

    // Packs the array's newest element when it fits the array's block, or
    // gives up packing that array.
    void settle()
    {
        if (packing_ == Packing::none || stack_.empty() || !stack_.back().value->is_array()) return;
        Frame& top = stack_.back();
        json& array = *top.value;
        const json& last = array.back();
        const bool point = (top.mode == Mode::unknown || top.mode == Mode::points) && isPoint(last);
        const bool row = !point && (top.mode == Mode::unknown || top.mode == Mode::rows) && isRow(last);
        if (point) {
            top.packed.push_back(last["x"].get<double>());
            top.packed.push_back(last["y"].get<double>());
            top.mode = Mode::points;
            values_ -= pointValues;
        } else if (row) {
            for (const json& v : last) top.packed.push_back(v.get<double>());
            top.mode = Mode::rows;
            values_ -= rowValues;
        } else {
            unpack(top);
            return;
        }
        array.get_ref<json::array_t&>().pop_back();
    }

    // Turns the packed elements back into plain ones before the newest.
    void unpack(Frame& top)
    {
        const Mode mode = top.mode;
        top.mode = Mode::plain;
        if (mode != Mode::points && mode != Mode::rows) return;
        json& array = *top.value;
        json last = std::move(array.back());
        array.get_ref<json::array_t&>().pop_back();
        const std::size_t width = mode == Mode::points ? pointNumbers : rowNumbers;
        for (std::size_t i = 0; i + width <= top.packed.size(); i += width) {
            if (mode == Mode::points) {
                array.push_back(json{{"x", top.packed[i]}, {"y", top.packed[i + 1]}});
            } else {
                array.push_back(json(std::vector<double>(top.packed.begin() + std::ptrdiff_t(i),
                                                         top.packed.begin() + std::ptrdiff_t(i + width))));
            }
            values_ += mode == Mode::points ? pointValues : rowValues;
        }
        top.packed = {};
        array.push_back(std::move(last));
        if (values_ > limits_.values) refuse("it holds more than " + std::to_string(limits_.values) + " values");
    }

    std::string_view text_;
    Packing packing_;
    Limits limits_;
    json root_;
    std::vector<Frame> stack_;
    json* slot_ = nullptr;
    std::size_t values_ = 0;
    std::string refusal_;
};

} // namespace

json parse(std::string_view text, Packing packing, const Limits& limits)
{
    Builder builder(text, packing, limits);
    const bool read = json::sax_parse(text.begin(), text.end(), &builder);
    if (!read || !builder.refusal().empty())
        throw Refused(builder.refusal().empty() ? std::string("it isn't JSON") : builder.refusal());
    return builder.take();
}

std::optional<std::vector<Pt>> points(const json& value)
{
    if (isBlock(value, pointsBlock)) {
        return unpacked<Pt>(value.get_binary());
    }
    if (!value.is_array()) return std::nullopt;
    std::vector<Pt> out;
    out.reserve(value.size());
    for (const json& element : value) {
        if (!element.is_object()) return std::nullopt;
        const auto x = element.find("x"), y = element.find("y");
        if (x == element.end() || y == element.end() || !isFinite(*x) || !isFinite(*y)) return std::nullopt;
        out.push_back(Pt{x->get<double>(), y->get<double>()});
    }
    return out;
}

std::optional<std::vector<std::array<double, 9>>> rows(const json& value)
{
    std::vector<std::array<double, 9>> out;
    if (isBlock(value, rowsBlock)) {
        return unpacked<std::array<double, 9>>(value.get_binary());
    }
    if (!value.is_array()) return std::nullopt;
    out.reserve(value.size());
    for (const json& element : value) {
        if (!isRow(element)) return std::nullopt;
        std::array<double, 9>& row = out.emplace_back();
        for (std::size_t i = 0; i < rowNumbers; ++i) row[i] = element[i].get<double>();
    }
    return out;
}

std::size_t count(const json& value)
{
    if (value.is_array()) return value.size();
    if (isBlock(value, pointsBlock)) return value.get_binary().size() / (pointNumbers * sizeof(double));
    if (isBlock(value, rowsBlock)) return value.get_binary().size() / (rowNumbers * sizeof(double));
    return 0;
}

} // namespace JsonTree
