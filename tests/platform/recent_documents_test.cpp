// The desktop's recent-files list: entries added and brought up to date, and
// every other program's history kept, whatever state the shared file is in.
#include "platform/desktop/recent_documents.h"

#include <QDomDocument>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

namespace fs = std::filesystem;
using RecentDocuments::Outcome;

namespace {

// The exec text carries its own single quotes, and the tests expect it stored exactly like this.
const RecentDocuments::Application us{"Brenvik Vell", "'brenvik-vell --open %f'"};
const QDateTime first = QDateTime::fromString("2026-03-01T18:30:00.250Z", Qt::ISODateWithMs);
const QDateTime later = QDateTime::fromString("2026-03-02T09:00:00.000Z", Qt::ISODateWithMs);

// Another program's entry as the desktop's own library writes it: quoted
// exec, groups, a private flag, an icon and an element nobody here knows.
constexpr const char* othersList = R"(<?xml version="1.0" encoding="UTF-8"?>
<xbel version="1.0"
      xmlns:bookmark="http://www.freedesktop.org/standards/desktop-bookmarks"
      xmlns:mime="http://www.freedesktop.org/standards/shared-mime-info"
>
  <bookmark href="file:///home/coach/Notes/Team%20talk.odt" added="2025-11-02T20:11:09.123456Z" modified="2025-11-03T08:00:00.000001Z" visited="2025-11-02T20:11:09.123456Z">
    <title>Team talk</title>
    <info>
      <metadata owner="http://freedesktop.org">
        <mime:mime-type type="application/vnd.oasis.opendocument.text"/>
        <bookmark:groups>
          <bookmark:group>Office</bookmark:group>
        </bookmark:groups>
        <bookmark:applications>
          <bookmark:application name="Writer" exec="&apos;writer %u&apos;" modified="2025-11-03T08:00:00.000001Z" count="3"/>
        </bookmark:applications>
        <bookmark:private/>
        <bookmark:icon type="image/png" href="file:///usr/share/icons/writer.png"/>
      </metadata>
      <metadata owner="http://example.org/notes">
        <colour>green</colour>
      </metadata>
    </info>
  </bookmark>
</xbel>
)";

// An element written out with its attributes in name order and its children
// in document order: two elements are the same when these are equal.
QString canonical(const QDomElement& element)
{
    // QDom gives attributes in no fixed order, so they are sorted before joining.
    QStringList attributes;
    const QDomNamedNodeMap map = element.attributes();
    for (int i = 0; i < map.count(); ++i) {
        const QDomAttr attribute = map.item(i).toAttr();
        attributes << attribute.name() + "=\"" + attribute.value() + "\"";
    }
    attributes.sort();
    QString text = "<" + element.tagName() + " " + attributes.join(' ') + ">";
    for (QDomNode node = element.firstChild(); !node.isNull(); node = node.nextSibling()) {
        // Text is trimmed, so the indentation between elements counts for nothing while a word
        // such as green stays.
        text += node.isElement() ? canonical(node.toElement()) : node.nodeValue().trimmed();
    }
    return text + "</" + element.tagName() + ">";
}

// Gives each test a list file in a temporary folder of its own. The list sits in a data folder
// inside it that does not exist until write() or note() makes it, and the readers below parse the
// file anew at each call, so they show what it holds at that moment.
class RecentDocumentsTest : public ::testing::Test {
protected:
    fs::path list() const { return fs::path(dir_.filePath("data/recently-used.xbel").toStdString()); }

