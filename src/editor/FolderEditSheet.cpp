#include "editor/FolderEditSheet.h"

#include "editor/WheelEditorModel.h"
#include "settings/ActionIconPicker.h"
#include "ui/BoundedTextInput.h"
#include "ui/RoomScrollArea.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

FolderEditSheet::FolderEditSheet(const QString &title, const QString &label, const QString &icon, QWidget *parent)
    : QDialog(parent), m_icon(icon)
{
    setWindowTitle(title);
    setAccessibleName(title);
    // On a screen with too little room the whole sheet scrolls inside (its buttons with it).
    auto *content = new QWidget(this);
    content->setFixedWidth(sheetWidth);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(new RoomScrollArea(content, this));
    m_layout = new QVBoxLayout(content);
    m_layout->setContentsMargins(24, 24, 24, 24);
    m_layout->setSpacing(16);

    auto *heading = new QLabel(title, this);
    QFont headingFont = heading->font();
    headingFont.setPixelSize(13);
    headingFont.setWeight(QFont::DemiBold);
    heading->setFont(headingFont);
    m_layout->addWidget(heading);

    m_field = new QLineEdit(label, this);
    m_field->setPlaceholderText(QStringLiteral("分组名称"));
    m_field->setAccessibleName(QStringLiteral("分组名称"));
    m_layout->addWidget(m_field);
    QLabel *notice = BoundedTextInput::makeNotice(m_field, this);
    m_layout->addWidget(notice);

    // "图标": every symbol of the action sheets, 8 columns, 4 rows visible.
    m_iconPicker = new ActionIconPicker(this);
    m_iconPicker->setAccessibleName(QStringLiteral("图标"));
    m_iconPicker->setSelection(icon);
    m_layout->addWidget(m_iconPicker);
    connect(m_iconPicker, &ActionIconPicker::selectionChanged, this, [this](const QString &name) { setSelectedIcon(name); });

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_cancel = new QPushButton(QStringLiteral("取消"), this);
    m_cancel->setAccessibleName(QStringLiteral("取消"));
    // Return on a focused "取消" presses it, not the default "保存".
    m_cancel->setAutoDefault(true);
    m_save = new QPushButton(QStringLiteral("保存"), this);
    m_save->setAccessibleName(QStringLiteral("保存"));
    m_save->setDefault(true);
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_save);
    m_layout->addLayout(buttons);

    connect(m_field, &QLineEdit::textChanged, this, [this] { updateSaveEnabled(); });
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_save, &QPushButton::clicked, this, [this] { save(); });
    updateSaveEnabled();
    // The sheet opens on the name, selected: a name typed at once replaces the proposed one.
    m_field->selectAll();
}

QString FolderEditSheet::label() const
{
    return m_field->text();
}

void FolderEditSheet::setSelectedIcon(const QString &icon)
{
    if (icon == m_icon)
        return;
    m_icon = icon;
    if (m_iconPicker && m_iconPicker->selection() != icon)
        m_iconPicker->setSelection(icon);
    Q_EMIT selectedIconChanged(icon);
}

bool FolderEditSheet::canSave() const
{
    return WheelEditorModel::isSavableFolderLabel(label());
}

void FolderEditSheet::updateSaveEnabled()
{
    m_save->setEnabled(canSave());
}

void FolderEditSheet::save()
{
    // Return reaches here through the default button even when it is disabled.
    if (!canSave())
        return;
    if (onSave)
        onSave(label(), m_icon);
    accept();
}
