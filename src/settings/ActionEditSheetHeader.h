#pragma once
// The header of an action sheet: its title (headline, semibold) and the kind's badge.
#include "model/ActionType.h"

#include <QString>
#include <QWidget>

class ActionTypeBadge;
class QLabel;

class ActionEditSheetHeader : public QWidget
{
    Q_OBJECT
public:
    ActionEditSheetHeader(const QString &title, ActionType type, QWidget *parent = nullptr);
    QString title() const;
    ActionTypeBadge *badge() const { return m_badge; }

private:
    QLabel *m_title;
    ActionTypeBadge *m_badge;
};
