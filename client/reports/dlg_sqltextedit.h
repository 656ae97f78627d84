#pragma once
// "SQL简易编辑器": edits the server's views and routines with completion of object names, and
// runs the text on the server.
#include <QDialog>
#include <QPlainTextEdit>

class QCompleter;
class QTreeWidget;

// The edit area: a completion list of object names while a name is typed.
class SqlEdit : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit SqlEdit(QWidget* parent = nullptr);
    void setNames(const QStringList& names);
    QCompleter* completer() const { return completer_; }
    QString wordBeforeCursor() const;

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    void insertCompletion(const QString& name);
    QCompleter* completer_;
};

class Dlg_SqlTextEdit : public QDialog {
    Q_OBJECT
public:
    explicit Dlg_SqlTextEdit(QWidget* parent = nullptr);
    void load(); // object names and the editable list
    SqlEdit* editor() const { return edit_; }
    QTreeWidget* objects() const { return objects_; }
    bool OpenObject(const QString& name);
    int Run();

private:
    SqlEdit* edit_;
    QTreeWidget* objects_;
};
