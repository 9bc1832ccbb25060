#pragma once
// The band above the library and wheel columns that says which configuration is being
// edited: "当前配置：" and the profile's title (13 px semibold, accent), a dot, and the
// profile's description (11 px, secondary), on the panel background, at least 46 high.
#include <QString>
#include <QWidget>

class QLabel;

class ProfileContextBar : public QWidget
{
    Q_OBJECT
public:
    explicit ProfileContextBar(QWidget *parent = nullptr);

    void setContext(const QString &title, const QString &description);
    QString title() const;
    QString description() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void applyColours();

    QLabel *m_prefix;
    QLabel *m_title;
    QLabel *m_dot;
    QLabel *m_description;
};
