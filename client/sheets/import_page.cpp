/*
 * Picks a workbook file and runs the importer built for this import type against it. OnImport asks
 * the server for departments only while the importer reports it is not loaded, and returns an
 * empty result if that request does not return 1. The importer gets the trimmed path, the
 * show-workbook flag, a progress callback for large files and a callback for message boxes.
 */
#include "client/sheets/import_page.h"

#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QVBoxLayout>

#include "client/core/context.h"
#include "client/output/output.h"
#include "client/sheets/page_kit.h"

using sheets::kProgressRows;

ImportPage::ImportPage(uint16_t importType, QWidget* parent)
    : QWidget(parent), m_type(importType), m_path(new QLineEdit(this)),
      m_importer(std::make_unique<core::SheetImporter>(core::clientContext(), importType)) {
    auto* choose = new QPushButton(QStringLiteral("选择Excel文件"), this);
    auto* run = new QPushButton(QStringLiteral("导入"), this);
    connect(choose, &QPushButton::clicked, this, [this] { OnChooseFile(); });
    connect(run, &QPushButton::clicked, this, [this] { OnImport(); });
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("Excel文件"), this));
    row->addWidget(m_path, 1);
    row->addWidget(choose);
    auto* lay = new QVBoxLayout(this);
    lay->addLayout(row);
    auto* hint = new QLabel(QStringLiteral("第一行为字段标题(可通过\"获取数据导入模板\"得到), 从第二行起每行一条记录。"
                                           "检查不通过时, 错误单元格会在工作簿中标记。"),
                            this);
    hint->setWordWrap(true);
    lay->addWidget(hint);
    lay->addWidget(run, 0, Qt::AlignRight);
    lay->addStretch(1);
}

ImportPage::~ImportPage() = default;

void ImportPage::OnChooseFile() {
    // The current path is the dialog's starting point; cancelling leaves the box unchanged.
    QString file = QFileDialog::getOpenFileName(this, QStringLiteral("选择Excel文件"), m_path->text(),
                                                QStringLiteral("EXCEL文件(*.xls *.xlsx)"));
    if (!file.isEmpty()) m_path->setText(file);
}

core::SheetImporter::RunResult ImportPage::OnImport() {
    std::vector<core::ImportDepartment> departments;
    if (!m_importer->loaded() && core::FetchImportDepartments(core::clientContext(), departments) != 1) return {};
    std::unique_ptr<QProgressDialog> progress;
    // Runs on each progress report. With kProgressRows total rows or fewer it always goes on with
    // no window. Otherwise the window is made on the first report and lives until OnImport
    // returns, and a cancel makes the callback return false.
    auto onProgress = [&](int done, int total) {
        if (total <= kProgressRows) return true;
        if (!progress) {
            progress = std::make_unique<QProgressDialog>(QStringLiteral("正在导入..."), QStringLiteral("取消"), 0, total, this);
            progress->setWindowTitle(QStringLiteral("导入数据"));
            progress->setWindowModality(Qt::WindowModal);
            progress->setMinimumDuration(300);
        }
        progress->setValue(done);
        return !progress->wasCanceled();
    };
    // The importer's messages appear as boxes parented to this page.
    auto box = [this](const std::string& text) {
        output::messageBox(QString::fromStdString(text), this);
    };
    return m_importer->Run(m_path->text().trimmed().toStdString(), departments, box, onProgress, m_show);
}
