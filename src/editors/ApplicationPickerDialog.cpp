/*
 * A modal dialog that narrows a list of applications as the user types and returns the one picked.
 * Rows pass from the application model through a filter proxy to the view, so a view index has to
 * be mapped back before the application is read. Whether there is a valid choice is decided in
 * currentChoice alone; the button state, both ways of accepting and the final result rely on it.
 */
#include "editors/ApplicationPickerDialog.h"

#include "editors/ApplicationListModel.h"
#include "editors/EditorColors.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QVBoxLayout>

ApplicationPickerDialog::ApplicationPickerDialog(const ApplicationCatalogue &catalogue, QWidget *parent)
    : QDialog(parent), m_model(new ApplicationListModel(catalogue, this)),
      m_proxy(new QSortFilterProxyModel(this))
{
    setWindowTitle(QStringLiteral("选择应用"));
    setAccessibleName(QStringLiteral("选择应用"));
    resize(460, 520);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(10);
    auto *message = new QLabel(QStringLiteral("添加后，在该应用内唤出轮盘时将使用这套独立配置"), this);
    message->setWordWrap(true);
    column->addWidget(message);

    m_filter = new QLineEdit(this);
    m_filter->setPlaceholderText(QStringLiteral("搜索"));
    m_filter->setAccessibleName(QStringLiteral("搜索"));
    m_filter->setClearButtonEnabled(true);
    column->addWidget(m_filter);

    m_proxy->setSourceModel(m_model);
    m_proxy->setFilterCaseSensitivity(Qt::CaseInsensitive);
    m_list = new QListView(this);
    m_list->setModel(m_proxy);
    m_list->setIconSize(QSize(24, 24));
    m_list->setSpacing(2);
    m_list->setUniformItemSizes(true); // rows are measured once, not 500 times
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setAccessibleName(QStringLiteral("应用"));
    column->addWidget(m_list, 1);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto *cancel = new QPushButton(QStringLiteral("取消"), this);
    cancel->setAccessibleName(cancel->text());
    m_choose = new QPushButton(QStringLiteral("选择"), this);
    m_choose->setAccessibleName(m_choose->text());
    m_choose->setDefault(true);
    buttons->addWidget(cancel);
    buttons->addWidget(m_choose);
    column->addLayout(buttons);

    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // The choice is checked again on the click, so the dialog is not accepted without a result.
    connect(m_choose, &QPushButton::clicked, this, [this] {
        if (currentChoice())
            accept();
    });
    // Activating a row, such as by double-click or Enter depending on the platform, accepts it
    // directly.
    connect(m_list, &QListView::activated, this, [this] {
        if (currentChoice())
            accept();
    });
    connect(m_filter, &QLineEdit::textChanged, this, &ApplicationPickerDialog::setFilterText);
    // A click makes the row current before it selects it: both changes count.
    connect(m_list->selectionModel(), &QItemSelectionModel::currentChanged, this,
            &ApplicationPickerDialog::updateButtons);
    connect(m_list->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &ApplicationPickerDialog::updateButtons);
    // Sets the button's first state; it stays disabled while no row is both current and selected.
    updateButtons();
    m_filter->setFocus();
}

// Serves both as the slot for typing and as a direct call. A direct call with new text sets the
// field, whose textChanged signal runs this method again; that inner call finds the texts equal
// and goes no deeper.
void ApplicationPickerDialog::setFilterText(const QString &text)
{
    // While the user types, the texts are already equal. Calling setText then would move the
    // cursor to the end of the field.
    if (m_filter->text() != text)
        m_filter->setText(text);
    // Blanks around the text do not count, so " fire " filters like "fire". The fixed string is
    // matched literally, and an empty one shows all rows.
    m_proxy->setFilterFixedString(text.trimmed());
    // A row that still passes the filter stays chosen. If it was filtered out, or nothing was
    // selected, the first visible row is taken, so Enter has something to accept.
    if (!m_list->currentIndex().isValid() || !m_list->selectionModel()->hasSelection())
        selectFirst();
    updateButtons();
}

bool ApplicationPickerDialog::selectFirst()
{
    // An empty proxy yields an invalid index here, which leaves the list without a choice.
    const QModelIndex first = m_proxy->index(0, 0);
    if (!first.isValid())
        return false;
    m_list->setCurrentIndex(first);
    return true;
}

int ApplicationPickerDialog::visibleCount() const
{
    return m_proxy->rowCount();
}

std::optional<ApplicationPickerDialog::Choice> ApplicationPickerDialog::currentChoice() const
{
    const QModelIndex index = m_list->currentIndex();
    // The current row may be unselected, for instance after the selection was cleared, so being
    // current is not enough.
    if (!index.isValid() || !m_list->selectionModel()->isSelected(index))
        return std::nullopt;
    // View rows are proxy rows: if the filter hides the first five applications, proxy row 0 is
    // source row 5.
    const QModelIndex source = m_proxy->mapToSource(index);
    const DesktopApplication &app = m_model->application(source.row());
    if (app.id.isEmpty())
        return std::nullopt;
    return Choice{app.id, ApplicationListModel::displayName(app)};
}

void ApplicationPickerDialog::updateButtons()
{
    m_choose->setEnabled(currentChoice().has_value());
}

std::optional<ApplicationPickerDialog::Choice> ApplicationPickerDialog::chooseApplication(
    const ApplicationCatalogue &catalogue, QWidget *parent)
{
    ApplicationPickerDialog dialog(catalogue, parent);
    // With a parent only its window is blocked; without one there is no such window, so the whole
    // application is.
    dialog.setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    // Read after exec() but before the dialog and its models are destroyed; the returned Choice
    // holds its own strings.
    return dialog.currentChoice();
}
