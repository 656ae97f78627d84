/*
 * Edits SQL text and runs it on the server, with a list of name completions drawn inside the
 * editor. SqlEdit takes the word of letters, digits and underscores before the cursor and filters
 * the names given to setNames against it. It places its child list under or above the cursor, and
 * while the list shows, key presses go to the list first. SqlEditorDialog fills those names and
 * the tree of editable objects from the server in load. It puts an object's text into the editor
 * on a double-click or a typed name, and reloads both lists after a run that returns zero or more.
 */
#include "client/reports/sql_editor_dialog.h"

#include <QAbstractItemView>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QKeyEvent>
#include <QListWidget>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "client/core/context.h"
#include "client/core/report_requests.h"
#include "client/shell/form_message.h"

SqlEdit::SqlEdit(QWidget* parent) : QPlainTextEdit(parent), list_(new QListWidget(this)) {
    list_->setFocusPolicy(Qt::NoFocus); // typing goes on in the editor while the list shows
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->hide();
    // A mouse click picks a name the same way Enter or Tab does from the keyboard, replacing the
    // partial word.
    connect(list_, &QListWidget::itemClicked, this, [this](QListWidgetItem* it) { insertCompletion(it->text()); });
    // With the TypeWriter hint, Qt falls back to a fixed-pitch font when no font has this family
    // name.
    QFont f(QStringLiteral("Monospace"));
    f.setStyleHint(QFont::TypeWriter);
    setFont(f);
}

void SqlEdit::setNames(const QStringList& names) { names_ = names; }

bool SqlEdit::completionShown() const { return list_->isVisible(); }

// Walks back from the cursor over letters, digits and underscores. For example, "select emp_na"
// with the cursor at the end gives "emp_na", while a cursor right after a space or a dot gives an
// empty word.
QString SqlEdit::wordBeforeCursor() const {
    const QString text = toPlainText().left(textCursor().position());
    int i = text.size();
    while (i > 0 && (text[i - 1].isLetterOrNumber() || text[i - 1] == QLatin1Char('_'))) --i;
    return text.mid(i);
}

// Selects the partial word by moving n characters left with the anchor kept, so the name replaces
// the word instead of being appended. With "emp_na" before the cursor and the name "emp_name",
// those six characters become "emp_name".
void SqlEdit::insertCompletion(const QString& name) {
    QTextCursor c = textCursor();
    const int n = wordBeforeCursor().size();
    c.movePosition(QTextCursor::Left, QTextCursor::KeepAnchor, n);
    c.insertText(name);
    setTextCursor(c);
    list_->hide();
}

// Matches are names that start with the word, ignoring case, but are not the word itself. With the
// names EMP and EMP_NAME, "emp" lists only EMP_NAME. An empty word or no match hides the list.
void SqlEdit::updateCompletion() {
    const QString word = wordBeforeCursor();
    QStringList matches;
    if (!word.isEmpty())
        for (const QString& n : names_)
            if (n.startsWith(word, Qt::CaseInsensitive) && n.compare(word, Qt::CaseInsensitive) != 0) matches << n;
    if (matches.isEmpty()) {
        list_->hide();
        return;
    }
    list_->clear();
    list_->addItems(matches);
    list_->setCurrentRow(0);
    // At most eight rows show before the list scrolls. The width is the widest name plus both
    // frames and 20 pixels, but never under 160.
    const int rows = std::min<int>(matches.size(), 8);
    const int w = std::max(160, list_->sizeHintForColumn(0) + 2 * list_->frameWidth() + 20);
    const int h = rows * list_->sizeHintForRow(0) + 2 * list_->frameWidth();
    // Under the word, or above it when the editor has no room below.
    const QRect r = cursorRect().translated(viewport()->pos());
    QPoint at(r.left(), r.bottom() + 2);
    // A list that would pass the editor's bottom edge goes above the cursor line, at 0 when there
    // is no room above either. The x clamp keeps its right edge inside the editor.
    if (at.y() + h > height()) at.setY(std::max(0, r.top() - h - 2));
    at.setX(std::max(0, std::min(at.x(), width() - w)));
    list_->setGeometry(QRect(at, QSize(w, h)));
    list_->show();
    list_->raise();
}

