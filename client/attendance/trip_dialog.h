/*
 * Declares the two pages of the trip dialog and the dialog that owns them. The dialog carries the
 * shared state: the trip id, the list to refresh and whether loading succeeded. Each page keeps a
 * pointer back to the dialog and leaves its widgets public.
 */
#pragma once
// Business trips: the application ("出差申请") and the report ("出差报告") of one trip. Both pages
// share the trip id: -1 until the application is saved.
#include <QDialog>
#include <QWidget>

#include "client/core/attendance_forms.h"

class RowListBase;
class QComboBox;
class QDateTimeEdit;
class QLineEdit;
class QPushButton;
class QTextEdit;

class TripDialog;

class TripPage : public QWidget {
    Q_OBJECT
public:
    TripPage(TripDialog* dlg, QWidget* parent = nullptr);
    bool load(int32_t tripId);
    void chooseTravellers();
    void setTravellers(const QString& ids, const QString& names);
    void updateDuration();
    bool save();
    core::TripInput input() const;

    QLineEdit *m_names, *m_count, *m_days, *m_minutes, *m_advance, *m_contact, *m_phone, *m_from, *m_to;
    QTextEdit *m_task, *m_purpose, *m_remark;
    QDateTimeEdit *m_start, *m_end;
    QPushButton* m_choose;
    // The traveller ids from the last chooser; empty for a loaded trip until new travellers are
    // chosen.
    QString m_ids;

private:
    TripDialog* m_dlg;
};

class TripReportPage : public QWidget {
    Q_OBJECT
public:
    TripReportPage(TripDialog* dlg, QWidget* parent = nullptr);
    bool init();
    bool load(int32_t tripId);
    void addLeg();
    void clearRoute();
    bool save();

    QLineEdit *m_total, *m_from, *m_to, *m_transport, *m_cost, *m_note;
    QComboBox* m_appraise;
    QTextEdit *m_completion, *m_route, *m_leader, *m_other;

private:
    TripDialog* m_dlg;
};

class TripDialog : public QDialog {
    Q_OBJECT
public:
    // tripId -1 for a new trip.
    TripDialog(RowListBase* viewList, int32_t tripId, QWidget* parent = nullptr);
    bool opened() const { return m_opened; }
    int32_t tripId() const { return m_tripId; }
    void setTripId(int32_t id) { m_tripId = id; }
    RowListBase* viewList() const { return m_view; }
    TripPage* application() const { return m_app; }
    TripReportPage* report() const { return m_report; }

private:
    // May be null; saving then refreshes no list.
    RowListBase* m_view;
    int32_t m_tripId;
    TripPage* m_app;
    TripReportPage* m_report;
    // False until the constructor's loads all succeed.
    bool m_opened = false;
};

// Mode 3 edits the first id in ids; other modes create a trip.
void OpenTripEditor(QWidget* view, int mode, const QString& ids);
