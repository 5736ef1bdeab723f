#include "views/controls/file_panels.h"

#include "model/user_failure.h"
#include "platform/files/defaults_store.h"

#include <QComboBox>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QScreen>
#include <QStyle>
#include <QTreeView>

#include <algorithm>

namespace FilePanels {

namespace {

constexpr const char* lastFolderKey = "lastPanelFolder";
// Room for the text's margins and the sort arrow beside a column's widest text.
constexpr int columnPadding = 24;
// Room for the combo box's frame and arrow beside its longest line.
constexpr int comboPadding = 48;
// The least a name is given where the screen is too narrow for every column
// whole: the other columns are then scrolled to rather than the names lost.
constexpr int leastNameWidth = 120;
// How much of the screen a panel may take when widened.
constexpr double screenShare = 0.9;

// The view's icon size is unset until someone sets it: the style's then holds.
int iconWidth(const QTreeView& list)
{
    return list.iconSize().isValid() ? list.iconSize().width()
                                     : list.style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, &list);
}

// Widens each column to its widest text, the header's and its rows', and
// gives the width the columns need. The view's own measure counts only the
// rows laid out so far, which are none when a folder's files have just
// arrived. The stretched column (the names) takes what the others leave.
int fitColumns(QTreeView& list)
{
    QHeaderView& header = *list.header();
    const QAbstractItemModel& rows = *list.model();
    const QFontMetrics metrics = list.fontMetrics();
    header.setMinimumSectionSize(std::max(header.minimumSectionSize(), leastNameWidth));
    int needed = 0;
    for (int column = 0; column < header.count(); ++column) {
        if (header.isSectionHidden(column)) continue;
        const int icon = column == 0 ? iconWidth(list) : 0;
        int widest = header.sectionSizeHint(column);
        for (int row = 0; row < rows.rowCount(list.rootIndex()); ++row) {
            const QString text = rows.index(row, column, list.rootIndex()).data().toString();
            widest = std::max(widest, icon + metrics.horizontalAdvance(text) + columnPadding);
        }
        if (header.sectionResizeMode(column) == QHeaderView::Stretch) {
            needed += widest;
            continue;
        }
        header.setSectionResizeMode(column, QHeaderView::Interactive);
        if (header.sectionSize(column) < widest) header.resizeSection(column, widest);
        needed += header.sectionSize(column);
    }
    return needed;
}

void fitTypes(QComboBox& types)
{
    types.setSizeAdjustPolicy(QComboBox::AdjustToContents);
    int widest = 0;
    for (int i = 0; i < types.count(); ++i) {
        widest = std::max(widest, types.fontMetrics().horizontalAdvance(types.itemText(i)));
    }
    types.setMinimumWidth(widest + comboPadding);
}

void fit(QFileDialog& panel)
{
    auto* list = panel.findChild<QTreeView*>(QStringLiteral("treeView"));
    auto* types = panel.findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
    if (types != nullptr) fitTypes(*types);
    if (list == nullptr) return;
    const int lacking = fitColumns(*list) - list->viewport()->width();
    const int wanted = std::max(panel.width() + std::max(lacking, 0), panel.minimumSizeHint().width());
    const QScreen* screen = panel.screen();
    const int room = screen != nullptr ? static_cast<int>(screen->availableGeometry().width() * screenShare) : wanted;
    if (wanted > panel.width()) panel.resize(std::min(wanted, room), panel.height());
}

} // namespace

std::filesystem::path startFolder(std::initializer_list<std::filesystem::path> wanted,
                                  const std::filesystem::path& home)
{
    for (const std::filesystem::path& folder : wanted) {
        std::error_code error;
        if (folder.empty() || !std::filesystem::is_directory(folder, error)) continue;
        const std::filesystem::path whole = std::filesystem::absolute(folder, error);
        if (error) continue;
        // "clips/.." names its folder with a trailing separator; the folder is kept without one.
        const std::filesystem::path normal = whole.lexically_normal();
        return normal.has_filename() || normal == normal.root_path() ? normal : normal.parent_path();
    }
    return home;
}

std::filesystem::path lastFolder()
{
    const auto value = Defaults::read(lastFolderKey);
    if (!value || !value->is_string()) return {};
    return std::filesystem::path(value->get<std::string>());
}

void rememberFolder(const std::filesystem::path& folder)
{
    try {
        Defaults::write(lastFolderKey, folder.string());
    } catch (const UserFailure&) {
        // The next panel then starts in a folder the program knows of anyway.
    }
}

void rememberChoice(const QFileDialog& panel)
{
    const QStringList chosen = panel.selectedFiles();
    if (chosen.isEmpty()) return;
    const std::filesystem::path first(chosen.front().toStdString());
    std::error_code error;
    rememberFolder(std::filesystem::is_directory(first, error) ? first : first.parent_path());
}

void prepare(QFileDialog& panel, const std::filesystem::path& folder)
{
    panel.setOption(QFileDialog::DontUseNativeDialog, true);
    panel.setViewMode(QFileDialog::Detail);
    panel.setDirectory(QString::fromStdString(folder.string()));
    // The files of a folder arrive after it is shown, and again on each
    // change of folder: the columns are fitted to each folder's files.
    if (auto* files = panel.findChild<QFileSystemModel*>()) {
        QObject::connect(files, &QFileSystemModel::directoryLoaded, &panel, [&panel] { fit(panel); });
    }
    QObject::connect(&panel, &QFileDialog::filterSelected, &panel, [&panel] { fit(panel); });
    fit(panel);
}

} // namespace FilePanels
