#pragma once
// The ribbon: one category tab with panels of command buttons. It knows nothing of what the
// commands do; every click is reported as its command id.
#include <QHash>
#include <QList>
#include <QWidget>

class QFrame;
class QGridLayout;
class QHBoxLayout;
class QScrollArea;
class QLineEdit;
class QToolButton;

class RibbonBar : public QWidget {
    Q_OBJECT
public:
    explicit RibbonBar(const QString& category, QWidget* parent = nullptr);

    void addPanel(const QString& title);
    // Adds to the last panel. iconName names the command's icon in the icon theme; without the
    // theme (or that icon) the button shows a tile with the label's first character.
    QToolButton* addButton(int id, const QString& label, const QString& iconName = QString());
    QLineEdit* addEdit(int id, int width);
    void setApplicationCommand(int id);

    QToolButton* button(int id) const { return buttons_.value(id); }
    QLineEdit* edit(int id) const { return edits_.value(id); }
    const QList<int>& ids() const { return order_; }
    QString panelOf(int id) const { return panels_.value(id); }
    void setText(int id, const QString& text);
    QString text(int id) const;
    // Picks one of the button's small images (0 is the normal one).
    void setSmallImage(int id, int image);
    int smallImage(int id) const;

signals:
    void command(int id);

protected:
    void resizeEvent(QResizeEvent* e) override;
    void showEvent(QShowEvent* e) override;

private:
    void place(QWidget* w, int id);
    void fitHeight();

    QHBoxLayout* panelsRow_;
    QFrame* body_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    QGridLayout* grid_ = nullptr;
    int cells_ = 0;
    QString currentPanel_;
    QList<int> order_;
    QHash<int, QToolButton*> buttons_;
    QHash<int, QLineEdit*> edits_;
    QHash<int, QString> panels_;
    QHash<int, int> images_;
    int panelIndex_ = -1;
};
