#include "model/document_text.h"

#include "model/json_fields.h"

namespace DocumentText {

namespace {

using Problem = Unreadable::Problem;

// How deeply arrays and objects nest in `text`, stopping as soon as the limit
// is passed. Brackets inside strings don't count; malformed text is left for
// the parser to describe.
bool nestsTooDeep(std::string_view text)
{
    int depth = 0;
    bool inString = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > maxDepth) return true;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return false;
}

} // namespace

nlohmann::json parse(std::string_view text)
{
    if (nestsTooDeep(text)) {
        const std::string detail = "it nests more than " + std::to_string(maxDepth) + " levels deep";
        throw Unreadable(Problem::notJson, detail, "The text isn't a readable document (" + detail + ").");
    }
    try {
        return nlohmann::json::parse(text);
    } catch (const nlohmann::json::exception& e) {
        // Syntax errors and numbers too large for a double alike.
        const std::string detail = ModelJson::Fields::describe(e);
        throw Unreadable(Problem::notJson, detail, "The text isn't a readable document (" + detail + ").");
    }
}

} // namespace DocumentText
