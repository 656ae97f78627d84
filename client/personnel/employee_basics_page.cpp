/*
 * Builds the employee master-data page. Each text field listed by core::EmployeeTextFields gets a
 * combo box when it has a dictionary key, otherwise a line edit, and is kept in m_controls by
 * field. open() fills the combo boxes and the schedule list before loading an existing employee or
 * preparing a new one. show() and collect() then move data between core::EmployeeData and the
 * controls. save() derives birthday, sex and age from the id card, validates and stores the
 * record, uploads a chosen photo and refreshes the view's row. Clicking the photo frame picks an
 * image; files above the server limit are scaled into a temporary JPEG.
 */
#include "client/personnel/employee_basics_page.h"

#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTemporaryFile>
#include <QVBoxLayout>

#include "client/admin/department_chooser_dialog.h"
#include "client/controls/row_list_base.h"
#include "client/core/context.h"
#include "client/core/record_requests.h"
#include "client/core/photo.h"
#include "client/shell/form_message.h"

using core::EmpText;

namespace {

// The filter of the photo frame's open-file dialog, written as the file dialogs of the old
// client took it; turned into Qt's form below.
constexpr const char* kPhotoFilter =
    "图片文件 |*.bmp;*.jpg;*.jpeg;*.png;*.tiff;*.gif|bmp |*.bmp|jpg |*.jpg|jpeg |*.jpeg|png |*.png|gif | *.gif||";

// The label here is what the form shows; the control's object name and message name come from the
// field definition instead.
struct Placement {
    EmpText field;
    const char* label;
};

// Where each text field sits, group by group, with the label the form shows.
const Placement kPersonal[] = {
    {EmpText::JobNum, "工号*"},         {EmpText::Name, "姓名*"},         {EmpText::EnglishName, "英  文 名"},
    {EmpText::Sex, "性别"},             {EmpText::Birthday, "生日"},       {EmpText::IdCard, "身  份 证*"},
    {EmpText::Nation, "民        族"},  {EmpText::NativePlace, "籍贯"},    {EmpText::Matrimony, "婚姻"},
    {EmpText::PoliticalStatus, "政治面貌"}, {EmpText::BloodType, "血型"},  {EmpText::Education, "学历"},
    {EmpText::Degree, "学位"},          {EmpText::EduType, "学历类型"},    {EmpText::Graduate, "毕业"},
    {EmpText::School, "毕业院校"},      {EmpText::Major, "专        业"},  {EmpText::Phone, "联系电话"},
    {EmpText::Email, "电子邮箱"},       {EmpText::IcCard, "IC卡"},         {EmpText::HukouAddress, "户口地址"},
    {EmpText::Address, "现住地址"},     {EmpText::Skills, "特        长"}, {EmpText::Remark1, "备        注"},
};
// The department path is placed separately, before these fields.
const Placement kWork[] = {
    {EmpText::EntryDate, "入职日期*"}, {EmpText::State, "在职状态"},       {EmpText::Position, "职        位"},
    {EmpText::WorkGrade, "职等"},      {EmpText::Rank, "职级"},            {EmpText::JobType, "工        种"},
    {EmpText::Titles, "职称"},         {EmpText::SalaryType, "薪资类型*"}, {EmpText::SalaryLevel, "薪资级别"},
    {EmpText::JobSearch, "就业途径"},  {EmpText::Remark2, "备注"},         {EmpText::Duties, "职责描述"},
};
const Placement kContact[] = {
    {EmpText::EcName, "姓名"}, {EmpText::EcPhone, "电话"}, {EmpText::EcRelation, "关系"}, {EmpText::EcAddress, "地址"}};
const Placement kCard[] = {{EmpText::SalaryCard, "卡号"}, {EmpText::Bank, "银行"}, {EmpText::BankBranch, "开户支行"}};

void output(int level, const std::string& text) { core::clientContext().OutputMessage(level, text); }

// Trimmed text as an int; non-numeric text gives 0.
int intOf(const QLineEdit* e) { return e->text().trimmed().toInt(); }

// Lays out label/control pairs in rows of `perRow` pairs.
class PairGrid {
public:
    // Each label/control pair takes two grid columns. A pair with span n covers 2n−1 control
    // columns, so span 3 from column 0 puts the label in column 0 and the control in columns 1–5.
    PairGrid(QGroupBox* box, int perRow) : m_grid(new QGridLayout(box)), m_perRow(perRow) {}
    void add(const QString& label, QWidget* w, int span = 1) {
        // A pair that no longer fits in the current row starts the next one; with three per row, a
        // span-3 pair after one pair moves down.
        if (m_col + span > m_perRow) newRow();
        m_grid->addWidget(new QLabel(label), m_row, m_col * 2);
        m_grid->addWidget(w, m_row, m_col * 2 + 1, 1, span * 2 - 1);
        m_col += span;
    }
    void newRow() {
        // Advances only when the row already holds something, so repeated calls leave no empty
        // rows.
        if (m_col) ++m_row;
        m_col = 0;
    }

private:
    QGridLayout* m_grid;
    int m_perRow;
    int m_row = 0, m_col = 0;
};

} // namespace

