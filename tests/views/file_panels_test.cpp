// File panels start where the coach last was and show their columns and
// file types whole.
#include "platform/files/defaults_store.h"
#include "support/scratch.h"
#include "views/controls/file_panels.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QSignalSpy>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTest>
#include <QTreeView>

#include <fstream>

namespace fs = std::filesystem;

namespace {

fs::path folderIn(const fs::path& root, const std::string& name)
{
    fs::create_directories(root / name);
    return root / name;
}

} // namespace

TEST(FilePanels, StartInTheFirstFolderThatExistsElseHome)
{
    const fs::path root = support::freshFolder("file_panels", "start");
    const fs::path project = folderIn(root, "Saturday's project");
    const fs::path clip = folderIn(root, "clips");
    const fs::path last = folderIn(root, "last");
    const fs::path gone = root / "deleted since";
    const fs::path file = root / "match.mp4";
    std::ofstream(file) << "not a folder";
    const fs::path home = root / "home";
    struct Case {
        std::initializer_list<fs::path> wanted;
        fs::path expected;
    };
    const Case cases[] = {
        {{project, clip, last}, project}, {{{}, clip, last}, clip},        {{gone, {}, last}, last},
        {{gone, file, {}}, home},         {{root / "clips" / ".."}, root}, {{}, home},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FilePanels::startFolder(c.wanted, home), c.expected.lexically_normal()) << c.expected;
    }
    // A folder named relative to the working folder starts there, not in the
    // working folder of whatever opens the panel later.
    const fs::path relative = fs::relative(clip, fs::current_path());
    EXPECT_EQ(FilePanels::startFolder({relative}, home), clip);
}

TEST(FilePanels, TheLastFolderIsKeptBetweenRunsBesideOlderSettings)
{
    const fs::path root = support::freshFolder("file_panels", "kept");
    qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString((root / "config").string()));
    // A store written before panels kept their folder knows none.
    Defaults::write("defaults", nlohmann::json{{"pauseLength", 4}});
    EXPECT_EQ(FilePanels::lastFolder(), fs::path());
    const fs::path chosen = folderIn(root, "Auswärtsspiel – Ærøskøbing");
    QFileDialog panel;
    FilePanels::prepare(panel, chosen);
    panel.selectFile(QString::fromStdString((chosen / "clip.mp4").string()));
    FilePanels::rememberChoice(panel);
    EXPECT_EQ(FilePanels::lastFolder(), chosen);
    EXPECT_EQ(Defaults::read("defaults"), nlohmann::json({{"pauseLength", 4}}));
    qunsetenv("XDG_CONFIG_HOME");
}

TEST(FilePanels, ShowWholeColumnsAndAWholeFileTypeLine)
{
    const fs::path folder = support::freshFolder("file_panels", "columns");
    // Sizes in KiB and names long enough to be cut by the usual widths.
    std::ofstream(folder / "Ærøskøbing corners.mp4") << std::string(37000, 'x');
    std::ofstream(folder / "kick-off.mov") << std::string(5'300'000, 'x');
    QFileDialog panel;
    // The longest line the program offers, with its types in both cases.
    panel.setNameFilter(QStringLiteral("Clips and projects (*.mp4 *.mov *.m4v *.bvell *.bvclips *.MP4 *.MOV *.M4V "
                                       "*.BVELL *.BVCLIPS);;All files (*)"));
    FilePanels::prepare(panel, folder);
    auto* files = panel.findChild<QFileSystemModel*>();
    ASSERT_NE(files, nullptr);
    QSignalSpy loaded(files, &QFileSystemModel::directoryLoaded);
    panel.show();
    auto* list = panel.findChild<QTreeView*>(QStringLiteral("treeView"));
    auto* types = panel.findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
    ASSERT_NE(list, nullptr);
    ASSERT_NE(types, nullptr);
    EXPECT_EQ(fs::path(panel.directory().absolutePath().toStdString()), folder);
    const QAbstractItemModel& rows = *list->model();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !loaded.isEmpty() && rows.rowCount(list->rootIndex()) == 2; }));
    QApplication::processEvents();
    // Each cell as wide as the view's own drawing of it needs, so none is cut.
    QStyleOptionViewItem look;
    look.initFrom(list);
    look.font = list->font();
    look.decorationSize = QSize(1, 1) * list->style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, list);
    const QHeaderView& header = *list->header();
    for (int column = 0; column < header.count(); ++column) {
        if (header.isSectionHidden(column)) continue;
        EXPECT_GE(header.sectionSize(column), header.sectionSizeHint(column)) << column;
        for (int row = 0; row < rows.rowCount(list->rootIndex()); ++row) {
            const QModelIndex cell = rows.index(row, column, list->rootIndex());
            EXPECT_GE(header.sectionSize(column), list->itemDelegate()->sizeHint(look, cell).width())
                << cell.data().toString().toStdString();
        }
    }
    // Every column is in view, none past the list's right edge.
    EXPECT_LE(header.length(), list->viewport()->width());
    const QString line = types->currentText();
    EXPECT_TRUE(line.endsWith(QStringLiteral("*.BVCLIPS)")));
    EXPECT_GT(types->width(), types->fontMetrics().horizontalAdvance(line));
    panel.reject();
}
