#pragma once
// Stored font names are the other platform's PostScript names, which exist on
// no machine here. They are kept unchanged in documents and resolved through
// one table to installed faces of the same character. Every part of the
// program that lays out text by a stored name goes through this resolver.

#include <string_view>
#include <vector>

#include <QFont>
#include <QString>

namespace fonts {

struct Face {
    const char* name;   // stored name, e.g. "AvenirNextCondensed-Heavy"
    const char* family; // installed family that stands in for it
    const char* style;  // its exact style name
    int weight;         // its real weight, so Qt never synthesises a bolder one
    const char* file;   // where Debian installs it
};

// The stand-ins for every name of the label font table, and for the bold
// sans that names this table does not know resolve to.
const std::vector<Face>& faces();

// The face that a stored name resolves to. A name of the table gets its
// stand-in; a name that is an installed family here is used as it is, in
// bold; any other name gets the bold sans fallback (never a regular sans).
Face resolve(std::string_view name);

// A font for the stored name at a whole size in pixels. Qt sizes fonts in
// whole pixels, so painters that need fractional sizes lay text out at
// referenceSize and scale the result. The empty name is not special here:
// callers pass the look's default name instead.
inline constexpr int referenceSize = 100;
QFont font(std::string_view name, int pixelSize = referenceSize);

} // namespace fonts
