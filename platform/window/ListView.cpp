// The list view over a flat QTreeWidget.
#include "window/ListView.h"

#include "window/Form.h"
#include "window/Surface.h"

#include <QHeaderView>
#include <QPixmap>

namespace window {

namespace {
// Each item keeps its key under this role in column 0, next to the text shown in the display role.
constexpr int kKeyRole = Qt::UserRole + 1;
}

ListView::ListView(Form& form, std::string name, QWidget* parent, int index)
    : QTreeWidget(parent ? parent : static_cast<QWidget*>(&form)), Control(form, ControlKind::ListView, std::move(name), index)
{
    attach(this);
    setRootIsDecorated(false);
    setColumnCount(0);
    setSelectionMode(QAbstractItemView::SingleSelection);
}

void ListView::addColumn(const std::string& key, const std::string& text, int widthPixels)
{
    columnKeys_.push_back(key);
    // Here columnCount() is this class's count of keys, already one more after the push, so the
    // tree widget grows by one column and the new header goes at the last index.
    setColumnCount(columnCount());
    headerItem()->setText(columnCount() - 1, QString::fromUtf8(text.c_str()));
    setColumnWidth(columnCount() - 1, widthPixels);
}

std::string ListView::columnKey(int column) const
{
    // The check runs against the keys, so an out-of-range column gives an empty string.
    if (column < 0 || column >= columnCount())
        return {};
    return columnKeys_[std::size_t(column)];
}

std::string ListView::columnText(int column) const
{
    return headerItem()->text(column).toUtf8().toStdString();
}

void ListView::setColumnText(int column, const std::string& text)
{
    if (column >= 0 && column < columnCount())
        headerItem()->setText(column, QString::fromUtf8(text.c_str()));
}

void ListView::setColumnWidth(int column, int widthPixels)
{
    // Negative widths are clamped to 0; callers going through ListView get this version instead of
    // QTreeWidget's.
    QTreeWidget::setColumnWidth(column, std::max(0, widthPixels));
}

int ListView::columnByKey(const std::string& key) const
{
    for (std::size_t i = 0; i < columnKeys_.size(); ++i)
        if (columnKeys_[i] == key)
            return static_cast<int>(i);
    return -1;
}

int ListView::addItem(const std::string& key, const std::string& text, const Picture& icon)
{
    auto* item = new QTreeWidgetItem(this);
    item->setText(0, QString::fromUtf8(text.c_str()));
    item->setData(0, kKeyRole, QString::fromUtf8(key.c_str()));
    if (!icon.empty()) {
        const Surface pixels(icon.image());
        // copy() gives the icon its own pixels, independent of `pixels`, which ends with this
        // block.
        item->setIcon(0, QIcon(QPixmap::fromImage(pixels.asQImage().copy())));
    }
    // The item was appended as a top-level item, so its position is the last index.
    return topLevelItemCount() - 1;
}

std::string ListView::itemKey(int position) const
{
    const QTreeWidgetItem* item = topLevelItem(position);
    return item ? item->data(0, kKeyRole).toString().toUtf8().toStdString() : std::string();
}

std::string ListView::itemText(int position) const
{
    const QTreeWidgetItem* item = topLevelItem(position);
    return item ? item->text(0).toUtf8().toStdString() : std::string();
}

int ListView::selectedPosition() const
{
    const QTreeWidgetItem* item = currentItem();
    // The current item counts as the selection; indexOfTopLevelItem takes a non-const pointer,
    // hence the cast.
    return item ? indexOfTopLevelItem(const_cast<QTreeWidgetItem*>(item)) : -1;
}

void ListView::selectPosition(int position)
{
    // An out-of-range position gives a null item and leaves the selection unchanged.
    if (QTreeWidgetItem* item = topLevelItem(position))
        setCurrentItem(item);
}

} // namespace window
