#include "platform/graphics/fonts.h"

#include <memory>
#include <mutex>
#include <string>

#include <QFile>
#include <QFontDatabase>
#include <QFontInfo>
#include <QHash>

namespace fonts {
namespace {

constexpr const char* fallbackName = "Arial-BoldMT";

const std::vector<Face> table = {
    {"AvenirNextCondensed-Heavy", "Roboto Condensed", "Bold", 700,
     "/usr/share/fonts/truetype/roboto/unhinted/RobotoCondensed-Bold.ttf"},
    {"HelveticaNeue-Bold", "Nimbus Sans", "Bold", 700, "/usr/share/fonts/opentype/urw-base35/NimbusSans-Bold.otf"},
    {"Futura-CondensedExtraBold", "Nimbus Sans Narrow", "Bold", 700,
     "/usr/share/fonts/opentype/urw-base35/NimbusSansNarrow-Bold.otf"},
    // The packaged face names its only style "DIN": it is loaded from its file.
    {"DINCondensed-Bold", "OSP-DIN", "DIN", 400, "/usr/share/fonts/truetype/opendin/OSP-DIN.ttf"},
    {"Impact", "DejaVu Sans", "Condensed Bold", 700, "/usr/share/fonts/truetype/dejavu/DejaVuSansCondensed-Bold.ttf"},
    {"GillSans-Bold", "Lato", "Bold", 700, "/usr/share/fonts/truetype/lato/Lato-Bold.ttf"},
    {"Avenir-Heavy", "URW Gothic", "Demi", 600, "/usr/share/fonts/opentype/urw-base35/URWGothic-Demi.otf"},
    {"Arial-BoldMT", "Liberation Sans", "Bold", 700, "/usr/share/fonts/truetype/liberation2/LiberationSans-Bold.ttf"},
    // The typewriter family packaged with the odd names gives every file the
    // same name and weight, so its bold cannot be picked; this one can.
    {"AmericanTypewriter-Bold", "Nimbus Mono PS", "Bold", 700,
     "/usr/share/fonts/opentype/urw-base35/NimbusMonoPS-Bold.otf"},
    {"MarkerFelt-Wide", "Comfortaa", "Bold", 700, "/usr/share/fonts/truetype/comfortaa/Comfortaa-Bold.ttf"},
};

// Registers the table's files with Qt once, so a face is found even where
// the system font configuration does not list it, and warns once about a
// stand-in that is not installed instead of letting Qt pick any face.
void load()
{
    static std::once_flag once;
    std::call_once(once, [] {
        for (const Face& f : table) {
            if (QFile::exists(QString::fromUtf8(f.file)))
                QFontDatabase::addApplicationFont(QString::fromUtf8(f.file));
            else
                qWarning("The face %s %s that stands in for %s is not installed (run scripts/install-deps).", f.family,
                         f.style, f.name);
        }
    });
}

const Face* find(std::string_view name)
{
    for (const Face& f : table)
        if (name == f.name) return &f;
    return nullptr;
}

} // namespace

const std::vector<Face>& faces() { return table; }

Face resolve(std::string_view name)
{
    if (const Face* f = find(name)) return *f;
    load();
    static std::mutex lock;
    static QHash<QString, bool> installed;
    const QString family = QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
    bool known = false;
    {
        std::lock_guard guard(lock);
        auto it = installed.find(family);
        if (it == installed.end()) it = installed.insert(family, !family.isEmpty() && QFontDatabase::hasFamily(family));
        known = *it;
    }
    if (known) {
        // The face's name must outlive the call: keep one copy per family.
        static std::mutex nameLock;
        static std::vector<std::unique_ptr<std::string>> names;
        std::lock_guard guard(nameLock);
        for (const auto& n : names)
            if (*n == name) return {n->c_str(), n->c_str(), "", 700, ""};
        names.push_back(std::make_unique<std::string>(name));
        const char* stored = names.back()->c_str();
        return {stored, stored, "", 700, ""};
    }
    return *find(fallbackName);
}

QFont font(std::string_view name, int pixelSize)
{
    load();
    const Face face = resolve(name);
    QFont f(QString::fromUtf8(face.family));
    if (*face.style) f.setStyleName(QString::fromUtf8(face.style));
    f.setWeight(QFont::Weight(face.weight));
    f.setPixelSize(std::max(1, pixelSize));
    // Outlines and widths are taken unhinted so that they scale exactly.
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}

} // namespace fonts
