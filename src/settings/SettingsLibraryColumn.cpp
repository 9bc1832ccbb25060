/*
 * Builds the action library column once, in the constructor: a header row over a host widget for
 * the list, both inside one SettingsColumn. The view model is the shared state. The add button
 * calls straight into it, and its folder editing flag switches a catcher on the header on and off.
 * Widths come from outside through applyMetrics, so the column starts at the default width and is
 * corrected when metrics arrive.
 */
#include "settings/SettingsLibraryColumn.h"

#include "settings/ActionLibraryHelpButton.h"
#include "settings/FolderEditingOutsideTapDismiss.h"
#include "settings/SettingsColumn.h"
#include "settings/SettingsContentHost.h"
#include "settings/SettingsDashedAddActionButton.h"
#include "settings/SettingsLayoutMetrics.h"
#include "settings/SettingsSectionHeader.h"
#include "settings/SettingsViewModel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <cmath>

QString SettingsLibraryColumn::helpMessage()
{
    return QStringLiteral("当前应用动作只保存在此应用配置中。");
}

SettingsLibraryColumn::SettingsLibraryColumn(SettingsViewModel &model, QWidget *parent)
    : QWidget(parent), m_model(model)
{
    setObjectName(QStringLiteral("libraryColumn"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_column = new SettingsColumn(SettingsLayoutMetrics::defaultMetrics().libraryColumnWidth, false);
    outer->addWidget(m_column);

    auto *titleContent = new QWidget;
    auto *titleRow = new QHBoxLayout(titleContent);
    titleRow->setContentsMargins(0, 0, 0, 0);
    titleRow->setSpacing(5);
    auto *title = new QLabel(QStringLiteral("动作库"));
    // Without a fixed format QLabel guesses whether its text is rich text.
    title->setTextFormat(Qt::PlainText);
    title->setFont(SettingsSectionHeader::titleFont());
    m_help = new ActionLibraryHelpButton(helpMessage());
    titleRow->addWidget(title);
    titleRow->addWidget(m_help);
    titleContent->setAccessibleName(QStringLiteral("动作库"));

    m_addButton = new SettingsDashedAddActionButton(QStringLiteral("+ 新增动作"));
    m_addButton->setObjectName(QStringLiteral("addActionButton"));
    m_addButton->setToolTip(QStringLiteral("添加动作"));
    connect(m_addButton, &QAbstractButton::clicked, &m_model, &SettingsViewModel::addAction);

    m_header = new SettingsSectionHeader(titleContent, m_addButton);
    m_header->setAccessibleName(QStringLiteral("动作库"));
    title->setFont(SettingsSectionHeader::titleFont());
    m_column->addContent(m_header);

    m_libraryHost = new SettingsContentHost(QStringLiteral("libraryHost"));
    // Stretch 1 gives the host the height that the header leaves over.
    m_column->addContent(m_libraryHost, 1);

    // A tap the catcher takes on the header ends folder editing through the model, whose change
    // signal then switches the catcher off again.
    m_headerCatcher = new FolderEditingOutsideTapDismiss(m_header, [this] { m_model.setFolderContentsEditing(false); });
    // The signal connected next reports later changes, so the state at construction has to be read
    // here.
    m_headerCatcher->setActive(m_model.isFolderContentsEditing());
    connect(&m_model, &SettingsViewModel::folderContentsEditingChanged, m_headerCatcher,
            &FolderEditingOutsideTapDismiss::setActive);
}

QList<QWidget *> SettingsLibraryColumn::focusRegions() const
{
    return {m_help, m_addButton, m_libraryHost};
}

void SettingsLibraryColumn::applyMetrics(const SettingsLayoutMetrics &metrics)
{
    // Just the width is taken from the metrics; the height is left to the layout, and a fixed
    // minimum on the host would push the column past its space.
    m_column->setColumnWidth(metrics.libraryColumnWidth);
    // The list takes what the header leaves of the column (libraryMainBodyHeight when the
    // header is its usual 22 high; the add button makes it 26).
    m_libraryHost->setMinimumHeight(0);
}
