/*
 * Provides a plain-text SQL editor with name completion, and a dialog around it that lists
 * editable server objects, loads an object's text into the editor and runs the editor's text on
 * the server. SqlEdit owns a QCompleter whose model setNames replaces. Each key press recomputes
 * the identifier left of the cursor and reopens or hides the popup, and insertCompletion swaps
 * that identifier for the chosen name. Dlg_SqlTextEdit::load fills both the completer and the
 * object list through the client context's connection, and Run calls load again after a successful
 * run so new objects show up.
 */
#include "client/reports/dlg_sqltextedit.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QKeyEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QStringListModel>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "client/core/context.h"
#include "client/core/report_requests.h"
#include "client/shell/formmessage.h"

SqlEdit::SqlEdit(QWidget* parent) : QPlainTextEdit(parent) {
    // The completer is attached with setWidget, so its popup is placed relative to this editor and
    // its activated signal can drive insertCompletion.
    completer_ = new QCompleter(this);
    completer_->setWidget(this);
    completer_->setCaseSensitivity(Qt::CaseInsensitive);
    completer_->setCompletionMode(QCompleter::PopupCompletion);
    // qOverload picks the QString form of activated, because QCompleter also has a QModelIndex
    // overload.
    connect(completer_, qOverload<const QString&>(&QCompleter::activated), this, &SqlEdit::insertCompletion);
    QFont f(QStringLiteral("Monospace"));
    f.setStyleHint(QFont::TypeWriter);
    setFont(f);
}

// The new model is parented to the completer, which owns it from then on.
void SqlEdit::setNames(const QStringList& names) { completer_->setModel(new QStringListModel(names, completer_)); }

// Scans back from the cursor over letters, digits and underscores. For "select cust_id" with the
// cursor at the end, i stops after the space and the result is "cust_id". The result is empty when
// the cursor follows a space or punctuation.
QString SqlEdit::wordBeforeCursor() const {
    const QString text = toPlainText().left(textCursor().position());
    int i = text.size();
    while (i > 0 && (text[i - 1].isLetterOrNumber() || text[i - 1] == QLatin1Char('_'))) --i;
    return text.mid(i);
}

// Selects the partial word left of the cursor and overwrites it with the full name, so typing "cu"
// and choosing "customer" leaves "customer", not "cucustomer".
void SqlEdit::insertCompletion(const QString& name) {
    QTextCursor c = textCursor();
    const int n = wordBeforeCursor().size();
    c.movePosition(QTextCursor::Left, QTextCursor::KeepAnchor, n);
    c.insertText(name);
    setTextCursor(c);
}

// While the popup shows, the keys that confirm or dismiss it are ignored here, so they reach the
// popup instead of inserting a newline or tab into the text.
void SqlEdit::keyPressEvent(QKeyEvent* e) {
    if (completer_->popup()->isVisible()) {
        switch (e->key()) {
        case Qt::Key_Enter:
        case Qt::Key_Return:
        case Qt::Key_Escape:
        case Qt::Key_Tab:
            e->ignore(); // the popup takes them: Enter chooses, Escape hides
            return;
        default: break;
        }
    }
    // The key is applied first, so the word read next already includes the typed character.
    QPlainTextEdit::keyPressEvent(e);
    const QString word = wordBeforeCursor();
    // Keys without text, such as arrows and modifiers, and a cursor not right after an identifier
    // both close the popup rather than leave a stale list.
    if (word.isEmpty() || e->text().isEmpty()) {
        completer_->popup()->hide();
        return;
    }
    completer_->setCompletionPrefix(word);
    // When no name starts with the prefix, the popup is hidden instead of showing an empty list.
    if (completer_->completionCount() == 0) {
        completer_->popup()->hide();
        return;
    }
    // The popup opens at the cursor and is made wide enough for its widest entry plus a vertical
    // scroll bar.
    QRect r = cursorRect();
    r.setWidth(completer_->popup()->sizeHintForColumn(0) + completer_->popup()->verticalScrollBar()->sizeHint().width());
    completer_->complete(r);
}

Dlg_SqlTextEdit::Dlg_SqlTextEdit(QWidget* parent) : QDialog(parent) {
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
    // A double click loads the object named in the first column.
    connect(objects_, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* it) { OpenObject(it->text(0)); });
    connect(fetch, &QPushButton::clicked, this, [this] {
        bool ok = false;
        const QString name = QInputDialog::getText(this, windowTitle(), QStringLiteral("请输入要获取过程或函数或触发器名"),
                                                   QLineEdit::Normal, QString(), &ok);
        // Cancelled input, or a name of only spaces, does nothing.
        if (ok && !name.trimmed().isEmpty()) OpenObject(name.trimmed());
    });
    connect(run, &QPushButton::clicked, this, [this] { Run(); });
    shell::addMessageLine(this);
}

// Both lists are rebuilt from the server on each call, from two separate requests: names for
// completion and the editable objects with their descriptions.
void Dlg_SqlTextEdit::load() {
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

bool Dlg_SqlTextEdit::OpenObject(const QString& name) {
    std::string text;
    // Any result other than 1 leaves the editor's current text untouched and returns false.
    if (report::FetchObjectText(core::clientContext().conn, name.toStdString(), text) != 1) return false;
    edit_->setPlainText(QString::fromStdString(text));
    return true;
}

int Dlg_SqlTextEdit::Run() {
    const int r = report::RunSqlText(core::clientContext().conn, edit_->toPlainText().toStdString());
    if (r >= 0) load(); // a new routine or view becomes editable and completes
    return r;
}
