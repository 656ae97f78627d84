#pragma once
// What the dialog grid and the record view list share: a table view over a RowTable with the
// drawn header, the star check column, row numbers, highlight text and the row commands.
#include <QColor>
#include <QTableView>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "client/controls/two_level_header.h"
#include "client/controls/row_table_model.h"
#include "client/core/row_table.h"

class ListDelegate;

class RowListBase : public QTableView {
    Q_OBJECT
public:
    enum class Kind { Ctrl, View };
    RowListBase(Kind kind, QWidget* parent);
    ~RowListBase() override;

    Kind kind() const { return kind_; }
    core::RowTable& table() { return table_; }
    const core::RowTable& table() const { return table_; }
    RowTableModel* listModel() const { return model_; }
    TwoLevelHeader* headerCtrl() const { return header_; }

    // Columns without in-place editing.
    int InsertColumn(int col, const QString& title, int align = core::AlignLeft, int width = 80);
    void DeleteAllColumns();
    QString GetColumnTitle(int col) const;

    // Rows
    int AppendRows(const char* stream, size_t size, bool rowsCarryIds);
    int InsertItem(int row, const QString& text, int32_t itemData = 0);
    int GetItemCount() const { return table_.rowCount(); }
    QString GetItemText(int row, int col) const { return QString::fromStdString(table_.text(row, col)); }
    void SetItemText(int row, int col, const QString& text);
    void SetItemInt(int row, int col, int v) { SetItemText(row, col, QString::number(v)); }
    int32_t GetItemData(int row) const { return row >= 0 && row < table_.rowCount() ? table_.itemData(row) : 0; }
    void SetItemData(int row, int32_t v);
    bool DeleteItem(int row);
    void DeleteAllItems();
    bool GetCheck(int row) const { return row >= 0 && row < table_.rowCount() && table_.isChecked(row); }
    void SetCheck(int row, bool on);
    int GetSelectionMark() const { return table_.selectionMark(); }
    void SetSelectionMark(int row);

    int MoveRow(int from, int to, bool scroll = false);
    void MoveCheckedRows(int to);
    void MoveCheckedUp();
    void MoveCheckedDown();
    int GetCheckedIds(std::string& out) const { return table_.GetCheckedIds(out); }
    void GetCheckedIds(std::vector<unsigned long>& out) const { table_.GetCheckedIds(out); }
    void CheckIds(const QString& ids);
    void CheckAll(bool on);
    bool UpdateRowFromStream(std::span<const char> row, int index);
    int FindRowById(int32_t id) const { return table_.FindRowById(id); }

    // Look
    void SetRowHeight(int h);
    int rowHeight() const { return rowHeight_; }
    void SetCheckBoxes(bool on);
    bool hasCheckBoxes() const { return table_.hasCheckBoxes(); }
    void SetRowNumber(bool on);
    bool rowNumber() const { return rowNumber_; }
    void SetHighlightText(const QString& t);
    QString highlightText() const { return highlight_; }
    void SetGridLines(bool on) { gridLines_ = on; viewport()->update(); }
    bool gridLines() const { return gridLines_; }
    void SetFullRowSelect(bool on) { fullRow_ = on; }
    bool fullRowSelect() const { return fullRow_; }
    void SetBkColor(QColor c) { bk_ = c; viewport()->update(); }
    QColor bkColor() const { return bk_; }
    QColor selectionColor() const { return QColor(255, 200, 10); }
    QColor highlightColor() const { return QColor(0, 255, 255); }
    QColor lineColor() const { return kind_ == Kind::Ctrl ? QColor(180, 180, 180) : QColor(150, 150, 150); }
    // Width of the row number and check cells drawn inside column 0.
    int leadWidth() const;
    int rowNumberWidth() const { return rowNumber_ ? (kind_ == Kind::Ctrl ? 35 : 29) : 0; }

    // Tells the model everything may have changed and puts the current row back on the mark.
    void refresh();
    // Where the star cell of a row is drawn: the only place a click sets or clears the mark.
    QRect checkBoxRect(int row) const;

signals:
    void rowClicked(int row, int column);
    // The user moved the current row (mouse, keyboard); the selection mark is already on it.
    void selectionMarkChanged(int row);

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    // A click on a column title: sorts the rows the list holds.
    virtual void headerClicked(int col);
    // The selection mark moved to another row because the user moved the current row.
    virtual void markMoved(int row) { Q_UNUSED(row) }
    // A click on the star cell or the space bar that toggled a row's check.
    virtual void checkToggled(int row, int newState) { Q_UNUSED(row) Q_UNUSED(newState) }
    virtual void cellClicked(const QModelIndex& index) { Q_UNUSED(index) }
    virtual core::SortFlavour sortFlavour() const = 0;
    virtual bool dragEnabledList() const { return false; }

    core::RowTable table_;
    RowTableModel* model_;
    TwoLevelHeader* header_;
    ListDelegate* delegate_;

private:
    void onCurrentChanged(const QModelIndex& current);
    void toggleCheck(int row);

    Kind kind_;
    // While the model resets, the view drops its current row, and on focus it may pick one;
    // neither is the user moving it.
    bool resetting_ = false;
    int rowHeight_;
    bool rowNumber_ = false;
    bool gridLines_ = false;
    bool fullRow_ = true;
    QString highlight_;
    QColor bk_;
    int pressRow_ = -1;
    int dragRow_ = -1;
    QPoint pressPos_;
};
