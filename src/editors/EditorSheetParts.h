#pragma once
// Small pieces shared by the action sheets of this folder: the header with its type badge,
// the name row, the grey rounded box and text trimming as the sheets define it.
#include <QString>
#include <QWidget>

#include "model/ActionType.h"

class QLabel;
class QLineEdit;

namespace EditorSheetParts {

// "添加动作"/"编辑动作" in the semibold headline font and the type's badge.
QWidget *makeHeader(const QString &title, ActionType type, QWidget *parent);
QString typeBadgeText(ActionType type);
// A 64-wide leading caption beside a rounded text field with the prompt as placeholder.
QWidget *makeNameRow(const QString &title, QLineEdit *field, const QString &prompt, QWidget *parent);
// A caption in the subheadline font and the secondary colour.
QLabel *makeCaption(const QString &text, QWidget *parent);

// Spaces and tabs removed at both ends (line breaks stay).
QString trimmedBlanks(const QString &text);
// White space and line breaks removed at both ends.
QString trimmedWhitespace(const QString &text);

} // namespace EditorSheetParts

// A box filled with the secondary colour at a given opacity, with rounded corners.
class TintedBox : public QWidget
{
Q_OBJECT
public:
    TintedBox(double opacity, double radius, QWidget *parent = nullptr);
    void setTint(const QColor &colour) { m_tint = colour; update(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    double m_opacity;
    double m_radius;
    QColor m_tint;
};
