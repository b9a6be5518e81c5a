#include "ui/file_dialog.h"

#include <QDir>
#include <QFileDialog>
#include <QPointer>

namespace kestrion::ui {

void chooseFileLater(QWidget* parent, const FileDialogRequest& request, FileChosen chosen)
{
    auto* dialog = new QFileDialog(parent ? parent->window() : nullptr, QString(), QDir::homePath(), request.filter);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    if (request.mode == FileDialogMode::Open) {
        dialog->setAcceptMode(QFileDialog::AcceptOpen);
        dialog->setFileMode(QFileDialog::ExistingFile);
    } else {
        dialog->setAcceptMode(QFileDialog::AcceptSave);
        dialog->setFileMode(QFileDialog::AnyFile);
        dialog->setDefaultSuffix(request.defaultSuffix);
        if (!request.suggestedName.isEmpty())
            dialog->selectFile(request.suggestedName);
    }
    QObject::connect(dialog, &QFileDialog::finished, dialog,
                     [dialog, owned = parent != nullptr, owner = QPointer<QWidget>(parent),
                      chosen = std::move(chosen)](int result) {
                         if (owned && !owner)
                             return;
                         const QStringList files = dialog->selectedFiles();
                         chosen(result == QDialog::Accepted && !files.isEmpty() ? files.constFirst() : QString());
                     });
    dialog->open();
}

}  // namespace kestrion::ui
