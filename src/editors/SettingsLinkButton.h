#pragma once
// A plain link: its text in the accent colour, optionally followed by the "open outside"
// symbol (a square with an arrow pointing up and right), the pointing-hand cursor while
// the pointer is over it. It opens nothing itself: its owner acts on clicked().
#include <QAbstractButton>

class SettingsLinkButton : public QAbstractButton
{
    Q_OBJECT
public:
    SettingsLinkButton(const QString &text, const QFont &font, bool trailingSymbol, QWidget *parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int symbolSide() const;

    bool m_symbol;
};
