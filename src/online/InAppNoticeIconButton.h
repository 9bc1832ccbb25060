#pragma once
#include <QAbstractButton>
#include <QString>

// A borderless symbol button of the notice views (refresh, close): the symbol in an 18 by
// 18 frame, a soft rounded fill under the pointer, a tooltip that is also its accessible
// name, and keyboard focus like any button.
class InAppNoticeIconButton : public QAbstractButton
{
    Q_OBJECT
public:
    InAppNoticeIconButton(const QString &symbolName, const QString &tooltip, QWidget *parent = nullptr);

    QString symbolName() const { return m_symbol; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    QString m_symbol;
    bool m_hovered = false;
};