// Turns the pipe-separated name/pattern pairs into Qt's "name (patterns)" form joined by ";;".
// "jpg |*.jpg" becomes "jpg (*.jpg)", and semicolons between patterns become spaces. The trailing
// "||" yields an empty name, which ends the loop.
QString EmployeeBasicsPage::photoFilter() {
    QStringList parts = QString::fromUtf8(kPhotoFilter).split(QLatin1Char('|'));
    QStringList filters;
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        if (parts[i].isEmpty()) break;
        QString patterns = parts[i + 1].trimmed().replace(QLatin1Char(';'), QLatin1Char(' '));
        filters << parts[i].trimmed() + QStringLiteral(" (") + patterns + QLatin1Char(')');
    }
    return filters.join(QStringLiteral(";;"));
}

EmployeeBasicsPage::EmployeeBasicsPage(RowListBase* viewList, QWidget* parent) : QWidget(parent), m_viewList(viewList) {
    // Dictionary fields become combo boxes, filled later by open(). Other fields become line
    // edits, read-only when the client does not send them.
    auto makeControl = [this](EmpText f) -> QWidget* {
        const auto& def = core::EmployeeTextField(f);
        QWidget* w;
        if (def.dictKey) {
            auto* c = new QComboBox(this);
            c->setMinimumWidth(90);
            w = c;
        } else {
            auto* e = new QLineEdit(this);
            e->setReadOnly(!def.sent);
            w = e;
        }
        w->setObjectName(QString::fromUtf8(def.label));
        // The server's own texts cannot be typed into: a message about them points at nothing here.
        if (def.sent) shell::markField(w, QString::fromUtf8(def.label));
        // show, collect and clearPage look up every field EmployeeTextFields lists, so each needs
        // a control made here.
        m_controls[f] = w;
        return w;
    };
    // Integer boxes limited to 0–999999, starting at "0" so an untouched box reads as 0.
    auto intEdit = [this](const char* name) {
        auto* e = new QLineEdit(this);
        e->setValidator(new QIntValidator(0, 999999, e));
        e->setObjectName(QString::fromUtf8(name));
        shell::markField(e, QString::fromUtf8(name));
        e->setText(QStringLiteral("0"));
        return e;
    };
    m_idEdit = new QLineEdit(this);
    m_idEdit->setReadOnly(true);
    m_dorm = new QLineEdit(this);
    m_dorm->setReadOnly(true);
    m_age = intEdit("年龄");
    m_annualLeave = intEdit("年假");
    m_ecAge = intEdit("紧急联系人年龄");
    m_height = intEdit("身高");
    m_weight = intEdit("体重");
    m_noPunch = new QCheckBox(QStringLiteral("免打卡"), this);
    m_meals = new QCheckBox(QStringLiteral("就餐"), this);
    m_schedule = new QComboBox(this);
    m_schedule->setObjectName(QStringLiteral("默认排班"));

    auto* personal = new QGroupBox(QStringLiteral("个人信息"), this);
    PairGrid pg(personal, 3);
    pg.add(QStringLiteral("I  D"), m_idEdit);
    for (const auto& p : kPersonal) {
        QWidget* w = makeControl(p.field);
        // Address, skills and remark start a new row and span all three pairs.
        const bool wide = p.field == EmpText::HukouAddress || p.field == EmpText::Address ||
                          p.field == EmpText::Skills || p.field == EmpText::Remark1;
        if (wide) pg.newRow();
        pg.add(QString::fromUtf8(p.label), w, wide ? 3 : 1);
        // Height, weight and age follow blood type in the same flow.
        if (p.field == EmpText::BloodType) {
            pg.add(QStringLiteral("身高"), m_height);
            pg.add(QStringLiteral("体重"), m_weight);
            pg.add(QStringLiteral("年龄"), m_age);
        }
    }

    auto* work = new QGroupBox(QStringLiteral("工作信息"), this);
    PairGrid wg(work, 3);
    auto* depRow = new QWidget(this);
    auto* depLay = new QHBoxLayout(depRow);
    depLay->setContentsMargins(0, 0, 0, 0);
    // The read-only path box only shows the department; the id sent is m_departmentId, set
    // together with it by setDepartment.
    QWidget* depEdit = makeControl(EmpText::DepartmentPath);
    m_chooseDepartment = new QPushButton(QStringLiteral("选"), this);
    m_chooseDepartment->setFixedWidth(28);
    // The path box is read-only: "部门:必填项" sends the user to the button that fills it.
    shell::markField(m_chooseDepartment, QStringLiteral("部门"));
    depLay->addWidget(depEdit, 1);
    depLay->addWidget(m_chooseDepartment);
    // The department row takes two pairs' width.
    wg.add(QStringLiteral("部门 *"), depRow, 2);
    for (const auto& p : kWork) {
        QWidget* w = makeControl(p.field);
        const bool wide = p.field == EmpText::Remark2 || p.field == EmpText::Duties;
        if (wide) wg.newRow();
        wg.add(QString::fromUtf8(p.label), w, wide ? 3 : 1);
        if (p.field == EmpText::JobSearch) {
            wg.add(QStringLiteral("默认排班"), m_schedule);
            wg.add(QStringLiteral("年假"), m_annualLeave);
            wg.add(QStringLiteral("宿舍"), m_dorm);
            // The check boxes carry their own text, so their labels are empty.
            wg.add(QString(), m_noPunch);
            wg.add(QString(), m_meals);
        }
    }

    auto* contact = new QGroupBox(QStringLiteral("紧急联系人"), this);
    PairGrid cg(contact, 3);
    for (const auto& p : kContact) {
        // The contact address gets a full row; the contact's age follows the name.
        if (p.field == EmpText::EcAddress) cg.newRow();
        cg.add(QString::fromUtf8(p.label), makeControl(p.field), p.field == EmpText::EcAddress ? 3 : 1);
        if (p.field == EmpText::EcName) cg.add(QStringLiteral("年龄"), m_ecAge);
    }
    auto* card = new QGroupBox(QStringLiteral("工资卡"), this);
    PairGrid kg(card, 3);
    for (const auto& p : kCard) kg.add(QString::fromUtf8(p.label), makeControl(p.field));

    m_photo = new QLabel(QStringLiteral("照片"), this);
    m_photo->setObjectName(QStringLiteral("photo"));
    m_photo->setFixedSize(130, 160);
    m_photo->setAlignment(Qt::AlignCenter);
    m_photo->setFrameShape(QFrame::Box);
    m_photo->setCursor(Qt::PointingHandCursor);
    // Lets eventFilter turn a click on the frame into the file chooser.
    m_photo->installEventFilter(this);

    auto* save = new QPushButton(QStringLiteral("保存"), this);
    save->setObjectName(QStringLiteral("保存"));
    auto* clear = new QPushButton(QStringLiteral("清空页面数据"), this);
    clear->setObjectName(QStringLiteral("清空页面数据"));
    connect(save, &QPushButton::clicked, this, [this] { this->save(); });
    connect(clear, &QPushButton::clicked, this, [this] { clearPage(); });
    connect(m_chooseDepartment, &QPushButton::clicked, this, [this] { chooseDepartment(); });

    auto* side = new QVBoxLayout;
    side->addWidget(m_photo);
    side->addStretch(1);
    side->addWidget(save);
    side->addWidget(clear);
    auto* top = new QHBoxLayout;
    top->addWidget(personal, 1);
    top->addLayout(side);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(contact, 1);
    bottom->addWidget(card, 1);
    auto* lay = new QVBoxLayout(this);
    lay->addLayout(top);
    lay->addWidget(work);
    lay->addLayout(bottom);

    // Boxes only the server fills are greyed as such and skipped by Tab, so the first box the
    // user lands in is one they can type into.
    for (auto* e : findChildren<QLineEdit*>())
        if (e->isReadOnly()) e->setFocusPolicy(Qt::ClickFocus);
    setStyleSheet(QStringLiteral("QLineEdit[readOnly=\"true\"] { background: palette(window); color: palette(dark); }"));
    // Connected only when the id card control is a line edit. Leaving the box fills birthday, sex
    // and age from it.
    if (auto* card = qobject_cast<QLineEdit*>(m_controls.at(EmpText::IdCard)))
        connect(card, &QLineEdit::editingFinished, this, [this] { fillFromIdCard(); });
}

