#pragma once

#include "render/standing/labels.h"

#include <vector>

// The label fonts offered in menus: the look's default, then every font of the
// table whose face is installed here.
namespace FontChoices {

std::vector<Renderer::FontChoice> available();

} // namespace FontChoices
