/*
 * Builds a padded, top-aligned vertical stack whose outer width is either fixed or only bounded
 * from below, and which setColumnWidth can change later without touching the children.
 */
#include "settings/SettingsColumn.h"

#include "settings/SettingsDesign.h"

#include <QVBoxLayout>

#include <cmath>

SettingsColumn::SettingsColumn(double width, bool expandsHorizontally, double bottomPadding, QWidget *parent)
    : QWidget(parent), m_width(width), m_expands(expandsHorizontally)
{
    m_stack = new QVBoxLayout(this);
    m_stack->setSpacing(int(SettingsDesign::sectionSpacing));
    const int side = int(SettingsDesign::contentPadding);
    m_stack->setContentsMargins(side, int(SettingsDesign::columnTopPadding), side, int(std::lround(bottomPadding)));
    m_stack->setAlignment(Qt::AlignTop);
    setColumnWidth(width);
}

void SettingsColumn::setColumnWidth(double width)
{
    m_width = width;
    // The width includes the side padding, so a column of 340 leaves its children 308. columnWidth
    // keeps reporting the unrounded value.
    const int w = int(std::lround(width));
    setMinimumWidth(w);
    setMaximumWidth(m_expands ? QWIDGETSIZE_MAX : w);
    setSizePolicy(m_expands ? QSizePolicy::Expanding : QSizePolicy::Fixed, QSizePolicy::Expanding);
}

void SettingsColumn::addContent(QWidget *widget, int stretch)
{
    m_stack->addWidget(widget, stretch);
}