// Works on the whole collected form with today's date, which the age needs, but writes back only
// birthday, sex and age.
void EmployeeBasicsPage::fillFromIdCard() {
    core::EmployeeData d = collect();
    const QDate today = QDate::currentDate();
    core::FillFromIdCard(d, {today.year(), today.month(), today.day()});
    setControlText(EmpText::Birthday, QString::fromStdString(d.text(EmpText::Birthday)));
    setControlText(EmpText::Sex, QString::fromStdString(d.text(EmpText::Sex)));
    m_age->setText(QString::number(d.age));
}

void EmployeeBasicsPage::setControlText(EmpText f, const QString& text) {
    QWidget* w = m_controls.at(f);
    if (auto* c = qobject_cast<QComboBox*>(w)) {
        // An empty text selects nothing (index −1); other texts must match exactly and
        // case-sensitively.
        int at = text.isEmpty() ? -1 : c->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
        if (at < 0 && !text.isEmpty()) {
            // A stored text the dictionary no longer lists (renamed, removed, imported): it stays
            // a choice of its own, so saving without touching the box keeps it.
            c->addItem(text);
            at = c->count() - 1;
        }
        c->setCurrentIndex(at);
    } else
        static_cast<QLineEdit*>(w)->setText(text);
}

QString EmployeeBasicsPage::controlText(EmpText f) const {
    QWidget* w = m_controls.at(f);
    // No selection reads as an empty string, the reverse of setControlText.
    if (auto* c = qobject_cast<QComboBox*>(w)) return c->currentIndex() >= 0 ? c->currentText() : QString();
    return static_cast<QLineEdit*>(w)->text();
}

