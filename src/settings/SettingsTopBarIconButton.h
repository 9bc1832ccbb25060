#pragma once
// The small icon button of the settings top bar and the notice windows: a 13 px symbol
// on a 30 x 28 panel-coloured rounded face with a faint border and shadow; dimmed to
// 0.86 while pressed. An optional badge count draws a red dot with the number.
#include <QAbstractButton>

class SettingsTopBarIconButton : public QAbstractButton
{
    Q_OBJECT
public:
    SettingsTopBarIconButton(const QString &symbolName, const QString &accessibleName, QWidget *parent = nullptr);
    void setSymbolName(const QString &symbolName);
    QString symbolName() const { return m_symbol; }
    // A number drawn as a badge at the top-right corner; 0 hides it.
    void setBadgeCount(int count);
    int badgeCount() const { return m_badge; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    static constexpr int FaceWidth = 30;
    static constexpr int FaceHeight = 28;
    static constexpr int IconSize = 14;
    static constexpr int ShadowMargin = 6;
    QString m_symbol;
    int m_badge = 0;
};
