#pragma once
// "SQL简易编辑器": edits the server's views and routines with completion of object names, and
// runs the text on the server.
#include <QDialog>
#include <QPlainTextEdit>

class QListWidget;
class QTreeWidget;

// The edit area: a completion list of object names while a name is typed. The list is a plain
// child of the editor, not a pop-up: a pop-up holds the mouse, and the first click elsewhere
// (on "执行", say) would only close it.
class SqlEdit : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit SqlEdit(QWidget* parent = nullptr);
    void setNames(const QStringList& names);
    QString wordBeforeCursor() const;
    bool completionShown() const;
    QListWidget* completionList() const { return list_; }

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;

private:
    void insertCompletion(const QString& name);
    void updateCompletion();
    QStringList names_;
    QListWidget* list_;
};

class SqlEditorDialog : public QDialog {
    Q_OBJECT
public:
    explicit SqlEditorDialog(QWidget* parent = nullptr);
    void load(); // object names and the editable list
    SqlEdit* editor() const { return edit_; }
    QTreeWidget* objects() const { return objects_; }
    bool OpenObject(const QString& name);
    int Run();

private:
    SqlEdit* edit_;
    QTreeWidget* objects_;
};
