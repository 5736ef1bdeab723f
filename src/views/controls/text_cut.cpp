/*
 * Steps through Qt's grapheme boundaries from the start of the text, either to cut it or to count
 * its characters.
 */
#include "views/controls/text_cut.h"

#include <QTextBoundaryFinder>

namespace TextCut {

QString first(const QString& text, int count)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int seen = 0;
    while (seen < count) {
        // -1 means the text ended before `count` was reached, so all of it is returned.
        if (finder.toNextBoundary() < 0) {
            return text;
        }
        ++seen;
    }
    return text.left(finder.position());
}

int length(const QString& text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int n = 0;
    while (finder.toNextBoundary() >= 0 && finder.position() <= text.size()) {
        ++n;
        if (finder.position() == text.size()) {
            break;
        }
    }
    return n;
}

} // namespace TextCut