// While the list shows, Enter, Return and Tab accept the current row, Escape hides the list, and
// Up and Down move the row, stopping at either end. These keys never reach the editor, so Enter
// inserts no line break.
void SqlEdit::keyPressEvent(QKeyEvent* e) {
    if (list_->isVisible()) {
        switch (e->key()) {
        case Qt::Key_Enter:
        case Qt::Key_Return:
        case Qt::Key_Tab:
            if (QListWidgetItem* it = list_->currentItem()) insertCompletion(it->text());
            return;
        case Qt::Key_Escape: list_->hide(); return;
        case Qt::Key_Down:
            list_->setCurrentRow(std::min(list_->currentRow() + 1, list_->count() - 1));
            return;
        case Qt::Key_Up: list_->setCurrentRow(std::max(list_->currentRow() - 1, 0)); return;
        default: break;
        }
    }
    // Keys that type nothing, such as arrows, Home or modifiers, hide the list after the editor
    // handles them. Backspace is the exception: it shortens the word and so recomputes the
    // matches.
    QPlainTextEdit::keyPressEvent(e);
    if (e->text().isEmpty() && e->key() != Qt::Key_Backspace) {
        list_->hide();
        return;
    }
    updateCompletion();
}

// Hides the list when the editor loses focus, so the list doesn't stay over the text while the
// user works elsewhere.
void SqlEdit::focusOutEvent(QFocusEvent* e) {
    list_->hide();
    QPlainTextEdit::focusOutEvent(e);
}

SqlEditorDialog::SqlEditorDialog(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("SQL简易编辑器"));
    resize(900, 560);
    auto* main = new QHBoxLayout(this);
    objects_ = new QTreeWidget(this);
    objects_->setRootIsDecorated(false);
    objects_->setHeaderLabels({QStringLiteral("可编辑过程\\函数"), QStringLiteral("描述")});
    objects_->setMaximumWidth(300);
    main->addWidget(objects_);
    auto* right = new QVBoxLayout;
    edit_ = new SqlEdit(this);
    right->addWidget(edit_);
    auto* row = new QHBoxLayout;
    auto* fetch = new QPushButton(QStringLiteral("获取过程"), this);
    auto* run = new QPushButton(QStringLiteral("执行"), this);
    row->addStretch();
    row->addWidget(fetch);
    row->addWidget(run);
    right->addLayout(row);
    main->addLayout(right, 1);
    // A double-click opens the object named in the first column.
    connect(objects_, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* it) { OpenObject(it->text(0)); });
    connect(fetch, &QPushButton::clicked, this, [this] {
        bool ok = false;
        const QString name = QInputDialog::getText(this, windowTitle(), QStringLiteral("请输入要获取过程或函数或触发器名"),
                                                   QLineEdit::Normal, QString(), &ok);
        // Cancel or a blank name does nothing. Spaces around the name are dropped before the
        // request.
        if (ok && !name.trimmed().isEmpty()) OpenObject(name.trimmed());
    });
    connect(run, &QPushButton::clicked, this, [this] { Run(); });
    shell::addMessageLine(this);
}

// Both lists come from the server on every call. The completion names replace the old set and the
// tree is cleared first, so a repeated load adds no duplicate rows.
void SqlEditorDialog::load() {
    auto& c = core::clientContext().conn;
    std::vector<std::string> names;
    report::FetchObjectNames(c, names);
    QStringList list;
    for (const auto& n : names) list << QString::fromStdString(n);
    edit_->setNames(list);
    std::vector<std::pair<std::string, std::string>> objects;
    report::FetchEditableObjects(c, objects);
    objects_->clear();
    for (const auto& [name, desc] : objects)
        new QTreeWidgetItem(objects_, {QString::fromStdString(name), QString::fromStdString(desc)});
}

// Only a result of 1 counts as success. On any other result the editor keeps its current text and
// false is returned.
bool SqlEditorDialog::OpenObject(const QString& name) {
    std::string text;
    if (report::FetchObjectText(core::clientContext().conn, name.toStdString(), text) != 1) return false;
    edit_->setPlainText(QString::fromStdString(text));
    return true;
}

// Returns the server's result unchanged, so callers can tell a failed run (negative) from one that
// reloaded the lists.
int SqlEditorDialog::Run() {
    const int r = report::RunSqlText(core::clientContext().conn, edit_->toPlainText().toStdString());
    if (r >= 0) load(); // a new routine or view becomes editable and completes
    return r;
}
