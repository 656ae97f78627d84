#pragma once
// An empty workbook whose first row holds the captions the user picked, ready to be filled.
#include <QWidget>
#include <cstdint>

class QLineEdit;
class QListWidget;
class QRadioButton;

class ImportTemplatePage : public QWidget {
    Q_OBJECT
public:
    ImportTemplatePage(uint16_t importType, QWidget* parent = nullptr);

    bool load();
    void OnMoveRight();
    void OnMoveLeft();
    void OnMoveAllRight();
    void OnMoveAllLeft();
    void OnUp();
    void OnDown();
    void OnFind();
    // Writes and shows the workbook; false when nothing was written.
    bool OnSaveTemplate();

    QListWidget* available() const { return m_left; }
    QListWidget* chosen() const { return m_right; }
    QLineEdit* findEdit() const { return m_find; }
    QRadioButton* findInChosen() const { return m_inRight; }
    void setShowWorkbook(bool on) { m_show = on; }
    QString lastSaved() const { return m_lastSaved; }

private:
    void move(QListWidget* from, QListWidget* to, bool all);
    uint16_t m_type;
    QListWidget *m_left, *m_right;
    QLineEdit* m_find;
    QRadioButton *m_inLeft, *m_inRight;
    bool m_show = true;
    QString m_lastSaved;
};
