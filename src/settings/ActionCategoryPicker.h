#pragma once
// Chooses the category the action library shows: the seven kinds as buttons in two
// captioned groups ("当前应用动作" and "全局动作"). The buttons of a group share the row's
// width by a fitting pass that gives long titles the room they need and never shrinks a
// button below the minimum width.
#include "model/ActionType.h"

#include <QList>
#include <QWidget>

class ActionCategoryButton;
class QLabel;

class ActionCategoryPicker : public QWidget
{
Q_OBJECT
public:
    static constexpr int buttonHeight = 28;
    static constexpr int buttonHorizontalPadding = 8;
    static constexpr int iconTitleSpacing = 5;
    static constexpr int buttonSpacing = 6;
    static constexpr int groupSpacing = 8;
    static constexpr int iconSize = 13;
    static constexpr int minimumButtonWidth = 58;
    // The padding a button keeps on each side when its row is too narrow for the full one.
    static constexpr int tightHorizontalPadding = 3;

    static const QList<ActionType> &currentAppCategories();
    static const QList<ActionType> &globalCategories();

    // max(58, 12 x title characters + 34) per category.
    static QList<double> preferredSegmentWidths(const QList<ActionType> &categories);
    // The widths of a row of `available` width (see the fitting pass in the .cpp).
    static QList<double> fittedWidths(const QList<ActionType> &categories, double available);
    // The same pass for buttons that each prefer a width and need at least their floor:
    // a button gives width to the others only down to its own floor.
    static QList<double> fittedWidths(const QList<double> &preferred, const QList<double> &floors,
                                      double available);
    // The width a button needs to show its whole title with the tight padding (and never
    // less than the minimum width), whether it is selected or not.
    static double titleFloorWidth(ActionType category);

    explicit ActionCategoryPicker(QWidget *parent = nullptr);

    ActionType selection() const { return m_selection; }
    // Shows the category as selected (no signal).
    void setSelection(ActionType category);
    // The button action: selects the category and reports it; the selected one again
    // changes nothing.
    void selectCategory(ActionType category);

    ActionCategoryButton *button(ActionType category) const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    void selectionChanged(ActionType category);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void layoutButtons();

    ActionType m_selection = ActionType::shortcut;
    QLabel *m_currentCaption;
    QLabel *m_globalCaption;
    QList<ActionCategoryButton *> m_buttons;
};
