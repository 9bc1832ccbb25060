#pragma once
// A column's header row: the title (15 px semibold) or a title view at the leading side,
// a trailing view at the trailing side, spacing 8; with neither title nor title view only
// the trailing view shows.
#include <QString>
#include <QWidget>

class QHBoxLayout;
class QLabel;

class SettingsSectionHeader : public QWidget
{
    Q_OBJECT
public:
    // A plain title and an optional trailing view (taken over).
    SettingsSectionHeader(const QString &title, QWidget *trailing = nullptr, QWidget *parent = nullptr);
    // A title view (its font is set to the title font) and an optional trailing view.
    SettingsSectionHeader(QWidget *titleContent, QWidget *trailing, QWidget *parent = nullptr);

    void setTitle(const QString &title);
    QString title() const;
    QWidget *titleContent() const { return m_titleContent; }
    QWidget *trailing() const { return m_trailing; }
    void setTrailing(QWidget *trailing);
    static QFont titleFont();

private:
    void build(QWidget *titleContent, QWidget *trailing);

    QHBoxLayout *m_row = nullptr;
    QLabel *m_titleLabel = nullptr;
    QWidget *m_titleContent = nullptr;
    QWidget *m_trailing = nullptr;
};
