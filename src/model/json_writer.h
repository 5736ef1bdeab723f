#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ModelJson {

// Writes JSON text straight from the records, without building a tree first:
// a long match's project file holds hundreds of thousands of followed positions
// and camera entries. Objects must be given their keys in ascending order (the
// file format sorts them); slashes in strings are written as "\/".
// Pretty output puts each member of an object or array on its own line, except
// in containers opened as inline (points, camera rows), which stay on one line.
// Throws UserFailure for a number that is not finite or text that is not
// valid UTF-8.
class Writer {
public:
    enum class Style { compact, pretty };

    explicit Writer(Style style) : style_(style) { }

    void beginObject(bool inlineLayout = false);
    void endObject();
    void beginArray(bool inlineLayout = false);
    void endArray();
    void key(std::string_view name);

    void number(double value);
    void integer(std::int64_t value);
    void boolean(bool value);
    void string(std::string_view value);

    std::string take() { return std::move(out_); }

private:
    struct Level {
        bool object;
        bool inlineLayout;
        bool empty = true;
        std::string lastKey;
    };

    void beforeValue();
    void separate();
    void newline(std::size_t depth);
    void open(char bracket, bool object, bool inlineLayout);
    void close(char bracket);
    void quoted(std::string_view text);

    Style style_;
    std::string out_;
    std::vector<Level> levels_;
    bool keyPending_ = false;
};

} // namespace ModelJson
