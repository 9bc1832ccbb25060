#pragma once
// A labelled text field: the title as a 64 px leading caption (subheadline, medium,
// secondary) beside a rounded text field with the prompt as placeholder. The field takes
// at most BoundedTextInput::maximumLineCharacters; under it, a notice says when it cut
// what came in.
#include <QString>
#include <QWidget>

class QLabel;
class QLineEdit;

class ActionNameFieldRow : public QWidget
{
    Q_OBJECT
public:
    ActionNameFieldRow(const QString &title, const QString &prompt, QWidget *parent = nullptr);

    QString text() const;
    void setText(const QString &text);
    QLineEdit *field() const { return m_field; }
    QLabel *notice() const { return m_notice; }

Q_SIGNALS:
    void textChanged(const QString &text);

private:
    QLabel *m_title;
    QLineEdit *m_field;
    QLabel *m_notice;
};