void EmployeeBasicsPage::setDepartment(int32_t id, const QString& path) {
    m_departmentId = id;
    setControlText(EmpText::DepartmentPath, path);
}

// The combo boxes and the schedule list are filled before the record is shown. Otherwise show()
// would find no stored texts and add each as an extra item.
bool EmployeeBasicsPage::open(int32_t employeeId) {
    auto& ctx = core::clientContext();
    bool first = true;
    for (const auto& def : core::EmployeeTextFields()) {
        if (!def.dictKey) continue;
        std::vector<std::pair<int32_t, std::string>> pairs;
        int rc = core::LoadComboPairs(ctx, def.dictKey, pairs, 1, 8);
        // A result other than 1 from the first dictionary load ends open with false; later loads
        // are not checked.
        if (first && rc != 1) return false;
        first = false;
        auto* box = static_cast<QComboBox*>(m_controls.at(def.field));
        for (const auto& [id, text] : pairs) box->addItem(QString::fromStdString(text), id);
        box->setCurrentIndex(-1);
    }
    std::vector<std::pair<int32_t, std::string>> schedules;
    // Its result is not checked; an empty list leaves at most the stored schedule that show()
    // adds.
    core::LoadComboPairs(ctx, "", schedules, 0, 6);
    for (const auto& [id, text] : schedules) m_schedule->addItem(QString::fromStdString(text), id);
    m_schedule->setCurrentIndex(-1);

    // Set before show(), which displays it in the ID box.
    m_id = employeeId;
    if (employeeId > 0) {
        net::EmployeeRecord r;
        std::vector<char> photo;
        // Without the stored record the form would save blanks over it: do not open.
        if (!core::FetchEmployee(ctx.conn, employeeId, r, photo)) return false;
        core::EmployeeData d;
        core::ReadEmployeeRecord(r, d);
        show(d);
        if (!photo.empty()) showPhoto(QByteArray(photo.data(), static_cast<qsizetype>(photo.size())));
        std::string dorm;
        if (core::FetchDormitoryText(ctx.conn, employeeId, dorm)) m_dorm->setText(QString::fromStdString(dorm));
        // An existing employee's department cannot be re-chosen here; clearPage enables the button
        // again.
        m_chooseDepartment->setEnabled(false);
    } else {
        // A new employee gets the proposed job number and today's date, zero-padded as
        // year-month-day.
        proposeJobNumber();
        const QDate today = QDate::currentDate();
        setControlText(EmpText::EntryDate, QString::asprintf("%d-%02d-%02d", today.year(), today.month(), today.day()));
    }
    return true;
}

