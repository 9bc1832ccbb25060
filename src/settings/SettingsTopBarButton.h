#pragma once
// The text button of the settings top bar ("设置"): a 13 px medium label with an
// optional symbol, 12 px side padding, 28 high, on the panel-coloured rounded face with
// a faint border and shadow (stronger when prominent); dimmed to 0.86 while pressed.
#include <QAbstractButton>

class SettingsTopBarButton : public QAbstractButton
{
    Q_OBJECT
public:
    SettingsTopBarButton(const QString &text, const QString &symbolName, bool isProminent = false,
                         QWidget *parent = nullptr);
    bool isProminent() const { return m_prominent; }
    QString symbolName() const { return m_symbol; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    static constexpr int Height = 28;
    static constexpr int SidePadding = 12;
    static constexpr int IconSize = 14;
    static constexpr int IconSpacing = 5;
    static constexpr int ShadowMargin = 6; // room for the shadow below and beside the face
    QString m_symbol;
    bool m_prominent;
};
