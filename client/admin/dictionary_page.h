#pragma once
// "字典管理": the server's code lists. Indexes on the left, the chosen index's items on the
// right; items delivered with the system may be re-sorted but keep their names and stay.
#include <QWidget>
#include <functional>

class EditableGrid;
class QLineEdit;
class QListWidget;

class DictionaryPage : public QWidget {
    Q_OBJECT
public:
    explicit DictionaryPage(QWidget* parent = nullptr);

    QListWidget* indexList() const { return m_indexes; }
    EditableGrid* detailList() const { return m_details; }
    QLineEdit* indexEdit() const { return m_indexEdit; }
    QLineEdit* detailEdit() const { return m_detailEdit; }
    QLineEdit* sortEdit() const { return m_sortEdit; }

    // The page's actions; each returns true when it reached the server and succeeded.
    bool loadIndexes();
    void selectIndex(int row);
    void selectDetail(int row);
    bool addIndex();
    bool renameIndex();
    bool deleteIndex();
    bool addDetail();
    bool modifyDetail();
    bool deleteDetail();
    bool search();

    // Asked before an index or an item is deleted; a message box unless a test replaces it.
    std::function<bool(const QString& question)> confirm;

private:
    int32_t selectedIndexId() const;
    int selectedDetailRow() const;
    QListWidget* m_indexes;
    EditableGrid* m_details;
    QLineEdit* m_indexEdit;
    QLineEdit* m_detailEdit;
    QLineEdit* m_sortEdit;
};
