#include "model/document_text.h"

namespace DocumentText {

using Problem = Unreadable::Problem;

nlohmann::json parse(std::string_view text, JsonTree::Packing packing, std::size_t values)
{
    try {
        return JsonTree::parse(text, packing, {.depth = maxDepth, .values = values});
    } catch (const JsonTree::Refused& e) {
        // Syntax errors, numbers too large for a double and texts that ask
        // for more than a document of ours holds alike.
        const std::string detail = e.what();
        throw Unreadable(Problem::notJson, detail, "The text isn't a readable document (" + detail + ").");
    }
}

} // namespace DocumentText
