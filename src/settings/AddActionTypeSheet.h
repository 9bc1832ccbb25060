#pragma once
// The small sheet that asks which kind of action to add: five kinds (shortcut, text,
// sticky note, open, shell script), each a row with its symbol, title and description,
// and "取消". Apple Shortcuts and monitors are never created here.
#include "model/ActionType.h"

#include <QList>
#include <QWidget>

class QAbstractButton;
class QPushButton;

class AddActionTypeSheet : public QWidget
{
Q_OBJECT
public:
    struct Kind
    {
        ActionType type;
        QString symbol;
        QString description;
    };
    // The offered kinds in display order.
    static const QList<Kind> &kinds();

    explicit AddActionTypeSheet(QWidget *parent = nullptr);

    QAbstractButton *kindButton(ActionType type) const;
    QPushButton *cancelButton() const { return m_cancel; }
    // A kind row's action: reports the kind, then asks to be closed.
    void selectType(ActionType type);

Q_SIGNALS:
    void typeSelected(ActionType type);
    // The sheet is done (after a choice, or "取消"); the host closes it.
    void dismissRequested();

protected:
    void showEvent(QShowEvent *event) override;

private:
    QList<QAbstractButton *> m_rows;
    QPushButton *m_cancel;
};
