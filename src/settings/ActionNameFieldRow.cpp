/*
 * Puts a caption and a line edit side by side with a notice below them, and passes the edit's
 * textChanged on as the row's own signal. The line edit holds the only copy of the text, which
 * text() reads and setText() writes, so typed and programmatic changes reach the owner by the same
 * path.
 */
#include "settings/ActionNameFieldRow.h"

#include "settings/SettingsDesign.h"
#include "ui/BoundedTextInput.h"
#include "ui/SchemeColours.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

ActionNameFieldRow::ActionNameFieldRow(const QString &title, const QString &prompt, QWidget *parent)
    : QWidget(parent)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    m_title = new QLabel(title);
    m_title->setTextFormat(Qt::PlainText);
    m_title->setFont(SettingsDesign::subheadlineFont());
    m_title->setFixedWidth(64);
    m_title->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    SchemeColours::follow(m_title, QPalette::WindowText, SchemeColours::byScheme(SettingsDesign::secondary));
    m_field = new QLineEdit;
    m_field->setPlaceholderText(prompt);
    m_field->setAccessibleName(title);
    m_title->setBuddy(m_field);
    row->addWidget(m_title);
    row->addWidget(m_field, 1);
    column->addLayout(row);
    // The notice lines up with the field.
    m_notice = BoundedTextInput::makeNotice(m_field, this);
    // 64 is the caption's fixed width and 10 the row's spacing, so the notice starts at 74, like
    // the field. Change them together.
    m_notice->setContentsMargins(64 + 10, 0, 0, 0);
    column->addWidget(m_notice);
    connect(m_field, &QLineEdit::textChanged, this, &ActionNameFieldRow::textChanged);
}

QString ActionNameFieldRow::text() const
{
    return m_field->text();
}

void ActionNameFieldRow::setText(const QString &text)
{
    // QLineEdit::setText moves the cursor to the end and clears the undo history, even for equal
    // text. The check lets an owner hand back the text it was just told about without disturbing
    // the typing.
    if (m_field->text() != text)
        m_field->setText(text);
}
