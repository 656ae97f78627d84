#pragma once
// Import of records from a filled workbook: check, mark, then insert row by row.
#include <QWidget>
#include <cstdint>
#include <memory>

#include "client/excel/sheet_import.h"

class QLineEdit;

class ImportPage : public QWidget {
    Q_OBJECT
public:
    ImportPage(uint16_t importType, QWidget* parent = nullptr);
    ~ImportPage() override;

    void OnChooseFile();
    core::SheetImporter::RunResult OnImport();

    QLineEdit* pathEdit() const { return m_path; }
    // Whether a marked workbook is opened for the user (tests switch it off).
    void setShowWorkbook(bool on) { m_show = on; }

private:
    uint16_t m_type;
    QLineEdit* m_path;
    std::unique_ptr<core::SheetImporter> m_importer;
    bool m_show = true;
};
