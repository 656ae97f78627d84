#pragma once
// "系统扩展参数": the extended parameters, each value and enabled flag saved as it is edited.
#include <QWidget>
#include <map>
#include <string>

class EditableGrid;

class ExtendedParametersPage : public QWidget {
    Q_OBJECT
public:
    explicit ExtendedParametersPage(QWidget* parent = nullptr);
    bool OnInitDialog();

    EditableGrid* list() const { return m_list; }
    // What a changed cell sends (or refuses); public for the windows' tests.
    void cellChanged(int row, int column, int itemData);

private:
    void restore(int row, int column);
    EditableGrid* m_list;
    // The values the server holds, by (row, column): a refused edit goes back to them.
    std::map<std::pair<int, int>, std::string> m_stored;
};
