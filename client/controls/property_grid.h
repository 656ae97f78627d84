#pragma once
// A property grid: groups of named values, each with a text box, a drop-down without typing, or
// a text box with a "..." button; the description of the current property shows underneath.
#include <QColor>
#include <QString>
#include <QWidget>
#include <utility>
#include <vector>

class QLabel;
class QTreeWidget;
class QTreeWidgetItem;

class PropertyGrid : public QWidget {
    Q_OBJECT
public:
    enum Editor { Text, Choice, TextWithButton };

    explicit PropertyGrid(QWidget* parent = nullptr);

    void clear();
    // Returns the group's handle; groups are top-level rows in the order they are added.
    int addGroup(const QString& caption);
    // Returns the property's handle.
    int addProperty(int group, const QString& name, Editor editor, const QString& description = {});
    void addChoice(int property, const QString& text, qint32 code);
    QString value(int property) const;
    void setValue(int property, const QString& value);
    // The text of the choice; a text that matches no choice gives 0, like an unknown entry.
    qint32 choiceCode(int property, const QString& text) const;
    int propertyCount() const { return static_cast<int>(props_.size()); }
    int groupCount() const { return static_cast<int>(groups_.size()); }
    QString groupCaption(int group) const;
    QString propertyName(int property) const;
    QString description() const;
    void setCurrentProperty(int property);
    QWidget* editorOf(int property) const;

signals:
    void valueChanged(int property);
    void buttonClicked(int property);

private:
    struct Prop {
        QTreeWidgetItem* item = nullptr;
        QWidget* editor = nullptr;
        Editor kind = Text;
        QString description;
        std::vector<std::pair<QString, qint32>> choices;
    };
    void showDescription(int property);

    QTreeWidget* tree_;
    QLabel* title_;
    QLabel* desc_;
    std::vector<QTreeWidgetItem*> groups_;
    std::vector<Prop> props_;
};
