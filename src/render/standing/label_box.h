#pragma once
// Measurements of a label box, shared by painting and hit testing so that the
// rectangle the canvas hits is the one painted.

#include <string>

#include <QPointF>
#include <QRectF>

#include "render/standing/labels.h"
#include "render/standing/text_line.h"

namespace Renderer {

struct BoxMetrics {
    TextLine line; // the text as drawn (upper-cased and spaced in the broadcast look)
    double height = 0;
    double width = 0;
    double margin = 0; // side margin
    double stripe = 0; // width of one stripe
    int stripes = 0;
    double logo = 0;     // logo side, 0 without a logo
    double gap = 0;      // between logo and text, counted in the width
    double logoGap = 0;  // where the text starts after a logo
    double baseline = 0; // below the centre
};

BoxMetrics boxMetrics(const std::string& text, double font, const BoxLook& look, const std::string& face,
                      const std::string& logo, bool broadcast);

QRectF boxRect(const BoxMetrics& m, QPointF center);

} // namespace Renderer
