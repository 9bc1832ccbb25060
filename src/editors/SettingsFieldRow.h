#pragma once
// A setting row: a short title in the secondary colour in a 40-pixel column, then the
// caller's control, then free space.
#include <QWidget>

class QLabel;

class SettingsFieldRow : public QWidget
{
    Q_OBJECT
public:
    // The row takes the content over.
    SettingsFieldRow(const QString &title, QWidget *content, QWidget *parent = nullptr);

    QLabel *titleLabel() const { return m_title; }
    QWidget *content() const { return m_content; }

private:
    QLabel *m_title;
    QWidget *m_content;
};