// Writes every text field, including empty ones, so nothing from a previous employee remains.
void EmployeeBasicsPage::show(const core::EmployeeData& d) {
    m_idEdit->setText(m_id > 0 ? QString::number(m_id) : QString());
    for (const auto& def : core::EmployeeTextFields()) setControlText(def.field, QString::fromStdString(d.text(def.field)));
    m_departmentId = d.departmentId;
    m_age->setText(QString::number(d.age));
    m_annualLeave->setText(QString::number(d.annualLeave));
    m_ecAge->setText(QString::number(d.ecAge));
    m_height->setText(QString::number(d.height));
    m_weight->setText(QString::number(d.weight));
    m_noPunch->setChecked(d.noPunch != 0);
    m_meals->setChecked(d.takesMeals != 0);
    // When no schedule was chosen, or the chosen one is missing from the list, the index is −1; a
    // missing one is then added with its id as its text.
    int schedule = d.scheduleChosen ? m_schedule->findData(d.defaultScheduleId) : -1;
    if (d.scheduleChosen && schedule < 0) {
        // A schedule the list no longer offers stays the employee's until the user picks another.
        m_schedule->addItem(QString::number(d.defaultScheduleId), d.defaultScheduleId);
        schedule = m_schedule->count() - 1;
    }
    m_schedule->setCurrentIndex(schedule);
}

// Reverse of show(): scheduleChosen comes from whether the schedule box has a selection.
core::EmployeeData EmployeeBasicsPage::collect() const {
    core::EmployeeData d;
    for (const auto& def : core::EmployeeTextFields()) d.text(def.field) = controlText(def.field).toStdString();
    d.departmentId = m_departmentId;
    d.age = intOf(m_age);
    d.annualLeave = intOf(m_annualLeave);
    d.ecAge = intOf(m_ecAge);
    d.height = intOf(m_height);
    d.weight = intOf(m_weight);
    d.noPunch = m_noPunch->isChecked() ? 1 : 0;
    d.takesMeals = m_meals->isChecked() ? 1 : 0;
    d.scheduleChosen = m_schedule->currentIndex() >= 0;
    if (d.scheduleChosen) d.defaultScheduleId = m_schedule->currentData().toInt();
    return d;
}

