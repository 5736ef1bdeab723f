#include "platform/desktop/recent_documents.h"

#include "platform/files/xdg_folders.h"

#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QSaveFile>
#include <QUrl>

#include <optional>

namespace RecentDocuments {

namespace {

constexpr const char* listName = "recently-used.xbel";
const QString bookmarkUri = QStringLiteral("http://www.freedesktop.org/standards/desktop-bookmarks");
const QString mimeUri = QStringLiteral("http://www.freedesktop.org/standards/shared-mime-info");
// The owner of the metadata block that holds the MIME type and the applications.
const QString metadataOwner = QStringLiteral("http://freedesktop.org");
// Two blanks a level, as the desktop's own library writes the file.
constexpr int indent = 2;

QString stamp(const QDateTime& when) { return when.toUTC().toString(Qt::ISODateWithMs); }

QString qpath(const std::filesystem::path& path) { return QFile::decodeName(path.c_str()); }

// The prefix the root element binds to `uri`. When none does, `preferred` is
// bound to it; nothing when `preferred` already stands for another namespace.
// The file is read without namespace processing, so names are matched with
// the prefix the file itself uses.
std::optional<QString> prefixFor(QDomElement& root, const QString& uri, const QString& preferred)
{
    const QDomNamedNodeMap attributes = root.attributes();
    for (int i = 0; i < attributes.count(); ++i) {
        const QDomAttr attribute = attributes.item(i).toAttr();
        if (attribute.name().startsWith(QLatin1String("xmlns:")) && attribute.value() == uri) {
            return attribute.name().mid(6);
        }
    }
    const QString declaration = QStringLiteral("xmlns:") + preferred;
    if (root.hasAttribute(declaration)) return std::nullopt;
    root.setAttribute(declaration, uri);
    return preferred;
}

// The first child element of `parent` named `name` whose `attribute` equals
// `value` (any such child when `attribute` is empty); made at the end of the
// parent when there is none.
QDomElement child(QDomElement& parent, const QString& name, const QString& attribute = {}, const QString& value = {})
{
    for (QDomElement e = parent.firstChildElement(name); !e.isNull(); e = e.nextSiblingElement(name)) {
        if (attribute.isEmpty() || e.attribute(attribute) == value) return e;
    }
    QDomElement made = parent.ownerDocument().createElement(name);
    if (!attribute.isEmpty()) made.setAttribute(attribute, value);
    parent.appendChild(made);
    return made;
}

QDomElement findBookmark(const QDomElement& root, const QString& document)
{
    for (QDomElement b = root.firstChildElement(QStringLiteral("bookmark")); !b.isNull();
         b = b.nextSiblingElement(QStringLiteral("bookmark"))) {
        // Other programs escape the address in their own ways: compare the files.
        const QUrl href(b.attribute(QStringLiteral("href")));
        if (href.isLocalFile() && QDir::cleanPath(href.toLocalFile()) == document) return b;
    }
    return {};
}

// The list as it stands; nothing when the file exists but is no bookmark list
// this code can read. A missing or empty file gives an empty list.
std::optional<QDomDocument> read(const QString& list)
{
    QDomDocument doc;
    QFile file(list);
    if (!file.exists() || file.size() == 0) {
        doc.appendChild(doc.createProcessingInstruction(QStringLiteral("xml"),
                                                        QStringLiteral("version=\"1.0\" encoding=\"UTF-8\"")));
        QDomElement root = doc.createElement(QStringLiteral("xbel"));
        root.setAttribute(QStringLiteral("version"), QStringLiteral("1.0"));
        doc.appendChild(root);
        return doc;
    }
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    if (!doc.setContent(&file, false)) return std::nullopt;
    if (doc.documentElement().tagName() != QLatin1String("xbel")) return std::nullopt;
    return doc;
}

} // namespace

std::filesystem::path listFile() { return XdgFolders::dataHome() / listName; }

Outcome note(const std::filesystem::path& list, const std::filesystem::path& document, const QString& mimeType,
             const Application& application, const QDateTime& now)
{
    const QString listPath = qpath(list);
    std::optional<QDomDocument> doc = read(listPath);
    if (!doc) return Outcome::untouched;
    QDomElement root = doc->documentElement();
    const std::optional<QString> bookmarkPrefix = prefixFor(root, bookmarkUri, QStringLiteral("bookmark"));
    const std::optional<QString> mimePrefix = prefixFor(root, mimeUri, QStringLiteral("mime"));
    if (!bookmarkPrefix || !mimePrefix) return Outcome::untouched;

    const QString when = stamp(now);
    const QString file = QDir::cleanPath(qpath(document));
    QDomElement bookmark = findBookmark(root, file);
    const bool isNew = bookmark.isNull();
    if (isNew) {
        bookmark = doc->createElement(QStringLiteral("bookmark"));
        bookmark.setAttribute(QStringLiteral("href"), QString::fromLatin1(QUrl::fromLocalFile(file).toEncoded()));
        bookmark.setAttribute(QStringLiteral("added"), when);
        root.appendChild(bookmark);
    }
    bookmark.setAttribute(QStringLiteral("modified"), when);
    bookmark.setAttribute(QStringLiteral("visited"), when);

    QDomElement info = child(bookmark, QStringLiteral("info"));
    QDomElement metadata = child(info, QStringLiteral("metadata"), QStringLiteral("owner"), metadataOwner);
    const QString mimeName = *mimePrefix + QStringLiteral(":mime-type");
    if (metadata.firstChildElement(mimeName).isNull()) {
        child(metadata, mimeName).setAttribute(QStringLiteral("type"), mimeType);
    }
    QDomElement applications = child(metadata, *bookmarkPrefix + QStringLiteral(":applications"));
    QDomElement app =
        child(applications, *bookmarkPrefix + QStringLiteral(":application"), QStringLiteral("name"), application.name);
    app.setAttribute(QStringLiteral("exec"), application.exec);
    app.setAttribute(QStringLiteral("modified"), when);
    // Older writers kept the time as seconds in "timestamp"; it follows along.
    if (app.hasAttribute(QStringLiteral("timestamp"))) {
        app.setAttribute(QStringLiteral("timestamp"), QString::number(now.toSecsSinceEpoch()));
    }
    bool counted = false;
    const int count = app.attribute(QStringLiteral("count")).toInt(&counted);
    app.setAttribute(QStringLiteral("count"), counted && count > 0 ? count + 1 : 1);

    if (!QDir().mkpath(qpath(list.parent_path()))) return Outcome::untouched;
    QSaveFile out(listPath);
    if (!out.open(QIODevice::WriteOnly)) return Outcome::untouched;
    out.write(doc->toByteArray(indent));
    if (!out.commit()) return Outcome::untouched;
    return isNew ? Outcome::added : Outcome::updated;
}

} // namespace RecentDocuments
