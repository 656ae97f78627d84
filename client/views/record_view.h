#pragma once
// The base of every record view: columns from the server, paged loading, selection, delete,
// the six audit steps, the context menu and the coupling with the view function pane.
// A concrete view only states its type, its command mask and its dialogs.
#include <QString>
#include <string>
#include <vector>

#include "client/controls/record_list.h"
#include "client/core/record_requests.h"

enum ViewCommand {
    CMD_REFRESH = 40180, CMD_FIRST, CMD_LAST, CMD_PREV, CMD_NEXT, CMD_SELECTALL, CMD_INVERT, CMD_SETTING,
    CMD_EXTEND, CMD_EXPORT, CMD_ADD, CMD_MODIFY, CMD_DELETE, CMD_CALCULATE, CMD_PATCHCARD, CMD_AUDIT1,
    CMD_REINSTATE = 40058
};

class RecordView : public RecordList {
    Q_OBJECT
public:
    explicit RecordView(QWidget* parent = nullptr);
    ~RecordView() override;

    uint16_t viewType() const { return viewType_; }
    // Mask positions count from 1.
    bool maskAt(int pos) const { return pos >= 1 && pos <= 50 && mask_[pos - 1] == '1'; }
    QString mask() const { return QString::fromLatin1(mask_); }

    virtual void AddRecord();
    virtual void ModifyRecord();
    virtual void Calculate();
    virtual void ExtendFields();
    virtual void Reinstate();
    virtual void PatchCard();
    virtual void SetPageInfo(int total, int pages, int current, int pageSize);
    virtual void GetPageInfo(int& total, int& pages, int& current, int& pageSize) const;

    // Columns, query right, page 1. Runs once; the first show calls it.
    virtual void OnInitialUpdate();
    // After the same user logged in again: columns and the page shown, under the rights the
    // server gives now; without the query right the rows go.
    Q_INVOKABLE void reloadAfterLogin();
    bool QueryPage(int page);
    // Titles, alignment and widths as the server lays the view out now; empties the rows.
    bool LoadColumns();
    void DeleteRecords();
    void AuditStep(int step);
    // Runs a context-menu or pane command by its id; false for unknown ids. A command whose
    // form is not built yet says so instead.
    bool RunCommand(int id);
    // Whether the form or dialog behind a command is there: add, modify and calculate need the
    // view type's registered editor, reinstate the reinstatement view's, export and punch
    // patching their registered commands. Everything else is built in.
    virtual bool commandReady(int id) const;
    // The ids commands act on: the checked rows, else the marked row.
    std::string ChosenIdText() const;
    std::vector<unsigned long> ChosenIds() const;
    // Builds the context menu as it would pop up now (for the menu and its tests).
    QList<QPair<int, QString>> ContextMenuEntries() const;

signals:
    void pageInfoChanged();

protected:
    void setMaskPositions(std::initializer_list<std::pair<int, int>> ranges);
    void contextMenuEvent(QContextMenuEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void cellClicked(const QModelIndex& index) override;
    void markMoved(int row) override;
    bool eventFilter(QObject* watched, QEvent* e) override;
    // The line above the titles shows the filter the rows were queried with.
    void showFilterLine();
    void headerClicked(int col) override;
    void fetchAuditState(int row);
    void becomeCurrent();
    // Opens the registered form; without one nothing more happens.
    void openEditor(int mode, const QString& ids);
    // Queries a page; keepPane leaves the output pane as it is.
    bool queryPage(int page, bool keepPane);
    // Stores paging numbers, the current page kept within the page count.
    void setPaging(const core::PagingState& ps);

    // Row changes while a page is being (re)loaded are not adds or deletes.
    struct QuietRows {
        explicit QuietRows(RecordView& v) : v_(v) { ++v_.quiet_; }
        ~QuietRows() { --v_.quiet_; }
        RecordView& v_;
    };
    void followRowCount();

    uint16_t viewType_ = 0;
    int shownRows_ = 0, quiet_ = 0;
    char mask_[51];
    int total_ = 0, pages_ = 0, current_ = 0, pageSize_ = 0;
    // The filter the shown rows were queried with, as the line above the titles says it.
    QString applied_;
    // The column and sort state the user ordered the whole view by (-1: the view's own order);
    // paging keeps it.
    int sortColumn_ = -1, sortState_ = 0;
    // The record whose audit state the pane shows, when this view fetched it last.
    bool hasAuditId_ = false;
    int32_t lastAuditId_ = 0;
    bool initialised_ = false;
    QString modifyOpName_ = QStringLiteral("修改 ");
    QString modifyTip_ = QStringLiteral("请选择修改项");
};