bool EmployeeBasicsPage::save() {
    auto& ctx = core::clientContext();
    // Runs here as well, so the derived fields are current even when the id card box was never
    // left.
    fillFromIdCard();
    core::EmployeeData d = collect();
    std::string msg;
    net::EmployeeRecord r;
    if (!core::CheckRequiredFields(d, msg) || !core::FillEmployeeRecord(d, r, msg)) {
        output(net::MsgTip, msg);
        return false;
    }
    // Taken before SaveEmployee, because adding replaces m_id with the returned id.
    const bool adding = m_id <= 0;
    int status = core::SaveEmployee(ctx.conn, m_id, r);
    if (status < 0) return false;
    if (adding) {
        m_id = status;
        m_idEdit->setText(QString::number(m_id));
        m_chooseDepartment->setEnabled(false);
    }
    // Only a chosen photo is uploaded; a failure is reported only when adding. The path is cleared
    // either way, so a failed upload is not retried by the next save.
    if (!m_photoPath.isEmpty() && QFileInfo::exists(m_photoPath)) {
        if (!core::UploadPhoto(ctx.conn, m_photoPath.toStdString(), m_id) && adding)
            output(net::MsgTip, "添加新员工 照片保存失败");
    }
    m_photoPath.clear();
    if (m_viewList) {
        core::RowTable& table = m_viewList->table();
        // A new employee is reported with row −1. A modified one is reported only when the view's
        // table holds its row.
        if (adding)
            core::ReportRowItemUOI(ctx, m_id, 8, table, -1);
        else if (int row = table.FindRowById(m_id); row >= 0)
            core::ReportRowItemUOI(ctx, m_id, 8, table, row);
        m_viewList->refresh();
    }
    return true;
}

// Keeps the current job number when the fetch fails or returns nothing.
void EmployeeBasicsPage::proposeJobNumber() {
    std::string job;
    if (core::FetchProposedJobNumber(core::clientContext().conn, job) && !job.empty())
        setControlText(EmpText::JobNum, QString::fromStdString(job));
}

// Clears dictionary choices and the texts the client sends. The just-proposed job number and the
// entry date are kept, as are server-filled texts except the state.
void EmployeeBasicsPage::clearPage() {
    proposeJobNumber();
    for (const auto& def : core::EmployeeTextFields()) {
        if (def.dictKey) {
            setControlText(def.field, QString());
        } else if (def.field != EmpText::JobNum && def.field != EmpText::EntryDate && def.sent) {
            setControlText(def.field, QString());
        }
    }
    m_schedule->setCurrentIndex(-1);
    setDepartment(0, QString());
    // The next save adds a new employee, which needs a department of its own.
    m_chooseDepartment->setEnabled(true);
    m_id = -1;
    m_idEdit->clear();
    for (QLineEdit* e : {m_age, m_height, m_weight, m_annualLeave, m_ecAge}) e->setText(QStringLiteral("0"));
    // What the server filled for the previous employee goes too: the next one has no room and
    // no state until the server gives them one.
    setControlText(EmpText::State, QString());
    m_dorm->clear();
    m_noPunch->setChecked(false);
    m_meals->setChecked(false);
    m_photoPath.clear();
    clearPhoto();
}

