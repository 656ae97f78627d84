#pragma once
// The report designer: one page on a scrolling canvas with rulers, header and footer lines and
// the template's cells, edited with the mouse and the keyboard, with the report-level and the
// cell properties beside it and the designer commands in a tool bar.
#include <QWidget>
#include <array>
#include <functional>

#include "client/core/report_design.h"

class PropertyGrid;
class QScrollArea;
class QToolBar;
class QTreeWidget;

class ReportDesignerView : public QWidget {
    Q_OBJECT
public:
    explicit ReportDesignerView(QWidget* parent = nullptr);

    report::DesignModel& model() { return m_; }
    QWidget* canvas() const { return canvas_; }
    PropertyGrid* designPane() const { return design_; }
    PropertyGrid* cellPane() const { return cell_; }
    QToolBar* toolBar() const { return tools_; }
    QWidget* fieldPicker() const { return picker_; }

    // Commands (tool bar and shortcuts); each redraws.
    void OnCommand(int id);
    void NewTemplate();
    // "新建报表": asks to save a changed template first.
    void NewReport();
    bool SaveTemplate();
    void SaveAs();
    bool LoadTemplate(int reportId);
    void OpenTemplate();
    void Preview();
    bool ImportTemplate(const QString& chosen);
    bool ExportTemplate(const QString& chosen);
    void SetDataSource();

    // The property panes show the model again.
    void refreshDesignPane();
    void refreshCellPane();
    void changed(); // modified flag, redraw

    // Hooks for tests: file names, the report center's choice, and answers to questions.
    std::function<QString(bool save)> chooseFile;
    std::function<int()> chooseReport;
    std::function<bool(const QString&)> ask;
    // "另存": the copy's name, suggested from the current one; empty when the user cancels.
    std::function<QString(const QString& suggested)> askName;

    // The key handling of the canvas, reachable without focus tricks.
    void keyDown(int key, Qt::KeyboardModifiers mods, bool autoRepeat);
    void keyUp(int key);

private:
    friend class DesignCanvas;
    void applyDesignProperty(int property);
    void applyCellProperty(int property);
    void cellButton(int property);
    void openPicker(int cell);
    void fillFieldChoices(int dataSourceId);
    void setShortcutsHandled(int key, bool handled);

    report::DesignModel m_;
    QWidget* canvas_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    QToolBar* tools_ = nullptr;
    PropertyGrid* design_ = nullptr;
    PropertyGrid* cell_ = nullptr;
    QWidget* picker_ = nullptr;
    QTreeWidget* pickerList_ = nullptr;
    int pickerCell_ = -1;
    int pickerSource_ = -2;
    bool loading_ = false;
    // Property handles.
    struct {
        int paper, x, y, orientation, header, footer, headerShow, footerShow, autoHeight, mode, name, zoom;
    } dp_{};
    struct {
        int text, source, field, font, color, back, align, left, top, right, bottom, merge, subtotal, pageStat, total,
            cl, ct, cr, cb;
    } cp_{};
    int fieldSource_ = -1; // the data source whose fields the "绑定字段" choices list
    bool ctrl_ = false, shift_ = false;
    std::array<bool, 256> handled_{};
};