    // Replaces the whole file. The QFile closes at the end of the scope, so the bytes are written
    // out before a test calls note().
    void write(const QByteArray& bytes) const
    {
        fs::create_directories(list().parent_path());
        QFile file(QString::fromStdString(list().string()));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    QByteArray bytes() const
    {
        QFile file(QString::fromStdString(list().string()));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QDomElement root() const
    {
        QDomDocument doc;
        // false turns namespace processing off: tag names keep their prefix, as in
        // bookmark:applications, and the xmlns entries can be read as plain attributes.
        EXPECT_TRUE(doc.setContent(bytes(), false));
        // Held in a member so that the whole tree outlives this call; bookmarks() goes on walking
        // siblings after the returned element is gone.
        doc_ = doc;
        return doc_.documentElement();
    }

    std::vector<QDomElement> bookmarks() const
    {
        std::vector<QDomElement> found;
        // Only direct children named exactly bookmark count; the bookmark:application elements
        // deeper down do not match.
        for (QDomElement b = root().firstChildElement("bookmark"); !b.isNull(); b = b.nextSiblingElement("bookmark")) {
            found.push_back(b);
        }
        return found;
    }

    // The entry for `href`, or a null element.
    QDomElement bookmark(const QString& href) const
    {
        for (const QDomElement& b : bookmarks()) {
            if (b.attribute("href") == href) return b;
        }
        return {};
    }

    // Looks in the first metadata block alone, which in othersList is the desktop's. A missing
    // element on the way gives a null one, and so a null result, whose attributes read as empty
    // text: a test then fails instead of crashing.
    static QDomElement application(const QDomElement& bookmark, const QString& name)
    {
        const QDomElement apps =
            bookmark.firstChildElement("info").firstChildElement("metadata").firstChildElement("bookmark:applications");
        for (QDomElement a = apps.firstChildElement("bookmark:application"); !a.isNull();
             a = a.nextSiblingElement("bookmark:application")) {
            if (a.attribute("name") == name) return a;
        }
        return {};
    }

    QTemporaryDir dir_;
    mutable QDomDocument doc_;
};

TEST_F(RecentDocumentsTest, ANewListHoldsTheFileWithItsTypeProgramAndTimes)
{
    // Neither the list nor its folder exists yet.
    EXPECT_EQ(RecentDocuments::note(list(), "/clips/Corner kick.mp4", "video/mp4", us, first), Outcome::added);
    EXPECT_EQ(root().tagName(), "xbel");
    EXPECT_EQ(root().attribute("xmlns:bookmark"), "http://www.freedesktop.org/standards/desktop-bookmarks");
    EXPECT_EQ(root().attribute("xmlns:mime"), "http://www.freedesktop.org/standards/shared-mime-info");
    ASSERT_EQ(bookmarks().size(), 1u);
    const QDomElement entry = bookmark("file:///clips/Corner%20kick.mp4");
    ASSERT_FALSE(entry.isNull());
    for (const char* time : {"added", "modified", "visited"}) {
        EXPECT_EQ(entry.attribute(time), "2026-03-01T18:30:00.250Z") << time;
    }
    const QDomElement metadata = entry.firstChildElement("info").firstChildElement("metadata");
    EXPECT_EQ(metadata.attribute("owner"), "http://freedesktop.org");
    EXPECT_EQ(metadata.firstChildElement("mime:mime-type").attribute("type"), "video/mp4");
    const QDomElement app = application(entry, "Brenvik Vell");
    EXPECT_EQ(app.attribute("exec"), "'brenvik-vell --open %f'");
    EXPECT_EQ(app.attribute("count"), "1");
    EXPECT_EQ(app.attribute("modified"), "2026-03-01T18:30:00.250Z");
}

TEST_F(RecentDocumentsTest, OpeningAgainUpdatesTheOneEntryAndKeepsEveryOtherProgramsHistory)
{
    write(othersList);
    QDomDocument before;
    ASSERT_TRUE(before.setContent(QByteArray(othersList), false));
    // Taken from the text before any note(), with the same namespace setting as root(), so tag
    // names compare alike.
    const QString theirs = canonical(before.documentElement().firstChildElement("bookmark"));

    struct Step {
        fs::path document;
        QDateTime when;
        Outcome outcome;
    };
    // The second open reaches the same file by a path with a needless "." in it.
    const std::vector<Step> steps{
        {"/clips/Kick off ü.mov", first, Outcome::added},
        {"/clips/./Kick off ü.mov", later, Outcome::updated},
    };
    // The order matters: the second open can only be an update because the first made the entry.
    for (const Step& step : steps) {
        EXPECT_EQ(RecentDocuments::note(list(), step.document, "video/quicktime", us, step.when), step.outcome)
            << step.document;
    }

    // Theirs and ours: the path with the needless dot made no third entry.
    ASSERT_EQ(bookmarks().size(), 2u);
    // Compared in canonical form, since rewriting the XML may change spacing and attribute order
    // without losing anything.
    EXPECT_EQ(canonical(bookmarks()[0]), theirs);
    const QDomElement ours = bookmarks()[1];
    // ü is two bytes in UTF-8, C3 BC, and each gets its own percent code; the dot folder is gone.
    EXPECT_EQ(ours.attribute("href"), "file:///clips/Kick%20off%20%C3%BC.mov");
    EXPECT_EQ(ours.attribute("added"), "2026-03-01T18:30:00.250Z");
    EXPECT_EQ(ours.attribute("modified"), "2026-03-02T09:00:00.000Z");
    EXPECT_EQ(ours.attribute("visited"), "2026-03-02T09:00:00.000Z");
    EXPECT_EQ(application(ours, "Brenvik Vell").attribute("count"), "2");
    EXPECT_EQ(application(ours, "Brenvik Vell").attribute("modified"), "2026-03-02T09:00:00.000Z");
}

TEST_F(RecentDocumentsTest, AFileAnotherProgramNotedGetsThisProgramBesideIt)
{
    write(othersList);
    // The plain path must match the entry's percent-encoded address, or a second bookmark would
    // appear. The type passed differs from the noted one, which shows which of them stays.
    EXPECT_EQ(RecentDocuments::note(list(), "/home/coach/Notes/Team talk.odt", "application/json", us, later),
              Outcome::updated);
    ASSERT_EQ(bookmarks().size(), 1u);
    const QDomElement entry = bookmarks()[0];
    // Another program's microseconds stay as they were written, though our own times have
    // milliseconds.
    EXPECT_EQ(entry.attribute("added"), "2025-11-02T20:11:09.123456Z");
    EXPECT_EQ(entry.attribute("visited"), "2026-03-02T09:00:00.000Z");
    // Its type stays the one it was noted with.
    EXPECT_EQ(entry.firstChildElement("info")
                  .firstChildElement("metadata")
                  .firstChildElement("mime:mime-type")
                  .attribute("type"),
              "application/vnd.oasis.opendocument.text");
    const QDomElement writer = application(entry, "Writer");
    EXPECT_EQ(writer.attribute("count"), "3");
    EXPECT_EQ(writer.attribute("exec"), "'writer %u'");
    EXPECT_EQ(writer.attribute("modified"), "2025-11-03T08:00:00.000001Z");
    // Our count starts at 1 beside Writer's 3: it is kept per program, not per file.
    EXPECT_EQ(application(entry, "Brenvik Vell").attribute("count"), "1");
    EXPECT_FALSE(entry.firstChildElement("title").isNull());
    // elementsByTagName searches at any depth, so this holds wherever in the info block the
    // elements were written back.
    EXPECT_EQ(entry.firstChildElement("info").elementsByTagName("bookmark:private").count(), 1);
    EXPECT_EQ(entry.firstChildElement("info").elementsByTagName("colour").count(), 1);
}

TEST_F(RecentDocumentsTest, AListThatCannotBeReadIsLeftExactlyAsItIs)
{
    const std::vector<QByteArray> unreadable{
        QByteArray(othersList).left(400),                                               // cut off mid-way
        "<?xml version=\"1.0\"?><bookmarks><bookmark href=\"file:///a\"/></bookmarks>", // no bookmark list
        "\xff\xfe not XML at all",
        // "bookmark" stands for something else in this file: its entries
        // cannot be told apart from ours.
        "<xbel version=\"1.0\" xmlns:bookmark=\"http://example.org/other\"><bookmark href=\"file:///a\"/></xbel>",
    };
    for (const QByteArray& content : unreadable) {
        write(content);
        EXPECT_EQ(RecentDocuments::note(list(), "/clips/a.mp4", "video/mp4", us, first), Outcome::untouched)
            << content.left(60).toStdString();
        // Raw bytes, not canonical form: even a harmless reformatting would count as a change
        // here.
        EXPECT_EQ(bytes(), content);
    }
    // An empty file holds nobody's history: it becomes a list.
    write("");
    EXPECT_EQ(RecentDocuments::note(list(), "/clips/a.mp4", "video/mp4", us, first), Outcome::added);
    EXPECT_EQ(bookmarks().size(), 1u);
}

// Changes HOME and XDG_DATA_HOME for the whole process, so both are saved first and put back at
// the end. The checks are EXPECT, which does not leave the test, so the restoring loop is reached
// even when one fails.
TEST(RecentDocumentsFile, LivesInTheXdgDataFolder)
{
    // The value is copied into a string, since setenv may invalidate the pointer getenv gave.
    // nullopt means unset, which is not the same as empty.
    const auto saved = [](const char* name) {
        const char* value = std::getenv(name);
        return value ? std::optional<std::string>(value) : std::nullopt;
    };
    const std::optional<std::string> data = saved("XDG_DATA_HOME");
    const std::optional<std::string> home = saved("HOME");
    setenv("HOME", "/home/coach", 1);
    setenv("XDG_DATA_HOME", "/data/coach", 1);
    EXPECT_EQ(RecentDocuments::listFile(), fs::path("/data/coach/recently-used.xbel"));
    // A relative folder is no XDG folder: the default applies.
    setenv("XDG_DATA_HOME", "data", 1);
    EXPECT_EQ(RecentDocuments::listFile(), fs::path("/home/coach/.local/share/recently-used.xbel"));
    unsetenv("XDG_DATA_HOME");
    EXPECT_EQ(RecentDocuments::listFile(), fs::path("/home/coach/.local/share/recently-used.xbel"));
    for (const auto& [name, value] : {std::pair{"XDG_DATA_HOME", data}, std::pair{"HOME", home}}) {
        if (value) {
            setenv(name, value->c_str(), 1);
        } else {
            // A variable that was not set before is removed again, not left empty.
            unsetenv(name);
        }
    }
}

} // namespace
