#include "client/controls/row_list_base.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

#include "client/controls/list_delegate.h"
#include "net/rowstream.h"

RowListBase::RowListBase(Kind kind, QWidget* parent)
    : QTableView(parent), kind_(kind), rowHeight_(kind == Kind::Ctrl ? 16 : 22),
      bk_(kind == Kind::Ctrl ? QColor(240, 240, 240) : QColor(250, 250, 250)) {
    model_ = new RowTableModel(table_, this);
    setModel(model_);
    header_ = new TwoLevelHeader(this);
    setHorizontalHeader(header_);
    header_->setModel(model_);
    delegate_ = new ListDelegate(this);
    setItemDelegate(delegate_);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(rowHeight_);
    verticalHeader()->setMinimumSectionSize(8);
    setShowGrid(false);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setWordWrap(false);
    setMouseTracking(false);
    QFont f(QStringLiteral("SimSun"));
    f.setPixelSize(12);
    setFont(f);
    connect(header_, &QHeaderView::sectionClicked, this, [this](int col) { headerClicked(col); });
    // Commands act on the selection mark, so it has to be wherever the highlighted row is,
    // however the user got there: a mark that only followed the mouse let Down, Home or End
    // highlight one record while delete and modify took another.
    connect(selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) { onCurrentChanged(current); });
    connect(model_, &QAbstractItemModel::modelAboutToBeReset, this, [this] { resetting_ = true; });
    connect(model_, &QAbstractItemModel::modelReset, this, [this] {
        resetting_ = false;
        // Rows sorted, moved or deleted: the highlight goes back to the marked record (which
        // the table kept track of), or nowhere when that record is gone.
        const int mark = table_.selectionMark();
        if (mark >= 0 && mark < table_.rowCount())
            setCurrentIndex(model_->index(mark, 0));
    });
}

void RowListBase::focusInEvent(QFocusEvent* e) {
    // Tabbing into a list without a current row makes the view pick the first one by itself;
    // that would choose a record (and fill forms from it) the user never pointed at. The first
    // Down still lands on the first row.
    if (currentIndex().isValid()) {
        QTableView::focusInEvent(e);
        return;
    }
    // Past the item view's own handler, which would make the first row current (and tell every
    // listener of the selection model so) before anything here could stop it.
    QAbstractScrollArea::focusInEvent(e);
    viewport()->update();
}

QModelIndex RowListBase::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) {
    // The rows are records: Home and End go to the first and the last one, as in any list,
    // not to the first and last cell of the row a table would go to.
    if ((action == MoveHome || action == MoveEnd) && table_.rowCount() > 0) {
        const int col = std::max(currentIndex().column(), 0);
        return model_->index(action == MoveHome ? 0 : table_.rowCount() - 1, col);
    }
    return QTableView::moveCursor(action, modifiers);
}

void RowListBase::headerClicked(int col) {
    if (table_.SortByColumn(col, sortFlavour())) refresh();
}

void RowListBase::onCurrentChanged(const QModelIndex& current) {
    if (resetting_) return;
    const int row = current.isValid() ? current.row() : -1;
    if (row == table_.selectionMark()) return;
    table_.SetSelectionMark(row);
    viewport()->update();
    markMoved(row);
    emit selectionMarkChanged(row);
}

QRect RowListBase::checkBoxRect(int row) const {
    if (!table_.hasCheckBoxes() || row < 0 || row >= table_.rowCount()) return {};
    const QRect cell = visualRect(model_->index(row, 0));
    return QRect(cell.left() + rowNumberWidth(), cell.top(), 18, cell.height());
}

void RowListBase::toggleCheck(int row) {
    const int now = table_.isChecked(row) ? 0 : 1;
    table_.SetCheck(row, now == 1);
    viewport()->update();
    checkToggled(row, now);
}

void RowListBase::keyPressEvent(QKeyEvent* e) {
    // The space bar is the keyboard's way to the star, as a click on its cell is the mouse's.
    const QModelIndex cur = currentIndex();
    if (e->key() == Qt::Key_Space && e->modifiers() == Qt::NoModifier && table_.hasCheckBoxes() && cur.isValid() &&
        state() != QAbstractItemView::EditingState) {
        toggleCheck(cur.row());
        e->accept();
        return;
    }
    QTableView::keyPressEvent(e);
}

RowListBase::~RowListBase() = default;

int RowListBase::InsertColumn(int col, const QString& title, int align, int width) {
    model_->beginChange();
    int at = table_.InsertColumn(col, title.toStdString(), align, width);
    model_->endChange();
    if (at >= 0) {
        for (int c = 0; c < table_.columnCount(); ++c)
            setColumnWidth(c, table_.column(c).width + (c == 0 ? leadWidth() : 0));
    }
    return at;
}

void RowListBase::DeleteAllColumns() {
    model_->beginChange();
    table_.DeleteAllColumns();
    model_->endChange();
}

QString RowListBase::GetColumnTitle(int col) const {
    if (col < 0 || col >= table_.columnCount()) return {};
    return QString::fromStdString(table_.column(col).title).left(256);
}

int RowListBase::AppendRows(const char* stream, size_t size, bool ids) {
    if (!stream) return 0;
    int before = table_.rowCount();
    net::AppendRows(stream, size, table_, ids);
    int after = table_.rowCount();
    if (after > before) {
        // The rows are already in the table; a reset is cheaper than inserting row by row.
        model_->beginChange();
        model_->endChange();
    }
    return 1;
}

