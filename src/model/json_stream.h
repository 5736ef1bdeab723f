#pragma once

// The records written straight to a Writer, and the tree forms made from them,
// so every JSON form of a record comes from one writer.

#include "model/calibration.h"
#include "model/drawing.h"
#include "model/json_writer.h"
#include "model/pause.h"
#include "model/project.h"
#include "model/pt.h"

#include <nlohmann/json.hpp>

namespace ModelJson {

void write(Writer& w, const Pt& p);
void write(Writer& w, const Drawing& d);
void write(Writer& w, const Calibration& c);
void write(Writer& w, const Pause& p);
void write(Writer& w, const Project& p);
void write(Writer& w, const EditorSession& s);

template <class T> std::string text(const T& value, Writer::Style style)
{
    Writer w(style);
    write(w, value);
    return w.take();
}

template <class T> nlohmann::json tree(const T& value)
{
    return nlohmann::json::parse(text(value, Writer::Style::compact));
}

} // namespace ModelJson
