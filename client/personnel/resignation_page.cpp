/*
 * Lays out the resignation fields in a four-column grid, with labels in columns 0 and 2 and
 * widgets in 1 and 3. Every widget is a public member, so ResignationDialog reads and fills them
 * directly. The date editor and the employee row are handed in rather than created here, so the
 * form that uses them supplies both.
 */
#include "client/personnel/resignation_page.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

ResignationPage::ResignationPage(QWidget* employeeRow, QDateEdit* dateEdit, QWidget* parent)
    : QWidget(parent), date(dateEdit) {
    // Each combo carries its name as its object name and is at least 140 pixels wide.
    auto combo = [this](const char* name) {
        auto* c = new QComboBox(this);
        c->setObjectName(QString::fromUtf8(name));
        c->setMinimumWidth(140);
        return c;
    };
    auto line = [this](const char* name) {
        auto* e = new QLineEdit(this);
        e->setObjectName(QString::fromUtf8(name));
        return e;
    };
    type = combo("离职类型");
    reason = combo("离职原因");
    positionJZ = combo("职位交接");
    handover = new QCheckBox(QStringLiteral("工作交接完成"), this);
    credit = new QCheckBox(QStringLiteral("信用物品交还完毕"), this);
    advance = new QCheckBox(QStringLiteral("是否有财务借支情况"), this);
    remark = line("备注");
    evaluation = line("企业评价");
    saveButton = new QPushButton(QStringLiteral("保存"), this);
    closeButton = new QPushButton(QStringLiteral("关闭"), this);

    auto* g = new QGridLayout(this);
    g->addWidget(new QLabel(QStringLiteral("离职员工"), this), 0, 0);
    // The employee row spans columns 1 to 3; adding it to this layout makes the page its parent.
    g->addWidget(employeeRow, 0, 1, 1, 3);
    g->addWidget(new QLabel(QStringLiteral("生效日期"), this), 1, 0);
    g->addWidget(date, 1, 1);
    g->addWidget(new QLabel(QStringLiteral("离职类型*"), this), 1, 2);
    g->addWidget(type, 1, 3);
    g->addWidget(new QLabel(QStringLiteral("离职原因"), this), 2, 0);
    g->addWidget(reason, 2, 1);
    g->addWidget(new QLabel(QStringLiteral("职位交情况"), this), 2, 2);
    g->addWidget(positionJZ, 2, 3);
    g->addWidget(handover, 3, 1);
    g->addWidget(credit, 3, 2);
    g->addWidget(advance, 3, 3);
    g->addWidget(new QLabel(QStringLiteral("备注"), this), 4, 0);
    g->addWidget(remark, 4, 1, 1, 3);
    g->addWidget(new QLabel(QStringLiteral("企业评价"), this), 5, 0);
    g->addWidget(evaluation, 5, 1, 1, 3);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(saveButton);
    buttons->addWidget(closeButton);
    // The stretch pushes both buttons right, across the full four-column width.
    g->addLayout(buttons, 6, 0, 1, 4);
}