int RowListBase::InsertItem(int row, const QString& text, int32_t itemData) {
    model_->beginChange();
    int at = table_.InsertRow(row, itemData, {text.toStdString()});
    model_->endChange();
    return at;
}

void RowListBase::SetItemText(int row, int col, const QString& text) {
    model_->setData(model_->index(row, col), text, Qt::EditRole);
}

void RowListBase::SetItemData(int row, int32_t v) {
    if (row >= 0 && row < table_.rowCount()) table_.SetItemData(row, v);
}

bool RowListBase::DeleteItem(int row) {
    if (row < 0 || row >= table_.rowCount()) return false;
    model_->beginChange();
    table_.DeleteRow(row);
    model_->endChange();
    return true;
}

void RowListBase::DeleteAllItems() {
    model_->beginChange();
    table_.DeleteAllRows();
    model_->endChange();
}

void RowListBase::SetCheck(int row, bool on) {
    if (row < 0 || row >= table_.rowCount()) return;
    table_.SetCheck(row, on);
    viewport()->update();
}

void RowListBase::SetSelectionMark(int row) {
    table_.SetSelectionMark(row);
    if (row >= 0 && row < table_.rowCount()) {
        setCurrentIndex(model_->index(row, 0));
    } else {
        // No highlighted row may be left behind that commands would not act on.
        selectionModel()->clear();
    }
}

void RowListBase::refresh() {
    int mark = table_.selectionMark();
    model_->beginChange();
    model_->endChange();
    if (mark >= 0) setCurrentIndex(model_->index(mark, 0));
}

int RowListBase::MoveRow(int from, int to, bool scroll) {
    int at = table_.MoveRow(from, to);
    refresh();
    if (scroll && at >= 0) scrollTo(model_->index(at, 0));
    return at;
}

void RowListBase::MoveCheckedRows(int to) {
    table_.MoveCheckedRows(to);
    refresh();
}
void RowListBase::MoveCheckedUp() {
    table_.MoveCheckedUp();
    refresh();
}
void RowListBase::MoveCheckedDown() {
    table_.MoveCheckedDown();
    refresh();
}

void RowListBase::CheckIds(const QString& ids) {
    table_.CheckIds(ids.toStdString());
    viewport()->update();
}

void RowListBase::CheckAll(bool on) {
    table_.CheckAll(on);
    viewport()->update();
}

bool RowListBase::UpdateRowFromStream(std::span<const char> row, int index) {
    bool ok = table_.UpdateRowFromStream(row, index);
    if (ok) model_->rowsChanged();
    return ok;
}

void RowListBase::SetRowHeight(int h) {
    rowHeight_ = h;
    verticalHeader()->setDefaultSectionSize(h);
}

void RowListBase::SetCheckBoxes(bool on) {
    table_.SetCheckBoxes(on);
    viewport()->update();
}

void RowListBase::SetRowNumber(bool on) {
    rowNumber_ = on;
    header_->SetRowNumber(on);
    viewport()->update();
}

void RowListBase::SetHighlightText(const QString& t) {
    highlight_ = t;
    viewport()->update();
}

int RowListBase::leadWidth() const { return rowNumberWidth() + (table_.hasCheckBoxes() ? 18 : 0); }

void RowListBase::mousePressEvent(QMouseEvent* e) {
    QModelIndex idx = indexAt(e->position().toPoint());
    pressRow_ = idx.isValid() ? idx.row() : -1;
    pressPos_ = e->position().toPoint();
    dragRow_ = -1;
    QTableView::mousePressEvent(e);
    if (idx.isValid()) table_.SetSelectionMark(idx.row());
}

void RowListBase::mouseMoveEvent(QMouseEvent* e) {
    if (dragEnabledList() && pressRow_ >= 0 && dragRow_ < 0 && (e->buttons() & Qt::LeftButton) &&
        (e->position().toPoint() - pressPos_).manhattanLength() >= QApplication::startDragDistance()) {
        dragRow_ = pressRow_;
        viewport()->setCursor(Qt::SizeVerCursor);
        return;
    }
    if (dragRow_ >= 0) return;
    QTableView::mouseMoveEvent(e);
}

void RowListBase::mouseReleaseEvent(QMouseEvent* e) {
    QPoint pos = e->position().toPoint();
    if (dragRow_ >= 0) {
        viewport()->unsetCursor();
        int from = dragRow_;
        dragRow_ = -1;
        pressRow_ = -1;
        // The drop row counts from the first visible row, so a scrolled list drops where it points.
        int to = rowAt(pos.y());
        if (to < 0) to = pos.y() < 0 ? 0 : table_.rowCount() - 1;
        MoveRow(from, to);
        return;
    }
    QTableView::mouseReleaseEvent(e);
    QModelIndex idx = indexAt(pos);
    if (e->button() != Qt::LeftButton || !idx.isValid() || idx.row() != pressRow_) return;
    pressRow_ = -1;
    table_.SetSelectionMark(idx.row());
    cellClicked(idx);
    // Only the star cell itself: a click elsewhere in the first column (the record number)
    // marked the row for the next delete without the user meaning to.
    if (idx.column() == 0 && checkBoxRect(idx.row()).contains(pos)) toggleCheck(idx.row());
    emit rowClicked(idx.row(), idx.column());
}

void RowListBase::paintEvent(QPaintEvent* e) {
    {
        QPainter p(viewport());
        p.fillRect(viewport()->rect(), bk_);
    }
    QTableView::paintEvent(e);
}
