#pragma once
// "日考勤计算\补卡": the daily computation, the monthly statistics and the supplementary punches,
// for chosen employees or for the records a view handed over.
#include <QDialog>
#include <functional>
#include <QWidget>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QDateTimeEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;

class AttendanceCalcPage : public QWidget {
    Q_OBJECT
public:
    // keyText: the view's records (record mode when not empty); viewType 42 or 50.
    AttendanceCalcPage(const QString& keyText, int viewType, QWidget* parent = nullptr);
    bool initialised() const { return m_ok; }
    bool recordMode() const { return m_recordMode; }

    void chooseEmployees();
    void setEmployees(const QString& ids, const QString& names);
    bool dailyCompute();
    bool monthlyStatistics();
    bool deletePatches();
    bool patchAtTime();
    bool patchBySegments();
    // Asks the server how far the daily computation is; true while it still runs.
    bool pollDaily();
    // What "刷新视图" does once a computation has ended (the opening view's requery).
    void setRefresh(std::function<void()> refresh) { m_refresh = std::move(refresh); }

    QPushButton *m_choose, *m_daily, *m_monthly, *m_clear, *m_patchOne, *m_patchAuto;
    QLineEdit* m_names;
    QCheckBox* m_all;
    QDateEdit *m_dayFrom, *m_dayTo, *m_autoFrom, *m_autoTo;
    QComboBox *m_year, *m_month;
    QDateTimeEdit *m_clearFrom, *m_clearTo, *m_when;
    QCheckBox* m_flags[11];
    QLabel* m_progress;       // "计算中 ..." and then "完成: N 人 M 天"
    QPushButton* m_refreshView; // offered when a computation has ended
    QTimer* m_poll;

private:
    std::function<void()> m_refresh;
    QString m_key;
    int m_viewType;
    bool m_recordMode;
    bool m_ok = false;
};

class AttendanceCalcDialog : public QDialog {
    Q_OBJECT
public:
    AttendanceCalcDialog(const QString& keyText, int viewType, QWidget* parent = nullptr);
    AttendanceCalcPage* page() const { return m_page; }

private:
    AttendanceCalcPage* m_page;
};

// Opened by the daily and monthly views' "计算" and by "补卡".
void OpenAttendancePage(QWidget* view, int viewType, const QString& ids);
