#pragma once
// One button of the category picker: the kind's symbol and title on a rounded plate,
// accent-tinted with a thin accent outline when it is the selected category.
#include "model/ActionType.h"

#include <QAbstractButton>

class ActionCategoryButton : public QAbstractButton
{
Q_OBJECT
public:
    explicit ActionCategoryButton(ActionType category, QWidget *parent = nullptr);

    ActionType category() const { return m_category; }
    QSize sizeHint() const override;
    // The title as the button draws it at its width: whole, or cut with "…".
    QString shownTitle() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    ActionType m_category;
};
