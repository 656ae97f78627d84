#pragma once
// Export of the view's records: the list as it is now, or an export template's fields for every
// row of the view's filter; and the templates themselves.
#include <QWidget>
#include <cstdint>

class EditableGrid;
class QCheckBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class RecordView;

class ExportPage : public QWidget {
    Q_OBJECT
public:
    ExportPage(RecordView* view, uint16_t viewType, QWidget* parent = nullptr);

    // The opening requests: fields and templates.
    bool load();
    void OnSelectTemplate(int index);
    void OnAddTemplate();
    void OnRenameTemplate();
    void OnChangeFields();
    void OnExport();

    EditableGrid* fieldList() const { return m_fields; }
    QListWidget* templateList() const { return m_templates; }
    QLineEdit* nameEdit() const { return m_name; }
    QLineEdit* renameEdit() const { return m_rename; }
    QRadioButton* templateMode() const { return m_modeTemplate; }
    QCheckBox* groupedBox() const { return m_grouped; }
    QCheckBox* colourBox() const { return m_colour; }
    // The view export's scope: the rows on screen ("当前页, N 条", the default) or every row of
    // the view's query with its filter ("全部 M 条"). Their labels follow the view.
    QRadioButton* pageScope() const { return m_scopePage; }
    QRadioButton* allScope() const { return m_scopeAll; }
    void refreshScope();
    // Whether the export opens the workbook (tests switch it off); the last file written.
    void setShowWorkbook(bool on) { m_show = on; }
    QString lastSaved() const { return m_lastSaved; }
    int fieldRequests() const { return m_fieldRequests; }

private:
    void exportView();
    void exportTemplate();
    RecordView* m_view;
    uint16_t m_viewType;
    EditableGrid* m_fields;
    QListWidget* m_templates;
    QLineEdit *m_name, *m_rename, *m_jump, *m_highlight;
    QRadioButton *m_modeView, *m_modeTemplate, *m_scopePage, *m_scopeAll;
    QCheckBox *m_grouped, *m_colour;
    int m_loadedIndex = -1;
    int m_fieldRequests = 0;
    bool m_show = true;
    QString m_lastSaved;
};
