/*
 * Drives three list widgets as a user would, with no server behind them: the editable grid, the
 * read-only record list and the property grid. Before each test, init builds a fresh three-row
 * grid with a read-only name column, an edit-box column and a two-choice drop-down column. Each
 * test then clicks, types, drags or scrolls at points worked out from the widgets' own cell and
 * check-box rectangles. QSignalSpy counts the change, check and mark signals, which proves what
 * the grid reports as well as what it shows.
 */
#include <QApplication>
#include <QComboBox>
#include <QScrollBar>
#include <QTreeWidget>
#include <QWheelEvent>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

#include "client/controls/editable_grid.h"
#include "client/controls/record_list.h"
#include "client/controls/property_grid.h"

namespace {
// snprintf with sizeof keeps the choices string inside szChoices and always ends it with a null,
// so a long list is cut short instead of overrunning.
ColumnStyle style(uint16_t flags, uint16_t input = 0, const char* choices = "") {
    ColumnStyle s;
    s.wFlags = flags;
    s.wInputType = input;
    std::snprintf(s.szChoices, sizeof s.szChoices, "%s", choices);
    return s;
}
// Gives viewport coordinates, which is where QTest mouse clicks must be aimed for the view to
// treat them as cell clicks.
QPoint cellCenter(RowListBase& l, int row, int col) { return l.visualRect(l.model()->index(row, col)).center(); }
// Clicks here toggle the row's star; clicks elsewhere in the first cell only select the row, as
// checkClickAndCheckedIds shows.
QPoint starCell(RowListBase& l, int row) { return l.checkBoxRect(row).center(); }
} // namespace

class TstListCtrl : public QObject {
    Q_OBJECT
    std::unique_ptr<EditableGrid> grid;

private slots:
    // A new grid per test keeps edits, checks and drags from leaking into the next test. Rows 0 to
    // 2 carry data 100 to 102, column 1 holds the row number and column 2 holds "否".
    void init() {
        grid = std::make_unique<EditableGrid>();
        grid->resize(600, 300);
        grid->SetListFlags(DLIST_EDIT | DLIST_COMBOBOX | DLIST_ROWNUMBER);
        auto ro = style(0), text = style(2, 1), combo = style(1, 0, "否,是");
        QCOMPARE(grid->InsertColumn(0, "字段", 0, 120, &ro), 0);
        QCOMPARE(grid->InsertColumn(1, "排序|显示设置", 1, 80, &text), 1);
        QCOMPARE(grid->InsertColumn(2, "字段显示|显示设置", 1, 80, &combo), 2);
        for (int i = 0; i < 3; ++i) {
            grid->InsertItem(i, QString("f%1").arg(i), 100 + i);
            grid->SetItemText(i, 1, QString::number(i));
            grid->SetItemText(i, 2, "否");
        }
        grid->show();
        grid->activateWindow();
        // The window must be active, because an editor commits when focus leaves it and focus
        // changes only land in an active window.
        QVERIFY(QTest::qWaitForWindowActive(grid.get()));
    }

    void styledColumnsNeedFlagsAndStyle() {
        EditableGrid plain;
        auto s = style(2);
        // A style without DLIST_EDIT is refused with -1, and so is DLIST_EDIT without a style;
        // only the pair gives index 0.
        QCOMPARE(plain.InsertColumn(0, "a", 0, 50, &s), -1);
        plain.SetListFlags(DLIST_EDIT);
        QCOMPARE(plain.InsertColumn(0, "a", 0, 50, nullptr), -1);
        QCOMPARE(plain.InsertColumn(0, "a", 0, 50, &s), 0);
        QCOMPARE(plain.headerCtrl()->GetTitles(), QString("a"));
    }

    // The spy's arguments are row, column and item data, so 1, 1, 101 names the record as well as
    // the cell.
    void textBoxCommitsTrimmedChangeOnly() {
        QSignalSpy changed(grid.get(), &EditableGrid::DLN_CELLCHANGED);
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cellCenter(*grid, 1, 1));
        auto* edit = grid->findChild<QLineEdit*>("EditableGridEditor");
        QVERIFY(edit);
        QVERIFY(edit->validator()); // digits only
        int pos = 0;
        QString bad = "1a";
        QCOMPARE(edit->validator()->validate(bad, pos), QValidator::Invalid);
        edit->setFocus();
        edit->setText("42");
        // Focus moving back to the grid is what commits the box; no Enter key is sent.
        grid->setFocus(); // focus leaves the box: commit
        QTRY_COMPARE(changed.count(), 1);
        QCOMPARE(changed[0][0].toInt(), 1);
        QCOMPARE(changed[0][1].toInt(), 1);
        QCOMPARE(changed[0][2].toInt(), 101);
        QCOMPARE(grid->GetItemText(1, 1), QString("42"));