// Rejects files that do not load as images. A file whose size fails CheckPhotoSize is re-encoded
// smaller, and the result replaces the chosen path.
bool EmployeeBasicsPage::choosePhotoFile(const QString& path) {
    QImage img(path);
    if (img.isNull()) {
        // Anything else would be stored and shown as a broken photo.
        output(net::MsgError, "所选文件不是图片: " + QFileInfo(path).fileName().toStdString());
        return false;
    }
    std::string msg;
    QString chosen = path;
    if (!core::CheckPhotoSize(static_cast<uint64_t>(QFileInfo(path).size()), msg)) {
        // A camera's photo is far larger than the frame shows: it is scaled down until it fits
        // the server's limit rather than refused.
        QByteArray bytes;
        QImage smaller = img;
        // Tries bounding boxes 640×853, 480×640, 360×480 and so on down to 84×112, at JPEG quality
        // 85. It stops at the first encoding within kPhotoLimit; below 80 the loop ends.
        for (int side = 640; side >= 80; side = side * 3 / 4) {
            smaller = img.scaled(side, side * 4 / 3, Qt::KeepAspectRatio, Qt::SmoothTransformation);
            bytes.clear();
            QBuffer buf(&bytes);
            buf.open(QIODevice::WriteOnly);
            smaller.save(&buf, "JPG", 85);
            if (static_cast<uint64_t>(bytes.size()) <= core::kPhotoLimit) break;
        }
        // Kept in m_scaledPhoto so the file exists until save() uploads it; the next scaled photo
        // replaces it.
        auto file = std::make_unique<QTemporaryFile>(QDir::tempPath() + QStringLiteral("/photo-XXXXXX.jpg"));
        // Reached when even the smallest size is over the limit or the file cannot be written. The
        // message from CheckPhotoSize is shown and nothing changes.
        if (static_cast<uint64_t>(bytes.size()) > core::kPhotoLimit || !file->open() ||
            file->write(bytes) != bytes.size() || !file->flush()) {
            output(net::MsgError, msg);
            return false;
        }
        m_scaledPhoto = std::move(file);
        chosen = m_scaledPhoto->fileName();
        img = smaller;
        output(net::MsgInfo, "照片大于" + std::to_string(core::kPhotoLimit / 1024) + "k, 已按比例缩小");
    }
    m_photoPath = chosen;
    m_photoImage = img;
    // The preview is scaled into the frame, less 4 pixels for its border.
    m_photo->setPixmap(img.isNull() ? QPixmap() : QPixmap::fromImage(img.scaled(m_photo->size() - QSize(4, 4),
                                                                                 Qt::KeepAspectRatio,
                                                                                 Qt::SmoothTransformation)));
    return true;
}

// Bytes that do not decode leave the frame as it was. No path is set, so save() does not upload
// the stored photo again.
void EmployeeBasicsPage::showPhoto(const QByteArray& bytes) {
    QImage img;
    if (!img.loadFromData(bytes)) return;
    m_photoImage = img;
    m_photo->setPixmap(
        QPixmap::fromImage(img.scaled(m_photo->size() - QSize(4, 4), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
}

void EmployeeBasicsPage::clearPhoto() {
    m_photoImage = QImage();
    m_photo->setPixmap(QPixmap());
    // Restores the placeholder text once the pixmap is removed.
    m_photo->setText(QStringLiteral("照片"));
}

void EmployeeBasicsPage::choosePhoto() {
    // A cancelled dialog returns an empty path and changes nothing.
    QString path = QFileDialog::getOpenFileName(this, QString(), QString(), photoFilter());
    if (!path.isEmpty()) choosePhotoFile(path);
}

void EmployeeBasicsPage::chooseDepartment() {
    int32_t id = 0;
    QString path;
    // Cancelling keeps the current department.
    if (DepartmentChooserDialog::choose(this, id, path)) setDepartment(id, path);
}

bool EmployeeBasicsPage::eventFilter(QObject* o, QEvent* e) {
    // A button release on the photo frame opens the chooser and consumes the event; other events
    // pass on.
    if (o == m_photo && e->type() == QEvent::MouseButtonRelease) {
        choosePhoto();
        return true;
    }
    return QWidget::eventFilter(o, e);
}
