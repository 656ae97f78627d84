#pragma once
// Import of records from a filled workbook: check, mark, then insert row by row.
#include <QWidget>
#include <cstdint>
#include <memory>

#include "client/excel/sheetimport.h"

class QLineEdit;

class Page_Import : public QWidget {
    Q_OBJECT
public:
    Page_Import(uint16_t importType, QWidget* parent = nullptr);
    ~Page_Import() override;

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