        // The same text again changes nothing and says nothing.
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cellCenter(*grid, 1, 1));
        edit = grid->findChild<QLineEdit*>("EditableGridEditor");
        QVERIFY(edit);
        edit->setFocus();
        edit->setText("42");
        grid->setFocus();
        // The wait gives any late commit time to arrive, so a count still at 1 shows that
        // identical text emits nothing.
        QTest::qWait(50);
        QCOMPARE(changed.count(), 1);
    }

    void dropDownCommitsChoice() {
        QSignalSpy changed(grid.get(), &EditableGrid::DLN_CELLCHANGED);
        QVERIFY(grid->beginEdit(2, 2));
        auto* combo = grid->findChild<QComboBox*>("EditableGridChoice");
        QVERIFY(combo);
        QCOMPARE(combo->count(), 2);
        // Nothing is preselected, so choosing "否", the cell's current text, is a real pick that
        // must still emit no change.
        QCOMPARE(combo->currentIndex(), -1); // not preselected
        combo->setCurrentIndex(0);           // "否": the cell's own value
        // setCurrentIndex alone does not emit activated, so the test emits it to stand for the
        // user's choice.
        emit combo->activated(0);
        QTest::qWait(50);
        QCOMPARE(changed.count(), 0);
        // The editor is opened again, since the first activation ends the edit.
        QVERIFY(grid->beginEdit(2, 2));
        combo = grid->findChild<QComboBox*>("EditableGridChoice");
        QVERIFY(combo);
        combo->setCurrentIndex(1);
        emit combo->activated(1);
        QTRY_COMPARE(changed.count(), 1);
        QCOMPARE(grid->GetItemText(2, 2), QString("是"));
    }

    void checkClickAndCheckedIds() {
        QSignalSpy checked(grid.get(), &EditableGrid::DLN_CHECKCHANGED);
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, starCell(*grid, 2));
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, starCell(*grid, 0));
        QCOMPARE(checked.count(), 2);
        // The first signal is for row 2: its second argument, 1, is the new check state, and its
        // third is the row's data, 102.
        QCOMPARE(checked[0][1].toInt(), 1);
        QCOMPARE(checked[0][2].toInt(), 102);
        std::string ids;
        // The ids come back in row order, row 0's 100 before row 2's 102, whatever order the
        // clicks came in.
        QCOMPARE(grid->GetCheckedIds(ids), 9);
        QCOMPARE(QString::fromStdString(ids), QString("100,102"));
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, starCell(*grid, 0));
        // The third click unchecks row 0, so this signal carries state 0.
        QCOMPARE(checked[2][1].toInt(), 0);

        // The rest of the first cell (the row number, the text) leaves the star alone: a click
        // there meant the row, not the next delete.
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, QPoint(grid->checkBoxRect(1).left() - 10, cellCenter(*grid, 1, 0).y()));
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, QPoint(grid->checkBoxRect(1).right() + 20, cellCenter(*grid, 1, 0).y()));
        QCOMPARE(checked.count(), 3);
        QVERIFY(!grid->GetCheck(1));
        QCOMPARE(grid->GetSelectionMark(), 1);
        // The space bar stars the current row.
        QTest::keyClick(grid.get(), Qt::Key_Space);
        QCOMPARE(checked.count(), 4);
        QVERIFY(grid->GetCheck(1));
        QCOMPARE(checked[3][2].toInt(), 101);
    }

    void dragMovesRow() {
        QPoint from = cellCenter(*grid, 0, 1), to = cellCenter(*grid, 2, 1);
        QTest::mousePress(grid->viewport(), Qt::LeftButton, {}, from);
        // The move carries the held left button, so between press and release the grid sees a drag
        // rather than a hover.
        QMouseEvent move(QEvent::MouseMove, QPointF(to), grid->viewport()->mapToGlobal(QPointF(to)), Qt::NoButton,
                         Qt::LeftButton, {});
        QApplication::sendEvent(grid->viewport(), &move);
        QTest::mouseRelease(grid->viewport(), Qt::LeftButton, {}, to);
        // Row 0 lands in row 2 with its data, 100, and the rows below shift up, so "f1" becomes
        // row 0.
        QCOMPARE(grid->GetItemText(2, 0), QString("f0"));
        QCOMPARE(grid->GetItemData(2), 100);
        QCOMPARE(grid->GetItemText(0, 0), QString("f1"));
    }

    void viewListClicksWithoutEditing() {
        RecordList view;
        view.resize(400, 200);
        view.InsertColumn(0, "姓名");
        view.InsertColumn(1, "天数");
        view.InsertItem(0, "张三", 7);
        view.SetItemText(0, 1, "0");
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        // The record list reports the clicked row and column but opens no editor.
        QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, cellCenter(view, 0, 1));
        QCOMPARE(view.lastClickedRow(), 0);
        QCOMPARE(view.lastClickedColumn(), 1);
        QVERIFY(!view.GetCheck(0));
        QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, cellCenter(view, 0, 0));
        QVERIFY(!view.GetCheck(0)); // the name, not the star
        QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, starCell(view, 0));
        QVERIFY(view.GetCheck(0));
        QVERIFY(!view.findChild<QLineEdit*>());
    }

    // The wheel over the attribute grid scrolls it; a drop-down the pointer passes over keeps its
    // value unless the user clicked into it first.
    void wheelScrollsThePropertyGrid() {
        PropertyGrid grid;
        grid.resize(300, 200);
        const int group = grid.addGroup("基本信息");
        for (int i = 0; i < 30; ++i) {
            const int p = grid.addProperty(group, QString("属性%1").arg(i), PropertyGrid::Choice);
            grid.addChoice(p, "是", 1);
            grid.addChoice(p, "否", 0);
        }
        grid.show();
        grid.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&grid));
        auto* tree = grid.findChild<QTreeWidget*>();
        QVERIFY(tree);
        auto* combo = qobject_cast<QComboBox*>(grid.editorOf(1));
        QVERIFY(combo);
        auto wheel = [](QWidget* w, int notches) {
            const QPointF at = QPointF(w->rect().center());
            // An angle delta of -120 is one downward notch in Qt's eighths-of-a-degree units, so
            // notches scales the scroll.
            QWheelEvent e(at, w->mapToGlobal(at), {}, QPoint(0, -120 * notches), Qt::NoButton, {}, Qt::NoScrollPhase, false);
            QApplication::sendEvent(w, &e);
        };
        const int before = tree->verticalScrollBar()->value();
        // An unfocused drop-down passes the wheel to the tree: its value stays empty and the
        // scroll bar moves down.
        wheel(combo, 2);
        QCOMPARE(grid.value(1), QString());
        QVERIFY(tree->verticalScrollBar()->value() > before);
        // Focused by the user, the drop-down takes the wheel as usual.
        combo->setFocus();
        wheel(combo, 1);
        QVERIFY(!grid.value(1).isEmpty());
    }

    // Commands act on the selection mark: wherever the user moves the highlighted row, the mark
    // is on the same record, through sorts, deletes and reloads too.
    void markFollowsTheCurrentRow() {
        RecordList view;
        view.resize(400, 300);
        view.SetCheckBoxes(true);
        view.InsertColumn(0, "工号");
        view.InsertColumn(1, "姓名");
        const char* names[] = {"丁", "甲", "丙", "乙", "戊"};
        for (int i = 0; i < 5; ++i) {
            view.InsertItem(i, QString::number(1001 + i), 11 + i);
            view.SetItemText(i, 1, QString::fromUtf8(names[i]));
        }
        view.show();
        view.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&view));
        QSignalSpy moved(&view, &RowListBase::selectionMarkChanged);
        // The mark is read back as a record id, because the tests that follow move rows around.
        auto markedId = [&] { return view.GetItemData(view.GetSelectionMark()); };

        QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, cellCenter(view, 0, 1));
        QCOMPARE(markedId(), 11);
        struct Step {
            Qt::Key key;
            Qt::KeyboardModifiers mods;
            int32_t id;
        };
        // From id 11: Down 12, Down 13, End 15, Home 11, Shift+Down 12, Up 11, and PageDown lands
        // on 15, the last record.
        const Step steps[] = {{Qt::Key_Down, {}, 12},   {Qt::Key_Down, {}, 13}, {Qt::Key_End, {}, 15},
                              {Qt::Key_Home, {}, 11},   {Qt::Key_Down, Qt::ShiftModifier, 12},
                              {Qt::Key_Up, {}, 11},     {Qt::Key_PageDown, {}, 15}};
        for (const Step& s : steps) {
            QTest::keyClick(&view, s.key, s.mods);
            QCOMPARE(markedId(), s.id);
            // After every key, the current index and the selection mark must point at the same
            // row.
            QCOMPARE(view.currentIndex().row(), view.GetSelectionMark());
        }
        QVERIFY(moved.count() >= int(std::size(steps)));

        // A sort moves the marked record; the mark and the highlight go with it.
        QTest::keyClick(&view, Qt::Key_Home);
        // Home then Down puts the mark on id 12, at row 1.
        QTest::keyClick(&view, Qt::Key_Down); // 12 "甲"
        // Emitting sectionClicked sorts as a header click would; sorting by name moves 12 off row
        // 1, and the mark must follow it.
        emit view.headerCtrl()->sectionClicked(1);
        QCOMPARE(markedId(), 12);
        QCOMPARE(view.currentIndex().row(), view.GetSelectionMark());
        QVERIFY(view.GetSelectionMark() != 1);

        // The marked record deleted: nothing is highlighted that a command would not act on.
        view.DeleteItem(view.GetSelectionMark());
        // Once the marked row is deleted, no mark is left and nothing is highlighted.
        QCOMPARE(view.GetSelectionMark(), -1);
        QVERIFY(!view.selectionModel()->hasSelection());
        QTest::keyClick(&view, Qt::Key_Down);
        // One Down key sets a mark again, and the current row agrees with it.
        QVERIFY(view.GetSelectionMark() >= 0);
        QCOMPARE(view.currentIndex().row(), view.GetSelectionMark());

        // A reload empties the list: no mark survives on a row that now holds another record.
        view.DeleteAllItems();
        // Emptying the list clears the mark, so no later record inherits it.
        QCOMPARE(view.GetSelectionMark(), -1);
    }
};

// QTEST_MAIN creates the QApplication the widgets need and runs each private slot, calling init
// before each test.
QTEST_MAIN(TstListCtrl)
#include "tst_editable_grid.moc"
