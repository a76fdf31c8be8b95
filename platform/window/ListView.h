// A list view in report form: column headers with keys, and items with a
// key, a text and an optional small icon. Keys compare with exact case.
#pragma once

#include "window/Control.h"
#include "window/Picture.h"

#include <QTreeWidget>

namespace window {

class ListView : public QTreeWidget, public Control {
    Q_OBJECT
public:
    ListView(Form& form, std::string name, QWidget* parent = nullptr, int index = -1);
    QWidget* widget() override { return this; }

    void addColumn(const std::string& key, const std::string& text, int widthPixels);
    int columnCount() const { return static_cast<int>(columnKeys_.size()); }
    std::string columnText(int column) const;
    // The key a column was added with; empty for no such column.
    std::string columnKey(int column) const;
    void setColumnText(int column, const std::string& text);
    void setColumnWidth(int column, int widthPixels);
    // The first column whose key equals `key`, -1 for none.
    int columnByKey(const std::string& key) const;

    // Adds an item; returns its position.
    int addItem(const std::string& key, const std::string& text, const Picture& icon = {});
    int itemCount() const { return topLevelItemCount(); }
    std::string itemKey(int position) const;
    std::string itemText(int position) const;
    // -1 when nothing is selected.
    int selectedPosition() const;
    void selectPosition(int position);
    void clearItems() { clear(); }

private:
    std::vector<std::string> columnKeys_;
};

} // namespace window
