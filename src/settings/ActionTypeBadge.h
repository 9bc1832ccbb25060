#pragma once
// The kind of an action as a small capsule: its symbol and its name, caption font,
// secondary colour, 22 high, on the secondary colour at opacity 0.09.
#include "model/ActionType.h"

#include <QWidget>

class ActionTypeBadge : public QWidget
{
    Q_OBJECT
public:
    explicit ActionTypeBadge(ActionType type, QWidget *parent = nullptr);
    void setType(ActionType type);
    ActionType type() const { return m_type; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    ActionType m_type;
};
