#include "views/controls/font_choices.h"

#include "platform/graphics/fonts.h"

#include <QFile>

namespace FontChoices {

std::vector<Renderer::FontChoice> available()
{
    std::vector<Renderer::FontChoice> kept;
    for (const Renderer::FontChoice& choice : Renderer::fonts()) {
        if (choice.name.empty()) {
            kept.push_back(choice);
            continue;
        }
        // A name the resolver sends to the fallback face is not this font.
        const fonts::Face face = fonts::resolve(choice.name);
        if (std::string_view(face.name) == choice.name && (*face.file == '\0' || QFile::exists(face.file))) {
            kept.push_back(choice);
        }
    }
    return kept;
}

} // namespace FontChoices
