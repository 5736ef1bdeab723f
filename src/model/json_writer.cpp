/*
 * Builds JSON text by appending to one string, while a stack of open containers decides where
 * commas, line breaks and indents go. Values and opening brackets pass through beforeValue, which
 * uses up the pending key inside an object or calls separate inside an array; key calls separate
 * itself. Calls must nest properly, with one value after each key. A misplaced key or a member
 * without one throws std::logic_error, while data that can't be written throws UserFailure.
 */
#include "model/json_writer.h"

#include "model/plain_text.h"
#include "model/user_failure.h"

#include <charconv>
#include <cmath>
#include <stdexcept>

namespace ModelJson {

namespace {

constexpr std::size_t indentWidth = 2;

} // namespace

void Writer::newline(std::size_t depth)
{
    out_.push_back('\n');
    out_.append(depth * indentWidth, ' ');
}

// Needs an open container. In an inline array in pretty style the first entry gets nothing before
// it and the second gets ", ".
void Writer::separate()
{
    Level& level = levels_.back();
    if (!level.empty) out_.push_back(',');
    if (style_ == Style::pretty) {
        if (level.inlineLayout) {
            if (!level.empty) out_.push_back(' ');
        } else {
            newline(levels_.size());
        }
    }
    level.empty = false;
}

void Writer::beforeValue()
{
    if (levels_.empty()) return;
    if (levels_.back().object) {
        if (!keyPending_) throw std::logic_error("JSON object member written without a key");
        keyPending_ = false;
        // key has already written the comma and line break, so calling separate here would put a
        // second comma after the colon.
        return;
    }
    separate();
}

void Writer::key(std::string_view name)
{
    if (levels_.empty() || !levels_.back().object || keyPending_) {
        throw std::logic_error("JSON key written outside an object");
    }
    Level& level = levels_.back();
    // The file format keeps keys sorted; a writer that breaks the order is a bug.
    if (!level.empty && !(level.lastKey < name)) throw std::logic_error("JSON keys written out of order");
    separate();
    // Keys compare byte by byte, so "Z" must come before "a", and a repeated key is refused too.
    level.lastKey.assign(name);
    quoted(name);
    out_.push_back(':');
    if (style_ == Style::pretty) out_.push_back(' ');
    keyPending_ = true;
}

void Writer::open(char bracket, bool object, bool inlineLayout)
{
    // Must run before the push: the comma belongs to the enclosing level, not to the new one.
    beforeValue();
    // Inline layout passes down, since a line break in a nested container would split the line of
    // its parent.
    const bool inherited = !levels_.empty() && levels_.back().inlineLayout;
    levels_.push_back(Level{object, inlineLayout || inherited, true, {}});
    out_.push_back(bracket);
}

void Writer::close(char bracket)
{
    const Level level = levels_.back();
    levels_.pop_back();
    // The level is already popped, so the size is the parent's depth and the bracket lines up with
    // the line that opened it. An empty container stays "{}" or "[]".
    if (style_ == Style::pretty && !level.inlineLayout && !level.empty) newline(levels_.size());
    out_.push_back(bracket);
}

void Writer::beginObject(bool inlineLayout) { open('{', true, inlineLayout); }

void Writer::endObject() { close('}'); }

void Writer::beginArray(bool inlineLayout) { open('[', false, inlineLayout); }

void Writer::endArray() { close(']'); }

void Writer::number(double value)
{
    if (!std::isfinite(value)) {
        throw UserFailure("The document holds a number that isn't finite, so it can't be written.");
    }
    beforeValue();
    // Room enough: the shortest form of a double takes at most 24 characters, as in
    // -1.7976931348623157e+308.
    char buffer[32];
    // The shortest text that reads back as the same double.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out_.append(buffer, result.ptr);
}

void Writer::integer(std::int64_t value)
{
    beforeValue();
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out_.append(buffer, result.ptr);
}

void Writer::boolean(bool value)
{
    beforeValue();
    out_.append(value ? "true" : "false");
}

void Writer::string(std::string_view value)
{
    beforeValue();
    quoted(value);
}

void Writer::quoted(std::string_view text)
{
    static constexpr char hex[] = "0123456789abcdef";
    out_.push_back('"');
    while (!text.empty()) {
        const char c = text.front();
        const auto u = static_cast<unsigned char>(c);
        // A character beyond ASCII is checked and copied whole, not escaped.
        if (u >= 0x80) {
            const std::size_t n = PlainText::characterLength(text);
            if (n == 0) {
                throw UserFailure("The document holds text that isn't valid UTF-8, so it can't be written.");
            }
            out_.append(text.substr(0, n));
            text.remove_prefix(n);
            continue;
        }
        switch (c) {
        case '"':
            out_.append("\\\"");
            break;
        case '\\':
            out_.append("\\\\");
            break;
        case '/':
            out_.append("\\/");
            break;
        case '\b':
            out_.append("\\b");
            break;
        case '\f':
            out_.append("\\f");
            break;
        case '\n':
            out_.append("\\n");
            break;
        case '\r':
            out_.append("\\r");
            break;
        case '\t':
            out_.append("\\t");
            break;
        default:
            if (u < 0x20) {
                out_.append("\\u00");
                out_.push_back(hex[u >> 4]);
                out_.push_back(hex[u & 0x0F]);
            } else {
                out_.push_back(c);
            }
        }
        text.remove_prefix(1);
    }
    out_.push_back('"');
}

} // namespace ModelJson
